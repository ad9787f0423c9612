// The driver run in-process with modules of the test's own: which vectors
// -select hands to the module, and a module that holds a whole plane back
// and writes it at the plane's end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <set>

#include "pipeline/nmraux.h"
#include "pipeline/vorlundio.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;
using namespace vl;

namespace {

int negate(DataInfo *d) {
    if (d->sliceCode < 1) return 0;
    for (int i = 0; i < d->xSize; i++) d->rdata[i] = -d->rdata[i];
    return putSlice(d);
}

// Keeps each plane's vectors and writes them in reverse order on the
// plane's last vector.
std::vector<std::vector<float>> held;
int reversePlane(DataInfo *d) {
    if (d->sliceCode == CODE_INIT) d->canDistribute = 0;
    if (d->sliceCode < 1) return 0;
    held.emplace_back(d->rdata, d->rdata + d->xSize);
    if (d->yLoc < d->ySize) return 0;
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        std::copy(it->begin(), it->end(), d->rdata);
        if (int status = putSlice(d)) return status;
    }
    held.clear();
    return 0;
}

// Runs the stage's steps on a stream file, with `module` in place of the
// function that the flags name; returns what was written.
std::vector<uint8_t> runDriver(const Shape &s, std::vector<std::string> words, ModuleFn module) {
    vltest::TempDir dir;
    vltest::writeBytes(dir.file("in.fid"), makeStream(s));
    words.insert(words.begin(), "vorlund");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    static FuncInfo funcInfo;
    static DataInfo dataInfo;
    static float fdata[512], inputHeader[512];
    char path[NAME_BUFF_SIZE], port[NAME_BUFF_SIZE], list[NAME_BUFF_SIZE];
    int fsCheck = 0, ttyOK = 0;
    EXPECT_EQ(initInfo(argc, argv.data(), fdata, &funcInfo, &dataInfo), 0);
    EXPECT_EQ(getparams(argc, argv.data(), &funcInfo, &dataInfo, path, port, list, &fsCheck, &ttyOK), 0);
    funcInfo.module = module;

    dataInfo.inUnit = open(dir.file("in.fid").c_str(), O_RDONLY);
    dataInfo.outUnit = open(dir.file("out.fid").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    setPutSlice(pipePutSlice);
    EXPECT_EQ(getHeader(inputHeader, fdata, &dataInfo, 0), 0);
    EXPECT_EQ(updateHeader(&funcInfo, &dataInfo), 0);
    EXPECT_EQ(allocSlice(&dataInfo), 0);
    EXPECT_EQ(putHeader(inputHeader, fdata, &dataInfo, 0), 0);
    EXPECT_EQ(procStream(&dataInfo, &funcInfo), 0);
    EXPECT_EQ(flushSlice(&dataInfo), 0);
    close(dataInfo.inUnit);
    close(dataInfo.outUnit);
    dataInfo.inUnit = dataInfo.outUnit = 0;
    freeSlice(&funcInfo, &dataInfo);
    setPutSlice(nullptr);
    return afterHeader(vltest::readBytes(dir.file("out.fid")));
}

struct SelectCase {
    const char *name;
    friend void PrintTo(const SelectCase &c, std::ostream *os) { *os << c.name; }
    std::vector<std::string> words;
    std::set<int> negated;  // 0-based vectors the module must see
};

class Select : public ::testing::TestWithParam<SelectCase> {};

TEST_P(Select, ModuleSeesOnlyTheChosenVectors) {
    // Three planes of four rows: vector v sits at y = v % 4 + 1, z = v / 4 + 1.
    const Shape s{4, 4, 3, true};
    const SelectCase &c = GetParam();
    const auto out = runDriver(s, c.words, negate);

    std::vector<uint8_t> expected;
    for (int v = 0; v < vectorCount(s); v++) {
        auto vec = makeVector(s, v);
        if (c.negated.count(v))
            for (int j = 0; j < s.x; j++) vec[j] = -vec[j];
        append(expected, vec);
    }
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, Select,
    ::testing::Values(
        SelectCase{"NoRegion", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        SelectCase{"RowsInside", {"-select", "2", "3"}, {1, 2, 5, 6, 9, 10}},
        SelectCase{"RowsOutside", {"-select", "2", "3", "-outside"}, {0, 3, 4, 7, 8, 11}},
        SelectCase{"InsideWinsOverOutside", {"-select", "2", "3", "-outside", "-inside"}, {1, 2, 5, 6, 9, 10}},
        SelectCase{"LimitsSwapped", {"-select", "3", "2"}, {1, 2, 5, 6, 9, 10}},
        SelectCase{"ZeroLimits", {"-select", "0", "0"}, {0, 4, 8}},
        SelectCase{"RowsAndPlane", {"-select", "1", "2", "3", "3"}, {8, 9}},
        SelectCase{"AllRowsOnePlaneOutside", {"-select", "1", "4", "2", "2", "-outside"}, {0, 1, 2, 3, 8, 9, 10, 11}},
        SelectCase{"NoLimits", {"-select"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HeldBack, PlaneWrittenAtItsEnd) {
    const Shape s{4, 3, 2, false};
    for (const char *buffering : {"-obuff", "-ibuff"}) {
        const auto out = runDriver(s, {buffering, "2"}, reversePlane);
        std::vector<uint8_t> expected;
        for (int plane = 0; plane < s.z; plane++)
            for (int row = s.y - 1; row >= 0; row--) append(expected, makeVector(s, plane * s.y + row));
        EXPECT_EQ(out, expected) << buffering;
    }
}

}  // namespace
