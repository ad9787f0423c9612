// The display's interaction with its user: the canvas event handler, the
// single-key commands, the mouse modes with their help lines and cursors,
// the 1D traces that follow the pointer, plane stepping, and the zoom,
// scan, location and region modes. One Interaction holds the state of
// these for the one display of the process, beside the references to the
// display's data, drawing and link that they act on.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <functional>
#include <string>

#include "display/cmndtab.h"
#include "display/lumdraw.h"
#include "display/lumlink.h"
#include "display/mousemode.h"
#include "display/toolkit/tkcanvas.h"

namespace vl::lumsket {

class ProcessingSession;
class DisplayPeaks;

// What the interaction needs of the rest of the program. Pop-ups, the
// header listing, statistics and the info window are the display's common
// services (display/notices.h) once the program has set them up; until
// then a command that needs one says so in a notice.
struct InteractionHooks {
    std::function<int()> readData;                           // the data named by the settings; its status
    std::function<int()> redraw;                             // a whole draw cycle: view, axes, slices, status line
    std::function<void()> showStatus;                        // the status line again
    std::function<void()> clearScreen;                       // blank the canvas and frame the data area
    std::function<int(const std::string &text)> appendInfo;  // text for the info window, when not its own
    std::function<int()> plot;                               // writes the view as a plot file
    std::function<int(int code)> setUpExt2d;                 // extracts a plane through the location
    std::function<int(int erase)> pkDraw;                    // draws or erases the peak labels
    std::function<int(const std::string &key, int value)> phaseSlider;  // a phase slider moved
    std::function<void()> quit;
};

struct Interaction {
    Interaction(DisplayVars &vars, ViewState &viewState, LinkState &linkState, DrawContext &drawContext,
                SliceTable &sliceTable, CommandInterpreter &interpreter)
        : v(vars), view(viewState), link(linkState), draw(drawContext), slices(sliceTable), commands(interpreter) {}

    DisplayVars &v;
    ViewState &view;
    LinkState &link;
    DrawContext &draw;  // its mouseMode is the display's current mouse mode
    SliceTable &slices;
    CommandInterpreter &commands;
    tk::App *app = nullptr;
    tk::Canvas *canvas = nullptr;
    ProcessingSession *session = nullptr;
    DisplayPeaks *peaks = nullptr;  // the peak table, once the display has one
    InteractionHooks hooks;

    // Mouse modes.
    int prevMouseMode = 0;
    int dragFlag = 0, wheelFlag = 0;
    int interruptButton = 0;  // the button whose click stopped a drawing, until its release
    std::string title;        // the main window's title as last set
    Cursor crossCursor = 0, watchCursor = 0, pirateCursor = 0;

    // Canvas text entry.
    std::string canvasText;
    int canvasTextCLoc = 0, canvasTextXPix = 0, canvasTextYPix = 0;
    std::function<int(const std::string &text)> canvasTextFn;

    // Traces.
    int currentPixX = 0, currentPixY = 0;
    float yAxisOffset = 0.15f;  // the scales of new traces are the drawing's hi2pixX and hi2pixY
    std::array<int, 4> htFlag = {0, 0, 0, 0};

    // Location cursors and their readouts.
    int hCursorLoc = -1, vCursorLoc = -1;
    float hOrigin = 0, hEndpoint = 1, vOrigin = 0, vEndpoint = 1;
    std::string hUnits = "Pts", vUnits = "Pts";
    float hVal = 0, hVal1 = 0, hValN = 0, vVal = 0, vVal1 = 0, vValN = 0, currentHi = 0;
    std::string hStr = "None", vStr = "None";

    // The data read now and the data read before it, by file and folder
    // names, for "B) Previous Data".
    std::string shownFile, shownDir, otherFile, otherDir;

