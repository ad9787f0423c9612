// Echo/anti-echo data made from States data, for the converters' tests.
// Along an indirect axis the States data come in pairs of blocks, the
// cosine-modulated block C and the sine-modulated block S (a block is one
// vector on Y, one plane on Z, one cube on A); the echo is P = C + iS and
// the anti-echo N = C - iS, where i turns each complex X point (real words,
// then imaginary words) by 90 degrees.
#pragma once

#include <cstddef>
#include <random>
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

}  // namespace vltest
