/*
 * Checks the counting allocators of core/memory.h: the blocks they return, the trace they write to
 * stderr, the process-wide totals and the lookup of live blocks by address. The totals carry over
 * from test to test, and one test leaves them raised for good, so totals are compared with a
 * baseline read at the start of the test and not with fixed numbers. Releases are told the size of
 * the block, and the caller must pass the same size it allocated for the total to return to its
 * baseline. Trace tests use the TallyTrace fixture, which switches tracing on around each test.
 */
#include "core/memory.h"

#include "capture.h"
#include "tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vltest::StreamCapture;

using vltest::inUse;

// This total grows by the old size when a block is re-allocated, but not on a plain release.
long reusedTotal() {
    long used = 0, reused = 0;
    vl::getMemUsed(&used, &reused);
    return reused;
}

// The pattern must take a pointer and two longs, in that order. Printing the address through %p
// gives the same text as the trace, also for a null pointer.
std::string format(const char *pattern, const void *block, long a, long b) {
    char line[256];
    std::snprintf(line, sizeof line, pattern, block, a, b);
    return line;
}

// The trace is process-wide; each test that switches it on switches it off.
class TallyTrace : public ::testing::Test {
protected:
    // Runs before the test body, so the first allocation of a test is already traced.
    void SetUp() override { vl::setAlloc(1); }
    void TearDown() override { vl::setAlloc(0); }
};

