// The display's pop-ups: the file pop-up with its directory lists, the
// calibration pop-up and its write-back into data headers, the hard-copy,
// processing-command, system-command and help pop-ups, and the four
// settings windows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dataio.h"
#include "display/cmdpanel.h"
#include "display/genfile.h"
#include "display/getdirlist.h"
#include "display/lumaxis.h"
#include "display/lumcolor.h"
#include "display/notices.h"
#include "display/procsess.h"
#include "display/slicedraw.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "format/specunit.h"
#include "format/testsize.h"
#include "graphics/paper.h"

namespace vl::lumsket {

namespace {

// Size in bytes of the header block: FDATASIZE values of four bytes each. writeCalibration reads
// and replaces exactly this much at the start of a file.
constexpr int HDR_BYTES = FDATASIZE * 4;

// A text as one Tcl word.
std::string w(const std::string &text) { return tclWord(text); }

// The format must hold exactly one conversion for a double. A result longer than 127 characters is
// cut.
std::string fmt(const char *format, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Leading blanks and tabs are skipped, so "  test.ft2 3D" gives "test.ft2"; a blank text gives an
// empty string. List rows that carry a description after the name are reduced to the name this
// way.
std::string firstWord(const std::string &text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    const size_t end = text.find_first_of(" \t", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Gives an empty string when getcwd fails, for instance when the path does not fit the buffer.
// Callers then fall back to "./" or to the directory name they already have.
std::string currentDir() {
    char buffer[1024];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The order matters, because a unit field holds the entry's index counted from 0: "1" selects Hz.
// Moving an entry would change the meaning of the values that installCommands sets.
const char *const kUnitEntries = "Pts Hz ppm % WN cm mm mic nm WL-nm sec user";

// Colours a pop-up and its items: the window and everything in it.
std::string colourScript(const std::string &path, const std::string &fg, const std::string &bg) {
    return "::lum::colour " + path + " " + fg + " " + bg;
}

}  // namespace

// ---- Headings and calibration arithmetic -------------------------------------------------

std::string fileHeading(int count) {
    return std::to_string(count) + " " + (count == 1 ? "File" : "Files") + ". " + " Double-Click to Read 1D/2D:";
}
std::string templateHeading(int count) {
    return std::to_string(count) + " " + (count == 1 ? "Template" : "Templates") + ". " +
           " Double-Click to Read 3D/4D:";
}
// The rows for the original and the parent directory are not counted, so 3 rows read as "1
// Directory" and 5 rows as "3 Directories".
std::string dirHeading(int rows) {
    return std::to_string(rows - 2) + " " + (rows == 3 ? "Directory" : "Directories") + ". " +
           " Double-Click for New Lists:";
}

// Gives the frequency in Hz of the last point, found by stepping down from the known point. With
// size 1024, point 513, 4.7 ppm, a width of 8000 Hz and 500 MHz, it is 2350 - 8000 * 511 / 1024 =
// -1642.1875. A size below 1 would mean dividing by zero or less, so the point's own frequency is
// returned.
double calOrigin(int size, int point, double ppm, double sw, double obs) {
    if (size < 1) return ppm * obs;
    return ppm * obs - sw * static_cast<double>(size - point) / static_cast<double>(size);
}

// Lists the files that make up the data on show, in the order in which saveCal writes them.
// fmtCount is the number of plane numbers in the name: none gives the name itself, one a single
// run, and two a run over both sizes.
std::vector<std::string> calibrationFiles(const std::string &inName, int fmtCount, int effectiveDimCount, int zSize,
                                          int aSize) {
    std::vector<std::string> names;
    char out[4096];
    auto add = [&](long first, long second) {
        // A name that planeName reports as failed is left out of the list.
        if (planeName(out, sizeof out, inName.c_str(), first, second) == 0) names.push_back(out);
    };
    if (fmtCount == 1) {
        // With a single number in the name, a four-dimensional set is numbered along its A size
        // and other data along Z. A size below 1 still yields plane 1.
        const int last = effectiveDimCount == 4 ? aSize : zSize;
        for (int i = 1; i <= std::max(last, 1); i++) add(i, 0);
    } else if (fmtCount >= 2) {
        // The A number is the outer loop: sizes A = 2 and Z = 3 give (1,1), (1,2), (1,3), (2,1),
        // (2,2), (2,3).
        for (int a = 1; a <= std::max(aSize, 1); a++)
            for (int z = 1; z <= std::max(zSize, 1); z++) add(a, z);
    } else {
        names.push_back(inName);
    }
    return names;
}

// Copies the calibration of calHdr into the header of one file and leaves the rest of that header
// as it was. The steps are read, check, change, restore the byte order, then write with a way
// back. Returns 0 on success; otherwise a nonzero status with the reason in error.
int writeCalibration(const std::string &path, const float *calHdr, std::string &error) {
    // The file's own header, in the machine's order, noting how it is stored.
    std::array<float, FDATASIZE> hdr{};
    int swapped = 0;
    // These flags are shared by the reading routines, so both are saved and put back before the
    // status is looked at, and a failed read cannot leave them changed.
    const int autoSwap = getAutoSwapFlag(), byteSwap = getByteSwapFlag();
    setAutoSwapFlag(1);
    setByteSwapFlag(0);
    const int status = rdFDATAS(path.c_str(), hdr.data(), &swapped);
    setAutoSwapFlag(autoSwap);
    setByteSwapFlag(byteSwap);
    if (status) {
        error = "Error Reading Header from " + path;
        return status;
    }
    // Only a data file of the size that its header describes is changed.
    if (testNMRin(path.c_str(), hdr.data(), 0, 0) != 0) {
        error = "Error Reading Header from " + path + ": the file is not a data file of the size its header gives.";
        return 1;
    }
    // All four dimensions are copied, not only the axis last edited. Sizes, the transform flag and
    // other header values stay those of the file.
    for (int dim = 1; dim <= 4; dim++) {
        for (int code : {NDORIG, NDOBS, NDCAR, NDSW}) setParm(hdr.data(), code, dim, getParm(calHdr, code, dim));
        setParmStr(hdr.data(), NDLABEL, getParmStr(calHdr, NDLABEL, dim), dim);
    }
    // Puts the header back into the byte order in which it was stored, so that it still matches
    // the data behind it.
    if (swapped) swapHdr(hdr.data());

    // One write of the whole header block; on failure the old block goes back.
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) {
        error = "Error writing header to " + path;
        return 1;
    }
    char old[HDR_BYTES];
    // The old block is read before anything is written, because it is what a failed write is
    // undone with. A file too short to hold a header is refused here, still unchanged.
    if (pread(fd, old, sizeof old, 0) != static_cast<ssize_t>(sizeof old)) {
        close(fd);
        error = "Error writing header to " + path;
        return 1;
    }
    // Writing at offset 0 with the header's exact length leaves the data after it untouched.
    const ssize_t written = pwrite(fd, hdr.data(), HDR_BYTES, 0);
    int result = 0;
    // fsync makes the system report a storage error now, while the old block is still at hand. A
    // short write and a failed fsync are treated alike.
    if (written != HDR_BYTES || fsync(fd) != 0) {
        if (written > 0) (void)!pwrite(fd, old, sizeof old, 0);
        error = "Error writing header to " + path;
        result = 1;
    }
    // close can report a late write error too. It is noted only when no earlier failure has been
    // recorded.
    if (close(fd) != 0 && !result) {
        error = "Error writing header to " + path;
        result = 1;
    }
    return result;
}

// ---- Function-table entries and the text pop-ups ------------------------------------------

FuncEntryText funcEntryText(const std::vector<std::string> &table, size_t first, const std::string &textDir) {
    FuncEntryText out;
    // Points at the text being filled, so plain rows, blank rows and included files all follow the
    // switch made by a ? row.
    std::string *target = &out.macro;
    for (size_t i = first; i < table.size(); i++) {
        const std::string &line = table[i];
        // An empty row is a blank line of the text and does not end the entry.
        if (line.empty()) {
            *target += "\n";
            continue;
        }
        switch (line[0]) {
        case '#':
        case '<':
        case '>':
            // The next entry, or the end of a menu.
            out.scrollHelp = true;
            return out;
        // Only the first character counts: anything after the ? on the same row is dropped.
        case '?': target = &out.help; continue;
        // The rest of the row names a file in textDir whose contents are inserted here. One that
        // cannot be opened or read is listed in unreadable, and the entry goes on without it.
        case '@': {
            const std::string path = textDir + "/" + line.substr(1);
            std::string text;
            if (FILE *file = std::fopen(path.c_str(), "r")) {
                char buffer[4096];
                size_t n = 0;
                while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
                // The error state must be asked for before fclose, as the stream may not be used
                // afterwards. After a read error the part already read is dropped, so the entry
                // never holds half a file.
                const bool failed = std::ferror(file) != 0;
                std::fclose(file);
                if (failed) {
                    out.unreadable.push_back(path);
                    continue;
                }
            } else {
                out.unreadable.push_back(path);
                continue;
            }
            // Each line of the file with its line end.
            for (size_t start = 0; start < text.size();) {
                // A last line without a line end receives one, so "a\nb" becomes "a\nb\n". A text
                // that already ends in a line end gains no extra blank line.
                const size_t end = text.find('\n', start);
                *target += text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
                start = end == std::string::npos ? text.size() : end + 1;
            }
            continue;
        }
        default: *target += line + "\n";
        }
    }
    return out;
}

// Starts a csh script with the phase values and file names. The eight values take two lines: the
// P0 values of X, Y, Z and A separated by semicolons, then the P1 values and a blank line.
std::string macroHeader(const std::array<float, 4> &p0, const std::array<float, 4> &p1, const std::string &inName) {
    std::string header = "#!/bin/csh\n\n";
    const char axes[] = "XYZA";
    char text[64];
    for (int k = 0; k < 2; k++)
        for (size_t i = 0; i < 4; i++) {
            // The blank in the format reserves a place for the sign, so 12.5 is written as "
            // 12.50" and -12.5 as "-12.50", both six characters wide.
            std::snprintf(text, sizeof text, "set %cP%d = % 6.2f%s", axes[i], k, static_cast<double>((k ? p1 : p0)[i]),
                          i < 3 ? "; "
                          : k   ? "\n\n"
                                : "\n");
            header += text;
        }
    // The name as one word of the script, whatever it holds.
    header += "set INNAME  = " + cshWord(inName) + "\n";
    header += "set OUTNAME = " + cshWord(inName) + "\n\n";
    return header;
}

// Inserts text into the macro editor: the script header for item 0, otherwise the table entry
// starting at row first. The entry's help part goes to the help window. Failures are shown as a
// message, and the result is 0 in every case.
int func_parse2(Interaction &in, const std::vector<std::string> &table, size_t first, const std::string &editor) {
    if (!in.app) return 0;
    tk::App &app = *in.app;
    // An empty text counts as done, even without a widget. With text to insert, a missing widget
    // counts as a failure.
    auto insert = [&app](const std::string &widget, const std::string &at, const std::string &text) {
        return text.empty() || (!widget.empty() && app.eval(widget + " insert " + at + " " + tclWord(text)));
    };
    if (first == 0) {
        if (!insert(editor, "insert", macroHeader(in.draw.p0List, in.draw.p1List, in.view.inName)))
            showError("Error inserting help text.");
        return 0;
    }
    // An item past the table's end has no entry.
    if (first > table.size()) return 0;
    const FuncEntryText entry = funcEntryText(table, first, in.v.textDir);
    // Files that could not be read are reported on the terminal only; the remaining text of the
    // entry is still inserted.
    for (const auto &path : entry.unreadable) fprintf(stderr, "Error reading %s\n", path.c_str());
    std::string help;
    // The help window is framed before its text widget is looked up, since the name {Help Text} is
    // registered only when that window is built.
    if (DisplayServices *services = displayServices();
        services && services->popups && services->popups->defined("help"))
        services->popups->frame("help");
    app.eval("::vl::find {Help Text}", &help);
    // Removes the previous entry's help, so that the window shows only the help of the item just
    // chosen.
    if (!help.empty()) app.eval(help + " delete 1.0 end");
    // Without a help window (the alternative editor) the help has nowhere to go.
    const bool helpWindow =
        !help.empty() || (displayServices() && displayServices()->popups && displayServices()->popups->defined("help"));
    if (!insert(editor, "insert", entry.macro) ||
        (helpWindow && !entry.help.empty() && !insert(help, "end", entry.help))) {
        showError("Error inserting help text.");
        return 0;
    }
    // Goes back to the top after the insertion. This is done only when the entry was ended by a
    // following row, not when it ran to the end of the table.
    if (entry.scrollHelp && !help.empty()) app.eval(help + " yview moveto 0\n" + help + " mark set insert 1.0");
    return 0;
}

// Defines the information and help windows. With altTextFlag set neither is defined, which is why
// func_parse2 checks for a help window and installCommands leaves out the help command.
void defineTextPopups(tk::Popups &popups, tk::TextWindows &windows, DisplayServices &services) {
    if (!services.vars || services.vars->altTextFlag) return;
    // A text window below a panel of buttons, sized in cells of the
    // display's font and coloured; the right button in the text posts the
    // window's file and edit menus.
    auto define = [&popups, &windows, &services](const std::string &name, const std::string &title,
                                                 const std::string &buttons, const std::string &background,
                                                 int widthCells, int heightCells, bool info) {
        popups.define(name, "." + name, title,
                      [&windows, &services, name, buttons, background, widthCells, heightCells, info](
                          tk::App &app, const std::string &path) {
                          // A builder that returns false reports that its window could not be
                          // made; nothing else has been set up at this point.
                          tk::TextWindow *w = windows.create(path + ".tw", name);
                          if (!w) return false;
                          const DisplayVars &v = *services.vars;
                          // The lower limits keep the sizes computed below positive while the font
                          // or the drawing area has no size yet.
                          const int cellX = std::max(v.globalCellX, 1), cellY = std::max(v.globalCellY, 1);
                          const int xMax = services.draw ? std::max(services.draw->dataXMax, 100) : 100;
                          const int x = info ? 4 * cellX : xMax / 3, y = (info ? 12 : 20) * cellY;
                          const std::string t = w->text(), tw = path + ".tw";
                          std::string script = "::vl::panel " + path + ".p\npack " + path + ".p -side top -fill x\n";
                          for (const char *label : {"Clear", "Done"})
                              if (buttons.find(label) != std::string::npos)
                                  script += "::vl::button " + path + ".p " + label + " {lum::onPopup " + name + "}\n";
                          script += "pack " + tw + " -side top -fill both -expand 1 -padx 1 -pady 1\n";
                          script += "menu " + t + ".pop -tearoff 0\n";
                          // The three submenus are empty until posted. Their postcommand then
                          // copies the entries from the menu bar of the text window, so both offer
                          // the same choices.
                          script += "foreach {l m} {File file Edit edit Extras extras} {" + t +
                                    ".pop add cascade -label $l -menu " + t + ".pop.$m; menu " + t +
                                    ".pop.$m -tearoff 0 -postcommand [list ::lum::copyMenu " + tw + ".bar.$m.m " + t +
                                    ".pop.$m]}\n";
                          script += "bind " + t + " <3> [list tk_popup " + t + ".pop %X %Y]\n";
                          // Registers the name under which func_parse2 looks up the text widget
                          // that receives the help.
                          if (!info) script += "::vl::register {Help Text} " + t + "\n";
                          script += "::lum::colour " + path + " black " + background + "\n";
                          // The text itself in the text-window colours: black on yellow
                          // for information, on green for help, selections in colour 7.
                          if (services.draw)
                              script += tk::textColourScript(t, textColours(*services.draw, info ? 3 : 4));
                          // Its size and place, kept on the screen.
                          script += "update idletasks\nset w [expr {min(max(" + std::to_string(widthCells * cellX) +
                                    ", [winfo reqwidth " + path + "]), [winfo screenwidth " + path +
                                    "])}]\nset h [expr {min(" + std::to_string(heightCells * cellY) +
                                    ", [winfo screenheight " + path + "])}]\nwm geometry " + path +
                                    " ${w}x${h}+[expr {max(0, min(" + std::to_string(x) + ", [winfo screenwidth " +
                                    path + "] - $w))}]+[expr {max(0, min(" + std::to_string(y) +
                                    ", [winfo screenheight " + path + "] - $h))}]";
                          // Publishes the information window's text widget to the shared services.
                          // It remains unset until this window has been built.
                          if (info) services.infoText = t;
                          return app.eval(script);
                      });
    };
    const std::string prog = services.vars->progName;
    define("info", prog + " Information    Use Right Mouse Button in Edit Window for Menu", "Clear Done", "yellow", 84,
           28, true);
    define("help", "Help Text", "Done", "green", 80, 26, false);
}

// ---- Definitions of the pop-ups and the commands that open them -------------------------

void CommandPanel::definePopups() {
    DisplayServices *services = displayServices();
    if (!services || !services->popups) return;
    tk::Popups &popups = *services->popups;
    DisplayVars &v = in_.v;
    const int cellX = std::max(v.globalCellX, 1), cellY = std::max(v.globalCellY, 1);
    // A place on the screen; x may be a share of the drawing area's right
    // edge as it is when the pop-up is first shown.
    auto at = [](const std::string &x, int y) {
        return "after idle [list ::lum::place $p [expr {" + x + "}] " + std::to_string(y) + "]\n";
    };
    auto define = [&](const std::string &name, const std::string &title, const std::string &script) {
        // Each script finds the window path in p and a panel ready at $p.p. The width in
        // ::lum::xMax is never below 100, so shares of it stay usable before the drawing area has
        // a size.
        popups.define(name, "." + name, title, [this, script](tk::App &, const std::string &path) {
            return eval("set ::lum::xMax " + std::to_string(std::max(in_.draw.dataXMax, 100)) + "\nset p " + path +
                        "\n::vl::panel $p.p\npack $p.p -side top -fill both -expand 1\n" + script);
        });
    };

    // The frame that holds the buttons is kept in ::lum::fileButtons, because
    // toggleFileSelectPopup needs it to pack them again after hiding some.
    define("file", cwdName.empty() ? "./" : cwdName,
           at(std::to_string(4 * cellX), 11 * cellY) +
               "::lum::text $p.p File: 32\n::vl::newline $p.p\n"
               "::lum::listItem $p.p {File List} {No Files} 7 37\n"
               "::lum::listItem $p.p {Template List} {No Templates} 3 37\n"
               "::lum::text $p.p Directory: 25\n::vl::newline $p.p\n::lum::text $p.p Expressions: 23\n"
               "::vl::newline $p.p\n::lum::listItem $p.p {Dir List} {No Directories} 4 37\n"
               "::lum::numeric $p.p Z-Field: 0 8\n::lum::numeric $p.p A-Field: 0 8\n::vl::newline $p.p\n"
               "foreach b {Update Read Read/Draw CD Done} {::vl::button $p.p $b {lum::onPopup file}}\n"
               "set ::lum::fileButtons [winfo parent [::vl::find Update]]\n" +
               colourScript("$p", "black", "cyan"));

    // The message widget is kept in ::lum::calMsg, which updateCal uses to show the centre and
    // origin.
    define("cal", "Spectral Calibration",
           at("$::lum::xMax / 5", 12 * cellY) +
               "set ::lum::calMsg [::vl::message $p.p {No File} -bold]\n::vl::newline $p.p\n"
               "::lum::choice $p.p {Calibrate Axis:} {X Y Z A}\n"
               "foreach l {{Axis Label:} {Frequency Size:} {Point Location:} {New ppm Value:} "
               "{Spectral Width Hz:} {Observe Freq MHz:}} {::vl::newline $p.p; ::lum::text $p.p $l 16; "
               "[::vl::find $l].l configure -width 19 -anchor w}\n"
               "::vl::newline $p.p\nforeach b {Apply Save Done} {::vl::button $p.p $b {lum::onPopup cal}}\n");

    // The hard copy: the paper table's first thirteen places.
    std::string papers;
    for (int i = 0; i <= 12; i++)
        if (const PaperType *paper = getPaperByLoc(i)) {
            // Unit 1 selects the size in inches and any other value the size in centimetres, so
            // each paper is listed in its own unit.
            const bool inches = paper->unit == 1;
            char entry[128];
            std::snprintf(entry, sizeof entry, "%2s %5.2f x %5.2f %s", paper->name,
                          inches ? paper->widthIn : paper->widthCm, inches ? paper->heightIn : paper->heightCm,
                          inches ? "inches" : "cm");
            papers += " " + w(entry);
        }
    define("plot", "Hard Copy",
           at("$::lum::xMax / 4", 16 * cellY) + "::lum::menuChoice $p.p {Paper Type:} {" + papers +
               "} lum::onToggle\n::vl::newline $p.p\n"
               "::lum::numeric $p.p Tray: 0 1048576\n::lum::text $p.p {Page Width:} 10\n"
               "::lum::text $p.p {Page Height:} 10\n::vl::newline $p.p\n"
               "::lum::choice $p.p Orientation: {Portrait Landscape}\n::vl::newline $p.p\n"
               "::lum::choice $p.p {Draw Mode:} {Black/White Grayscale Color}\n::vl::newline $p.p\n"
               "::lum::text $p.p {Plot X1:} 10\n::lum::text $p.p {Plot Y1:} 10\n::vl::newline $p.p\n"
               "::lum::text $p.p {Plot X3:} 10\n::lum::text $p.p {Plot Y3:} 10\n"
               "foreach l {{Plot File:} {Font Name:} {Plot Command:} {Plot Title:}} {::vl::newline $p.p; "
               "::lum::text $p.p $l 40; [::vl::find $l].l configure -width 15 -anchor w}\n"
               "::vl::newline $p.p\nforeach b {Execute Done} {::vl::button $p.p $b {lum::onPopup plot}}\n");

    // Each preset is a pair of menu text and command, with braces around either one when it
    // contains blanks. The command part is what lands in the Command field.
    std::string presets =
        "{{Solvent Filter SOL} SOL} {{Solvent Filter POLY} {POLY -time}} {{Cosine Bell} {SP -off 0.5 -end 1.0 -pow 1}} "
        "{{Zero Fill} {ZF -auto}} {{Fourier Transform} {FT -auto}} {{Extract Left} {EXT -left -sw}} "
        "{{Linear Prediction} {LP -fb}} {{Phase Correction} {PS -p0 0.0 -p1 0.0}} {{Hilbert Transform} HT} "
        "{{Baseline Correction} {POLY -auto -ord 1}}";
    // With devFlag set six more presets follow, the first being {{Print Cell 1} {MAC -macro xfig.M
    // -var cell 1}}.
    if (v.devFlag)
        for (int i = 1; i <= 6; i++)
            presets +=
                " {{Print Cell " + std::to_string(i) + "} {MAC -macro xfig.M -var cell " + std::to_string(i) + "}}";
    // The extra word "vorlund" makes this field's key "Command: vorlund", distinct from the
    // "Command: system" field of the other command window. execPipeCmnd reads it under that full
    // key.
    define("nmr", "Vorlund Command",
           at("$::lum::xMax / 5", 12 * cellY) +
               "::lum::text $p.p Command: 32 vorlund\n::lum::presets $p.p Functions {Command: vorlund} {" + presets +
               "}\nforeach b {Execute Done} {::vl::button $p.p $b {lum::onPopup nmr}}\n");
    define("sys", v.progName + " System Command PID " + std::to_string(getpid()),
           at("$::lum::xMax / 5", 12 * cellY) +
               "::lum::text $p.p Command: 32 system\n::lum::presets $p.p Commands {Command: system} "
               "{{xterm {xterm -bg cyan -fg black}} {xcalc {xcalc -bg green -fg black}}}\n"
               "foreach b {Execute Done} {::vl::button $p.p $b {lum::onPopup sys}}\n");
    // The settings windows.
    std::string colours;
    for (int i = 0; i < COLOR_COUNT; i++) {
        // A colour without a configured name takes the built-in one. Every colour thus has an
        // entry, and an entry's place in the menu equals its colour number.
        const std::string &name = v.colorNames[static_cast<size_t>(i)];
        colours += " " + w(name.empty() ? builtInColorNames[static_cast<size_t>(i)] : name);
    }
    // The twelve sliders are found by keys such as +Hue1 and -Val2, while the text shown beside
    // them is only Hue:, Sat: or Val:. They run from 0 to 100, whereas the colour ramps hold
    // fractions.
    define("color2d", "2D Colors",
           at("$::lum::xMax / 5", 11 * cellY) +
               "foreach {head keys} {{  Positive Level Color Origin:} {+Hue1 +Sat1 +Val1} "
               "{  Positive Level Color Endpoint:} {+Hue2 +Sat2 +Val2} {  Negative Level Color Origin:} "
               "{-Hue1 -Sat1 -Val1} {  Negative Level Color Endpoint:} {-Hue2 -Sat2 -Val2}} {\n"
               "  ::vl::message $p.p $head -bold; ::vl::newline $p.p\n"
               "  foreach k $keys l {Hue: Sat: Val:} {::lum::slider $p.p $k 0 100; "
               "[::vl::find $k].l configure -text $l -width 5; ::vl::newline $p.p}\n}\n"
               "::vl::button $p.p Done {lum::onPopup color2d}\n");
    define("set1d", "1D Drawing",
           at("$::lum::xMax / 5", 11 * cellY) +
               "::vl::message $p.p {     1D Drawing Modes:} -bold\n"
               "foreach l {{Vertical 1D Plots} {Relative Scaling} {Cursor Bars} {Zero Line} {Phase Pivot Bar} "
               "{1D Compression}} {::vl::newline $p.p; ::lum::choice $p.p $l {On Off}; "
               "[::vl::find $l].l configure -width 18 -anchor w}\n"
               "::vl::newline $p.p\n::vl::message $p.p {     1D and Drawing Colors:} -bold\n"
               "foreach {a b} {{Cursor Bar Color} {Active 1D Color} {Zero Line Color} {X-Axis 1D Color} "
               "{Grid Line Color} {Y-Axis 1D Color} {Axis Label Color} {Z-Axis 1D Color} {Erase Color} "
               "{A-Axis 1D Color} {Peak Label Color 1D} {Peak Label Color 2D}} {::vl::newline $p.p\n"
               "  foreach l [list $a $b] {::lum::menuChoice $p.p $l {" +
               colours +
               "} lum::onToggle; [::vl::find $l].l configure -width 18 -anchor w}}\n"
               "::vl::newline $p.p\n::vl::button $p.p Done {lum::onPopup set1d}\n"
               "foreach {l x} {{Cursor Bar Color} 1 {Zero Line Color} 1 {Grid Line Color} 0 {Axis Label Color} 0 "
               "{Erase Color} 0 {Peak Label Color 1D} 0 {Active 1D Color} " +
               std::to_string(v.useXOR == 2 ? 1 : 0) +
               " {X-Axis 1D Color} 1 {Y-Axis 1D Color} 1 {Z-Axis 1D Color} 1 {A-Axis 1D Color} 1 "
               "{Peak Label Color 2D} 1} {::vl::swatches $l $x}\n");
    // The freeze menus list Never, Sometimes and Always, so their fields hold 0, 1 or 2 and take
    // the freezeZoom and freezeLevels values directly.
    define("set2d", "2D Drawing",
           at("$::lum::xMax / 5", 11 * cellY) +
               "foreach l {{Auto Read} {Auto Clear} {Auto Draw} {Grid Lines} Transpose {Auto Scale}} "
               "{::lum::choice $p.p $l {On Off}; [::vl::find $l].l configure -width 13 -anchor w; "
               "::vl::newline $p.p}\n"
               "foreach l {{Freeze Zoom} {Freeze Levels}} {::lum::menuChoice $p.p $l {Never Sometimes Always} "
               "lum::onToggle; ::vl::newline $p.p}\n"
               "foreach {a b} {{X-Axis Units} {Y-Axis Units} {Z-Axis Units} {A-Axis Units}} {"
               "::lum::menuChoice $p.p $a {" +
               std::string(kUnitEntries) + "} lum::onToggle; ::lum::menuChoice $p.p $b {" + kUnitEntries +
               "} lum::onToggle; ::vl::newline $p.p}\n::vl::button $p.p Done {lum::onPopup set2d}\n");
    // The fields are known by short keys such as H1 and V3. The last line of the script hides the
    // captions of the unit menus, which remain in existence so that their names can still be
    // looked up.
    define("limits", "Display Limits",
           at(std::to_string(4 * cellX), 11 * cellY) +
               "::lum::keyField $p.p Horiz: H1 12\n::lum::keyField $p.p {} H3 12\n" +
               "::lum::menuChoice $p.p {H Units} {" + kUnitEntries +
               "} lum::onToggle\n::vl::newline $p.p\n"
               "::lum::keyField $p.p Vert: V1 12\n::lum::keyField $p.p {} V3 12\n::lum::menuChoice $p.p {V Units} {" +
               kUnitEntries +
               "} lum::onToggle\n::vl::newline $p.p\n"
               "::lum::keyField $p.p Z: Z 12\n::lum::menuChoice $p.p {Z Units} {" +
               kUnitEntries + "} lum::onToggle\n::lum::keyField $p.p A: A 12\n::lum::menuChoice $p.p {A Units} {" +
               kUnitEntries +
               "} lum::onToggle\n::vl::newline $p.p\n"
               "foreach b {Draw Reset Done} {::vl::button $p.p $b {lum::onPopup limits}}\n"
               "foreach k {{H Units} {V Units} {Z Units} {A Units}} {pack forget [::vl::find $k].l}\n");
    (void)cellX;
}

// Installs the commands that open the pop-ups, most of which fill the window's fields beforehand.
// Settings windows are filled only before they are first built, so later choices by the user are
// kept. At the end the hooks that run after a command and after a data read are extended. The
// pop-ups are captured by reference and must outlive the commands.
void CommandPanel::installCommands() {
    DisplayServices *services = displayServices();
    if (!services || !services->popups) return;
    tk::Popups &popups = *services->popups;
    auto open = [this, &popups](const std::string &name) {
        popups.setFlag(name, 1);
        return frameOn(name);
    };
    CommandInterpreter &c = in_.commands;
    c.install("S) Select File", [this, open](int) {
        // Opening the window by its command ends any selection for another purpose: set_file_popup
        // restores the normal buttons, and mode 0 makes "Read" read the data again.
        set_file_popup();
        file_select_mode = 0;
        const int status = open("file");
        // The first listing waits until the window is open, because updateDir fills the list
        // widgets. Later openings show the lists as they were.
        if (!dirUpdateCount) updateDir();
        return status;
    });
    c.install("C) Calibrate Axis", [this, open](int) {
        const int status = open("cal");
        // Has to follow open, since updateCal returns at once while the window has not been built.
        updateCal(in_.draw.axisLoc);
        return status;
    });
    c.install("L) 2D Limits", [this, open](int) {
        // The units choices start at "Hz".
        if (!displayServices()->popups->built("limits"))
            for (const char *units : {"H Units", "V Units", "Z Units", "A Units"}) setField(units, "1");
        // Reads the window's present state first, so that the units chosen there are kept, then
        // puts in the current zoom region and shows it.
        readLimits(limits_);
        setLimitVals(in_.v, in_.view, limits_);
        writeLimits(limits_);
        return open("limits");
    });
    // Page and plot sizes are worked out before setPlotVals turns them into text. The fields are
    // refilled on each opening, so they follow the data and display size of the moment.
    c.install("P) Hard Copy Plot", [this, open](int) {
        setPageSize(plot_);
        setPlotSize(plot_);
        PlotFields f;
        setPlotVals(plot_, f);
        setField("Plot X1:", f.xMin), setField("Plot Y1:", f.yMin), setField("Plot X3:", f.xMax);
        setField("Plot Y3:", f.yMax), setField("Plot File:", f.file), setField("Font Name:", f.font);
        setField("Plot Command:", f.command), setField("Plot Title:", in_.view.inName);
        setField("Page Width:", f.width), setField("Page Height:", f.height);
        setField("Orientation:", std::to_string(plot_.plotOrient));
        setField("Draw Mode:", std::to_string(plot_.plotColorMode));
        for (int i = 0; i <= 12; i++)
            if (const PaperType *paper = getPaperByLoc(i); paper && paper->code == plot_.paperType)
                setField("Paper Type:", std::to_string(i));
        // Once the window exists, its paper button is given the text of the chosen entry, so that
        // button and stored index agree.
        if (displayServices()->popups->built("plot"))
            eval(
                "set l [lindex [[::vl::find {Paper Type:}].b.m entrycget [::lum::value {Paper Type:}] -label] 0]\n"
                "[::vl::find {Paper Type:}].b configure -text [[::vl::find {Paper Type:}].b.m entrycget "
                "[set ::lum::f(Paper Type:)] -label]");
        return open("plot");
    });
    c.install("N) Vorlund Command", [this, open](int) {
        // The flag and the panel's Phasing: field are set together, so the panel does not show a
        // state that the display has left.
        in_.draw.phaseFlag = 0;
        setField("Phasing:", "1");
        return open("nmr");
    });
    c.install("!) Shell Command", [open](int) { return open("sys"); });
    // eval gives true on success while a command status uses 0 for it, hence the exchange of the
    // two values.
    if (in_.v.useRemotePanel && !in_.v.useScrollPanel)
        c.install(",) Raise Panel", [this](int) { return eval("wm deiconify .cmdframe\nraise .cmdframe") ? 0 : 1; });
    c.install("I) Info Window", [open](int) { return open("info"); });
    // Follows the same flag as defineTextPopups: with altTextFlag set there is no "help" window to
    // open.
    if (!in_.v.altTextFlag) c.install("?) Help", [open](int) { return open("help"); });
    c.install("k) 2D Colors", [this, open](int) {
        const DisplayVars &v = in_.v;
        const std::pair<const char *, float> values[] = {
            {"+Hue1", v.plusRamp.hue1},  {"+Sat1", v.plusRamp.sat1},  {"+Val1", v.plusRamp.val1},
            {"+Hue2", v.plusRamp.hue2},  {"+Sat2", v.plusRamp.sat2},  {"+Val2", v.plusRamp.val2},
            {"-Hue1", v.minusRamp.hue1}, {"-Sat1", v.minusRamp.sat1}, {"-Val1", v.minusRamp.val1},
            {"-Hue2", v.minusRamp.hue2}, {"-Sat2", v.minusRamp.sat2}, {"-Val2", v.minusRamp.val2}};
        // The ramps hold fractions and the sliders whole percent. The cast drops the remainder, so
        // 0.5 gives 50 and 0.755 gives 75.
        if (!displayServices()->popups->built("color2d"))
            for (const auto &[key, value] : values)
                setField(key, std::to_string(static_cast<int>(100.0 * static_cast<double>(value))));
        return open("color2d");
    });
    c.install("s) 1D Settings", [this, open](int) {
        const DisplayVars &v = in_.v;
        if (!displayServices()->popups->built("set1d")) {
            // Done once, before the window is first built; the script of that window ends by
            // making the colour swatches.
            set_up_palette(in_.draw, *in_.app);
            const std::pair<const char *, int> flags[] = {
                {"Vertical 1D Plots", v.drawVertical}, {"Relative Scaling", v.use1DOffset},
                {"Cursor Bars", v.drawCursor},         {"Zero Line", v.drawZero},
                {"Phase Pivot Bar", v.drawPivot},      {"1D Compression", v.use1DCompress}};
            // The choice lists On before Off, so a flag that is set is stored as index "0" and a
            // cleared one as "1". The 2D settings follow the same rule.
            for (const auto &[label, flag] : flags) setField(label, flag ? "0" : "1");
            const std::pair<const char *, int> colours[] = {
                {"Cursor Bar Color", v.zoomColor},   {"Zero Line Color", v.zeroColor},
                {"Grid Line Color", v.gridColor},    {"Axis Label Color", v.labelColor},
                {"Erase Color", v.eraseColor},       {"Peak Label Color 1D", v.pkLabColor1},
                {"Active 1D Color", v.activeColor},  {"X-Axis 1D Color", v.axisColor[0]},
                {"Y-Axis 1D Color", v.axisColor[1]}, {"Z-Axis 1D Color", v.axisColor[2]},
                {"A-Axis 1D Color", v.axisColor[3]}, {"Peak Label Color 2D", v.pkLabColor2}};
            for (const auto &[label, colour] : colours) setField(label, std::to_string(colour));
        }
        return open("set1d");
    });
    c.install("t) 2D Settings", [this, open](int) {
        const DisplayVars &v = in_.v;
        if (!displayServices()->popups->built("set2d")) {
            const std::pair<const char *, int> flags[] = {{"Auto Read", v.autoRead},       {"Auto Clear", v.autoClear},
                                                          {"Auto Draw", v.autoDraw},       {"Grid Lines", v.drawGrid},
                                                          {"Transpose", v.drawTransposed}, {"Auto Scale", v.autoScale}};
            for (const auto &[label, flag] : flags) setField(label, flag ? "0" : "1");
            setField("Freeze Zoom", std::to_string(v.freezeZoom));
            setField("Freeze Levels", std::to_string(v.freezeLevels));
            const char *units[] = {"X-Axis Units", "Y-Axis Units", "Z-Axis Units", "A-Axis Units"};
            // Turns each axis's unit text into its index in the unit menu.
            for (size_t a = 0; a < 4; a++) setField(units[a], std::to_string(unitIndex(v.unitStr[a])));
        }
        return open("set2d");
    });

    // After each command the panel shows the location and levels again.
    auto after = c.doAutoRaise;
    // The earlier handler is kept and called last, so both refreshes are done before it runs.
    c.doAutoRaise = [this, after] {
        pushLevels();
        pushLocation();
        if (after) after();
    };
    // Wraps the hook present at this moment and passes its status on. The panel is refreshed even
    // when the read fails. The copy in read is needed, because calling the hook by its member name
    // would recurse.
    auto read = in_.hooks.readData;
    if (read)
        in_.hooks.readData = [this, read] {
            const int status = read();
            pushLevels();
            pushLocation();
            return status;
        };
}

// ---- The file pop-up ------------------------------------------------------------------

int CommandPanel::set_file_popup() {
    DisplayServices *services = displayServices();
    if (!services || !services->popups) return 0;
    if (!services->popups->built("file")) {
        cwdName = currentDir();
        setField("File:", in_.v.fileName);
        setField("Directory:", in_.v.dirName);
        setField("Expressions:", in_.v.nameFilter);
        setField("Z-Field:", std::to_string(zField));
        setField("A-Field:", std::to_string(aField));
        services->popups->frame("file");
        eval("wm title .file " + w(cwdName.empty() ? "./" : cwdName));
    }
    if (filePopupSelectFlag) toggleFileSelectPopup(0);
    return 0;
}

// Switches between the normal buttons and a layout for picking a file, in which Read/Draw reads
// Select and three buttons are hidden. The flag is stored even when the window is not built yet.
int CommandPanel::toggleFileSelectPopup(int select) {
    filePopupSelectFlag = select ? 1 : 0;
    if (!displayServices() || !displayServices()->popups->built("file")) return 0;
    if (select)
        eval(
            "foreach b {Update Read CD} {pack forget [::vl::find $b]}\n[::vl::find Read/Draw] configure -text Select\n"
            "::vl::nameWindow [::vl::find Read/Draw] Select");
    else
        eval(
            "foreach b {Update Read Read/Draw CD Done} {pack [::vl::find $b] -side left -padx 2 -pady 2 -in "
            "$::lum::fileButtons}\n[::vl::find Read/Draw] configure -text Read/Draw\n"
            "::vl::nameWindow [::vl::find Read/Draw] Read/Draw");
    return 0;
}

// Lists the directory in the Directory: field and fills the three lists. The window must already
// be built, as its fields are the input.
int CommandPanel::updateDir() {
    DisplayVars &v = in_.v;
    const int mode = in_.draw.mouseMode;
    // The mouse mode is replaced while the listing runs and put back before the status is checked,
    // so it is restored after a failure as well.
    in_.draw.mouseMode = -2;
    // Text that is no number counts as 0, and values are held within 0 to 8, so 12 becomes 8.
    zField = std::clamp(std::atoi(field("Z-Field:").c_str()), 0, 8);
    aField = std::clamp(std::atoi(field("A-Field:").c_str()), 0, 8);
    // Empties the lists before the scan, so that a failure leaves no rows from the previous
    // directory behind.
    eval(
        "::lum::fill {File List} {No Files} {}\n::lum::fill {Template List} {No Templates} {}\n"
        "::lum::fill {Dir List} {No Directories} {}");
    v.dirName = field("Directory:").empty() ? "." : field("Directory:");
    v.nameFilter = field("Expressions:");
    if (v.verbose) fprintf(stderr, "Listing directory %s ...\n", v.dirName.c_str());
    DirListing listing;
    const int status = getDirList(
        v.dirName.c_str(), v.nameFilter.c_str(), &listing, zField, aField, 1, v.dirScript.c_str(),
        [] { return testMouse2(); }, v.verbose);
    if (v.verbose) fprintf(stderr, "done.\n");
    // Remembers which directory the rows belong to. list_proc joins names to it, which the
    // Directory: field could not serve for, as each click changes that field.
    listDir = v.dirName;
    // Counted after a failed listing too, so reopening the window does not start the scan again by
    // itself; "Update" does.
    dirUpdateCount++;
    in_.draw.mouseMode = mode;
    if (status) {
        showError("Error building directory list.");
        return 0;
    }
    std::string files, templates, dirs;
    for (const auto &f : listing.files) files += " " + w(f);
    for (const auto &t : listing.templates) templates += " " + w(t);
    // The description after the dots is for the reader only. list_proc takes the first word of the
    // row and so gets "." or ".." back.
    for (const auto &d : listing.dirs)
        dirs += " " + w(d == "." ? ".   Original Directory" : d == ".." ? "..  One Directory Up" : d);
    const int dirRows = static_cast<int>(listing.dirs.size());
    eval("::lum::fill {File List} " + w(fileHeading(static_cast<int>(listing.files.size()))) + " {" + files + "}\n" +
         "::lum::fill {Template List} " + w(templateHeading(static_cast<int>(listing.templates.size()))) + " {" +
         templates + "}\n" + "::lum::fill {Dir List} " + w(dirHeading(dirRows)) + " {" + dirs + "}");
    // The file name stays in its field only when the new lists contain it. Template rows hold more
    // than the name, so just their first word is compared.
    bool known = std::find(listing.files.begin(), listing.files.end(), v.fileName) != listing.files.end();
    for (const auto &t : listing.templates) known = known || firstWord(t) == v.fileName;
    setField("File:", known ? v.fileName : "");
    setField("Directory:", v.dirName);
    return 0;
}

// Makes the chosen directory the working directory. Returns -1 with a message if that fails,
// before the title or the working directory name has changed.
int CommandPanel::changeDir() {
    DisplayVars &v = in_.v;
    v.dirName = field("Directory:").empty() ? "." : field("Directory:");
    if (v.verbose) fprintf(stderr, "Changing working directory to '%s'.\n", v.dirName.c_str());
    if (chdir(v.dirName.c_str()) != 0) {
        showError("Error changing directory to '" + v.dirName + "'.");
        return -1;
    }
    cwdName = currentDir();
    if (cwdName.empty()) cwdName = v.dirName;
    // Once the process has moved, the same place is called ".": keeping a relative name such as
    // data/run1 would look for data/run1 inside itself.
    listDir = ".";
    v.dirName = ".";
    setField("Directory:", ".");
    eval("wm title .file " + w(cwdName));
    return 0;
}

// Handles a click in one of the three lists. A single click copies the name into its field, and a
// second click on the same row within dblClickTime also acts on it, by reading the file or listing
// the directory.
int CommandPanel::list_proc(const std::string &list, const std::string &text, long long ms) {
    const bool dbl = clicks_.select(list, text, ms, in_.v.dblClickTime);
    if (in_.v.verbose) fprintf(stderr, "List Event %d. Double-Click: %s.\n", 1, dbl ? "Yes" : "No");
    if (list == "File List" || list == "Template List") {
        setField("File:", list == "File List" ? text : firstWord(text));
        if (dbl) readAndDraw(in_.v.autoDraw != 0);
    } else if (list == "Dir List") {
        if (dbl) {
            // Forgets the row just used, so that the next click starts a new pair and is not taken
            // for another double-click.
            clicks_.lastText = "no match";
            doDirUpdate = 1;
            // The listing runs after this event.
            eval("after idle {lum::onPopup file {Deferred Update}}");
        } else {
            const std::string name = firstWord(text);
            // With /data listed, a click on run1 gives /data/run1 and one on .. gives /data/...
            // The "." row stands for the original directory and is never joined to the listed one.
            setField("Directory:", name == "." || listDir == "." ? name : listDir + "/" + name);
        }
    }
    return 0;
}

// Reads the file named in the fields and draws it on request. setFullName must follow the two
// assignments it builds on. A failed read returns its status before the data are noted as read or
// drawn.
int CommandPanel::readAndDraw(bool draw) {
    DisplayVars &v = in_.v;
    in_.view.newDataFile = 1;
    v.fileName = field("File:");
    v.dirName = field("Directory:").empty() ? "." : field("Directory:");
    setFullName(v, in_.view);
    // Without a redraw hook the request to draw is dropped here, so readView and the test below
    // see the same answer.
    draw = draw && in_.hooks.redraw;
    const int status = readView(in_, draw);
    if (status) return status;
    noteDataRead(in_);
    if (draw) in_.hooks.redraw();
    return 0;
}

// Acts on the button pressed in the file window, and on the "Deferred Update" that list_proc
// queues after a double-click on a directory.
int CommandPanel::file_parse(const std::string &label) {
    DisplayVars &v = in_.v;
    if (label == "Deferred Update") {
        if (v.verbose) fprintf(stderr, "Custom notify event.\n");
        // The flag lets several queued updates cause one listing: the first clears it and the
        // others then do nothing.
        if (doDirUpdate) updateDir();
        doDirUpdate = 0;
    } else if (label == "Done") {
        file_select_mode = 0;
        displayServices()->popups->setFlag("file", 0);
        frameOff("file");
    } else if (label == "Update") {
        updateDir();
    } else if (label == "CD") {
        changeDir();
    } else if (label == "Read/Draw") {
        readAndDraw(true);
    } else if (label == "Read" || label == "Select") {
        // In these three modes the window picks a name for another setting: the path is stored and
        // no data are read. In any other mode the file is read without being drawn.
        if (file_select_mode == 1 || file_select_mode == 2 || file_select_mode == 5) {
            const std::string chosen = v.dirName + "/" + v.fileName;
            (file_select_mode == 1 ? v.fidName : file_select_mode == 2 ? v.maskName : v.nusFIDName) = chosen;
        } else {
            readAndDraw(false);
        }
    }
    return 0;
}

// ---- Calibration ----------------------------------------------------------------------

int CommandPanel::updateCal(int axis) {
    DisplayServices *services = displayServices();
    if (!services || !services->popups->built("cal")) return 0;
    if (!in_.view.dataExists) {
        eval("wm title .cal {No File}");
        return 0;
    }
    // An axis outside 0 to 3 falls back to X, which keeps the array lookups below in range.
    if (axis < 0 || axis > 3) axis = 0;
    const int dim = axis + 1;
    const float *hdr = in_.view.fdata.data();
    const int points[] = {in_.view.currentXLoc, in_.view.currentYLoc, in_.v.zPlane, in_.v.aPlane};
    eval("::vl::setMessage $::lum::calMsg " +
         w(fmt("Center: %g ppm", getParm(hdr, NDCAR, dim)) + fmt(" Origin: %g Hz", getParm(hdr, NDORIG, dim))));
    int size = getParmI(hdr, NDSIZE, dim);
    const bool timeDomain = getParmI(hdr, NDFTFLAG, dim) == 0;
    const auto &q = in_.view.axisQuad;
    // Decides whether the stored size counts twice the points of the axis. X is halved for
    // time-domain data with quadrature value 1; Y for time-domain data or when X and Y both have
    // value 2; Z and A for time-domain data or their own value 2. A time-domain X size of 1024
    // with value 1 is thus shown as 512.
    const bool halve = dim == 1   ? timeDomain && q[0] == 1
                       : dim == 2 ? timeDomain || (q[0] == 2 && q[1] == 2)
                                  : timeDomain || q[static_cast<size_t>(dim - 1)] == 2;
    if (halve) size /= 2;
    const int point = points[axis];
    setField("Calibrate Axis:", std::to_string(axis));
    setField("Axis Label:", getParmStr(hdr, NDLABEL, dim));
    setField("Frequency Size:", std::to_string(size));
    setField("Point Location:", std::to_string(point));
    setField("New ppm Value:", fmt("%.3f", iPnt2spec(hdr, dim, point, "ppm")));
    setField("Observe Freq MHz:", fmt("%.5f", getParm(hdr, NDOBS, dim)));
    setField("Spectral Width Hz:", fmt("%.3f", getParm(hdr, NDSW, dim)));
    return 0;
}

// Turns the fields into a new calibration of the data in memory; no file is touched. Everything is
// checked on a copy first, so a refused entry returns 1 with header and display unchanged.
int CommandPanel::applyCal() {
    const int axis = std::clamp(std::atoi(field("Calibrate Axis:").c_str()), 0, 3);
    const int dim = axis + 1;
    const int size = std::atoi(field("Frequency Size:").c_str());
    const double sw = std::atof(field("Spectral Width Hz:").c_str());
    const double obs = std::atof(field("Observe Freq MHz:").c_str());
    const int point = std::atoi(field("Point Location:").c_str());
    const double ppm = std::atof(field("New ppm Value:").c_str());
    // The header holds floats: a value that none holds is refused, and so
    // is a calibration whose origin or centre would be none, before the
    // header changes.
    const struct {
        const char *label, *what;
        double value;
    } typed[] = {{"New ppm Value", "ppm value", ppm},
                 {"Spectral Width Hz", "spectral width", sw},
                 {"Observe Freq MHz", "observe frequency", obs}};
    // The check is made on the value as a float, because 1e39 is a valid double that no float can
    // hold.
    for (const auto &t : typed)
        if (!usableValue(static_cast<float>(t.value))) {
            showError(noValueMessage(t.label, field(std::string(t.label) + ":"), t.what));
            return 1;
        }
    // The centre depends on frequency, width and origin together, so they are set in a copy of the
    // header and the centre is computed from that.
    std::array<float, FDATASIZE> trial = in_.view.fdata;
    setParm(trial.data(), NDOBS, dim, obs);
    setParm(trial.data(), NDSW, dim, sw);
    const double origin = calOrigin(size, point, ppm, sw, obs);
    setParm(trial.data(), NDORIG, dim, origin);
    const float centre = iPnt2spec(trial.data(), dim, size / 2 + 1, "ppm");
    if (!usableValue(static_cast<float>(origin)) || !usableValue(centre)) {
        showError(noValueMessage("Calibrate Axis", fmt("%g ppm at point ", ppm) + std::to_string(point),
                                 "calibration a header holds"));
        return 1;
    }
    DrawContext &d = in_.draw;
    // The slices and the axis are erased while the header still holds the calibration they were
    // drawn with. After the change the positions and labels would differ and the old ones could
    // stay on screen.
    if (d.gc) {
        drawSliceList(d, 1);
        clear2DAxis(d);
    }
    float *hdr = in_.view.fdata.data();
    setParmStr(hdr, NDLABEL, field("Axis Label:").c_str(), dim);
    setParm(hdr, NDOBS, dim, obs);
    setParm(hdr, NDSW, dim, sw);
    setParm(hdr, NDORIG, dim, origin);
    // Comes last because iPnt2spec works from the values just stored. For size 1024 the centre is
    // point 513, so calibrating that very point to 4.7 ppm gives a centre of about 4.7.
    setParm(hdr, NDCAR, dim, iPnt2spec(hdr, dim, size / 2 + 1, "ppm"));
    // Shows the values as the header now holds them, rounded to float and to the decimals of the
    // fields.
    updateCal(axis);
    if (d.gc) {
        draw2DAxis(d, 1, in_.v.drawGrid, 0);
        drawSliceList(d, 0);
    }
    return 0;
}

// Writes the calibration in memory into each file of the data set and stops at the first failure.
// Files written before that keep their new calibration, so the message names the first and last of
// them; changedFiles holds the list.
int CommandPanel::saveCal() {
    const ViewState &view = in_.view;
    const int fmtCount = getFmtCount(view.inName.c_str());
    const auto names = calibrationFiles(view.inName, fmtCount, view.effectiveDimCount, view.zSize, view.aSize);
    changedFiles.clear();
    for (const auto &name : names) {
        std::string error;
        if (writeCalibration(name, view.fdata.data(), error)) {
            if (!changedFiles.empty())
                error += "\nCalibrated before it: " + std::to_string(changedFiles.size()) + " files, " +
                         changedFiles.front() + " to " + changedFiles.back() + ".";
            showError(error);
            return 1;
        }
        changedFiles.push_back(name);
        fprintf(stderr, "Calibrated %s\n", name.c_str());
    }
    char text[4200];
    // These cases follow those of calibrationFiles, so the ranges in the message are the ones just
    // written.
    if (fmtCount == 1)
        std::snprintf(text, sizeof text, "Calibrated Series %s %d to %d", view.inName.c_str(), 1,
                      static_cast<int>(names.size()));
    else if (fmtCount >= 2)
        std::snprintf(text, sizeof text, "Calibrated Series %s (%d to %d) (%d to %d)", view.inName.c_str(), 1,
                      std::max(view.aSize, 1), 1, std::max(view.zSize, 1));
    else
        std::snprintf(text, sizeof text, "Calibrated File %s", view.inName.c_str());
    showNotice(text);
    return 0;
}

int CommandPanel::cal_parse(const std::string &label) {
    if (label == "Apply") return applyCal();
    if (label == "Done") {
        displayServices()->popups->setFlag("cal", 0);
        frameOff("cal");
        return 0;
    }
    if (label == "Save") {
        // A refused calibration is not written.
        if (applyCal() != 0) return 0;
        const bool series = getFmtCount(in_.view.inName.c_str()) > 0;
        const std::string question =
            std::string(series ? "Replace All Calibration Data in Series " : "Replace All Calibration Data in File ") +
            in_.view.inName;
        if (getOkay(question, "Continue", "Cancel")) saveCal();
    }
    return 0;
}

// ---- Plot, command pop-ups and the limits window ------------------------------------------

int CommandPanel::plot_parse(const std::string &label) {
    if (label == "Execute") {
        PlotFields f;
        f.width = field("Page Width:"), f.height = field("Page Height:");
        f.xMin = field("Plot X1:"), f.yMin = field("Plot Y1:"), f.xMax = field("Plot X3:"), f.yMax = field("Plot Y3:");
        f.file = field("Plot File:"), f.font = field("Font Name:"), f.command = field("Plot Command:");
        getPlotVals(plot_, f);
        if (in_.draw.gc) plot_cont(plot_, in_.draw);
    } else if (label == "Done") {
        displayServices()->popups->setFlag("plot", 0);
        frameOff("plot");
    }
    return 0;
}

int CommandPanel::execPipeCmnd() {
    const std::string command = field("Command: vorlund");
    if (!command.empty()) {
        // The title is painted before the command starts, because Tk handles no drawing while the
        // call below is running.
        eval("wm title .nmr {Working . . .}\nupdate idletasks");
        // Starts as a failure, so the title says "Failed:" when there is no session or no slice to
        // work on.
        int status = 1;
        if (session_ && in_.slices.count > 0) {
            session_->nmrVal = command;
            status = session_->procActiveSlice(1);
        }
        eval("wm title .nmr " + w((status ? "Failed: " : "Done: ") + command));
    }
    // The field is emptied after success and failure alike; the command remains readable in the
    // window's title.
    setField("Command: vorlund", "");
    return 0;
}

int CommandPanel::sys_parse(const std::string &label) {
    if (label == "Execute") {
        const std::string command = field("Command: system");
        if (!command.empty()) {
            DisplayServices *s = displayServices();
            // A missing system call handler counts as a failed command, the same as a nonzero
            // status.
            if (!s->sysCall || s->sysCall(command, 0)) showError("Command failed.");
        }
        setField("Command: system", "");
    }
    // Unlike the processing window, this one closes after running a command as well as on "Done".
    if (label == "Execute" || label == "Done") {
        displayServices()->popups->setFlag("sys", 0);
        frameOff("sys");
    }
    return 0;
}

// Each button first reads the fields into limits_. "Done" applies them without drawing, "Reset"
// returns to the full region without drawing, and "Draw" applies them and redraws.
int CommandPanel::limits_parse(const std::string &label) {
    DisplayVars &v = in_.v;
    ViewState &view = in_.view;
    readLimits(limits_);
    // Taken before any limit changes, since zoomNotDrawn is given the old region to set against
    // the new one.
    const ZoomRegion before = zoomRegion(view);
    if (label == "Done") {
        displayServices()->popups->setFlag("limits", 0);
        getLimitVals(v, view, limits_);
        frameOff("limits");
        zoomNotDrawn(in_, before);
    } else if (label == "Reset") {
        // Points count from 1, so the full region is 1 to size across and 1 to specnum upward. The
        // fields are then rewritten from the view, replacing what was typed.
        view.izX1 = 1, view.izX3 = view.size, view.izY1 = 1, view.izY3 = view.specnum;
        setLimitVals(v, view, limits_);
        writeLimits(limits_);
        zoomNotDrawn(in_, before);
    } else if (label == "Draw") {
        // The region is applied before the redraw that uses it. zoomNotDrawn is not called on this
        // path, because the new region is drawn straight away.
        getLimitVals(v, view, limits_);
        if (in_.hooks.redraw) in_.hooks.redraw();
        updateBroadcastList(v, in_.link);
        for (int mode : {9, 3, 4}) updateStatusText(v, in_.link, mode);
    }
    return 0;
}

}  // namespace vl::lumsket
