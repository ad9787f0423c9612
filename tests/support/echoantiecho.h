// Echo/anti-echo data made from States data, for the converters' tests.
// Along an indirect axis the States data come in pairs of blocks, the
// cosine-modulated block C and the sine-modulated block S (a block is one
// vector on Y, one plane on Z, one cube on A); the echo is P = C + iS and
// the anti-echo N = C - iS, where i turns each complex X point (real words,
// then imaginary words) by 90 degrees.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vltest {

// `vectors` complex vectors of `points` points with whole values, so that
// every sum and half stays exact in single precision.
inline std::vector<float> statesData(int vectors, int points, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> draw(-1000, 1000);
    std::vector<float> words(static_cast<size_t>(vectors) * 2 * points);
    for (float &w : words) w = static_cast<float>(2 * draw(generator));
    return words;
}

// The same data as echo/anti-echo pairs of blocks of `blockVectors` vectors.
inline std::vector<float> echoAntiEcho(const std::vector<float> &states, int points, int blockVectors) {
    std::vector<float> out(states.size());
    const size_t vectorWords = 2 * static_cast<size_t>(points);
    const size_t blockWords = vectorWords * blockVectors;
    for (size_t pair = 0; pair + 2 * blockWords <= states.size(); pair += 2 * blockWords)
        for (size_t v = 0; v < blockWords; v += vectorWords)
            for (size_t k = 0; k < static_cast<size_t>(points); k++) {
                const float cRe = states[pair + v + k], cIm = states[pair + v + points + k];
                const float sRe = states[pair + blockWords + v + k], sIm = states[pair + blockWords + v + points + k];
                out[pair + v + k] = cRe - sIm;
                out[pair + v + points + k] = cIm + sRe;
                out[pair + blockWords + v + k] = cRe + sIm;
                out[pair + blockWords + v + points + k] = cIm - sRe;
            }
    return out;
}

// One decaying complex exponential, as a spectrometer records it on a 2D
// grid: X at `f2` cycles per point with a decay time of 40 points, Y at
// `f1` cycles per increment without decay. Each of the `pairs` increments
// gives two vectors of `points` complex points: the States pair cos, sin
// or, with `echo`, the echo and anti-echo exp(+i..), exp(-i..).
inline std::vector<float> onePeakData(int points, int pairs, double f1, double f2, bool echo) {
    const double pi = std::acos(-1.0);
    std::vector<float> words;
    for (int k = 0; k < pairs; k++) {
        const double a = 2 * pi * f1 * k;
        const std::complex<double> first = echo ? std::polar(1.0, a) : std::complex<double>(std::cos(a));
        const std::complex<double> second = echo ? std::polar(1.0, -a) : std::complex<double>(std::sin(a));
        for (const std::complex<double> &m : {first, second}) {
            std::vector<float> re, im;
            for (int t = 0; t < points; t++) {
                const std::complex<double> z = m * std::polar(std::exp(-t / 40.0), 2 * pi * f2 * t);
                re.push_back(static_cast<float>(z.real()));
                im.push_back(static_cast<float>(z.imag()));
            }
            words.insert(words.end(), re.begin(), re.end());
            words.insert(words.end(), im.begin(), im.end());
        }
    }
    return words;
}

// The processing of a converted 2D file "fid": FT on X and on Y, and the
// spectrum laid out with X vectors again, as checkOnePeak reads it.
inline const std::string FT_BOTH_AXES = "vorlund -in fid -fn FT | vorlund -fn TP | vorlund -fn FT | vorlund -fn TP";

// Checks the 2D spectrum of onePeakData after FT on X and Y, laid out with
// X vectors again (Y-real and Y-imaginary rows alternating, each row the
// real then the imaginary X points): the one peak lies where frequency f
// of n points belongs, at index n/2 - f*n, with the height of the summed
// signal (every increment times the summed X decay), and nothing stands at
// the mirror image along Y. An empty text when all holds, else what fails.
inline std::string checkOnePeak(const std::vector<float> &spectrum, int points, int pairs, double f1, double f2) {
    const auto index = [](double f, int n) { return static_cast<int>(std::lround(n / 2 - f * n)); };
    const int row = 2 * index(f1, pairs), mirrorRow = 2 * ((pairs - index(f1, pairs)) % pairs), col = index(f2, points);
    if (spectrum.size() != static_cast<size_t>(4 * points * pairs)) return "spectrum of the wrong size";
    double decay = 0;
    for (int t = 0; t < points; t++) decay += std::exp(-t / 40.0);
    const double height = pairs * decay;
    const auto at = [&](int r, int c) { return spectrum[static_cast<size_t>(r) * 2 * points + c]; };
    char text[200];
    if (std::fabs(at(row, col) - height) > 1e-3 * height) {
        std::snprintf(text, sizeof text, "peak at row %d column %d is %g, not %g", row, col, at(row, col), height);
        return text;
    }
    for (int r = 0; r < 2 * pairs; r += 2)
        if (r != row && std::fabs(at(r, col)) > 1e-3 * height) {
            std::snprintf(text, sizeof text, "%s at row %d column %d: %g", r == mirrorRow ? "mirror image" : "signal",
                          r, col, at(r, col));
            return text;
        }
    return "";
}

}  // namespace vltest
