/*
 * Runs principal component analysis on matrices held in ROIs, and hands a second command's words
 * on to plimsaTcl. bexilorCmnd reads the options, resolves four ROI IDs into a PcaRois and has
 * shapeError check them before decompose or reconstruct derives column addresses from their sizes.
 * Both change X in place, one component at a time, and report through appendStep, which adds to
 * the interpreter's result; that result is therefore reset once at the start and must not be reset
 * in between.
 */
#include "shell/modeltcl.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/memory.h"
#include "modelling/plimsatcl.h"
#include "numeric/pca.h"
#include "numeric/vutil.h"
#include "roi/roi.h"

namespace vl::shell {

namespace {

// The optimiser's command takes its words unchanged.
int plimsaSol(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    return plimsaTcl(clientData, interp, w.argc(), w.cargv());
}

const char *const kBexilorUsage[] = {
    "PCA Decomposition and Reconstruction:\n",
    " -x  xROI  [0]  ROI ID For Data Matrix.\n",
    " -t  tROI  [0]  ROI ID For Score   (X-Axis) Vectors.\n",
    " -p  pROI  [0]  ROI ID For Loading (Y-Axis) Vectors.\n",
    " -q  qROI  [0]  ROI ID For Loading (Z-Axis) Vectors.\n",
    "PCA Arguments:\n",
    " -nc    NC    [4]   Number of Components to Find.\n",
    " -itmin itMin [0]   Min Iterations Per Component.\n",
    " -itmax itMax [100] Max Iterations Per Component.\n",
    " -i     iList       List of Component IDs for Recon.\n",
    " -verb              Verbose Mode ON.\n",
    "Notes:\n",
    " 1. If NC is not zero, input matrix X is decomposed\n",
    "    into output T, P, and (for 3D X) Q.\n",
    "    On return, X is replaced with the residual.\n",
    " 2. If NC is zero, the reconstruction formed by\n",
    "    input T, P, and (for 3D X) Q is added into\n",
    "    input matrix X.\n",
    " 3. 2D Case:\n",
    "       X Matrix is xSize*ySize.\n",
    "       T Matrix is xSize*NC.\n",
    "       P Matrix is ySize*NC.\n",
    " 4. 3D Case:\n",
    "       X Matrix is xSize*ySize*zSize.\n",
    "       T Matrix is xSize*NC.\n",
    "       P Matrix is ySize*NC.\n",
    "       Q Matrix is zSize*NC.\n",
};

// The matrices of a decomposition or reconstruction, as ROIs.
struct PcaRois {
    // Looked up by ID and not owned here. q matters only for 3D data, and the size accessors need
    // a non-null x.
    ROIRecord *x = nullptr, *t = nullptr, *p = nullptr, *q = nullptr;
    int xSize() const { return x->size[0]; }
    int ySize() const { return x->size[1]; }
    int zSize() const { return x->size[2]; }
    bool threeD() const { return x->dimCount == 3; }
    // k counts from 0. Component vectors lie one after another along the first dimension, so in a
    // T of 100 by 4 the third component (k = 2) starts at float 200.
    float *column(ROIRecord *roi, int k) const { return roi->data.get() + int64_t{k} * roi->size[0]; }
};

// The first failing shape check, as its message; empty when all pass.
std::string shapeError(const PcaRois &r, int nc) {
    // Presence is tested before sizes, since the comparisons further down dereference these
    // pointers.
    if (!r.x || !r.t) return "Missing or Bad ROI -x or -t";
    if (r.x->dimCount == 2) {
        if (!r.p) return "Missing or Bad ROI -p";
    } else if (r.x->dimCount == 3) {
        if (!r.p || !r.q) return "Missing or Bad ROI -p or -q";
    } else {
        return "Bad Dimension Count " + std::to_string(r.x->dimCount) + ".";
    }
    if (r.xSize() != r.t->size[0]) return "Mismatched X and T sizes.";
    if (r.ySize() != r.p->size[0]) return "Mismatched X and P sizes.";
    if (r.threeD() && r.zSize() != r.q->size[0]) return "Mismatched X and Q sizes.";
    // When decomposing, the outputs must already have exactly nc columns: X of 100 by 50 with nc =
    // 4 needs T of 100 by 4 and P of 50 by 4. When rebuilding, T's own column count sets the
    // number and the others must agree with it.
    if (nc != 0) {
        if (r.t->size[1] != nc) return "Mismatched T size and NC.";
        if (r.p->size[1] != nc) return "Mismatched P size and NC.";
        if (r.threeD() && r.q->size[1] != nc) return "Mismatched Q size and NC.";
    } else {
        if (r.p->size[1] != r.t->size[1]) return "Mismatched T and P NC size.";
        if (r.threeD() && r.q->size[1] != r.t->size[1]) return "Mismatched T and Q NC size.";
    }
    return "";
}

void appendStep(Tcl_Interp *interp, int count, const ROIRecord *x) {
    char text[64];
    snprintf(text, sizeof text, "%d %f", count, double(vRMS64(x->data.get(), x->length)));
    // Appending as an element keeps the pair together: a count of 0 and an RMS of 12.5 become the
    // sublist {0 12.500000}.
    Tcl_AppendElement(interp, text);
}

// Extracts nc components into T, P (and Q), deflating X.
int decompose(Tcl_Interp *interp, const PcaRois &r, int nc, int itMin, int itMax, int verbose) {
    const int nx = r.xSize(), ny = r.ySize(), nz = r.zSize();
    TalliedBuffer<float> scoreWork, loadWork, projWork;
    // The 2D routine needs only the score work. For 3D, the Y and Z loadings share one array:
    // sizes 100, 50 and 20 take 70 floats for loadWork and 7000 for projWork.
    if (!scoreWork.allocate("pca", nx) ||
        (r.threeD() && (!loadWork.allocate("pca", ny + nz) || !projWork.allocate("pca", int64_t{nx} * (ny + nz))))) {
        fprintf(stderr, "PCA Memory Allocation Error.\n");
        return TCL_ERROR;
    }
    // The order of components matters, because each is found in the residual that the previous one
    // left in X.
    for (int k = 0; k < nc; k++) {
        // The 3D routine is given neither itMin nor verbose, so -itmin and -verb affect 2D data
        // only.
        const int status = r.threeD()
                               ? pcaFactor3D(r.x->data.get(), r.column(r.t, k), r.column(r.p, k), r.column(r.q, k),
                                             scoreWork.get(), loadWork.get(), 1e-6f, projWork.get(), nx, ny, nz, itMax)
                               : pcaFactor(r.x->data.get(), r.column(r.t, k), r.column(r.p, k), scoreWork.get(), nx, ny,
                                           1e-6f, itMin, itMax, PcaStartMaxValue, verbose);
        // A failure part way does not restore X: components already extracted stay in the outputs
        // and remain subtracted.
        if (status < 0) return TCL_ERROR;
        appendStep(interp, status, r.x);
    }
    return TCL_OK;
}

// Adds the chosen components (all when the list is empty) into X.
void reconstruct(Tcl_Interp *interp, const PcaRois &r, const std::vector<int> &chosen) {
    const int count = r.t->size[1];
    // Walks the components, not the list, so a repeated ID is added once and an ID outside 1 to
    // count is ignored. IDs count from 1 and columns from 0: with four components, -i naming 1 and
    // 3 adds columns 0 and 2.
    for (int i = 1; i <= count; i++) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), i) == chosen.end()) continue;
        const int k = i - 1;
        if (r.threeD())
            pcaRecon3D(r.x->data.get(), r.column(r.t, k), r.column(r.p, k), r.column(r.q, k), r.xSize(), r.ySize(),
                       r.zSize());
        else
            pcaRecon(r.x->data.get(), r.column(r.t, k), r.column(r.p, k), r.xSize(), r.ySize());
        appendStep(interp, 0, r.x);
    }
}

