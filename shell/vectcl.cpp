/*
 * Turns Tcl words into calls on the vector kernels, and runs the Fourier, Hilbert and phase
 * commands on pairs of buffers. For a table command, Tcl hands the adapter its row as client data;
 * the adapter has readVecArgs resolve the handles and check the length against each buffer, grows
 * the kernel work vector if the row asks for it, then calls the kernel and formats its answer as
 * the Tcl result. quadFunc64 does its own reading and keeps its transform objects in one static
 * QuadState between calls. The command work buffers are also a single static object, grown or
 * released through commandWork().
 */
#include "shell/vectcl.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "numeric/dft.h"
#include "numeric/hilbert.h"
#include "numeric/phase.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

// What an adapter reads: how many vectors the long form names after the
// destination, whether a scalar (or shift) word follows them, and whether
// a thread count ends the words.
struct Shape {
    int sources;  // 1 or 2
    bool scalar;
    bool threads;
};

// Filled by readVecArgs. A pointer is null when its handle names address 0, and src2 also stays
// null for one-source commands. The scalar stays as text because the adapters convert it
// differently: atof for a value, atol for a shift.
struct VecArgs {
    float *dest = nullptr;
    float *src1 = nullptr;
    float *src2 = nullptr;
    const char *scalar = nullptr;
    int64_t n = 0;
};

// A vector handle, with the room from its address to the end of its live
// buffer.
bool vecHandle(const Words &w, int n, const char *role, float **out, int64_t *room) {
    void *address = nullptr;
    int type = 0, size = 0;
    TallyBlock block;
    // On failure neither out nor room is written, so a caller must stop at false.
    if (parseLivePtrName(w.arg(n), &address, &type, &size, &block) != 0) {
        fprintf(stderr, "%s Error: bad %s value.\n", w.name(), role);
        return false;
    }
    *out = static_cast<float *>(address);
    *room = block.bytesLeft;
    return true;
}

// The short form names the destination once: it is also the first source.
// Handles are read in the order dest, src1, src2; the length must fit in
// every buffer named.
bool readVecArgs(const Words &w, const VecFnEntry &row, const Shape &shape, VecArgs *a) {
    // The word count of the short form, without the command name; one word more means the long
    // form. The thread word has to be counted: "vvAddMT a b 100 4" has 4 words and is short (2 + 0
    // + 1 + 1), while "vvAdd d a b 100" also has 4 words but is long, since its short count is 3.
    const int shortCount = shape.sources + (shape.scalar ? 1 : 0) + 1 + (shape.threads ? 1 : 0);
    const bool longForm = w.count() > shortCount;
    int at = 1;
    int64_t room[3] = {0, 0, 0};
    if (!vecHandle(w, at++, "dest", &a->dest, &room[0])) return false;
    // The default for the short form, which works in place: src1 takes both the address and the
    // room of dest. The long form overwrites both on the next line.
    a->src1 = a->dest;
    room[1] = room[0];
    if (longForm && !vecHandle(w, at++, "src1", &a->src1, &room[1])) return false;
    if (shape.sources == 2 && !vecHandle(w, at++, "src2", &a->src2, &room[2])) return false;
    if (shape.scalar) a->scalar = w.arg(at++);
    // The index has moved past the handles and the scalar, so it now stands on the length in both
    // forms. A thread word after it is never read. Text that is not a number gives 0.
    a->n = atol(w.arg(at));
    // vCount only reports the length: it reads nothing.
    const VecReport *report = std::get_if<VecReport>(&row.kernel);
    // Returning here skips the length check, so vCount accepts a length larger than the buffer;
    // its handles must still resolve.
    if (report && *report == VecReport::Count) return true;
    const float *buffers[3] = {a->dest, a->src1, a->src2};
    const char *roles[3] = {"dest", "src1", "src2"};
    for (int i = 0; i < 3; i++) {
        int64_t bytes = 0;
        // Null buffers and lengths below 1 pass unchecked, because the kernels do nothing with
        // them. Otherwise the need is length times element size: 100 points take 400 bytes for a
        // float row but 800 for vvAddDouble, and a handle 60 floats into a 100-float buffer has
        // room for only 40 floats. A product that overflows 64 bits counts as too long, instead of
        // wrapping to a small number that would pass.
        if (buffers[i] && a->n > 0 &&
            (__builtin_mul_overflow(a->n, static_cast<int64_t>(row.elementBytes), &bytes) || bytes > room[i])) {
            fprintf(stderr, "%s Error: length %ld reaches beyond the %s buffer.\n", w.name(), static_cast<long>(a->n),
                    roles[i]);
            return false;
        }
    }
    return true;
}

