// morvalde on data sets written here: every operation checked point by
// point against the arithmetic done in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// Runs morvalde on small data sets and compares each result with values computed or written out in
// the test. Pairs of planes go through the point operations, then through padding, embedding and
// interleaving, and finally through file templates that cover a series of planes. Helpers write a
// plane with a plain header, compare vectors with NaN allowed, and print them when a check fails.
// Tests that need a different dimension count or pipe flag change the header themselves before
// writing it. The last test collects the refusals and the help text.
const float NaN = std::nanf("");

// Equal, with NaN equal to NaN.
bool same(const std::vector<float> &a, const std::vector<float> &b) {
    // Has to come first, because the loop indexes b by a's length.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

// Turns the values into text for failure messages, as the vectors are compared through a plain
// bool that shows nothing of their contents.
std::string show(const std::vector<float> &v) {
    std::string s;
    for (float f : v) s += std::to_string(f) + " ";
    return s;
}

// Writes the header just as makeHeader returns it; tests that need other header words call writeVl
// directly.
void plane(const TempDir &dir, const std::string &name, Shape s, const std::vector<float> &data) {
    writeVl(dir.file(name), makeHeader(s), data);
}

// NaN fails the test x > 0 and comes back as -x, which is still NaN. Comparisons with it are then
// false, so both -max and -min fall through to y.
float mag(float x) { return x > 0 ? x : -x; }

}  // namespace

TEST(Morvalde, PointOperations) {
    const std::vector<float> a = {3, -5, 6, 1, 0, 2, 8, -4};
    // Paired with a, these cover the special cases: equal magnitudes with opposite signs (3 and
    // -3, -4 and 4), zeros in either input, and 8 against NaN.
    const std::vector<float> b = {-3, 2, 0, 1, 5, 0, NaN, 4};
    struct Case {
        const char *flags;
        std::function<float(float, float)> f;
    };
    // The lambdas are the reference arithmetic. A zero in y makes -div and -mask give 0, while
    // -imask keeps x only there. With -c1 2 -c2 -1 the first pair gives 2 * 3 - (-3) = 9. The last
    // case gives two actions and expects the product, with -mul accepted for -mult.
    const Case cases[] = {
        {"", [](float x, float y) { return x + y; }},
        {"-add", [](float x, float y) { return x + y; }},
        {"-sub", [](float x, float y) { return x - y; }},
        {"-mult", [](float x, float y) { return x * y; }},
        {"-div", [](float x, float y) { return y == 0 ? 0.0f : x / y; }},
        {"-mask", [](float x, float y) { return y == 0 ? 0.0f : x; }},
        {"-imask", [](float x, float y) { return y == 0 ? x : 0.0f; }},
        {"-max", [](float x, float y) { return mag(y) < mag(x) ? x : y; }},
        {"-min", [](float x, float y) { return mag(x) < mag(y) ? x : y; }},
        {"-c1 2 -c2 -1", [](float x, float y) { return 2 * x - y; }},
        {"-sub -mul", [](float x, float y) { return x * y; }},
    };
    TempDir dir;
    plane(dir, "a", {.x = 4, .y = 2, .stream = false}, a);
    plane(dir, "b", {.x = 4, .y = 2, .stream = false}, b);
    for (const Case &c : cases) {
        RunResult r = runIn(dir, std::string("morvalde -in1 a -in2 b -out o ") + c.flags);
        ASSERT_EQ(r.status, 0) << c.flags << ": " << r.err;
        std::vector<float> expected;
        for (size_t i = 0; i < a.size(); i++) expected.push_back(c.f(a[i], b[i]));
        VlData o = readVl(dir.file("o"));
        EXPECT_TRUE(same(o.data, expected)) << c.flags << ": " << show(o.data);
        EXPECT_EQ(o.hdr[SCALEFLAG], 0) << c.flags;
    }
    // Ties and signs of the magnitude choices, spelled out.
    RunResult r = runIn(dir, "morvalde -in1 a -in2 b -out o -max");
    // 3 and -3 have equal magnitude, and a tie takes input 2, so the result is -3. In the next
    // pair -5 beats 2 and keeps its sign.
    EXPECT_EQ(readVl(dir.file("o")).data[0], -3.0f);
    EXPECT_EQ(readVl(dir.file("o")).data[1], -5.0f);
}

