/*
 * Lets a script edit, test and query 512-float headers and convert between points and spectral
 * units. The header commands follow one path: a Words object wraps the arguments, headerArg turns
 * the first into a live header, dimArg and parmArg turn names into codes where needed, a format
 * routine does the work, and the answer goes into the interpreter's result. Edits are made in
 * place, in the script's own buffer. Related commands share a function and are told apart by the
 * mode in the table at the end.
 */
#include "shell/hdrtcl.h"

#include <strings.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engines/estnoise.h"
#include "format/buildhdr.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "format/parsehdr.h"
#include "format/specunit.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

// Several names share one code: X, X_AXIS and CUR_XDIM all give 1, while ABS_XDIM gives -1. The
// null name ends the list.
const KeywordList dimNameList[] = {
    {"BAD_DIM", -666}, {"NULL_DIM", 0},  {"NULL", 0},     {"NONE", 0},      {"CUR_XDIM", 1},  {"CUR_YDIM", 2},
    {"CUR_ZDIM", 3},   {"CUR_ADIM", 4},  {"X_AXIS", 1},   {"Y_AXIS", 2},    {"Z_AXIS", 3},    {"A_AXIS", 4},
    {"X", 1},          {"Y", 2},         {"Z", 3},        {"A", 4},         {"ABS_XDIM", -1}, {"ABS_YDIM", -2},
    {"ABS_ZDIM", -3},  {"ABS_ADIM", -4}, {"CUR_HDIM", 9}, {"CUR_VDIM", 10}, {nullptr, 0},
};

namespace {

constexpr int kHeaderWords = 512;
constexpr size_t kNameLength = 4096;

// The header named by argument n; null after the message when the handle
// does not parse or names no live buffer that holds a whole header (no
// header routine is given a null header).
float *headerArg(const Words &w, int n) {
    void *address = nullptr;
    int type = 0, size = 0;
    TallyBlock block;
    // The buffer must have 2048 bytes, 512 floats of 4, left from the address onward, not merely
    // in total.
    if (parseLivePtrName(w.arg(n), &address, &type, &size, &block) != 0 || !address ||
        block.bytesLeft < int64_t{kHeaderWords} * 4) {
        fprintf(stderr, " %s Error extracting FDATA pointer.\n", w.name());
        return nullptr;
    }
    return static_cast<float *>(address);
}

bool codeArg(const Words &w, int n, const KeywordList *list, const char *what, int *code) {
    float value = 0;
    // The lookup delivers a float whichever list is used, hence the step through keywordCode to an
    // integer; on failure *code stays as it was.
    if (getValByName(w.name(), w.arg(n), list, &value) < 0) {
        fprintf(stderr, " %s Error extracting %s code.\n", w.name(), what);
        return false;
    }
    *code = keywordCode(value);
    return true;
}

bool dimArg(const Words &w, int n, int *dim) { return codeArg(w, n, dimNameList, "dimension", dim); }
bool parmArg(const Words &w, int n, int *parm) { return codeArg(w, n, fdataLocList, "parameter", parm); }

int buildHdrCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.hasWord("-help")) {
        usage(interp, w.name(), {"%s fdataPtr [argList]"});
        // Help calls the parser with the command name alone and a scratch header, so that no
        // script buffer is involved.
        const char *name[] = {w.name(), nullptr};
        float scratch[kHeaderWords];
        parseHdr(1, name, scratch);
        return TCL_OK;
    }
    float *hdr = headerArg(w, 1);
    if (!hdr) return TCL_ERROR;
    // The builder reads flags after a program name: the command name stands
    // in for it and the handle is left out.
    std::vector<const char *> flags = {w.name()};
    // Word 1, the handle, is skipped: for buildHdr ptr a b the builder gets buildHdr, a and b with
    // a count of 3, the closing null not being counted.
    for (int i = 2; i <= w.count(); i++) flags.push_back(w.arg(i));
    flags.push_back(nullptr);
    buildHdr(static_cast<int>(flags.size()) - 1, flags.data(), hdr);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// fixHdr (1), swapHdr (2), updateHdr (3).
int hdrEditCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    // Only updateHdr takes a dimension, so it alone needs a second argument.
    const bool update = modeOf(mode) == 3;
    if (update && (w.count() < 2 || w.hasWord("-help"))) return usage(interp, w.name(), {"%s fdataPtr dimCode"});
    if (!update && (w.count() < 1 || w.hasWord("-help"))) return usage(interp, w.name(), {"%s fdataPtr"});

    float *hdr = headerArg(w, 1);
    if (!hdr) return TCL_ERROR;
    switch (modeOf(mode)) {
    case 1: fixfdata(hdr); break;
    case 2: swapHdr(hdr); break;
    default: {
        int dim = 0;
        if (!dimArg(w, 2, &dim)) return TCL_ERROR;
        updateOrig(hdr, dim);
    }
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int testHdrCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.hasWord("-help"))
        return usage(interp, w.name(), {"%s fdataPtr", "Return Values: bad ok swapped unknown"});
    const float *hdr = headerArg(w, 1);
    if (!hdr) return TCL_ERROR;
    // The test repairs what it tests: it works on a copy.
    float copy[kHeaderWords];
    memcpy(copy, hdr, sizeof copy);
    switch (testHdr(copy)) {
    case 0: setResult(interp, "ok"); break;
    case 1: setResult(interp, "swapped"); break;
    case 2: setResult(interp, "bad"); break;
    default: setResult(interp, "unknown"); break;
    }
    return TCL_OK;
}

// getParm (0) and getParmStr (1).
int getParmCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return usage(interp, w.name(), {"%s fdataPtr parmCode dimCode"});
    const float *hdr = headerArg(w, 1);
    int parm = 0, dim = 0;
    // The tests stop at the first failure, so one message is printed and no header routine sees a
    // null header.
    if (!hdr || !parmArg(w, 2, &parm) || !dimArg(w, 3, &dim)) return TCL_ERROR;
    if (modeOf(mode) == 1)
        setResult(interp, getParmStr(hdr, parm, dim));
    else
        setResultF(interp, "%f", static_cast<double>(getParm(hdr, parm, dim)));
    return TCL_OK;
}

// setParm (0) and setParmStr (1).
int setParmCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 4) return usage(interp, w.name(), {"%s fdataPtr parmCode parmVal dimCode"});
    float *hdr = headerArg(w, 1);
    int parm = 0, dim = 0;
    // The dimension is word 4 here, after the value, where getParm has it as word 3.
    if (!hdr || !parmArg(w, 2, &parm) || !dimArg(w, 4, &dim)) return TCL_ERROR;
    if (modeOf(mode) == 1) {
        if (setParmStr(hdr, parm, w.arg(3), dim) != 0) return fail("%s Error setting parameter text.", w.name());
    } else {
        // Header words are floats: a value that no float holds is refused.
        const double value = atof(w.arg(3));
        // Compared as a double, before any narrowing: 1e39 is finite as a double but lies beyond
        // FLT_MAX, about 3.4e38, and is refused.
        if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
            return fail("%s Error: parameter value %s is not a finite float.", w.name(), w.arg(3));
        if (setParm(hdr, parm, dim, value) != 0) return fail("%s Error setting parameter value.", w.name());
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// pnt2spec (1) and pnt2specW (2).
int pnt2specCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 4)
        return usage(interp, w.name(), {"%s fdataPtr dimCode pointVal specUnits", " (pointVal can be Keyword last)"});
    const float *hdr = headerArg(w, 1);
    int dim = 0;
    if (!hdr || !dimArg(w, 2, &dim)) return TCL_ERROR;
    // The word last, in any letter case, stands for the size of the dimension, so a 1024-point
    // axis gives point 1024.
    const float point = strcasecmp(w.arg(3), "last") == 0 ? getParm(hdr, NDSIZE, dim) : atof(w.arg(3));
    const float value =
        modeOf(mode) == 2 ? rPnt2specWidth(hdr, dim, w.arg(4), point) : rPnt2spec(hdr, dim, w.arg(4), point);
    setResultF(interp, "%f", static_cast<double>(value));
    return TCL_OK;
}

