// A 2D maximum entropy reconstruction of 256 x 128 complex time-domain
// points (four hypercomplex components, zero-filled twice to 1024 x 512):
// the time of one iteration against one forward plus one inverse 2D FFT of
// the same zero-filled data, side by side in one run.
//
//   mem2d [runs]        (best of runs, default 3)
//
// The time per iteration is the difference of runs with a few and with
// more iterations, so that the set-up of a run is not counted.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engines/memnd.h"

using namespace vl;

namespace {

constexpr int kX = 256, kY = 128;
constexpr int kFewIterations = 2, kManyIterations = 12;

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Hypercomplex states data of a few damped lines with a little noise.
std::vector<std::vector<float>> makeData() {
    std::vector<std::vector<float>> c(4, std::vector<float>(kX * kY));
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> f(-0.4, 0.4);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (int line = 0; line < 6; line++) {
        const double fx = f(gen), fy = f(gen), amp = 1.0 + line;
        for (int y = 0; y < kY; y++)
            for (int x = 0; x < kX; x++) {
                const double e = amp * std::exp(-0.01 * x - 0.02 * y);
                const double ax = 2 * M_PI * fx * x, ay = 2 * M_PI * fy * y;
                const double parts[4] = {std::cos(ax) * std::cos(ay), std::sin(ax) * std::cos(ay),
                                         std::cos(ax) * std::sin(ay), std::sin(ax) * std::sin(ay)};
                for (int k = 0; k < 4; k++) c[k][y * kX + x] += static_cast<float>(e * parts[k]);
            }
    }
    for (auto &v : c)
        for (float &p : v) p += static_cast<float>(noise(gen));
    return c;
}

struct Reconstruction {
    std::unique_ptr<MemNDInfo> mem = memNDAlloc();
    explicit Reconstruction(int iterations) {
        std::vector<std::string> words = {"MEM",
                                          "-ndim",
                                          "2",
                                          "-sigma",
                                          "0.05",
                                          "-itmin",
                                          std::to_string(iterations),
                                          "-itmax",
                                          std::to_string(iterations)};
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        memNDParms(static_cast<int>(argv.size()), argv.data(), mem.get());
        const int t[4] = {kX, kY}, f[4] = {4 * kX, 4 * kY}, zeros[4] = {};
        const float sw[4] = {5000, 2000}, none[4] = {};
        if (memNDInit(mem.get(), t, f, sw, 2, zeros, none, none, zeros, 0, nullptr, nullptr, 0)) std::exit(1);
    }
    ~Reconstruction() { memNDUnAlloc(mem); }

    double run(const std::vector<std::vector<float>> &data) {
        for (int k = 0; k < 4; k++) std::memcpy(mem->dataBuf[k].get(), data[k].data(), sizeof(float) * kX * kY);
        const auto start = std::chrono::steady_clock::now();
        memND(mem.get());
        return seconds(start);
    }
};

}  // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto data = makeData();

    Reconstruction few(kFewIterations), many(kManyIterations);
    double tFew = 1e30, tMany = 1e30;
    for (int r = 0; r < runs; r++) {
        tFew = std::min(tFew, few.run(data));
        tMany = std::min(tMany, many.run(data));
    }
    const double perIteration = (tMany - tFew) / (kManyIterations - kFewIterations);

    // The FFT pair over the same four zero-filled components.
    MemNDInfo &e = *few.mem;
    float *comps[MEM_MAXCOMP] = {};
    for (int k = 0; k < 4; k++) comps[k] = e.workBuf[k].get();
    for (int k = 0; k < 4; k++) std::memcpy(comps[k], data[k].data(), sizeof(float) * kX * kY);
    ndZF(comps, &e, e.fSize, 2);
    MemAxisOps forward[MEM_MAXDIM], inverse[MEM_MAXDIM];
    for (int i = 0; i < 2; i++) {
        forward[i].dft = e.fwdFT[i].get();
        inverse[i].dft = e.invFT[i].get();
    }
    double tPair = 1e30;
    for (int r = 0; r < runs; r++) {
        const auto start = std::chrono::steady_clock::now();
        ndTrans(comps, forward, e.fSize, 2, MEM_FT, &e);
        ndTrans(comps, inverse, e.fSize, 2, MEM_FT, &e);
        tPair = std::min(tPair, seconds(start));
    }

    std::printf("2D MEM, %d x %d complex points, spectrum %d x %d, best of %d runs\n", kX, kY, e.fSize[0], e.fSize[1],
                runs);
    std::printf("  MEM iteration:          %8.2f ms\n", 1e3 * perIteration);
    std::printf("  forward + inverse FFT:  %8.2f ms\n", 1e3 * tPair);
    std::printf("  ratio:                  %8.2f\n", perIteration / tPair);
    return 0;
}
