// zastrova: stops a running shell script together with everything it
// started by signalling the script's process group, on this host or, with a
// server list, on every listed host through the remote shell.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/pipeopen.h"

using namespace vl;

namespace {

constexpr size_t NAME_LIMIT = 1023;
const char *const PS_COMMAND = "/bin/ps -jxww";

struct Settings {
    std::string script;
    std::string serverList;
    int ask = 0;
    int signal = 9;
};

void showUsage(const char *program) {
    fprintf(stderr, "Zastrova: kill process group of a shell script.\n");
    fprintf(stderr, " %s shellScriptName [-sig sigNum] [-ask]\n", program);
    fprintf(stderr, "Optional Arguments:\n");
    fprintf(stderr, " -sig sigNum [9]  Signal Number to Use.\n");
    fprintf(stderr, " -ask             Ask User's permission to kill.\n");
    fprintf(stderr, "Kill Parallel Processes Remotely:\n");
    fprintf(stderr, " -par sList       Server List File of Remote Hosts.\n");
    fprintf(stderr, "Notes:\n");
    fprintf(stderr, " SunOS, SGI, and IBM versions kill process group.\n");
    fprintf(stderr, " ALPHA and HP versions kill parent process.\n");
}

int getparams(int argc, char **argv, Settings &s) {
    if (argc < 2 || flagLoc(argc, argv, "-help")) {
        showUsage(argv[0]);
        return 1;
    }
    s.script = getNthArg(argc, argv, 1);
    intArgD(argc, argv, "-sig", &s.signal);
    logArgD(argc, argv, "-ask", &s.ask);
    if (flagLoc(argc, argv, "-par")) s.serverList = ptrArg(argc, argv, "-par") ? ptrArg(argc, argv, "-par") : "";
    // Names longer than this are refused, never cut to some other name.
    if (s.script.size() > NAME_LIMIT || s.serverList.size() > NAME_LIMIT) {
        fprintf(stderr, "Zastrova Error: name longer than %zu characters.\n", NAME_LIMIT);
        return 1;
    }
    return 0;
}

std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The script's name as a whole word of the command: bounded by blanks or the
// line's ends, or ending a path ("sh /home/x/job.com 1" holds "job.com"),
// never a part of a longer name ("myjob.com", "job.com.bak").
bool holdsWord(const std::string &text, const std::string &name) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool startOk = at == 0 || isBlank(text[at - 1]) || text[at - 1] == '/';
        const size_t end = at + name.size();
        const bool endOk = end == text.size() || isBlank(text[end]);
        if (startOk && endOk) return true;
    }
    return false;
}

// Where the columns of the process table are: the group by its header name
// (its place differs between systems), the command by where its header
// starts (it is the last column and may hold blanks).
struct Columns {
    int group = -1;
    size_t command = 0;
};

bool findColumns(const std::string &header, Columns &c) {
    const std::vector<std::string> names = words(header);
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == "PGID") c.group = static_cast<int>(i);
    for (const char *name : {"COMMAND", "CMD", "ARGS"}) {
        const size_t at = header.find(name);
        if (at != std::string::npos && (at == 0 || isBlank(header[at - 1]))) {
            c.command = at;
            break;
        }
    }
    return c.group >= 0;
}

