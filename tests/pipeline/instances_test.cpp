// Processing functions set up in memory, several alive in one process as
// the interpreter shell keeps them: each instance computes with its own
// options, keeps running when another is freed, and gives back everything
// it took. Expected values are closed forms and direct DFTs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/memory.h"
#include "funcfixture.h"
#include "pipeline/nmrproc.h"

using namespace functest;

namespace {

using Vector = std::vector<cfloat>;
using Expected = std::function<Vector(const Vector &)>;

// One function set up on its own copy of a header, freed at scope end.
class Instance {
public:
    Instance(const DataSet &data, std::vector<std::string> words) : header_(data.hdr), words_(std::move(words)) {
        words_.insert(words_.begin(), "test");
        for (std::string &w : words_) argv_.push_back(w.data());
        argv_.push_back(nullptr);
        status_ =
            vl::initProcess(&process_, static_cast<int>(words_.size()), argv_.data(), header_.data(), nullptr, "Test");
        live_ = status_ == 0;
    }
    ~Instance() { free(); }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    int status() const { return status_; }
    vl::ProcessInfo *process() { return &process_; }

    void free() {
        if (live_) vl::freeProcess(&process_);
        live_ = false;
    }

    // Runs the function on one complex vector and gives its result.
    Vector run(const Vector &x) {
        vl::DataInfo &d = process_.dataInfo;
        for (size_t i = 0; i < x.size(); i++) {
            d.rdata[i] = static_cast<float>(x[i].real());
            d.idata[i] = static_cast<float>(x[i].imag());
        }
        EXPECT_EQ(vl::execProcess(&process_), 0);
        return result();
    }

