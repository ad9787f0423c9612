/*
 * Checks how the argument library finds flags, converts the words after them and reports the words
 * that no getter used. The library keeps its bookkeeping in process-wide state: initArgs starts
 * it, getters mark what they read, and checkArgs reports the rest and ends the pass. The first
 * tests call the library directly on Args vectors. The later ones start a small program through
 * runProbe, because the checking mode there comes from the NMR_CHECKARGS variable, and compare its
 * output and messages word for word.
 */
#include "core/cmndargs.h"
#include "core/memory.h"

#include "args.h"
#include "capture.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vltest::StreamCapture;

using vltest::Args;

// For tests that touch the shared bookkeeping; clearing it after each one keeps a later test from
// seeing marks or a checksum of a vector that is gone.
class ArgLibrary : public ::testing::Test {
protected:
    void TearDown() override { vl::nullArgs(); }
};

// A leading dash makes a flag unless a number follows it: -x3 is a flag, while -5 and -.5 are
// values. A bare dash and a double dash count as flags; an empty or null word does not.
TEST(ArgWords, FlagsAndNumbers) {
    struct Case {
        const char *word;
        int flag;
    };
    for (const Case &c : {Case{"-x", 1}, Case{"-x3", 1}, Case{"-", 1}, Case{"--", 1}, Case{"-5", 0}, Case{"-0.25", 0},
                          Case{"-.5", 0}, Case{"x", 0}, Case{"", 0}, Case{nullptr, 0}}) {
        SCOPED_TRACE(c.word ? c.word : "(absent)");
        EXPECT_EQ(vl::isFlag(c.word), c.flag);
    }
    // A numeric beginning is enough, so "12abc" passes; a blank alone has no digits and fails.
    for (const char *number : {"12abc", " 3.5", "-2", "1e3", ".5"}) EXPECT_EQ(vl::isNumber(number), 1) << number;
    for (const char *text : {"abc", "", "-x", " "}) EXPECT_EQ(vl::isNumber(text), 0) << text;
    EXPECT_EQ(vl::isNumber(nullptr), 0);
}

TEST_F(ArgLibrary, GettersReadTheWordAfterTheirFlag) {
    // The order matters: -in is followed by another flag, "text" stands at index 13, and -last
    // closes the line so that no word follows it.
    Args w{"prog", "-n",         "12abc", "-w",  " -0.25x", "-in",  "-out", "out.dat",
           "-big", "8589934592", "-d",    "0.1", "-p",      "text", "-last"};
    vl::initArgs(w.argc(), w.argv(), vl::ARGCHECK_NONE);

    // Conversion stops at the first character that cannot belong to the number, so "12abc" gives
    // 12.
    EXPECT_EQ(vl::intArg(w.argc(), w.argv(), "-n"), 12);
    EXPECT_EQ(vl::badFlag, 0);
    EXPECT_EQ(vl::fltArg(w.argc(), w.argv(), "-w"), -0.25f);
    EXPECT_EQ(vl::dblArg(w.argc(), w.argv(), "-d"), 0.1);
    EXPECT_EQ(vl::fltArg(w.argc(), w.argv(), "-d"), 0.1f);  // rounded to single precision
    // A getter takes whatever follows its flag, also a flag.
    EXPECT_STREQ(vl::strArg(w.argc(), w.argv(), "-in"), "-out");
    EXPECT_STREQ(vl::strArg(w.argc(), w.argv(), "-out"), "out.dat");
    EXPECT_EQ(vl::ptrArg(w.argc(), w.argv(), "-p"), w.argv()[13]);  // the word itself

    // 8589934592 is 2 to the power 33, which a 32-bit int cannot hold.
    int64_t big = 0;
    EXPECT_EQ(vl::nmrIntArgD(w.argc(), w.argv(), "-big", &big), 1);
    EXPECT_EQ(big, 8589934592LL);

    // Absent flag, and a flag with no word after it: defaults stay.
    int n = 7;
    EXPECT_EQ(vl::intArgD(w.argc(), w.argv(), "-missing", &n), 0);
    EXPECT_EQ(vl::badFlag, 1);
    EXPECT_EQ(vl::intArgD(w.argc(), w.argv(), "-last", &n), 0);
    EXPECT_EQ(vl::badFlag, 1);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(vl::intArg(w.argc(), w.argv(), "-last"), 0);
    // With no default to keep, the plain getters answer 0 or null for a missing value, so a caller
    // who must tell that from a real 0 looks at vl::badFlag.
    EXPECT_EQ(vl::strArg(w.argc(), w.argv(), "-missing"), nullptr);

    float f = 2.0f;
    double d = 3.0;
    // strArgD is given no buffer size, so the caller has to provide room for the longest accepted
    // value, 1023 characters and the terminator.
    char text[1024] = "default";
    const char *word = "kept";
    EXPECT_EQ(vl::fltArgD(-1, w.argv(), "-w", &f), 0);  // a negative count finds nothing
    EXPECT_EQ(vl::badFlag, 1);
    EXPECT_EQ(vl::dblArgD(w.argc(), nullptr, "-d", &d), 0);
    EXPECT_EQ(vl::strArgD(w.argc(), w.argv(), "-nothing", text), 0);
    EXPECT_EQ(vl::ptrArgD(w.argc(), w.argv(), "-nothing", &word), 0);
    EXPECT_EQ(f, 2.0f);
    EXPECT_EQ(d, 3.0);
    EXPECT_STREQ(text, "default");
    EXPECT_STREQ(word, "kept");
    EXPECT_EQ(vl::strArgD(w.argc(), w.argv(), "-p", text), 1);
    EXPECT_STREQ(text, "text");
}

