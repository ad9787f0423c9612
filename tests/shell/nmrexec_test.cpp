// Processing functions run in memory by nmrInit and nmrExec give the same
// bytes as a vorlund stage on the same data, also when several handles (of
// one function, with other options) are alive at once; chains, freed and
// foreign handles, failing functions and help requests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "format/fdatap.h"
#include "shell/nmrtcl.h"
#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// The scripts and messages below rely on this size: one zero fill doubles it to the 96 points that
// the chain test names.
constexpr int N = 48;

// A 1D data file: header, then the real points and, when complex, the
// imaginary points. The signal is a pair of decaying complex exponentials.
void writeData(const std::string &path, bool complex, bool frequencyDomain) {
    // The header must describe the points that follow, because both the vorlund stage and the
    // script take size and type from it.
    std::vector<float> h = baseHeader(1);
    // A quad flag of 0 means complex and 1 means real; the Tcl procedures test NDQUADFLAG in the
    // same sense to decide whether an imaginary part is read or written.
    h[vl::FDQUADFLAG] = complex ? 0 : 1;
    h[vl::FDF2QUADFLAG] = complex ? 0 : 1;
    h[vl::FDF3SIZE] = 1;
    h[vl::FDF4SIZE] = 1;
    h[vl::FDFILECOUNT] = 1;
    h[vl::FD2DVIRGIN] = 1;
    h[vl::FDSIZE] = N;
    h[vl::FDREALSIZE] = N;
    h[vl::FDF2APOD] = N;
    h[vl::FDF2TDSIZE] = N;
    h[vl::FDSPECNUM] = 1;
    h[vl::FDF2SW] = 2000;
    h[vl::FDF2OBS] = 500;
    h[vl::FDF2CAR] = 4.7f;
    h[vl::FDF2ORIG] = 350;
    // The centre is counted from 1, so 48 points give 25.
    h[vl::FDF2CENTER] = N / 2 + 1;
    // Only this flag sets a spectrum apart from a time signal here; the points are the same
    // formula in both cases, which is enough for comparing two runs on equal input.
    h[vl::FDF2FTFLAG] = frequencyDomain ? 1 : 0;
    putText(h, vl::FDF2LABEL, "1H");
    std::vector<float> data(complex ? 2 * N : N);
    for (int j = 0; j < N; j++) {
        // t runs from 0 to 47/48, so the components make 7.3 and 17.1 turns over the data and
        // neither frequency falls on a whole point of a 48-point transform.
        const double t = j / double(N);
        data[j] = float(std::exp(-3 * t) * (std::cos(2 * M_PI * 7.3 * t) + 0.5 * std::cos(2 * M_PI * 17.1 * t + 1)));
        if (complex)
            data[N + j] =
                float(std::exp(-3 * t) * (std::sin(2 * M_PI * 7.3 * t) + 0.5 * std::sin(2 * M_PI * 17.1 * t + 1)));
    }
    // A complex file is 2048 bytes of header and 96 floats, 2432 bytes in all; a real one has 48
    // floats.
    auto bytes = vltest::floatBytes(h);
    const auto body = vltest::floatBytes(data);
    bytes.insert(bytes.end(), body.begin(), body.end());
    vltest::writeBytes(path, bytes);
}

// Reads a data file into a fresh handle of the function, runs it once and
// writes header and result as a data file.
const char *const kRunProc = R"tcl(
proc openInput {input} {
    set h [sysMalloc 512 float]
    set fd [sysOpen $input r]
    sysReadNS $fd $h 512
    return [list $h $fd [expr {int([getParm $h NDSIZE X])}] [expr {[getParm $h NDQUADFLAG X] == 0}]]
}
proc readInto {fd n complex re im} {
    sysReadNS $fd $re $n
    if {$complex} { sysReadNS $fd $im $n }
    sysClose $fd
}
proc writeOutput {output h re im} {
    set out [sysOpen $output w]
    sysWrite $out $h 512
    set m [expr {int([getParm $h NDSIZE X])}]
    sysWrite $out $re $m
    if {[getParm $h NDQUADFLAG X] == 0} { sysWrite $out $im $m }
    sysClose $out
}
proc runFunction {input output args} {
    lassign [openInput $input] h fd n complex
    set p [nmrInit $h re im {*}$args]
    readInto $fd $n $complex $re $im
    nmrExec $p
    writeOutput $output $h $re $im
    nmrFree $p
}
)tcl";

