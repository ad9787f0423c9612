// The display's side of the interpreter link: starting, suspending and
// closing it, and its line command language for received scripts and
// "roi.txt".
#pragma once

#include <X11/Xlib.h>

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

}  // namespace vl::lumsket