// A switch ignores the word after it: -verb followed by 5 sets verbose to 1, not 5. The negative
// form sets its variable to 0, and an absent switch leaves the variable alone.
TEST_F(ArgLibrary, SwitchesAndLocations) {
    Args w{"prog", "-verb", "5", "--", "-noclip", "x"};
    int verbose = 0, clip = 1;
    EXPECT_EQ(vl::logArgD(w.argc(), w.argv(), "-verb", &verbose), 1);
    EXPECT_EQ(vl::notLogArgD(w.argc(), w.argv(), "-noclip", &clip), 1);
    EXPECT_EQ(verbose, 1);
    EXPECT_EQ(clip, 0);
    int untouched = 9;
    EXPECT_EQ(vl::logArgD(w.argc(), w.argv(), "-quiet", &untouched), 0);
    EXPECT_EQ(vl::badFlag, 1);
    EXPECT_EQ(untouched, 9);

    // Index 0 holds the program name, which leaves 0 free to mean that the flag was not found.
    EXPECT_EQ(vl::flagLoc(w.argc(), w.argv(), "-noclip"), 4);
    EXPECT_EQ(vl::flagLoc(w.argc(), w.argv(), "-VERB"), 0);  // exact, case-sensitive
    EXPECT_EQ(vl::badFlag, 1);
    // The search starts after the given index: from 1 it passes "5" and stops at "--" in slot 3.
    // From 4 it meets no further flag and returns the word count, 6.
    EXPECT_EQ(vl::nextFlag(w.argc(), w.argv(), 1), 3);
    EXPECT_EQ(vl::badFlag, 0);
    EXPECT_EQ(vl::nextFlag(w.argc(), w.argv(), 4), 6);
    // Ordinary flags do not stop this search. From 0 it passes -verb and finds "--" at 3; from 3
    // it passes -noclip and ends at the word count.
    EXPECT_EQ(vl::nextFlagTerminator(w.argc(), w.argv(), 0), 3);
    EXPECT_EQ(vl::nextFlagTerminator(w.argc(), w.argv(), 3), 6);
    EXPECT_STREQ(vl::getNthArg(w.argc(), w.argv(), 5), "x");
    EXPECT_EQ(vl::getNthArg(w.argc(), w.argv(), 6), nullptr);
    EXPECT_EQ(vl::getNthArg(w.argc(), w.argv(), -1), nullptr);
}

