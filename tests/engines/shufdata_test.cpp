// The shuffle and sign codes on short labelled vectors, each result written
// out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "capture.h"
#include "engines/shufdata.h"

namespace vl {
namespace {

using V = std::vector<float>;

// One call of shufData. r and i must have the same length, which becomes n; quadState is 1 for
// real data and 2 for complex. The expected lists may be longer or shorter than n, and only as
// many values as they hold are compared.
struct Case {
    const char *name;
    int code;
    int quadState;
    V r, i;  // n points each; the buffers are made twice as long
    V wantR, wantI;
    int invFlag = 0;
};

TEST(ShufData, Codes) {
    // The rows also fix what a code leaves alone. c2ri gathers {1, 3, 2, 4} into {1, 2} and {3,
    // 4}, and the old 2, 4 stay behind in the real array. sort orders the two arrays separately,
    // so a point's real and imaginary values do not stay paired. asort orders by magnitude but
    // keeps the signs. alt flips every second pair of values in real data and every second point
    // in complex data.
    const Case cases[] = {
        {"ri2c", SHUF_RI2C, 2, {1, 2}, {3, 4}, {1, 3, 2, 4}, {3, 4}},
        {"c2ri", SHUF_C2RI, 1, {1, 3, 2, 4}, {0, 0, 0, 0}, {1, 2, 2, 4}, {3, 4, 0, 0}},
        {"exlr even", SHUF_EXLR, 2, {1, 2, 3, 4}, {5, 6, 7, 8}, {3, 4, 1, 2}, {7, 8, 5, 6}},
        {"exlr odd", SHUF_EXLR, 1, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, {4, 5, 1, 2, 3}, {0, 0, 0, 0, 0}},
        {"exlr odd inverse", SHUF_EXLR, 1, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, {3, 4, 5, 1, 2}, {0, 0, 0, 0, 0}, 1},
        {"rolr", SHUF_ROLR, 1, {1, 2, 3, 4, 5}, {9, 9, 9, 9, 9}, {3, 2, 1, 5, 4}, {9, 9, 9, 9, 9}},
        {"swap real", SHUF_SWAP, 1, {1, 2}, {3, 4}, {3, 4}, {1, 2}},
        {"negate all", SIGN_RI, 2, {1, -2}, {3, 4}, {-1, 2}, {-3, -4}},
        {"negate all real", SIGN_RI, 1, {1, -2}, {3, 4}, {-1, 2}, {3, 4}},
        {"negate real", SIGN_R, 2, {1, 2}, {3, 4}, {-1, -2}, {3, 4}},
        {"negate imaginary of real data", SIGN_I, 1, {1, 2}, {3, 4}, {1, 2}, {-3, -4}},
        {"left", SIGN_LEFT, 2, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {-1, -2, 3, 4, 5}, {-1, -2, 3, 4, 5}},
        {"right", SIGN_RIGHT, 2, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, -3, -4, -5}, {1, 2, -3, -4, -5}},
        {"alt real", SIGN_ALT, 1, {1, 1, 1, 1, 1, 1, 1, 1}, V(8, 1), {1, 1, -1, -1, 1, 1, -1, -1}, V(8, 1)},
        {"alt complex", SIGN_ALT, 2, {1, 1, 1, 1}, {2, 2, 2, 2}, {1, -1, 1, -1}, {2, -2, 2, -2}},
        {"abs", SIGN_ABS, 2, {-1, 2}, {-3, 0}, {1, 2}, {3, 0}},
        {"sign", SIGN_SIGN, 2, {-7, 0, 0.5f}, {3, -0.1f, 0}, {-1, 0, 1}, {1, -1, 0}},
        {"rr2ri", SHUF_RR2RI, 1, {1, 2, 3, 4}, {0, 0, 0, 0}, {1, 2, 3, 4}, {3, 4, 0, 0}},
        {"ri2rr", SHUF_RI2RR, 2, {1, 2}, {3, 4}, {1, 2, 3, 4}, {0, 0}},
        {"rcpi", SHUF_RCPI, 1, {1, 2}, {0, 0}, {1, 2}, {1, 2}},
        {"riir", SHUF_RIIR, 2, {1, 2}, {3, 4}, {1, 2, 3, 4}, {-3, -4, 1, 2}},
        {"ri2ri", SHUF_RI2RI, 2, {1, 2}, {3, 4}, {1, 2}, {3, 4}},
        {"sort", SHUF_SORT, 2, {3, -1, 2}, {0, 5, -5}, {-1, 2, 3}, {-5, 0, 5}},
        {"asort", SHUF_ASORT, 1, {3, -1, -2}, {9, 8, 7}, {-1, -2, 3}, {9, 8, 7}},
    };
    for (const Case &c : cases) {
        const size_t n = c.r.size();
        // Some codes write past n: ri2c turns 2 points into 4 values in the real array, so each
        // buffer has room for 2n, with zeros after the input.
        V r(2 * n, 0.0f), i(2 * n, 0.0f);
        std::copy(c.r.begin(), c.r.end(), r.begin());
        std::copy(c.i.begin(), c.i.end(), i.begin());
        EXPECT_EQ(shufData(r.data(), i.data(), int(n), c.quadState, c.code, c.invFlag), 0) << c.name;
        EXPECT_EQ(V(r.begin(), r.begin() + c.wantR.size()), c.wantR) << c.name;
        EXPECT_EQ(V(i.begin(), i.begin() + c.wantI.size()), c.wantI) << c.name;
    }
}

TEST(ShufData, WordConversionsAndRepairs) {
    V r = {1.0f, 2.0f}, i = {0, 0};
    shufData(r.data(), i.data(), 2, 1, SHUF_BSWAP, 0);
    uint32_t word;
    // The swapped word is compared as bits, because read as a float it would be a tiny denormal.
    std::memcpy(&word, &r[0], 4);
    EXPECT_EQ(word, 0x0000803fu);  // 1.0f is 0x3f800000

    // Float values to integer words and back.
    V values = {-3.0f, 7.6f, 2e10f, std::numeric_limits<float>::quiet_NaN()};
    V none(4);
    // The integers are stored in place in the floats' own memory, so values must be copied out as
    // int32_t to be read. 7.6 rounds to 8, 2e10 is held at 2147483647, and NaN becomes 0.
    shufData(values.data(), none.data(), 4, 1, SHUF_R2I, 0);
    int32_t words[4];
    std::memcpy(words, values.data(), sizeof(words));
    EXPECT_EQ(words[0], -3);
    EXPECT_EQ(words[1], 8);
    EXPECT_EQ(words[2], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(words[3], 0);
    // Turns the same memory back into floats. The rounding is not undone: 7.6 returns as 8.
    shufData(values.data(), none.data(), 4, 1, SHUF_I2R, 0);
    EXPECT_EQ(values[0], -3.0f);
    EXPECT_EQ(values[1], 8.0f);

    V bad = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f, -2.5f,
             std::numeric_limits<float>::denorm_min()};
    V badI = {-std::numeric_limits<float>::infinity(), 1, 0, 0, 0};
    // NaN, both infinities and the denormal become 0, while ordinary values such as -2.5 stay.
    // With quadState 2 the imaginary array is repaired as well.
    shufData(bad.data(), badI.data(), 5, 2, SHUF_FIXNAN, 0);
    EXPECT_EQ(bad, (V{0, 0, 0, -2.5f, 0}));
    EXPECT_EQ(badI, (V{0, 1, 0, 0, 0}));
}

TEST(ShufData, UnknownCodeIsReported) {
    V r = {1, 2}, i = {3, 4};
    vltest::StreamCapture err;
    // An unknown code returns 1 and must leave both arrays as they were.
    EXPECT_EQ(shufData(r.data(), i.data(), 2, 2, 25, 0), 1);
    EXPECT_EQ(err.text(), "SHUF Error: unknown code 25.\n");
    EXPECT_EQ(r, (V{1, 2}));
    EXPECT_EQ(i, (V{3, 4}));
}

}  // namespace
}  // namespace vl