TEST_F(TallyTrace, EachAllocatorTracesItsKindAndCountsElementBytes) {
    struct Case {
        const char *kind;
        long elementBytes;
        std::function<void *(const char *, int64_t)> allocate;
    };
    // The casts to void * let allocators of different element types share one function signature.
    // Two entries expect VOI_ALLOC because voidMalloc64 and voidMallocNull64 trace the same word.
    const std::vector<Case> cases = {
        {"FLT_ALLOC", 4, [](auto t, auto n) { return (void *)vl::fltMalloc64(t, n); }},
        {"INT_ALLOC", 4, [](auto t, auto n) { return (void *)vl::intMalloc64(t, n); }},
        {"NMRINT_ALLOC", 8, [](auto t, auto n) { return (void *)vl::n64Malloc(t, n); }},
        {"DBL_ALLOC", 8, [](auto t, auto n) { return (void *)vl::dFltMalloc64(t, n); }},
        {"LNG_ALLOC", 8, [](auto t, auto n) { return (void *)vl::dIntMalloc64(t, n); }},
        {"CHR_ALLOC", 1, [](auto t, auto n) { return (void *)vl::charMalloc64(t, n); }},
        {"VOI_ALLOC", 1, [](auto t, auto n) { return vl::voidMalloc64(t, n); }},
        {"VOI_ALLOC", 1, [](auto t, auto n) { return vl::voidMallocNull64(t, n); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const long before = inUse();
        StreamCapture err;
        void *block = c.allocate("vec", 256);
        // Allocators are given a number of elements, unAlloc64 a number of bytes: 256 floats are
        // released as 1024.
        const long bytes = 256 * c.elementBytes;
        vl::unAlloc64("vec", block, bytes);
        const std::string expected = std::string("\n_MEM ") + c.kind + " Name: vec" +
                                     format(" Alloc: %p Add: %ld Now: %ld\n", block, bytes, before + bytes) +
                                     "\n_MEM DEALLOC Name: vec" +
                                     format(" Free: %p Delete: %ld Now: %ld", block, bytes, before) +
                                     " Reused: " + std::to_string(reusedTotal()) + "\n";
        EXPECT_EQ(err.text(), expected);
        EXPECT_EQ(inUse(), before);
    }
}

TEST_F(TallyTrace, ReleasesOfNothing) {
    const long before = inUse();
    {
        StreamCapture err;
        // Releasing a null pointer is traced as NOOP_AL with the size given, but the 100 bytes are
        // not taken off the total.
        vl::unAlloc64("gone", nullptr, 100);
        EXPECT_EQ(err.text(), format("\n_MEM NOOP_AL Name: gone Free: %p Delete: %ld Now: %ld", nullptr, 100, before) +
                                  " Reused: " + std::to_string(reusedTotal()) + "\n");
    }
    EXPECT_EQ(inUse(), before);

    // A zero byte count makes the safe release do nothing at all: the block
    // is still the caller's and still counted.
    float *block = vl::fltMalloc64("keep", 4);
    {
        // Begun after the allocation so that its trace line is not caught. Whatever shows up here
        // would come from the two releases.
        StreamCapture err;
        vl::unAllocS64("keep", block, 0);
        vl::unAllocS64("keep", nullptr, 16);
        EXPECT_EQ(err.text(), "");
    }
    block[3] = 1.0f;
    // Four floats of 4 bytes are still counted, so the release with byte count 0 took nothing off.
    EXPECT_EQ(inUse(), before + 16);
    vl::unAllocS64("keep", block, 16);
    EXPECT_EQ(inUse(), before);
}

TEST_F(TallyTrace, ReallocationMovesTotalsAndKeepsContents) {
    const long used = inUse();
    const long reused = reusedTotal();
    // The new element count comes before the old one. With a null block the old count of 99 is
    // ignored: 80 bytes are added, and nothing is taken off or counted as reused.
    float *block = vl::fltReMalloc64("grow", nullptr, 20, 99);
    EXPECT_EQ(inUse(), used + 80);
    EXPECT_EQ(reusedTotal(), reused);
    vl::unAlloc64("grow", block, 80);

    block = vl::fltMalloc64("grow", 10);
    for (int i = 0; i < 10; i++) block[i] = static_cast<float>(i);
    // Begun only now, so the trace holds the single line of the re-allocation and not that of the
    // allocation before it.
    StreamCapture err;
    float *grown = vl::fltReMalloc64("grow", block, 20, 10);
    const std::string trace = err.text();
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(inUse(), used + 80);
    // The old 10 floats, 40 bytes, move to the reused total. The 80 bytes released above are not
    // part of it, although they were given back after the baseline was read.
    EXPECT_EQ(reusedTotal(), reused + 40);
    for (int i = 0; i < 10; i++) EXPECT_EQ(grown[i], static_cast<float>(i));
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "\n_MEM FLT_RE_AL Name: grow Free: %p Alloc: %p Add: 80 Delete: 40 Now: %ld\n",
                  static_cast<void *>(block), static_cast<void *>(grown), used + 80);
    EXPECT_EQ(trace, expected);
    vl::unAlloc64("grow", grown, 80);
    EXPECT_EQ(inUse(), used);
}

TEST_F(TallyTrace, MatrixIsOneDataBlockAndItsRowPointers) {
    const long before = inUse();
    StreamCapture err;
    // The row length comes first and the number of rows second, so the last element is m[2][4].
    float **m = vl::MatMalloc64("mat", 5, 3);
    ASSERT_NE(m, nullptr);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 5; c++) m[r][c] = static_cast<float>(10 * r + c);
    // 5 * 3 floats take 60 bytes and the 3 row pointers 24. Both blocks are counted.
    EXPECT_EQ(inUse(), before + 60 + 24);
    vl::MatFree64(m, 5, 3);
    const std::string trace = err.text();
    EXPECT_EQ(inUse(), before);

    // Data block first, then the pointer array; released in the same order.
    const auto add60 = trace.find("FLT_ALLOC Name: mat");
    const auto add24 = trace.find("VOI_ALLOC Name: mat2ptr");
    const auto del60 = trace.find("DEALLOC Name: matFree");
    ASSERT_NE(add60, std::string::npos);
    ASSERT_NE(add24, std::string::npos);
    ASSERT_NE(del60, std::string::npos);
    EXPECT_LT(add60, add24);
    EXPECT_NE(trace.find("Add: 60", add60), std::string::npos);
    EXPECT_NE(trace.find("Add: 24", add24), std::string::npos);
    EXPECT_NE(trace.find("Delete: 60", del60), std::string::npos);
    // The inner search finds the second DEALLOC line, so the 24 bytes must be released after the
    // 60. If there were no second line, both searches would fail and so would the check.
    EXPECT_NE(trace.find("Delete: 24", trace.find("DEALLOC", del60 + 1)), std::string::npos);
}