// A value that is too long is refused whole, not cut, and treated like a missing one: the default
// stays and vl::badFlag is 1. The message appears twice because two getters meet the same word.
TEST_F(ArgLibrary, OverLongValueIsRefusedNotOverflowed) {
    const std::string longValue(2000, 'v');
    Args w{"prog", "-in", longValue, "-out", std::string(1023, 'o')};
    char buffer[1024] = "default";
    StreamCapture err;
    EXPECT_EQ(vl::strArgD(w.argc(), w.argv(), "-in", buffer), 0);
    EXPECT_EQ(vl::badFlag, 1);
    EXPECT_EQ(vl::strArg(w.argc(), w.argv(), "-in"), nullptr);
    EXPECT_EQ(err.text(),
              "Argument Error: value of -in is longer than 1023 characters.\n"
              "Argument Error: value of -in is longer than 1023 characters.\n");
    EXPECT_STREQ(buffer, "default");
    // 1023 characters and the terminator fill the 1024 bytes exactly, the longest value that
    // passes.
    EXPECT_EQ(vl::strArgD(w.argc(), w.argv(), "-out", buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(1023, 'o'));
}

// The independent checksum: every character as a signed byte, summed.
int checksumOf(const std::vector<std::string> &words) {
    int sum = 0;
    // The cast makes the sum independent of whether plain char is signed on the platform.
    for (const auto &w : words)
        for (char c : w) sum += static_cast<signed char>(c);
    return sum;
}

TEST_F(ArgLibrary, ChecksumCountsCharactersAsSignedBytes) {
    // The byte 0xe9 is 233 unsigned but -23 signed, so this word sums to -23 + 116 - 23 = 70. The
    // hex escape ends before 't', which is no hex digit.
    const std::vector<std::string> words = {"prog", "-in", "\xe9t\xe9", "x"};
    Args w{words};
    EXPECT_EQ(vl::getArgvChecksum(w.argc(), w.argv()), checksumOf(words));
    EXPECT_EQ(vl::getArgvChecksum(0, w.argv()), 0);
}

// Changing "3" to "4" raises the character sum by 1. checkArgs compares it with the sum taken by
// initArgs, and prints this doubt when the two differ.
TEST_F(ArgLibrary, ChangedVectorMakesCheckingDoubtful) {
    Args w{"prog", "-n", "3"};
    vl::initArgs(w.argc(), w.argv(), vl::ARGCHECK_ALL);
    int n = 0;
    vl::intArgD(w.argc(), w.argv(), "-n", &n);
    w[2] = "4";
    w.point();
    StreamCapture err;
    EXPECT_EQ(vl::checkArgs(w.argc(), w.argv()), 0);
    EXPECT_EQ(err.text(), "Warning from prog: argument checking may not be valid.\n");
}

TEST_F(ArgLibrary, ReportsNothingAfterTheBookkeepingEnds) {
    Args w{"prog", "-stray", "word"};
    vl::initArgs(w.argc(), w.argv(), vl::ARGCHECK_ALL);
    StreamCapture err;
    EXPECT_EQ(vl::checkArgs(w.argc(), w.argv()), 1);
    EXPECT_EQ(vl::checkArgs(w.argc(), w.argv()), 0);  // the first call ended the pass
    // A new initArgs starts a fresh pass, which nullArgs then drops before anything is reported;
    // the program name falls back to a fixed word with it.
    vl::initArgs(w.argc(), w.argv(), vl::ARGCHECK_ALL);
    vl::nullArgs();
    EXPECT_EQ(vl::checkArgs(w.argc(), w.argv()), 0);
    EXPECT_STREQ(vl::getProgName(), "program");
    // The program name at index 0 is not counted as an unused word.
    Args alone{"prog"};
    vl::initArgs(alone.argc(), alone.argv(), vl::ARGCHECK_ALL);
    EXPECT_EQ(vl::checkArgs(alone.argc(), alone.argv()), 0);
    EXPECT_EQ(err.text(),
              "Warning from prog:\n  Arguments 1 to 2 may be unknown or unused:\n"
              "  ' -stray word '\n");
}

// The marks cover indices 0 to 1022, and initArgs warns when the vector is longer. The getter
// still searches the whole vector, so -late at 1023 gives 42. FLAGS mode keeps the roughly
// thousand plain words out of the report, leaving only -early at 5.
TEST_F(ArgLibrary, PositionsFrom1023OnAreReadButNeverMarkedOrReported) {
    std::vector<std::string> words{"prog"};
    for (int i = 1; i < 1100; i++) words.push_back('w' + std::to_string(i));
    words[1023] = "-late";
    words[1024] = "42";
    words[5] = "-early";
    Args w{words};
    StreamCapture err;
    vl::initArgs(w.argc(), w.argv(), vl::ARGCHECK_FLAGS);
    EXPECT_EQ(vl::intArg(w.argc(), w.argv(), "-late"), 42);
    EXPECT_EQ(vl::checkArgs(w.argc(), w.argv()), 1);
    EXPECT_EQ(err.text(),
              "Warning from prog: not all arguments will be checked.\n"
              "Warning from prog:\n  Argument 5 may be unknown or unused:\n"
              "  ' -early '\n");
}

TEST(ArgUtilities, CopyOfTheVector) {
    Args w{"prog", "-in", "a b"};
    // The tally is compared by difference, since other code in the process may hold memory
    // already.
    long before = 0, reused = 0;
    vl::getMemUsed(&before, &reused);
    char **copy = vl::copyArgv(w.argc(), w.argv(), "renamed");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy[0], "renamed");
    EXPECT_STREQ(copy[1], "-in");
    EXPECT_STREQ(copy[2], "a b");
    EXPECT_EQ(copy[3], nullptr);
    // The words are duplicated, not shared with the source vector.
    EXPECT_NE(copy[1], w.argv()[1]);
    long during = 0;
    vl::getMemUsed(&during, &reused);
    // Four pointers of 8 bytes, the last one null, make 32; the texts with their terminators add 8
    // for "renamed" and 4 each for "-in" and "a b", 48 in all.
    EXPECT_EQ(during, before + 4 * 8 + 8 + 4 + 4);
    vl::freeStrList(copy, w.argc());
    long after = 0;
    vl::getMemUsed(&after, &reused);
    EXPECT_EQ(after, before);
}

