// The display's command panel and its pop-ups: the menus of the command
// table, the location, level and phase fields, the hidden auxiliary frame,
// the shared item handlers that tell items apart by their labels, the file
// and calibration pop-ups, the plot, command, information and help pop-ups
// and the four settings windows.
//
// Items are built by the toolkit's panel procedures (display/toolkit/tcl/panel.tcl)
// and the scripts of display/toolkit/tcl/cmdpanel.tcl; every item calls back into
// one CommandPanel through the "lum::" commands registered here, naming
// itself by its label (or its key text).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "display/lumint.h"
#include "display/lumplot.h"
#include "display/notices.h"
#include "display/toolkit/textwin.h"

namespace vl::lumsket {

class ProcessingSession;

// What a directory listing shows in the file pop-up.
struct DirLists {
    std::vector<std::string> files, templates, dirs;
    std::string fileHeading, templateHeading, dirHeading;
};

// The three headings for the counts of a listing (the directory count
// includes "." and "..").
std::string fileHeading(int count);
std::string templateHeading(int count);
std::string dirHeading(int rows);

// The unit name of a units choice index: "Pts" for 0, 10, 11 and any other.
std::string unitName(int index);
// The index that a units choice shows for a unit name ("Pts" for others).
int unitIndex(const std::string &name);

// A header's calibration for one axis, from its size, point, new ppm
// value, spectral width and observe frequency: the origin in Hz.
double calOrigin(int size, int point, double ppm, double sw, double obs);

// Copies the calibration (origin, observe frequency, centre and spectral
// width, and label) of all four dimensions of `calHdr` into the header of
// the data file at the path, keeping the file's byte order. The file must
// hold a readable header and be of the size that header describes, else
// nothing is written. The header is written in one piece after every
// check; when the write fails the old header is put back. 0, else non-zero
// with the reason in `error`.
int writeCalibration(const std::string &path, const float *calHdr, std::string &error);

// The file names of a data set's files for a calibration: the input name
// filled with each plane (one number field: the Z planes, or the A planes
// of 4D data; two: A then Z), or the name alone.
std::vector<std::string> calibrationFiles(const std::string &inName, int fmtCount, int effectiveDimCount, int zSize,
                                          int aSize);

// The double-click rule of the file pop-up's lists.
struct ListClicks {
    std::string lastText = "no match", lastList;
    long long lastMs = -1000000000;
    // Whether a selection of the text in the list at the time (ms) is a
    // double click; the remembered selection becomes this one.
    bool select(const std::string &list, const std::string &text, long long ms, int dblClickTime);
};

// What an entry of the function table (the macro table) gives: the lines
// for the processing-macro editor, the help lines (those after the entry's
// "?" line) for the help window, whether the entry ended at the next entry
// (the help window then shows its start), and the "@" files that could not
// be read. `first` is the line after the entry's own "#" or ">" line.
struct FuncEntryText {
    std::string macro, help;
    bool scrollHelp = false;
    std::vector<std::string> unreadable;
};
FuncEntryText funcEntryText(const std::vector<std::string> &table, size_t first, const std::string &textDir);

// The csh header of a processing macro: the phases of the four axes and the
// input name as the input and output names.
std::string macroHeader(const std::array<float, 4> &p0, const std::array<float, 4> &p1, const std::string &inName);

// Puts an entry of the function table into the processing-macro editor (a
// Tk text at `editor`) and the help window; `first` 0 is the item "Macro
// Header". An error notice when the text cannot go in. 0.
int func_parse2(Interaction &in, const std::vector<std::string> &table, size_t first, const std::string &editor);

// Defines the information and help pop-ups (text windows; none with the
// alternative text editor). The information window's text path goes into
// the services once it is built.
void defineTextPopups(tk::Popups &popups, tk::TextWindows &windows, DisplayServices &services);

class CommandPanel {
public:
    CommandPanel(Interaction &in, PlotState &plot, ProcessingSession *session)
        : in_(in), plot_(plot), session_(session) {}

    // Builds the command panel above the canvas at `before` (a Tk path),
    // the auxiliary frame, and defines the pop-ups; installs the bodies of
    // the commands that open them. 0, or 1 when the toolkit failed.
    int set_up_panel(const std::string &before);

    // Fields to settings and back.
    void pullLevels();
    void pushLevels();
    void pushLocation();
    // The limits pop-up's fields from the zoom region, once it is built.
    void pushLimits();

    // The shared item handlers, by label (or key text).
    int toggle_proc(const std::string &label, int value);
    int num_item_proc(const std::string &label, const std::string &value);
    int text_item_proc(const std::string &label, const std::string &text, const std::string &key = "");
    int key_item_proc(const std::string &key, const std::string &text);
    int list_proc(const std::string &list, const std::string &text, long long ms);
    int butt_parse(const std::string &label);

    // The file pop-up.
    int set_file_popup();
    int toggleFileSelectPopup(int select);
    int updateDir();
    int changeDir();
    int file_parse(const std::string &label);
    // The calibration pop-up.
    int updateCal(int axis);
    int applyCal();
    int saveCal();
    int cal_parse(const std::string &label);
    // The command pop-ups and the settings windows.
    int plot_parse(const std::string &label);
    int execPipeCmnd();
    int sys_parse(const std::string &label);
    int limits_parse(const std::string &label);

    // A Tcl variable of an item, by label.
    std::string field(const std::string &label) const;
    void setField(const std::string &label, const std::string &value);

    // The first value of -size (0: none): the rows wrap to it.
    int userWidth = 0;
    int doDirUpdate = 0, dirUpdateCount = 0, file_select_mode = 0, filePopupSelectFlag = 0;
    int zField = 3, aField = 2;
    std::string listDir = ".", cwdName;
    std::vector<std::string> changedFiles;  // by the last calibration save

private:
    void registerCommands();
    void definePopups();
    void installCommands();
    bool eval(const std::string &script);
    void redraw1D(const std::function<void()> &change, bool clearMargins = true);
    void readLimits(LimitFields &f) const;
    void writeLimits(const LimitFields &f);
    int readAndDraw(bool draw);

    Interaction &in_;
    PlotState &plot_;
    ProcessingSession *session_;
    ListClicks clicks_;
    LimitFields limits_;
};

}  // namespace vl::lumsket
