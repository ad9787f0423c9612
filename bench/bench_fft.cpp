// The suite's mixed-radix FFT against FFTW's single-precision plans, complex
// and real, for 512 to 64k points (powers of two, mixed radices, and counts
// with a prime factor on either side of the bound past which the chirp-z takes
// over: 7, 11, 13, 29, 37 and 41 times powers of two through the passes, the
// primes 4099 and 65537 through the chirp). Each side
// prepares its table or plan once and then transforms the same buffer over
// and over, as a processing function does vector after vector. After the
// usual benchmark output tables give the time per transform of each side and
// their ratio, the suite's also on eight-float vectors at most and on four
// alone (what processors without AVX-512 or without AVX2 run).
//
//   build/bench/bench_fft [--benchmark_repetitions=5] [--benchmark_min_time=...]
//
// On a busy machine add --benchmark_enable_random_interleaving=true: the
// repetitions are then shuffled so that both sides meet the same load, and the
// table takes the best repetition of each.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "numeric/fftpack.h"

namespace {

const int kSizes[] = {512,     1024,     2048,      4096,      8192,      16384,     32768,     65536,     1000,
                      6000,    60000,    7 * 1024,  11 * 1024, 13 * 1024, 29 * 32,   29 * 256,  29 * 1024, 29 * 2048,
                      37 * 16, 37 * 128, 37 * 1024, 41 * 1024, 43 * 1024, 47 * 1024, 53 * 1024, 61 * 1024, 61 * 16,
                      127 * 8, 127 * 4,  127 * 512, 131 * 256, 131 * 4,   4099,      2 * 4099,  16 * 4099, 65537};

std::vector<float> signal(size_t count) {
    std::vector<float> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = float(std::sin(0.37 * double(i)) * std::exp(-1e-4 * double(i)));
    return v;
}

// Forward then backward multiplies the data by n, so each pair is followed by
// a multiplication by 1/n: unscaled, the values reach infinity after a dozen
// pairs and the rest of the run would time arithmetic on infinities. Both sides
// run the same pair and the same scaling, so each iteration is two transforms.
template <class Forward, class Backward>
void timeRoundTrips(benchmark::State &state, float *data, size_t count, int n, Forward forward, Backward backward) {
    const float scale = 1.0f / float(n);
    for (auto _ : state) {
        forward();
        backward();
        for (size_t i = 0; i < count; ++i) data[i] *= scale;
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(data[i])) {
            state.SkipWithError("round trips left values that are not finite");
            return;
        }
}

// Times an FFTW plan pair on its data, then destroys the plans.
void timePlans(benchmark::State &state, float *data, size_t count, int n, fftwf_plan fwd, fftwf_plan bwd) {
    timeRoundTrips(
        state, data, count, n, [=] { fftwf_execute(fwd); }, [=] { fftwf_execute(bwd); });
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(bwd);
}

void suiteComplex(benchmark::State &state) {
    const int n = int(state.range(0));
    std::vector<float> c = signal(2 * size_t(n)), table(vl::cfftTableSize(n));
    vl::cffti(n, table.data());
    timeRoundTrips(
        state, c.data(), c.size(), n, [&] { vl::cfftf(n, c.data(), table.data()); },
        [&] { vl::cfftb(n, c.data(), table.data()); });
}

// The suite on vectors of at most Floats floats, as on processors without
// AVX-512 (8) or without AVX2 (4).
template <void (*Suite)(benchmark::State &), int Floats>
void capped(benchmark::State &state) {
    vl::fftCapVectorWidth(Floats);
    Suite(state);
    vl::fftCapVectorWidth(0);
}

void fftwComplex(benchmark::State &state) {
    const int n = int(state.range(0));
    auto *c = static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n)));
    fftwf_plan fwd = fftwf_plan_dft_1d(n, c, c, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_plan bwd = fftwf_plan_dft_1d(n, c, c, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<float> init = signal(2 * size_t(n));
    std::copy(init.begin(), init.end(), &c[0][0]);
    timePlans(state, &c[0][0], 2 * size_t(n), n, fwd, bwd);
    fftwf_free(c);
}

void suiteReal(benchmark::State &state) {
    const int n = int(state.range(0));
    std::vector<float> r = signal(size_t(n)), table(vl::rfftTableSize(n));
    vl::rffti(n, table.data());
    timeRoundTrips(
        state, r.data(), r.size(), n, [&] { vl::rfftf(n, r.data(), table.data()); },
        [&] { vl::rfftb(n, r.data(), table.data()); });
}

// FFTW's half-complex real plans give the same order as the suite's real transform.
void fftwRealHalfComplex(benchmark::State &state) {
    const int n = int(state.range(0));
    auto *r = static_cast<float *>(fftwf_malloc(sizeof(float) * size_t(n)));
    fftwf_plan fwd = fftwf_plan_r2r_1d(n, r, r, FFTW_R2HC, FFTW_MEASURE);
    fftwf_plan bwd = fftwf_plan_r2r_1d(n, r, r, FFTW_HC2R, FFTW_MEASURE);
    const std::vector<float> init = signal(size_t(n));
    std::copy(init.begin(), init.end(), r);
    timePlans(state, r, size_t(n), n, fwd, bwd);
    fftwf_free(r);
}

// FFTW's fastest real plans (real to complex and back, out of place).
void fftwRealToComplex(benchmark::State &state) {
    const int n = int(state.range(0));
    auto *r = static_cast<float *>(fftwf_malloc(sizeof(float) * size_t(n)));
    auto *c = static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n / 2 + 1)));
    fftwf_plan fwd = fftwf_plan_dft_r2c_1d(n, r, c, FFTW_MEASURE);
    fftwf_plan bwd = fftwf_plan_dft_c2r_1d(n, c, r, FFTW_MEASURE);
    const std::vector<float> init = signal(size_t(n));
    std::copy(init.begin(), init.end(), r);
    timePlans(state, r, size_t(n), n, fwd, bwd);
    fftwf_free(c);
    fftwf_free(r);
}

