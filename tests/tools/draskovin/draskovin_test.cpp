// draskovin on bytes written here, checked byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"

using namespace vltest;

namespace {

std::string q(const std::string &s) { return shellQuote(s); }

// Copies the values as they lie in memory, so the bytes come out in the machine's own order.
template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T> &values) {
    std::vector<uint8_t> b(sizeof(T) * values.size());
    std::memcpy(b.data(), values.data(), b.size());
    return b;
}

// The division drops trailing bytes that do not fill a word; a test that cares about a stray byte
// must check the file's size itself.
template <typename T>
std::vector<T> valuesOf(const std::vector<uint8_t> &bytes) {
    std::vector<T> v(bytes.size() / sizeof(T));
    std::memcpy(v.data(), bytes.data(), sizeof(T) * v.size());
    return v;
}

// Works on its own copy and gives data as a machine of the other byte order would write it. A tail
// shorter than size is left as it is.
std::vector<uint8_t> reversedWords(std::vector<uint8_t> b, size_t size) {
    for (size_t i = 0; i + size <= b.size(); i += size) std::reverse(b.begin() + i, b.begin() + i + size);
    return b;
}

}  // namespace

// The machine is little-endian: the first bytes of a word are its low ones.
TEST(Draskovin, ChangesWordLengths) {
    // Four different bytes show where each one goes. With no sizes given, 2-byte words become
    // 4-byte words: the input bytes come first and zeros fill the rest, or the other way round
    // with -last. Swapping applies to the input word before it is resized, so -swap gives 2 1 0 0
    // and not 0 0 2 1. When narrowing, -last picks which end of the word survives.
    const std::vector<uint8_t> in = {1, 2, 3, 4};
    const struct {
        const char *flags;  // with the word count of the four bytes
        std::vector<uint8_t> out;
    } cases[] = {
        {"-wc 2", {1, 2, 0, 0, 3, 4, 0, 0}},
        {"-wc 2 -last", {0, 0, 1, 2, 0, 0, 3, 4}},
        {"-wc 2 -swap", {2, 1, 0, 0, 4, 3, 0, 0}},
        {"-wc 2 -swap -noswap", {1, 2, 0, 0, 3, 4, 0, 0}},
        {"-wc 1 -iws 4 -ows 2", {1, 2}},
        {"-wc 1 -iws 4 -ows 2 -last", {3, 4}},
        {"-wc 4 -iws 1 -ows 1 -swap", {1, 2, 3, 4}},
        {"-wc 1 -iws 4 -ows 4 -swap", {4, 3, 2, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        TempDir dir;
        writeBytes(dir.file("in"), in);
        // The input is a stream here, so every case has to carry its own -wc; without -in the
        // count cannot be found.
        RunResult r = run(std::string("draskovin ") + c.flags + " < " + q(dir.file("in")) + " > " + q(dir.file("out")));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readBytes(dir.file("out")), c.out);
    }
}

TEST(Draskovin, ScalesIntegerWords) {
    TempDir dir;
    writeBytes(dir.file("in"), bytesOf<int32_t>({7, -7, INT_MIN, 65536 * 3}));
    RunResult r = run("draskovin -in " + q(dir.file("in")) + " -iws 4 -ows 4 -is 2 > " + q(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    // Division truncates toward zero: 7 / 2 is 3 and -7 / 2 is -3, where a shift would give -4.
    EXPECT_EQ(valuesOf<int32_t>(readBytes(dir.file("out"))), (std::vector<int32_t>{3, -3, INT_MIN / 2, 98304}));
    // The most negative word divided by -1 is held at the largest.
    r = run("draskovin -in " + q(dir.file("in")) + " -iws 4 -ows 4 -is -1 > " + q(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valuesOf<int32_t>(readBytes(dir.file("out"))), (std::vector<int32_t>{-7, 7, INT_MAX, -196608}));
    // 2-byte integers kept with their sign: the last bytes, then / 65536.
    writeBytes(dir.file("short"), bytesOf<int16_t>({-5, 1000}));
    // With -last the two bytes of -5 fill the high half of the 4-byte word, making -5 x 65536, and
    // the division brings back -5. Without it the high half would be zero and the same bytes would
    // read as 65531.
    r = run("draskovin -in " + q(dir.file("short")) + " -last -is 65536 > " + q(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valuesOf<int32_t>(readBytes(dir.file("out"))), (std::vector<int32_t>{-5, 1000}));
}

TEST(Draskovin, ConvertsBetweenIntegersFloatsAndDoubles) {
    // No case gives word sizes: the conversion flag sets both. The pairs -u2f and -c2f read the
    // same byte 0xFF as 255 and as -1, and -is divides after the conversion, so -1 / 2 is -0.5.
    // Going to integers truncates toward zero, holds values out of range at the nearest limit and
    // turns NaN into 0. A double too large for a float becomes an infinity.
    const struct {
        const char *flags;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    } cases[] = {
        {"-u2f", {0xFF, 0x02}, bytesOf<float>({255, 2})},
        {"-c2f -is 2", {0xFF, 0x02}, bytesOf<float>({-0.5f, 1})},
        {"-t2f", bytesOf<uint16_t>({65535, 3}), bytesOf<float>({65535, 3})},
        {"-s2f", bytesOf<int16_t>({-2, 3}), bytesOf<float>({-2, 3})},
        {"-i2f -is 10", bytesOf<int32_t>({25, -30}), bytesOf<float>({2.5f, -3})},
        {"-d2f", bytesOf<double>({0.1, -1e300}), bytesOf<float>({0.1f, -INFINITY})},
        {"-d2f -swap", reversedWords(bytesOf<double>({0.1, 2.5}), 8), bytesOf<float>({0.1f, 2.5f})},
        {"-f2i", bytesOf<float>({12.7f, -12.7f, 3e9f, NAN}), bytesOf<int32_t>({12, -12, INT_MAX, 0})},
        {"-f2s", bytesOf<float>({12.7f, -12.7f, 1e6f, -1e6f}), bytesOf<int16_t>({12, -12, 32767, -32768})},
        // The flags are examined in a fixed order: -f2s after -u2f, wherever given.
        {"-f2s -u2f", bytesOf<float>({7.5f}), bytesOf<int16_t>({7})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        TempDir dir;
        writeBytes(dir.file("in"), c.in);
        RunResult r = run("draskovin -in " + q(dir.file("in")) + " " + c.flags + " > " + q(dir.file("out")));
        ASSERT_EQ(r.status, 0) << r.err;
        // Raw bytes are compared, so a float that differs in its last bit fails the case.
        EXPECT_EQ(readBytes(dir.file("out")), c.out);
    }
}

TEST(Draskovin, SkipsOffsetsAndPadsAndCountsWhatIsLeft) {
    TempDir dir;
    // Offset 3, then blocks of two 2-byte words each followed by one pad byte.
    writeBytes(dir.file("in"), {9, 9, 9, 1, 0, 2, 0, 0xEE, 3, 0, 4, 0, 0xEE, 5, 0});
    // After the offset 12 bytes are left. A full block takes 2 x 2 + 1 = 5 bytes, so there are two
    // full blocks and 2 bytes more: 2 + 2 + 1 = 5 words. The last block is short and has no pad,
    // and its word must still be counted.
    RunResult r = run("draskovin -in " + q(dir.file("in")) + " -bo 3 -bs 2 -bp 1 > " + q(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valuesOf<int32_t>(readBytes(dir.file("out"))), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // The same from a stream, with the word count given.
    r = run("draskovin -wc 5 -bo 3 -bs 2 -bp 1 < " + q(dir.file("in")) + " > " + q(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valuesOf<int32_t>(readBytes(dir.file("out"))), (std::vector<int32_t>{1, 2, 3, 4, 5}));

    // 1001 bytes of 2-byte words: a warning, and 500 words.
    writeBytes(dir.file("odd"), std::vector<uint8_t>(1001, 1));
    r = run("draskovin -in " + q(dir.file("odd")) + " > " + q(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Draskovin Warning: the input byte count is\nnot a multiple of the input word size.\n"
                         "Byte Count: 1001 Word Size: 2\n"),
              std::string::npos)
        << r.err;
    // 1001 / 2 leaves 500 whole words, each written as 4 bytes; the odd byte is dropped.
    EXPECT_EQ(readBytes(dir.file("out")).size(), 2000u);

    // An offset beyond the file leaves nothing to convert.
    r = run("draskovin -in " + q(dir.file("odd")) + " -bo 5000 > " + q(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    // Zero words is a successful run with an empty output, not an error.
    EXPECT_TRUE(readBytes(dir.file("out")).empty());
}

TEST(Draskovin, OutputFilesHoldWhatWasWrittenAndInPlaceRunsOnlyShrink) {
    TempDir dir;
    const std::string file = dir.file("data");
    // An existing, longer output keeps no stale tail.
    writeBytes(dir.file("out"), std::vector<uint8_t>(64, 0x77));
    writeBytes(file, bytesOf<int32_t>({1, -2, 3}));
    RunResult r = run("draskovin -in " + q(file) + " -iws 4 -ows 2 -out " + q(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole file is read as words, so a tail left from the 64 old bytes would show up as extra
    // values.
    EXPECT_EQ(valuesOf<int16_t>(readBytes(dir.file("out"))), (std::vector<int16_t>{1, -2, 3}));

    // In place, 4-byte words become 2-byte words at the front of the file.
    r = run("draskovin -in " + q(file) + " -iws 4 -ows 2 -out " + q(file));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> after = readBytes(file);
    // An in-place run does not shorten the file: it keeps its 12 bytes, and only the first 3 x 2 =
    // 6 hold the result.
    ASSERT_EQ(after.size(), 12u);
    EXPECT_EQ(valuesOf<int16_t>({after.begin(), after.begin() + 6}), (std::vector<int16_t>{1, -2, 3}));

    // Growing words would overwrite input not yet read, by any name.
    writeBytes(file, bytesOf<int16_t>({1, 2, 3}));
    // The second path spells the same file differently, so a comparison of the two names alone
    // would miss it. The default sizes, 2 bytes in and 4 out, are what makes the data grow.
    for (const std::string &out : {file, dir.path().string() + "/./data"}) {
        r = run("draskovin -in " + q(file) + " -out " + q(out));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("in-place runs cannot grow the data"), std::string::npos) << r.err;
        // The refusal has to come before the output is opened for truncation, or the input would
        // already be lost.
        EXPECT_EQ(readBytes(file), bytesOf<int16_t>({1, 2, 3}));
    }
}

TEST(Draskovin, RefusesOptionsItCannotHonour) {
    TempDir dir;
    writeBytes(dir.file("in"), {1, 2, 3, 4});
    const std::string in = " -in " + q(dir.file("in"));
    // Each args string starts with its own space because it is joined directly to the program
    // name. The two conversion cases give a word size that contradicts the flag, which is refused
    // rather than overridden.
    const struct {
        std::string args;
        const char *message;
    } cases[] = {
        {"", "Draskovin Error: auto word-count requires -in inName.\n"},
        {in + " -s2f -iws 4", "Draskovin Error: -s2f converts 2-byte words into 4-byte words.\n"},
        {in + " -f2s -ows 4", "Draskovin Error: -f2s converts 4-byte words into 2-byte words.\n"},
        {in + " -iws 0", "Draskovin Error: block size and word sizes must be positive"},
        {in + " -bs 0", "Draskovin Error: block size and word sizes must be positive"},
        {in + " -bp -1", "Draskovin Error: block size and word sizes must be positive"},
        {" -help", " 3. A scale factor of -is 65536 to may be required to convert 2-byte\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        // Reading /dev/null lets a run that fails to refuse end at once instead of waiting for
        // input.
        RunResult r = run("draskovin" + c.args + " < /dev/null > " + q(dir.file("out")));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Every case ends in this line with status 1, and -help is no exception.
        EXPECT_NE(r.err.find("Draskovin Error extracting arguments.\n"), std::string::npos) << r.err;
    }
    // A missing file passes the argument checks and fails afterwards, when its size is needed for
    // the word count, so the message is a different one.
    RunResult r = run("draskovin -in " + q(dir.file("none")) + " > " + q(dir.file("out")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Draskovin Error determining input byte count.\n"), std::string::npos) << r.err;
}

TEST(Draskovin, AFailedWriteIsAFailedRun) {
    TempDir dir;
    writeBytes(dir.file("in"), std::vector<uint8_t>(1 << 20, 1));
    // 1 MiB of 2-byte words becomes 2 MiB of output, far more than a pipe holds once head has left
    // after 16 bytes. The pipeline's own status is that of head, so the shell saves draskovin's
    // status in a file.
    RunResult r = run("{ draskovin -in " + q(dir.file("in")) + "; echo $? > " + q(dir.file("status")) +
                      "; } | head -c 16 > /dev/null");
    // The status must be 1: a run killed by the broken pipe would leave the shell's code for a
    // signal here instead, and no message.
    EXPECT_EQ(readText(dir.file("status")), "1\n");
    EXPECT_NE(r.err.find("Draskovin Error writing output.\n"), std::string::npos) << r.err;
}
