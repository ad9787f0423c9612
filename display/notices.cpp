// The display's pop-up, message and text-output services.
#include "display/notices.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/pipeopen.h"
#include "core/stralloc.h"
#include "display/lumdraw.h"
#include "display/procsess.h"
#include "format/nmrio.h"

namespace vl::lumsket {

namespace {

// Borrowed, not owned, and null until setDisplayServices is called, which is why the functions
// here test it before use.
DisplayServices *services = nullptr;

bool verbose() { return services && services->vars && services->vars->verbose; }

// Whether notices can be shown in windows.
bool windowed() { return services && services->app && services->app->mainWindow(); }

// Needs a non-null app, so callers test windowed() first. They compare the result with 0, which
// stands for the first button.
int modalNotice(const std::vector<std::string> &lines, const std::vector<std::string> &buttons, bool bell) {
    return tk::notice(*services->app, lines, buttons, bell);
}

// Keeps a message while received scripts run; false when none run.
bool keptForLink(const std::string &text) {
    // linkDepth counts the live LinkMessages objects. While it is above zero the text is queued,
    // and the outermost object prints it when it ends.
    if (!services || services->linkDepth == 0) return false;
    services->linkMessages.push_back(text);
    return true;
}

// A notice's text as its lines.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets an empty text still give one empty line. "a\n\nb\n" splits into a, an empty
    // line, b and an empty line, and the loop below drops just the trailing one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

void redrawFocusBox() {
    if (services && services->draw && services->draw->gc) showFocusBox(*services->draw, 2);
}

// The main frame shows as busy while an outside command runs.
void markBusy(bool busy) {
    if (!windowed()) return;
    // The idle tasks are run at once because the caller is about to block on a pipe, when Tk
    // handles no events.
    services->app->eval(busy ? ". configure -cursor watch\nupdate idletasks" : ". configure -cursor {}");
}

// The pop-ups that automatic raising shows, in order.
const char *const raiseOrder[] = {
    "color2d", "set1d",  "set2d", "phase", "apod", "proc", "nmr",           "file",          "cal",          "exec",
    "plot",    "limits", "peak1", "peak2", "info", "help", "extraSettings", "procparmfileR", "procparmfileW"};

// The file whose header or region is listed: the input name with its
// plane fields filled for the plane on show.
std::string currentFile() {
    // Callers must have checked vars and view, as neither is tested here.
    DisplayVars &v = *services->vars;
    ViewState &view = *services->view;
    setFullName(v, view);
    char out[4096];
    const std::string &name = view.inName;
    // Starts as a failure, so a name without plane fields, or one that planeName cannot fill, is
    // returned unchanged. With a single field, four-dimensional data fills it with the A plane and
    // other data with the Z plane.
    int status = 1;
    if (view.fmtCount >= 2)
        status = planeName(out, sizeof out, name.c_str(), v.aPlane, v.zPlane);
    else if (view.fmtCount == 1)
        status = planeName(out, sizeof out, name.c_str(), view.dimCount == 4 ? v.aPlane : v.zPlane, 0);
    return status == 0 ? std::string(out) : name;
}

}  // namespace

// Only the pointer is kept, so the object must outlive its use here, including any LinkMessages
// that holds it.
void setDisplayServices(DisplayServices *s) { services = s; }
DisplayServices *displayServices() { return services; }

// ---- Pop-up frames ----------------------------------------------------------------

int frameOn(const std::string &name) {
    if (verbose()) fprintf(stderr, "Showing Frame %s\n", name.c_str());
    // With this flag set, the info, help and proc frames are replaced by an outside edit command.
    // Other names leave the command empty and go on to the pop-up.
    if (services && services->vars && services->vars->altTextFlag) {
        const DisplayVars &v = *services->vars;
        std::string command;
        if (strcasecmp(name.c_str(), "info") == 0)
            command = v.textEditCmnd + " -info -file " + shQuote(v.infoTextName);
        else if (strcasecmp(name.c_str(), "help") == 0)
            command = v.textEditCmnd + " -helptext -file " + shQuote(v.infoTextName);
        else if (strcasecmp(name.c_str(), "proc") == 0)
            command = v.textEditCmnd + " -proc -file " + shQuote(v.macroName);
        if (!command.empty()) {
            if (verbose()) fprintf(stderr, "Alt Text Edit: %s.\n", command.c_str());
            // Without a sysCall hook the status is 1, so the failure is reported just as for a
            // command that failed. This path is the only one that can return a nonzero value.
            const int status = services->sysCall ? services->sysCall(command, 0) : 1;
            if (status) showError("Error executing command: " + command);
            return status;
        }
    }
    // A frame that cannot be shown is not an error: callers get 0 either way.
    if (!services || !services->popups || !services->popups->show(name, true)) {
        if (verbose()) fprintf(stderr, "Skip Show of NULL Frame %s.\n", name.c_str());
        return 0;
    }
    if (verbose()) {
        const auto g = services->popups->geometry(name);
        fprintf(stderr, "Frame %s status (after map and raise): %d Size: %d %d Position: %d %d\n", name.c_str(),
                services->popups->flag(name), g[0], g[1], g[2], g[3]);
    }
    redrawFocusBox();
    return 0;
}

// Passes false to show where frameOn passes true, ignores its result, and never turns to the
// outside edit command.
int chooserOn(const std::string &name) {
    if (verbose()) fprintf(stderr, " Showing File Chooser %s.\n", name.c_str());
    if (services && services->popups) services->popups->show(name, false);
    redrawFocusBox();
    return 0;
}

int frameOff(const std::string &name) {
    if (services && services->popups) services->popups->hide(name);
    redrawFocusBox();
    return 0;
}

int doAutoRaise() {
    if (!services || !services->vars || !services->vars->autoRaiseFlag || !services->popups) return 0;
    if (verbose()) fprintf(stderr, "Performing Auto-Raise:\n");
    // Goes through frameOn, so with altTextFlag set a flagged info, help or proc entry starts its
    // edit command instead of raising a window.
    for (const char *name : raiseOrder)
        if (services->popups->flag(name)) frameOn(name);
    if (verbose()) fprintf(stderr, "Done with Auto-Raise.\n");
    return 0;
}

// ---- Messages -------------------------------------------------------------------------

int getOkay(const std::string &text, const std::string &firstLabel, const std::string &secondLabel) {
    // When nobody can be asked, because the text is queued or there is no window, the answer is 0,
    // the same as for the second button. Callers therefore go ahead only on a real press of the
    // first.
    if (keptForLink(text)) return 0;
    if (!windowed()) {
        fprintf(stderr, "%s\n", text.c_str());
        return 0;
    }
    return modalNotice(linesOf(text), {firstLabel, secondLabel}, false) == 0 ? 1 : 0;
}

int showError(const std::string &text) {
    if (verbose()) fprintf(stderr, "ShowError: %s\n", text.c_str());
    // Unlike getOkay, a message that was queued or only written to stderr counts as acknowledged
    // and gives 1.
    if (keptForLink(text)) return 1;
    if (!windowed()) {
        fprintf(stderr, "%s\n", text.c_str());
        return 1;
    }
    return modalNotice(linesOf(text), {"Continue"}, true) == 0 ? 1 : 0;
}

int showNotice(const std::string &text) { return showNotice2(text, 0); }

int showNotice2(const std::string &text, int modal) {
    // A notice that is not modal skips the queue for received scripts and returns 0 from
    // printNotice, whereas an acknowledged modal one returns 1.
    if (!modal) return printNotice(text);
    if (keptForLink(text)) return 1;
    if (!windowed()) {
        fprintf(stderr, "%s\n", text.c_str());
        return 1;
    }
    // The answer is saved first, because the pop-ups are raised only after the notice has been
    // closed.
    const int answer = modalNotice(linesOf(text), {"Continue"}, false) == 0 ? 1 : 0;
    doAutoRaise();
    return answer;
}

namespace {

// The notice box stands at the top left of the data area, a cell in from
// its corner, half a cell of margin either side of its line.
int noticeLeft(const DrawContext &c) { return c.dataXMin + c.vars->globalCellX; }

// How many characters of a notice the box can show: as many as fit in the
// data area, or, before there is one, as many as the widest window X has
// pixels.
size_t noticeRoom() {
    const DrawContext *c = services ? services->draw : nullptr;
    if (!c || !c->vars) return 32767;
    // A cell width of zero would divide by zero below.
    const int cw = std::max(c->vars->globalCellX, 1);
    const int right = c->dataXMax > c->dataXMin ? c->dataXMax - 1 : 32767;
    // Mirrors the box width in drawNoticeBox, whose extra cell is the 1 taken off here. With
    // 8-pixel cells and data from 0 to 800, right is 799 and the box starts at 8, so (799 - 8 - 8)
    // / 8 - 1 = 96 characters.
    return static_cast<size_t>(std::max((right - noticeLeft(*c) - 2 * (cw / 2)) / cw - 1, 0));
}

// The notice box, wide enough to cover the notices drawn since the picture
// was made, with as much of the text as it can show.
void drawNoticeBox(const std::string &text) {
    DrawContext *c = services ? services->draw : nullptr;
    if (c && c->gc && c->window && c->vars) {
        const DisplayVars &v = *c->vars;
        const size_t room = noticeRoom();
        const int n = static_cast<int>(std::min(text.size(), room));
        // The width only grows, up to the room there is. After a notice of 40 characters, one of
        // 10 still gets a box 40 wide, so nothing of the longer one shows beside it.
        c->noticeWidth = static_cast<int>(std::min(static_cast<size_t>(std::max(c->noticeWidth, n)), room));
        const int cw = v.globalCellX, ch = v.globalCellY;
        const int x0 = noticeLeft(*c), y0 = c->dataYMin + ch;
        // With 8-pixel cells and a notice width of 40 this is 8 + 8 * 41 = 336 pixels.
        const int width = 2 * (cw / 2) + cw * (c->noticeWidth + 1);
        const int height = 2 * (ch / 3) + ch;
        setForeground(*c, v.eraseColor);
        // XDrawRectangle covers one pixel more than its width and height, while XFillRectangle
        // covers exactly what it is given. The added 1 makes the erased area reach under the
        // outline.
        XFillRectangle(c->display, c->window, c->gc, x0, y0, static_cast<unsigned>(width + 1),
                       static_cast<unsigned>(height + 1));
        setForeground(*c, v.activeColor);
        XDrawRectangle(c->display, c->window, c->gc, x0, y0, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
        setForeground(*c, v.pkLabColor1);
        // X places text by its baseline, hence the cell height added below the top margin. Only
        // the first n characters are drawn, so the text stays inside the box.
        XDrawString(c->display, c->window, c->gc, x0 + cw / 2, y0 + ch / 3 + ch - 1, text.c_str(), n);
    }
}

}  // namespace

int printNotice(const std::string &text) {
    // The full text goes to stderr even without services, and to the window title when there is
    // one. Only the box gets a shortened copy.
    fprintf(stderr, "%s\n", text.c_str());
    if (!services) return 0;
    // A repaint shows the box again: only what it can show is kept.
    services->noticeText = text.substr(0, noticeRoom());
    drawNoticeBox(services->noticeText);
    if (windowed()) {
        // The text is made a list element so that spaces, brackets and dollar signs reach the
        // title as one word and are not evaluated by Tcl.
        Tcl_Obj *title = Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
        Tcl_IncrRefCount(title);
        services->app->eval(std::string("wm title . ") + Tcl_GetString(Tcl_NewListObj(1, &title)));
        Tcl_DecrRefCount(title);
        // Xlib buffers requests, so without the flush the box might not appear until later output.
        XFlush(services->app->display());
    }
    return 0;
}

int printNoticeAgain() {
    // Redraws only the box, from the kept text, and writes nothing to stderr or the title again.
    if (!services || services->noticeText.empty()) return 0;
    drawNoticeBox(services->noticeText);
    if (services->draw && services->draw->display) XFlush(services->draw->display);
    return 0;
}

// Remembers the services in force now, so the destructor lowers the same counter even if
// setDisplayServices has been called in between.
LinkMessages::LinkMessages() : held_(services) {
    if (held_) held_->linkDepth++;
}

LinkMessages::~LinkMessages() {
    // Objects may be nested; only the end of the outermost one, which brings the depth to 0,
    // prints the queue.
    if (!held_ || --held_->linkDepth > 0) return;
    std::vector<std::string> kept;
    // The swap empties the shared queue before printing starts, so no message is printed twice.
    kept.swap(held_->linkMessages);
    // The box holds one line.
    for (std::string &text : kept) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // Trailing newlines are gone by now, so they do not turn into blanks: "a\nb\n" becomes "a
        // b". Each message replaces the one before in the box, so the last stays on show, while
        // stderr has them all.
        std::replace(text.begin(), text.end(), '\n', ' ');
        printNotice(text);
    }
}

// ---- Text output ---------------------------------------------------------------------

int showHeader() {
    if (!services || !services->vars || !services->view) return 0;
    // The name goes into a shell command line as one word, whatever it holds.
    showCmnd("wexmoran " + shQuote(currentFile()) + "; sleep 1");
    return 0;
}

int showStat2D(int x1, int x3, int y1, int y3) {
    if (!services || !services->vars || !services->view) return 0;
    const ViewState &view = *services->view;
    const DisplayVars &v = *services->vars;
    if (view.dimCount < 2) return 0;
    // Must come before the command is built. view is a reference, so inName is read below as this
    // call leaves it.
    setFullName(*services->vars, *services->view);
    char command[8192];
    snprintf(command, sizeof command, "readROI -in %s -ndim 2 -silent -stat -out None -x X_AXIS %d %d -y Y_AXIS %d %d",
             shQuote(view.inName).c_str(), x1, x3, y1, y3);
    std::string text = command;
    // Each dimension above the second adds its plane on show: three dimensions and Z plane 5
    // append " -dz Z_AXIS 5 0".
    if (view.dimCount >= 3) text += " -dz Z_AXIS " + std::to_string(v.zPlane) + " 0";
    if (view.dimCount >= 4) text += " -da A_AXIS " + std::to_string(v.aPlane) + " 0";
    showCmnd(text + "; sleep 1");
    return 0;
}

int showStat1D(int first, int last) {
    if (!services || !services->slices || services->slices->count < 1) return 0;
    // Only the first slice is measured, however many are drawn.
    const SliceRecord &slice = services->slices->list[0];
    markBusy(true);
    const std::string command = services->statProgram + " - 0";
    if (verbose()) fprintf(stderr, "ShowStat1D: %s\n", command.c_str());
    FILE *from = nullptr, *to = nullptr;
    const int pid = pipeOpen(command.c_str(), &from, &to, 1, 1);
    if (pid < 0) {
        markBusy(false);
        fprintf(stderr, "System Message: %s\n", strerror(errno));
        showError("Pipe Error " + std::to_string(pid) + ", command: " + command);
        return -1;
    }
    // Points are counted from 1 and both ends are included. Those outside the slice are sent as 0,
    // so first 0 and last 2 send 0, rdata[0] and rdata[1].
    for (int i = first; i <= last; i++) {
        const float value =
            i >= 1 && static_cast<size_t>(i) <= slice.rdata.size() ? slice.rdata[static_cast<size_t>(i - 1)] : 0.0f;
        fprintf(to, "%f\n", value);
        fflush(to);
    }
    // A line holding character 4 follows the last value, flushed so that the program has it before
    // the reply is read.
    fputc(4, to);
    fputc('\n', to);
    fflush(to);
    // showText leaves the stream open, so closing the pipes and the process stays with this
    // function and must wait until the reply has been read.
    const int status = showText(from);
    pipeClose(pid, from, to);
    markBusy(false);
    if (status) return -1;
    frameOn("info");
    // doAutoRaise shows only pop-ups with a nonzero flag, so setting it lets the information
    // window be raised again after a modal notice.
    if (services->popups) services->popups->setFlag("info", 1);
    return 0;
}

int showCmnd(const std::string &command) {
    if (!services) return -1;
    markBusy(true);
    if (verbose()) fprintf(stderr, "ShowCmnd: %s\n", command.c_str());
    // Flushes all output streams so that text already written comes out ahead of the command's
    // own, and the child does not inherit unwritten buffers.
    fflush(nullptr);
    FILE *stream = popen(command.c_str(), "r");
    if (!stream) {
        showError("Pipe Error: " + command);
        markBusy(false);
        return -1;
    }
    const int status = showText(stream);
    // Waits for the command to end. Its exit status is not looked at: the result depends only on
    // whether its output could be shown.
    pclose(stream);
    markBusy(false);
    if (status) return -1;
    frameOn("info");
    if (services->popups) services->popups->setFlag("info", 1);
    return 0;
}

int showText(FILE *stream) {
    if (!services || !services->vars) return -1;
    DisplayVars &v = *services->vars;
    const std::string inName = services->view ? services->view->inName : "";
    char cwd[4096] = "";
    // After a failure the buffer's contents are undefined, so it is emptied before going into the
    // heading.
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    const std::string heading = std::string("CWD: ") + cwd + " Input: " + inName;

    FILE *file = nullptr;
    // Appends a line to the information window; false when it failed.
    auto insert = [&](const std::string &line) {
        if (!windowed()) return false;
        // Asking for the info frame may fill in infoText, the widget's path, so it is tested again
        // afterwards.
        if (services->infoText.empty() && services->popups) services->popups->frame("info");
        if (services->infoText.empty()) return false;
        Tcl_Interp *interp = services->app->interp();
        // Built as separate words, so brackets or dollar signs in the line are inserted as they
        // stand. The list holds references to its words, and releasing it releases them too.
        Tcl_Obj *words[] = {Tcl_NewStringObj(services->infoText.c_str(), -1), Tcl_NewStringObj("insert", -1),
                            Tcl_NewStringObj("end", -1), Tcl_NewStringObj(line.data(), static_cast<int>(line.size()))};
        Tcl_Obj *command = Tcl_NewListObj(4, words);
        Tcl_IncrRefCount(command);
        const int status = Tcl_EvalObjEx(interp, command, TCL_EVAL_GLOBAL);
        Tcl_DecrRefCount(command);
        if (status == TCL_OK) services->app->eval(services->infoText + " see end");
        return status == TCL_OK;
    };

    if (v.altTextFlag) {
        // Mode "w" replaces the text of the last call, while the window keeps earlier text and
        // adds the new at its end.
        file = fopen(v.infoTextName.c_str(), "w");
        if (!file) {
            showError("Error opening info text file " + v.infoTextName);
            return -1;
        }
        fprintf(file, "\n%s\n", heading.c_str());
    } else if (!insert(heading + "\n")) {
        showError("Error inserting informational text.");
        return -1;
    }

    int count = 0, error = 0;
    TextLineList lines = rdText2(stream, &count, nullptr, v.verbose, &error);
    // The list is freed and the file closed before the error is shown, since this path returns
    // early.
    if (error) {
        freeText(lines);
        if (file) fclose(file);
        showError("Error reading informational text.");
        return -1;
    }
    if (v.verbose) fprintf(stderr, "ShowText: %d lines.\n", count);
    // The list ends with a null pointer, and a null list simply gives no lines.
    for (int i = 0; lines && lines[i]; i++) {
        const std::string line = lines[i];
        // Blank lines are left out of both the file and the window.
        if (line.empty()) continue;
        if (file) {
            fprintf(file, "%s\n", line.c_str());
        } else if (!insert(line + "\n")) {
            showError("Error inserting informational text.");
            break;
        }
    }
    // Closing writes out the buffered text before the callers run frameOn, whose edit command is
    // given this same file name.
    if (file) fclose(file);
    freeText(lines);
    return 0;
}

}  // namespace vl::lumsket