// Keeps the console output and remembers the processor time per iteration of
// each benchmark in every repetition. The tables give the best of each side
// (on a shared machine the minimum is the figure least disturbed by other
// work, and processor time leaves out the spells in which other work held
// the core) and the median of the ratios of the repetitions taken in pairs,
// the first of one side with the first of the other and so on.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<int, double>> usPerIteration;                // family -> n -> us
    std::map<std::string, std::map<int, std::vector<double>>> usPerRepetition;  // family -> n -> us, in turn

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            const int n = std::stoi(name.substr(slash + 1));
            auto &family = usPerIteration[name.substr(0, slash)];
            const double us = run.GetAdjustedCPUTime();  // every benchmark reports microseconds
            if (!family.count(n) || us < family[n]) family[n] = us;
            usPerRepetition[name.substr(0, slash)][n].push_back(us);
        }
    }

    void printRatios() const {
        struct Pair {
            const char *title, *suite, *fftw;
        };
        const Pair pairs[] = {{"complex", "suiteComplex", "fftwComplex"},
                              {"real vs FFTW r2r half-complex", "suiteReal", "fftwRealHalfComplex"},
                              {"real vs FFTW r2c", "suiteReal", "fftwRealToComplex"},
                              {"complex, eight-float vectors at most", "suiteComplexEight", "fftwComplex"},
                              {"complex, four-float vectors only", "suiteComplexNarrow", "fftwComplex"},
                              {"real vs FFTW r2c, four-float vectors only", "suiteRealNarrow", "fftwRealToComplex"}};
        for (const Pair &p : pairs) {
            const auto suite = usPerIteration.find(p.suite), fftw = usPerIteration.find(p.fftw);
            if (suite == usPerIteration.end() || fftw == usPerIteration.end()) continue;
            std::printf(
                "\nFFT %s: processor microseconds per transform ((forward + backward + scaling) / 2); ratio of the "
                "best, median of the ratios in pairs\n",
                p.title);
            std::printf("%8s %12s %12s %8s %8s\n", "n", "suite", "fftw", "ratio", "median");
            for (const auto &[n, us] : suite->second) {
                const auto other = fftw->second.find(n);
                if (other == fftw->second.end()) continue;
                const std::vector<double> &a = usPerRepetition.at(p.suite).at(n), &b = usPerRepetition.at(p.fftw).at(n);
                std::vector<double> ratios;
                for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) ratios.push_back(a[i] / b[i]);
                std::sort(ratios.begin(), ratios.end());
                const size_t h = ratios.size() / 2;
                const double median = ratios.size() % 2 ? ratios[h] : 0.5 * (ratios[h - 1] + ratios[h]);
                std::printf("%8d %12.2f %12.2f %8.2f %8.2f\n", n, us / 2, other->second / 2, us / other->second,
                            median);
            }
        }
    }
};

// Size by size, the suite next to FFTW, so that both see the same machine load.
void registerAll() {
    const std::pair<const char *, void (*)(benchmark::State &)> families[] = {
        {"suiteComplex", suiteComplex},
        {"fftwComplex", fftwComplex},
        {"suiteReal", suiteReal},
        {"fftwRealHalfComplex", fftwRealHalfComplex},
        {"fftwRealToComplex", fftwRealToComplex},
        {"suiteComplexEight", capped<suiteComplex, 8>},
        {"suiteComplexNarrow", capped<suiteComplex, 4>},
        {"suiteRealNarrow", capped<suiteReal, 4>}};
    for (int n : kSizes)
        for (const auto &[name, fn] : families)
            benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char **argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
