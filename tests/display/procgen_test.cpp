// Processing scripts generated from the processing panel: run on a measured
// 2D FID and loaded, compared with the pipeline run by hand; names that hold
// blanks, quotes and shell characters, through every level of script; a
// write or a generation cut short; the temporary scripts' lines, the result
// names and the phase handed over from the interactive controls.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "display/genfile.h"
#include "display/procgen.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "numpyref.h"
#include "readmecosy.h"
#include "scriptenv.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vl::lumsket;
using namespace vltest;

namespace {

// A display started with a time-domain data set and its processing panel
// at the panel's start values; every question is answered "Continue".
struct Panel {
    DisplayVars vars;
    ViewState view;
    ProcPanel panel;
    std::array<float, 512> fidHdr{};
    std::vector<std::string> questions;
    ProcScripts scripts{vars, view, panel, hooks()};

    ScriptHooks hooks() {
        ScriptHooks h;
        h.okay = [this](const std::string &text) {
            questions.push_back(text);
            return 1;
        };
        return h;
    }

    // The FID's header is read from the working directory.
    explicit Panel(const std::string &fid, int nusMode = 0) {
        vars.fidName = fid;
        vars.extraPanelFlag = 1;
        vars.nusFlag = nusMode;
        vars.execName = "csh -f";
        panel.nusFlag = nusMode;
        setExtraPanelDefaults(panel);
        EXPECT_EQ(vl::rdFDATA(fid.c_str(), fidHdr.data()), 0);
        const float *h = fidHdr.data();
        const int dims = vl::getParmI(h, vl::FDDIMCOUNT, 0);
        scripts.fid = {h, dims, vl::getParmI(h, vl::NDSIZE, 2), dims > 2 ? vl::getParmI(h, vl::NDSIZE, 3) : 1,
                       dims > 3 ? vl::getParmI(h, vl::NDSIZE, 4) : 1};
        scripts.items.outVal = "";
        scripts.updateAutoProcOutNames();
    }
};

// The data of a loaded plane as the display holds it.
std::vector<float> shownPlane(const ViewState &view) {
    return {view.matrix.begin(), view.matrix.begin() + static_cast<long>(view.size) * view.specnum};
}

// A time-domain data set of the test's own: x points by y rows on z planes
// of a cubes, real, or complex on X and Y (States).
void writeFid(const std::string &path, int x, int y, int z = 1, int a = 1, bool complex = false) {
    Shape shape;
    shape.x = x;
    shape.y = y;
    shape.z = z;
    shape.a = a;
    shape.complexX = shape.complexY = complex;
    shape.stream = false;
    writeBytes(path, makeStream(shape));
}

// A small 2D States FID: 16 complex points, 4 complex rows.
void writeSmallFid(const std::string &path) { writeFid(path, 16, 8, 1, 1, true); }

TEST(ProcessingScripts, FTScriptOfTheMeasuredCosyGivesTheReadmePipelinesSpectrum) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    TempDir dir;
    RunResult r = cosyByReadme(dir, set);
    ASSERT_EQ(r.status, 0) << r.err;

    InDir in(dir.path());
    PathFirst path({binDir()});
    Panel p("cosy.fid");
    // The README's window on both axes: a sine bell from 0 to 1, power 1.
    for (int axis : {0, 1}) {
        p.panel.axis[axis].q1 = "0.0";
        p.panel.axis[axis].q2 = "1.0";
        p.panel.axis[axis].q3 = 1;
    }
    EXPECT_EQ(p.scripts.ftOutName, "test.ft2");
    EXPECT_EQ(p.scripts.items.outVal, "test.ft2");

    StreamCapture err;
    EXPECT_EQ(p.scripts.extra_butt_parse("Update Script", 0), 0);
    EXPECT_TRUE(std::filesystem::exists("nmr_ft.com"));
    EXPECT_FALSE(std::filesystem::exists("tmp.com"));
    EXPECT_EQ(p.scripts.scriptNeedsUpdateFlag, 0);
    EXPECT_EQ(p.scripts.extra_butt_parse("Execute Script", 0), 0);
    const std::string messages = err.text();
    EXPECT_TRUE(has(messages, "Created FT Script: nmr_ft.com Parameter Output: None")) << messages;
    EXPECT_EQ(p.questions, std::vector<std::string>{"Execute FT Script nmr_ft.com"});
    EXPECT_EQ(p.scripts.ftExecDoneFlag, 1);

