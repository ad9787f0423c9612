// The display's events and status messages: what lands in the "Comm"
// properties of the controlling interpreter and of the correlated displays.
#include "xdisplay.h"
// Xlib's atoms after GoogleTest (xdisplay.h orders the two):
#include <X11/Xatom.h>

#include <string>
#include <vector>

#include "display/lumdata.h"
#include "display/lumdraw.h"
#include "display/lumlink.h"
#include "display/slice.h"
#include "display/toolkit/tkipc.h"
#include "roi/roi.h"
#include "roi/roicmd.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace std::string_literals;
using namespace vl;
using namespace vl::lumsket;

class DisplayLinkTest : public vltest::XServerTest {
protected:
    void SetUp() override {
        vltest::XServerTest::SetUp();
        if (HasFatalFailure()) return;
        comm = XInternAtom(dpy, "Comm", False);
        own = createIPCWin(dpy);
        set_up_vars(v, 99);
    }
    void TearDown() override {
        closeTkIPC();
        vltest::XServerTest::TearDown();
    }
    // A peer's window registered under the name; destroyed when dead.
    Window peer(const std::string &name, bool live = true) {
        Window w = createIPCWin(dpy);
        char text[32];
        snprintf(text, sizeof text, "%lx ", w);
        const std::string entry = text + name + '\0';
        XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "InterpRegistry", False), XA_STRING, 8,
                        PropModeAppend, reinterpret_cast<const unsigned char *>(entry.data()),
                        static_cast<int>(entry.size()));
        if (!live) XDestroyWindow(dpy, w);
        XSync(dpy, False);
        return w;
    }
    // The scripts of the command records a window received.
    std::vector<std::string> received(Window w) {
        std::vector<std::string> scripts;
        if (auto value = readStringProperty(dpy, w, comm, 10000, true))
            for (const auto &c : tkipc::parseComm(*value).commands) scripts.push_back(c.script);
        return scripts;
    }

    Atom comm = None;
    Window own = 0;
    DisplayVars v;
    LinkState link;
};

TEST_F(DisplayLinkTest, EventsGoToTheControllingInterpreter) {
    // Inactive: nothing is sent.
    Window controller = peer("ctl");
    EXPECT_EQ(sendROIEvent(v, link, -4, "2 Peaks"), 0);
    EXPECT_TRUE(received(controller).empty());

    v.tkName = "ctl";
    set_up_wish2(v, link, dpy, own);
    ASSERT_EQ(link.tkIPCActive, 1);
    EXPECT_EQ(link.interpName, "ctl #2");
    char *text = nullptr;
    size_t size = 0;
    link.roiLogUnit = open_memstream(&text, &size);
    sendROIEvent(v, link, -4, "2 Peaks");
    sendROIEvent(v, link, -6, "x");
    fclose(link.roiLogUnit);
    link.roiLogUnit = nullptr;
    EXPECT_EQ(received(controller),
              (std::vector<std::string>{"nmrEvent MENU_ITEM 2 Peaks", "nmrEvent NMR_BAD_EVENT x"}));
    EXPECT_EQ(std::string(text, size), "> MENU_ITEM 2 Peaks\n> NMR_BAD_EVENT x\n");
    free(text);
}

TEST_F(DisplayLinkTest, StatusGoesToEveryOtherLiveDisplayOfThePattern) {
    Window two = peer("disp2");
    Window five = peer("disp5");
    peer("disp7", false);
    Window other = peer("other1");
    v.tkName = "disp%d";
    v.broadcastFlag = 1;
    set_up_wish2(v, link, dpy, own);
    ASSERT_EQ(link.interpName, "disp1");
    EXPECT_EQ(updateBroadcastList(v, link), 2);
    EXPECT_EQ(link.tkInterpList[2] + link.tkInterpList[5], 2);
    EXPECT_EQ(link.tkInterpList[7], 0);

    sendStatusEvent(v, link, "updateStatus -tkID 1");
    EXPECT_EQ(received(two), (std::vector<std::string>{"updateStatus -tkID 1"}));
    EXPECT_EQ(received(five), (std::vector<std::string>{"updateStatus -tkID 1"}));
    EXPECT_TRUE(received(own).empty());
    EXPECT_TRUE(received(other).empty());

    v.broadcastFlag = 0;
    EXPECT_EQ(updateBroadcastList(v, link), 0);
}

