// The per-axis arguments of the generated processing scripts, written out
// by hand for panels that differ from the defaults in known ways.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "display/procscript.h"
#include "format/fdatap.h"

using namespace vl::lumsket;

namespace {

// Turns a processing panel and a FID header into one argument string and compares it whole, so the
// order, the spacing and the leading blank all count. The header supplies the X label, which
// changes the solvent and baseline results, and the panel supplies the settings. Each test starts
// from the default panel and alters chosen fields, so an argument in the expected text can be
// traced to a setting or a default.
std::array<float, 512> fidHeader(const char *xLabel) {
    std::array<float, 512> hdr{};
    hdr[vl::FDDIMCOUNT] = 3;
    hdr[vl::FDDIMORDER1] = 2;
    hdr[vl::FDDIMORDER1 + 1] = 1;
    hdr[vl::FDDIMORDER1 + 2] = 3;
    hdr[vl::FDDIMORDER1 + 3] = 4;
    vl::setParmStr(hdr.data(), vl::NDLABEL, xLabel, 1);
    return hdr;
}

ProcPanel defaults() {
    ProcPanel p;
    setExtraPanelDefaults(p);
    return p;
}

TEST(AxisProcParms, DefaultsWriteNothingAndEachSettingItsArgument) {
    const auto h1 = fidHeader("H1");
    EXPECT_EQ(axisProcParms(defaults(), h1.data(), 3, 1, 0), " -xEXTX1 0% -xEXTXN 100%");
    EXPECT_EQ(axisProcParms(ProcPanel{}, h1.data(), 3, 1, 0), "");  // no panel

    ProcPanel p = defaults();
    p.xSol = 1;
    p.xExtX1 = "10.5ppm";
    // The word default, in any of the cases tried here, drops the argument, whereas the panel's
    // initial 0% and 100% are written out.
    p.xExtXN = "default";
    p.axis[0].q1 = "0.35";
    p.axis[0].q3 = 1;
    p.axis[0].glb = "5";
    p.axis[0].goff = "0.1";
    p.axis[0].elb = "";
    p.axis[0].zf = 2;
    p.axis[0].zfAuto = 0;
    // Choice n is a polynomial of order n - 1: 2 gives ord=1 here, and 3 and 5 give ord=2 and
    // ord=4 in the table of the next test.
    p.axis[0].base = 2;
    p.axis[0].ft = 3;  // not read for the X axis
    p.axis[1].p1 = "Auto";
    p.axis[1].ft = 2;
    p.axis[1].lpFlag = 1;
    p.axis[1].lpMode = 3;
    p.axis[1].lpOrder = 12;
    p.axis[2].p0 = "-90";
    p.axis[2].zf = 1;
    p.axis[2].zfAuto = 0;
    p.axis[3].elb = "7";  // beyond the FID's axes
    EXPECT_EQ(axisProcParms(p, h1.data(), 3, 1, 0),
              " -xSOL SOL -xEXTX1 10.5ppm -xQ1 0.35 -xQ3 1 -xGLB 5 -xGOFF 0.1 -xZFARG zf=2"
              " -xBASEARG POLY,auto,ord=1"
              " -yLP ps0-0,ord=12 -yFTARG alt -yP1 Auto"
              " -zZFARG zf=1 -zP0 -90 -inv");
    // The NUS script: no prediction, the final baseline.
    EXPECT_EQ(axisProcParms(p, h1.data(), 2, 0, 1),
              " -xSOL SOL -xEXTX1 10.5ppm -xQ1 0.35 -xQ3 1 -xGLB 5 -xGOFF 0.1 -xZFARG zf=2"
              " -xBASEARG_FINAL POLY,auto,ord=1 -yFTARG alt -yP1 Auto");
}

TEST(AxisProcParms, AmideDataSolventBaselineAndMirrorPrediction) {
    struct Case {
        const char *label;
        int sol, base;
        const char *want;
    };
    // A choice is left out when it matches the label's own default: solvent 1 and baseline 5 write
    // nothing for HN, while H1 with baseline 5 gets ord=4. Likewise baseline 0 must be written as
    // NULL for HN but is silent for H1.
    const Case cases[] = {
        {"HN", 2, 0, " -xSOL POLY,time -xBASEARG NULL"},
        {"1HN", 3, 3, " -xSOL NULL -xBASEARG POLY,auto,ord=2"},
        {"HN", 1, 5, ""},
        {"H1", 3, 5, " -xBASEARG POLY,auto,ord=4"},
        {"H1", 2, 0, " -xSOL POLY,time"},
    };
    for (const Case &c : cases) {
        ProcPanel p = defaults();
        p.xSol = c.sol;
        p.xExtX1 = p.xExtXN = "Default";
        p.axis[0].base = c.base;
        const auto hdr = fidHeader(c.label);
        EXPECT_EQ(axisProcParms(p, hdr.data(), 1, 1, 0), c.want) << c.label << " " << c.sol << " " << c.base;
    }

    ProcPanel p = defaults();
    p.xExtX1 = p.xExtXN = "DEFAULT";
    p.axis[1].lpFlag = p.axis[2].lpFlag = 1;
    p.axis[1].lpMode = 3;
    // With mode 3, a first-order phase of 178 selects ps90-180, where Auto gave ps0-0 in the test
    // above. It also brings out -yP0 0.0, although p0 was not changed.
    p.axis[1].p1 = "178";
    p.axis[2].lpMode = 2;
    p.axis[2].lpOrder = 0;  // no order: no prediction
    const auto hdr = fidHeader("H1");
    EXPECT_EQ(axisProcParms(p, hdr.data(), 3, 1, 0), " -yLP ps90-180,ord=8 -yP0 0.0 -yP1 178 -inv");
}

}  // namespace