TEST(Morvalde, UnequalSizesPadWithZerosAndEmbed) {
    TempDir dir;
    plane(dir, "big", {.x = 4, .y = 2, .stream = false}, {1, 2, 3, 4, 5, 6, 7, 8});
    plane(dir, "small", {.x = 2, .y = 1, .stream = false}, {10, 20});
    // The smaller plane comes first on purpose: the output must still be 4 by 2. Padded with
    // zeros, input 1 becomes 10, 20 and six zeros, so only the first two sums differ from input 2.
    RunResult r = runIn(dir, "morvalde -in1 small -in2 big -out sum");
    ASSERT_EQ(r.status, 0) << r.err;
    VlData sum = readVl(dir.file("sum"));
    EXPECT_EQ(sum.data, (std::vector<float>{11, 22, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sum.axis(AxisWord::SIZE, 1), 4);
    EXPECT_EQ(sum.axis(AxisWord::SIZE, 2), 2);

    r = runIn(dir, "morvalde -in1 big -in2 small -out masked -mask");
    ASSERT_EQ(r.status, 0) << r.err;
    // The zeros that pad the small mask count as mask zeros, so everything outside its two points
    // is cleared.
    EXPECT_EQ(readVl(dir.file("masked")).data, (std::vector<float>{1, 2, 0, 0, 0, 0, 0, 0}));

    r = runIn(dir, "morvalde -in1 big -in2 small -out emb -emb");
    ASSERT_EQ(r.status, 0) << r.err;
    // Embedding replaces the first two points and keeps the rest of input 1, where addition would
    // have given 11 and 22.
    EXPECT_EQ(readVl(dir.file("emb")).data, (std::vector<float>{10, 20, 3, 4, 5, 6, 7, 8}));

    // -force reads input 2 with input 1's sizes: its first 8 data words.
    plane(dir, "long", {.x = 8, .y = 1, .stream = false}, {1, 1, 1, 1, 2, 2, 2, 2});
    r = runIn(dir, "morvalde -in1 big -in2 long -out forced -force");
    ASSERT_EQ(r.status, 0) << r.err;
    // The 8 words of the single row are taken as two rows of 4: the first row gains 1 per point,
    // the second gains 2, so 5 becomes 7.
    EXPECT_EQ(readVl(dir.file("forced")).data, (std::vector<float>{2, 3, 4, 5, 7, 8, 9, 10}));
}

TEST(Morvalde, InterleaveMakesComplexAndHypercomplexData) {
    TempDir dir;
    Shape real1D{.x = 3, .y = 1, .stream = false};
    auto h = makeHeader(real1D);
    h[DIMCOUNT] = 1;
    writeVl(dir.file("re"), h, {1, 2, 3});
    writeVl(dir.file("im"), h, {4, 5, 6});
    RunResult r = runIn(dir, "morvalde -in1 re -in2 im -out c -il");
    ASSERT_EQ(r.status, 0) << r.err;
    VlData c = readVl(dir.file("c"));
    // The real half comes first and then the imaginary half, not alternating points.
    EXPECT_EQ(c.data, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // A value of 0 marks complex data here. The size stays 3 because it counts complex points,
    // although the file now holds 6 floats.
    EXPECT_EQ(c.hdr[QUADFLAG], 0);
    EXPECT_EQ(c.axis(AxisWord::QUAD, 1), 0);
    EXPECT_EQ(c.axis(AxisWord::SIZE, 1), 3);

    // Two complex planes of 2 rows: 4 vectors, input 1's row first.
    Shape cx{.x = 2, .y = 2, .complexX = true, .stream = false};
    plane(dir, "p", cx, {1, 2, 3, 4, 5, 6, 7, 8});
    plane(dir, "q", cx, {11, 12, 13, 14, 15, 16, 17, 18});
    r = runIn(dir, "morvalde -in1 p -in2 q -out hc -il");
    ASSERT_EQ(r.status, 0) << r.err;
    VlData hc = readVl(dir.file("hc"));
    // Each row is 4 floats, 2 real and 2 imaginary, and is moved whole: row 1 of p, row 1 of q,
    // row 2 of p, row 2 of q.
    EXPECT_EQ(hc.data, (std::vector<float>{1, 2, 3, 4, 11, 12, 13, 14, 5, 6, 7, 8, 15, 16, 17, 18}));
    EXPECT_EQ(hc.hdr[PHASE2D], 2);
    // Here the Y size counts single rows, so two input rows from each plane give 4.
    EXPECT_EQ(hc.axis(AxisWord::SIZE, 2), 4);
    EXPECT_EQ(hc.axis(AxisWord::QUAD, 2), 0);
}

TEST(Morvalde, PlaneSeriesInPlaceAndAnInputInTheOtherByteOrder) {
    TempDir dir;
    Shape s{.x = 2, .y = 1, .z = 3, .stream = false};
    auto hdr = makeHeader(s);
    hdr[PIPEFLAG] = 0;
    for (int k = 1; k <= 3; k++) {
        const std::string n = std::to_string(k);
        // Plane k holds k and 10k, so a plane matched with the wrong number shows up in the
        // values.
        writeVl(dir.file("a00" + n + ".ft3"), hdr, {static_cast<float>(k), 10.0f * k});
        writeBytes(dir.file("b00" + n + ".ft3"), fileBytes(hdr, {1, 2}, true));
    }
    // The out directory does not exist yet, so the program has to create it.
    RunResult r = runIn(dir, "morvalde -in1 a%03d.ft3 -in2 b%03d.ft3 -out out/c%03d.ft3 -sub");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 1; k <= 3; k++) {
        VlData c = readVl(dir.file("out/c00" + std::to_string(k) + ".ft3"));
        // The b planes all hold 1 and 2, so plane 2 must give 2 - 1 = 1 and 20 - 2 = 18. Bytes
        // read in the wrong order would miss these values.
        EXPECT_EQ(c.data, (std::vector<float>{k - 1.0f, 10.0f * k - 2})) << k;
    }
    // The series ends at the header's Z size of 3.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/c004.ft3")));

    // Both inputs and the output are the same files, so each plane must be read before it is
    // overwritten. Plane 2 goes from 2, 20 to 4, 40.
    r = runIn(dir, "morvalde -in1 a%03d.ft3 -in2 a%03d.ft3 -out a%03d.ft3 -add");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("a002.ft3")).data, (std::vector<float>{4, 40}));
}

