// kemprodel: runs one shell script on every host of a server list at once,
// through the remote shell, and shows each host's output in its own bordered
// part of a full-screen terminal display, optionally copying it to a log
// file per host. It ends when none of the commands it started is left.
#include <curses.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/servlist.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/pipeopen.h"

using namespace vl;
using serverlist::ServerInfo;

namespace {

constexpr int SLOTS = serverlist::MAX_SERVERS;
constexpr size_t LINE_LIMIT = 1023;
constexpr int DEFAULT_DELAY = 1100000;

struct Settings {
    char serverList[LINE_LIMIT + 1] = "";
    char script[LINE_LIMIT + 1] = "";
    char remoteShell[LINE_LIMIT + 1] = "rsh";
    char path[LINE_LIMIT + 1] = "";
    int delay = DEFAULT_DELAY;
    int log = 0;
};

// The one run of the program: every exit goes through shutDown, which must
// reach the pipes, the logs and the display wherever it is called from.
struct Run {
    ServerInfo servers[SLOTS];
    int count = 0;
    FILE *pipes[SLOTS] = {};
    FILE *logs[SLOTS] = {};
    WINDOW *frames[SLOTS] = {};
    WINDOW *windows[SLOTS] = {};
    bool ended[SLOTS] = {};
    SCREEN *screen = nullptr;
    int winHeight = 0;
    bool noneLeft = false;
    // What was written into the display, shown again on standard error when
    // the run fails: the display is gone by then.
    std::string shownMessages;
};
Run run;

void sendMsg(const char *format, ...) __attribute__((format(printf, 1, 2)));
void sendMsg(const char *format, ...) {
    char text[LINE_LIMIT + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (run.screen) {
        waddstr(stdscr, text);
        wrefresh(stdscr);
        run.shownMessages += text;
    } else {
        fputs(text, stderr);
        fflush(stderr);
    }
}

void shutDownScreen() {
    if (!run.screen) return;
    move(LINES - 1, 0);
    refresh();
    endwin();
    delscreen(run.screen);
    run.screen = nullptr;
}

[[noreturn]] void shutDown(int status) {
    for (int i = 0; i < SLOTS; i++) {
        if (run.pipes[i]) pclose(run.pipes[i]);
        if (run.logs[i]) fclose(run.logs[i]);
        run.pipes[i] = run.logs[i] = nullptr;
    }
    serverlist::freeServers(run.servers, run.count);
    shutDownScreen();
    if (status != 0) fputs(run.shownMessages.c_str(), stderr);
    sendMsg("\n");
    exit(status);
}

void showUsage(const char *program) {
    sendMsg("Kemprodel: Remote Execution of Vorlund shells:\n %s", program);
    sendMsg(" -par sListName -sh scriptName\n");
    sendMsg("Arguments:\n");
    sendMsg(" -par  sListName          Server List File Name.\n");
    sendMsg(" -sh   scriptName         Shell Script Name.\n");
    sendMsg(" -rsh  shellName   [rsh]  Remote Shell Name.\n");
    sendMsg(" -path pathName    [$cwd] Path Name.\n");
    sendMsg(" -to   uSecDelay   [1e6]  Delay Time.\n");
    sendMsg(" -log                     Save Output to Logfile.\n");
}

int getparams(int argc, char **argv, Settings &s) {
    if (!getcwd(s.path, sizeof s.path)) {
        sendMsg("Kemprodel Error extracting working dir.\n");
        return 1;
    }
    if (argc < 2 || flagLoc(argc, argv, "-help")) {
        showUsage(argv[0]);
        return 1;
    }
    // The argument library refuses a name too long for its buffer.
    const struct {
        const char *flag;
        char *value;
    } names[] = {{"-par", s.serverList}, {"-sh", s.script}, {"-rsh", s.remoteShell}, {"-path", s.path}};
    for (const auto &n : names)
        if (flagLoc(argc, argv, n.flag) && !strArgD(argc, argv, n.flag, n.value)) return 1;
    intArgD(argc, argv, "-to", &s.delay);
    logArgD(argc, argv, "-log", &s.log);
    if (!flagLoc(argc, argv, "-sh") || !flagLoc(argc, argv, "-par")) {
        sendMsg("Kemprodel Error: missing file name arguments.\n");
        return 1;
    }
    return 0;
}

// One bordered area per slot, as many as the screen holds; the slots beyond
// share the last output window, whose first line lists their hosts.
int setUpScreen() {
    run.screen = newterm(nullptr, stdout, stdin);
    if (!run.screen) {
        fprintf(stderr, "Kemprodel Error: no terminal display.\n");
        return 1;
    }
    clear();
    refresh();
    run.winHeight = (LINES - 1) / run.count;
    if (run.winHeight < 5) run.winHeight = 4;

    std::string overflow;
    WINDOW *last = stdscr;
    int top = 0;
    for (int i = 0; i < run.count; i++) {
        const ServerInfo &server = run.servers[i];
        const int bottom = top + run.winHeight - 1;
        if (bottom < LINES) {
            WINDOW *frame = newwin(run.winHeight, COLS, top, 0);
            wborder(frame, '|', '|', '-', '-', 0, 0, 0, 0);
            mvwprintw(frame, 0, 0, "%s %d: ", server.hostName, server.cpu);
            wrefresh(frame);
            WINDOW *window = newwin(run.winHeight - 2, COLS - 3, top + 1, 2);
            scrollok(window, TRUE);
            run.frames[i] = frame;
            run.windows[i] = last = window;
            top = bottom + 1;
            continue;
        }
        const std::string name = std::string(server.hostName) + ": ";
        if (overflow.size() + name.size() <= LINE_LIMIT) overflow += name;
        run.windows[i] = last;
    }
    if (!overflow.empty()) {
        waddstr(last, overflow.c_str());
        wrefresh(last);
    }
    return 0;
}

std::string remoteRun(const Settings &s, const ServerInfo &server, const std::string &remoteCommand) {
    return shQuote(s.remoteShell) + " " + shQuote(server.hostName) + " -n " + shQuote(remoteCommand) + " 2>&1";
}

// The command line of a slot: the script run in the working directory on
// its host, by sh or by the slot's own command; a command that begins with
// "!" runs here. Every word but the slot's own command is quoted for the
// shell that reads it.
std::string slotCommand(const Settings &s, const ServerInfo &server) {
    const std::string cpu = std::to_string(server.cpu);
    const std::string cd = "cd " + shQuote(s.path) + "; ";
    if (!server.command) return remoteRun(s, server, cd + "sh " + shQuote(s.script) + " " + cpu + "; sleep 4");
    if (server.command[0] == '!')
        return std::string(server.command + 1) + " " + shQuote(s.script) + " " + shQuote(s.path) + " " +
               shQuote(server.hostName) + " " + cpu + " 2>&1";
    return remoteRun(s, server, cd + server.command + " " + shQuote(s.script) + " " + cpu);
}

int startShell(const Settings &s, int i) {
    const ServerInfo &server = run.servers[i];
    if (!isHostWord(server.hostName)) {
        sendMsg("Kemprodel Error: bad host name %s\n", server.hostName);
        return 1;
    }
    if (s.log) {
        char name[LINE_LIMIT + 1];
        snprintf(name, sizeof name, "%s.%d.log", server.hostName, server.cpu);
        if (!(run.logs[i] = fopen(name, "w"))) {
            sendMsg("Kemprodel Log Error: ");
            sendMsg("%s", name);
            sendMsg("\n");
            return 1;
        }
    }
    const std::string line = slotCommand(s, server);
    if (line.size() > LINE_LIMIT) {
        sendMsg("Kemprodel Error: command for host %s longer than %zu characters.\n", server.hostName, LINE_LIMIT);
        return 1;
    }
    fflush(nullptr);
    if (!(run.pipes[i] = popen(line.c_str(), "r"))) {
        sendMsg("Kemprodel Error: ");
        sendMsg("%s", line.c_str());
        sendMsg("\n");
        return 1;
    }
    if (run.logs[i]) fprintf(run.logs[i], "Command: %s\n", line.c_str());
    return 0;
}

// One piece of a slot's output: up to and including the first line end, or
// 1023 characters, or what came before the end of the stream (empty after
// it). Blocks until a character or the end arrives.
size_t rdChars(int i, char *piece) {
    size_t n = 0;
    if (!run.ended[i]) {
        for (int c; n < LINE_LIMIT && (c = getc(run.pipes[i])) != EOF;) {
            piece[n++] = static_cast<char>(c);
            if (c == '\n' || c == '\r') break;
        }
        if (n == 0) run.ended[i] = true;
    }
    piece[n] = '\0';
    return n;
}

void wrChars(int i, const char *piece) {
    if (run.screen) {
        WINDOW *window = run.windows[i];
        if (piece[0] == '\n') {
            int y, x;
            getyx(window, y, x);
            (void)x;
            if (y + 1 < getmaxy(window))
                wmove(window, y + 1, 0);
            else {
                scroll(window);
                wmove(window, y, 0);
            }
            piece++;
        }
        waddstr(window, piece);
        // Every part of the screen is drawn again: the areas lie side by side
        // and a shared window may have scrolled.
        touchwin(stdscr);
        wnoutrefresh(stdscr);
        for (int k = 0; k < run.count; k++)
            for (WINDOW *w : {run.frames[k], run.windows[k]})
                if (w && w != stdscr) {
                    touchwin(w);
                    wnoutrefresh(w);
                }
        doupdate();
    } else {
        fputs(piece, stderr);
        fflush(stderr);
    }
    if (run.logs[i]) {
        fputs(piece, run.logs[i]);
        fflush(run.logs[i]);
    }
}

// Whether a started command may still be running: only the second check in
// a row that finds no child process says that none is.
bool shellRunning() {
    int status;
    const pid_t found = waitpid(-1, &status, WNOHANG);
    if (found < 0 && errno == ECHILD) {
        if (run.noneLeft) return false;
        run.noneLeft = true;
        return true;
    }
    run.noneLeft = false;
    return true;
}

// One piece from every slot in turn.
void readPass() {
    char piece[LINE_LIMIT + 1];
    for (int i = 0; i < run.count; i++)
        if (rdChars(i, piece) > 0) wrChars(i, piece);
}

}  // namespace

int main(int argc, char **argv) {
    initArgs(argc, argv, 4);
    Settings s;
    if (getparams(argc, argv, s)) {
        sendMsg("Kemprodel Error extracting arguments.\n");
        shutDown(1);
    }
    checkArgs(argc, argv);

    if (int status = serverlist::rdServers(s.serverList, run.servers, SLOTS, &run.count)) {
        sendMsg("Kemprodel Error reading server list.\n");
        shutDown(status);
    }
    if (setUpScreen()) shutDown(1);
    for (int i = 0; i < run.count; i++)
        if (startShell(s, i)) {
            sendMsg("Kemprodel Error starting shell.\n");
            shutDown(1);
        }

    while (shellRunning()) {
        readPass();
        if (s.delay > 0) uSleep(s.delay);
    }
    // What the commands wrote before they ended is still shown and logged.
    bool more = true;
    while (more) {
        more = false;
        for (int i = 0; i < run.count; i++) more = more || !run.ended[i];
        if (more) readPass();
    }
    shutDown(0);
}