// The client data is the table row given to registerVecCommands, which took its const away only to
// fit Tcl's untyped pointer.
const VecFnEntry &rowOf(ClientData clientData) { return *static_cast<const VecFnEntry *>(clientData); }

// The kernel work vector, when the row needs one and there is work to do.
bool ensureWork(const Words &w, const VecFnEntry &row, const VecArgs &a) {
    // With a null source or no points the kernel returns before it needs work space, so nothing is
    // grown.
    if (row.workFactor == 0 || !a.src1 || a.n < 1) return true;
    // The division test comes first so that the multiplication cannot overflow. For vEstNoise,
    // with factor 2, 1000 points ask for 2000 floats.
    if (a.n > INT64_MAX / row.workFactor || !vWorkVecTcl64(row.workFactor * a.n)) {
        fprintf(stderr, "%s Error: no work space for %ld points.\n", w.name(), static_cast<long>(a.n));
        return false;
    }
    return true;
}

// Serves the rows with a VFn kernel and the two VecReport rows, which are handled here without a
// kernel. Both reports must return before the std::get below, which throws std::bad_variant_access
// when the row holds another shape.
int vFunc64(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) return usage(interp, w.name(), {"%s vecPtr length", "%s destPtr vecPtr length"});
    const VecFnEntry &row = rowOf(clientData);
    VecArgs a;
    if (!readVecArgs(w, rowOf(clientData), {1, false, false}, &a)) return TCL_ERROR;

    if (const VecReport *report = std::get_if<VecReport>(&row.kernel)) {
        if (*report == VecReport::Count) {
            setResultF(interp, "%ld", static_cast<long>(a.n));
            return TCL_OK;
        }
        // The new object has no owner until Tcl_SetObjResult takes it, so a return added in
        // between would leak it.
        Tcl_Obj *shown = Tcl_NewObj();
        char text[64];
        // No kernel guards this read, so the null source is tested here; it gives an empty result,
        // as does a length below 1.
        for (int64_t i = 0; a.src1 && i < a.n; i++) {
            // Only the elements after the first get a leading space, so the result reads as a Tcl
            // list: 1 and 2.5 give "1.000000e+00 2.500000e+00".
            snprintf(text, sizeof text, i ? " %e" : "%e", static_cast<double>(a.src1[i]));
            Tcl_AppendToObj(shown, text, -1);
        }
        Tcl_SetObjResult(interp, shown);
        return TCL_OK;
    }
    if (!ensureWork(w, row, a)) return TCL_ERROR;
    setResultF(interp, "%e", static_cast<double>(std::get<VFn>(row.kernel)(a.dest, a.src1, a.n)));
    return TCL_OK;
}

// For kernels that answer with an index or a count, shown as a whole number rather than in %e
// form.
int vFunc64N(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) return usage(interp, w.name(), {"%s vecPtr length", "%s destPtr vecPtr length"});
    VecArgs a;
    if (!readVecArgs(w, rowOf(clientData), {1, false, false}, &a)) return TCL_ERROR;
    // Must start at 0: a kernel leaves it untouched when a pointer is null or the length is too
    // small, and the command then answers 0.
    int64_t result = 0;
    std::get<VNFn>(rowOf(clientData).kernel)(a.dest, a.src1, a.n, &result);
    setResultF(interp, "%ld", static_cast<long>(result));
    return TCL_OK;
}

