// Complex mixing of channel sets: grouping of the vectors into sets, the
// coefficient words (real, or real and imaginary joined by a comma), and the
// refusals of bad counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "engines/qmix.h"

namespace vl {
namespace {

// Feeds numbered vectors to the mixer and compares the mixed channels with sums worked out by
// hand. Mixer puts QMIX ahead of the option words and keeps argv pointing into their storage, so
// words must stay unchanged afterwards. A test calls init first, then qMix64 with vector numbers
// counted from 1, and reads out(j) once a set is complete. The destructor frees info even after
// init has refused the words.
struct Mixer {
    QMixInfo info;
    std::vector<std::string> words;
    std::vector<char *> argv;
    explicit Mixer(std::vector<std::string> w) : words(std::move(w)) {
        words.insert(words.begin(), "QMIX");
        for (auto &s : words) argv.push_back(s.data());
        qMixNull(&info);
    }
    ~Mixer() { qMixFree(&info); }
    int init(int size) { return qMixInit(int(argv.size()), argv.data(), size, &info); }
    std::vector<float> out(int j) {
        const float *p = qMixOutput(&info, j);
        // Output j holds vecSize real values followed by vecSize imaginary ones.
        return {p, p + 2 * info.vecSize};
    }
};

TEST(QMix, SumAndDifferenceOfTwoChannels) {
    // The list runs output by output: 1 1 gives the sum, 1 -1 the difference, so the second output
    // starts at 1 - 10 = -9.
    Mixer m({"-ic", "2", "-oc", "2", "-cList", "1", "1", "1", "-1"});
    ASSERT_EQ(m.init(2), 0);
    const float r1[] = {1, 2}, i1[] = {3, 4}, r2[] = {10, 20}, i2[] = {30, 40};
    EXPECT_EQ(qMix64(r1, i1, 1, &m.info), 0);
    EXPECT_EQ(qMix64(r2, i2, 2, &m.info), 1);
    EXPECT_EQ(m.out(0), (std::vector<float>{11, 22, 33, 44}));
    EXPECT_EQ(m.out(1), (std::vector<float>{-9, -18, -27, -36}));
}

TEST(QMix, CommaWordIsAComplexCoefficient) {
    Mixer m({"-cList", "0,1"});
    ASSERT_EQ(m.init(2), 0);
    const float re[] = {1, 2}, im[] = {5, 7};
    // Multiplying by i turns 1 + 5i into -5 + 1i.
    ASSERT_EQ(qMix64(re, im, 1, &m.info), 1);
    EXPECT_EQ(m.out(0), (std::vector<float>{-5, -7, 1, 2}));
}

TEST(QMix, DefaultCoefficients) {
    const float re[] = {1, 2}, im[] = {3, 4};
    Mixer zero({});
    ASSERT_EQ(zero.init(2), 0);
    qMix64(re, im, 1, &zero.info);
    EXPECT_EQ(zero.out(0), (std::vector<float>{0, 0, 0, 0}));
    Mixer doubled({"-defR", "2"});
    ASSERT_EQ(doubled.init(2), 0);
    qMix64(re, im, 1, &doubled.info);
    EXPECT_EQ(doubled.out(0), (std::vector<float>{2, 4, 6, 8}));
}

TEST(QMix, EveryNthVectorCompletesASet) {
    Mixer m({"-ic", "3", "-cList", "1", "1", "1"});
    ASSERT_EQ(m.init(1), 0);
    const float v[] = {1}, w[] = {0};
    std::vector<int> done;
    // Vectors 3 and 6 complete a set; 7 only opens the next one.
    for (int k = 1; k <= 7; k++) done.push_back(qMix64(v, w, k, &m.info));
    EXPECT_EQ(done, (std::vector<int>{0, 0, 1, 0, 0, 1, 0}));
}

TEST(QMix, RefusesBadCounts) {
    // Two inputs and three outputs need 2 x 3 = 6 coefficients, so 5 and 7 are both refused.
    const struct {
        std::vector<std::string> words;
        const char *message;
    } cases[] = {
        {{"-ic", "0"}, "QMIX Error: bad in/out count."},
        {{"-oc", "-1"}, "QMIX Error: bad in/out count."},
        {{"-ic", "2", "-oc", "3", "-cList", "1", "2", "3", "4", "5"}, "QMIX Error: bad coefficient count."},
        {{"-ic", "2", "-oc", "3", "-cList", "1", "2", "3", "4", "5", "6", "7", "-time"},
         "QMIX Error: bad coefficient count."},
    };
    for (const auto &c : cases) {
        Mixer m(c.words);
        vltest::StreamCapture err;
        EXPECT_EQ(m.init(4), 1);
        EXPECT_NE(err.text().find(c.message), std::string::npos) << c.message;
    }
}

}  // namespace
}  // namespace vl
