// The text windows' extras menu.
#include "display/toolkit/extras.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/inquire.h"
#include "core/pipeopen.h"
#include "display/toolkit/textwin.h"
#include "display/toolkit/tkapp.h"
#include "display/toolkit/tkpopup.h"

namespace vl::tk {

namespace {

// Turns a menu file into a Tk menu with nested pull-rights and runs a chosen command as a filter
// over the window's text. buildExtrasMenu compares the file's name and time with those kept in the
// window, and on a change parses the file and evaluates one script that rebuilds the menu. Its
// entries call back through the text windows' Tcl command with the operation "filter", which leads
// to runExtrasCommand.
std::string trimmed(const std::string &text) {
    size_t first = 0, last = text.size();
    while (first < last && isspace(static_cast<unsigned char>(text[first]))) first++;
    while (last > first && isspace(static_cast<unsigned char>(text[last - 1]))) last--;
    return text.substr(first, last - first);
}

}  // namespace

std::string textsw_get_extras_filename() {
    const char *name = getenv("EXTRASMENU");
    if (!name) return "";
    if (!fileExists(name)) {
        fprintf(stderr, "XView Warning: missing %s;\n", name);
        fprintf(stderr, "  Check the EXTRASMENU setting.\n");
        return "";
    }
    return name;
}

std::vector<ExtrasItem> parseExtrasMenu(const std::string &text) {
    std::vector<ExtrasItem> items;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        ExtrasItem item;
        size_t rest = 0;
        if (line[0] == '"') {
            const size_t close = line.find('"', 1);
            if (close == std::string::npos) continue;
            item.label = line.substr(1, close - 1);
            rest = close + 1;
        } else {
            rest = line.find_first_of(" \t");
            item.label = line.substr(0, rest);
        }
        item.command = rest == std::string::npos ? "" : trimmed(line.substr(rest));
        // A line without a command has nothing to run and is dropped. This takes in END standing
        // alone: it is read as a label, so it closes no pull-right.
        if (item.label.empty() || item.command.empty()) continue;
        items.push_back(std::move(item));
    }
    return items;
}

int buildExtrasMenu(TextWindow &window, const std::string &menu) {
    App &app = window.app();
    const std::string name = textsw_get_extras_filename();
    struct stat record;
    if (name.empty() || safe_stat(name.c_str(), &record) != 0) {
        // Forgetting the name and time makes the next call rebuild the menu once the file is back,
        // even if its time is the same as before.
        window.extrasFile.clear();
        window.extrasStamp = -1;
        app.eval(menu + " delete 0 end\n" + menu + " add command -label {No Extras} -state disabled");
        return 1;
    }
    const long long stamp = static_cast<long long>(record.st_mtime);
    if (name == window.extrasFile && stamp == window.extrasStamp) return 0;
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    window.extrasFile = name;
    window.extrasStamp = stamp;

    // Pull-rights nest by their labels; every Tk menu is destroyed with
    // the menu it hangs from.
    std::string script = "foreach m [winfo children " + menu + "] {destroy $m}\n" + menu + " delete 0 end\n";
    std::vector<std::string> open = {menu};
    int serial = 0;
    for (const auto &item : parseExtrasMenu(text.str())) {
        const std::string &current = open.back();
        if (item.command == "MENU") {
            // The serial keeps the paths apart within one build: under ".m" the first pull-right
            // is ".m.x0", and one nested in it ".m.x0.x1".
            const std::string sub = current + ".x" + std::to_string(serial++);
            script += "menu " + sub + " -tearoff 0\n";
            script += current + " add cascade -label " + tclWord(item.label) + " -menu " + sub + "\n";
            open.push_back(sub);
        } else if (item.command == "END") {
            // Closes the innermost pull-right, whatever the label. The menu itself stays at the
            // bottom of the stack, so a surplus END has no effect.
            if (open.size() > 1) open.pop_back();
        } else {
            // Quoted twice: the inner words keep path and command whole when the entry is chosen
            // later, the outer one makes that whole call a single argument of this script.
            script += current + " add command -label " + tclWord(item.label) + " -command " +
                      tclWord("::vl::textwin::op filter " + tclWord(window.path()) + " " + tclWord(item.command)) +
                      "\n";
        }
    }
    app.eval(script);
    return 0;
}

int runExtrasCommand(TextWindow &window, const std::string &command) {
    App &app = window.app();
    const std::string text = window.text();
    std::string selection;
    const bool selected = app.eval("llength [" + text + " tag ranges sel]", &selection) && selection != "0";
    std::string input;
    if (selected) app.eval(text + " get sel.first sel.last", &input);

    FILE *from = nullptr, *to = nullptr;
    const int pid = pipeOpen(command.c_str(), &from, &to, 0, 0);
    if (pid < 0) {
        notice(app, {"Unable to run the extras command:", command}, {"Continue"});
        return 1;
    }
    fwrite(input.data(), 1, input.size(), to);
    // Ends the command's input. A filter such as sort writes nothing before that, and the read
    // below would wait for it without end.
    fclose(to);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, from)) > 0) output.append(buffer, n);
    const int status = pipeClose(pid, from, nullptr);
    // The text has not been touched up to here, so a failed command leaves the selection as it
    // was.
    if (status != 0) {
        notice(app, {"The extras command failed:", command}, {"Continue"});
        return 1;
    }
    std::string script;
    if (selected) script = text + " delete sel.first sel.last\n";
    // With no selection the command had empty input, and its output is just added at the insertion
    // mark.
    script += text + " insert insert " + tclWord(output);
    app.eval(script);
    return 0;
}

}  // namespace vl::tk
