// The display's side of the interpreter link: starting, suspending and
// closing it, and its line command language for received scripts and
// "roi.txt".
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "display/lumdata.h"
#include "display/lumvars.h"

namespace vl::lumsket {

struct DrawContext;

// What the verbs need of the rest of the program; a hook left empty makes
// its verb answer that the display cannot do it here.
struct LinkHooks {
    std::function<int(int argc, char **argv)> recvSlice;    // 0, or 1 after its notice
    std::function<int(const std::string &)> runProcessing;  // the active slice through the command
    std::function<int(char key)> charParse;                 // 0, or 1 when the key has no command here
    std::function<int()> redraw;
    std::function<int(int mode)> setMouseMode;
    std::function<int(int x, int y)> setLocation;  // points; redraws what the mouse mode shows there
    std::function<int()> fullView;
    std::function<int(int z, int a)> gotoPlanes;  // reads and draws the planes
    std::function<int(int code)> zoom2d;          // 7 zoom to the box, 8 its statistics, without a broadcast
    // The zoom region changed from the one given without a draw: the screen
    // follows it (zoomNotDrawn of the interaction).
    std::function<void(const ZoomRegion &before)> zoomNotDrawn;
    // A peer's drag replayed at the pixel, at the current location already
    // set: the handler of the peer's mouse mode (3 Z trace, 4 A trace, else
    // the location), without a broadcast.
    std::function<int(int mouseMode, int px, int py)> dragAt;
    // For status messages: whether the pointer is being dragged, and the
    // cursor group " -hCursor ... -vCursor ..." of the display's readouts
    // (refreshed first outside the location mode).
    std::function<bool()> dragging;
    std::function<std::string()> cursorGroup;
    // The phasing controls' P0 (0) and P1 (1) texts where the display shows
    // them; putting a text also sets its coarse and fine sliders.
    std::function<std::string(int which)> phaseText;
    std::function<void(int which, const std::string &text)> setPhaseText;
    // The file pop-up's "File:" and "Directory:" fields, once it exists:
    // taken into the names, and the names written into them.
    std::function<void()> takeFileFields;
    std::function<void()> showFileNames;
    // The phase of the axis (0-based) copied into the processing panel.
    std::function<void(int axis)> updateAutoProcPhase;
};

// One pop-up menu of the ROI scripts.
struct RoiMenu {
    int id = -1, serial = 0, cell = 0;
    std::string title;
    std::vector<std::string> items;
};

struct LinkState {
    std::string interpName;
    int tkInterpLoc = 0;
    Window tkCommWin = 0;
    int tkIPCActive = 0;
    int tkSuspendFlag = 0;
    int tkTimeOut = 0;
    std::string cwdName = ".";
    FILE *roiLogUnit = nullptr;
    std::string roiLogName = "None";
    ViewState *view = nullptr;  // the data the commands act on
    Display *display = nullptr;
    DrawContext *draw = nullptr;  // the drawing the commands change, when there is one

    // The phase fields: P0 and P1 as typed, and the values of each axis.
    std::string p0Text = "0.0", p1Text = "0.0";
    std::array<float, 4> p0Value{}, p1Value{};

    // Correlated displays: flag i when tkName formatted with i is registered.
    std::array<int, 33> tkInterpList{};
    int tkInterpCount = 0;
    int tkSendID = 0;
    std::string statusText;
    // Set while a peer's status is applied: what it changes here is not
    // broadcast, or the peer would copy back this display's older state.
    bool applyingStatus = false;

    std::list<RoiMenu> menuList;
    int menuCount = 0;

    LinkHooks hooks;
};

// The link options; starts the link when asked.
int set_up_wish(DisplayVars &v, LinkState &link, Display *display, Window canvas, int argc, char **argv);
int set_up_wish2(DisplayVars &v, LinkState &link, Display *display, Window canvas);
int tkClose(DisplayVars &v, LinkState &link);
int tkSuspend(const DisplayVars &v, LinkState &link, Display *display);
int tkRestart(const DisplayVars &v, LinkState &link, Display *display);

// The link's script handler: runs the commands of a script in order.
int tk_ipc_proc(DisplayVars &v, LinkState &link, const std::string &script, std::optional<std::string> &result);

// Runs command lines; the reply of the last command goes to reply. A line
// of more words than a command takes is refused naming the file the lines
// come from, when they come from one, and the word limit otherwise.
int execROI(DisplayVars &v, LinkState &link, const std::vector<std::string> &lines, std::string &reply,
            const char *file = nullptr);

// Runs "roi.txt" of the working directory.
int execROIFile(DisplayVars &v, LinkState &link);

int set_up_log(LinkState &link, int argc, char **argv);
int set_up_menu(const DisplayVars &v, LinkState &link, int argc, char **argv);
int remove_menu(LinkState &link, int argc, char **argv);
// The P0 (0) or P1 (1) text of the phasing controls, or the link's own
// when the display shows none; and the same put into both.
std::string getPhaseText(const LinkState &link, int which);
void putPhaseText(LinkState &link, int which, const std::string &text);

int set_up_query(const DisplayVars &v, LinkState &link, int argc, char **argv, std::string &answer);

// The coordinate report of a pixel: "PIX x y", the cell that holds it
// (the newest) with its ROI count, and for each ROI drawn there its ID and
// the point, Hz and ppm of the pixel on its X and Y axes.
int buildROICoord(int x, int y, std::string &out);

// The menu of the highest serial whose graphics cell holds the pixel; null
// when none does.
const RoiMenu *menuAt(const LinkState &link, int x, int y);

// Composes the status of this display and sends it to its correlated
// displays; and applies one received from a peer: 1, with the problem, when
// it carries a value that the display cannot take (nothing is applied).
int updateStatusText(const DisplayVars &v, LinkState &link, int mode);
int updateState(DisplayVars &v, LinkState &link, int argc, char **argv, std::string &problem);

// The local dimension (1..dimCount) matching the sender's axis ('x', 'y',
// 'z' or 'a') by label and FT flag, else by the overlap of ppm ranges above
// one half; 0 without a match.
int getStatusDim(const ViewState &view, int argc, char **argv, char axis);

// An event for the controlling interpreter (the one named exactly tkName):
// "nmrEvent name data", without waiting.
int sendROIEvent(const DisplayVars &v, LinkState &link, int code, const char *data);

// Finds the correlated displays anew; gives their number.
int updateBroadcastList(const DisplayVars &v, LinkState &link);

// Sends a message to every correlated display but this one.
int sendStatusEvent(const DisplayVars &v, LinkState &link, const char *message);

}  // namespace vl::lumsket
