// The active 1D sent through a real pipeline child and compared with a
// direct DFT; the script child, a child that fails or dies mid-exchange,
// the save-file form, received slices, and the command runner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "core/qcast.h"
#include "display/procsess.h"
#include "format/fdatap.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vl::lumsket;
using vltest::TempDir;
using cplx = std::complex<double>;

namespace {

constexpr int N = 32;

// Out[(k + n/2) mod n] = sum_j x_j exp(+2 pi i j k / n): the pipeline's
// frequency order, zero frequency at the centre, positive to its left.
std::vector<cplx> directDFT(const std::vector<cplx> &x) {
    const size_t n = x.size();
    std::vector<cplx> out(n);
    for (size_t k = 0; k < n; k++) {
        cplx sum = 0;
        for (size_t j = 0; j < n; j++) sum += x[j] * std::polar(1.0, 2.0 * M_PI * double(j * k % n) / double(n));
        out[(k + n / 2) % n] = sum;
    }
    return out;
}

std::vector<cplx> fid(int n, double k0) {
    std::vector<cplx> x(n);
    for (int j = 0; j < n; j++) x[j] = 3.0 * std::polar(std::exp(-j / 12.0), 2 * M_PI * k0 * j / n + 0.4);
    return x;
}

// Changes into a directory for the life of the object (the session looks
// for its script and save file there).
class InDir {
public:
    explicit InDir(const std::filesystem::path &dir) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDir() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

// A display with 1D complex data of N points and its first row as the
// active slice.
struct Display {
    DisplayVars vars;
    ViewState view;
    SliceTable slices;
    SliceGeometry geometry{0, 400, 0, 300, 0.0f, 0.1f};
    std::vector<std::string> notices;
    ProcessingSession session{vars, view, slices, geometry, noticeHooks()};
    std::vector<cplx> x = fid(N, 5.0);

    ProcHooks noticeHooks() {
        ProcHooks hooks;
        hooks.notice = [this](const std::string &t) { notices.push_back(t); };
        return hooks;
    }

    Display() {
        vars.proc1DName = "proc1d.com";
        session.pipelineName = vltest::program("vorlund");
        vltest::Shape shape;
        shape.x = N;
        shape.y = 1;
        shape.complexX = true;
        shape.stream = false;
        const auto hdr = vltest::makeHeader(shape);
        std::copy(hdr.begin(), hdr.end(), view.fdata.begin());
        view.dimCount = 1;
        view.size = N;
        view.specnum = 1;
        view.currentDim = 1;
        std::vector<float> re(N), im(N);
        for (int j = 0; j < N; j++) re[j] = float(x[j].real()), im[j] = float(x[j].imag());
        allocSlice(slices.list[0], re.data(), im.data(), N, 1, 1, 0, -3, 3, 1, N, 0, 0, 0, 2, -1, "Slice");
        slices.list[0].location = {7, 1, 1, 1};
        slices.list[0].color = 5;
        slices.count = 1;
    }

    std::vector<cplx> active() const {
        const SliceRecord &s = slices.list[0];
        std::vector<cplx> out(s.count);
        for (int j = 0; j < s.count; j++) out[j] = {s.rdata[j], s.quadState == 1 ? 0.0f : s.idata[j]};
        return out;
    }
};

void expectNear(const std::vector<cplx> &got, const std::vector<cplx> &want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); k++) EXPECT_LE(std::abs(got[k] - want[k]), tol) << "point " << k;
}

TEST(ProcessingRoundTrip, PipelineChildTransformsTheActiveSliceAsADirectDft) {
    Display d;
    d.session.nmrVal = "FT";
    ASSERT_EQ(d.session.procActiveSlice(1), 0) << (d.notices.empty() ? "" : d.notices[0]);
    const SliceRecord &s = d.slices.list[0];
    EXPECT_EQ(s.label, "Proc");
    EXPECT_EQ(s.ownHeader, 1);
    EXPECT_EQ(s.quadState, 2);
    EXPECT_EQ(s.color, 5);
    EXPECT_EQ(s.location[0], 7);
    expectNear(d.active(), directDFT(d.x), 2e-3);
    EXPECT_EQ(vl::getParm(d.session.fdataX.data(), vl::NDFTFLAG, 1), 1.0f);
    // The drawing scale fills nine tenths of the area's height.
    EXPECT_NEAR(s.scale * (s.maxVal - s.minVal), 0.9f * 300, 1e-2);
    EXPECT_EQ(d.session.procOutUnit, -1);
}