// The whole value has to match yes, true or 1, in upper or lower case, so "yes please" is not
// true; neither is an unset variable. The copy turns a null source into an empty string and
// returns null for a null target.
TEST(ArgUtilities, EnvironmentTruthAndSafeCopy) {
    struct Case {
        const char *value;
        int truth;
    };
    for (const Case &c :
         {Case{"YES", 1}, Case{"True", 1}, Case{"1", 1}, Case{"on", 0}, Case{"", 0}, Case{"yes please", 0}}) {
        setenv("VL_TEST_TRUTH", c.value, 1);
        EXPECT_EQ(vl::envIsTrue("VL_TEST_TRUTH"), c.truth) << c.value;
    }
    unsetenv("VL_TEST_TRUTH");
    EXPECT_EQ(vl::envIsTrue("VL_TEST_TRUTH"), 0);

    char buffer[8] = "old";
    EXPECT_EQ(vl::safe_strcpy(buffer, "new"), buffer);
    EXPECT_STREQ(buffer, "new");
    EXPECT_STREQ(vl::safe_strcpy(buffer, nullptr), "");
    EXPECT_EQ(vl::safe_strcpy(nullptr, "x"), nullptr);
}

// A real program on real command lines under each NMR_CHECKARGS setting.
struct ProbeRun {
    int status;
    std::string out;
    std::string err;
};

// The macro expands to a string literal that the compiler joins with the program's name.
const std::string argsProbe = VL_CORE_PROBE_DIR "/args_probe";

// The setting is pasted unquoted into a command line, so '' in the table reaches the program as an
// empty value. For "unset" the variable is removed explicitly, or a value inherited from the
// test's own environment would decide the mode.
ProbeRun runProbe(const std::string &checking, const std::string &words) {
    const std::string env = checking == "unset" ? "env -u NMR_CHECKARGS " : "NMR_CHECKARGS=" + checking + " ";
    const auto r = vltest::run(env + argsProbe + " " + words);
    return {r.status, r.out, r.err};
}

