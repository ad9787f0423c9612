/*
 * Splits a spectrum into components and multiplies components back into a matrix, as two Tcl
 * commands. decoNMR checks the script's data and header handles, copies the data into the engine's
 * cube, runs the engine and returns one triplet per axis. nimbrate takes three such families, sums
 * the outer products of the chosen components and returns a matrix, its header and its sizes. Both
 * rely on one layout: the vectors of an axis lie end to end, with the vector length as size 1 of
 * their header and the component count as size 2.
 */
#include "shell/decotcl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/memory.h"
#include "engines/deco3d.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "shell/vecargs.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

constexpr int kAxisCount = 3;
const char *const axisNames[] = {"X", "Y", "Z"};

struct DecoFlags {
    int nc = 1;
    float noise = 1.0f, thresh = 0.0f, wNeg = 0.0f, wEntropy = 0.0f, tol = 0.0f;
    float step[kAxisCount] = {0.0f, 0.0f, 0.0f};
    int verbose = 0;
};

DecoFlags readDecoFlags(const Words &w) {
    const int argc = w.argc();
    const char *const *argv = w.cargv();
    DecoFlags f;
    intArgD(argc, argv, "-nc", &f.nc);
    fltArgD(argc, argv, "-noise", &f.noise);
    fltArgD(argc, argv, "-thresh", &f.thresh);
    fltArgD(argc, argv, "-wNeg", &f.wNeg);
    fltArgD(argc, argv, "-wEntropy", &f.wEntropy);
    fltArgD(argc, argv, "-tol", &f.tol);
    // -step sets all three axes and a per-axis flag then overrides its own: -step 0.1 -yStep 0.5
    // gives 0.1, 0.5 and 0.1.
    float step = 0.0f;
    fltArgD(argc, argv, "-step", &step);
    const char *const stepFlags[] = {"-xStep", "-yStep", "-zStep"};
    for (int a = 0; a < kAxisCount; a++) {
        f.step[a] = step;
        fltArgD(argc, argv, stepFlags[a], &f.step[a]);
    }
    f.verbose = flagLoc(argc, argv, "-verb") && !flagLoc(argc, argv, "-noverb");
    return f;
}

// The header of one family of component vectors: dimension 1 along the
// vectors' axis, dimension 2 counting the components. Per-dimension values
// go through the dimension order in force when they are set, so the order
// of the steps matters.
void vectorHeader(float *h, const float *in, int axis, const int size[kAxisCount], int nc) {
    switch (axis) {
    case 0:
        setParm(h, FDDIMCOUNT, 0, 2);
        setParm(h, NDSIZE, 2, nc);
        break;
    case 1:
        // The first two entries of the dimension order change places before the sizes are written,
        // so that size 1 goes to the input's Y dimension, which now comes first.
        setParm(h, FDDIMORDER1, 0, in[FDDIMORDER2]);
        setParm(h, FDDIMORDER2, 0, in[FDDIMORDER1]);
        setParm(h, NDSIZE, 1, size[1]);
        setParm(h, NDSIZE, 2, nc);
        setParm(h, FDDIMCOUNT, 0, 2);
        break;
    default:
        // Here the sizes are written first, still under the input's own order, and only then do
        // the first and third entries change places.
        setParm(h, NDSIZE, 1, size[2]);
        setParm(h, NDSIZE, 2, nc);
        setParm(h, FDDIMCOUNT, 0, 2);
        setParm(h, FDDIMORDER1, 0, in[FDDIMORDER3]);
        setParm(h, FDDIMORDER3, 0, in[FDDIMORDER1]);
        break;
    }
    setParm(h, FDPIPEFLAG, 0, 0);
    setParmStr(h, NDLABEL, "PCA", 2);
}

// Points into the engine's own storage, so the vectors must be copied out before d3Deco3DFree
// runs.
const float *componentVectors(const Deco3DInfo &deco, int axis) {
    return axis == 0 ? deco.xVecs.get() : axis == 1 ? deco.yVecs.get() : deco.zVecs.get();
}

