// cuvenard on images written here: class numbers worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// Writes six real values as an image 3 points wide and 2 high. Each caller must pass exactly six;
// maxValue lands in the MAXV header word, and 0 is what images get unless told otherwise.
void image(const TempDir &dir, const std::string &name, const std::vector<float> &values, float maxValue = 0) {
    auto hdr = makeHeader({.x = 3, .y = 2, .stream = false});
    hdr[MAXV] = maxValue;
    writeVl(dir.file(name), hdr, values);
}

}  // namespace

TEST(Cuvenard, EachPointTakesTheNumberOfItsLargestImage) {
    TempDir dir;
    const float nan = std::nanf("");
    image(dir, "a", {0.2f, 5, -1, nan, 0, 1});
    image(dir, "b", {0.7f, 4, -2, 3, nan, 1});
    image(dir, "c", {0.7f, 6, -3, 4, 2, 1}, 99);
    // Traced by point: 0.2, 0.7, 0.7 gives 2, since a tie stays with the earlier image; -1, -2, -3
    // gives 1, as signs count. A NaN in the first image keeps class 1 although 3 and 4 follow,
    // while a NaN in a later image never wins, so 0, NaN, 2 gives 3.
    RunResult r = runIn(dir, "cuvenard a b c class");
    ASSERT_EQ(r.status, 0) << r.out;
    VlData out = readVl(dir.file("class"));
    EXPECT_EQ(out.data, (std::vector<float>{2, 3, 1, 1, 3, 1}));
    // Only c was written with a nonzero MAXV, so the 99 must have come from the last input's
    // header.
    EXPECT_EQ(out.hdr[MAXV], 99.0f);

    r = runIn(dir, "cuvenard b one");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readVl(dir.file("one")).data, std::vector<float>(6, 1.0f));
}

TEST(Cuvenard, RefusalsWriteNoResult) {
    TempDir dir;
    image(dir, "a", {1, 2, 3, 4, 5, 6});
    writeVl(dir.file("tall"), makeHeader({.x = 3, .y = 3, .stream = false}), std::vector<float>(9, 0));
    // Complex in X doubles the floats per row, hence 12 values for the same 3 by 2 size; only the
    // data type differs from a.
    writeVl(dir.file("cx"), makeHeader({.x = 3, .y = 2, .complexX = true, .stream = false}), std::vector<float>(12, 0));
    std::string many, tooMany;
    // 31 inputs are the most accepted, so one string sits on the limit and the other one past it.
    for (int i = 0; i < 31; i++) many += " a";
    tooMany = many + " a";
    struct Case {
        std::string args;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {"a tall out", 1, "Cuvenard Error: size mistmatch.\n"},
        {"a cx out", 1, "Cuvenard Error: real data is required.\n"},
        {"a missing out", 1, "Cuvenard Error reading header in missing\n"},
        {tooMany + " out", 1, "Cuvenard Error: too many input images.\n"},
    };
    for (const Case &c : cases) {
        RunResult r = runIn(dir, "cuvenard " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_TRUE(has(r.out, c.message)) << c.args << ": " << r.out;
        // All refusals share the name out, so this check holds only while the accepted run that
        // creates it comes after the loop.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << c.args;
    }
    RunResult r = runIn(dir, "cuvenard" + many + " out");
    EXPECT_EQ(r.status, 0) << r.out;
    // 31 copies of one image tie at every point, and the first of them wins.
    EXPECT_EQ(readVl(dir.file("out")).data, std::vector<float>(6, 1.0f));

    RunResult usage = run("cuvenard a");
    EXPECT_EQ(usage.status, 0);
    EXPECT_EQ(usage.out,
              "Cuvenard: classification via distance images:\n  cuvenard distName1 distName2 ... resultName\n");
}