    // Loaded for viewing: the same spectrum, point for point.
    const VlData want = readVl(dir.file("cosy.ft2"));
    ASSERT_EQ(p.view.dataExists, 1);
    EXPECT_EQ(p.vars.fileName, "test.ft2");
    ASSERT_EQ(p.view.size, static_cast<int>(want.axis(AxisWord::SIZE, 1)));
    ASSERT_EQ(p.view.specnum, static_cast<int>(want.axis(AxisWord::SIZE, 2)));
    const std::vector<float> got = shownPlane(p.view);
    ASSERT_EQ(got.size(), want.data.size());
    size_t differ = 0;
    for (size_t i = 0; i < got.size(); i++) differ += got[i] != want.data[i];
    EXPECT_EQ(differ, 0u);
}

// The FT script for settings away from the start values, run on the
// measured COSY FID, against the same processing done here in numpy from
// the functions' definitions: each axis a sine bell from off to end (in
// units of pi) over the valid points, raised to the power, first point
// halved; an exponential of lb Hz; zero fill doubling the size zf times and
// rounding up to a power of two; the transform sum x_j exp(+2 pi i jk/n)
// with zero frequency at n/2; the phase P0 + P1 k/n degrees; the real part
// kept. Y is complex by States: rows 2k and 2k+1 are its real and
// imaginary parts.
TEST(ProcessingScripts, FTScriptOfTheMeasuredCosyIsTheProcessingDoneByHandInNumpy) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    TempDir dir;
    RunResult r = cosyByReadme(dir, set);
    ASSERT_EQ(r.status, 0) << r.err;

    InDir in(dir.path());
    PathFirst path({binDir()});
    Panel p("cosy.fid");
    AxisItems &x = p.panel.axis[0], &y = p.panel.axis[1];
    x.q1 = "0.35", x.q2 = "0.98", x.q3 = 2, x.elb = "2.5", x.zf = 1, x.p0 = "35.0", x.p1 = "-20.0";
    y.q1 = "0.5", y.q2 = "0.95", y.q3 = 1, y.zf = 2, y.p0 = "-15.0", y.p1 = "10.0";
    ASSERT_EQ(p.scripts.extra_butt_parse("Update Script", 0), 0);
    const std::string script = readText("nmr_ft.com");
    for (const char *step : {"SP -off 0.35 -end 0.98 -pow 2 -c 0.5", "EM -lb 2.5", "ZF -zf 1 -auto",
                             "PS -p0 35.0 -p1 -20.0 -di", "ZF -zf 2 -auto", "PS -p0 -15.0 -p1 10.0 -di"})
        EXPECT_TRUE(has(script, step)) << step << "\n" << script;
    ASSERT_EQ(p.scripts.extra_butt_parse("Execute Script", 0), 0);
    const VlData got = readVl(dir.file("test.ft2"));

    const VlData fid = readVl(dir.file("cosy.fid"));
    const int nx = static_cast<int>(fid.axis(AxisWord::SIZE, 1)), ny = static_cast<int>(fid.axis(AxisWord::SIZE, 2));
    ASSERT_EQ(fid.data.size(), static_cast<size_t>(2 * nx * ny));
    writeDoubles(dir.file("fid.f64"), std::vector<double>(fid.data.begin(), fid.data.end()));
    auto number = [](double v) { return std::to_string(v); };
    const std::vector<double> want = numpyResult(dir, "nx, ny = " + std::to_string(nx) + ", " + std::to_string(ny) +
                                                          "\napodX, apodY = " + number(fid.axis(AxisWord::APOD, 1)) +
                                                          ", " + number(fid.axis(AxisWord::APOD, 2)) +
                                                          "\nswX = " + number(fid.axis(AxisWord::SW, 1)) + R"py(
def sp(n, apod, off, end, pw):
    u = np.arange(n) / (apod - 1)
    w = np.sin(np.pi * off + np.pi * (end - off) * u) ** pw
    w[0] *= 0.5
    return w
def size(n, zf):
    m = n * 2 ** zf
    return 1 << (m - 1).bit_length()
def ft(v, m):
    z = np.zeros(v.shape[:-1] + (m,), complex)
    z[..., :v.shape[-1]] = v
    return np.fft.fftshift(np.fft.ifft(z, axis=-1) * m, axes=-1)
def ps(v, p0, p1):
    m = v.shape[-1]
    return (v * np.exp(1j * np.deg2rad(p0 + p1 * np.arange(m) / m))).real
a = np.fromfile('fid.f64').reshape(ny, 2, nx)
c = a[:, 0, :] + 1j * a[:, 1, :]
c = c * sp(nx, apodX, 0.35, 0.98, 2) * np.exp(-np.pi * 2.5 * np.arange(nx) / swX)
s = ps(ft(c, size(nx, 1)), 35.0, -20.0)
t = (s[0::2, :] + 1j * s[1::2, :]).T
t = t * sp(ny // 2, apodY, 0.5, 0.95, 1)
u = ps(ft(t, size(ny // 2, 2)), -15.0, 10.0)
np.asarray(u.T, float).ravel().tofile('result.f64')
)py");
    ASSERT_EQ(got.data.size(), want.size());
    double top = 0, worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < want.size(); i++) top = std::max(top, std::fabs(want[i]));
    for (size_t i = 0; i < want.size(); i++)
        if (const double d = std::fabs(got.data[i] - want[i]); d > worst) worst = d, at = i;
    EXPECT_LT(worst, 2e-6 * top) << "at " << at << ": " << got.data[at] << " against " << want[at] << " of " << top;
}

TEST(ProcessingScripts, NamesWithBlanksQuotesAndShellCharactersRunAsNamesAndNothingElse) {
    TempDir dir;
    const std::string odd = "my fid's \"x\"; touch pwned1; `touch pwned2` $(touch pwned3) !1 & | < > *";
    writeSmallFid(dir.file(odd + ".fid"));
    InDir in(dir.path());
    PathFirst path({binDir()});
    Panel p(odd + ".fid");
    p.panel.ftScript = "ft script;touch pwned4.com";
    p.scripts.items.outVal = "out put;touch pwned5 'q'.ft2";

    StreamCapture err;
    ASSERT_EQ(p.scripts.extra_butt_parse("Update Script", 0), 0);
    EXPECT_TRUE(std::filesystem::exists("ft script;touch pwned4.com"));
    ASSERT_EQ(p.scripts.extra_butt_parse("Execute Script", 0), 0);
    const std::string messages = err.text();
    EXPECT_FALSE(has(messages, "Error")) << messages;

    // The panel's default settings, by hand: a sine bell 0.5 to 0.95 of
    // power 2 on X and 1 on Y, one zero fill rounded up, a transform chosen
    // by the header, no phase, imaginaries deleted.
    const RunResult r = runIn(dir, "vorlund -in " + shellQuote(odd + ".fid") +
                                       " -fn SP -off 0.5 -end 0.95 -pow 2 -c 0.5 | vorlund -fn ZF -zf 1 -auto"
                                       " | vorlund -fn FT -auto | vorlund -fn PS -p0 0 -p1 0 -di | vorlund -fn TP"
                                       " | vorlund -fn SP -off 0.5 -end 0.95 -pow 1 -c 0.5 | vorlund -fn ZF -zf 1 -auto"
                                       " | vorlund -fn FT -auto | vorlund -fn PS -p0 0 -p1 0 -di | vorlund -fn TP"
                                       " -out ref.ft2 -ov");
    ASSERT_EQ(r.status, 0) << r.err;
    const VlData want = readVl(dir.file("ref.ft2"));
    ASSERT_TRUE(std::filesystem::exists("out put;touch pwned5 'q'.ft2"));
    EXPECT_EQ(p.vars.fileName, "out put;touch pwned5 'q'.ft2");
    ASSERT_EQ(p.view.dataExists, 1);
    EXPECT_EQ(shownPlane(p.view), want.data);
    for (const char *stray : {"pwned1", "pwned2", "pwned3", "pwned4.com", "pwned5", "q"})
        EXPECT_FALSE(std::filesystem::exists(stray)) << stray;
}

TEST(ProcessingScripts, ResampledNusNamesReachEveryScriptAsSingleWords) {
    TempDir dir, bin;
    const std::string fid = "fid $HOME;x", sched = "sched 'a'_50.txt", nusFid = "nus fid`id`", mask = "mask !2 & b";
    writeSmallFid(dir.file(fid));
    for (const char *name : {"nusresample", "nusist2d"}) writeRecorder(bin.path().string(), name, dir.path().string());
    InDir in(dir.path());
    PathFirst path({bin.path().string(), binDir()});
    Panel p(fid, 1);
    p.vars.resampleFlag = 1;
    p.scripts.items.schedVal = sched;
    p.scripts.items.nusFidVal = nusFid;
    p.scripts.items.maskVal = mask;
    p.panel.scriptAux = "-yELB  2;touch>pwned";
    p.vars.schedName = sched;
    p.scripts.updateAutoProcOutNames();
    EXPECT_EQ(p.scripts.nusOutName, "ist_50.txt.ft2");

    StreamCapture err;
    ASSERT_EQ(p.scripts.updateAutoProcScript(), 0);
    ASSERT_TRUE(std::filesystem::exists("nmr_ft.com")) << err.text();
    ASSERT_TRUE(std::filesystem::exists("nmr_nus.com"));
    EXPECT_TRUE(has(err.text(), "Created FT Script: nmr_ft.com NUS Script: nmr_nus.com"));
    ASSERT_EQ(run("cd " + shellQuote(dir.path().string()) + " && PATH=" + shellQuote(bin.path().string()) +
                  ":$PATH csh -f nmr_nus.com")
                  .status,
              0);
    EXPECT_EQ(lines(readText("nusresample.args")),
              (std::vector<std::string>{"-in", fid, "-sample", sched, "-out", nusFid, "-mask", mask}));
    EXPECT_EQ(lines(readText("nusist2d.args")),
              (std::vector<std::string>{"-yELB", "2;touch>pwned", "-in", nusFid, "-mask", mask, "-out",
                                        "ist_50.txt.ft2", "-xEXTX1", "0%", "-xEXTXN", "100%", "-nusZF"}));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(ProcessingScripts, WriteCutShortLeavesTheOldScriptOrNone) {
    TempDir dir;
    const std::string target = dir.file("pk.tcl");
    writeText(target, "old complete script\n");
    // A writer killed by the file-size limit half way through its text.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit size{4096, 4096}, core{0, 0};
        setrlimit(RLIMIT_FSIZE, &size);
        setrlimit(RLIMIT_CORE, &core);
        writeFileWhole(target, std::string(1 << 20, '#'));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(readText(target), "old complete script\n");

    // A failed write is reported and leaves nothing of itself.
    const pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &size);
        _exit(writeFileWhole(target, std::string(1 << 20, '#')) == 1 ? 0 : 1);
    }
    waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readText(target), "old complete script\n");
    int files = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path())) files++;
    EXPECT_EQ(files, 2);  // the script and the first writer's abandoned piece

    // A generator that dies after its first line: no FT script at all, so
    // "Execute" cannot run half of one.
    TempDir bin;
    writeScript(bin.file("mkft2d"), "echo 'vorlund -in x \\'\nkill -9 $$\n");
    writeSmallFid(dir.file("t.fid"));
    InDir in(dir.path());
    PathFirst path({bin.path().string(), binDir()});
    Panel p("t.fid");
    writeText("nmr_ft.com", "#!/bin/csh\necho stale\n");
    StreamCapture err;
    p.scripts.updateAutoProcScript();
    EXPECT_TRUE(has(err.text(), "Error Creating FT Script nmr_ft.com"));
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("nmr_ft.com", 0), std::string::npos) << entry.path();
}