// spec2pnt (1) and spec2pntW (2).
int spec2pntCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return usage(interp, w.name(), {"%s fdataPtr dimCode specVal"});
    const float *hdr = headerArg(w, 1);
    int dim = 0;
    if (!hdr || !dimArg(w, 2, &dim)) return TCL_ERROR;
    // The unit may come in the same word as the value or as a word of its own: 5.2 and ppm are
    // joined to "5.2 ppm" before parsing.
    std::string text = w.arg(3);
    if (w.arg(4)) text.append(" ").append(w.arg(4));
    const float value = modeOf(mode) == 2 ? specWidth2rPnt(hdr, dim, text.c_str()) : spec2rPnt(hdr, dim, text.c_str());
    setResultF(interp, "%f", static_cast<double>(value));
    return TCL_OK;
}

int spec2valCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.hasWord("-help"))
        return usage(interp, w.name(), {"Return Value and Units from a Spectral Value:", " %s specVal [defaultLab]"});
    const char *text = w.arg(1);
    float value = 0;
    // Grows with the input, so that a long unit text has room; unit points into it and sees what
    // the parser writes later.
    std::vector<char> label(strlen(text) + 1024, '\0');
    const char *unit = label.data();
    // Text with an @ bypasses the parser: atof takes the leading number, so 12@3 gives 12.000000
    // and the unit @.
    if (strchr(text, '@')) {
        value = static_cast<float>(atof(text));
        unit = "@";
    } else {
        str2SpecVal(text, &value, label.data());
    }
    // When the unit is still empty, the second argument serves as the label, and pts when that is
    // missing too.
    if (!*unit) unit = w.arg(2) ? w.arg(2) : "pts";
    setResultF(interp, "%f %s", static_cast<double>(value), unit);
    return TCL_OK;
}

// A plane template names its first plane: every field is 1.
int estSpecNoiseCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() != 1 || w.isHelp()) return usage(interp, w.name(), {"Estimate Spectral Noise Level.", " %s inName"});
    char name[kNameLength];
    if (planeName(name, sizeof name, w.arg(1), 1, 1) != 0)
        return fail("%s Error: bad file name template %s.", w.name(), w.arg(1));
    float noise = 0.0f;
    if (estNoise(name, &noise) != 0) return fail("%s Error estimating the noise of %s.", w.name(), name);
    // Written with an exponent because %f keeps six decimals and would show 1e-8 as 0.000000.
    setResultF(interp, "%e", static_cast<double>(noise));
    return TCL_OK;
}

}  // namespace

// The third value reaches the function as its mode, and its meaning depends on the function: 1 is
// fixHdr for hdrEditCmnd but the text variant for getParmCmnd. The null entry ends the table.
const CmndEntry hdrCmndList[] = {
    {"buildHdr", buildHdrCmnd, 0},  {"fixHdr", hdrEditCmnd, 1},     {"swapHdr", hdrEditCmnd, 2},
    {"updateHdr", hdrEditCmnd, 3},  {"testHdr", testHdrCmnd, 0},    {"getParm", getParmCmnd, 0},
    {"setParm", setParmCmnd, 0},    {"getParmStr", getParmCmnd, 1}, {"setParmStr", setParmCmnd, 1},
    {"pnt2spec", pnt2specCmnd, 1},  {"spec2pnt", spec2pntCmnd, 1},  {"spec2val", spec2valCmnd, 0},
    {"pnt2specW", pnt2specCmnd, 2}, {"spec2pntW", spec2pntCmnd, 2}, {"estSpecNoise", estSpecNoiseCmnd, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