// Large blocks are traced and counted like any other; from a few megabytes
// on they are mapped on their own, so the sizes here take both ways.
TEST_F(TallyTrace, LargeBlocksAreZeroedTracedAndGivenBack) {
    // The second size is 9437189 bytes. The extra 5 keep it from being a whole number of pages, so
    // the last byte written below lies in a partly used page.
    for (const int64_t bytes : {int64_t{1000}, int64_t{9 << 20} + 5}) {
        SCOPED_TRACE(bytes);
        const long before = inUse();
        StreamCapture err;
        auto *block = static_cast<unsigned char *>(vl::voidMallocLarge64("big", bytes));
        ASSERT_NE(block, nullptr);
        // Must come before the writes below, which would spoil the zeros.
        EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
        block[0] = block[bytes - 1] = 7;
        EXPECT_EQ(inUse(), before + bytes);
        // Blocks from voidMallocLarge64 go back through unAllocLarge64, with the size they were
        // taken with.
        vl::unAllocLarge64("big", block, bytes);
        EXPECT_EQ(err.text(), "\n_MEM VOI_ALLOC Name: big" +
                                  format(" Alloc: %p Add: %ld Now: %ld\n", block, bytes, before + bytes) +
                                  "\n_MEM DEALLOC Name: big" +
                                  format(" Free: %p Delete: %ld Now: %ld", block, bytes, before) +
                                  " Reused: " + std::to_string(reusedTotal()) + "\n");
        EXPECT_EQ(inUse(), before);
    }
}

// A moved buffer gives its large block back the way it was taken, also when
// it is given another block.
TEST(TallyMemory, LargeBufferKeepsItsKindWhenMoved) {
    const long before = inUse();
    // 3 * 2^20 floats are 12 MiB, large enough for a mapping of its own.
    const int64_t count = int64_t{3} << 20;
    vl::TalliedBuffer<float> first;
    ASSERT_TRUE(first.allocateLarge("big", count));
    first[count - 1] = 2.0f;
    vl::TalliedBuffer<float> second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second[count - 1], 2.0f);
    // The move changes only the owner: the block is counted once, not twice.
    EXPECT_EQ(inUse(), before + count * 4);
    // Allocating into a buffer that already owns a block gives the old one back first, so the
    // total drops from 12 MiB above the baseline to 40 bytes.
    ASSERT_TRUE(second.allocate("small", 10));
    EXPECT_EQ(second[9], 0.0f);
    EXPECT_EQ(inUse(), before + 40);
    // Assigning an empty buffer releases the block it replaces, so no release call is needed.
    second = vl::TalliedBuffer<float>();
    EXPECT_EQ(inUse(), before);
}

TEST(TallyMemory, RowPointerArraysReachTheRightElements) {
    std::vector<float> block(400);
    // Each element holds its own index, so a value read through a row pointer tells which element
    // was reached.
    for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<float>(i);
    const long before = inUse();

    // The first pointer lands on element 12, in the second row of ten, and each further one lies
    // 10 elements on: 22, then 32. Only the pointers are counted, 3 * 8 bytes, since the data
    // belongs to the vector.
    float **zoom = vl::Mat2PtrZ64(block.data(), 10, 3, 2, 4);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom[0][0], 12.0f);
    EXPECT_EQ(zoom[1][0], 22.0f);
    EXPECT_EQ(zoom[2][0], 32.0f);
    EXPECT_EQ(inUse(), before + 3 * 8);
    vl::unAlloc64("mat2ptr", zoom, 3 * 8);

    float ***planes = vl::Mat2Ptr3D64(block.data(), 4, 2, 3);
    ASSERT_NE(planes, nullptr);
    // Plane 2, row 1 is row 2 * 2 + 1 = 5 of the block, which starts at 5 * 4 = 20. In the same
    // way, plane 1, row 0, column 3 is 2 * 4 + 3 = 11.
    EXPECT_EQ(planes[2][1][0], 20.0f);
    EXPECT_EQ(planes[1][0][3], 11.0f);
    vl::MatPtrFree3D64(planes, 4, 2, 3);

    // cube c, plane p, row r starts at ((c*planes + p)*rows + r)*step
    float ****cubes = vl::Mat2Ptr4D64(block.data(), 3, 4, 5, 2);
    ASSERT_NE(cubes, nullptr);
    // This comes to ((5 + 2) * 4 + 3) * 3 + 1 = 94. The sizes are passed innermost first: 3 per
    // row, 4 rows, 5 planes, 2 cubes.
    EXPECT_EQ(cubes[1][2][3][1], static_cast<float>(((1 * 5 + 2) * 4 + 3) * 3 + 1));
    EXPECT_EQ(cubes[0][4][0][0], static_cast<float>(4 * 4 * 3));
    vl::MatPtrFree4D64(cubes, 3, 4, 5, 2);

    std::vector<double> doubles(12);
    for (size_t i = 0; i < doubles.size(); i++) doubles[i] = 0.5 * static_cast<double>(i);
    double **rows = vl::Mat2PtrD64(doubles.data(), 4, 3);
    // Row 2, column 1 is element 2 * 4 + 1 = 9, and half of that is 4.5.
    EXPECT_EQ(rows[2][1], 4.5);
    vl::unAlloc64("mat2ptr", rows, 3 * 8);

    double **dm = vl::MatMallocD64("dmat", 4, 2);
    dm[1][3] = 7.0;
    // 64 bytes of doubles and 16 of row pointers. The sum only fits if the pointer arrays built
    // earlier have all been given back.
    EXPECT_EQ(inUse(), before + 4 * 2 * 8 + 2 * 8);
    vl::MatFreeD64(dm, 4, 2);

    EXPECT_EQ(inUse(), before);
}

