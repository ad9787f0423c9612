// The display's colour cells beyond the ramps: the calls that store and
// claim cells as the colour scheme wants them, the program colours' own
// cells and the overlay planes, the colormap given to every window of the
// program, the swatch images of the colour menus and two listings for
// finding colour and window troubles.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "display/lumdraw.h"

#include "display/toolkit/textwin.h"

namespace vl::lumsket {

// Writable cells (dynamic colours): the records' colours go into their
// cells. Shared colours (static): each record gets the nearest shared
// colour, which fills in its pixel; 1.
int XXStoreColor(DrawContext &c, XColor *colour);
int XXStoreColors(DrawContext &c, XColor *colours, int n);
// Claims the cells and planes (dynamic colours); nonzero on success. With
// shared colours nothing is claimed and the result is 1.
int XXAllocColorCells(DrawContext &c, Bool contiguous, unsigned long *planeMasks, unsigned planes,
                      unsigned long *pixels, unsigned n);

// With overlay colours: the level image table takes the program colours
// in turn, and the program colours go into their cells; 0.
int set_up_auxcolors(DrawContext &c);
// The background cell, and the cells under the overlay planes: each shows
// the overlay colour where the planes are lit; with two planes the
// program colours also show under either plane alone; 0.
int set_up_overlay(DrawContext &c);
// With two or more planes, the colours stored again under the first and
// under the second plane alone, so that one plane lit shows them still.
void storeUnderPlanes(DrawContext &c, const XColor *colours, int n);

// Gives the window (and its top-level window) the display's colormap and
// lists it for the window manager; 0. The cells of a private colormap that
// show the default colormap's colours are brought up to date first.
int set_colormap(DrawContext &c, Window window);
// Those cells brought up to date with the default colormap.
void mirrorDefaultColours(DrawContext &c);

// The colours of the text windows, from program colours 3, 4, 7 and 0:
// text in 0 on 3 (the help window has 4 for its background), selected text
// on 7.
tk::TextColours textColours(const DrawContext &c, int background = 3);

// The swatch images of the program colours for the colour menus, made
// once (with -svri): Tk images "progColorImage0" .. 13 and
// "progXORColorImage0" .. 13 (the colour as a transient figure shows it);
// 0. A pixmap that cannot be made switches the swatches off.
int set_up_palette(DrawContext &c, tk::App &app);

// Every cell of the ramps and the program colours, with its colour under
// each overlay plane, on standard error; 0.
int dump_colors(const DrawContext &c);
// The window's descendants on standard error; 1 when the server cannot
// list them.
int show_win_tree(Display *display, Window window, int depth);

}  // namespace vl::lumsket
