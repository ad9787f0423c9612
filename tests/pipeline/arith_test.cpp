// ADD, MULT, SET and CLIP on complex and real streams written by the test,
// against numpy: constants on parts and regions (units, reversed and
// counted-back limits), the vectors chosen with -select, the size keywords,
// thresholds, the chosen-point and counting forms of SET and the clip masks.
#include <gtest/gtest.h>

#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

// The numpy scripts below spell these sizes out as literal 10s and 4s, so a change here must be
// made there too.
constexpr int kPoints = 10, kVectors = 4;

// Complex vectors with values between -120 and 120.
DataSet values() {
    DataSet d = makeData({kPoints, kVectors}, {true, false});
    for (int v = 0; v < kVectors; v++) {
        std::vector<float> vec;
        // Each vector holds ten real values and then ten imaginary ones. Since 7 and 41 share no
        // factor, the twenty values within a vector all differ, so a value taken from the wrong
        // point shows up. Zero occurs too: k = 1, v = 1 gives 20 % 41 - 20 = 0.
        for (int k = 0; k < 2 * kPoints; k++) vec.push_back(float(((k * 7 + v * 13) % 41 - 20) * 6));
        d.vectors.push_back(vec);
    }
    // These header values feed the MULT cases: -hdr multiplies by 1 + 1.5 = 2.5, tsize stands for
    // 8 and FSIZE for 64. The noise level of 4 is what -noise rescales.
    d.set(vl::NDC1, 1, 1.5);
    d.set(vl::FDNOISE, 0, 4.0);
    d.set(vl::NDFTSIZE, 1, 64);
    d.set(vl::NDAPOD, 1, 8);
    return d;
}

struct Case {
    const char *flags;
    // The statements are pasted at the left margin of the script, so they must not be indented. An
    // empty string expects the data to come through unchanged.
    const char *want;  // numpy statements changing r and i (vectors x points)
};

// Runs every case on in.dat and checks all outputs in one numpy script.
void runCases(const vltest::TempDir &dir, const char *fn, std::initializer_list<Case> cases) {
    std::string script = R"PY(
h, x = read('in.dat')
x = x.reshape(-1, 2, 10)
)PY";
    int k = 0;
    for (const Case &c : cases) {
        const std::string out = std::string(fn) + std::to_string(k++) + ".dat";
        RUN_OK(dir, std::string("vorlund -in in.dat -fn ") + fn + " " + c.flags + " -out " + out + " -ov");
        // Each case starts from fresh copies of the input, so its statements cannot affect the
        // next one. The flags are also pasted into single-quoted Python labels and must not
        // contain a single quote.
        script += "r, i = x[:, 0, :].copy(), x[:, 1, :].copy()\n" + std::string(c.want) + "\nhy, y = read('" + out +
                  "')\ny = y.reshape(-1, 2, 10)\ncheck('" + c.flags + " real', y[:, 0, :], r, 1e-4)\ncheck('" +
                  c.flags + " imag', y[:, 1, :], i, 1e-4)\n";
    }
    // The outputs have distinct numbered names, which lets one numpy run check them all after the
    // last command.
    EXPECT_NUMPY_OK(dir, "check.py", script);
}

TEST(ArithmeticFunctions, Add) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", values());
    // Points and vectors count from 1 with inclusive ends, so -x1 3 -xn 6 is the slice 2:6.
    // Reversed limits are swapped, limits beyond the data are cut to it, and a negative limit
    // counts back from the size: -3 means point 10 - 3 = 7, slice 6:. With -ri the imaginary part
    // is added to the real part.
    runCases(dir, "ADD",
             {
                 {"-c 1", "r += 1; i += 1"},
                 {"-r 2 -x1 3 -xn 6", "r[:, 2:6] += 2"},
                 {"-i -1.5 -x1 8 -xn 4", "i[:, 3:8] -= 1.5"},
                 {"-r 1 -i 2", "r += 1; i += 2"},
                 {"-ri -x1 -3", "r[:, 6:] += i[:, 6:]"},
                 {"-c 0.5 -x1 0 -xn 99", "r += 0.5; i += 0.5"},
                 {"-c 5 -select 2 3", "r[1:3] += 5; i[1:3] += 5"},
                 {"-c 5 -select 2 3 -outside", "r[[0, 3]] += 5; i[[0, 3]] += 5"},
             });
}

TEST(ArithmeticFunctions, Multiply) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", values());
    // A constant for one part overrides -c there, so -i 3 -c -1 scales the real part by -1 only.
    // Inverting 0 leaves the data alone. A positive threshold scales just the excess: with 30 and
    // 0.5, 120 becomes 30 + 90 * 0.5 = 75. A negative one zeroes what lies within it and shrinks
    // the rest towards zero.
    runCases(dir, "MULT",
             {
                 {"-c 2", "r *= 2; i *= 2"},
                 {"-r 3 -xn 5", "r[:, :5] *= 3"},
                 {"-i 3 -c -1", "r *= -1; i *= 3"},
                 {"-c size", "r *= 10; i *= 10"},
                 {"-r tsize -i FSIZE", "r *= 8; i *= 64"},
                 {"-inv -c 0", ""},
                 {"-inv -c 4", "r *= 0.25; i *= 0.25"},
                 {"-hdr", "r *= 2.5; i *= 2.5"},
                 {"-thresh 10 -c 0", "r = np.clip(r, -10, 10); i = np.clip(i, -10, 10)"},
                 {"-thresh -10 -c 0 -x1 2",
                  "r[:, 1:] = np.where(np.abs(r[:, 1:]) > 10, r[:, 1:] - 10 * np.sign(r[:, 1:]), 0)\n"
                  "i[:, 1:] = np.where(np.abs(i[:, 1:]) > 10, i[:, 1:] - 10 * np.sign(i[:, 1:]), 0)"},
                 {"-thresh 30 -c 0.5",
                  "r = np.where(np.abs(r) > 30, np.sign(r) * (30 + (np.abs(r) - 30) * 0.5), r)\n"
                  "i = np.where(np.abs(i) > 30, np.sign(i) * (30 + (np.abs(i) - 30) * 0.5), i)"},
                 {"-c 2 -select 4 4", "r[3] *= 2; i[3] *= 2"},
             });
}