TEST(ProcessingRoundTrip, ReturnedSizeAndQuadStateMakeTheNewSlice) {
    Display d;
    d.session.nmrVal = "ZF";  // doubles the size
    ASSERT_EQ(d.session.procActiveSlice(1), 0);
    EXPECT_EQ(d.slices.list[0].count, 2 * N);
    EXPECT_GE(d.session.work1.size(), size_t(4 * N));
    auto zf = d.x;
    zf.resize(2 * N);
    expectNear(d.active(), zf, 1e-5);

    // The processed slice goes out again with the header the child returned.
    d.session.nmrVal = "NULL -di";
    ASSERT_EQ(d.session.procActiveSlice(1), 0);
    const SliceRecord &s = d.slices.list[0];
    EXPECT_EQ(s.count, 2 * N);
    EXPECT_EQ(s.quadState, 1);
    EXPECT_EQ(s.hilbertFlag, 1);
    for (int j = 0; j < N; j++) EXPECT_NEAR(s.rdata[j], d.x[j].real(), 1e-5);
}

TEST(ProcessingRoundTrip, FailingOrDyingChildLeavesTheSliceAndEndsTheSession) {
    // A child that is gone may be noticed by the next write as well as by
    // the next read, whichever comes first.
    struct Case {
        const char *name;
        const char *script;  // proc1d.com; empty: the pipeline child with an unknown function
        std::set<std::string> notices;
    };
    const std::string headerSend = "Error Sending Processing Session Header.";
    const std::string noticeSend = "Error Sending Processing Notice.";
    const std::string dataSend = "Error Sending Real Data for Processing.";
    const Case cases[] = {
        {"unknown function", "", {"Aborting Processing Session with Null Header."}},
        {"exits at once", "exit 0\n", {"Error Receiving Processing Session Header.", headerSend}},
        {"null header", "dd if=/dev/zero bs=2048 count=1\n", {"Aborting Processing Session with Null Header."}},
        {"dies after the header", "dd bs=2048 count=1\n", {"Error Receiving Processing Notice.", noticeSend, dataSend}},
        {"short data",
         "dd bs=2048 count=1\ndd bs=5 count=1\n",
         {"Error Receiving Processed Real Data.", "Error Receiving Processing Notice.", noticeSend, dataSend}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        InDir in(dir.path());
        Display d;
        if (*c.script) vltest::writeText(dir.file("proc1d.com"), c.script);
        d.session.nmrVal = "NOSUCHFUNCTION";
        const auto before = d.active();
        vltest::StreamCapture quiet;
        const int status = d.session.procActiveSlice(*c.script ? 2 : 1);
        quiet.text();
        EXPECT_NE(status, 0) << c.name;
        ASSERT_FALSE(d.notices.empty()) << c.name;
        EXPECT_TRUE(c.notices.count(d.notices[0])) << c.name << ": " << d.notices[0];
        EXPECT_EQ(d.slices.list[0].label, "Slice") << c.name;
        expectNear(d.active(), before, 0);
        EXPECT_EQ(d.session.procPID, -1) << c.name;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << c.name << ": a child left unreaped";
    }
}

TEST(ProcessingRoundTrip, ScriptInWorkingDirectoryIsPreferredAndGetsTheAxisWords) {
    TempDir dir, text;
    InDir in(dir.path());
    const std::string pathWas = getenv("PATH");
    setenv("PATH", (vltest::binDir() + ":" + pathWas).c_str(), 1);
    vltest::writeText(dir.file("proc1d.com"), "echo \"$1|$2|$3\" > args.txt\nvorlund -fn FT\n");
    vltest::writeText(text.file("proc1d.com"), "echo text > args.txt\nvorlund -fn FT -inv\n");
    Display d;
    d.vars.textDir = text.path().string();
    const int status = d.session.procActiveSlice(2);
    setenv("PATH", pathWas.c_str(), 1);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(vltest::readText(dir.file("args.txt")), "X|Complex|Time\n");
    expectNear(d.active(), directDFT(d.x), 2e-3);

    // Without a local copy the text directory's script runs; a processed
    // slice names its axis from the returned header.
    std::filesystem::remove(dir.file("proc1d.com"));
    setenv("PATH", (vltest::binDir() + ":" + pathWas).c_str(), 1);
    const int again = d.session.procActiveSlice(2);
    setenv("PATH", pathWas.c_str(), 1);
    ASSERT_EQ(again, 0);
    EXPECT_EQ(vltest::readText(dir.file("args.txt")), "text\n");
}

TEST(ProcessingRoundTrip, SaveFileKeepsWhatWasSentAndReturnsTheSliceUnchanged) {
    TempDir dir;
    InDir in(dir.path());
    Display d;
    d.vars.use1DSave = 1;
    const auto before = d.active();
    ASSERT_EQ(d.session.procActiveSlice(2), 0);
    expectNear(d.active(), before, 0);
    const auto bytes = vltest::readBytes(dir.file("proc1D.dat"));
    ASSERT_EQ(bytes.size(), size_t(2048 + 1 + 8 * N + 1));
    const auto hdr = vltest::headerOf(bytes);
    EXPECT_EQ(hdr[vltest::COUNT0] + hdr[vltest::COUNT1], -1.0f);  // status-byte form
    EXPECT_EQ(hdr[vltest::XSIZE], float(N));
    EXPECT_EQ(bytes[2048], '1');
    float first;
    memcpy(&first, &bytes[2049], 4);
    EXPECT_EQ(first, float(d.x[0].real()));
    EXPECT_EQ(bytes.back(), '0');
}

// A header of n points, real or complex, as hexadecimal text.
std::string hexHeader(int n, bool complex) {
    std::array<float, 512> hdr{};
    vltest::Shape shape;
    shape.x = n;
    shape.y = 1;
    shape.complexX = complex;
    const auto made = vltest::makeHeader(shape);
    std::copy(made.begin(), made.end(), hdr.begin());
    std::string text(4096 + 1, '\0');
    vl::bin2hex(text.data(), hdr.data(), 2048);
    text.resize(4096);
    return text;
}

std::string hexFloats(const std::vector<float> &v) {
    std::string text(8 * v.size() + 1, '\0');
    vl::bin2hex(text.data(), v.data(), int(4 * v.size()));
    text.resize(8 * v.size());
    return text;
}

int recv(Display &d, const std::string &slot, const std::string &hdr, const std::string &data) {
    std::vector<std::string> words = {"recvSlice", slot, hdr, data};
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    return d.session.recvSlice(4, argv.data());
}

TEST(ReceivedSlice, SlotChoiceOffsetsAndComplexHalves) {
    Display d;
    d.slices.count = 0;
    freeSlice(d.slices.list[0]);
    const std::vector<float> re = {1, 2, 3, 4}, both = {1, 2, 3, 4, -1, -2, -3, -4};

    ASSERT_EQ(recv(d, "9", hexHeader(4, false), hexFloats(re)), 0);  // empty table: slot 0
    EXPECT_EQ(d.slices.count, 1);
    EXPECT_EQ(d.slices.list[0].label, "Slice");
    EXPECT_EQ(d.slices.list[0].quadState, 1);
    EXPECT_EQ(d.slices.list[0].color, -1);

    ASSERT_EQ(recv(d, "5", hexHeader(4, true), hexFloats(both)), 0);  // beyond the count: appended
    EXPECT_EQ(d.slices.count, 2);
    const SliceRecord &c = d.slices.list[1];
    EXPECT_EQ(c.quadState, 2);
    EXPECT_EQ(c.rdata, std::vector<float>({1, 2, 3, 4}));
    EXPECT_EQ(c.idata, std::vector<float>({-1, -2, -3, -4}));
    EXPECT_FLOAT_EQ(c.yOffset, 0.1f);

    ASSERT_EQ(recv(d, "-3", hexHeader(2, false), hexFloats({7, 8})), 0);  // negative: replaces slot 0
    EXPECT_EQ(d.slices.count, 2);
    EXPECT_EQ(d.slices.list[0].rdata, std::vector<float>({7, 8}));
    EXPECT_FLOAT_EQ(d.slices.list[0].yOffset, 0.0f);

    // Texts shorter than they announce, and a wrong word count, are refused.
    EXPECT_EQ(recv(d, "0", hexHeader(4, false).substr(0, 4000), hexFloats(re)), 1);
    EXPECT_EQ(recv(d, "0", hexHeader(4, true), hexFloats(re)), 1);
    char word[] = "recvSlice";
    char *argv[] = {word};
    EXPECT_EQ(d.session.recvSlice(1, argv), 1);
    EXPECT_EQ(d.notices.back(), "Error: bad recvSlice command.");
    EXPECT_EQ(d.slices.list[0].rdata, std::vector<float>({7, 8}));

    // Refused slices beyond the count raise nothing: the next one taken is
    // one step above slot 0, the last one replaced.
    EXPECT_EQ(recv(d, "5", hexHeader(4, false).substr(0, 4000), hexFloats(re)), 1);
    EXPECT_EQ(recv(d, "5", hexHeader(4, false), hexFloats({1, NAN, 3, 4})), 1);
    ASSERT_EQ(recv(d, "5", hexHeader(4, false), hexFloats(re)), 0);
    EXPECT_EQ(d.slices.count, 3);
    EXPECT_FLOAT_EQ(d.slices.list[2].yOffset, 0.1f);
}

TEST(CommandRunner, BackgroundMarkPrintingForkingAndFailure) {
    TempDir dir;
    DisplayVars vars;
    std::vector<std::string> notices;
    auto notice = [&](const std::string &t) { notices.push_back(t); };

    // A command already ending in a background word gets no second '&'
    // (which the shell would refuse).
    EXPECT_EQ(doSysCall(vars, "true &", 0, notice), 0);
    EXPECT_EQ(doSysCall(vars, ("touch " + vltest::shellQuote(dir.file("fg"))).c_str(), 1, notice), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("fg")));
    EXPECT_EQ(doSysCall(vars, "false", 1, notice), 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Error executing system command.");

    vars.useSysCall = 2;  // printed for a reading csh, never backgrounded
    vltest::StreamCapture out(STDOUT_FILENO);
    EXPECT_EQ(doSysCall(vars, "echo a", 0, notice), 0);
    EXPECT_EQ(out.text(), "echo a\n");

    vars.useSysCall = 3;  // forked without a shell, reaped later
    EXPECT_EQ(doSysCall(vars, ("touch " + dir.file("forked")).c_str(), 0, notice), 0);
    while (reapSysCalls() == 0) usleep(1000);
    EXPECT_TRUE(std::filesystem::exists(dir.file("forked")));
}

TEST(CommandRunner, ExecPermAddsOwnerExecute) {
    TempDir dir;
    DisplayVars vars;
    struct Case {
        mode_t before, after;
    };
    for (Case c : {Case{0644, 0744}, Case{0600, 0700}, Case{0, 0744}}) {
        vltest::writeText(dir.file("s.com"), "exit 0\n");
        chmod(dir.file("s.com").c_str(), c.before);
        EXPECT_EQ(execPerm(vars, dir.file("s.com").c_str()), 0);
        struct stat st {};
        stat(dir.file("s.com").c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
    }
    EXPECT_EQ(execPerm(vars, dir.file("missing/s.com").c_str()), 1);
}

}  // namespace