// The header is 512 floats of 4 bytes, so the data begin at byte 2048. A file shorter than that
// gives an empty vector instead of an iterator range past its end.
std::vector<uint8_t> dataBytes(const std::string &path) {
    auto bytes = vltest::readBytes(path);
    return bytes.size() < 2048 ? std::vector<uint8_t>{} : std::vector<uint8_t>(bytes.begin() + 2048, bytes.end());
}

// Resizing drops the data after the header and fills a short file with zeros, so callers may index
// all 512 words.
std::vector<float> headerOf(const std::string &path) {
    auto floats = vltest::bytesToFloats(vltest::readBytes(path));
    floats.resize(512);
    return floats;
}

void expectSameFile(const std::string &fromShell, const std::string &fromPipeline, const std::string &what) {
    const auto shellData = dataBytes(fromShell), pipeData = dataBytes(fromPipeline);
    // Two files without data would compare equal, so an empty pipeline result has to fail first.
    // The assertion leaves only this helper, and the calling test goes on.
    ASSERT_FALSE(pipeData.empty()) << what;
    EXPECT_EQ(shellData, pipeData) << what << ": data differ";
    const auto shellHdr = headerOf(fromShell), pipeHdr = headerOf(fromPipeline);
    for (int loc = 0; loc < 512; loc++) {
        // The words are compared as bits, not as floats: text stored in the header may form a NaN,
        // which would differ from itself under ==, while 0 and -0 are told apart.
        EXPECT_EQ(memcmp(&shellHdr[loc], &pipeHdr[loc], 4), 0)
            << what << ": header word " << loc << " " << shellHdr[loc] << " vs " << pipeHdr[loc];
    }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The flags are pasted unquoted into both a system shell command and a Tcl script, so they must
// split into the same words in each.
struct FunctionCase {
    const char *name;
    const char *input;  // fid (complex time), rfid (real time), spec (complex frequency)
    const char *flags;
    friend void PrintTo(const FunctionCase &c, std::ostream *os) { *os << c.flags; }
};

class SameAsPipeline : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(SameAsPipeline, BytesOfDataAndHeader) {
    const FunctionCase &c = GetParam();
    TempDir dir;
    // Each case reads just one of these three, but writing them all lets the table choose an input
    // by name.
    writeData(dir.file("fid"), true, false);
    writeData(dir.file("rfid"), false, false);
    writeData(dir.file("spec"), true, true);
    const auto pipe = vltest::run("cd " + vltest::shellQuote(dir.path().string()) + " && vorlund -in " + c.input + " " +
                                  c.flags + " > piped");
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    // The script takes the input size from the header before nmrInit rewrites it for the output,
    // and nmrInit must come before the read because it creates the re and im buffers. With ZF, 48
    // points are read into re, and writeOutput then takes the larger size from the changed header.
    const auto r = runScript(dir, std::string(kRunProc) + "runFunction " + c.input + " shell " + c.flags + "\n");
    EXPECT_RAN(r);
    expectSameFile(dir.file("shell"), dir.file("piped"), c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, SameAsPipeline,
    ::testing::Values(
        FunctionCase{"FT", "fid", "-fn FT"}, FunctionCase{"FTinv", "spec", "-fn FT -inv"},
        FunctionCase{"FTreal", "rfid", "-fn FT -real"}, FunctionCase{"FTaltNeg", "fid", "-fn FT -alt -neg"},
        FunctionCase{"FTbruk", "rfid", "-fn FT -bruk"}, FunctionCase{"RFT", "rfid", "-fn RFT"},
        FunctionCase{"HT", "spec", "-fn HT"}, FunctionCase{"HTzf", "spec", "-fn HT -zf -ps90-180"},
        FunctionCase{"ZF", "fid", "-fn ZF"}, FunctionCase{"ZFsize", "fid", "-fn ZF -size 100"},
        FunctionCase{"ZFmid", "fid", "-fn ZF -zf 2 -mid"}, FunctionCase{"REV", "spec", "-fn REV -sw"},
        FunctionCase{"PS", "spec", "-fn PS -p0 33 -p1 -71"},
        FunctionCase{"PSinv", "spec", "-fn PS -p0 33 -p1 -71 -inv"},
        FunctionCase{"PSexp", "spec", "-fn PS -exp -p0 40 -tc 0.5"},
        FunctionCase{"APOD", "fid", "-fn APOD -qName SP -q1 0.35 -q2 0.98 -q3 2"},
        FunctionCase{"EM", "fid", "-fn EM -lb 12"}, FunctionCase{"GM", "fid", "-fn GM -g1 5 -g2 10 -g3 0.1"},
        FunctionCase{"GMB", "fid", "-fn GMB -lb -3 -gb 0.2"}, FunctionCase{"TM", "fid", "-fn TM -t1 5 -t2 9"},
        FunctionCase{"SP", "fid", "-fn SP -off 0.4 -end 0.95 -pow 2 -c 0.5"},
        FunctionCase{"SINE", "rfid", "-fn SINE -off 0.5 -size 40"},
        FunctionCase{"JMOD", "fid", "-fn JMOD -j 8 -lb 4 -sin"},
        FunctionCase{"TRI", "fid", "-fn TRI -loc 10 -lHi 0.2 -rHi 0.1"},
        FunctionCase{"ZD", "spec", "-fn ZD -wide 3 -x0 5"}, FunctionCase{"EXT", "spec", "-fn EXT -x1 5 -xn 30 -sw"},
        FunctionCase{"EXTleft", "spec", "-fn EXT -left -sw"},
        FunctionCase{"WFT", "fid", "-fn WFT -qName EM -q1 5 -zf 1 -p0 20"}, FunctionCase{"NULL", "fid", "-fn NULL"},
        FunctionCase{"titleAndFdata", "fid", "-fn EM -lb 2 -title shell -fdata 50 3"}),
    [](const auto &info) { return std::string(info.param.name); });

// Handles of one function with different options, and of different
// functions, alive together and run in turns: each keeps its own options
// and work, and freeing one leaves the others working.
TEST(NmrExec, HandlesAliveTogetherKeepTheirOwnState) {
    TempDir dir;
    writeData(dir.file("fid"), true, false);
    writeData(dir.file("spec"), true, true);
    // This list and the Tcl list of stages below must keep the same order, since file piped3 is
    // compared with shell3 and so on.
    const std::vector<std::string> stages = {"-fn EM -lb 1",     "-fn EM -lb 30",   "-fn FT",
                                             "-fn FT -inv -neg", "-fn ZF -size 77", "-fn PS -p0 45 -p1 10"};
    for (size_t i = 0; i < stages.size(); i++) {
        // Stages 3 and 5, the inverse transform and the phase correction, work on the spectrum, as
        // in the script's list of inputs.
        const std::string input = i == 3 || i == 5 ? "spec" : "fid";
        const auto pipe = vltest::run("cd " + vltest::shellQuote(dir.path().string()) + " && vorlund -in " + input +
                                      " " + stages[i] + " > piped" + std::to_string(i));
        ASSERT_EQ(pipe.status, 0) << pipe.err;
    }
    // Each handle gets a header of its own, because nmrInit changes the header it is given and a
    // shared one would describe the wrong stage when it is written. The second round runs after
    // p(0) is freed; its results are not compared, it shows that the remaining handles still run.
    // The last nmrFree takes separate arguments and one argument holding two handles alike.
    const auto r = runScript(dir, std::string(kRunProc) + R"tcl(
set stages {{-fn EM -lb 1} {-fn EM -lb 30} {-fn FT} {-fn FT -inv -neg} {-fn ZF -size 77} {-fn PS -p0 45 -p1 10}}
set inputs {fid fid fid spec fid spec}
set k 0
foreach stage $stages input $inputs {
    lassign [openInput $input] h($k) fd n complex
    set p($k) [nmrInit $h($k) re($k) im($k) {*}$stage]
    readInto $fd $n $complex $re($k) $im($k)
    incr k
}
# Run in an order that interleaves handles of one function, twice over,
# freeing one of them in between; the second run of a handle works on its
# first result, so each handle's first result is saved.
foreach k {1 3 0 2 5 4} { nmrExec $p($k); writeOutput shell$k $h($k) $re($k) $im($k) }
nmrFree $p(0)
foreach k {1 3 2 5 4} { nmrExec $p($k) }
nmrFree $p(1) $p(2) "$p(3) $p(4)" $p(5)
puts done
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "done\n");
    for (size_t i = 0; i < stages.size(); i++)
        expectSameFile(dir.file("shell" + std::to_string(i)), dir.file("piped" + std::to_string(i)), stages[i]);
}

// One argument holding several handles is a chain, like a pipeline of the
// stages; handles given as separate arguments run on their own buffers.
TEST(NmrExec, ChainsMatchAPipelineOfStages) {
    TempDir dir;
    writeData(dir.file("fid"), true, false);
    const auto pipe = vltest::run(
        "cd " + vltest::shellQuote(dir.path().string()) +
        " && vorlund -in fid -fn SP -off 0.5 -pow 2 | vorlund -fn ZF -zf 1 | vorlund -fn FT | vorlund -fn PS "
        "-p0 20 -p1 5 > piped");
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    // All four set-ups share one header, so they must be made in pipeline order: each sees the
    // sizes left by the one before, 48 points for SP and 96 after ZF. Only the first function's
    // buffers are filled from the file; the chain carries the points onward.
    const auto r = runScript(dir, std::string(kRunProc) + R"tcl(
lassign [openInput fid] h fd n complex
set sp [nmrInit $h re im -fn SP -off 0.5 -pow 2]
readInto $fd $n $complex $re $im
set zf [nmrInit $h zre zim -fn ZF -zf 1]
set ft [nmrInit $h fre fim -fn FT]
set ps [nmrInit $h pre pim -fn PS -p0 20 -p1 5]
nmrExec "$sp $zf $ft $ps"
writeOutput shell $h $pre $pim
vsSet $fre 0 96
vsSet $fim 0 96
nmrExec $ps $ft
puts "[vSum $fre 96] [vSum $fim 96]"
puts [catch {nmrExec "$ps $sp"} message]
)tcl");
    EXPECT_RAN(r);
    expectSameFile(dir.file("shell"), dir.file("piped"), "chain");
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u);
    // Both buffers of ft were cleared before ps and ft ran as separate arguments. The transform of
    // zeros is zero, whereas a result handed over from ps would have made ft work on other data.
    EXPECT_EQ(out[0], "0.000000e+00 0.000000e+00");
    EXPECT_EQ(out[1], "1");
    // In the reversed chain ps gives 96 points and sp was set up for 48, so the chain must be
    // refused rather than overrun the buffers of sp.
    EXPECT_TRUE(contains(r.err, "nmrExec Error: 96 points of output do not fit a function of 48 points.")) << r.err;
}

TEST(NmrExec, SetUpGivesHandlesAndTheOutputHeader) {
    TempDir dir;
    writeData(dir.file("fid"), true, false);
    // The transform flag goes from 0 to 1 although nmrExec is not called, so the header describes
    // the output from set-up on. The procedure named local shows that the buffer variables are
    // made in the scope of the caller: r exists inside it and not at global level. The null handle
    // chr001_0 is freed without an error.
    const auto r = runScript(dir, std::string(kRunProc) + R"tcl(
lassign [openInput fid] h fd n complex
puts [getParm $h NDFTFLAG X]
set p [nmrInit $h re im -fn FT]
puts "[regexp {^chr001_[0-9]+$} $p] [regexp {^flt004_[0-9]+$} $re] [regexp {^flt004_[0-9]+$} $im]"
puts [getParm $h NDFTFLAG X]
proc local {h} { set q [nmrInit $h r i -fn NULL]; nmrFree $q; return [info exists r] }
puts "[local $h] [info exists r]"
puts "<[nmrFree chr001_0]>"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"0.000000", "1 1 1", "1.000000", "1 0", "<>"}));
}

