// The tensor options: defaults, fixing, clamping and the Saupe value lists.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "structure/dipolar.h"
#include "testutil.h"

namespace {

// Runs option words through getDTensorParams and checks the tensor settings, the status and the
// warnings that come out. Each case starts from a tensor made by fresh, in one test altered first,
// and parse hands back the changed copy together with the captured stderr text, so cases do not
// affect one another.
struct Parsed {
    vl::DTensor t;
    int status;
    std::string err;
};

// The tensor is taken by value, so a caller can parse from the same start twice. The argv pointers
// refer to the strings in list, which must be complete before the first pointer is taken.
Parsed parse(const std::string &words, vl::DTensor start) {
    std::vector<std::string> list = {"dynSimulate"};
    std::istringstream in(words);
    for (std::string w; in >> w;) list.push_back(w);
    std::vector<const char *> argv;
    for (const auto &w : list) argv.push_back(w.c_str());
    testing::internal::CaptureStderr();
    const int status = vl::getDTensorParams(static_cast<int>(argv.size()), argv.data(), &start);
    return {start, status, testing::internal::GetCapturedStderr()};
}

vl::DTensor fresh() {
    vl::DTensor t;
    vl::dTensorNull(&t, 1);
    return t;
}

TEST(DcTensorOptions, NoWordsRestoreDefaultsButKeepTheReferencePart) {
    vl::DTensor t = fresh();
    t.mode = vl::kTensorGrid;
    t.da = 0.005f;
    t.psiMin = 3;
    t.gridStep = 1;
    t.psiRef = 12;
    t.obsRms = 7;
    const Parsed p = parse("", t);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.t.mode, vl::kTensorSvd);
    EXPECT_FLOAT_EQ(p.t.da, 1e-4f);
    EXPECT_FLOAT_EQ(p.t.dr, 1e-5f);
    // The default rhombicity agrees with the other two defaults: 1e-5 / 1e-4 = 0.1.
    EXPECT_FLOAT_EQ(p.t.rh, 0.1f);
    EXPECT_FLOAT_EQ(p.t.psi, 45);
    EXPECT_FLOAT_EQ(p.t.psiMin, -180);
    EXPECT_FLOAT_EQ(p.t.gridStep, 5);
    EXPECT_FLOAT_EQ(p.t.psiRef, 12);
    EXPECT_FLOAT_EQ(p.t.obsRms, 7);
    EXPECT_FLOAT_EQ(parse("-reset", t).t.psiRef, 0);
}

TEST(DcTensorOptions, FixingClampingAndMixedArguments) {
    const Parsed mixed = parse("-fit -rh 0.3 -dr 1e-4", fresh());
    EXPECT_EQ(mixed.t.rhMode, 1);
    EXPECT_TRUE(vltest::has(mixed.err, "DC Tensor Warning: mixed use of Dr and Rhombicity arguments."));

    const Parsed all = parse("-fit -da 4e-4 -dr 1e-4 -rxFixed -ryFixed -rzFixed -daFixed -drFixed", fresh());
    EXPECT_EQ(all.t.mode, vl::kTensorFixed);
    // Rhombicity is derived as Dr / Da: 1e-4 / 4e-4 = 0.25. With all five parameters fixed, the
    // mode becomes fixed in spite of -fit, and each range closes to a point.
    EXPECT_FLOAT_EQ(all.t.rh, 0.25f);
    EXPECT_EQ(all.t.daMin, all.t.daMax);
    EXPECT_EQ(all.t.psiMin, all.t.psiMax);

    EXPECT_FLOAT_EQ(parse("-rhMax 0.9", fresh()).t.rhMax, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(parse("-da 0.5", fresh()).t.da, 0.01f);
    const Parsed autoDa = parse("-fit -da Auto -daMax Auto", fresh());
    EXPECT_EQ(autoDa.t.autoFlag, 1);
    EXPECT_EQ(autoDa.t.autoLimits, 1);
    EXPECT_EQ(parse("-grid -gridStep 30", fresh()).t.mode, vl::kTensorGrid);
}

TEST(DcTensorOptions, SaupeListsNeedFiveValues) {
    const Parsed ok = parse("-saupe 1e-4 -2e-4 3e-4 0 5e-5", fresh());
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.t.mode, vl::kTensorSaupe);
    EXPECT_FLOAT_EQ(ok.t.saupeGiven[1], -2e-4f);
    EXPECT_FLOAT_EQ(ok.t.saupeGiven[4], 5e-5f);
    // The word -fit does not count as a value, so the list ends at four. Above, -2e-4 is still
    // read as a number.
    const Parsed few = parse("-align 1 2 3 4 -fit", fresh());
    EXPECT_EQ(few.status, 1);
    EXPECT_TRUE(vltest::has(few.err, "VANTIX Error: -align option requires 5 values."));
}

}  // namespace
