// The ROI command family of the shell.
#include "roi/roitcl.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/cmndargs.h"
#include "core/qcast.h"
#include "numeric/vstats.h"
#include "roi/cellreport.h"
#include "roi/drawroi.h"
#include "roi/roi.h"
#include "roi/roicmd.h"
#include "tcl/ptrstr.h"
#include "tcl/tclcmd.h"

namespace vl {

namespace {

using shell::CmndEntry;
using shell::Words;

// Handler shared by the commands that parseROI runs. The whole argument vector goes through,
// command name included, so the one function can tell readROI from drawBox by argv[0]. Only a
// return of 1 counts as failure; any other value is success.
int tcl_roiMain(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    Words words(objc, objv);
    char message[roiTextSize], result[roiTextSize];
    if (parseROI(words.argc(), words.cargv(), message, result) == 1) {
        // The failure text goes to stderr and not into the interpreter's result, so a script that
        // catches the error does not find it there.
        std::fprintf(stderr, "%s\n", message);
        return TCL_ERROR;
    }
    // The buffer is not initialised above, so this test relies on parseROI ending result with a
    // null even when it has nothing to return.
    if (result[0]) shell::setResult(interp, result);
    return TCL_OK;
}

// Runs the same dispatcher as tcl_roiMain but takes the converted coordinates from message, not
// result. On failure the content of message is dropped for a fixed line on stderr.
int tcl_roiSpec2Pix(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    Words words(objc, objv);
    char message[roiTextSize], result[roiTextSize];
    if (parseROI(words.argc(), words.cargv(), message, result) == 1) {
        std::fprintf(stderr, "Spectral/Graphics Conversion Error.\n");
        return TCL_ERROR;
    }
    shell::setResult(interp, message);
    return TCL_OK;
}

// Appends to text the handle that stands for address, tagged as a float pointer. The handle is
// only text: it does not keep the buffer alive, which still belongs to the ROI record.
void floatHandle(std::string &text, const float *address) {
    char handle[PTR_NAME_LENGTH + 1] = "";
    buildPtrName(handle, address, typeFloat);
    text += handle;
}

// Serves two commands, told apart by the mode in the command table: 1 (getROIInfo) reports handles
// and sizes, 2 (getROICenter) the centre of mass. Both share the option handling and the lookup.
int tcl_roiInfo(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    Words words(objc, objv);
    const int mode = shell::modeOf(clientData);
    const int argc = words.argc();
    const char *const *argv = words.cargv();
    if (flagLoc(argc, argv, "-help")) {
        if (mode == 1) {
            std::fprintf(stderr, "%s: Info on a Region of Interest (ROI):\n", argv[0]);
            std::fprintf(stderr, "  -roi  roiID    ROI ID for Query.\n");
            std::fprintf(stderr, "  -n             Append total ROI size in points.\n");
            std::fprintf(stderr, "  -aux           Append Pointers to Aux Buffers.\n");
            std::fprintf(stderr, "Info is returned as:\n");
            std::fprintf(stderr, " rdataPtr fdataPtr {sizeList} [roiSize] [{auxPtrList}]\n");
            std::fprintf(stderr, "Special Option:\n");
            std::fprintf(stderr, "  -free          Return an Unused ROI ID.\n");
        } else {
            std::fprintf(stderr, "%s: Return Center of Mass for Region of Interest (ROI):\n", argv[0]);
            std::fprintf(stderr, "  -roi  roiID    ROI ID for Query.\n");
        }
        return TCL_OK;
    }
    // Answered before the lookup, so it works when no ROI exists yet.
    if (flagLoc(argc, argv, "-free")) {
        shell::setResultF(interp, "%d", findFreeROI());
        return TCL_OK;
    }
    // The current ROI is the default when -roi is not given.
    int id = getCurrentROI();
    intArgD(argc, argv, "-roi", &id);
    const ROIRecord *roi = findROI(id);
    // An unknown id is not an error: the command succeeds without setting a result, unlike a
    // record without data, which fails below.
    if (!roi) return TCL_OK;
    // A record that holds no data (made but never filled, or its reading
    // failed) has nothing to report.
    if (!roi->data || !roi->header) {
        std::fprintf(stderr, "%s Error: Error Finding ROI %d.\n", mode == 1 ? "GetROIInfo" : "GetROICenter", id);
        return TCL_ERROR;
    }

    char piece[64];
    std::string text;
    // Builds the reply as a Tcl list. A 64 by 32 ROI of 2048 points queried with -n gives two
    // handles, then {64 32} 2048.
    if (mode == 1) {
        floatHandle(text, roi->data.get());
        text += " ";
        floatHandle(text, roi->header.get());
        text += " {";
        // A dimCount of 0 is treated as 1, so the braces hold at least one size; the loop's second
        // bound keeps k inside the size array.
        const int dims = std::max(roi->dimCount, 1);
        for (int k = 0; k < dims && k < roiMaxDim; ++k) {
            std::snprintf(piece, sizeof piece, k ? " %d" : "%d", roi->size[k]);
            text += piece;
        }
        text += "}";
        if (flagLoc(argc, argv, "-n")) {
            std::snprintf(piece, sizeof piece, " %ld", static_cast<long>(roi->length));
            text += piece;
        }
        if (flagLoc(argc, argv, "-aux")) {
            // The braces are written even when there are no auxiliary buffers, so -aux always adds
            // one list element, possibly empty.
            text += " {";
            for (int i = 0; i < roi->auxCount(); ++i) {
                if (i) text += " ";
                floatHandle(text, roi->aux[i].get());
            }
            text += "}";
        }
    } else {
        float centre[roiMaxDim] = {0, 0, 0, 0};
        // Clamped at both ends because dims is handed to getCenterOfMass64 as well as bounding the
        // loop over centre.
        const int dims = std::clamp(roi->dimCount, 1, roiMaxDim);
        if (roi->data) getCenterOfMass64(roi->data.get(), roi->size.data(), centre, dims);
        for (int k = 0; k < dims; ++k) {
            // The widest float takes 48 characters here: space, sign, 39 digits, point and 6
            // decimals, so piece has room to spare.
            std::snprintf(piece, sizeof piece, k ? " %.6f" : "%.6f", centre[k]);
            text += piece;
        }
    }
    // Keeps the reply within roiTextSize including its terminator, the size the other handlers use
    // for their buffers; longer text loses its tail.
    if (text.size() >= roiTextSize) text.resize(roiTextSize - 1);
    shell::setResult(interp, text.c_str());
    return TCL_OK;
}

// Chooses one of three reports from the ids given: pixel position, cell, or position within an ROI
// of a cell.
int tcl_cellInfo(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    Words words(objc, objv);
    const int argc = words.argc();
    const char *const *argv = words.cargv();
    if (flagLoc(argc, argv, "-help")) {
        static const char *const lines[] = {
            "%s: Info on Cell or Pixel Coord:\n",
            "  -x xPix        X-Pixel Coord for Query.\n",
            "  -y xPix        Y-Pixel Coord for Query.\n",
            "  -cell cellID   Cell ID for Query.\n",
            "  -roi  roiID    ROI ID for Query.\n",
            "Returned for -cell:\n",
            "  cellID {pixXMin pixXMax} {pixYMin pixYMax}\n",
            "Returned for -x -y:\n",
            "  {pixX pixY} cellCount roiCount cellContentList\n",
            "Cell Content List:\n",
            " {cell1ID [cell1ROI1 cell1ROI2...]} ...\n",
            "Returned for -x -y -cell -roi:\n",
            " roiID cellID {xName pts hz PPM} {yName pts Hz PPM}\n",
        };
        // Only the first line holds a format specifier, for the command name; the others are
        // written as they are.
        std::fprintf(stderr, lines[0], argv[0]);
        for (size_t i = 1; i < std::size(lines); ++i) std::fputs(lines[i], stderr);
        return TCL_OK;
    }
    // -1 marks an id as not given, so 0 remains usable for both cell and ROI. Coordinates left out
    // count as 0.
    int x = 0, y = 0, cell = -1, roi = -1;
    intArgD(argc, argv, "-x", &x);
    intArgD(argc, argv, "-y", &y);
    intArgD(argc, argv, "-cell", &cell);
    intArgD(argc, argv, "-roi", &roi);
    char text[roiTextSize] = "";
    // The cell is tested first, so -roi without -cell has no effect. With -cell 3 alone, x and y
    // are unused; adding -roi 0 reaches buildSpecMsg, which takes all four values.
    if (cell < 0)
        buildCoordMsg(x, y, text);
    else if (roi < 0)
        buildCellMsg(cell, text);
    else
        buildSpecMsg(x, y, cell, roi, 1, text);
    shell::setResult(interp, text);
    return TCL_OK;
}

// Takes no options; its arguments are ignored. The reply is four integers in the order x1 y1 x2
// y2.
int tcl_roiPixBounds(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    getROIPixelBounds(&x1, &y1, &x2, &y2);
    shell::setResultF(interp, "%d %d %d %d", x1, y1, x2, y2);
    return TCL_OK;
}

// The ROI commands, all run by the dispatcher, then the query commands.
const CmndEntry roiCmnds[] = {
    {"readROI", tcl_roiMain, 0},
    {"resampleROI", tcl_roiMain, 0},
    {"setROIKey", tcl_roiMain, 0},
    {"writeROI", tcl_roiMain, 0},
    {"writeImage", tcl_roiMain, 0},
    {"pkFindROI", tcl_roiMain, 0},
    {"drawROI", tcl_roiMain, 0},
    {"drawROIScatter", tcl_roiMain, 0},
    {"plotROI", tcl_roiMain, 0},
    {"freeROI", tcl_roiMain, 0},
    {"freeCell", tcl_roiMain, 0},
    {"newScreen", tcl_roiMain, 0},
    {"getScreen", tcl_roiMain, 0},
    {"putScreen", tcl_roiMain, 0},
    {"drawSettings", tcl_roiMain, 0},
    {"plotSettings", tcl_roiMain, 0},
    {"drawText", tcl_roiMain, 0},
    {"drawLine", tcl_roiMain, 0},
    {"drawBox", tcl_roiMain, 0},
    {"drawCross", tcl_roiMain, 0},
    {"drawXMark", tcl_roiMain, 0},
    {"drawRec", tcl_roiMain, 0},
    {"drawCircle", tcl_roiMain, 0},
    {"drawDiamond", tcl_roiMain, 0},
    {"defineCell", tcl_roiMain, 0},
    {"setCellKey", tcl_roiMain, 0},
    {"plotOpen", tcl_roiMain, 0},
    {"plotWrite", tcl_roiMain, 0},
    {"plotClose", tcl_roiMain, 0},
    {"plotSend", tcl_roiMain, 0},
    {"spec2pix", tcl_roiSpec2Pix, 0},
    {"pix2spec", tcl_roiSpec2Pix, 0},
    {"getROIInfo", tcl_roiInfo, 1},
    {"getROICenter", tcl_roiInfo, 2},
    {"getCellInfo", tcl_cellInfo, 0},
    {"getROIPixelBounds", tcl_roiPixBounds, 0},
    {nullptr, nullptr, 0},
};

}  // namespace

// Makes the commands of roiCmnds available in interp. A new command needs a row above the closing
// null entry; the number in its third column is what shell::modeOf gives back to a handler shared
// by several commands.
int Tcl_roiAppInit(Tcl_Interp *interp) {
    shell::registerCommands(interp, roiCmnds);
    return TCL_OK;
}

}  // namespace vl