// Failures of the functions, and handles that are not live, fail the
// command; the shell goes on.
TEST(NmrExec, FailuresFailTheCommandNotTheShell) {
    TempDir dir;
    writeData(dir.file("fid"), true, false);
    // The foreign handles are of three kinds: one stepped 8 on from a freed handle, a live buffer
    // that nmrInit did not make, and plain text. Header flt004_0 is a null handle.
    const auto r = runScript(dir, std::string(kRunProc) + R"tcl(
lassign [openInput fid] h fd n complex
puts "ML [catch {nmrInit $h re im -fn ML}]"
puts "unknown [catch {nmrInit $h re im -fn NOPE}]"
puts "TP [catch {nmrInit $h re im -fn TP}]"
puts "help [catch {nmrInit $h re im -fn EM -help}]"
puts "header [catch {nmrInit flt004_0 re im -fn FT}]"
set p [nmrInit $h re im -fn EM -lb 1]
nmrFree $p
puts "freed [catch {nmrExec $p}] [catch {nmrFree $p}]"
puts "foreign [catch {nmrExec [incrPtr $p 8]}] [catch {nmrExec $h}] [catch {nmrExec garbage}]"
puts "alive [sysInfo]"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    // The last line holds memory figures that change from run to run, so only the seven before it
    // are compared; this check also keeps the range of seven within the vector.
    ASSERT_EQ(out.size(), 8u) << r.out << r.err;
    const std::vector<std::string> expected = {"ML 1",     "unknown 1", "TP 1",         "help 1",
                                               "header 1", "freed 1 1", "foreign 1 1 1"};
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 7), expected);
    EXPECT_TRUE(contains(r.err, "ML Error: function not built yet.")) << r.err;
    EXPECT_TRUE(contains(r.err, "Brannel Error extracting arguments.")) << r.err;
    EXPECT_TRUE(contains(r.err, "Brannel Error in function initialization.")) << r.err;
    EXPECT_TRUE(contains(r.err, " nmrInit Error extracting FDATA pointer.")) << r.err;
    EXPECT_TRUE(contains(r.err, " nmrExec Error extracting NMR pointer.")) << r.err;
    EXPECT_TRUE(contains(r.err, " nmrFree Error extracting NMR pointer.")) << r.err;
    // A help request prints the function's help and no failure line of its
    // own: the two lines are those of ML and of the unknown function.
    EXPECT_TRUE(contains(r.err, "EM: Exponential Multiply")) << r.err;
    size_t count = 0;
    // Moving one character past the start of each match keeps the search from finding the same one
    // again.
    for (size_t at = 0; (at = r.err.find("Brannel Error extracting arguments.", at)) != std::string::npos; at++)
        count++;
    EXPECT_EQ(count, 2u) << r.err;
}