// Shared by the three adapters that take one word between the handles and the length; for vCShift
// that word is the shift.
int scalarUsage(Tcl_Interp *interp, const Words &w) {
    return usage(interp, w.name(), {"%s vecPtr scalarVal length", "%s destPtr vecPtr scalarVal length"});
}

// Like the other adapters that never call ensureWork (vsFunc64N, vFunc64N and vvCall), this one
// ignores the row's work factor. A kernel that needs the work vector cannot be listed under them
// as they stand.
int vsFunc64(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return scalarUsage(interp, w);
    VecArgs a;
    if (!readVecArgs(w, rowOf(clientData), {1, true, false}, &a)) return TCL_ERROR;
    const float s = static_cast<float>(atof(a.scalar));
    setResultF(interp, "%e", static_cast<double>(std::get<VSFn>(rowOf(clientData).kernel)(a.dest, a.src1, a.n, s)));
    return TCL_OK;
}

// Combines the scalar word of vsFunc64 with the separate 64-bit result of vFunc64N. The scalar is
// the kernel's last argument here, after the result pointer.
int vsFunc64N(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return scalarUsage(interp, w);
    VecArgs a;
    if (!readVecArgs(w, rowOf(clientData), {1, true, false}, &a)) return TCL_ERROR;
    int64_t result = 0;
    std::get<VSNFn>(rowOf(clientData).kernel)(a.dest, a.src1, a.n, &result, static_cast<float>(atof(a.scalar)));
    setResultF(interp, "%ld", static_cast<long>(result));
    return TCL_OK;
}

int vnFunc64(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return scalarUsage(interp, w);
    const VecFnEntry &row = rowOf(clientData);
    VecArgs a;
    if (!readVecArgs(w, rowOf(clientData), {1, true, false}, &a)) return TCL_ERROR;
    if (!ensureWork(w, row, a)) return TCL_ERROR;
    // The shift is read as a whole number, so "2.7" shifts by 2. It goes before the length in this
    // kernel shape, and both are 64-bit integers, so the compiler would not notice a swap.
    const float value = std::get<VShiftFn>(row.kernel)(a.dest, a.src1, atol(a.scalar), a.n);
    setResultF(interp, "%e", static_cast<double>(value));
    return TCL_OK;
}

// The common part of the plain and MT adapters. The threads flag only changes how the words are
// counted; the kernel call is the same.
int vvCall(ClientData clientData, Tcl_Interp *interp, const Words &w, bool threads) {
    VecArgs a;
    if (!readVecArgs(w, rowOf(clientData), {2, false, threads}, &a)) return TCL_ERROR;
    const float value = std::get<VVFn>(rowOf(clientData).kernel)(a.dest, a.src1, a.src2, a.n);
    setResultF(interp, "%e", static_cast<double>(value));
    return TCL_OK;
}

int vvFunc64(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3)
        return usage(interp, w.name(), {"%s vec1Ptr vec2Ptr length", "%s destPtr src1Ptr src2Ptr length"});
    return vvCall(clientData, interp, w, false);
}

// The thread count is accepted so that scripts written for it run; the
// kernels run on the interpreter's thread.
int vvFunc64MT(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 4)
        return usage(interp, w.name(),
                     {"%s vec1Ptr vec2Ptr length threadCount", "%s destPtr src1Ptr src2Ptr length threadCount"});
    return vvCall(clientData, interp, w, true);
}

// The transform objects of vFT, vHT and vPS, kept between calls and built
// again only when the length or the parameters change. Process-wide: the
// shell runs one interpreter thread.
struct QuadState {
    // Forward and inverse transforms are kept apart, so a script that alternates between them at
    // one length does not rebuild either.
    DFTInfo fft, ift;
    HilbInfo ht;
    PhaseInfo ps;
    // A size of 0 means that no object is built. Since a transform only runs for n of at least 1,
    // size 0 never matches and forces a build.
    int fftSize = 0, iftSize = 0, htSize = 0, psSize = 0;
    int prevMirFlag = 0, prevZFFlag = 0;
    float prevP0 = 0, prevP1 = 0;

