// The three-way least-squares fit reports every evaluation: one line per
// parameter and one for the residual's RMS.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "engines/nlrecon.h"

namespace vl {
namespace {

int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST(NlRecon3D, ReportsEveryEvaluation) {
    const float cube[2] = {3.0f, 4.0f};
    float t[2] = {}, p[1] = {}, q[1] = {};
    vltest::StreamCapture err;
    nlRecon3D(cube, t, p, q, 2, 1, 0.0f, 1);
    const std::string text = '\n' + err.text();
    const int evaluations = count(text, "NLRecon ");
    ASSERT_GT(evaluations, 0);
    EXPECT_EQ(count(text, "\nT 1 "), evaluations);
    EXPECT_EQ(count(text, "\nP 1 "), evaluations);
    EXPECT_EQ(count(text, "\nQ 1 "), evaluations);
    // The first evaluation is at the projection: T = (3, 4), P = Q = 0, and
    // the unscaled residual is the cube itself.
    EXPECT_EQ(text.find("\nT 1 3.000000\nT 2 4.000000\nP 1 0.000000\nQ 1 0.000000\nNLRecon 3.535534\n"), 0u);
}

TEST(NlProjX, SumsTheRowsIntoTheFirstVector) {
    const float cube[6] = {1, 2, 3, 4, 5, 6};  // T = 2, P = 3, Q = 1
    float out[6] = {9, 9, 9, 9, 9, 9};
    nlProjX(cube, out, 2, 3, 1);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(out[1], 12.0f);
    for (int i = 2; i < 6; i++) EXPECT_EQ(out[i], 0.0f);
}

}  // namespace
}  // namespace vl