// A set-up that fails after reading -out must not close the unit that
// the output flag named: the shell's standard output stays open.
TEST(NmrExec, FailedSetUpWithAnOutputLeavesStandardOutputOpen) {
    TempDir dir;
    writeData(dir.file("fid"), true, false);
    // Flushing after each line sends it out before the next set-up, so a closed standard output
    // would show as a missing later line. The second set-up names standard output itself with -out
    // -, the first a file.
    const auto r = runScript(dir, std::string(kRunProc) + R"tcl(
lassign [openInput fid] h fd n complex
puts "before [catch {nmrInit $h re im -fn TP -out junk.out}]"
flush stdout
puts "after [catch {nmrInit $h re im -fn NOPE -out -}]"
flush stdout
puts alive
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"before 1", "after 1", "alive"})) << r.err;
}

// A function that gives up asks the driver to end the run; inside the shell
// that ends the command, not the process.
TEST(NmrExec, ShutdownInsideAFunctionEndsNothing) {
    {
        // While this object lives, shutDownNMR returns its status to the caller. The inner block
        // ends its life before the next check, where the same function must end the process.
        vl::shell::ModuleCall call;
        EXPECT_EQ(vl::shell::shutDownNMR(3), 3);
    }
    // The exit happens in a child process that gtest starts, so the test program survives; the
    // pattern is matched against the child's standard error.
    EXPECT_EXIT(vl::shell::shutDownNMR(4), ::testing::ExitedWithCode(4), "\nBrannel exiting, status 4\n");
}

