// How a stage ends when it cannot run: help texts, unknown and unbuilt
// functions, null headers up and down the pipeline, bad input and files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;
using vltest::readBytes;
using vltest::TempDir;
using vltest::writeBytes;

namespace {

// One line of the short function list: the flag column, then the name in 9
// columns and the summary in 40, then the title.
std::string listLine(const std::string &flag, const std::string &name, const std::string &summary,
                     const std::string &title) {
    // Fills with spaces up to the width. Longer text is kept whole, so it pushes the later columns
    // to the right instead of being cut.
    auto pad = [](std::string text, size_t width) {
        return text.size() < width ? text.append(width - text.size(), ' ') : text;
    };
    // The flag may have at most 4 characters, since the subtraction is unsigned and would wrap to
    // a huge count. "-fn" gets one space in front, and an alias line with an empty flag gets four,
    // so the names stay aligned.
    std::string line(4 - flag.size(), ' ');
    line += flag + " " + pad(name, 9) + " " + pad(summary, 40) + " " + title + "\n";
    return line;
}

TEST(Help, GeneralHelpListsEveryFunction) {
    TempDir dir;
    // The two plugin variables are colon-separated lists matched by position. abc gets the title
    // "An ABC" and Foo gets the empty one after the colon, so its line below ends in spaces.
    auto r = runIn(dir, "NMR_PLUGIN_FN=abc:Foo NMR_PLUGIN_INFO='An ABC:' vorlund -help");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");  // no null header after help
    // rfind with position 0 can only match at the start of the text, so this checks that the
    // banner comes first. The tests below use the same form for messages that must open the error
    // output.
    EXPECT_EQ(
        r.err.rfind(" ** Vorlund System Version 12.1 Rev 2025.092.15.17 64-bit **\n\nNMR Stream Processing:\n", 0), 0u)
        << r.err;
    EXPECT_FALSE(has(r.err, "Error"));
    // Each entry is searched for as one unbroken piece. The three names of the transpose therefore
    // have to follow one another directly, with "-fn" on the first only, and the plugin list has
    // to come right after DEV.
    const std::vector<std::string> lines = {
        " -tty          Suppress Check for I/O to TTY.\n",
        " -ad    Create Hypercomplex Imaginaries;\n        Complex Data Only.\n",
        " -sto     serveruSecTimeOut [0]\n",
        " -to      to                [0]  Timeout in usec.\n",
        " NMR_IO_TIMEOUT   [0]       Retry select() Timeout in usec.\n\nProcessing Functions:\n",
        listLine("-fn", "NULL", "", "Null Function"),
        listLine("-fn", "TP", "[-hyper -nohyper -noauto]", "2D Transpose XY->YX") +
            listLine("", "YTP", "[-hyper -nohyper -noauto]", "2D Transpose XY->YX") +
            listLine("", "XY2YX", "[-hyper -nohyper -noauto]", "2D Transpose XY->YX"),
        listLine("-fn", "JMOD", "[-j -lb -off -cos -sin -start ETC...]", "Damped J-Modultion"),
        listLine("-fn", "DEV", "", "Development Use") +
            "Available Plugin Functions:\n -fn abc      An ABC\n"
            " -fn Foo      \n",
    };
    for (const std::string &line : lines) EXPECT_TRUE(has(r.err, line)) << line;
}

TEST(Help, FunctionHelpAndAllHelp) {
    TempDir dir;
    // The function name is given in lower case and found all the same. The whole error text is
    // compared, so the help of a single function must come without the version banner.
    auto r = runIn(dir, "vorlund -fn null -help");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "NULL: No Change to Data.\n");

    r = runIn(dir, "vorlund -fn NONE -help");
    EXPECT_EQ(r.err, "NONE: No Change to Data, No Argument Warnings.\n");

    // With -allHelp each function gets its title, its arguments and an outline with its own help
    // text. A function without arguments shows "None." and no outline.
    r = runIn(dir, "vorlund -help -allHelp");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err,
                    "----------------------------------------------------\nNULL: Null Function.\n"
                    "Arguments: None.\n\n"));
    EXPECT_TRUE(has(r.err,
                    "MC: Magnitude Calculation.\nArguments: [-mod | -pow | -abs | -sqrt | -exp ...]\nOutline:\n\n"
                    "MC: Modulus/Magnitude, Etc:\n"));
    EXPECT_TRUE(has(r.err,
                    "SAVE: Save Current Data.\nArguments: [-name]\nOutline:\n\n"
                    "SAVE: Save Current Data.\nOutput Method (Use Only One):\n"));
}

