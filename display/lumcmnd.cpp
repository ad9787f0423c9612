// The bodies of the display's single-key commands and of the contour
// steps. A menu choice, a key, a panel button, the wheel and the link's
// "cmndKey" all end in the one command interpreter, which runs these.
#include <X11/Xlib.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "display/lumint.h"
#include "display/notices.h"
#include "display/peaktab.h"
#include "display/procsess.h"
#include "display/slicedraw.h"
#include "graphics/stackplot.h"

namespace vl::lumsket {

namespace {

// Commands test this before drawing but still change their state without a window, so the next
// drawing shows the result.
bool canDraw(const Interaction &in) { return in.draw.gc && in.draw.window; }

// A pop-up of another part of the display: shown when the display has it,
// else the notice says that it is not there yet.
int popUp(const std::string &name, const std::string &title) {
    if (havePopup(name)) return frameOn(name);
    showNotice(title + ": this window is not available in this version of the display.");
    return 0;
}

// The peak commands need the display's peak table.
bool havePeaks(Interaction &in, const std::string &title) {
    // Tested before in.peaks is used; the notice is the only sign of a missing table, and the
    // command then still ends with 0.
    if (in.peaks) return true;
    showNotice(title + ": the peak table is not available in this version of the display.");
    return false;
}

// No data, too few slices or a failed read: the command ends here and the
// open pop-ups are not raised again.
int early(Interaction &in, int status = 0) { return in.commands.endEarly(status); }

void broadcast(Interaction &in, int mode) {
    updateBroadcastList(in.v, in.link);
    updateStatusText(in.v, in.link, mode);
}

// The hook goes before the direct drawing when it is set. With neither a hook nor a window nothing
// is drawn, and that counts as success.
int redraw(Interaction &in) { return in.hooks.redraw ? in.hooks.redraw() : (canDraw(in) ? draw_disp(in.draw) : 0); }

int readData(Interaction &in, bool drawFollows) {
    const int status = readView(in, drawFollows);
    // Noted only after a good read, so that a failed one does not push the earlier file out of the
    // pair that previousCommand swaps.
    if (!status) noteDataRead(in);
    return status;
}

// Slices are drawn in XOR mode, so they must be taken off with the state they were drawn with.
// Commands therefore call this before they change modes, offsets or colours, and drawSlices
// afterwards.
void undrawSlices(Interaction &in) {
    if (canDraw(in)) drawSliceList(in.draw, 1);
}
void drawSlices(Interaction &in) {
    if (canDraw(in)) drawSliceList(in.draw, 0);
}

// "h" and "v": a trace mode and the trace at the current location.
int traceCommand(Interaction &in, int mode) {
    // Mode, axis and marks are set in this order before the trace is taken, since the mouse
    // procedures work from that state.
    if (!in.view.dataExists) return early(in);
    undrawSlices(in);
    mouseOff(in, mode);
    // A transposed view turns the choice round: a horizontal trace on a plain view runs along
    // dimension 1, on a transposed one along dimension 2, and a vertical trace does the opposite.
    const bool rows = (mode == MOUSE_1D_H) != effectivelyTransposed(in);
    newAxis(in, rows ? 1 : 2);
    placeMarks(in);
    if (rows)
        mouse_proc_1dx(in, 1, 0, 0, nullptr, 1);
    else
        mouse_proc_1dy(in, 1, 0, 0, nullptr, 1);
    drawSlices(in);
    return 0;
}

int bothCommand(Interaction &in) {
    if (!in.view.dataExists) return early(in);
    undrawSlices(in);
    mouseOff(in, MOUSE_1D_BOTH);
    newAxis(in, 1);
    placeMarks(in);
    mouse_proc_1dx(in, 1, 0, 0, nullptr, 0);
    const int colour = in.v.activeColor;
    const float offset = in.yAxisOffset;
    // The second trace takes the colour of the second axis. Unless it is drawn upright it is also
    // raised by one offset step, so that it does not lie on the first. The marks are placed again
    // because the offset has changed.
    in.v.activeColor = in.v.axisColor[1];
    if (!in.v.drawVertical) in.yAxisOffset += in.draw.yOffsetInc;
    placeMarks(in);
    mouse_proc_1dy(in, 1, 1, 0, nullptr, 1);
    // Colour and offset were borrowed for the second trace only; left changed, they would carry
    // over into the next command.
    in.v.activeColor = colour;
    in.yAxisOffset = offset;
    drawSlices(in);
    return 0;
}

// The view must have the dimension in question: 3 for a Z trace, 4 for an A trace. The old slices
// are taken off and none is drawn here.
int planeTraceCommand(Interaction &in, int mode, int axis, int dims) {
    if (!in.view.dataExists || in.view.dimCount < dims) return early(in);
    undrawSlices(in);
    mouseOff(in, mode);
    newAxis(in, axis);
    return 0;
}

int appendCommand(Interaction &in) {
    if (!in.view.dataExists || in.slices.count < 1) return early(in);
    // Entry 0 is the active slice and the copies follow it, so with 63 in the list the new copy
    // goes into place 63. One more would need a place 64.
    if (in.slices.count > 63) {
        showError("Error: Max Slice Count Exceeded.");
        return 0;
    }
    undrawSlices(in);
    // The list keeps its size while the copy is made, so this reference stays good.
    SliceRecord &active = in.slices.list[0];
    // The active slice gets its colour before it is copied, so the kept trace has it too. The
    // location is held to 0..3, the axes there are colours for.
    active.color = in.v.axisColor[static_cast<size_t>(std::clamp(in.draw.axisLoc, 0, 3))];
    const float *hdr = active.ownHeader && in.draw.fdataX ? in.draw.fdataX : in.view.fdata.data();
    copySlice(in.slices.list[static_cast<size_t>(in.slices.count)], active, hdr);
    in.slices.count++;
    drawSlices(in);
    // Moved on only after the copy, so that the next active trace stands one step away from the
    // one just kept.
    in.draw.xAxisOffset += in.draw.yOffsetInc;
    in.yAxisOffset += in.draw.yOffsetInc;
    return 0;
}

int zoom1DCommand(Interaction &in) {
    if (!in.view.dataExists || in.slices.count < 1) return early(in);
    DrawContext &c = in.draw;
    undrawSlices(in);
    mouseOff(in, MOUSE_1D_ZOOM);
    const int w = c.dataXMax - c.dataXMin, h = c.dataYMax - c.dataYMin;
    // The box starts in the middle half of the data box: with dataXMin 50 and a width of 400 it
    // runs from 150 to 350.
    c.pixX1 = c.dataXMin + w / 4, c.pixY1 = c.dataYMin + h / 4;
    c.pixX3 = c.pixX1 + w / 2, c.pixY3 = c.pixY1 + h / 2;
    drawSlices(in);
    if (canDraw(in)) drawZoomBox(c, 0);
    return 0;
}

int zoom2DCommand(Interaction &in) {
    if (!in.view.dataExists || in.draw.mouseMode == MOUSE_2D_ZOOM) return early(in);
    DrawContext &c = in.draw;
    undrawSlices(in);
    // The old box is wiped while its corners still hold; once they are overwritten it could no
    // longer be found on the screen.
    if (canDraw(in)) drawZoomBox(c, 1);
    // The middle third in both directions: from dataXMin 60 with a width of 300, the box runs from
    // 160 to 260.
    const int w = c.dataXMax - c.dataXMin, h = c.dataYMax - c.dataYMin;
    c.pixX1 = c.dataXMin + w / 3, c.pixY1 = c.dataYMin + h / 3;
    c.pixX3 = c.pixX1 + w / 3, c.pixY3 = c.pixY1 + h / 3;
    mouseOff(in, MOUSE_2D_ZOOM);
    if (canDraw(in)) drawZoomBox(c, 0);
    return 0;
}

int scanCommand(Interaction &in) {
    if (!in.view.dataExists || in.slices.count < 1) return early(in);
    DrawContext &c = in.draw;
    mouseOff(in, MOUSE_1D_SCAN);
    const int cursor = in.v.drawCursor;
    // The cursor is switched off only for this round of erasing and drawing, and the user's
    // setting is put back right after.
    in.v.drawCursor = 0;
    undrawSlices(in);
    drawSlices(in);
    in.v.drawCursor = cursor;
    const int w = c.dataXMax - c.dataXMin, h = c.dataYMax - c.dataYMin;
    // The scan band spans the box across the trace and covers the middle third along it: a height
    // of 300 gives a vertical slice the rows 100 to 200 below the top.
    if (in.slices.list[0].vertical) {
        c.pixX1 = c.dataXMin, c.pixX3 = c.dataXMax;
        c.pixY1 = c.dataYMin + h / 3, c.pixY3 = c.dataYMin + 2 * h / 3;
    } else {
        c.pixY1 = c.dataYMin, c.pixY3 = c.dataYMax;
        c.pixX1 = c.dataXMin + w / 3, c.pixX3 = c.dataXMin + 2 * w / 3;
    }
    if (canDraw(in)) drawZoomBox(c, 0);
    mouse_scan_1d(in, 1, 0, nullptr);
    return 0;
}

// A level that no float holds, reached by a step or an estimate: refused
// as a typed one is, and the level kept.
int refusedLevel(const char *field, double level) {
    char text[64];
    snprintf(text, sizeof text, "%g", level);
    showError(noValueMessage(field, text, "contour level"));
    return 1;
}

int noiseCommand(Interaction &in) {
    const ViewState &view = in.view;
    if (!view.dataExists) return early(in);
    float noise = 0;
    // A 1D view with points in its active slice is estimated from that slice, so the noise fits
    // what is shown. Otherwise the whole matrix is used, and with neither the value stays 0.
    if ((view.dimCount == 1 || view.specnum == 1) && in.slices.count > 0 && in.slices.list[0].count > 0) {
        const SliceRecord &s = in.slices.list[0];
        vl::findNoise(s.rdata.data(), s.count, 1, 1, &noise, 1);
    } else if (!view.matrix.empty()) {
        vl::findNoise(view.matrix.data(), view.size, view.specnum, view.quadState, &noise, 1);
    }
    // A noise of 0 would give a first level of 0, which the contour step reads as automatic.
    if (noise == 0) noise = 1;
    // Six times the noise, so 2.5 gives 15. It is worked out in double so that an overflow can be
    // seen: a noise of 1e38 gives 6e38, more than a float holds. The negated comparison also
    // catches a value that is not a number.
    const double first = 6.0 * noise;
    if (!(std::fabs(first) <= std::numeric_limits<float>::max())) return refusedLevel("First", first);
    in.v.firstHi = static_cast<float>(first);
    broadcast(in, 10);
    return 0;
}

// One contour step; the redraw flag is the wheel's.
int contourCommand(Interaction &in, int direction, int redrawFlag) {
    // The step is made on a copy, and the settings change only if it succeeds. An automatic first
    // level is replaced by the first one after the negative levels: with three of those, zGrid[3].
    // After the step the level is a fixed one and no longer automatic.
    LevelState levels;
    levels.firstHi = in.v.firstHi;
    levels.lastHi = in.v.lastHi;
    levels.levelFactor = in.v.levelFactor;
    levels.plusLevels = in.v.plusLevels;
    levels.minusLevels = in.v.minusLevels;
    levels.imageFlag = in.v.imageFlag;
    // An automatic first level steps from the level the drawing used.
    if (levels.firstHi == 0 && in.draw.zgCount > 0)
        levels.firstHi = in.draw.zGrid[static_cast<size_t>(std::clamp(in.draw.minusCount, 0, in.draw.zgCount - 1))];
    double reached = 0;
    // A step down in image mode is reported as the last level, any other step as the first.
    if (contourStep(levels, direction, &reached) != 0)
        return refusedLevel(direction <= 0 && levels.imageFlag ? "Last" : "First", reached);
    in.v.firstHi = levels.firstHi;
    in.v.lastHi = levels.lastHi;
    int status = 0;
    // Without the flag only the settings and the status text change, and the new level shows at
    // the next drawing.
    if (redrawFlag) status = redraw(in);
    broadcast(in, 10);
    return status;
}

int previousCommand(Interaction &in) {
    DisplayVars &v = in.v;
    if (in.otherFile.empty()) return 0;
    // Swapping, and not just loading, lets a second call lead back. The names stay swapped even if
    // the read fails, so the next call tries the earlier file again.
    std::swap(in.shownFile, in.otherFile);
    std::swap(in.shownDir, in.otherDir);
    v.fileName = in.shownFile;
    v.dirName = in.shownDir;
    // Works from the names just set, so it has to follow them and come before the read.
    setFullName(v, in.view);
    // An extracted plane keeps the levels of the data it came from.
    const int freeze = v.freezeLevels;
    // The extracted plane may be on either side of the swap, so both names are tested. The user's
    // setting is put back before the status is looked at, so that a failed read restores it as
    // well.
    if (in.shownFile == "ext.dat" || in.otherFile == "ext.dat") v.freezeLevels = 2;
    const int status = readView(in, v.autoDraw != 0);
    v.freezeLevels = freeze;
    if (status) return early(in, status);
    if (v.autoDraw) redraw(in);
    return 0;
}

int quitCommand(Interaction &in) {
    DisplayVars &v = in.v;
    if (!v.fastExitFlag) {
        if (v.verbose) {
            fprintf(stderr, "Reseting Text Window ...\n");
            fprintf(stderr, "Reseting Help Window ...\n");
            fprintf(stderr, "Reseting Info Window ...\n");
        }
        // The last status must go out while the link is still open, so this comes before tkClose.
        // The fast exit leaves out both.
        broadcast(in, 13);
        tkClose(v, in.link);
        if (v.verbose) fprintf(stderr, "Destroying command panel ...\n");
        if (v.verbose) fprintf(stderr, "Exiting ...\n");
    } else if (v.verbose) {
        fprintf(stderr, "Fast Exit Mode ...\n");
    }
    // With a hook the owner ends the program in its own time and this returns normally; without
    // one the process ends here.
    if (in.hooks.quit) {
        in.hooks.quit();
        return 0;
    }
    exit(0);
}

// The rephased 1D spectrum replaces the input, through a new file that is
// renamed over it only when it is complete.
int updatePhaseCommand(Interaction &in) {
    const ViewState &view = in.view;
    // The requirements are tested before the question is put, so the user is not asked about a
    // save that cannot be done.
    if (!(view.dimCount == 1 || view.specnum == 1) || in.slices.count < 1) {
        showError("Only Rephasing of 1D Data is Supported.\n");
        return 0;
    }
    // Data that a command wrote have no file to save them back into.
    if (isCommandName(view.inName)) {
        showError("Error saving spectrum " + view.inName);
        return 1;
    }
    if (!getOkay("Save Spectrum with New Phase?", "Continue", "Cancel")) return 0;
    // Next to the input, so the rename stays within one directory and swaps the file in a single
    // step. Until then the input is untouched, and both failures below remove the new file.
    const std::string tmpName = view.inName + ".rephase";
    const SliceRecord &s = in.slices.list[0];
    const float *hdr = s.ownHeader && in.draw.fdataX ? in.draw.fdataX : view.fdata.data();
    if (saveSlice(s, hdr, tmpName.c_str()) != 0) {
        unlink(tmpName.c_str());
        return 1;
    }
    if (rename(tmpName.c_str(), view.inName.c_str()) != 0) {
        unlink(tmpName.c_str());
        showError("Error saving spectrum " + view.inName);
        return 1;
    }
    showNotice2("Saved Spectrum " + view.inName, 0);
    return 0;
}

int convertCommand(Interaction &in, const char *command, const char *failure) {
    // A command that fails is reported to the user, but the key command itself counts as done.
    if (doSysCall(in.v, command, 0) != 0) showError(failure);
    return 0;
}

int extractCommand(Interaction &in, int code) {
    if (!in.view.dataExists) return early(in);
    if (in.hooks.setUpExt2d) {
        // The code picks the plane, from 1 for HZ to 5 for ZA as installed below. A failing hook
        // ends the command early, so the open pop-ups are not raised again.
        const int status = in.hooks.setUpExt2d(code);
        return status ? early(in, status) : 0;
    }
    showNotice("Extract 2D: plane extraction is not available in this version of the display.");
    return 0;
}

int phasingOff(Interaction &in) {
    in.draw.phaseFlag = 0;
    return 0;
}

}  // namespace

void noteDataRead(Interaction &in) {
    // Reading the same file again must not make it its own predecessor. The directory counts too,
    // so equal names in two directories are two files. After a.ft2, reading b.ft2 leaves a.ft2 as
    // the other file.
    if (!in.view.dataExists || (in.v.fileName == in.shownFile && in.v.dirName == in.shownDir)) return;
    in.otherFile = in.shownFile;
    in.otherDir = in.shownDir;
    in.shownFile = in.v.fileName;
    in.shownDir = in.v.dirName;
}

void installCommandBodies(Interaction &in) {
    CommandInterpreter &c = in.commands;
    // The installed bodies keep this pointer, so the Interaction must stay at its address for as
    // long as its interpreter can run them.
    Interaction *p = &in;
    // Each body is stored by value and gets the redraw flag, though only the contour steps make
    // use of it.
    auto add = [&c, p](const char *label, std::function<int(Interaction &, int)> body) {
        c.install(label, [p, body](int redrawFlag) { return body(*p, redrawFlag); });
    };
    add("?) Help", [](Interaction &, int) { return popUp("help", "Help"); });
    add("#) Delete 1D", [](Interaction &i, int) {
        if (!i.view.dataExists) return early(i);
        reset1D(i);
        resetMouse(i);
        return 0;
    });
    add("s) 1D Settings", [](Interaction &, int) { return popUp("set1d", "1D Settings"); });
    add("t) 2D Settings", [](Interaction &, int) { return popUp("set2d", "2D Settings"); });
    add("A) 1D A-Axis", [](Interaction &i, int) { return planeTraceCommand(i, MOUSE_1D_A, 4, 4); });
    add("Q) Quit the Program", [](Interaction &i, int) { return quitCommand(i); });
    add("Z) 1D Z-Axis", [](Interaction &i, int) { return planeTraceCommand(i, MOUSE_1D_Z, 3, 3); });
    add("a) Append 1D", [](Interaction &i, int) { return appendCommand(i); });
    add("b) 1D Both", [](Interaction &i, int) { return bothCommand(i); });
    add("c) Clear Graphics", [](Interaction &i, int) { return canDraw(i) ? clear_graphics(i.draw) : 0; });
    // Contours stay the default for later drawings.
    add("d) Contours", [](Interaction &i, int) {
        i.v.contDefFlag = 1;
        const int status = redraw(i);
        broadcast(i, 11);
        return status;
    });
    add("f) 2D Full", [](Interaction &i, int) { return set2DFull(i, 1); });
    add("h) 1D Horizontal", [](Interaction &i, int) { return traceCommand(i, MOUSE_1D_H); });
    // Draws once without contours and then puts the default back, unlike the contour command
    // above.
    add("i) PixMap", [](Interaction &i, int) {
        const int kept = i.v.contDefFlag;
        i.v.contDefFlag = 0;
        const int status = redraw(i);
        i.v.contDefFlag = kept;
        broadcast(i, 11);
        return status;
    });
    for (const char *label : {"j) Adjust", "n) Choose", "o) Close Pipe", "w) Write"})
        add(label, [](Interaction &, int) { return showNotice("This command is not installed."); });
    add("k) 2D Colors", [](Interaction &, int) { return popUp("color2d", "2D Colors"); });
    add("l) 2D Location", [](Interaction &i, int) {
        if (!i.view.dataExists) return early(i);
        mouseOff(i, MOUSE_2D_LOC);
        return newAxis(i, i.view.currentDim);
    });
    add("m) Macro Edit", [](Interaction &, int) { return popUp("proc", "Macro Edit"); });
    add("q) Parameters", [](Interaction &, int) {
        if (haveServices()) return showHeader();
        return showNotice("Parameters: the header listing is not available in this version of the display.");
    });
    // Reads and then draws if automatic drawing is on; "R" further down only reads. Only a failed
    // read ends the command early, as the result of the drawing is not passed on.
    add("r) Read", [](Interaction &i, int) {
        const int status = readData(i, i.v.autoDraw != 0);
        if (status) return early(i, status);
        if (i.v.autoDraw) redraw(i);
        return 0;
    });
    add("1) 1D Toggle", [](Interaction &i, int) {
        if (canDraw(i)) drawSliceList(i.draw, i.draw.no1DOnScreen ? 0 : 1);
        return 0;
    });
    add("2) 2D Toggle", [](Interaction &i, int) {
        if (!canDraw(i)) return 0;
        if (i.draw.no2DColorTable)
            set_up_color2d(i.draw);
        else
            erase_color2d(i.draw);
        // Shared colours do not change on the screen: the plane is drawn
        // again in the ramps as they now are.
        if (i.view.dataExists) {
            // The flag is held over the redraw, so that the toggle keeps its outcome; if the ramps
            // were switched off they are erased once more.
            const int kept = i.draw.no2DColorTable;
            redraw(i);
            i.draw.no2DColorTable = kept;
            if (kept) erase_color2d(i.draw);
        }
        return 0;
    });
    add("v) 1D Vertical", [](Interaction &i, int) { return traceCommand(i, MOUSE_1D_V); });
    add("F) 1D Full", [](Interaction &i, int) { return i.view.dataExists ? set1DFull(i) : early(i); });
    add("x) Erase Screen", [](Interaction &i, int) {
        if (i.hooks.clearScreen) i.hooks.clearScreen();
        return 0;
    });
    add(".) 1D Zoom", [](Interaction &i, int) { return zoom1DCommand(i); });
    add("z) 2D Zoom", [](Interaction &i, int) { return zoom2DCommand(i); });
    add("p) Auto-Process 1D", [](Interaction &i, int) {
        // The session is tested here because it is used directly below.
        if (!i.view.dataExists || !i.session || i.slices.count < 1) return early(i);
        return i.session->procActiveSlice(2);
    });
    add("e) Exit Mode", [](Interaction &i, int) { return exitMouseMode(i, 1); });
    add("S) Select File", [](Interaction &, int) { return popUp("file", "Select File"); });
    add("N) Vorlund Command", [](Interaction &i, int) {
        phasingOff(i);
        return popUp("nmr", "Vorlund Command");
    });
    add("C) Calibrate Axis", [](Interaction &, int) { return popUp("cal", "Calibrate Axis"); });
    // The window comes first, then the direct plot, and the notice only when neither is there.
    add("P) Hard Copy Plot", [](Interaction &i, int) {
        if (havePopup("plot")) return frameOn("plot");
        // Until the plot window is there the plot is written at once.
        return i.hooks.plot ? i.hooks.plot() : popUp("plot", "Hard Copy Plot");
    });
    add("@) 1D Location", [](Interaction &i, int) { return scanCommand(i); });
    add("&) Development", [](Interaction &i, int) { return set_up_wish2(i.v, i.link, i.draw.display, i.draw.window); });
    add("L) 2D Limits", [](Interaction &, int) { return popUp("limits", "2D Limits"); });
    add("D) Dot Plot", [](Interaction &i, int) {
        if (!i.view.dataExists || !canDraw(i)) return 0;
        const int status = draw_dotplot(i.draw);
        broadcast(i, 11);
        return status;
    });
    add("R) Read Only", [](Interaction &i, int) {
        const int status = readData(i, false);
        return status ? early(i, status) : 0;
    });
    add("u) Update Display", [](Interaction &i, int) {
        const int status = redraw(i);
        broadcast(i, 11);
        return status;
    });
    add("/) Axis Toggle", [](Interaction &i, int) {
        if (!canDraw(i)) return 0;
        // draw1DAxis does nothing while use1DAxis is off, so the slices are taken off before the
        // flag turns. Turned first, it would leave the old axis on the screen. Hidden slices stay
        // hidden and only the flag changes.
        const bool shown = !i.draw.no1DOnScreen;
        if (shown) drawSliceList(i.draw, 1);
        i.draw.use1DAxis = !i.draw.use1DAxis;
        if (shown) drawSliceList(i.draw, 0);
        return 0;
    });
    add("I) Info Window", [](Interaction &, int) { return popUp("info", "Info Window"); });
    add("T) Estimate Noise", [](Interaction &i, int) { return noiseCommand(i); });
    add("K) Peak Detection", [](Interaction &, int) { return popUp("peak1", "Peak Detection"); });
    // The hook draws the labels for 0 and erases them for 1.
    add("[) Draw Labels", [](Interaction &i, int) {
        if (i.hooks.pkDraw) return i.hooks.pkDraw(0);
        return showNotice("Draw Labels: the peak table is not available in this version of the display.");
    });
    add("]) Erase Labels", [](Interaction &i, int) {
        if (i.hooks.pkDraw) return i.hooks.pkDraw(1);
        return showNotice("Erase Labels: the peak table is not available in this version of the display.");
    });
    add("%) Peak Edit", [](Interaction &i, int) {
        if (!i.view.dataExists) return early(i);
        // Tested before the mouse mode changes, so that without a table the current mode stays in
        // force.
        if (!havePeaks(i, "Peak Edit")) return 0;
        mouseOff(i, MOUSE_PEAK_EDIT);
        return 0;
    });
    add("H) Extract 2D HZ", [](Interaction &i, int) { return extractCommand(i, 1); });
    add("V) Extract 2D VZ", [](Interaction &i, int) { return extractCommand(i, 2); });
    add("G) Extract 2D HA (4D)", [](Interaction &i, int) { return extractCommand(i, 3); });
    add("U) Extract 2D VA (4D)", [](Interaction &i, int) { return extractCommand(i, 4); });
    add("Y) Extract 2D ZA (4D)", [](Interaction &i, int) { return extractCommand(i, 5); });
    add("B) Previous Data", [](Interaction &i, int) { return previousCommand(i); });
    add("M) MVA Analysis", [](Interaction &i, int) {
        if (havePeaks(i, "MVA Analysis")) i.peaks->testMVA();
        return 0;
    });
    add("!) Shell Command", [](Interaction &, int) { return popUp("sys", "Shell Command"); });
    add("$) Phase Settings", [](Interaction &i, int) {
        phasingOff(i);
        const int status = popUp("phase", "Phase Settings");
        // The extra window comes up unless the phase menu is on and no image is shown.
        if (havePopup("aux") && (!i.v.phaseMenuFlag || i.v.imageFlag)) frameOn("aux");
        return status;
    });
    // The argument tells the two classifications apart, 1 by distance and 2 for the next one; both
    // need an active slice.
    add("<) Classify (Dist)", [](Interaction &i, int) {
        if (i.slices.count < 1) return early(i);
        if (havePeaks(i, "Classify (Dist)")) i.peaks->classify1D(1);
        return 0;
    });
    add(">) Classify (KMat)", [](Interaction &i, int) {
        if (i.slices.count < 1) return early(i);
        if (havePeaks(i, "Classify (KMat)")) i.peaks->classify1D(2);
        return 0;
    });
    add("6) Convert Bruker", [](Interaction &i, int) {
        return convertCommand(i, "vlconvert -bruker", "Error activating Bruker TCL/Tk interface.");
    });
    add("7) Convert Varian", [](Interaction &i, int) {
        return convertCommand(i, "vlconvert -varian", "Error activating Varian TCL/Tk interface.");
    });
    add("9) Convert Tovrane",
        [](Interaction &i, int) { return convertCommand(i, "movra", "Error activating Movra TCL/Tk interface."); });
    add("8) Convert Other", [](Interaction &i, int) {
        return convertCommand(i, "vlconvert", "Error activating TCL/Tk Conversion interface.");
    });
    add("|) Run ROI Script", [](Interaction &i, int) { return execROIFile(i.v, i.link); });
    // Without the remote panel there is nothing to raise, and the command does nothing.
    add(",) Raise Panel", [](Interaction &i, int) { return i.v.useRemotePanel ? popUp("panel", "Panel") : 0; });
    add("O) Draw All Planes", [](Interaction &i, int) { return i.view.dataExists ? drawAllPlanes(i) : 0; });

    // Installed under the menu's label and under the bare sign, both with the same body, so every
    // way in makes the same step.
    for (const char *label : {"+) Increment Contour", "+"})
        add(label, [](Interaction &i, int redrawFlag) { return contourCommand(i, 1, redrawFlag); });
    for (const char *label : {"-) Decrement Contour", "-"})
        add(label, [](Interaction &i, int redrawFlag) { return contourCommand(i, -1, redrawFlag); });
    add("Update Phase", [](Interaction &i, int) { return updatePhaseCommand(i); });
}

}  // namespace vl::lumsket
