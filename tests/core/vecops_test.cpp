/*
 * Checks the float vector routines at their edges: NaN values, signed zeros, overlapping copies,
 * and empty or null input. The range test carries its limits from call to call, so its steps
 * depend on their order.
 */
#include "core/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Gives the bits of a float, since == finds 0.0 equal to -0.0 and a NaN unequal to itself.
uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

TEST(FloatVectors, RunningRangeIsWidenedNotReset) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {3, nan, 5};
    float low = 0, high = 0;
    EXPECT_EQ(vl::minMax264(values, 3, &low, &high), 0);
    // The limits passed in take part, so low stays 0 although the smallest value is 3; the NaN is
    // skipped.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 5);

    const float more[] = {nan, -2, 4};
    vl::minMax264(more, 3, &low, &high);
    EXPECT_EQ(low, -2);
    EXPECT_EQ(high, 5);
    vl::minMax264(more, 0, &low, &high);
    vl::minMax264(nullptr, 3, &low, &high);
    EXPECT_EQ(low, -2);
    EXPECT_EQ(high, 5);
}

TEST(FloatVectors, CopyRunsForwardAndIgnoresEmptyCounts) {
    std::vector<float> v = {1, 2, 3, 4, 5};
    vl::vvCopy64(v.data(), v.data() + 1, -1);
    EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 4, 5}));
    // Overlap with the destination ahead of the source repeats the first value,
    // as a forward loop does.
    vl::vvCopy64(v.data() + 1, v.data(), 4);
    EXPECT_EQ(v, (std::vector<float>{1, 1, 1, 1, 1}));
    std::vector<float> w = {1, 2, 3, 4, 5};
    // With the destination behind the source, each value is read before it is overwritten: the
    // values shift down and the last 5 stays.
    vl::vvCopy64(w.data(), w.data() + 1, 4);
    EXPECT_EQ(w, (std::vector<float>{2, 3, 4, 5, 5}));
}

TEST(FloatVectors, NegationFlipsOnlyTheSignBit) {
    uint32_t payloadNaN = 0x7fc01234u;
    float nan;
    std::memcpy(&nan, &payloadNaN, sizeof nan);
    std::vector<float> v = {0.0f, -0.0f, 1.5f, -std::numeric_limits<float>::infinity(), nan};
    const std::vector<float> original = v;
    vl::vNeg64(v.data(), static_cast<int64_t>(v.size()));
    EXPECT_EQ(bitsOf(v[0]), 0x80000000u);
    EXPECT_EQ(bitsOf(v[1]), 0u);
    EXPECT_EQ(v[2], -1.5f);
    EXPECT_EQ(v[3], std::numeric_limits<float>::infinity());
    // The sign bit turns 7fc01234 into ffc01234, and the NaN's other bits survive.
    EXPECT_EQ(bitsOf(v[4]), 0xffc01234u);
    vl::vNeg64(v.data(), static_cast<int64_t>(v.size()));
    for (size_t i = 0; i < v.size(); i++) EXPECT_EQ(bitsOf(v[i]), bitsOf(original[i])) << i;
    vl::vNeg64(v.data(), 0);
    EXPECT_EQ(bitsOf(v[0]), bitsOf(original[0]));
}

}  // namespace