TEST(ProcessingScripts, TemporaryScriptsLineByLine) {
    TempDir dir;
    writeFid(dir.file("fid.fid"), 8, 4, 6);
    InDir in(dir.path());
    Panel p("fid.fid");
    ASSERT_EQ(p.scripts.fid.dimCount, 3);
    p.panel.exchange = 1;
    p.panel.scriptAux = "-aux a";
    for (int axis : {1, 2}) {
        p.panel.axis[axis].lpFlag = 1;
        p.panel.axis[axis].lpOrder = 16;
    }
    p.scripts.updateAutoProcOutNames();
    EXPECT_EQ(p.scripts.ftOutName, "lp/test%03d.ft3");
    EXPECT_EQ(p.scripts.ftTmpScript("nmr ft.com"),
              "#!/bin/csh\n\n"
              "echo '#\\!/bin/csh' >> 'nmr ft.com'\n"
              "mkft3d -aux a -in fid.fid -out lp/test%03d.ft3 -yz -xEXTX1 0% -xEXTXN 100% -yLP fb,ord=16"
              " -zLP fb,ord=16 -inv -append -list -noexec >> 'nmr ft.com'\n"
              "if ($status != 0) exit 1\n\n"
              "echo >> 'nmr ft.com'\n"
              "echo mkproj3d -in lp/test%03d.ft3 -axis -outDir ftproj >> 'nmr ft.com'\n\n"
              "echo >> 'nmr ft.com'\n"
              "chmod a+rx 'nmr ft.com'\n");

    // NUS mode, Drevik, extrapolation off: no prediction, -inv for the Y box.
    Panel nus("fid.fid", 1);
    nus.vars.schedName = "s.txt";
    nus.panel.nusRecon = 2;
    nus.panel.extrap = 0;
    nus.panel.axis[1].lpFlag = 1;
    nus.scripts.updateAutoProcOutNames();
    EXPECT_EQ(nus.scripts.nusOutName, "drevik_nonuszf/test%03d.ft3");
    EXPECT_EQ(nus.scripts.ftOutName, "ft/test%03d.ft3");
    EXPECT_EQ(nus.scripts.nusTmpScript("n.com", 2),
              "#!/bin/csh\n\n"
              "echo '#\\!/bin/csh' >> n.com\n"
              "echo                  >> n.com\n"
              "cmd2script n.com -append nusdrevik3d -in fid.fid -sample s.txt -out drevik_nonuszf/test%03d.ft3"
              " -xEXTX1 0% -xEXTXN 100% -inv -nonusZF -yNUSZF zf=0 -zNUSZF zf=0\n"
              "if ($status != 0) exit 1\n\n"
              "echo >> n.com\n"
              "echo mkproj3d -in drevik_nonuszf/test%03d.ft3 -axis -outDir nusproj >> n.com\n\n"
              "echo >> n.com\n"
              "chmod a+rx n.com\n");
}