TEST(Failure, UnknownFunctionsSendNullHeader) {
    TempDir dir;
    writeBytes(dir.file("in.fid"), makeStream(Shape{}));
    struct Case {
        std::string fn, message;
    } cases[] = {
        {"BOGUS", "NULL: Vorlund Error, unknown function BOGUS.\n"},
    };
    for (const Case &c : cases) {
        auto r = runIn(dir, "vorlund -fn " + c.fn + " < in.fid");
        EXPECT_EQ(r.status, 1) << c.fn;
        // The null header goes to standard output so that the next stage of a pipeline learns of
        // the failure instead of waiting for data.
        EXPECT_TRUE(isNullHeader(r.out)) << c.fn;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        // The lines must appear in this order without a gap: the step that failed, the abort and
        // then the status.
        EXPECT_TRUE(has(r.err,
                        "Vorlund Error extracting arguments.\nVorlund Aborting with null header.\n"
                        "Vorlund Error Status: 1\n"))
            << r.err;
    }
}

// A name too long for the stage's buffers must stop it: going on without
// -out, say, would send the data to standard output and report success.
TEST(Failure, OverlongNamesStopTheStage) {
    TempDir dir;
    writeBytes(dir.file("in.fid"), makeStream(Shape{}));
    // 1501 characters in all, a single word without spaces, so the shell hands it over as one
    // argument.
    const std::string longName = "x" + std::string(1500, 'y');
    for (const std::string flag : {"-in", "-out", "-path"}) {
        // Valid data waits on standard input in each run, so a stage that merely dropped the
        // option would finish with status 0 and fail the checks below.
        auto r = runIn(dir, "vorlund -fn NULL " + flag + " " + longName + " < in.fid");
        EXPECT_EQ(r.status, 1) << flag;
        EXPECT_TRUE(isNullHeader(r.out)) << flag;
        EXPECT_EQ(r.err.rfind("Argument Error: value of " + flag + " is longer than", 0), 0u) << r.err;
        EXPECT_TRUE(has(r.err, "Vorlund Error extracting arguments.\n")) << r.err;
    }
}

TEST(Failure, NullHeaderPassesSilentlyDownThePipeline) {
    TempDir dir;
    writeBytes(dir.file("in.fid"), makeStream(Shape{}));
    // A null header is a whole header, 2048 bytes, with every byte zero.
    writeBytes(dir.file("null.fid"), std::vector<uint8_t>(2048, 0));

    auto r = runIn(dir, "vorlund -fn NULL < null.fid");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(isNullHeader(r.out));
    // A stage that receives a null header fails and passes it on, but adds no message, since the
    // stage that caused it has already reported.
    EXPECT_EQ(r.err, "");

    // Only the stage that failed speaks; the rest stop with it.
    r = runIn(dir, "vorlund -fn BOGUS < in.fid | vorlund -fn NULL | vorlund -fn NULL > out.fid; echo $? > status");
    EXPECT_TRUE(isNullHeader(vltest::readText(dir.file("out.fid"))));
    // The shell's $? after a pipeline is the status of its last stage. A 1 here shows that the
    // failure travelled from the first stage through the second to the third.
    EXPECT_EQ(vltest::readText(dir.file("status")), "1\n");
    EXPECT_EQ(r.err,
              "NULL: Vorlund Error, unknown function BOGUS.\nVorlund Error extracting arguments.\n"
              "Vorlund Aborting with null header.\nVorlund Error Status: 1\nVorlund Function NULL\n");
}

TEST(Failure, ExclusiveTypeFlags) {
    TempDir dir;
    writeBytes(dir.file("in.fid"), makeStream(Shape{}));
    // Two flags of one group are enough for the refusal, and the message lists the whole group
    // rather than the two that were given.
    auto r = runIn(dir, "vorlund -fn NULL -xi -ai < in.fid");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "Vorlund Error: Flags are exclusive:\n -xi -dt -di -ai -ad -ac\n")) << r.err;
    EXPECT_TRUE(isNullHeader(r.out));
}

// From a file or from a pipe that delivers it in pieces.
TEST(Failure, ShortStreamStopsAtTheMissingRow) {
    TempDir dir;
    Shape s{8, 5, 1, true};
    auto stream = makeStream(s);
    // A vector of 8 complex points takes 64 bytes. Cutting 2 * 64 + 10 = 138 of the 320 data bytes
    // leaves 182: two whole vectors and 54 bytes of the third.
    stream.resize(stream.size() - 2 * 64 - 10);  // vector 3 cut short
    writeBytes(dir.file("in.fid"), stream);
    // The second command feeds the same bytes through a pipe in small pieces. A read that returns
    // less than a row must be continued there, and only the real end of the data is an error.
    for (const std::string &command : {std::string("vorlund -fn NULL < in.fid > out.fid"),
                                       inPieces("in.fid", 100) + " | vorlund -fn NULL > out.fid"}) {
        auto r = runIn(dir, command);
        EXPECT_NE(r.status, 0) << command;
        // Rows are counted from 1 in the message, so row 3 is the first one that is incomplete.
        EXPECT_TRUE(has(r.err, "Vorlund Read Error, row 3.\nVorlund Error processing stream.\n")) << r.err;
        // A header already went downstream, so no null header follows it.
        EXPECT_EQ(readBytes(dir.file("out.fid")).size(), 2048u + 2 * 64) << command;
    }
}