TEST(ArithmeticFunctions, MultiplyUpdatesTheNoiseAndRefusesWords) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", values());
    RUN_OK(dir, "vorlund -in in.dat -fn MULT -c 3 -noise -out out.dat -ov");
    EXPECT_EQ(readOutput(dir, "out.dat").get(vl::FDNOISE), 12.0f);
    // This command has to fail, so it goes through runIn and its status and error text are
    // examined here.
    const auto r = runIn(dir, "vorlund -in in.dat -fn MULT -c twice -out bad.dat -ov");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("MULT Error: bad constant"), std::string::npos) << r.err;
}

TEST(ArithmeticFunctions, Set) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", values());
    // The -loc forms fill the region with each vector's own value at the chosen point, which may
    // lie outside the region. In the -iota case the count runs on from vector to vector: two
    // points in each of four vectors give 1 to 8, with the negatives in the imaginary part.
    runCases(dir, "SET",
             {
                 {"", "r[:] = 0; i[:] = 0"},
                 {"-r 7 -x1 2 -xn 3", "r[:, 1:3] = 7"},
                 {"-c -1 -i 4", "r[:] = -1; i[:] = 4"},
                 {"-locR 5", "r[:] = r[:, 4:5]; i[:] = 0"},
                 {"-locC 3 -x1 5", "r[:, 4:] = r[:, 2:3]; i[:, 4:] = i[:, 2:3]"},
                 {"-locI -1 -r 2", "r[:] = 2; i[:] = i[:, 8:9]"},
                 {"-iota -x1 9", "r[:, 8:] = np.arange(1, 9).reshape(4, 2); i[:, 8:] = -r[:, 8:]"},
             });
}

TEST(ArithmeticFunctions, Clip) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", values());
    // With -inside, the values between the limits are replaced and the others kept; -mask writes 0
    // for a selected real value and 1 otherwise. Adding -ri lets the real part decide for both
    // parts. The mask case stores its comparison before r is overwritten. Zero is present in the
    // data, so -below 0 also shows that the limit itself counts as inside.
    runCases(
        dir, "CLIP",
        {
            {"-above 100", "r = np.minimum(r, 100); i = np.minimum(i, 100)"},
            {"-below -100 -above 100 -xn 5",
             "r[:, :5] = np.clip(r[:, :5], -100, 100); i[:, :5] = np.clip(i[:, :5], -100, 100)"},
            {"-below -100 -above 100 -inside 0",
             "r = np.where(np.abs(r) <= 100, 0, r); i = np.where(np.abs(i) <= 100, 0, i)"},
            {"-below -100 -above 100 -inside 0 -mask",
             "inside = np.abs(r) <= 100\n"
             "i = np.where(np.abs(i) <= 100, 0, i)\n"
             "r = np.where(inside, 0.0, 1.0)"},
            {"-below -100 -above 100 -inside 0 -mask -ri", "r = np.where(np.abs(r) <= 100, 0.0, 1.0); i = r.copy()"},
            {"-below 0 -above 1000 -inside 9 -ri", "inside = r >= 0; r[inside] = 9; i[inside] = 9"},
            {"-above 50 -mask -ri", "r = np.where(r > 50, 0.0, 1.0); i = r.copy()"},
        });
}

TEST(ArithmeticFunctions, NoiseRepeatsWithItsSeed) {
    vltest::TempDir dir;
    // With 4096 points and deviation 2, the standard error of the mean is 2 / 64, about 0.03, so
    // the tolerance of 0.15 leaves ample room while still catching a wrong scale.
    DataSet d = makeData({4096, 1}, {false, false});
    d.vectors = {std::vector<float>(4096, 10.0f)};
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn ADD -g 2 -iseed 7 -out a.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn ADD -g 2 -iseed 7 -out b.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn ADD -g 2 -iseed 8 -out c.dat -ov");
    // The noise starts at point 101, so the first 100 values must stay exactly 10; the script
    // checks them with tolerance 0.
    RUN_OK(dir, "vorlund -in in.dat -fn ADD -g 2 -iseed 7 -x1 101 -out d.dat -ov");
    EXPECT_EQ(readOutput(dir, "a.dat").data, readOutput(dir, "b.dat").data);
    EXPECT_NE(readOutput(dir, "a.dat").data, readOutput(dir, "c.dat").data);
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
h, y = read('a.dat')
if abs(y.mean() - 10) > 0.15 or abs(y.std() - 2) > 0.1:
    failures.append('noise mean %g sd %g' % (y.mean(), y.std()))
h, y = read('d.dat')
check('outside the region', y[:100], np.full(100, 10.0), 0)
if abs(y[100:].std() - 2) > 0.1:
    failures.append('region sd %g' % y[100:].std())
)PY");
}

}  // namespace
}  // namespace functest
