// Memory blocks and binary file commands: allocation by type, frees checked
// against what was allocated, reads and writes with and without byte
// swapping, seeks, opens of files and commands, truncation, time, system
// figures and command lines, with errno after each.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// Gives standard output split into lines, so that a test can compare all its results at once. When
// err is given it receives standard error, for checks on messages.
std::vector<std::string> outputOf(const TempDir &dir, const std::string &script, std::string *err = nullptr) {
    const auto r = runScript(dir, script);
    EXPECT_RAN(r);
    if (err) *err = r.err;
    return lines(r.out);
}

TEST(Memory, BlocksAreNamedByTheirType) {
    TempDir dir;
    std::string err;
    // A handle reads as type prefix, word size, underscore and address; type 6 gives the same
    // dbl008 prefix that a double has. The count of 2000000000000000000 doubles asks for 1.6e19
    // bytes, which is below 2^64 but beyond a signed 64-bit size, so the request must fail rather
    // than wrap to a small block.
    const auto out = outputOf(dir, R"tcl(
puts [regexp {^flt004_[0-9]+$} [sysMalloc 256 float]]
puts [regexp {^chr001_[0-9]+$} [sysMalloc 256]]
puts [regexp {^uln008_[0-9]+$} [sysMalloc 3 ULONG]]
puts [regexp {^dbl008_[0-9]+$} [sysMalloc 3 6]]
puts "[catch {sysMalloc 4 xyz}] $errno"
puts [catch {sysMalloc 4 7}]
puts [catch {sysMalloc 2000000000000000000 double}]
puts [catch {sysMalloc 0 float}]
puts "<[sysMalloc]> <[sysMalloc -help]>"
)tcl",
                              &err);
    // The fifth entry is the catch status followed by errno, which a bad type leaves at 0. A call
    // without arguments and one with -help both succeed with an empty result.
    EXPECT_EQ(out, (std::vector<std::string>{"1", "1", "1", "1", "1 0", "1", "1", "1", "<> <>"}));
    EXPECT_TRUE(contains(err, "Keyword Error: bad value for 'sysMalloc'")) << err;
    EXPECT_TRUE(contains(err, "sysMalloc Error: bad data type xyz.")) << err;
    EXPECT_TRUE(contains(err, "sysMalloc Error: bad word size.")) << err;
    EXPECT_TRUE(contains(err, "sysMalloc Error allocating memory.")) << err;
    EXPECT_TRUE(contains(err, "sysMalloc wordCount [dataType]")) << err;
}

// A free is accepted only for a live block of sysMalloc, so that a wrong
// handle cannot damage the heap; the tally comes back to where it was.
TEST(Memory, FreeAcceptsOnlyLiveBlocks) {
    TempDir dir;
    std::string err;
    // 1000 doubles raise the tally by 8000 bytes. The refused frees in between must leave the
    // block alone, since the later free of $p still succeeds; its repetition is refused. The null
    // handle flt004_0 is accepted with an empty result. The last free passes a count of 999 for a
    // block of 10 ints, and the tally still returns to its start, so the argument does not decide
    // how much is deducted.
    const auto out = outputOf(dir, R"tcl(
proc used {} { return [lindex [sysInfo] 1] }
set before [used]
set p [sysMalloc 1000 double]
puts [expr {[used] - $before}]
puts [catch {sysFree [incrPtr $p 1]}]
puts [catch {sysFree flt004_12345}]
puts [catch {sysFree nonsense}]
puts "<[sysFree flt004_0]>"
puts [catch {sysFree $p}]
puts [catch {sysFree $p}]
puts [expr {[used] - $before}]
set q [sysMalloc 10 int]
puts [catch {sysFree $q 999}]
puts [expr {[used] - $before}]
)tcl",
                              &err);
    EXPECT_EQ(out, (std::vector<std::string>{"8000", "1", "1", "1", "<>", "0", "1", "0", "0", "0"}));
    EXPECT_TRUE(contains(err, "sysFree Error: flt004_12345 is not a block of sysMalloc, or it is freed already."))
        << err;
}

