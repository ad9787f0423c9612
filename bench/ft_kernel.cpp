// Per-vector cost of the complex transform kernel alone: one DFT object
// prepared once, then the same split real/imaginary vectors transformed
// over and over, as the FT stage does. Prints microseconds per vector.
//
//   ft_kernel <points> <vectors>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "numeric/dft.h"

int main(int argc, char **argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 2048;
    const int count = argc > 2 ? std::atoi(argv[2]) : 4096;
    std::vector<float> re(n), im(n);
    for (int i = 0; i < n; i++) {
        re[i] = static_cast<float>(std::cos(0.1 * i) * std::exp(-i / 500.0));
        im[i] = static_cast<float>(std::sin(0.1 * i) * std::exp(-i / 500.0));
    }
    vl::DFTInfo info;
    vl::dftNull(&info);
    if (vl::dftInit(&info, n, 0, 1)) return 1;
    double best = 1e30;
    for (int run = 0; run < 5; run++) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int v = 0; v < count; v++) {
            // Forward then inverse keeps the values bounded over many runs.
            info.inverse = v % 2;
            vl::dft(re.data(), im.data(), &info);
        }
        const std::chrono::duration<double, std::micro> dt = std::chrono::steady_clock::now() - t0;
        if (dt.count() < best) best = dt.count();
    }
    vl::dftFree(&info);
    printf("%.3f\n", best / count);
    return 0;
}