TEST(Failure, InputFileSizeChecked) {
    TempDir dir;
    Shape s{8, 4, 1, false};
    auto stream = makeStream(s);
    auto longer = stream;
    // One float too many here and one too few in the next line, the smallest mismatch in whole
    // values.
    longer.resize(longer.size() + 4);
    stream.resize(stream.size() - 4);
    writeBytes(dir.file("short.ft"), stream);
    writeBytes(dir.file("long.ft"), longer);

    // A file that is too small is an error, because rows the header promises are not there. One
    // that is too large only draws a warning and the stage succeeds, as the next run shows.
    auto r = runIn(dir, "vorlund -in short.ft > out.fid");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "\nVorlund Error: header/size mismatch for file short.ft (file too small)\n\n")) << r.err;

    r = runIn(dir, "vorlund -in long.ft > out.fid");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Vorlund Warning: header/size mismatch for file long.ft (file too large)")) << r.err;

    // -nofs turns the size check off, so the same file passes without a word.
    r = runIn(dir, "vorlund -in long.ft -nofs > out.fid");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    // A stream with the same extra bytes draws the same warning, after its
    // counted vectors, which go through whole.
    for (const char *command : {"cat long.ft | vorlund -fn NULL > out.fid", "vorlund -fn NULL < long.ft > out.fid"}) {
        // One command reads from a pipe and the other from a redirected file. The warning must not
        // depend on which it is.
        r = runIn(dir, command);
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_EQ(r.err, "\nVorlund Warning: header/size mismatch for stream (standard input) (stream too large)\n\n")
            << command;
        // The extra 4 bytes are not passed on: the output has exactly the data that the header
        // counts.
        EXPECT_EQ(afterHeader(readBytes(dir.file("out.fid"))), dataOf(s)) << command;
    }
    r = runIn(dir, "cat long.ft | vorlund -fn NULL -nofs > out.fid");
    EXPECT_EQ(r.err, "");
    // Restores the length that was cut by 4 above. The last float is now zero instead of its old
    // value, which does not matter, since only the absence of a warning is checked.
    stream.resize(stream.size() + 4);
    writeBytes(dir.file("exact.ft"), stream);
    EXPECT_EQ(runIn(dir, "cat exact.ft | vorlund -fn NULL > out.fid").err, "");
}

// A position or width in units the axis does not know ("ppmm" is not mm,
// "xyz" not points) stops the function before its header goes out.
TEST(Failure, UnknownSpectralUnitsFailTheFunction) {
    TempDir dir;
    writeBytes(dir.file("in.ft"), makeStream(Shape{16, 4, 1, true}));
    // Almost all of these begin with a known unit and add a letter, so a parser that stops after
    // the part it knows would accept them. "2pp" is the opposite case, a unit cut short. The
    // commands cover positions, shifts and widths in several functions.
    for (const char *command : {"EXT -x1 4.7ppmm", "EXT -xn 12xyz", "RS -rs 2Hzz", "ZD -wide 3ppmm", "TM -start 2pp",
                                "SET -locR 2ppmm", "CS -ls 1ppmm", "BASE -nw 2ppmm"}) {
        auto r = runIn(dir, std::string("vorlund -fn ") + command + " < in.ft");
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_TRUE(has(r.err, "SpecUnit Error: bad units.\n")) << command << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "Vorlund Error in function initialization.\n")) << command << "\n" << r.err;
        // Only a null header may be on standard output. Had the function sent its real header
        // first, the next stage would wait for data that never comes.
        EXPECT_TRUE(isNullHeader(r.out)) << command;
    }
    // The counterpart: a unit the axis does know, per cent, still works.
    EXPECT_EQ(runIn(dir, "vorlund -fn EXT -x1 25% -xn 75% < in.ft").status, 0);
}

TEST(Failure, ExistingOutputFileKept) {
    TempDir dir;
    writeBytes(dir.file("in.fid"), makeStream(Shape{}));
    vltest::writeText(dir.file("out.ft"), "precious");
    // Without -ov an existing file must not be opened for writing, since opening alone could empty
    // it. The old text is read back below to prove that it was left alone.
    auto r = runIn(dir, "vorlund -fn NULL -out out.ft < in.fid");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "Vorlund Error: output file out.ft exists.\nVorlund Error opening NMR streams.\n"));
    EXPECT_EQ(r.out, "");  // a named output gets no null header on standard output
    EXPECT_EQ(vltest::readText(dir.file("out.ft")), "precious");

    // With -ov the same command replaces the file, and the result must hold the complete data with
    // nothing left of the old text.
    r = runIn(dir, "vorlund -fn NULL -out out.ft -ov < in.fid");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(afterHeader(readBytes(dir.file("out.ft"))), dataOf(Shape{}));
}

