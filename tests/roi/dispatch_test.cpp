// The dispatcher as the display program runs it, on command texts: command
// words without regard to case, blank commands, messages and help.
#include <gtest/gtest.h>

#include <string>

#include "roi/roicmd.h"
#include "shellrun.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

// Passes command texts straight to vl::parseROIStr and compares its status, message and result
// text. The function run supplies the two text buffers and packs the outcome into a Reply, which
// the test checks against a table. The commands act on ROIs that outlast a single call, so the
// table's order matters: the first row reads ROI 3, the first freeROI releases it, and the same
// text then fails.
struct Reply {
    int status;
    std::string message;
    std::string result;
};

Reply run(const std::string &text) {
    // Both buffers start with a marker text, so the empty result expected below must have been
    // written by the call.
    char message[vl::roiTextSize] = "untouched", result[vl::roiTextSize] = "untouched";
    const int status = vl::parseROIStr(text.c_str(), message, result);
    return {status, message, result};
}

TEST(Dispatcher, CommandTextsRunWithoutRegardToCase) {
    vltest::TempDir dir;
    vltest::Shape s;
    s.x = 4;
    s.y = 2;
    s.stream = false;
    vltest::writeVl(dir.file("d.dat"), vltest::makeHeader(s), vltest::ramp(8));
    struct Case {
        std::string text;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {"READROI -roi 3 -in " + dir.file("d.dat"), 0, "Okay"},
        {"   ", 0, "Okay"},
        {"freeroi -help", 0, "Help Text"},
        {"ReadRoi -help", 0, "Help Text"},
        {"freeROI -roi 3", 0, "Okay"},
        {"freeROI -roi 3", 1, "FreeROI Error: Error Finding ROI 3."},
        {"drawNothing -x 1", 1, "Error: unknown ROI command drawNothing"},
        {"drawROI -help", 0, "Help Text"},
        {"defineCell -help", 0, "Help Text"},
        {"plotClose -help", 0, "Okay"},
        {"writeImage -help", 0, "Okay"},
        {"setCellKey -help", 0, "Help Text"},
    };
    for (const Case &c : cases) {
        const Reply r = run(c.text);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        EXPECT_EQ(r.result, "") << c.text;
    }
}

}  // namespace