TEST(TallyMemory, StringCopiesAndLists) {
    const long before = inUse();
    char *copy = vl::strDup("abc");
    EXPECT_STREQ(copy, "abc");
    // Three characters and the ending zero.
    EXPECT_EQ(inUse(), before + 4);
    vl::strFree(copy);
    vl::strFree(nullptr);
    EXPECT_EQ(inUse(), before);

    auto **list = static_cast<char **>(vl::voidMalloc64("strDup", 3 * 8));
    list[0] = vl::strDup("one");
    list[1] = vl::strDup2("word", "three");
    list[2] = nullptr;
    // Gives back the two strings and also the pointer array itself, as the total shows. The list
    // must not be used or released again afterwards.
    vl::freeStrList(list, 2);
    EXPECT_EQ(inUse(), before);

    // The first characters of a text; an empty one may have no storage.
    char *part = vl::strDupN("t", "abcdef", 3);
    EXPECT_STREQ(part, "abc");
    char *none = vl::strDupN("t", nullptr, 0);
    EXPECT_STREQ(none, "");
    // "abc" takes 4 bytes and the empty copy 1. Even a null source of length 0 yields a real
    // string that has to be freed.
    EXPECT_EQ(inUse(), before + 5);
    vl::strFree(part);
    vl::strFree(none);
    EXPECT_EQ(inUse(), before);

    // A list whose first entry is missing is left alone entirely.
    auto **empty = static_cast<char **>(vl::voidMalloc64("strDup", 2 * 8));
    empty[0] = nullptr;
    vl::freeStrList(empty, 1);
    EXPECT_EQ(inUse(), before + 16);
    // The caller still owns the array after freeStrList has passed it over, so it is released here
    // by hand.
    vl::unAlloc64("strDup", empty, 16);

    auto *zeros = static_cast<unsigned char *>(vl::voidMallocNull64("z", 64));
    EXPECT_EQ(std::count(zeros, zeros + 64, 0), 64);
    vl::unAlloc64("z", zeros, 64);
}

TEST(TallyMemory, RefusedAllocationIsReportedAndStaysCounted) {
    const long before = inUse();
    const int64_t huge = int64_t(1) << 52;  // beyond any address space
    StreamCapture err;
    EXPECT_EQ(vl::charMalloc64("huge", huge), nullptr);
    // 2^50 floats in each of 16 rows come to 16 times the huge size. The row pointers do not
    // appear in the total below, so they are not counted once the data block has been refused.
    EXPECT_EQ(vl::MatMalloc64("huge", huge / 4, 16), nullptr);
    EXPECT_EQ(vl::voidMallocLarge64("huge", huge), nullptr);
    const std::string text = err.text();
    EXPECT_EQ(text, "Memory allocation failure.\nMemory allocation failure.\nMemory allocation failure.\n");
    // Refused requests are added to the total and never taken off, so it stays this much higher
    // for the tests that run later in the same process.
    EXPECT_EQ(inUse(), before + huge + huge * 16 + huge);

    StreamCapture report;
    vl::showAlloc();
    EXPECT_EQ(report.text(), "REMARK Memory Allocation Status. Reused: " + std::to_string(reusedTotal()) +
                                 " In Use: " + std::to_string(inUse()) + "\n");
}