TEST(Failure, UnusedArgumentsReportedExceptForNone) {
    TempDir dir;
    writeBytes(dir.file("in.fid"), makeStream(Shape{}));
    // An unused argument is reported but is no failure, so the status stays 0. Arguments are
    // numbered from the program name as 0: -fn is 1, NULL is 2, and -bogus and its value are 3 and
    // 4.
    auto r = runIn(dir, "NMR_CHECKARGS=ALL vorlund -fn NULL -bogus 3 < in.fid > out.fid");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.err, "Arguments 3 to 4 may be unknown or unused:\n  ' -bogus 3 '\n")) << r.err;

    // NONE passes data through as NULL does but stays silent about arguments, even with the check
    // set to ALL.
    r = runIn(dir, "NMR_CHECKARGS=ALL vorlund -fn NONE -bogus 3 < in.fid > out.fid");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace

namespace {

TEST(Terminal, BannerWithoutArgumentsAndRefusalWithThem) {
    TempDir dir;
    // A character device stands for a terminal.
    auto r = runIn(dir, "vorlund < /dev/null > /dev/null");
    // Without arguments there is nothing to process, so the stage prints its banner and succeeds
    // instead of complaining about the terminal.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, " ** Vorlund System Version 12.1 Rev 2025.092.15.17 64-bit **\n");

    r = runIn(dir, "vorlund -fn NULL < /dev/null");
    EXPECT_EQ(r.status, 1);
    // Only the start of the message is compared. Data from a terminal most likely means a
    // forgotten input option, which is what the text tells the user.
    EXPECT_EQ(r.err.rfind("Vorlund Error: input from a terminal:\n Check for missing input argument.\n"
                          " Check for trailing  spaces  after\n any \"\\\" line-continuations.\n",
                          0),
              0u)
        << r.err;
    // The refusal still sends a null header, so a stage further down would stop too.
    EXPECT_TRUE(isNullHeader(r.out));
}

TEST(Progress, VerboseLinesAtTheIncrementAndTheEnd) {
    TempDir dir;
    // 100 vectors of a single real point: enough rows to pass several steps of the progress
    // display with very little data.
    vltest::writeBytes(dir.file("in.fid"), makeStream(Shape{1, 100, 1, false}));
    auto r = runIn(dir, "vorlund -fn NULL -verb < in.fid > out.fid");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "\nNULL  X    1x100x1 \n";
    // The first row, then every 16th, then the last. 100 is not a multiple of 16, so its line
    // appears only because the end is always reported.
    for (int n : {1, 16, 32, 48, 64, 80, 96, 100}) {
        char line[64];
        // Each line ends in a carriage return, so on a terminal it overwrites the one before. The
        // single newline after the loop closes the display.
        snprintf(line, sizeof line, "NULL  %6d of %-6d X     \r", n, 100);
        expected += line;
    }
    EXPECT_EQ(r.err, expected + "\n");
}

TEST(MessageWindow, TextReachesTheWindowAsOneWord) {
    TempDir dir;
    // A stand-in message window on PATH that records the words it gets.
    std::filesystem::create_symlink(VL_ARGV_ECHO, dir.file("ormelvan"));
    // The single quotes keep the test's own shell from touching the semicolon and ${IFS}, so the
    // stage receives them as part of the function name. They matter because a second shell between
    // the stage and the window would split the text or run part of it.
    auto r = runIn(dir, "PATH=\"$PWD:$PATH\" VL_ARGV_ECHO_OUT=words vorlund -X11 -fn 'X;touch${IFS}pwned' < /dev/null");
    EXPECT_EQ(r.status, 1);
    std::string words;
    // The window program may still be running when the stage returns, so the file is polled every
    // 10 ms, for at most 3000 * 10 ms = 30 s. The loop ends at the first text it finds.
    for (int i = 0; i < 3000 && words.empty(); i++) {
        usleep(10000);
        words = vltest::readText(dir.file("words"));
    }
    // The recorder writes one word per line: the program, -label, its value and the message. The
    // message keeps its spaces, semicolon and ${IFS} within one word, and the function name
    // appears in upper case.
    EXPECT_EQ(words, "ormelvan\n-label\nNULL\nVorlund Error, unknown function X;TOUCH${IFS}PWNED.\n");
}

}  // namespace
