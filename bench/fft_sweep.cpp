// The suite's complex FFT against FFTW's single-precision plans at every count
// from 512 to 65536 whose factors are 2, 3, 5 and 7 (506 counts), or at the
// counts given on the command line. bench_fft times a chosen few with Google
// Benchmark; this one looks for the counts where the suite falls behind.
//
// Each count is timed in rounds, the two sides taking turns within a round,
// and each side keeps its best round: on a shared machine the minimum is the
// figure least disturbed by other work. A round runs forward, backward and a
// multiplication by 1/n, as bench_fft does. The table lists every count with
// its ratio; the summary gives the median ratio and the ten largest.
//
//   build/bench/fft_sweep [n ...]
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "numeric/fftpack.h"

namespace {

double seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::vector<int> smallFactorCounts(int low, int high) {
    std::vector<int> counts;
    for (long a = 1; a <= high; a *= 2)
        for (long b = a; b <= high; b *= 3)
            for (long c = b; c <= high; c *= 5)
                for (long d = c; d <= high; d *= 7)
                    if (d >= low) counts.push_back(int(d));
    std::sort(counts.begin(), counts.end());
    return counts;
}

// Microseconds per transform of the suite and of FFTW, best of the rounds.
std::pair<double, double> timeCount(int n) {
    std::vector<float> c(2 * size_t(n)), table(vl::cfftTableSize(n));
    vl::cffti(n, table.data());
    auto *f = static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n)));
    fftwf_plan forward = fftwf_plan_dft_1d(n, f, f, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_plan backward = fftwf_plan_dft_1d(n, f, f, FFTW_BACKWARD, FFTW_MEASURE);
    for (int j = 0; j < n; ++j) {
        c[2 * j] = f[j][0] = float(std::sin(0.3 * j));
        c[2 * j + 1] = f[j][1] = float(std::cos(0.7 * j));
    }
    const int reps = std::max(3, int(2e6 / (n * std::log2(double(n)))));
    const float scale = 1.0f / float(n);
    double suite = 1e30, fftw = 1e30;
    for (int round = 0; round < 7; ++round) {
        double t0 = seconds();
        for (int r = 0; r < reps; ++r) {
            vl::cfftf(n, c.data(), table.data());
            vl::cfftb(n, c.data(), table.data());
            for (float &v : c) v *= scale;
        }
        suite = std::min(suite, seconds() - t0);
        t0 = seconds();
        for (int r = 0; r < reps; ++r) {
            fftwf_execute(forward);
            fftwf_execute(backward);
            for (int j = 0; j < n; ++j) {
                f[j][0] *= scale;
                f[j][1] *= scale;
            }
        }
        fftw = std::min(fftw, seconds() - t0);
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(backward);
    fftwf_free(f);
    const double perTransform = 1e6 / (2.0 * reps);
    return {suite * perTransform, fftw * perTransform};
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> counts;
    for (int a = 1; a < argc; ++a) {
        char *end = nullptr;
        const long n = std::strtol(argv[a], &end, 10);
        if (*end || n < 1 || n > (1 << 24)) {
            std::fprintf(stderr, "fft_sweep: bad point count \"%s\"\n", argv[a]);
            return 1;
        }
        counts.push_back(int(n));
    }
    if (counts.empty()) counts = smallFactorCounts(512, 65536);

    std::printf("complex FFT, microseconds per transform (best of 7 rounds)\n%8s %10s %10s %7s\n", "n", "suite", "fftw",
                "ratio");
    std::vector<std::pair<double, int>> ratios;
    for (int n : counts) {
        const auto [suite, fftw] = timeCount(n);
        ratios.push_back({suite / fftw, n});
        std::printf("%8d %10.2f %10.2f %7.2f\n", n, suite, fftw, suite / fftw);
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    const size_t h = ratios.size() / 2;
    const double median = ratios.size() % 2 ? ratios[h].first : 0.5 * (ratios[h - 1].first + ratios[h].first);
    std::printf("\n%zu counts, median ratio %.2f; largest:", ratios.size(), median);
    for (size_t i = ratios.size(); i > 0 && i + 10 > ratios.size(); --i)
        std::printf(" %d (%.2f)", ratios[i - 1].second, ratios[i - 1].first);
    std::printf("\n");
    return 0;
}