    // The objects must be nulled before first use, because the Hilbert and phase branches free the
    // old object before every build, including the first.
    QuadState() {
        dftNull(&fft);
        dftNull(&ift);
        hilbNull(&ht);
        phaseNull(&ps);
    }
};

// Built on the first call and kept until the process ends.
QuadState &quadState() {
    static QuadState state;
    return state;
}

// Leaves the object nulled and the size 0, so calling it twice is harmless.
void freeDft(DFTInfo *info, int *size) {
    if (*size > 0) {
        dftFree(info);
        dftNull(info);
    }
    *size = 0;
}

// Builds the transform for n points when its size differs; false after the
// message when it cannot be built (the object is then left empty).
bool readyDft(const Words &w, DFTInfo *info, int *size, int n, bool inverse) {
    // The size is the whole key here, as each direction has its own object. It is set only after a
    // successful build, so a failed one is tried again on the next call.
    if (n == *size) return true;
    freeDft(info, size);
    if (dftInit(info, n, inverse, 1) != 0) {
        dftFree(info);
        dftNull(info);
        fprintf(stderr, "%s Error Initializing %s FT.\n", w.name(), inverse ? "Inverse" : "Forward");
        return false;
    }
    *size = n;
    return true;
}

// vFT (1), vHT (2), vPS (3).
int quadFunc64(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const int which = modeOf(mode);
    // vPS also needs its two phase words, p0 and p1; the options of vFT and vHT may be left out.
    const int needed = which == 3 ? 5 : 3;
    if (w.count() < needed || w.hasWord("-help")) {
        switch (which) {
        case 1: return usage(interp, w.name(), {"%s realPtr imagPtr length [-inv]"});
        case 2: return usage(interp, w.name(), {"%s realPtr imagPtr length [-ps90-180 -zf]"});
        default: return usage(interp, w.name(), {"%s realPtr imagPtr length p0 p1"});
        }
    }

    void *re = nullptr, *im = nullptr;
    int type = 0, size = 0;
    TallyBlock reBlock, imBlock;
    // Unlike the vector adapters, a handle to address 0 is an error here.
    if (parseLivePtrName(w.arg(1), &re, &type, &size, &reBlock) != 0 || !re)
        return fail("%s Error: bad srcR value.", w.name());
    if (parseLivePtrName(w.arg(2), &im, &type, &size, &imBlock) != 0 || !im)
        return fail("%s Error: bad srcI value.", w.name());
    const long length = atol(w.arg(3));
    // The transforms take an int length, so anything larger is refused before the narrowing below.
    if (length > INT_MAX) return fail("%s Error: length %ld is too large.", w.name(), length);
    const int64_t bytes = int64_t{4} * std::max(length, 0L);
    if (bytes > reBlock.bytesLeft || bytes > imBlock.bytesLeft)
        return fail("%s Error: length %ld reaches beyond the buffers.", w.name(), length);
    const int n = static_cast<int>(length);

    // Length 0 is the way to give memory back: it releases the shared work buffers here and, in
    // the branch below, the transform object of this command. The two handles must still be valid
    // for that.
    if (n <= 0)
        commandWork().release();
    else if (!commandWork().grow(n))
        return TCL_ERROR;

    QuadState &q = quadState();
    float *rdata = static_cast<float *>(re);
    float *idata = static_cast<float *>(im);
    Tcl_ResetResult(interp);
    if (which == 1) {
        // With length 0 this also chooses which object is freed: "vFT r i 0" drops the forward
        // one, and adding -inv drops the inverse one.
        const bool inverse = w.hasWord("-inv");
        DFTInfo *info = inverse ? &q.ift : &q.fft;
        int *infoSize = inverse ? &q.iftSize : &q.fftSize;
        if (n <= 0) {
            freeDft(info, infoSize);
            // The result was reset above, so a release answers with an empty string, while a
            // finished transform answers "0".
            return TCL_OK;
        }
        if (!readyDft(w, info, infoSize, n, inverse)) return TCL_ERROR;
        dft(rdata, idata, info);
    } else if (which == 2) {
        const int mirror = w.hasWord("-ps90-180"), zeroFill = w.hasWord("-zf");
        if (n <= 0) {
            if (q.htSize > 0) hilbFree(&q.ht);
            hilbNull(&q.ht);
            q.htSize = 0;
            return TCL_OK;
        }
        // The object depends on both options as well as on the length, so a change in any of the
        // three rebuilds it. The size goes to 0 before the build, so after a failure the next call
        // rebuilds even if the options match the old ones.
        if (n != q.htSize || mirror != q.prevMirFlag || zeroFill != q.prevZFFlag) {
            hilbFree(&q.ht);
            hilbNull(&q.ht);
            q.htSize = 0;
            // Zero fill comes before mirror in this call, the reverse of the order in which they
            // are read above; both are ints, so a swap would compile.
            if (hilbInit(&q.ht, n, zeroFill, mirror) != 0) {
                hilbFree(&q.ht);
                hilbNull(&q.ht);
                return fail("%s Error Initializing Hilbert Transform.", w.name());
            }
            q.htSize = n;
        }
        hilbert(rdata, idata, &q.ht);
        q.prevMirFlag = mirror;
        q.prevZFFlag = zeroFill;
    } else {
        const float p0 = static_cast<float>(atof(w.arg(4))), p1 = static_cast<float>(atof(w.arg(5)));
        if (n <= 0) {
            if (q.psSize > 0) phaseFree(&q.ps);
            phaseNull(&q.ps);
            q.psSize = 0;
            return TCL_OK;
        }
        // The phases are compared exactly, as floats after conversion. Repeating the same p0 and
        // p1 over many vectors of one length builds the object once, while a new pair for each
        // vector rebuilds it each time.
        if (n != q.psSize || p0 != q.prevP0 || p1 != q.prevP1) {
            phaseFree(&q.ps);
            phaseNull(&q.ps);
            q.psSize = 0;
            if (phaseInit(&q.ps, n, p0, p1) != 0) {
                phaseFree(&q.ps);
                phaseNull(&q.ps);
                return fail("%s Error Initializing Phase Correction.", w.name());
            }
            q.psSize = n;
        }
        phase(rdata, idata, &q.ps);
        q.prevP0 = p0;
        q.prevP1 = p1;
    }
    setResult(interp, "0");
    return TCL_OK;
}

}  // namespace

