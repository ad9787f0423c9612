// Forward-backward linear prediction (order 16 unless given, 256 points
// extended to 512) on 1024 complex vectors: the LP engine against the same
// least-squares prediction written in numpy, side by side on the same data,
// one run of each in turn, with the largest difference of their predictions
// as a check that both computed the same thing.
//
// That check is made twice. The timed runs fix the roots (reflect those
// outside the unit circle and rebuild the polynomial from them); at high
// orders the rebuild is ill-conditioned: on these signals (four damped
// exponentials and noise) an order-64 polynomial rebuilt in double precision
// from roots that are right to rounding moves its coefficients by about 1e-2,
// whichever eigenvalue routine found the roots, and 256 predicted points
// spread that into differences of the order of the signal. The engine and
// numpy then differ from each other, and from a 60-digit computation, by
// as much. So one more run of each side, untimed, predicts from the averaged
// least-squares coefficients without fixing the roots: a well-conditioned
// computation whose predictions agree to float rounding when both sides
// compute the same thing.
//
//   lp_fb [runs] [order]   (default 3 runs; the median of the pairwise ratios)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engines/lpc.h"

namespace {

constexpr int kVectors = 1024, kPoints = 256, kPred = 256;

const char *kNumpy = R"(
import sys, time
import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

V, N, P, M, runs = 1024, 256, 256, int(sys.argv[2]), int(sys.argv[1])
fixing = len(sys.argv) < 4 or sys.argv[3] != "nofix"
raw = np.fromfile("data.f32", dtype=np.float32).reshape(V, 2, N)
data = raw[:, 0].astype(float) + 1j * raw[:, 1].astype(float)

def fix(coef):
    # Roots of z^M - c1 z^(M-1) - ... - cM (companion eigenvalues), those
    # outside the unit circle reflected, and the coefficients rebuilt.
    comp = np.zeros((len(coef), M, M), complex)
    comp[:, :, 0] = coef
    comp[:, np.arange(M - 1), np.arange(1, M)] = 1
    roots = np.linalg.eigvals(comp)
    roots = np.where(np.abs(roots) > 1, 1 / np.conj(roots), roots)
    poly = np.zeros((len(coef), M + 1), complex)
    poly[:, 0] = 1
    for j in range(M):
        poly[:, 1:j + 2] -= roots[:, j:j + 1] * poly[:, 0:j + 1]
    return -poly[:, 1:]

def predict(d):
    win = sliding_window_view(d, M + 1, axis=1)
    fwd = np.empty((V, M), complex)
    bwd = np.empty((V, M), complex)
    for v in range(V):
        fwd[v] = np.linalg.lstsq(win[v, :, M - 1::-1], win[v, :, M], rcond=None)[0]
        bwd[v] = np.linalg.lstsq(win[v, :, 1:], win[v, :, 0], rcond=None)[0]
    if fixing:
        coef = 0.5 * (fix(fwd) + fix(np.conj(bwd)))
    else:
        coef = 0.5 * (fwd + np.conj(bwd))
    out = np.zeros((V, N + P), complex)
    out[:, :N] = d
    for j in range(N, N + P):
        out[:, j] = np.einsum("vc,vc->v", coef, out[:, j - 1:j - M - 1:-1])
    return out

best = None
for _ in range(runs):
    t0 = time.perf_counter()
    out = predict(data)
    t = time.perf_counter() - t0
    best = t if best is None else min(best, t)
pred = out[:, N:]
np.stack([pred.real, pred.imag], axis=1).astype(np.float32).tofile("numpy.f32" if fixing else "nofix.f32")
print(best)
)";

}  // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int order = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, kPoints / 4) : 16;
    // Four damped exponentials of random frequency and decay per vector,
    // with a little noise.
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> freq(-0.45, 0.45), decay(0.001, 0.01), amp(0.2, 1.0);
    std::normal_distribution<double> noise(0.0, 1e-3);
    std::vector<float> data(static_cast<size_t>(kVectors) * 2 * kPoints);
    for (int v = 0; v < kVectors; ++v) {
        std::vector<std::complex<double>> sum(kPoints);
        for (int k = 0; k < 4; ++k) {
            const std::complex<double> rate(-decay(gen), 2 * M_PI * freq(gen));
            const double a = amp(gen);
            for (int i = 0; i < kPoints; ++i) sum[i] += a * std::exp(rate * double(i));
        }
        float *re = &data[static_cast<size_t>(v) * 2 * kPoints], *im = re + kPoints;
        for (int i = 0; i < kPoints; ++i) {
            re[i] = static_cast<float>(sum[i].real() + noise(gen));
            im[i] = static_cast<float>(sum[i].imag() + noise(gen));
        }
    }

    char dirTemplate[] = "/tmp/vllpbench.XXXXXX";
    const char *dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    const std::string work(dir);
    std::ofstream(work + "/data.f32", std::ios::binary)
        .write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size() * 4));
    std::ofstream(work + "/lp.py") << kNumpy;

    // The engine: the same coefficient set (-fb), prediction after the data;
    // root fixing of growing signals in the timed runs (fix mode 1), none in
    // the check (fix mode 0). predictAll runs every vector and keeps the
    // predicted points.
    auto setUp = [&](vl::LpcInfo &lp, int fixMode) {
        vl::lpcNull(&lp);
        return vl::lpcInit(&lp, 0, kPoints, kPoints, kPoints, kPred, 0, 0, 1, 1, order, order, vl::LPC_AVERAGE, fixMode,
                           0, 0, 0, 0) == 0;
    };
    std::vector<float> re(kPoints + kPred), im(kPoints + kPred), ours(static_cast<size_t>(kVectors) * 2 * kPred);
    auto predictAll = [&](vl::LpcInfo &lp) {
        for (int v = 0; v < kVectors; ++v) {
            const float *in = &data[static_cast<size_t>(v) * 2 * kPoints];
            std::copy(in, in + kPoints, re.begin());
            std::copy(in + kPoints, in + 2 * kPoints, im.begin());
            vl::lpc(re.data(), im.data(), order, &lp);
            float *out = &ours[static_cast<size_t>(v) * 2 * kPred];
            std::copy(re.begin() + kPoints, re.end(), out);
            std::copy(im.begin() + kPoints, im.end(), out + kPred);
        }
    };
    // Largest difference of ours from numpy's predictions in the named file,
    // relative to numpy's largest value.
    auto difference = [&](const char *file) {
        std::vector<float> theirs(ours.size());
        std::ifstream(work + "/" + file, std::ios::binary)
            .read(reinterpret_cast<char *>(theirs.data()), static_cast<std::streamsize>(theirs.size() * 4));
        double diff = 0.0, scale = 0.0;
        for (size_t i = 0; i < ours.size(); ++i) {
            diff = std::max(diff, static_cast<double>(std::fabs(ours[i] - theirs[i])));
            scale = std::max(scale, static_cast<double>(std::fabs(theirs[i])));
        }
        return diff / scale;
    };
    auto numpySide = [&](const char *mode) {
        const std::string command =
            "cd " + work + " && /usr/bin/python3 lp.py 1 " + std::to_string(order) + " " + mode + " > numpy.time";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "the numpy side failed\n");
            std::exit(1);
        }
        double t = 0.0;
        std::ifstream(work + "/numpy.time") >> t;
        return t;
    };

    vl::LpcInfo lp;
    if (!setUp(lp, 1)) return 1;
    std::vector<double> engineTimes, numpyTimes, ratios;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        predictAll(lp);
        engineTimes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        numpyTimes.push_back(numpySide("fix"));
        ratios.push_back(numpyTimes.back() / engineTimes.back());
    }
    vl::lpcFree(&lp);
    const double fixedDiff = difference("numpy.f32");

    if (!setUp(lp, 0)) return 1;
    predictAll(lp);
    vl::lpcFree(&lp);
    numpySide("nofix");
    const double checkDiff = difference("nofix.f32");
    std::system(("rm -rf " + work).c_str());

    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t h = v.size() / 2;
        return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
    };
    const double engine = median(engineTimes), numpy = median(numpyTimes), ratio = median(ratios);
    std::printf("Forward-backward LP, order %d, %d -> %d points, %d complex vectors, median of %d pairs\n", order,
                kPoints, kPoints + kPred, kVectors, runs);
    std::printf("  engine %.3f s   numpy %.3f s   ratio %.2f (numpy / engine; target > 1)\n", engine, numpy, ratio);
    std::printf("  largest difference of the predictions without root fixing %.2e of the largest value (the check)\n",
                checkDiff);
    std::printf("  with root fixing %.2e (the rebuild from the roots is ill-conditioned at high orders)\n", fixedDiff);
    return 0;
}
