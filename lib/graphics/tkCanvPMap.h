// The Tk canvas item type "pixmap": shows the off-screen pixmap of one ROI
// window id on a canvas.
#pragma once

#include <tk.h>

namespace vl {

// Registers the item type with Tk; the shell calls it in Tk mode.
int registerPixmapItem();

// Asks the canvas of an item to redraw it.
int redrawPMap(void *item);

int Tk_CanvasDrawableCoordsU(Tk_Canvas canvas, double x, double y, unsigned short *drawableX,
                             unsigned short *drawableY);

}  // namespace vl
