// The in-memory plane transpose.
#include <gtest/gtest.h>

#include <vector>

#include "convert/tp2d.h"

TEST(Transpose, ComplexPlaneRowsBecomeColumns) {
    std::vector<float> plane = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(vl::tp2DMMM(plane.data(), 3, 2, 2), 0);
    EXPECT_EQ(plane, (std::vector<float>{1, 7, 4, 10, 2, 8, 5, 11, 3, 9, 6, 12}));
}

TEST(Transpose, FourComponentsExchangeTheMiddlePairAndTwiceIsIdentity) {
    // 2 rows of 4 components of 2 values: value = 100 row + 10 component + i.
    std::vector<float> plane;
    for (int row = 0; row < 2; row++)
        for (int c = 0; c < 4; c++)
            for (int i = 0; i < 2; i++) plane.push_back(100.0f * row + 10 * c + i);
    const std::vector<float> start = plane;
    ASSERT_EQ(vl::tp2DMMM(plane.data(), 2, 2, 4), 0);
    // Output row i, component j, element k = input row k, component
    // (j with 1 and 2 exchanged), element i.
    const int swapMiddle[4] = {0, 2, 1, 3};
    std::vector<float> expected;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 2; k++) expected.push_back(100.0f * k + 10 * swapMiddle[j] + i);
    EXPECT_EQ(plane, expected);
    ASSERT_EQ(vl::tp2DMMM(plane.data(), 2, 2, 4), 0);
    EXPECT_EQ(plane, start);

    std::vector<float> column = {1, 2, 3};
    ASSERT_EQ(vl::tp2DMMM(column.data(), 1, 3, 1), 0);
    EXPECT_EQ(column, (std::vector<float>{1, 2, 3}));
}