    // The location table.
    int locCount = 0;
    std::string locDataName;  // the data set the table belongs to
};

// ---- Canvas events and keys ------------------------------------------------------

void nmr_event_proc(Interaction &in, const tk::CanvasEvent &event);
int menu_proc(Interaction &in, const std::string &label);
int char_parse(Interaction &in, char key);
int canvas_text_parse(Interaction &in, char key);
int getCanvasText(Interaction &in, int xPix, int yPix, const std::string &initialText,
                  std::function<int(const std::string &)> callback);

// Installs the bodies of the single-key commands and the contour steps.
void installCommandBodies(Interaction &in);
// Records the names of data just read; the names read before become the
// previous data.
void noteDataRead(Interaction &in);

// ---- Mouse modes and cursors -------------------------------------------------------

int mouseOff(Interaction &in, int mode);
int mouseOff2(Interaction &in, int mode, int broadcast);
int exitMouseMode(Interaction &in, int broadcast);
int resetMouse(Interaction &in);
int resetMouse2(Interaction &in, int broadcast);
int reset1D(Interaction &in);
int showMouse(Interaction &in);
int setCursor(Interaction &in, int kind);
void setTitle(Interaction &in, const std::string &text);
// Whether the display's common services are set up, and whether they hold
// a pop-up of the name.
bool haveServices();
bool havePopup(const std::string &name);
// A long drawing: the pirate pointer and the interrupt help line while it
// runs, then the crosshair and the mode's help line again.
int drawInterruptibly(Interaction &in, const std::function<int()> &drawing);

// The zoom region and data area as the pixel-to-point rule needs them.
CanvasView canvasView(const Interaction &in);
bool effectivelyTransposed(const Interaction &in);
bool insideData(const Interaction &in, int x, int y);

// ---- Traces and planes -----------------------------------------------------------

void mouse_proc_1dx(Interaction &in, int command, int slot, int redraw, const tk::CanvasEvent *event, int broadcast);
void mouse_proc_1dy(Interaction &in, int command, int slot, int redraw, const tk::CanvasEvent *event, int broadcast);
void mouse_proc_1dz(Interaction &in, int command, int slot, int redraw, const tk::CanvasEvent *event, int broadcast);
void mouse_proc_1da(Interaction &in, int command, int slot, int redraw, const tk::CanvasEvent *event, int broadcast);
int setXLoc(Interaction &in, int point, int broadcast, int fetch);
int setYLoc(Interaction &in, int point, int broadcast, int fetch);
int setZPlane(Interaction &in, int plane, int read);
int setAPlane(Interaction &in, int plane, int read);
int setZAPlane(Interaction &in, int zPlane, int aPlane);
int drawAllPlanes(Interaction &in);
// The marks at the pixel of the current location.
void placeMarks(Interaction &in);

// ---- Zoom, scan, location and regions ----------------------------------------------

void mouse_proc_zoom2d(Interaction &in, int mode, const tk::CanvasEvent *event, int broadcast);
void mouse_proc_zoom1d(Interaction &in, const tk::CanvasEvent &event);
void mouse_scan_1d(Interaction &in, int command, int slot, const tk::CanvasEvent *event);
void mouse_proc_loc(Interaction &in, int call, const tk::CanvasEvent *event, int broadcast);
void mouse_proc_pk(Interaction &in, const tk::CanvasEvent &event);
void mouse_proc_roi(Interaction &in, const tk::CanvasEvent &event);
int boxNearest(const Interaction &in, int x, int y);
int showScan1D(Interaction &in, int slot, int *point1, int *point2);
int showLoc(Interaction &in, int x, int y);
int saveLoc(Interaction &in, int px, int py, int x, int y);
int set2DFull(Interaction &in, int broadcast);
int set1DZoom(Interaction &in);
int set1DFull(Interaction &in);
int newAxis(Interaction &in, int axis);
int setZoomReg(Interaction &in, int x1, int x3, int y1, int y3);
// After the zoom region changed from `before` where the plane is not drawn
// again for it (a script's setZoom, the limits pop-up's fields, Reset and
// Done, 2D Full without automatic drawing, a read that no draw follows):
// the screen shows no picture of another region. In a 2D view whose region
// changed, the plane leaves the screen with its axes, and the new region's
// axes, the slices, the zoom box and the peak labels are put over the empty
// box, as a repaint puts them, until the next draw fills it. A read that
// failed took the data with their region: the plane and its axes leave the
// screen, and nothing comes in their place. Where there was no region
// before (nothing read yet, or a read that failed), no picture of one is
// on the screen and nothing is done.
void zoomNotDrawn(Interaction &in, const ZoomRegion &before);
// Reads the data named by the settings through the display's reader
// (hooks.readData, else set_up_data); its status. `drawFollows`: the
// caller draws the plane once the read has succeeded. When the read
// failed, or no draw follows, a region that the read changed (a new
// template, other sizes, every read under -frzZoom never, or none left by
// a failure) is shown as after any other change without a draw
// (zoomNotDrawn).
int readView(Interaction &in, bool drawFollows);

// ---- Location cursors ---------------------------------------------------------------

int updateHVLimits(Interaction &in);
int updateHVal(Interaction &in, int pixelY);
int updateVVal(Interaction &in, int pixelX);
int drawLocCursors(Interaction &in, int erase);
// After the picture was painted again: the location cursors of the
// location mode, which the picture does not hold.
int repaintOverlays(Interaction &in);

}  // namespace vl::lumsket
