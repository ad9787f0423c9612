// The ROI command dispatcher: one entry for every ROI command, whether it
// comes from a Tcl command of the shell or as a text line of the display
// program. Status 0 or 1; the message receives "Okay", "Help Text" or the
// failure, the result an optional answer text. Either buffer may be absent;
// a given one holds 1024 characters.
#pragma once

namespace vl {

constexpr int roiTextSize = 1024;

int parseROI(int argc, const char *const *argv, char *message, char *result);
int parseROIStr(const char *text, char *message, char *result);

// Prepares the ROI system before the first command: the extra options are
// emptied, the graphics flag goes to the screen back end and the dispatcher
// runs once without a command so that its lists and settings exist.
int initROI(int graphMode);

// The pkFindROI command (options, ROI look-up, detection and table) as the
// program supplies it: the shell installs the peak picker's, a program
// without one installs none. 0, or 1 with a message.
using PkFindCommand = int (*)(int argc, const char *const *argv, char *message);
void setPkFindCommand(PkFindCommand command);

// Per-ROI and per-cell key data commands: 0, 1 with a message, -1 after the
// help.
int getParmROIKey(int argc, const char *const *argv, char *message);
int getParmCellKey(int argc, const char *const *argv, char *message);

}  // namespace vl
