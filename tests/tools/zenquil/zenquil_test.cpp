// zenquil run as a user runs it: M-language models in macro files written
// here, data given as lists or as spectrum files made by hand, and the
// fitted parameters checked against the values the data were made from.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// y = a exp(-x / t) + c; the report evaluation prints what the macro sees.
const char *const kDecayMacro =
    "for (i = 0; i < xyCount; i++) yList[i] = pList[0] * exp(-xList[i] / pList[1]) + pList[2];\n"
    "if (reportFlag) printf(\"REPORT %.6f %.6f %.6f %.0f %.0f %g\\n\", pList[0], pList[1], pList[2], id, xyCount, "
    "lsRes); ;\n";

std::string join(const std::vector<double> &values) {
    std::string out;
    for (double v : values) {
        char word[32];
        snprintf(word, sizeof word, " %.7g", v);
        out += word;
    }
    return out;
}

std::vector<double> decay(const std::vector<double> &x, double a, double t, double c) {
    std::vector<double> y;
    for (double xi : x) y.push_back(a * std::exp(-xi / t) + c);
    return y;
}

// The numbers after the first word of the first line that starts with it.
std::vector<double> row(const std::string &text, const std::string &first) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word != first) continue;
        std::vector<double> values;
        for (double v; words >> v;) values.push_back(v);
        return values;
    }
    return {};
}

std::vector<std::vector<double>> trialRows(const std::string &text) {
    std::vector<std::vector<double>> rows;
    for (int k = 1; k < 20; k++) {
        std::vector<double> r = row(text, std::to_string(k));
        if (r.empty()) break;
        rows.push_back(r);
    }
    return rows;
}

class ZenquilProgram : public ::testing::Test {
protected:
    void SetUp() override { writeText(dir.file("decay.mac"), kDecayMacro); }
    RunResult zenquil(const std::string &args) { return runIn(dir, "zenquil " + args); }
    TempDir dir;
};

TEST_F(ZenquilProgram, FitsExponentialDecayFromLists) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 15};
    // The offset starts at 0: that parameter is left unscaled.
    const RunResult r =
        zenquil("-x" + join(x) + " -y" + join(decay(x, 5.0, 3.0, 1.5)) + " -p 4 2 0 -macro decay.mac -id 17");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "REMARK X/Y Least Squares Macro: decay.mac ID: 17\n")) << r.out;
    const std::vector<double> fitted = row(r.out, "DATA");
    const std::vector<double> report = row(r.err, "REPORT");
    ASSERT_EQ(report.size(), 6u) << r.err;
    EXPECT_NEAR(report[0], 5.0, 1e-3);
    EXPECT_NEAR(report[1], 3.0, 1e-3);
    EXPECT_NEAR(report[2], 1.5, 1e-3);
    EXPECT_EQ(report[3], 17);
    EXPECT_EQ(report[4], 11);
    EXPECT_LT(report[5], 1e-6);
    const auto rows = trialRows(r.out);
    ASSERT_EQ(rows.size(), 1u) << r.out;
    EXPECT_NEAR(rows[0][0], 5.0, 1e-3);
    EXPECT_NEAR(rows[0][1], 3.0, 1e-3);
    EXPECT_NEAR(rows[0][2], 1.5, 1e-3);
}

TEST_F(ZenquilProgram, OnlyYValuesCountFromZeroAndNoiseFreeTrialsRepeatTheFit) {
    // Y alone: the X values are 0, 1, 2, ...; with every noise estimate 0
    // the Monte Carlo copies equal the data, so every trial fits the same.
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const RunResult r = zenquil("-y" + join(decay(x, 2.0, 4.0, -0.5)) + " -p 1 1 1 -macro decay.mac -gc 4");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto rows = trialRows(r.out);
    ASSERT_EQ(rows.size(), 4u) << r.out;
    for (const auto &t : rows) {
        EXPECT_NEAR(t[0], 2.0, 1e-3);
        EXPECT_NEAR(t[1], 4.0, 1e-3);
        EXPECT_NEAR(t[2], -0.5, 1e-3);
    }
}

TEST_F(ZenquilProgram, NoisyTrialsScatterAndRepeatFromRunToRun) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 8, 10, 12};
    const std::string args =
        "-x" + join(x) + " -y" + join(decay(x, 5.0, 3.0, 1.5)) + " -p 4 2 1 -macro decay.mac -gc 5 -noise 0.05";
    const RunResult a = zenquil(args), b = zenquil(args + " -iseed 999");
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    ASSERT_EQ(b.status, 0) << b.out << b.err;
    const auto rows = trialRows(a.out);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NEAR(rows[0][0], 5.0, 1e-3);
    for (size_t k = 1; k < rows.size(); k++) {
        EXPECT_NE(rows[k][0], rows[0][0]);
        EXPECT_NEAR(rows[k][0], 5.0, 0.3);
    }
    // The noise is seeded by the program, whatever seed the driver was given.
    EXPECT_EQ(a.out, b.out);
}