    Vector result() const {
        const vl::DataInfo &d = process_.dataInfo;
        Vector out(d.outSize);
        for (int i = 0; i < d.outSize; i++) out[i] = cfloat(d.rdata[i], d.idata[i]);
        return out;
    }

private:
    std::vector<float> header_;
    std::vector<std::string> words_;
    std::vector<char *> argv_;
    vl::ProcessInfo process_;
    int status_ = 1;
    bool live_ = false;
};

long memoryInUse() {
    long inUse = 0, reused = 0;
    vl::getMemUsed(&inUse, &reused);
    return inUse;
}

DataSet complexFid(int points) { return makeData({points}, {true}); }

Vector ramp(size_t n) {
    Vector x(n);
    for (size_t i = 0; i < n; i++) x[i] = cfloat(1.0 + 0.1 * i, 0.5 - 0.05 * i);
    return x;
}

constexpr double SW = 1000.0;  // sweep width of X in makeData

// The exponential window exp(-pi lb t), t = i / SW.
Vector exponential(const Vector &x, double lb) {
    Vector y(x);
    for (size_t i = 0; i < y.size(); i++) y[i] *= std::exp(-M_PI * lb * double(i) / SW);
    return y;
}

// Multiplication by exp(+i (p0 + p1 i/n)), degrees.
Vector phased(const Vector &x, double p0, double p1) {
    Vector y(x);
    const double n = double(y.size());
    for (size_t i = 0; i < y.size(); i++) y[i] *= std::polar(1.0, (p0 + p1 * double(i) / n) * M_PI / 180.0);
    return y;
}

Vector zeroFilled(Vector x, size_t n) {
    x.resize(n, cfloat(0.0, 0.0));
    return x;
}

void expectClose(const Vector &got, const Vector &want, const std::string &what) {
    double scale = 1.0;
    for (const cfloat &w : want) scale = std::max(scale, std::abs(w));
    expectNear(got, want, 2e-5 * scale, what);
}

struct Side {
    int points;
    std::vector<std::string> words;
    Expected expected;
};

struct PairCase {
    const char *name;
    friend void PrintTo(const PairCase &c, std::ostream *os) { *os << c.name; }
    Side first, second;
};

class SideBySide : public ::testing::TestWithParam<PairCase> {};

// The two run in turn; then the first is freed and set up again while the
// second goes on: a shared option or work object would show in either.
TEST_P(SideBySide, EachInstanceKeepsItsOwnStateAndOutlivesTheOther) {
    const PairCase &c = GetParam();
    const long before = memoryInUse();
    {
        const Vector xa = ramp(c.first.points), xb = ramp(c.second.points);
        auto a = std::make_unique<Instance>(complexFid(c.first.points), c.first.words);
        Instance b(complexFid(c.second.points), c.second.words);
        ASSERT_EQ(a->status(), 0);
        ASSERT_EQ(b.status(), 0);
        expectClose(a->run(xa), c.first.expected(xa), "first");
        expectClose(b.run(xb), c.second.expected(xb), "second");
        expectClose(a->run(xa), c.first.expected(xa), "first again");

        a.reset();
        expectClose(b.run(xb), c.second.expected(xb), "second after the first was freed");
        Instance again(complexFid(c.first.points), c.first.words);
        ASSERT_EQ(again.status(), 0);
        expectClose(b.run(xb), c.second.expected(xb), "second beside a new first");
        expectClose(again.run(xa), c.first.expected(xa), "new first");
    }
    EXPECT_EQ(memoryInUse(), before) << "memory left behind by the instances";
}

INSTANTIATE_TEST_SUITE_P(
    Functions, SideBySide,
    ::testing::Values(
        PairCase{"Windows",
                 {64, {"-fn", "EM", "-lb", "5"}, [](const Vector &x) { return exponential(x, 5); }},
                 {64, {"-fn", "EM", "-lb", "20"}, [](const Vector &x) { return exponential(x, 20); }}},
        PairCase{"Phases",
                 {16, {"-fn", "PS", "-p0", "30"}, [](const Vector &x) { return phased(x, 30, 0); }},
                 {16, {"-fn", "PS", "-p0", "90", "-p1", "45"}, [](const Vector &x) { return phased(x, 90, 45); }}},
        PairCase{"TransformSizes", {16, {"-fn", "FT"}, directDFT}, {32, {"-fn", "FT"}, directDFT}}),
    [](const auto &info) { return std::string(info.param.name); });

// WFT runs APOD, ZF, FT and PS inside its own instance: standalone APOD and
// PS instances with other options beside it must not change its members.
TEST(Instances, CombinedFunctionKeepsItsMembersApart) {
    const long before = memoryInUse();
    {
        const DataSet data = complexFid(16);
        const Vector x = ramp(16);
        Instance wft(data, {"-fn", "WFT", "-qName", "EM", "-q1", "8", "-p0", "40"});
        auto window =
            std::make_unique<Instance>(data, std::vector<std::string>{"-fn", "APOD", "-qName", "EM", "-q1", "30"});
        auto phase = std::make_unique<Instance>(data, std::vector<std::string>{"-fn", "PS", "-p0", "-70"});
        ASSERT_EQ(wft.status(), 0);
        ASSERT_EQ(window->status(), 0);
        ASSERT_EQ(phase->status(), 0);

        const Vector expected = phased(directDFT(zeroFilled(exponential(x, 8), 32)), 40, 0);
        expectClose(wft.run(x), expected, "WFT");
        expectClose(window->run(x), exponential(x, 30), "APOD");
        expectClose(phase->run(x), phased(x, -70, 0), "PS");
        expectClose(wft.run(x), expected, "WFT after the standalone members ran");

        window.reset();
        phase.reset();
        expectClose(wft.run(x), expected, "WFT after the standalone members were freed");
    }
    EXPECT_EQ(memoryInUse(), before) << "memory left behind by the instances";
}

// A chain hands one instance's result to the next; a result longer than the
// next instance's buffers is refused and leaves them as they were.
TEST(Instances, ChainFeedsTheNextInstanceWhatFits) {
    const Vector x = ramp(16);
    Instance window(complexFid(16), {"-fn", "EM", "-lb", "12"});
    Instance fill(complexFid(16), {"-fn", "ZF"});
    Instance transform(complexFid(16), {"-fn", "FT"});
    ASSERT_EQ(window.status(), 0);
    ASSERT_EQ(fill.status(), 0);
    ASSERT_EQ(transform.status(), 0);

    window.run(x);
    ASSERT_EQ(vl::feedProcess(transform.process(), window.process()), 0);
    ASSERT_EQ(vl::execProcess(transform.process()), 0);
    expectClose(transform.result(), directDFT(exponential(x, 12)), "EM then FT");

    fill.run(x);
    const Vector kept = transform.result();
    EXPECT_EQ(vl::feedProcess(transform.process(), fill.process()), 1);
    EXPECT_EQ(transform.result(), kept);
}

// A set-up that fails reports once in the caller's words (the help text is
// its own report) and gives back what it took.
TEST(Instances, FailedSetUpReportsAndReleases) {
    struct Case {
        std::vector<std::string> words;
        std::string report;
    };
    const Case cases[] = {
        {{"-fn", "NOPE"}, "NULL: Vorlund Error, unknown function NOPE.\nTest Error extracting arguments.\n"},
        {{"-fn", "ZF", "-inv", "-mid"},
         "Vorlund Error: Flags -mid/-inter and -inv\ncannot be used together.\nTest Error extracting arguments.\n"},
        {{"-fn", "ZF", "-size", "-4"},
         "ZF Error: final size -4 is less than one point.\nTest Error in function initialization.\n"},
        {{"-fn", "NULL", "-help"}, "NULL: No Change to Data.\n"},
    };
    for (const Case &c : cases) {
        const long before = memoryInUse();
        ::testing::internal::CaptureStderr();
        {
            Instance failed(complexFid(16), c.words);
            EXPECT_NE(failed.status(), 0) << c.words[1];
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
        EXPECT_EQ(memoryInUse(), before) << c.words[1];
    }
}

}  // namespace
