// The display's common services for pop-up frames, messages and text
// output: showing and hiding pop-ups (or starting the alternative text
// editor in place of a text window), raising every open pop-up again after
// a command, the modal error notice with "Continue", the modal two-button
// question, the non-modal notice box on the canvas (also on standard error
// and in the main window's title), and the output of outside commands
// (header listing, statistics) in the information window.
//
// Every part of the display reports to the user through these. Before the
// program has set up its services (and in programs without a frame) every
// message goes to standard error and a question is answered "no", so
// nothing that asks first goes ahead unasked.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "display/lumdata.h"
#include "display/lumvars.h"
#include "display/toolkit/tkapp.h"
#include "display/toolkit/tkpopup.h"

namespace vl::lumsket {

struct DrawContext;
struct SliceTable;

// What the services work with; the program owns it and hands it over once
// its frame stands.
struct DisplayServices {
    tk::App *app = nullptr;
    tk::Popups *popups = nullptr;
    DisplayVars *vars = nullptr;
    ViewState *view = nullptr;
    DrawContext *draw = nullptr;
    SliceTable *slices = nullptr;
    // The Tk path of the information window's text, valid once the "info"
    // pop-up is built.
    std::string infoText;
    // The statistics program, run with the words "-" and "0".
    std::string statProgram = "stat1d";
    // Runs an outside command (the program's doSysCall); 0 on success.
    std::function<int(const std::string &command, int wait)> sysCall;
    // While received scripts run (see LinkMessages): how deep, and the
    // messages kept for afterwards.
    int linkDepth = 0;
    std::vector<std::string> linkMessages;
    // The text of the last non-modal notice, which a repaint shows again.
    std::string noticeText;
};

void setDisplayServices(DisplayServices *services);
DisplayServices *displayServices();

// ---- Pop-up frames ----------------------------------------------------------
// A frame is named by the name its pop-up was defined under ("file",
// "plot", "info" ...); an undefined or unbuildable one is a null frame.

// Shows the pop-up raised (or runs the alternative editor for "info",
// "help" and "proc"); 0, or the editor command's failing status.
int frameOn(const std::string &name);
// Shows a file chooser frame, not raised; 0.
int chooserOn(const std::string &name);
// Hides a pop-up; 0.
int frameOff(const std::string &name);
// With -autoRaise, shows every pop-up whose shown flag is set again; 0.
int doAutoRaise();

// ---- Messages -----------------------------------------------------------------

// Modal question; 1 when the user chose the first button, else 0.
int getOkay(const std::string &text, const std::string &firstLabel, const std::string &secondLabel);

// Modal error notice with "Continue" and the bell; the notice's answer.
int showError(const std::string &text);

// As showNotice2(text, 0).
int showNotice(const std::string &text);

// 0 for a canvas notice; with modal set, a modal notice with "Continue"
// (no bell), then the open pop-ups raised again, and its answer.
int showNotice2(const std::string &text, int modal);

// The non-modal notice box on the canvas, on standard error and in the
// main window's title; 0.
int printNotice(const std::string &text);
// The box of the last non-modal notice drawn again, as a repaint that
// restored the picture under it needs; 0.
int printNoticeAgain();

// Held while scripts received over the link run: a script's sender waits
// for its answer, and nobody may be there to answer a modal notice. Errors
// and notices that would be modal are kept and shown in the non-modal box
// (and on standard error) when the last holder goes, after the answers have
// been sent; a question is answered "no".
class LinkMessages {
public:
    LinkMessages();
    ~LinkMessages();
    LinkMessages(const LinkMessages &) = delete;
    LinkMessages &operator=(const LinkMessages &) = delete;

private:
    DisplayServices *held_;
};

// ---- Text output in the information window --------------------------------------

// Lists the header of the current data file; 0.
int showHeader();
// Statistics of points first .. last (from 1) of the first 1D slice; 0, or
// -1 on failure.
int showStat1D(int first, int last);
// Statistics of a rectangle of the current plane; 0.
int showStat2D(int x1, int x3, int y1, int y3);
// Runs the command through the shell and shows its output; 0, or -1.
int showCmnd(const std::string &command);
// Appends the stream's non-empty lines; 0, or -1.
int showText(FILE *stream);

}  // namespace vl::lumsket