// A failed re-allocation leaves the old block valid; a failed string copy
// says so twice. Both run in a child whose address space is capped.
TEST(TallyMemory, FailuresUnderAMemoryLimit) {
    // Carries the child's stderr to the parent, which compares the messages once the child has
    // ended.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDERR_FILENO);
        // The 32 MiB source text is made before the limit is set, so that only the copy can fail.
        std::string text(32 << 20, 'a');
        float *block = vl::fltMalloc64("keep", 4);
        block[0] = 42.0f;
        long start = inUse();
        rlimit cap{};
        getrlimit(RLIMIT_AS, &cap);
        std::FILE *statm = std::fopen("/proc/self/statm", "r");
        long pages = 0;
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
        std::fclose(statm);
        // The first field of statm is the size of the address space in pages. The cap leaves 8 MiB
        // above it, too little for the 32 MiB copy or for the 64 MiB re-allocation.
        cap.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (8 << 20);
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
        // Checks made by the test framework in the child would not reach the parent, so each
        // failed condition sets a bit of its own in the exit status.
        int fails = 0;
        if (vl::strDup(text.c_str()) != nullptr) fails |= 1;
        // The refused copy is counted in full, ending zero included.
        if (inUse() != start + static_cast<long>(text.size()) + 1) fails |= 2;
        if (vl::fltReMalloc64("keep", block, 16 << 20, 4) != nullptr) fails |= 4;
        // The block must still be readable with its old content, since the failed re-allocation
        // did not take it over.
        if (block[0] != 42.0f) fails |= 8;
        // Ends the child at once, without running exit handlers or flushing the stream buffers it
        // inherited from the parent.
        _exit(fails);
    }
    // The parent has to close its own copy of the write end, or the read loop below would never
    // see the end of the data.
    close(channel[1]);
    std::string err;
    char chunk[256];
    ssize_t got;
    while ((got = read(channel[0], chunk, sizeof chunk)) > 0) err.append(chunk, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot cap the address space here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(err,
              "Memory allocation failure.\nMemory allocation failure.\n"
              "Memory allocation failure.\n");
}

// The tally knows each live block from its allocation to its release, so
// that an address can be checked against memory it handed out.
TEST(TallyBlocks, AddressesInsideLiveBlocksOnly) {
    float *a = vl::fltMalloc64("t", 8);
    ASSERT_NE(a, nullptr);
    vl::TallyBlock b;
    ASSERT_TRUE(vl::tallyBlockOf(a, &b));
    EXPECT_EQ(b.start, a);
    EXPECT_EQ(b.bytes, 32);
    EXPECT_EQ(b.bytesLeft, 32);
    // An address within the block is traced back to its start. Byte 31 is the last of 32, so one
    // byte is left, itself included.
    ASSERT_TRUE(vl::tallyBlockOf(reinterpret_cast<char *>(a) + 31, &b));
    EXPECT_EQ(b.start, a);
    EXPECT_EQ(b.bytesLeft, 1);
    EXPECT_FALSE(vl::tallyBlockOf(a + 8, &b)) << "one past the end";
    EXPECT_FALSE(vl::tallyBlockOf(reinterpret_cast<void *>(12345678), &b));
    EXPECT_FALSE(vl::tallyBlockOf(nullptr, &b));

    // A re-allocation moves the block's bounds with it.
    float *grown = vl::fltReMalloc64("t", a, 1000, 8);
    ASSERT_NE(grown, nullptr);
    ASSERT_TRUE(vl::tallyBlockOf(grown + 999, &b));
    // 1000 floats are 4000 bytes, and from the last one 4 bytes remain.
    EXPECT_EQ(b.bytes, 4000);
    EXPECT_EQ(b.bytesLeft, 4);

    // Owned buffers and matrices count as well, until they are given back.
    vl::TalliedBuffer<double> owned("t", 3);
    EXPECT_TRUE(vl::tallyBlockOf(owned.get() + 2, &b));
    float **m = vl::MatMalloc64("t", 4, 5);
    EXPECT_TRUE(vl::tallyBlockOf(m[4] + 3, &b));
    // The row pointer leads into the data block of 4 * 5 floats, 80 bytes, and not into the
    // separate pointer array.
    EXPECT_EQ(b.bytes, 80);
    vl::MatFree64(m, 4, 5);
    vl::unAlloc64("t", grown, 4000);
    EXPECT_FALSE(vl::tallyBlockOf(grown, &b)) << "a freed block is no longer live";
}