TEST(Memory, ByteSwapSettings) {
    TempDir dir;
    std::string err;
    // The calls use -nonewline and yet their results are expected on separate lines, so the result
    // itself ends with a newline. With a single argument only the first flag is set: 1 0 becomes 0
    // 0.
    const auto out = outputOf(dir, R"tcl(
puts -nonewline [sysByteSwap 0 1]
puts -nonewline [sysByteSwap 1 0]
puts -nonewline [sysByteSwap]
puts -nonewline [sysByteSwap 0]
puts "<[sysByteSwap 1 -help]>"
)tcl",
                              &err);
    EXPECT_EQ(out, (std::vector<std::string>{"0 1", "1 0", "1 0", "0 0", "<>"}));
    EXPECT_TRUE(
        contains(err, "Get or Set Byte Swap Mode for Binary Reading:\n sysByteSwap [byteSwapFlag autoSwapFlag]"))
        << err;
}

TEST(Files, WriteSeekAndReadBack) {
    TempDir dir;
    // The two writes put 16 and 8 bytes in the file, so its end is at 24 and 12 back is 12.
    // Reading three floats from offset 4 skips 1.5 and stops at 16; two more words reach 24, after
    // which a read gives -1. The file is opened with w and read through the same descriptor, so
    // that mode has to allow both.
    const auto out = outputOf(dir, R"tcl(
set p [sysMalloc 4 float]
foreach k {0 1 2 3} v {1.5 -2 1e6 0.25} { setPtrVal $p $k $v }
set fd [sysOpen data.bin w]
puts [sysWrite $fd $p 4]
puts [sysWriteB $fd $p 2 4 0 0 1]
puts [sysSeek $fd 0 end]
puts [sysSeek $fd -12 cur]
puts [sysSeek $fd 4]
set q [sysMalloc 4 float]
puts [sysRead $fd $q 3]
puts "[getPtrVal $q 0] [getPtrVal $q 1] [getPtrVal $q 2]"
puts "<[sysRead $fd $q 0]>"
puts [sysReadB $fd $q 2 4]
puts [sysRead $fd $q 1]
puts [sysRead $fd flt004_0 1]
puts [sysClose $fd]
)tcl");
    const std::vector<std::string> expected = {"16", "8", "24", "12", "4", "12", "-2.000000 1000000.000000 0.250000",
                                               "<>", "8", "-1", "-1", "0"};
    EXPECT_EQ(out, expected);
    // The second write repeated the first two floats of the buffer, hence six values.
    const auto floats = vltest::bytesToFloats(vltest::readBytes(dir.file("data.bin")));
    EXPECT_EQ(floats, (std::vector<float>{1.5f, -2.0f, 1e6f, 0.25f, 1.5f, -2.0f}));
}

// Float buffers are read through the swapping reader; the NS forms keep the
// bytes and leave the setting alone; other types are never swapped.
TEST(Files, ByteSwappedReads) {
    TempDir dir;
    // These bytes are 1.5 in big-endian order. getBinary shows memory byte by byte, so a swapped
    // read appears as 0000C03F and an unswapped one as 3FC00000.
    vltest::writeBytes(dir.file("swapped.bin"), {0x3F, 0xC0, 0x00, 0x00});
    const auto out = outputOf(dir, R"tcl(
sysByteSwap 1
foreach {command type} {sysRead float sysReadNS float sysReadB float sysReadBNS float sysRead int} {
    set fd [sysOpen swapped.bin r]
    set p [sysMalloc 1 $type]
    $command $fd $p 1
    puts "$command $type [getBinary $p 1] [lindex [sysByteSwap] 0]"
    sysClose $fd
}
)tcl");
    const std::vector<std::string> expected = {"sysRead float 0000C03F 1", "sysReadNS float 3FC00000 1",
                                               "sysReadB float 0000C03F 1", "sysReadBNS float 3FC00000 1",
                                               "sysRead int 3FC00000 1"};
    EXPECT_EQ(out, expected);
}

TEST(Files, OpenReportsFailuresThroughErrno) {
    TempDir dir;
    // Errno 2 is a missing file and 9 a bad descriptor. The successful open must show 0 although
    // the open before it failed, so an old value may not linger. A descriptor above 2 is none of
    // the standard streams.
    const auto out = outputOf(dir, R"tcl(
puts "[sysOpen missing.bin r] $errno"
set fd [sysOpen new.bin w]
puts "[expr {$fd > 2}] $errno"
sysClose $fd
puts "[sysClose 987] $errno"
puts "[sysSeek 987 0] $errno"
)tcl");
    EXPECT_EQ(out, (std::vector<std::string>{"-1 2", "1 0", "-1 9", "-1 9"}));
}

