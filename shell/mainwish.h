// Process-wide settings of the brannel program that the drawing code asks
// for: Tk mode, extended colours, the backing store of ROI drawing, the one
// interpreter and the Tk main window. Each program that links the drawing
// code supplies these under the same names (the display program its own).
#pragma once

#include <tcl.h>
#include <tk.h>

namespace vl {

int setWishFlag(int flag);
int getWishFlag();
int setExtendedColorFlag(int flag);
int getExtendedColorFlag();
int setDrawROIBufferFlag(int flag);
int getDrawROIBufferFlag();

// The interpreter, once the application initialisation has run.
Tcl_Interp *getGlbInterp();

// The X display and window of the Tk main window; a null display and
// window 0 in Tcl mode.
int getTkWinInfo(Display **display, Window *window);

// Sets a Tcl variable from texts of at most 1023 characters.
const char *TclSetVar(Tcl_Interp *interp, const char *name, const char *value, int flags);

}  // namespace vl
