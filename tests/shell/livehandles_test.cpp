// Handles are used only where they name live buffers: a plain number, a
// freed handle or one stepped past its buffer is refused by the command with
// its message and the shell goes on; offsets, indices and counts are held to
// the buffer that the memory tally knows.
#include <gtest/gtest.h>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// Four floats 1 2 3 4 in $a; $gone a freed buffer; $end the handle one
// past $a's last element.
const char *const kSetup = R"tcl(
set a [sysMalloc 4 float]
foreach k {0 1 2 3} { setPtrVal $a $k [expr {$k + 1}] }
set gone [sysMalloc 4 float]
sysFree $gone
set end [incrPtr $a 4]
set h [sysMalloc 512 float]
set zeros [string repeat 00 20]
)tcl";

struct GuardCase {
    const char *name;
    const char *command;       // run under catch
    const char *message;       // on standard error
    const char *result = "1";  // catch status, or the result of a command that gives -1
    friend void PrintTo(const GuardCase &c, std::ostream *os) { *os << c.command; }
};

class RefusedHandles : public ::testing::TestWithParam<GuardCase> {};

TEST_P(RefusedHandles, AreNotFollowed) {
    const GuardCase &c = GetParam();
    TempDir dir;
    const auto r = runScript(
        dir, std::string(kSetup) + "if {[catch {" + c.command + "} m]} {puts 1} else {puts $m}\nputs alive\n");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, std::string(c.result) + "\nalive\n") << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << c.message << "\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedHandles,
    ::testing::Values(
        // A bare number reads as a handle with prefix "123", size "456" and
        // address 8: it names no live buffer.
        GuardCase{"numberToVector", "vSum 12345678 4", "Pointer Error: 12345678 names no live buffer."},
        GuardCase{"numberToHeader", "buildHdr 12345678", "buildHdr Error extracting FDATA pointer."},
        GuardCase{"numberToFixHdr", "fixHdr 2147483648", "fixHdr Error extracting FDATA pointer."},
        GuardCase{"numberToGetPtrVal", "getPtrVal 123456789012 0", "getPtrVal Error: bad buffer 123456789012."},
        GuardCase{"freedBuffer", "vvAdd $gone $a 4", "vvAdd Error: bad dest value."},
        GuardCase{"freedHeader", "getParm $gone NDSIZE X", "getParm Error extracting FDATA pointer."},
        GuardCase{"steppedPastTheEnd", "getPtrVal $end 0", "names no live buffer."},
        GuardCase{"foreignAddress", "vShowStat flt004_4096 4", "vShowStat Error: bad dest value."},
        GuardCase{"headerTooSmall", "testHdr $a", "testHdr Error extracting FDATA pointer."},
        GuardCase{"offsetPastTheEnd", "getPtrVal $a 4", "getPtrVal Error: beyond the buffer"},
        GuardCase{"offsetBeforeTheStart", "getPtrVal $a -1", "getPtrVal Error: beyond the buffer"},
        GuardCase{"doubleAtTheLastFloat", "getPtrVal $a 3 double", "getPtrVal Error: beyond the buffer"},
        GuardCase{"setPastTheEnd", "setPtrVal $a 9999 1", "setPtrVal Error: beyond the buffer"},
        GuardCase{"textPastTheEnd", "setPtrStr $a 0 seventeen letters", "setPtrStr Error: beyond the buffer"},
        GuardCase{"matrixIndexPastTheEnd", "getMatVal $a {2 3} {1 2}", "getMatVal Error: beyond the buffer"},
        GuardCase{"matrixIndexOverflow", "getMatVal $a {4611686018427387904 4} {0 3}",
                  "getMatVal Error: beyond the buffer"},
        GuardCase{"binaryPastTheEnd", "getBinary $a 9999", "getBinary Error: beyond the buffer"},
        GuardCase{"binaryWritePastTheEnd", "setBinary $a 5 $zeros", "setBinary Error: beyond the buffer"},
        GuardCase{"showStatPastTheEnd", "vShowStat $a 9999",
                  "vShowStat Error: the counts reach beyond the src buffer."},
        GuardCase{"vectorPastTheEnd", "vSum $a 5", "vSum Error: length 5 reaches beyond the dest buffer."},
        GuardCase{"doubleVectorPastTheEnd", "vNegDouble $a 3",
                  "vNegDouble Error: length 3 reaches beyond the dest buffer."},
        GuardCase{"secondSourcePastTheEnd", "vvAdd $h $h $a 8",
                  "vvAdd Error: length 8 reaches beyond the src2 buffer."},
        GuardCase{"transformPastTheEnd", "vFT $a $h 8", "vFT Error: length 8 reaches beyond the buffers."},
        GuardCase{"readPastTheEnd", "sysRead 0 $a 5", "sysRead Error: 5 words of 4 bytes reach beyond the buffer.",
                  "-1"},
        GuardCase{"matrixFilterPastTheEnd", "vImage -src $a -xSize 3 -ySize 3",
                  "vImage Error: a 3 x 3 matrix reaches beyond the -src or -dest buffer."},
        GuardCase{"interpolationPastTheEnd", "vInterpShift $a 5 1", "vInterpShift Error: the sizes reach beyond"}),
    [](const auto &info) { return std::string(info.param.name); });

// What lies inside a live buffer is read and written as before, also through
// a handle stepped into the buffer and an offset back to its start, and
// through the handles that getROIInfo gives.
TEST(LiveHandles, InsideTheBufferEverythingWorks) {
    TempDir dir;
    const auto r = runScript(dir, std::string(kSetup) + R"tcl(
set mid [incrPtr $a 2]
puts "[getPtrVal $a 3] [getPtrVal $mid -2] [getPtrVal $mid 1] [getMatVal $a {2 2} {1 1}]"
puts "[getBinary $a 1] [vSum $a 4] [vCount $a 1000]"
setPtrStr $a 0 abc
puts [getPtrStr $a 0 100]
puts "[incrPtr $a 4] [string equal [incrPtr $a 4] $end]"
vShowStat $a 4
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> out = lines(r.out);
    ASSERT_GT(out.size(), 4u) << r.out << r.err;
    EXPECT_EQ(out[0], "4.000000 1.000000 4.000000 4.000000");
    EXPECT_EQ(out[1], "0000803F 1.000000e+01 1000");
    // setPtrStr wrote "abc" and a zero byte into the first float.
    EXPECT_EQ(out[2], "abc");
    EXPECT_EQ(out[3].substr(out[3].size() - 2), " 1") << "stepping a handle checks nothing";
}

}  // namespace
