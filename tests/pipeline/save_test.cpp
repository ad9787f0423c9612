// SAVE: a copy of every vector in a file, a plane series or a side
// pipeline, while the stream passes on unchanged.
#include <gtest/gtest.h>

#include "funcfixture.h"

using namespace functest;
using vltest::TempDir;

namespace {

// Complex vectors of 4 points, y by z (by a) of them; every word distinct.
DataSet cube(int y, int z, int a = 1) {
    DataSet d = a > 1   ? makeData({4, y, z, a}, {true, false, false, false})
                : z > 1 ? makeData({4, y, z}, {true, false, false})
                        : makeData({4, y}, {true, false});
    for (int v = 0; v < y * z * a; v++) {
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

// One file per Z plane of 3D data; for 4D data one per A and Z, named by
// A then Z with two fields, by A alone (a cube each) with one.
TEST(Save, TemplateWritesOnePlaneFilePerPlane) {
    const struct {
        int z, a;
        const char *name;
        std::vector<const char *> files;  // in the order of the stream
        int vectorsPerFile;
    } cases[] = {
        {3, 1, "planes/p%03d.fid", {"planes/p001.fid", "planes/p002.fid", "planes/p003.fid"}, 2},
        {2, 2, "sv/a%02d_z%03d.fid", {"sv/a01_z001.fid", "sv/a01_z002.fid", "sv/a02_z001.fid", "sv/a02_z002.fid"}, 2},
        {2, 2, "cube%d.fid", {"cube1.fid", "cube2.fid"}, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const DataSet d = cube(2, c.z, c.a);
        writeData(dir, "fid", d);
        RUN_OK(dir, std::string("vorlund -in fid -fn SAVE -name '") + c.name + "' -out out -ov");
        EXPECT_EQ(readOutput(dir, "out").data, allWords(d));
        for (size_t f = 0; f < c.files.size(); f++) {
            const Output plane = readOutput(dir, c.files[f]);
            EXPECT_EQ(plane.data, allWords(d, c.vectorsPerFile * static_cast<int>(f), c.vectorsPerFile)) << c.files[f];
            EXPECT_EQ(plane.get(vl::FDFILECOUNT), c.z * c.a) << c.files[f];
            EXPECT_EQ(plane.get(vl::FDPIPEFLAG), 0) << c.files[f];
        }
    }
}

TEST(Save, SidePipelineIsFinishedWhenTheStageEnds) {
    TempDir dir;
    const DataSet d = cube(3, 1);
    writeData(dir, "fid", d);
    // The side pipeline's file is complete as soon as the stage has ended.
    // It is written by the side vorlund, which records the vector count;
    // the files SAVE writes itself record none.
    RUN_OK(dir, "vorlund -in fid -fn SAVE -pipe -name side.fid -out out -ov");
    const Output side = readOutput(dir, "side.fid");
    EXPECT_EQ(side.data, allWords(d));
    EXPECT_EQ(vl::getFDATASliceCount64(side.hdr.data()), 3);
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