TEST(ArgChecking, ProgramReadsItsFlagsWithDefaults) {
    const ProbeRun defaults = runProbe("ALL", "");
    EXPECT_EQ(defaults.out, "n 1 w 0.5 in stdin verb 0 clip 1 apod 0\nwarnings 0\n");
    EXPECT_EQ(defaults.err, "");

    // The value -.25 starts with a dash but is still taken as the word after -w, and the quoted
    // file name arrives as one word.
    const ProbeRun all = runProbe("ALL", "-n 5 -w -.25 -in 'my file.dat' -verb -noclip -apod em");
    EXPECT_EQ(all.out, "n 5 w -0.25 in my file.dat verb 1 clip 0 apod 2\nwarnings 0\n");
    EXPECT_EQ(all.err, "");
}

// A warning stands for a run of neighbouring unused words, not for a single word: junk1 to junk3
// make one warning for positions 3 to 5. In "-x 1 -y 2" under FLAGS the plain word between the
// flags separates them, which gives two.
TEST(ArgChecking, UnusedWordsAreReportedByMode) {
    const std::string head = "Warning from " + argsProbe + ":\n";
    struct Case {
        const char *checking;
        const char *words;
        int warnings;
        std::string err;
    };
    const Case cases[] = {
        {"ALL", "-n 5 junk1 junk2 junk3 -in x", 1,
         head + "  Arguments 3 to 5 may be unknown or unused:\n  ' junk1 junk2 junk3 '\n"},
        {"all", "stray -n 5", 1, head + "  Argument 1 may be unknown or unused:\n  ' stray '\n"},
        // An empty value means ALL; blank words are never reported.
        {"''", "-n 3 '' '   ' leftover", 1, head + "  Argument 5 may be unknown or unused:\n  ' leftover '\n"},
        // FLAGS: only flags, and only the first of two adjacent ones.
        {"FLAGS", "-x -y -n 3 word", 1, head + "  Argument 1 may be unknown or unused:\n  ' -x '\n"},
        {"flags", "-x 1 -y 2", 2,
         head + "  Argument 1 may be unknown or unused:\n  ' -x '\n" + head +
             "  Argument 3 may be unknown or unused:\n  ' -y '\n"},
        // A flag given twice: the first is used, the second is reported.
        {"ALL", "-n 1 -n 2", 1, head + "  Arguments 3 to 4 may be unknown or unused:\n  ' -n 2 '\n"},
        {"FLAGS", "-n 1 -n 2", 1, head + "  Argument 3 may be unknown or unused:\n  ' -n '\n"},
        // Args after a report's end are skipped by one: -z is not examined.
        {"FLAGS", "-x -z -w 3", 1, head + "  Argument 1 may be unknown or unused:\n  ' -x '\n"},
        // No checking without the variable.
        {"unset", "-x junk -n 3", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.checking) + " " + c.words);
        const ProbeRun r = runProbe(c.checking, c.words);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        // The line end belongs to the searched text, so that "warnings 1" cannot match a count
        // such as 10.
        EXPECT_NE(r.out.find("warnings " + std::to_string(c.warnings) + "\n"), std::string::npos) << r.out;
    }
}

// Each line of the debug listing shows the index, 1 for used or 0 for unused, the length and the
// word. The path of the program depends on the build directory, so its length and the checksum are
// computed here. Both checksums are equal because the program leaves its vector unchanged.
TEST(ArgChecking, HelpAndDebugListing) {
    const ProbeRun help = runProbe("FLAGS", "-help");
    EXPECT_EQ(help.err, "Program " + argsProbe + ", argument checking enabled.\n");

    const ProbeRun debug = runProbe("debug", "-n 4 extra");
    const int sum = checksumOf({argsProbe, "-n", "4", "extra"});
    char line[64];
    std::snprintf(line, sizeof line, "%3d", static_cast<int>(argsProbe.size()));
    const std::string expected = "Debug Info from " + argsProbe + ". Original Checksum: " + std::to_string(sum) +
                                 " Final Checksum: " + std::to_string(sum) + ".\n" + "  0. 1 " + line +
                                 " Characters: '" + argsProbe + "'\n" +
                                 "  1. 1   2 Characters: '-n'\n"
                                 "  2. 1   1 Characters: '4'\n"
                                 "  3. 0   5 Characters: 'extra'\n"
                                 "Warning from " +
                                 argsProbe + ":\n  Argument 3 may be unknown or unused:\n  ' extra '\n";
    EXPECT_EQ(debug.err, expected);
}

}  // namespace
