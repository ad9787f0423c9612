// The display's side of the interpreter link: starting, suspending and
// closing it, and its line command language for received scripts and
// "roi.txt".
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "display/lumdata.h"
#include "display/lumvars.h"

namespace vl::lumsket {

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

    // Correlated displays: flag i when tkName formatted with i is registered.
    std::array<int, 33> tkInterpList{};
    int tkInterpCount = 0;
};

// The link options; starts the link when asked.
int set_up_wish(DisplayVars &v, LinkState &link, Display *display, Window canvas, int argc, char **argv);
int set_up_wish2(DisplayVars &v, LinkState &link, Display *display, Window canvas);
int tkClose(DisplayVars &v, LinkState &link);
int tkSuspend(const DisplayVars &v, LinkState &link, Display *display);
int tkRestart(const DisplayVars &v, LinkState &link, Display *display);

// The link's script handler: runs the commands of a script in order.
int tk_ipc_proc(DisplayVars &v, LinkState &link, const std::string &script, std::optional<std::string> &result);

// Runs command lines; the reply of the last command goes to reply.
int execROI(DisplayVars &v, LinkState &link, const std::vector<std::string> &lines, std::string &reply);

// Runs "roi.txt" of the working directory.
int execROIFile(DisplayVars &v, LinkState &link);

int set_up_log(LinkState &link, int argc, char **argv);

// An event for the controlling interpreter (the one named exactly tkName):
// "nmrEvent name data", without waiting.
int sendROIEvent(const DisplayVars &v, LinkState &link, int code, const char *data);

// Finds the correlated displays anew; gives their number.
int updateBroadcastList(const DisplayVars &v, LinkState &link);

// Sends a message to every correlated display but this one.
int sendStatusEvent(const DisplayVars &v, LinkState &link, const char *message);

}  // namespace vl::lumsket