// In a 1D view whose active slice came from elsewhere (received or
// processed), the status describes the X axis by that slice's own header:
// its size and the ppm of its points by its own calibration.
TEST_F(DisplayLinkTest, StatusOfA1DViewTakesTheXAxisFromTheSlicesOwnHeader) {
    Window two = peer("disp2");
    v.tkName = "disp%d";
    v.broadcastFlag = 1;
    set_up_wish2(v, link, dpy, own);
    vltest::Shape line;
    line.x = 16;
    line.y = 1;
    ViewState view;
    const std::vector<float> shown = vltest::makeHeader(line);
    std::copy(shown.begin(), shown.end(), view.fdata.begin());
    view.dimCount = 1;
    view.size = 16;
    view.specnum = 1;
    view.izX1 = 1;
    view.izX3 = 16;
    view.currentXLoc = 8;
    line.x = 64;
    std::vector<float> own1D = vltest::makeHeader(line);
    vltest::setAxisWord(own1D, vltest::AxisWord::SW, 1, 6400);
    vltest::setAxisWord(own1D, vltest::AxisWord::OBS, 1, 400);
    vltest::setAxisWord(own1D, vltest::AxisWord::ORIG, 1, 800);
    vltest::setAxisWord(own1D, vltest::AxisWord::FTFLAG, 1, 1);
    SliceTable slices;
    slices.count = 1;
    slices.list[0].ownHeader = 1;
    DrawContext c;
    c.slices = &slices;
    c.fdataX = own1D.data();
    link.view = &view;
    link.draw = &c;
    updateStatusText(v, link, 1);
    const std::vector<std::string> got = received(two);
    ASSERT_EQ(got.size(), 1u);
    // ppm of a point: (origin + sw (n - point) / n) / obs.
    char first[64], last[64];
    snprintf(first, sizeof first, " -xFIRST %e ", (800 + 6400.0 * 63 / 64) / 400);
    snprintf(last, sizeof last, " -xLAST %e ", 800.0 / 400);
    EXPECT_NE(got[0].find(" -xSIZE 64 "), std::string::npos) << got[0];
    EXPECT_NE(got[0].find(first), std::string::npos) << got[0];
    EXPECT_NE(got[0].find(last), std::string::npos) << got[0];
}

// The status message carries the cursor readouts and the drag state, and
// on 1D data whose active slice came with a header of its own that header
// describes the X axis: its size and label, and its ppm range.
TEST_F(DisplayLinkTest, StatusCarriesCursorsDragAndTheSliceHeader) {
    Window two = peer("disp2");
    v.tkName = "disp%d";
    v.broadcastFlag = 1;
    set_up_wish2(v, link, dpy, own);
    ASSERT_EQ(link.interpName, "disp1");

    // The data: one row of 16 points labelled "H"; the slice's own header: 32 points
    // labelled "N", 3200 Hz at 100 MHz from 0 Hz: ppm of point i is 32 (32 - i) / 32.
    vltest::Shape row;
    row.x = 16;
    row.y = 1;
    std::vector<float> rowHdr = vltest::makeHeader(row), sliceHdr = vltest::makeHeader(row);
    ViewState view;
    std::copy(rowHdr.begin(), rowHdr.end(), view.fdata.begin());
    view.dataExists = 1, view.dimCount = 1, view.size = 16, view.specnum = 1;
    view.izX1 = 1, view.izX3 = 16, view.currentXLoc = 4;
    vltest::setAxisWord(sliceHdr, vltest::AxisWord::SIZE, 1, 32);
    vltest::setAxisWord(sliceHdr, vltest::AxisWord::SW, 1, 3200);
    vltest::setAxisWord(sliceHdr, vltest::AxisWord::OBS, 1, 100);
    vltest::setAxisWord(sliceHdr, vltest::AxisWord::ORIG, 1, 0);
    vltest::setAxisWord(sliceHdr, vltest::AxisWord::FTFLAG, 1, 1);
    memcpy(&sliceHdr[16], "N\0\0\0\0\0\0", 8);
    SliceTable slices;
    slices.count = 1;
    slices.list[0].ownHeader = 1;
    DrawContext draw;
    draw.vars = &v;
    draw.view = &view;
    draw.slices = &slices;
    draw.fdataX = sliceHdr.data();
    link.view = &view;
    link.draw = &draw;
    bool dragging = true;
    link.hooks.dragging = [&] { return dragging; };
    link.hooks.cursorGroup = [] { return std::string(" -hCursor 7 1 2 3 4 5 Hi -vCursor 9 6 7 8 9 10 ppm"); };

    updateStatusText(v, link, 5);
    dragging = false;
    updateStatusText(v, link, 5);
    const std::vector<std::string> got = received(two);
    ASSERT_EQ(got.size(), 2u);
    for (const std::string &m : got) {
        EXPECT_NE(m.find(" -hCursor 7 1 2 3 4 5 Hi -vCursor 9 6 7 8 9 10 ppm -xSIZE 32 "), std::string::npos) << m;
        EXPECT_NE(m.find(" -xLAB N -xFT 1 -xFIRST 3.100000e+01 -xLAST 0.000000e+00 "), std::string::npos) << m;
    }
    EXPECT_EQ(got[0].rfind("updateStatus -tkID 1 -tkSendID 1 -updateMode 5 -mouseMode 0 -drag -group", 0), 0u);
    EXPECT_EQ(got[1].rfind("updateStatus -tkID 1 -tkSendID 2 -updateMode 5 -mouseMode 0 -nodrag -group", 0), 0u);

    // A slice without a header of its own: the data's header.
    slices.list[0].ownHeader = 0;
    updateStatusText(v, link, 1);
    const std::vector<std::string> plain = received(two);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NE(plain[0].find(" -xSIZE 16 "), std::string::npos) << plain[0];
    EXPECT_EQ(plain[0].find(" -xLAB N "), std::string::npos) << plain[0];
}

}  // namespace