// A request that both buffers already hold changes nothing, so a smaller n never shrinks them. If
// either is too short, both are allocated again, which means pointers taken from them earlier must
// be fetched anew after a call.
bool CommandWork::grow(int64_t n) {
    if (work1.size() >= n && work2.size() >= n && work1 && work2) return true;
    if (!work1.allocate("nmrtcl", n)) {
        fprintf(stderr, "Error reallocating work memory 1.\n");
        return false;
    }
    if (!work2.allocate("nmrtcl", n)) {
        // Gives back the first buffer, so that a failed call does not hold on to memory it has
        // just obtained for half of the pair.
        work1.release();
        fprintf(stderr, "Error reallocating work memory 2.\n");
        return false;
    }
    return true;
}

void CommandWork::release() {
    work1.release();
    work2.release();
}

// One pair for the whole process: a command that grows or releases it affects every other user of
// these buffers.
CommandWork &commandWork() {
    static CommandWork work;
    return work;
}

// Tcl keeps the address of each row, so the table must outlive the interpreter's commands; static
// tables do. There is no delete callback because the rows are not owned by the commands. A row
// whose name is already registered replaces the earlier command.
void registerVecCommands(Tcl_Interp *interp, const VecFnEntry *table) {
    for (const VecFnEntry *row = table; row->name; row++)
        Tcl_CreateObjCommand(interp, row->name, row->adapter, const_cast<VecFnEntry *>(row), nullptr);
}