// The flags of the generated scripts' one command line each (the FT
// script writer's, the NUS script's converter call) by the panel's
// settings: the exchange of 3D and 4D data, the NUS-style extrapolation
// methods and the reconstruction methods with their inputs, and the
// transform flags of an axis.
TEST(ProcessingScripts, CommandLineFlagsOfEachSetting) {
    TempDir dir;
    InDir in(dir.path());
    writeFid("f2.fid", 8, 4);
    writeFid("f3.fid", 8, 4, 6);
    writeFid("f4.fid", 8, 4, 2, 2);
    struct Case {
        const char *what, *fid;
        int nus, exchange, extrap, recon, yFT;
        const char *line;  // the mkft line of the FT script, or the cmd2script line of the NUS script
    };
    const Case cases[] = {
        {"3D exchange", "f3.fid", 0, 1, 0, 0, 0,
         "mkft3d -in f3.fid -out ft/test%03d.ft3 -yz -xEXTX1 0% -xEXTXN 100% -append -list -noexec >> s.com"},
        {"4D exchange of Y and Z", "f4.fid", 0, 1, 0, 0, 0,
         "mkft4d -in f4.fid -out ft/test%03d.ft4 -yz -xEXTX1 0% -xEXTXN 100% -append -list -noexec >> s.com"},
        {"4D exchange of Y and A", "f4.fid", 0, 2, 0, 0, 0,
         "mkft4d -in f4.fid -out ft/test%03d.ft4 -ya -xEXTX1 0% -xEXTXN 100% -append -list -noexec >> s.com"},
        {"IST extrapolation", "f2.fid", 0, 0, 1, 0, 0,
         "mkft2d -in f2.fid -out ist.ft2 -xEXTX1 0% -xEXTXN 100% -nusZF -ist -append -list -noexec >> s.com"},
        {"Wendrix extrapolation: IST keeping the measured points", "f2.fid", 0, 0, 2, 0, 0,
         "mkft2d -in f2.fid -out wendrix.ft2 -xEXTX1 0% -xEXTXN 100% -nusZF -ist -retain -append -list -noexec"
         " >> s.com"},
        {"maximum entropy extrapolation", "f2.fid", 0, 0, 6, 0, 0,
         "mkft2d -in f2.fid -out maxent.ft2 -xEXTX1 0% -xEXTXN 100% -nusZF -maxent -append -list -noexec >> s.com"},
        {"Y transformed reversed and rotated", "f2.fid", 0, 0, 0, 0, 3,
         "mkft2d -in f2.fid -out test.ft2 -xEXTX1 0% -xEXTXN 100% -yFTARG neg,alt -append -list -noexec >> s.com"},
        {"NUS Wendrix: the IST script keeping the measured points", "f4.fid", 1, 2, 1, 1, 0,
         "cmd2script s.com -append nusist4d -in f4.fid -mask m.fid -out wendrix/test%03d.ft4 -retain -ya"
         " -xEXTX1 0% -xEXTXN 100% -nusZF"},
        {"NUS maximum entropy", "f2.fid", 1, 0, 0, 5, 0,
         "cmd2script s.com -append nusmaxent2d -in f2.fid -mask m.fid -sample s.txt -out maxent_nonuszf.ft2"
         " -xEXTX1 0% -xEXTXN 100% -nonusZF -yNUSZF zf=0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Panel p(c.fid, c.nus);
        p.vars.maskName = "m.fid";
        p.vars.schedName = "s.txt";
        p.panel.exchange = c.exchange;
        if (c.nus) p.panel.nusRecon = c.recon;
        p.panel.extrap = c.extrap;
        p.panel.axis[1].ft = c.yFT;
        p.scripts.updateAutoProcOutNames();
        const std::string script =
            c.nus ? p.scripts.nusTmpScript("s.com", p.scripts.getProcReconMode()) : p.scripts.ftTmpScript("s.com");
        std::string line;
        std::istringstream lines(script);
        for (std::string l; std::getline(lines, l);)
            if (l.rfind(c.nus ? "cmd2script" : "mkft", 0) == 0) line = l;
        EXPECT_EQ(line, c.line) << script;
    }
}

TEST(ProcessingScripts, ResultAndProjectionNames) {
    TempDir dir;
    struct Case {
        int x, y, z, a;
        int nus, exchange;
        const char *ft, *xy, *za;
    };
    const Case cases[] = {
        {8, 4, 1, 1, 0, 0, "test.ft2", "test.ft2", "test.ft2"},
        {8, 4, 6, 1, 0, 1, "ft/test%03d.ft3", "ftproj/projXZ.dat", "ft/test%03d.ft3"},
        {8, 520, 2, 2, 0, 0, "ft/test%04d.ft4", "ftproj/projXY.dat", "ftproj/projZA.dat"},
        {8, 4, 2, 2, 0, 2, "ft/test%03d.ft4", "ftproj/projXA.dat", "ftproj/projYZ.dat"},
        {8, 300, 300, 1, 1, 0, "ft/test%04d.ft3", "ftproj/projXY.dat", "ft/test%04d.ft3"},
    };
    InDir in(dir.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ft);
        writeFid("f.fid", c.x, c.y, c.z, c.a);
        Panel p("f.fid", c.nus);
        p.panel.exchange = c.exchange;
        p.scripts.updateAutoProcOutNames();
        EXPECT_EQ(p.scripts.ftOutName, c.ft);
        EXPECT_EQ(p.scripts.projectionName("XY", false), c.xy);
        EXPECT_EQ(p.scripts.projectionName("ZA", false), c.za);
        EXPECT_EQ(p.scripts.items.outVal, c.nus ? p.scripts.nusOutName : p.scripts.ftOutName);
    }
}