TEST_F(ZenquilProgram, FitsTheConstantOfASpectrumFile) {
    // A 16-point real spectrum: the points are the Y values, X the indices.
    Shape s;
    s.x = 16;
    s.y = 1;
    s.stream = false;
    std::vector<float> data;
    for (int i = 0; i < 16; i++) data.push_back(static_cast<float>(3.0 * std::exp(-i / 5.0) + 0.25));
    writeVl(dir.file("spec.dat"), makeHeader(s), data);
    writeText(dir.file("spec.mac"), std::string(kDecayMacro) +
                                        "if (reportFlag) printf(\"SIZES %.0f %.0f %.0f %.0f\\n\", xSize, ySize, "
                                        "quadSize, FDATASIZE); ;\n");
    const RunResult r = zenquil("-data spec.dat -p 1 1 1 -macro spec.mac");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "REMARK X/Y Spectral Data Input: spec.dat\nREMARK Spectral Data X-Size: 16x1\n")) << r.out;
    const auto report = row(r.err, "REPORT");
    ASSERT_EQ(report.size(), 6u) << r.err;
    EXPECT_NEAR(report[0], 3.0, 1e-3);
    EXPECT_NEAR(report[1], 5.0, 1e-3);
    EXPECT_NEAR(report[2], 0.25, 1e-3);
    EXPECT_EQ(row(r.err, "SIZES"), (std::vector<double>{16, 1, 1, 512}));
}

TEST_F(ZenquilProgram, ResidualMacroAndMacroVariables) {
    // With -res the macro writes the weighted residual itself; -var gives it
    // a number by name. y = slope x + k, k fixed at 2 through -var.
    writeText(dir.file("res.mac"),
              "for (i = 0; i < xyCount; i++) yList[i] = qList[i] - (pList[0] * xList[i] + k);\n"
              "if (reportFlag) printf(\"REPORT %.6f\\n\", pList[0]); ;\n");
    const RunResult r = zenquil("-x 1 2 3 4 -y 5 8 11 14 -p 1 -macro res.mac -res -var k 2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(row(r.err, "REPORT").size(), 1u) << r.err;
    EXPECT_NEAR(row(r.err, "REPORT")[0], 3.0, 1e-4);
}

TEST_F(ZenquilProgram, RefusesBadArguments) {
    struct Case {
        const char *args;
        const char *message;
    } cases[] = {
        {"-x 1 2 3 -y 1 2 -p 1 -macro decay.mac", "Zenquil Error: missing or mismatched X/Y data arguments.\n"},
        {"-p 1 -macro decay.mac", "Zenquil Error: missing or mismatched X/Y data arguments.\n"},
        {"-y 1 2 3 -macro decay.mac", "Zenquil Error: missing parameter value arguments.\n"},
        {"-y 1 2 3 -p 1 1 1 -noise 1 2 -macro decay.mac", "Zenquil Error: mismatched noise list.\n"},
        {"-y 1 2 3 -p 1 1 1 -pHi 1 2 -macro decay.mac", "Zenquil Error: mismatched upper-limit list.\n"},
        {"-y 1 2 3 -p 1 1 1 -pLo 1 2 -macro decay.mac", "Zenquil Error: mismatched lower-limit list.\n"},
        {"-data missing.dat -p 1 -macro decay.mac",
         "Zenquil I/O Error Opening File missing.dat\nZenquil Error: reading spectral data missing.dat\n"},
    };
    for (const Case &c : cases) {
        const RunResult r = zenquil(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_TRUE(has(r.out, c.message)) << c.args << "\n" << r.out;
        EXPECT_FALSE(has(r.out, "DATA OPTIMAL_VALUE")) << c.args;
    }
}

TEST_F(ZenquilProgram, AMacroThatCannotRunIsAFailure) {
    const RunResult r = zenquil("-y 1 2 3 -p 1 1 1 -macro nosuch.mac");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.out, "Zenquil Error executing commands.\n")) << r.out;
    EXPECT_FALSE(has(r.out, "DATA OPTIMAL_VALUE")) << r.out;
}

TEST_F(ZenquilProgram, HelpOnStandardOutput) {
    for (const char *args : {"", "-help"}) {
        const RunResult r = zenquil(args);
        EXPECT_NE(r.status, 0) << args;
        EXPECT_TRUE(has(r.out, "X/Y and Model Specification (Use -x/-y or -data)\n")) << args;
        EXPECT_TRUE(has(r.out, " yList[xyCount]     (Output) Y-Coords for Model, from Macro.\n\n")) << args;
    }
}

}  // namespace