namespace {

// The coordinate report of a pixel, against points, Hz and ppm worked out
// from the ROI's calibration: point = 1 + (size - 1) (offset in the cell) /
// (cell extent), Hz = origin + sw (size - point) / size, ppm = Hz / obs.
TEST(ROICoord, ThePixelInTheNewestCellAndTheROIsDrawnThere) {
    initROI(1);
    RoiSystem &sys = roiSystem();
    vltest::Shape shape;
    shape.x = 65;
    shape.y = 41;
    std::vector<float> hdr = vltest::makeHeader(shape);
    const float sw[2] = {6500, 4100}, obs[2] = {100, 50}, orig[2] = {0, 100};
    for (int d = 1; d <= 2; d++) {
        vltest::setAxisWord(hdr, vltest::AxisWord::SW, d, sw[d - 1]);
        vltest::setAxisWord(hdr, vltest::AxisWord::OBS, d, obs[d - 1]);
        vltest::setAxisWord(hdr, vltest::AxisWord::ORIG, d, orig[d - 1]);
        vltest::setAxisWord(hdr, vltest::AxisWord::FTFLAG, d, 1);
    }
    ROIRecord &roi = sys.roiList.emplace_back();
    roi.id = 903, roi.stamp = 90041;
    ASSERT_TRUE(roi.header.allocate("roi", 512));
    std::copy(hdr.begin(), hdr.end(), roi.header.get());
    // A cell with the ROI and a stale stamp, and a newer small cell inside it.
    CellRecord &big = sys.cellList.emplace_back();
    big.id = 902, big.stamp = 90005, big.x1 = 100, big.x2 = 300, big.y1 = 250, big.y2 = 50;
    big.roiStamps = {90041, 90099, -1, -1, -1, -1, -1, -1};
    big.roiCount = 2;
    CellRecord &small = sys.cellList.emplace_back();
    small.id = 907, small.stamp = 90009, small.x1 = 190, small.x2 = 210, small.y1 = 160, small.y2 = 140;

    std::string out;
    // X point 1 + 64 * 100 / 200 = 33: 3200 Hz, 32 ppm; Y point 1 + 40 * 50 / 200 = 11: 100 + 3000 Hz, 62 ppm.
    EXPECT_EQ(buildROICoord(200, 200, out), 0);
    EXPECT_EQ(out, "PIX 200 200 CELL 902 ROICOUNT 1 ROI 903 X 33.000 3200.000 32.000 Y 11.000 3100.000 62.000");
    buildROICoord(200, 150, out);
    EXPECT_EQ(out, "PIX 200 150 CELL 907 ROICOUNT 0");
    buildROICoord(5, 5, out);
    EXPECT_EQ(out, "PIX 5 5 CELL -1 ROICOUNT 0");

    sys.cellList.pop_back();
    sys.cellList.pop_back();
    sys.roiList.pop_back();
}

}  // namespace