TEST(Morvalde, Refusals) {
    TempDir dir;
    Shape s{.x = 2, .y = 1, .z = 2, .stream = false};
    auto hdr = makeHeader(s);
    hdr[PIPEFLAG] = 0;
    writeVl(dir.file("t001.ft3"), hdr, {1, 2});
    writeVl(dir.file("t002.ft3"), hdr, {3, 4});
    plane(dir, "p", {.x = 2, .y = 1, .stream = false}, {1, 2});
    plane(dir, "cx", {.x = 2, .y = 1, .complexX = true, .stream = false}, {1, 2, 3, 4});
    struct Case {
        const char *args;
        const char *message;
    };
    // Templates must be used for both inputs and the output or for none of them. With -mac, a
    // missing macro name gives a different message from a macro that is named.
    const Case cases[] = {
        {"-in1 t%03d.ft3 -in2 p -out o", "MORVALDE Error: input template mismatch.\n"},
        {"-in1 t%03d.ft3 -in2 t%03d.ft3 -out o", "MORVALDE Error: output template mismatch.\n"},
        {"-in1 p -in2 p -out o%03d", "MORVALDE Error: output template mismatch.\n"},
        {"-in1 p -in2 cx -out o", "MORVALDE Error: X-Axis or Y-Axis real/imag mismatch.\n"},
        {"-in1 p -in2 gone -out o", "Morvalde Error reading header in gone\n"},
        {"-in1 p -in2 p -out o -mac",
         "Morvalde Error: missing -macro argument.\nMorvalde Error extracting arguments.\n"},
        {"-in1 p -in2 p -out o -mac -macro m.M", "Morvalde Error: the -mac operation is not available.\n"},
    };
    for (const Case &c : cases) {
        RunResult r = runIn(dir, std::string("morvalde ") + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_TRUE(has(r.err, c.message)) << c.args << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("o"))) << c.args;
    }

    RunResult help = run("morvalde -help");
    // Asking for help counts as a failed argument parse: status 1, with the extraction error after
    // the usage text.
    EXPECT_EQ(help.status, 1);
    EXPECT_TRUE(has(help.err,
                    "Action Flags:\n"
                    " -add   Action: inName1 + inName2 (Default)\n"
                    " -sub   Action: inName1 - inName2\n"))
        << help.err;
    EXPECT_TRUE(has(help.err, " -il    Action: Interleave inName2 and inName1\nOther Options:\n"));
    EXPECT_TRUE(has(help.err, " 2. Use file name templates (e.g. test%03d.dat) for multidimensional data.\n"));
    EXPECT_TRUE(has(help.err, " 5. In-place processing is allowed.\nMorvalde Error extracting arguments.\n"));
}
