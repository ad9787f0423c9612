// SAVE: a copy of every vector in a file, a plane series or a side
// pipeline, while the stream passes on unchanged.
#include <gtest/gtest.h>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

// Complex vectors of 4 points, y by z of them; every word distinct.
DataSet cube(int y, int z) {
    DataSet d = z > 1 ? makeData({4, y, z}, {true, false, false}) : makeData({4, y}, {true, false});
    for (int v = 0; v < y * z; v++) {
        std::vector<float> words;
        for (int i = 0; i < 8; i++) words.push_back(static_cast<float>(100 * v + i));
        d.vectors.push_back(words);
    }
    return d;
}

std::vector<float> allWords(const DataSet &d, int first = 0, int count = -1) {
    std::vector<float> out;
    const int end = count < 0 ? static_cast<int>(d.vectors.size()) : first + count;
    for (int v = first; v < end; v++) out.insert(out.end(), d.vectors[v].begin(), d.vectors[v].end());
    return out;
}

TEST(Save, DefaultFileKeepsACopyAndPassesTheStreamOn) {
    TempDir dir;
    const DataSet d = cube(3, 1);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn SAVE -out out -ov");
    EXPECT_EQ(readOutput(dir, "out").data, allWords(d));
    const Output saved = readOutput(dir, "save.dat");
    EXPECT_EQ(saved.data, allWords(d));
    EXPECT_EQ(vl::getFDATASliceCount64(saved.hdr.data()), 0);
    EXPECT_EQ(saved.get(vl::FDPIPEFLAG), 0);
}

TEST(Save, TemplateWritesOnePlaneFilePerZ) {
    TempDir dir;
    const DataSet d = cube(2, 3);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn SAVE -name planes/p%03d.fid -out out -ov");
    EXPECT_EQ(readOutput(dir, "out").data, allWords(d));
    for (int z = 1; z <= 3; z++) {
        char name[64];
        std::snprintf(name, sizeof name, "planes/p%03d.fid", z);
        const Output plane = readOutput(dir, name);
        EXPECT_EQ(plane.data, allWords(d, 2 * (z - 1), 2)) << name;
        EXPECT_EQ(plane.get(vl::FDFILECOUNT), 3) << name;
        EXPECT_EQ(plane.get(vl::FDPIPEFLAG), 0) << name;
    }
}

TEST(Save, SidePipelineIsFinishedWhenTheStageEnds) {
    TempDir dir;
    const DataSet d = cube(3, 1);
    writeData(dir, "fid", d);
    // The side pipeline's file is complete as soon as the stage has ended.
    RUN_OK(dir, "vorlund -in fid -fn SAVE -pipe -name side.fid -out out -ov");
    EXPECT_EQ(readOutput(dir, "side.fid").data, allWords(d));
    EXPECT_EQ(readOutput(dir, "out").data, allWords(d));

    RUN_OK(dir, "vorlund -in fid -fn SAVE -out out2 -cmnd sh -c 'cat > copied.bin'");
    EXPECT_EQ(vltest::afterHeader(vltest::readBytes(dir.file("copied.bin"))), vltest::afterHeader(streamBytes(d)));
}

TEST(Save, FailingSidePipelineFailsTheStage) {
    TempDir dir;
    writeData(dir, "fid", cube(3, 1));
    const auto r = vltest::runIn(dir, "vorlund -in fid -fn SAVE -out out -cmnd sh -c 'cat > /dev/null; exit 3'");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(vltest::has(r.err, "SAVE Error: side pipeline ended with status 3.")) << r.err;
}

}  // namespace
