// writeImage, getScreen and putScreen: RGB composites of ROIs checked byte
// by byte against the channel scaling, and screen captures in Tk mode under
// a private X server checked against what the script drew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shellrun.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace vltest;
using shelltest::runScript;

// 6 x 4 real points, value 10 row + col.
void writeSmall(const TempDir &dir) {
    Shape s;
    s.x = 6;
    s.y = 4;
    s.stream = false;
    std::vector<float> data;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) data.push_back(10.0f * r + c);
    writeVl(dir.file("s.dat"), makeHeader(s), data);
}

// The channel of a value: held to the ROI range, scaled onto the image
// range, truncated.
unsigned char channel(float v, float lo, float hi, float outLo, float outHi) {
    v = std::min(hi, std::max(lo, v));
    return static_cast<unsigned char>(static_cast<long>((v - lo) * (outHi - outLo) / (hi - lo) + outLo));
}

TEST(WriteImage, RgbCompositeScalesEachRoiOntoItsChannel) {
    TempDir dir;
    writeSmall(dir);
    const auto r = runScript(dir, R"tcl(
readROI -roi 1 -in s.dat -x X_AXIS 1 3 -y Y_AXIS 1 2
readROI -roi 2 -in s.dat -x X_AXIS 4 6 -y Y_AXIS 3 4
readROI -roi 3 -in s.dat -x X_AXIS 2 4 -y Y_AXIS 2 3
writeImage -roiR 1 -roiG 2 -roiB 3 -roiA 1 -rgb24 -out a.rgb
writeImage -roiR 1 -roiG 2 -roiB 3 -roiA 1 -rgb24 -out b.rgb -iCMax 200 -iRMax 100
)tcl");
    EXPECT_RAN(r);
    // ROI 1 holds 0 1 2 / 10 11 12, ROI 2 23 24 25 / 33 34 35, ROI 3
    // 11 12 13 / 21 22 23; each scaled from its own minimum and maximum.
    const float red[6] = {0, 1, 2, 10, 11, 12}, green[6] = {23, 24, 25, 33, 34, 35}, blue[6] = {11, 12, 13, 21, 22, 23};
    std::vector<uint8_t> a, b;
    for (int i = 0; i < 6; ++i) {
        a.push_back(channel(red[i], 0, 12, 0, 255));
        a.push_back(channel(green[i], 23, 35, 0, 255));
        a.push_back(channel(blue[i], 11, 23, 0, 255));
        b.push_back(channel(red[i], 0, 12, 0, 100));
        b.push_back(channel(green[i], 23, 35, 0, 200));
        b.push_back(channel(blue[i], 11, 23, 0, 200));
    }
    EXPECT_EQ(readBytes(dir.file("a.rgb")), a);
    EXPECT_EQ(readBytes(dir.file("b.rgb")), b);
}

TEST(WriteImage, CompositeFailures) {
    TempDir dir;
    writeSmall(dir);
    const auto r = runScript(dir, R"tcl(
readROI -roi 1 -in s.dat -x X_AXIS 1 3 -y Y_AXIS 1 2
readROI -roi 2 -in s.dat -x X_AXIS 1 3 -y Y_AXIS 1 3
readROI -roi 3 -in s.dat -ndim 1 -x X_AXIS 1 3
puts [catch {writeImage -roiR 1 -roiG 1 -roiB 3 -out x.tif}]
puts [catch {writeImage -roiR 1 -roiG 2 -roiB 1 -out x.tif}]
puts [catch {writeImage -roiR 1 -roiG 1 -roiB 1 -jpeg -out x.jpg}]
puts [catch {writeImage -roiR 1 -roiG 9 -roiB 1 -out x.tif}]
puts [catch {putScreen}]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1\n1\n1\n1\n1\n");
    for (const char *message :
         {"WriteImage Error: Error; 2D ROIs required for Image.", "WriteImage Error: Error; inconsistant 2D sizes.",
          "ROI Image Error: unsupported format.", "WriteImage Error: Error Finding ROI IDs.",
          "PutScreen Error: Error: no image to restore."})
        EXPECT_TRUE(shelltest::contains(r.err, message)) << message << "\n" << r.err;
}

TEST(ScreenImage, CaptureFindsWhatWasDrawnAndPutScreenRestoresIt) {
    shelltest::Xvfb x;
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    TempDir dir;
    writeSmall(dir);
    const auto r = runScript(dir, R"tcl(
readROI -in s.dat -x X_AXIS -y Y_AXIS
drawRec -x 0 199 -y 0 199 -fg black
drawRec -x 20 60 -y 30 50 -fg red
puts "first [writeImage]"
getScreen
drawRec -x 100 150 -y 120 140 -fg green
puts "second [writeImage]"
putScreen
puts "restored [writeImage]"
drawROI -x 10 110 -y 10 90
puts "cells [getCellInfo -x 50 -y 50]"
exit 0
)tcl",
                             "-tk", x.display());
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "first 20 60 30 50 2",
        "second 20 150 30 140 3",
        "restored 20 60 30 50 2",
        "cells {50 50} 2 1 {0 } {1  1}",
    };
    EXPECT_EQ(shelltest::lines(r.out), expected) << r.err;

    // With a backing pixmap the drawn region goes to a GIF; its corners
    // given in either order give the same region, which the frame of the
    // drawing fills from edge to edge.
    const auto saved = runScript(dir, R"tcl(
readROI -in s.dat -x X_AXIS -y Y_AXIS
drawRec -x 0 199 -y 0 199 -fg black
drawROI -x 10 110 -y 20 90 -outPixmap p.gif -pixX1 110 -pixXN 10
puts "bounds [getROIPixelBounds]"
exit 0
)tcl",
                                 "-tk -backingstore", x.display());
    EXPECT_RAN(saved);
    EXPECT_EQ(saved.out, "bounds 0 0 100 70\n") << saved.err;
    const std::vector<uint8_t> gif = readBytes(dir.file("p.gif"));
    ASSERT_GE(gif.size(), 10u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
    EXPECT_EQ(gif[6] | (gif[7] << 8), 101);
    EXPECT_EQ(gif[8] | (gif[9] << 8), 71);
}

}  // namespace