bool userSaysYes(const std::string &header, const std::string &line) {
    fprintf(stderr, "%s\n%s\n", header.c_str(), line.c_str());
    fprintf(stderr, " Kill this process (y/n)? ");
    fflush(stderr);
    char answer[256];
    if (!fgets(answer, sizeof answer, stdin)) return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

std::string chop(const char *line) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The process group of the first process whose command names the script;
// 0 when there is none. Groups 0 and 1 and this program's own are never
// taken. 0, or 1 after a message.
int getgroup(const Settings &s, const char *program, int *group) {
    *group = 0;
    if (s.script.empty()) return 0;
    FILE *ps = popen(PS_COMMAND, "r");
    if (!ps) {
        fprintf(stderr, "Zastrova Error Executing command:");
        fprintf(stderr, " %s\n", PS_COMMAND);
        return 1;
    }
    char *raw = nullptr;
    size_t capacity = 0;
    Columns columns;
    const std::string header = getline(&raw, &capacity, ps) > 0 ? chop(raw) : "";
    if (!findColumns(header, columns)) {
        fprintf(stderr, "Zastrova Error Interpreting Processes.\n");
        free(raw);
        pclose(ps);
        return 1;
    }
    const int own = static_cast<int>(getpgrp());
    while (*group == 0 && getline(&raw, &capacity, ps) > 0) {
        const std::string line = chop(raw);
        if (line.find(program) != std::string::npos) continue;
        const std::string command = line.size() > columns.command ? line.substr(columns.command) : line;
        if (!holdsWord(command, s.script)) continue;
        const std::vector<std::string> fields = words(line);
        if (static_cast<int>(fields.size()) <= columns.group) continue;
        const int candidate = atoi(fields[columns.group].c_str());
        if (candidate <= 1 || candidate == own) continue;
        if (s.ask && !userSaysYes(header, line)) continue;
        *group = candidate;
    }
    const bool failed = *group == 0 && !feof(ps);
    free(raw);
    pclose(ps);
    if (failed) {
        fprintf(stderr, "Zastrova Error reading the process list.\n");
        return 1;
    }
    return 0;
}

int killgroup(const Settings &s, int group) {
    if (group == 0) return 0;
    fprintf(stderr, "Sending Signal %d to Process Group %d.\n", s.signal, group);
    if (kill(-group, s.signal) != 0) {
        perror("Zastrova Error sending signal");
        return 1;
    }
    return 0;
}

// Runs this program on every host of the list through the remote shell,
// every word quoted for the shell that reads it.
int killremote(const Settings &s, const char *program) {
    FILE *list = fopen(s.serverList.c_str(), "r");
    if (!list) {
        fprintf(stderr, "Zastrova Error Opening Server List %s.", s.serverList.c_str());
        return 1;
    }
    std::string remote = shQuote(program) + " " + shQuote(s.script) + " -sig " + std::to_string(s.signal);
    if (s.ask) remote += " -ask";
    int status = 0;
    char *raw = nullptr;
    size_t capacity = 0;
    while (getline(&raw, &capacity, list) > 0) {
        const std::vector<std::string> fields = words(raw);
        if (fields.empty() || raw[0] == '#') continue;
        const std::string &host = fields[0];
        if (!isHostWord(host)) {
            fprintf(stderr, "Zastrova Error: bad host name %s.\n", host.c_str());
            status = 1;
            continue;
        }
        const std::string command = "rsh " + shQuote(host) + " " + shQuote(remote);
        if (command.size() > NAME_LIMIT) {
            fprintf(stderr, "Zastrova Error: command for host %s longer than %zu characters.\n", host.c_str(),
                    NAME_LIMIT);
            status = 1;
            continue;
        }
        fprintf(stderr, "Host %s\n", host.c_str());
        fflush(nullptr);
        (void)!system(command.c_str());
    }
    // getline ends on a line it cannot hold, or a read error, as it ends at
    // the end of the list: the hosts after it were not reached.
    if (!feof(list)) {
        fprintf(stderr, "Zastrova Error reading server list %s.\n", s.serverList.c_str());
        status = 1;
    }
    free(raw);
    fclose(list);
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    initArgs(argc, argv, 4);
    Settings s;
    if (getparams(argc, argv, s)) {
        fprintf(stderr, "Zastrova Error extracting arguments.\n");
        return 1;
    }
    checkArgs(argc, argv);

    if (!s.serverList.empty()) {
        if (killremote(s, argv[0])) {
            fprintf(stderr, "Zastrova Remote Kill Error.\n");
            return 1;
        }
        return 0;
    }
    int group = 0;
    if (getgroup(s, argv[0], &group)) {
        fprintf(stderr, "Zastrova Error finding shell process.\n");
        return 1;
    }
    return killgroup(s, group);
}