// The number reaches quadFunc64 as client data and picks the branch. Values other than 1 and 2
// fall through to the phase branch, but only 3 makes its extra words compulsory, so a new mode
// needs its own case there.
const CmndEntry quadCmndList[] = {
    {"vFT", quadFunc64, 1},
    {"vHT", quadFunc64, 2},
    {"vPS", quadFunc64, 3},
    {nullptr, nullptr, 0},
};

// The kernel's shape must match the one its adapter extracts: the compiler accepts a wrong pair,
// and the command then throws when it is called. The number after the kernel is the work factor,
// which only vFunc64 and vnFunc64 act on; rows on 64-bit elements must end with 8, or the length
// check would allow twice what fits.
const VecFnEntry vfnList[] = {
    {"vShow", vFunc64, VecReport::Show, 0},
    {"vCount", vFunc64, VecReport::Count, 0},
    {"vSum", vFunc64, vSumTcl64, 0},
    {"vSumSq", vFunc64, vSumSqTcl64, 0},
    {"vSumAbs", vFunc64, vSumAbsTcl64, 0},
    {"vAvg", vFunc64, vAvgTcl64, 0},
    {"vStdDev", vFunc64, vStdDevTcl64, 0},
    {"vRMS", vFunc64, vRMSTcl64, 0},
    {"vVariance", vFunc64, vVarianceTcl64, 0},
    {"vMedian", vFunc64, vMedianTcl64, 1},
    {"vMax", vFunc64, vMaxTcl64, 0},
    {"vMin", vFunc64, vMinTcl64, 0},
    {"vRange", vFunc64, vRangeTcl64, 0},
    {"vMaxAbs", vFunc64, vMaxAbsTcl64, 0},
    {"vMinAbs", vFunc64, vMinAbsTcl64, 0},
    {"vAMax", vFunc64, vSMaxAbsTcl64, 0},
    {"vAMin", vFunc64, vSMinAbsTcl64, 0},
    {"vEstNoise", vFunc64, vEstNoiseTcl64, 2},
    {"vLog", vFunc64, vLogTcl64, 0},
    {"vExp", vFunc64, vExpTcl64, 0},
    {"vRev", vFunc64, vRevTcl64, 0},
    {"vNeg", vFunc64, vNegTcl64, 0},
    {"vAbs", vFunc64, vAbsTcl64, 0},
    {"vCos", vFunc64, vCosTcl64, 0},
    {"vSin", vFunc64, vSinTcl64, 0},
    {"vRampUp", vFunc64, vRampUpTcl64, 0},
    {"vRampDown", vFunc64, vRampDownTcl64, 0},
    {"vSin", vFunc64, vSinTcl64, 0},
    {"vClipPos", vFunc64, vClipPosTcl64, 0},
    {"vClipNeg", vFunc64, vClipNegTcl64, 0},
    {"vSumPos", vFunc64, vSumPosTcl64, 0},
    {"vSumNeg", vFunc64, vSumNegTcl64, 0},
    {"vACos", vFunc64, vACosTcl64, 0},
    {"vASin", vFunc64, vASinTcl64, 0},
    {"vSort", vFunc64, vSortTcl64, 0},
    {"vsSet", vsFunc64, vsSetTcl64, 0},
    {"vsAdd", vsFunc64, vsAddTcl64, 0},
    {"vsSub", vsFunc64, vsSubTcl64, 0},
    {"vsMult", vsFunc64, vsMultTcl64, 0},
    {"vsDiv", vsFunc64, vsDivTcl64, 0},
    {"vsClipBelow", vsFunc64, vsClipBelowTcl64, 0},
    {"vsClipAbove", vsFunc64, vsClipAboveTcl64, 0},
    {"vsSelectMask", vsFunc64, vsSelectMaskTcl64, 0},
    {"vsPower", vsFunc64, vsPowerTcl64, 0},
    {"vvMove", vvFunc64, vvMoveTcl64, 0},
    {"vvSwap", vvFunc64, vvSwapTcl64, 0},
    {"vvAdd", vvFunc64, vvAddTcl64, 0},
    {"vvSub", vvFunc64, vvSubTcl64, 0},
    {"vvMult", vvFunc64, vvMultTcl64, 0},
    {"vvCMult", vvFunc64, vvCMultTcl64, 0},
    {"vvHMult", vvFunc64, vvHMultTcl64, 0},
    {"vvMask", vvFunc64, vvMaskTcl64, 0},
    {"vvIMask", vvFunc64, vvIMaskTcl64, 0},
    {"vvGetScale", vvFunc64, vvScaleTcl64, 0},
    {"vvPearsonR", vvFunc64, vvPearsonRTcl64, 0},
    {"vvDiv", vvFunc64, vvDivTcl64, 0},
    {"vvDot", vvFunc64, vvDotTcl64, 0},
    {"vvMin", vvFunc64, vvMinTcl64, 0},
    {"vvMax", vvFunc64, vvMaxTcl64, 0},
    {"vvMinAbs", vvFunc64, vvMinAbsTcl64, 0},
    {"vvMaxAbs", vvFunc64, vvMaxAbsTcl64, 0},
    {"vMaxLoc", vFunc64N, vMaxLocTcl64N, 0},
    {"vMinLoc", vFunc64N, vMinLocTcl64N, 0},
    {"vsIntegLoc", vsFunc64N, vsIntegLocTcl64N, 0},
    {"vBinarize", vsFunc64N, vsBinarizeTcl64N, 0},
    {"vsBinarize", vsFunc64N, vsBinarizeTcl64N, 0},
    {"vsFix", vsFunc64N, vsFixTcl64N, 0},
    {"vCShift", vnFunc64, vnCShiftTcl64N, 1},
    {"vvAddInt", vvFunc64, vvAddIntTcl64, 0},
    {"vvAddDouble", vvFunc64, vvAddDoubleTcl64, 0, 8},
    {"vsMultInt", vsFunc64, vsMultIntTcl64, 0},
    {"vsMultDouble", vsFunc64, vsMultDoubleTcl64, 0, 8},
    {"vNegInt", vFunc64, vNegIntTcl64, 0},
    {"vNegDouble", vFunc64, vNegDoubleTcl64, 0, 8},
    {nullptr, nullptr, VecReport::Show, 0},
};