// Hands one family of vectors and its header to the script and appends
// {vectors header total} to the result; false after the message. Plane
// data give no Z family, but the engine's one-point Z vectors still carry
// each component's amplitude: the Y vectors take it over, so that the X and
// Y vectors rebuild the plane.
bool appendFamily(Tcl_Interp *interp, const Words &w, const Deco3DInfo &deco, const float *in, int axis,
                  const int size[kAxisCount], int nc, bool plane) {
    // Widened before the multiplication, so that the product is formed in 64 bits. With 512 points
    // and 3 components it is 1536, and the second component starts at 512.
    const int64_t total = int64_t{size[axis]} * nc;
    TalliedBuffer<float> vectors, header;
    if (!vectors.allocate("deco", total) || !header.allocate("dupFDATA", FDATASIZE)) {
        fprintf(stderr, "%s Error building %s Matrix.\n", w.name(), axisNames[axis]);
        return false;
    }
    const float *source = componentVectors(deco, axis);
    std::copy(source, source + total, vectors.get());
    // k / size[1] is the component that point k belongs to, counted from 0: with 4 points per
    // vector, k = 5 gives component 1 and its single Z value.
    if (plane && axis == 1)
        for (int64_t k = 0; k < total; k++) vectors[k] *= deco.zVecs[k / size[1]];
    copyHdr(header.get(), in);
    vectorHeader(header.get(), in, axis, size, nc);

    char vectorHandle[PTR_NAME_LENGTH + 1], headerHandle[PTR_NAME_LENGTH + 1];
    // Both names are made before either buffer is given up, so that a failure here leaves the two
    // with their local owners.
    if (!floatHandle(vectorHandle, vectors.get()) || !floatHandle(headerHandle, header.get())) {
        fprintf(stderr, "%s Error building pointer name.\n", w.name());
        return false;
    }
    adoptFloats(vectors);
    adoptFloats(header);
    Tcl_Obj *element = Tcl_NewObj();
    Tcl_ListObjAppendElement(interp, element, Tcl_NewStringObj(vectorHandle, -1));
    Tcl_ListObjAppendElement(interp, element, Tcl_NewStringObj(headerHandle, -1));
    Tcl_ListObjAppendElement(interp, element, Tcl_NewWideIntObj(total));
    Tcl_ListObjAppendElement(interp, Tcl_GetObjResult(interp), element);
    return true;
}

int decoNMRCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.hasWord("-help"))
        return usage(
            interp, w.name(),
            {"3D Matrix Decomposition:", " -rdata    rPtr [0]   Data Matrix Ptr for Input Data.",
             " -fdata    fPtr [0]   FDATA Ptr for Input Data.", " -nc       nc   [1]   Number of Components to Find.",
             " -noise    s  [1.0]   Noise Std Dev of Input Data.",
             " -thresh   t  [0.0]   Noise Threshold of Input Data.", "Target Function Weights:",
             " -wNeg     wN [0.0] Weight, Negative Data Penalty.", " -wEntropy wS [0.0] Weight, Data Entropy.",
             "Optimization Parameters; Use Zero for Defaults:", " -xStep xs    [0.0]   X-Vector Step Size.",
             " -yStep ys    [0.0]   Y-Vector Step Size.", " -zStep zs    [0.0]   Z-Vector Step Size.",
             " -tol   t     [0.0]   Convergence Tolerance.", " -verb                Verbose Mode ON.",
             "Notes:", " Returns One Triplet for Each Dimension:", " {rdata fdata totalSize}"});
    const DecoFlags f = readDecoFlags(w);
    TallyBlock dataBlock, hdrBlock;
    const float *data = flagHandle(w, "-rdata", &dataBlock), *hdr = flagHandle(w, "-fdata", &hdrBlock);
    if (!data || !hdr || !holds(hdrBlock, 512)) return fail("%s Error: Bad or Missing rdata/fdata.", w.name());
    const int dims = getParmI(hdr, FDDIMCOUNT, 0);
    if (dims != 2 && dims != 3) return fail("DecoNMR Error: 2D or 3D data is required.");
    int size[kAxisCount];
    // A size below 1 counts as 1, and a 2D header's third size is ignored in favour of 1, so a 100
    // x 50 plane becomes a 100 x 50 x 1 cube.
    for (int a = 0; a < kAxisCount; a++) size[a] = std::max(getParmI(hdr, NDSIZE, a + 1), 1);
    if (dims == 2) size[2] = 1;
    // Header and data are separate buffers that a script may pair wrongly, so the header's sizes
    // are held against the memory really there before the copy.
    if (!holds(dataBlock, int64_t{size[0]} * size[1] * size[2]))
        return fail("%s Error: the header's sizes reach beyond the rdata buffer.", w.name());

    Deco3DInfo deco;
    // Comes before the init so that d3Deco3DFree has a defined structure to work on even when the
    // init fails.
    d3Deco3DNull(&deco);
    int status = d3Deco3DInit(&deco, size[0], size[1], size[2], f.nc, 1, f.step[0], f.step[1], f.step[2], f.tol,
                              f.noise, f.thresh, f.wNeg, f.wEntropy, 0, f.verbose);
    if (status != 0) {
        d3Deco3DFree(&deco);
        return fail("%s Error %d in Decomposition Init.", w.name(), status);
    }
    std::copy(data, data + int64_t{size[0]} * size[1] * size[2], deco.cube.get());
    if ((status = d3Deco3D(&deco)) != 0) {
        d3Deco3DFree(&deco);
        return fail("%s Error %d in Decomposition.", w.name(), status);
    }

    // A fresh, unshared object: Tcl_ListObjAppendElement panics on a shared one, and appendFamily
    // appends to this result.
    Tcl_SetObjResult(interp, Tcl_NewObj());
    bool made = true;
    for (int a = 0; a < dims && made; a++) made = appendFamily(interp, w, deco, hdr, a, size, f.nc, dims == 2);
    d3Deco3DFree(&deco);
    return made ? TCL_OK : TCL_ERROR;
}

// One of -x, -y, -z: a vector buffer and its header, both required.
struct Family {
    const float *vectors = nullptr;
    const float *header = nullptr;
};

// A missing flag leaves both pointers null, which the last check refuses. flagLoc gives 0 for a
// flag not found, which cannot be a real position, as word 0 is the command name.
bool readFamily(const Words &w, const char *flag, const char *axis, Family *f) {
    const int at = flagLoc(w.argc(), w.cargv(), flag);
    // The flag needs two values after it: found at word 4, it takes words 5 and 6, so the next
    // flag may come at 7 at the earliest.
    if (at && nextFlag(w.argc(), w.cargv(), at) < at + 3) {
        fprintf(stderr, "Nimbrate Error: Bad %s argument.\n", flag);
        return false;
    }
    TallyBlock headerBlock;
    if (at) {
        f->vectors = handleAddress(w[at + 1]);
        f->header = handleAddress(w[at + 2], &headerBlock);
    }
    if (!f->vectors || !f->header || !holds(headerBlock, 512)) {
        fprintf(stderr, "Nimbrate Error: Bad -%s data or header values.\n", axis);
        return false;
    }
    return true;
}

int nimbrateCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.hasWord("-help")) {
        usage(interp, w.name(),
              {"3D Matrix Reconstruction:", " -x rPtr fPtr [0 0]     X-Vector Matrix and Header.",
               " -y rPtr fPtr [0 0]     Y-Vector Matrix and Header.",
               " -z rPtr fPtr [0 0]     Z-Vector Matrix and Header.",
               " -c cList     [1 ...]   Optional Components to Use."});
        // Same shape as a real result, two handles and a list of three sizes, so a script can take
        // it apart in the same way.
        setResult(interp, "{} {} {0 0 0}");
        return TCL_OK;
    }
    Family fam[kAxisCount];
    const char *const flags[] = {"-x", "-y", "-z"}, *const axes[] = {"x", "y", "z"};
    for (int a = 0; a < kAxisCount; a++)
        if (!readFamily(w, flags[a], axes[a], &fam[a])) return TCL_ERROR;

    int size[kAxisCount], nc[kAxisCount];
    for (int a = 0; a < kAxisCount; a++) {
        size[a] = getParmI(fam[a].header, NDSIZE, 1);
        nc[a] = getParmI(fam[a].header, NDSIZE, 2);
        if (size[a] < 1) return fail("Nimbrate Error: Bad -%s data or header values.", axes[a]);
    }
    // Component n is the product of the nth vector of each family, so the three counts must agree;
    // nc[0] then stands for them all.
    if (nc[0] != nc[1] || nc[0] != nc[2]) return fail("Nimbrate Error: Mismatched Component counts.");

    const int64_t total = int64_t{size[0]} * size[1] * size[2];
    TalliedBuffer<float> matrix, header;
    if (!header.allocate("dupFDATA", FDATASIZE) || !matrix.allocate("recon", total))
        return fail("Nimbrate Error Allocating Memory.");
    fprintf(stderr, "Nimbrate X: %4d Y: %4d Z: %4d NC: %4d\n", size[0], size[1], size[2], nc[0]);

    float *h = header.get();
    copyHdr(h, fam[0].header);
    const std::string yLabel = getParmStr(fam[1].header, NDLABEL, 1);
    setParmStr(h, NDLABEL, yLabel.c_str(), 2);
    setParm(h, NDSIZE, 2, size[1]);
    setParm(h, NDSIZE, 3, size[2]);
    // Headers from decoNMR carry a dimension count of 2 and a cleared FDPIPEFLAG, so both are set
    // anew for the cube.
    setParm(h, FDDIMCOUNT, 0, 3);
    setParm(h, FDPIPEFLAG, 0, 1);
    setParm(h, FDFILECOUNT, 0, 1);
    setParm(h, FDPIPECOUNT, 0, 0);

    char matrixHandle[PTR_NAME_LENGTH + 1], headerHandle[PTR_NAME_LENGTH + 1];
    // Done before the component list is read, so that this return has no list to free.
    if (!floatHandle(headerHandle, h) || !floatHandle(matrixHandle, matrix.get()))
        return fail("%s Error building pointer name.", w.name());

    int listCount = 0;
    int *list = iListArg(w.argc(), w.cargv(), "-c", &listCount);
    // Walks the components, not the list, so order and repeats in -c do not matter and numbers
    // beyond the count match nothing: with 4 components, -c 3 1 3 9 adds 1 and then 3. An empty
    // list means all of them.
    for (int n = 1; n <= nc[0]; n++) {
        if (listCount > 0 && std::find(list, list + listCount, n) == list + listCount) continue;
        fprintf(stderr, "Nimbrate: Component %d\n", n);
        // Components count from 1 but offsets from 0: component 3 of a 512-point axis starts at
        // 1024.
        d3Prod3DAdd(matrix.get(), fam[0].vectors + int64_t{n - 1} * size[0], fam[1].vectors + int64_t{n - 1} * size[1],
                    fam[2].vectors + int64_t{n - 1} * size[2], size[0], size[1], size[2]);
    }
    if (list) unAlloc64("listArg", list, int64_t{listCount} * static_cast<int64_t>(sizeof(int)));
    adoptFloats(matrix);
    adoptFloats(header);
    setResultF(interp, "%s %s {%d %d %d}", matrixHandle, headerHandle, size[0], size[1], size[2]);
    return TCL_OK;
}

}  // namespace

const CmndEntry decoCmndList[] = {
    {"decoNMR", decoNMRCmnd, 0},
    {"nimbrate", nimbrateCmnd, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
