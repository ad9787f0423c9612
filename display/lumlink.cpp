// The display's link and command language.
#include "display/lumlink.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/cmndargs.h"
#include "core/text2argv.h"
#include "display/tkcmnd.h"
#include "display/tkipc.h"
#include "format/fdatap.h"

namespace vl::lumsket {

namespace {

// Errors the user must see; echoed on standard error.
void showError(const char *text) { fprintf(stderr, "%s\n", text); }

void closeLog(LinkState &link) {
    if (link.roiLogUnit && link.roiLogUnit != stderr) fclose(link.roiLogUnit);
    link.roiLogUnit = nullptr;
}

// A "*" or missing word leaves the value unchanged.
bool given(int argc, char **argv, int n) { return n < argc && strcmp(argv[n], "*") != 0; }

std::string formatG(double value) {
    char text[64];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

enum class Verb { Done, Failed, Exit };

// One command's verb; sets the reply.
Verb runVerb(DisplayVars &v, LinkState &link, int argc, char **argv, int lineNumber, std::string &reply) {
    const char *verb = argv[0];
    char message[1200];
    auto is = [&](const char *name) { return strcasecmp(verb, name) == 0; };
    if (is("exit")) return Verb::Exit;
    if (is("listen")) return Verb::Done;
    if (is("log")) {
        if (set_up_log(link, argc, argv) == 0) return Verb::Done;
        snprintf(message, sizeof message, "Error setting log option near line %d.", lineNumber);
        showError(message);
        return Verb::Failed;
    }
    if (is("getCont")) {
        reply = std::to_string(v.plusLevels) + " " + std::to_string(v.minusLevels);
        return Verb::Done;
    }
    if (is("setCont")) {
        if (given(argc, argv, 1)) v.plusLevels = atoi(argv[1]);
        if (given(argc, argv, 2)) v.minusLevels = atoi(argv[2]);
        return Verb::Done;
    }
    if (is("getHi")) {
        reply = formatG(v.firstHi) + " " + formatG(v.lastHi) + " " + formatG(v.levelFactor);
        return Verb::Done;
    }
    if (is("setHi")) {
        if (given(argc, argv, 1)) v.firstHi = static_cast<float>(atof(argv[1]));
        if (given(argc, argv, 2)) v.lastHi = static_cast<float>(atof(argv[2]));
        if (given(argc, argv, 3)) v.levelFactor = static_cast<float>(atof(argv[3]));
        return Verb::Done;
    }
    if (is("getZoom") && link.view) {
        const ViewState &view = *link.view;
        const float *hdr = view.fdata.data();
        const bool swapAxes = (view.transposed ^ v.drawTransposed) != 0;
        struct Group {
            int dim, first, last;
        };
        const Group x = {1, view.izX1, view.izX3}, y = {2, view.izY1, view.izY3};
        const Group shown[2] = {swapAxes ? y : x, swapAxes ? x : y};
        char text[256];
        reply = std::to_string(view.dimCount);
        for (int d = 0; d < view.dimCount && d < 4; d++) {
            if (d < 2) {
                snprintf(text, sizeof text, " %s %d %d", getParmStr(hdr, NDLABEL, shown[d].dim), shown[d].first,
                         shown[d].last);
            } else {
                snprintf(text, sizeof text, " %s %d", getParmStr(hdr, NDLABEL, d + 1), d == 2 ? v.zPlane : v.aPlane);
            }
            reply += text;
        }
        return Verb::Done;
    }
    if (is("getLoc") && link.view) {
        char text[128];
        snprintf(text, sizeof text, "%d %d %d %d", link.view->currentXLoc, link.view->currentYLoc, v.zPlane, v.aPlane);
        reply = text;
        return Verb::Done;
    }
    if (is("getFile")) {
        reply = v.dirName + " " + v.fileName;
        return Verb::Done;
    }
    if (is("setFile")) {
        if (given(argc, argv, 1)) v.dirName = argv[1];
        if (given(argc, argv, 2)) v.fileName = argv[2];
        return Verb::Done;
    }
    snprintf(message, sizeof message, "Error interpreting command near line %d:\n%s: command not available.",
             lineNumber, verb);
    showError(message);
    return Verb::Failed;
}

}  // namespace

int set_up_wish(DisplayVars &v, LinkState &link, Display *display, Window canvas, int argc, char **argv) {
    bool start = false;
    if (int at = flagLoc(argc, argv, "-tk")) {
        start = true;
        if (at + 1 < argc && !isFlag(argv[at + 1])) v.tkName = getNthArg(argc, argv, at + 1);
    }
    if (flagLoc(argc, argv, "-broadcast")) {
        v.broadcastFlag = 1;
        start = true;
    }
    if (flagLoc(argc, argv, "-nobroadcast")) v.broadcastFlag = 0;
    if (start) {
        if (v.verbose) fprintf(stderr, "Initializing Tk IPC with %s.\n", v.tkName.c_str());
        set_up_wish2(v, link, display, canvas);
    }
    intArgD(argc, argv, "-group", &v.broadcastGroup);
    return 0;
}

int set_up_wish2(DisplayVars &v, LinkState &link, Display *display, Window canvas) {
    if (v.debugFlag) fprintf(stderr, "Setting Tk IPC communication.\n");
    char cwd[1024];
    link.cwdName = getcwd(cwd, sizeof cwd) ? cwd : ".";
    link.tkCommWin = canvas;
    link.display = display;
    link.interpName.clear();
    link.tkInterpList.fill(0);
    link.tkInterpCount = 0;
    link.tkInterpLoc = 0;
    if (openTkIPC(v.tkName.c_str(), display, canvas, &link.tkInterpLoc, &link.interpName, v.debugFlag)) {
        fprintf(stderr, "Error initializing Tk IPC.\n");
    } else {
        link.tkIPCActive = 1;
        if (v.verbose) fprintf(stderr, "Started Tk IPC %s, Window %lx.\n", link.interpName.c_str(), canvas);
        tkRestart(v, link, display);
    }
    if (v.debugFlag) fprintf(stderr, "Done setting Tk/Tcl communication.\n");
    return 0;
}

int tkClose(DisplayVars &v, LinkState &link) {
    if (link.tkIPCActive) {
        if (v.verbose) fprintf(stderr, "Closing Tk IPC ...\n");
        closeTkIPC();
        if (v.verbose) fprintf(stderr, "Tk IPC Close Done.\n");
        v.broadcastFlag = 0;
        link.tkIPCActive = 0;
    } else if (v.verbose) {
        fprintf(stderr, "TkClose: Tk IPC is not active.\n");
    }
    return 0;
}

int tkSuspend(const DisplayVars &v, LinkState &link, Display *display) {
    link.tkSuspendFlag = 1;
    if (link.tkIPCActive) {
        if (v.verbose) fprintf(stderr, "Suspending TCL communication.\n");
        XWindowAttributes attributes;
        XGetWindowAttributes(display, link.tkCommWin, &attributes);
        XSelectInput(display, link.tkCommWin, attributes.your_event_mask & ~PropertyChangeMask);
    }
    return 0;
}

int tkRestart(const DisplayVars &v, LinkState &link, Display *display) {
    link.tkSuspendFlag = 0;
    if (v.verbose) fprintf(stderr, "Restarting TCL communication.\n");
    if (link.tkCommWin) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, link.tkCommWin, &attributes);
        XSelectInput(display, link.tkCommWin, attributes.your_event_mask | PropertyChangeMask);
        XFlush(display);
    }
    return 0;
}