// The same kernels as the plain vv rows, reached through the adapter that expects a thread count.
// Only some vv commands have an MT twin; vvMin, vvMax and vvPearsonR, for instance, do not.
const VecFnEntry vfnListMT[] = {
    {"vvMoveMT", vvFunc64MT, vvMoveTcl64, 0},
    {"vvSwapMT", vvFunc64MT, vvSwapTcl64, 0},
    {"vvAddMT", vvFunc64MT, vvAddTcl64, 0},
    {"vvSubMT", vvFunc64MT, vvSubTcl64, 0},
    {"vvMultMT", vvFunc64MT, vvMultTcl64, 0},
    {"vvCMultMT", vvFunc64MT, vvCMultTcl64, 0},
    {"vvHMultMT", vvFunc64MT, vvHMultTcl64, 0},
    {"vvMaskMT", vvFunc64MT, vvMaskTcl64, 0},
    {"vvIMaskMT", vvFunc64MT, vvIMaskTcl64, 0},
    {"vvDivMT", vvFunc64MT, vvDivTcl64, 0},
    {"vvDotMT", vvFunc64MT, vvDotTcl64, 0},
    {"vvAddIntMT", vvFunc64MT, vvAddIntTcl64, 0},
    {"vvAddDoubleMT", vvFunc64MT, vvAddDoubleTcl64, 0, 8},
    {nullptr, nullptr, VecReport::Show, 0},
};

}  // namespace vl::shell