TEST(Files, CommandsOpenForReadingOrWriting) {
    TempDir dir;
    const auto out = outputOf(dir, R"tcl(
set fd [sysOpen "!printf abcdef" r]
set c [sysMalloc 8 char]
puts [sysReadB $fd $c 6]
puts [getPtrStr *$c 6]
sysClose $fd
set fd [sysOpen "!cat > piped.txt" w]
setPtrStr *$c xyz
puts [sysWrite $fd $c 3]
sysClose $fd
)tcl");
    // The file piped.txt is read only after the shell has ended, so cat must have received its
    // three bytes and finished by then.
    EXPECT_EQ(out, (std::vector<std::string>{"6", "abcdef", "3"}));
    EXPECT_EQ(vltest::readText(dir.file("piped.txt")), "xyz");
}

// A size or descriptor word that is not a number is refused: read as 0 it
// would empty the file or truncate standard input.
TEST(Files, Truncation) {
    TempDir dir;
    vltest::writeText(dir.file("f.bin"), std::string(100, 'x'));
    std::string err;
    const auto out = outputOf(dir, R"tcl(
puts [sysTrunc f.bin 150]
puts [sysTrunc f.bin 40 -verb]
puts "<[sysTrunc gone.bin 10]>"
puts [catch {sysTrunc f.bin big}]
set fd [sysOpen f.bin rw]
puts [sysFTrunc $fd 64]
puts [catch {sysFTrunc three 0}]
puts [catch {sysFTrunc $fd 12abc}]
puts "[sysFTrunc 987 0] $errno"
sysClose $fd
)tcl",
                              &err);
    // sysTrunc gives the new size minus the old: 150 - 100 = 50 when the file grows, 40 - 150 =
    // -110 when it shrinks. A missing file gives an empty result, not an error.
    EXPECT_EQ(out, (std::vector<std::string>{"50", "-110", "<>", "1", "0", "1", "1", "-1 9"}));
    // The size set by the valid sysFTrunc call stands, so the refused 12abc did not cut the file
    // to 12 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir.file("f.bin")), 64u);
    EXPECT_TRUE(contains(err, "Truncating. File f.bin Bytes Before: 150 After: 40")) << err;
    EXPECT_TRUE(contains(err, "sysFTrunc Error: bad file unit three.")) << err;
    EXPECT_TRUE(contains(err, "sysFTrunc Error: bad target size 12abc.")) << err;
    EXPECT_TRUE(contains(err, "sysTrunc Error: bad target size big.")) << err;
}

TEST(System, TimeAndMachineFigures) {
    TempDir dir;
    // The figure 86460 is one day and one minute after the epoch, hence 00:01 on 02/01; the
    // expected texts hold only when times are formatted as UTC. The current time is allowed five
    // seconds of difference from Tcl's own clock.
    const auto r = runScript(dir, R"tcl(
set now [sysTime]
puts [expr {[lindex $now 1] == 0 && abs([lindex $now 0] - [clock seconds]) < 5}]
puts [sysTime %Y 0]
puts [sysTime {%H:%M %d/%m} 86460]
puts [sysInfo]
)tcl",
                             "");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "1");
    EXPECT_EQ(out[1], "1970");
    EXPECT_EQ(out[2], "00:01 02/01");
    // The figures vary by machine, so only their form is checked: the two byte counts may be 0,
    // the other three may not.
    EXPECT_TRUE(std::regex_match(
        out[3], std::regex("byteUsed [0-9]+ bytesResused [0-9]+ pageCount [1-9][0-9]* pageSize [1-9][0-9]* threadCount "
                           "[1-9][0-9]*")))
        << out[3];
}

TEST(System, CommandLines) {
    TempDir dir;
    std::string err;
    // The leading -nowin and -wait are taken as options and do not reach echo. The 1100 letters
    // exceed the limit of 1023 characters, so that command fails before it prints anything.
    const auto out = outputOf(dir, R"tcl(
system echo one two
system -nowin echo three
system -wait -nowin echo four
system echo -wait five
puts [catch {system echo [string repeat x 1100]}]
puts done
)tcl",
                              &err);
    EXPECT_EQ(out, (std::vector<std::string>{"one two", "three", "four", "1", "done"}));
    EXPECT_TRUE(contains(err, "system Error: command line longer than 1023 characters.")) << err;
}

}  // namespace
