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
#include "display/tkipc.h"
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

}  // namespace