// Many blocks taken, given back and re-allocated in a random order, so that
// fresh blocks land above the others, in the gaps of given-back ones and
// (large ones) elsewhere, and that the list tidies itself many times over:
// each live block answers for its first and last byte, and neither a byte
// past its end nor a given-back block answers for it.
TEST(TallyBlocks, ManyBlocksInAnyOrder) {
    // The fixed seed repeats the same sequence of random numbers on each run.
    std::mt19937 gen(43);
    std::vector<std::pair<char *, int64_t>> live;
    // About 2 in 100 blocks are empty, 2 in 100 hold 200000 to 299999 bytes, and the others 1 to
    // 300.
    const auto sizeOf = [&]() -> int64_t {
        const unsigned pick = gen() % 100;
        if (pick < 2) return 0;
        if (pick < 4) return 200000 + gen() % 100000;  // a block of its own mapping
        return 1 + gen() % 300;
    };
    // A failed ASSERT leaves only this lambda, not the test, so later rounds still run.
    const auto check = [&](const std::vector<char *> &gone) {
        vl::TallyBlock b;
        std::set<char *> starts;
        for (const auto &[start, bytes] : live) {
            starts.insert(start);
            ASSERT_TRUE(vl::tallyBlockOf(start, &b));
            ASSERT_EQ(b.start, start);
            ASSERT_EQ(b.bytes, bytes);
            ASSERT_EQ(b.bytesLeft, bytes);
            // An empty block is still found by its start address, but it has no last byte to look
            // up.
            if (bytes == 0) continue;
            ASSERT_TRUE(vl::tallyBlockOf(start + bytes - 1, &b));
            ASSERT_EQ(b.start, start);
            ASSERT_EQ(b.bytesLeft, 1);
            // The byte past the end may belong to a neighbouring live block, so a hit is wrong
            // only if it names this block.
            ASSERT_FALSE(vl::tallyBlockOf(start + bytes, &b) && b.start == start);
        }
        for (char *start : gone) {
            // The allocator may have handed a given-back address out again. It is then rightly
            // live and is passed over.
            if (starts.count(start)) continue;
            ASSERT_FALSE(vl::tallyBlockOf(start, &b) && b.start == start);
        }
    };
    std::vector<char *> gone;
    for (int round = 0; round < 12; ++round) {
        // Mostly taking in the even rounds, mostly giving back in the odd ones.
        for (int op = 0; op < 6000; ++op) {
            const unsigned pick = gen() % 100;
            // Three in four steps allocate in even rounds and three in ten in odd ones. With
            // nothing live there is nothing to give back, so a block is taken whatever was drawn.
            const bool take = live.empty() || pick < (round % 2 ? 30u : 75u);
            if (take) {
                const int64_t bytes = sizeOf();
                char *block = vl::charMalloc64("t", bytes);
                ASSERT_NE(block, nullptr);
                live.emplace_back(block, bytes);
                continue;
            }
            // Moving the chosen block to the end lets it be removed with pop_back, without
            // shifting the others.
            std::swap(live[gen() % live.size()], live.back());
            // These are references into the list, so assigning to them below updates the entry
            // itself. They must not be used after pop_back.
            auto &[start, bytes] = live.back();
            if (pick % 5 == 0) {
                const int64_t newBytes = sizeOf();
                char *moved = vl::charReMalloc64("t", start, newBytes, bytes);
                ASSERT_NE(moved, nullptr);
                // A block re-allocated in place keeps its address and stays live, so it must not
                // be listed as gone.
                if (moved != start) gone.push_back(start);
                start = moved;
                bytes = newBytes;
            } else {
                gone.push_back(start);
                vl::unAlloc64("t", start, bytes);
                live.pop_back();
            }
        }
        check(gone);
        // Drops the oldest addresses so that the checks do not grow with every round.
        if (gone.size() > 20000) gone.erase(gone.begin(), gone.begin() + 10000);
    }
    for (const auto &[start, bytes] : live) vl::unAlloc64("t", start, bytes);
    vl::TallyBlock b;
    // The list still holds the released addresses. They are only looked up and compared, never
    // read through.
    for (const auto &[start, bytes] : live) EXPECT_FALSE(vl::tallyBlockOf(start, &b) && b.start == start);
}

}  // namespace