// Principal components of a data matrix held in an ROI, or the matrix
// rebuilt from components; the result lists the RMS of X after each step.
int bexilorCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const int argc = w.argc();
    const char *const *argv = w.cargv();
    Tcl_ResetResult(interp);
    if (flagLoc(argc, argv, "-help")) {
        for (const char *line : kBexilorUsage) fprintf(stderr, "%s", line);
        return TCL_OK;
    }
    // ID 0 stands for an ROI that was not given. As nc starts at 4, decomposition is the default
    // and reconstruction needs an explicit -nc 0.
    int ids[4] = {0, 0, 0, 0}, nc = 4, itMin = 0, itMax = 100;
    const char *const flags[4] = {"-x", "-t", "-p", "-q"};
    for (int i = 0; i < 4; i++) intArgD(argc, argv, flags[i], &ids[i]);
    intArgD(argc, argv, "-nc", &nc);
    intArgD(argc, argv, "-itmin", &itMin);
    intArgD(argc, argv, "-itmax", &itMax);
    // -noverb wins when both switches are present.
    const int verbose = flagLoc(argc, argv, "-verb") && !flagLoc(argc, argv, "-noverb");
    int listCount = 0;
    int *list = iListArg(argc, argv, "-i", &listCount);
    // Copied so that the list can be released at once, ahead of the error returns below. Without
    // -i the range is empty, which reconstruct takes as a request for all components.
    const std::vector<int> chosen(list, list + std::max(listCount, 0));
    if (list) unAlloc64("listArg", list, int64_t{listCount} * static_cast<int64_t>(sizeof(int)));

    PcaRois r;
    // Must keep the order of flags above, as ids[i] is stored through slots[i].
    ROIRecord **slots[4] = {&r.x, &r.t, &r.p, &r.q};
    for (int i = 0; i < 4; i++) *slots[i] = ids[i] != 0 ? findROI(ids[i]) : nullptr;
    // An ROI without data cannot take part.
    for (int i = 0; i < 4; i++)
        if (*slots[i] && !(*slots[i])->data) *slots[i] = nullptr;
    if (const std::string problem = shapeError(r, nc); !problem.empty())
        return fail("%s Error: %s", w.name(), problem.c_str());
    // The first entry is the RMS of X before any change, so the result holds one entry more than
    // the components processed.
    appendStep(interp, 0, r.x);
    if (nc != 0) return decompose(interp, r, nc, itMin, itMax, verbose);
    reconstruct(interp, r, chosen);
    return TCL_OK;
}

}  // namespace

// The row of nulls ends the table; further commands belong above it.
const CmndEntry modelCmndList[] = {
    {"bexilor", bexilorCmnd, 0},
    {"plimsa", plimsaSol, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
