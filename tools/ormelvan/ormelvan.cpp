// ormelvan: a small message window with a Done button for scripts. It rings
// the bell shortly after it opens (or after -timer seconds, and then
// closes).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/toolkit/tkapp.h"

namespace {

using namespace vl::tk;

// The message buffer holds 1024 bytes: text of up to 1022 characters.
constexpr size_t MAX_MESSAGE = 1022;

bool showHelp(int argc, char **argv) {
    bool asked = argc < 2;
    for (int i = 1; i < argc && !asked; i++) asked = strcmp(argv[i], "-help") == 0;
    if (!asked) return false;
    fprintf(stderr, "Ormelvan: Create a Message Window:\n");
    fprintf(stderr, " %s [Options] [xFlags] messageText\n", argv[0]);
    fprintf(stderr, "Options:\n");
    fprintf(stderr, " -timer t [-1]    Exit After t Seconds.\n");
    fprintf(stderr, " -help            Print Command Line Options.\n");
    return true;
}

struct Settings {
    long beepTime = 0;
    bool exitFlag = false;
    std::string message;
};

void getparams(int argc, char **argv, Settings &s) {
    if (argc < 2) return;
    int first = 1;
    if (strcmp(argv[1], "-timer") == 0) {
        if (argc < 3) return;
        s.beepTime = strtol(argv[2], nullptr, 10);
        s.exitFlag = true;
        first = 3;
    }
    for (int i = first; i < argc; i++) {
        // A word that would take the text past the buffer is left out; later
        // shorter words still fit.
        if (s.message.size() + strlen(argv[i]) + 1 > MAX_MESSAGE) continue;
        s.message += argv[i];
        s.message += ' ';
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (showHelp(argc, argv)) return 0;
    ToolkitFlags flags = takeToolkitFlags(&argc, argv);
    Settings s;
    getparams(argc, argv, s);
    if (argc < 2) return 0;

    const std::string label = argv[0];
    auto app = App::create("ormelvan", flags);
    if (!app) return 1;
    // A server without the default visual's class gets the window in
    // StaticGray.
    if (!app->openFrame(label) && !app->openFrame(label, 0)) return 1;
    App &a = *app;
    a.addCommands({{"ormelvan::done", [&a](const Words &, std::string &) {
                        a.quit();
                        return TCL_OK;
                    }}});
    a.setVar("ormelvan::message", s.message);
    a.source("panel.tcl");
    a.eval(
        "vl::panel .p\n"
        "vl::button .p Done ormelvan::done\n"
        "vl::message .p $ormelvan::message -bold\n"
        "pack .p -fill both\n"
        "wm protocol . WM_DELETE_WINDOW ormelvan::done\n");
    a.setTimer(std::chrono::seconds(s.beepTime) + std::chrono::microseconds(1024), [&a, &s] {
        a.bell(75);
        a.setTimer(std::chrono::microseconds(0), nullptr);
        if (s.exitFlag) a.quit();
    });
    a.mainLoop();
    app.reset();
    return 0;
}