TEST(ProcessingScripts, InteractivePhaseOfAnExtractedRegionBecomesTheWholeSpectrumsPhase) {
    TempDir dir;
    writeFid(dir.file("f.fid"), 8, 4);
    InDir in(dir.path());
    Panel p("f.fid");
    std::optional<std::pair<std::string, std::string>> fields;
    ScriptHooks hooks;
    hooks.phaseFields = [&] { return fields; };
    ProcScripts scripts(p.vars, p.view, p.panel, hooks);
    scripts.fid = p.scripts.fid;
    scripts.scriptNeedsUpdateFlag = 0;

    scripts.updateAutoProcPhase(0);  // no phase fields yet
    EXPECT_EQ(scripts.scriptNeedsUpdateFlag, 0);

    // The shown X axis: points 101 to 300 of a 1024-point transform, already
    // phased by 10 and 5 degrees; its label is the FID's X label.
    float *h = p.view.fdata.data();
    h[vl::FDDIMORDER1] = 2;
    vl::setParmStr(h, vl::NDLABEL, "X", 1);
    vl::setParm(h, vl::NDX1, 1, 101);
    vl::setParm(h, vl::NDXN, 1, 300);
    vl::setParm(h, vl::NDFTSIZE, 1, 1024);
    vl::setParm(h, vl::NDP0, 1, 10);
    vl::setParm(h, vl::NDP1, 1, 5);
    fields = std::pair<std::string, std::string>{"20", "90"};
    scripts.updateAutoProcPhase(0);
    EXPECT_EQ(scripts.scriptNeedsUpdateFlag, 1);
    char want0[32], want1[32];
    snprintf(want0, sizeof want0, "%.1f", 20 - 100 * 90 / 199.0 + 10);
    snprintf(want1, sizeof want1, "%.1f", 1023 * 90 / 199.0 + 5);
    EXPECT_EQ(p.panel.axis[0].p0, want0);
    EXPECT_EQ(p.panel.axis[0].p1, want1);
    EXPECT_EQ(p.panel.axis[1].p0, "0.0");
}