int tk_ipc_proc(DisplayVars &v, LinkState &link, const std::string &script, std::optional<std::string> &result) {
    if (v.verbose) fprintf(stderr, "%s Got Tk IPC:\n", v.progName.c_str());
    std::string reply = "okay";
    int status = 0, number = 0;
    for (const auto &command : splitScript(script)) {
        if (v.verbose) fprintf(stderr, " %d. %s\n", ++number, command.c_str());
        status = execROI(v, link, {command}, reply);
    }
    result = reply;
    return status;
}

int execROI(DisplayVars &v, LinkState &link, const std::vector<std::string> &lines, std::string &reply) {
    reply = "okay";
    // The splitter works in place on its own copies of the lines.
    std::vector<std::string> texts = lines;
    std::vector<char *> pointers;
    for (auto &text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    char **next = pointers.data();
    int status = 0;
    while (*next) {
        const int lineNumber = static_cast<int>(next - pointers.data()) + 1;
        int argc = 0;
        char **argv = nullptr;
        char **after = nullptr;
        if (text2argv(next, &argc, &argv, &after) != 0) {
            char message[64];
            snprintf(message, sizeof message, "Error parsing roi.txt near line %d.", lineNumber);
            showError(message);
            status = 1;
            break;
        }
        next = after && after != next ? after : next + 1;
        send_to_log(argc, argv, link.roiLogUnit, "< ");
        if (argc == 0 || argv[0][0] == '#') continue;
        Verb result = runVerb(v, link, argc, argv, lineNumber, reply);
        if (result == Verb::Exit) {
            status = 0;
            break;
        }
        status = result == Verb::Failed ? 1 : 0;
        if (status) break;
    }
    text2argvFree();
    return status;
}

int execROIFile(DisplayVars &v, LinkState &link) {
    std::ifstream in("roi.txt");
    if (!in) {
        fprintf(stderr, "Error reading ROI file %s\n", "roi.txt");
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string reply;
    execROI(v, link, lines, reply);
    return 0;
}

int set_up_log(LinkState &link, int argc, char **argv) {
    link.roiLogName.clear();
    if (flagLoc(argc, argv, "-help")) {
        fprintf(stderr, "%s: Set or Change ROI Logging Options.\n", argv[0]);
        fprintf(stderr, " -out outName  Turn Logging to File ON.\n");
        fprintf(stderr, " -on           Turn Logging to Standard Error ON.\n");
        fprintf(stderr, " -off          Turn Logging OFF.\n");
        fprintf(stderr, " -verb         Show Current Logging Options.\n");
        return 0;
    }
    if (flagLoc(argc, argv, "-off")) {
        closeLog(link);
        link.roiLogName = "None";
    }
    if (flagLoc(argc, argv, "-on")) {
        closeLog(link);
        link.roiLogName = "Standard Error";
        link.roiLogUnit = stderr;
    }
    if (int at = flagLoc(argc, argv, "-out"); at && at + 1 < argc) {
        link.roiLogName = argv[at + 1];
        closeLog(link);
        link.roiLogUnit = fopen(link.roiLogName.c_str(), flagLoc(argc, argv, "-append") ? "a" : "w");
        if (!link.roiLogUnit) return 1;
    }
    if (flagLoc(argc, argv, "-verb")) {
        if (!link.roiLogUnit)
            fprintf(stderr, "Logging is OFF.\n");
        else if (link.roiLogUnit == stderr)
            fprintf(stderr, "Logging to Standard Error ON.\n");
        else
            fprintf(stderr, "Logging to Text File %s ON.\n", link.roiLogName.c_str());
    }
    return 0;
}

int sendROIEvent(const DisplayVars &v, LinkState &link, int code, const char *data) {
    if (!link.tkIPCActive) return 0;
    if (v.debugFlag) fprintf(stderr, "Sending ROI event.\n");
    const char *name = getROIEventName(code);
    const std::string text = std::string(name) + " " + (data ? data : "");
    send_to_log2(("> " + text).c_str(), link.roiLogUnit);
    if (v.verbose) fprintf(stderr, "%s: %s\n", v.progName.c_str(), text.c_str());
    sendTkIPC(v.tkName.c_str(), ("nmrEvent " + text).c_str(), nullptr, link.tkTimeOut);
    if (v.debugFlag) fprintf(stderr, "Done sending ROI event.\n");
    return 0;
}

int updateBroadcastList(const DisplayVars &v, LinkState &link) {
    if (!v.broadcastFlag || !link.tkIPCActive) return 0;
    if (v.verbose) fprintf(stderr, "Updating Broadcast List ...\n");
    link.tkInterpList.fill(0);
    link.tkInterpCount = 0;
    std::vector<std::string> names;
    if (getTkIPCList(link.display, &names, link.interpName.c_str(), 0) != 0) {
        fprintf(stderr, "Error Listing Tk Interpreters.\n");
        return 0;
    }
    for (int i = 1; i <= tkipc::MAX_TRIES; i++) {
        const std::string peer = tkipc::formatNamePattern(v.tkName, i);
        if (std::find(names.begin(), names.end(), peer) == names.end()) continue;
        link.tkInterpList[i] = 1;
        link.tkInterpCount++;
    }
    return link.tkInterpCount;
}

int sendStatusEvent(const DisplayVars &v, LinkState &link, const char *message) {
    for (int i = 1; i <= tkipc::MAX_TRIES; i++) {
        if (i == link.tkInterpLoc || !link.tkInterpList[i]) continue;
        sendTkIPC(tkipc::formatNamePattern(v.tkName, i).c_str(), message, nullptr, 0);
    }
    return 0;
}

}  // namespace vl::lumsket