TEST(NmrExec, DebugLevelTwoTracesAllocations) {
    TempDir dir;
    writeData(dir.file("fid"), true, false);
    const auto r = runScript(dir, std::string(kRunProc) + R"tcl(
lassign [openInput fid] h fd n complex
set p [nmrInit $h re im -fn NULL -dbg 2]
puts stderr MARK
sysMalloc 1000 float
)tcl");
    EXPECT_RAN(r);
    EXPECT_TRUE(contains(r.err, "Brannel Debug Level 2.")) << r.err;
    // Looking only after MARK leaves out what nmrInit wrote itself, so the trace must come from
    // the later sysMalloc: the debug level outlasts the command that set it. Without the mark,
    // substr throws and the test fails.
    const std::string after = r.err.substr(r.err.find("MARK"));
    EXPECT_TRUE(contains(after, "sysMalloc")) << after;
}

TEST(NmrExec, UsageTexts) {
    TempDir dir;
    // No call is under catch, so each must succeed with an empty result for the puts to run;
    // nmrInit is given one argument too few.
    const auto r = runScript(dir, "puts \"<[nmrInit a b]> <[nmrExec]> <[nmrFree -help]>\"\n");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "<> <> <>\n");
    // Comparing all lines also shows that nothing else is written to standard error.
    EXPECT_EQ(lines(r.err),
              (std::vector<std::string>{" nmrInit fdataPtr rdataVarName idataVarName [vorlundArgs]",
                                        "nmrExec nmrPtr1 [nmrPtr2 ...]", "nmrFree nmrPtr1 [nmrPtr2 ...]"}));
}

}  // namespace