TEST(ProcessingScripts, EditingAScriptAndDrawingStrips) {
    TempDir dir, bin;
    writeFid(dir.file("fid.fid"), 8, 4, 6);
    writeRecorder(bin.path().string(), "stripplot", dir.path().string());
    InDir in(dir.path());
    PathFirst path({bin.path().string()});
    Panel p("fid.fid");
    std::string shownName, shownText;
    ScriptHooks hooks;
    hooks.okay = [](const std::string &) { return 1; };
    hooks.showMacro = [&](const std::string &name, const std::string *text) {
        shownName = name;
        shownText = text ? *text : "(editor)";
        return 0;
    };
    hooks.firstHiText = [] { return std::string("1.5e6"); };
    ProcScripts scripts(p.vars, p.view, p.panel, hooks);
    scripts.fid = p.scripts.fid;
    scripts.updateAutoProcOutNames();

    StreamCapture err;
    EXPECT_EQ(scripts.editAutoProcScript("nmr_ft.com"), 1);
    EXPECT_TRUE(has(err.text(), "Error finding script nmr_ft.com"));
    writeText("nmr_ft.com", "#!/bin/csh\nvorlund -in x\n");
    EXPECT_EQ(scripts.extra_butt_parse("Edit Script", 0), 0);
    EXPECT_EQ(shownName, "nmr_ft.com");
    EXPECT_EQ(shownText, "#!/bin/csh\nvorlund -in x\n");
    EXPECT_EQ(p.vars.macroName, "nmr_ft.com");
    p.vars.altTextFlag = 1;
    scripts.editAutoProcScript("nmr_ft.com");
    EXPECT_EQ(shownText, "(editor)");

    // Strips of the FT result, the strip options as words of their own.
    p.panel.stripArgs = "-ns 64 -title a;b";
    EXPECT_EQ(scripts.extra_butt_parse("Strips", 0), 0);
    EXPECT_EQ(lines(readText("stripplot.args")),
              (std::vector<std::string>{"-ns", "64", "-title", "a;b", "-thisIn", "ft/test%03d.ft3", "-projDir",
                                        "ftProj", "-currentHi", "1500000.000000"}));
}

}  // namespace
