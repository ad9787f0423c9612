/*
 * Checks script arguments and buffer extents, then runs vector and matrix operations on the memory
 * behind the handles. The commands turn handle words into addresses together with the live block
 * that holds them, and compare the requested counts with that block before any element is touched.
 * The statistics, product, cast and move commands then hand over to numeric routines, while the
 * transpose and the coordinate comparison do their loops here. No state is kept between calls;
 * work buffers belong to a local object and go when the command returns.
 */
#include "shell/vstattcl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cmndargs.h"
#include "core/memory.h"
#include "core/qcast.h"
#include "numeric/vstats.h"
#include "numeric/vutil.h"
#include "shell/vecargs.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

constexpr size_t kTitleLength = 1023;

// A handle word with its element type and size; false after "<name> Error:
// bad <role> value." when it does not parse. Address 0 is accepted.
struct TypedHandle {
    // Not owned: it points into a buffer that must outlive the command.
    void *address = nullptr;
    int type = -1;
    int size = 0;
    TallyBlock block;  // the live buffer that holds the address
};

// Prints its own message on failure, so callers just return TCL_ERROR. A parsed handle may still
// hold a null address, which each command has to handle itself.
bool typedArg(const Words &w, int n, const char *role, TypedHandle *h) {
    if (parseLivePtrName(w.arg(n), &h->address, &h->type, &h->size, &h->block) == 0) return true;
    fprintf(stderr, "%s Error: bad %s value.\n", w.name(), role);
    return false;
}

// The refusal of counts that reach beyond a buffer.
int beyond(const Words &w, const char *role) {
    // Returns the value of fail, so a command can refuse with a single return statement.
    return fail("%s Error: the counts reach beyond the %s buffer.", w.name(), role);
}

int vecShowStat(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2 || w.hasWord("-help"))
        return usage(interp, w.name(), {"Show Statistics for Data in a Vector:", " %s srcPtr length [title]"});
    TypedHandle src;
    if (!typedArg(w, 1, "dest", &src)) return TCL_ERROR;
    const long length = atol(w.arg(2));
    // The report holds a title of at most 1023 characters: a longer one is cut.
    const std::string title = std::string(w.arg(3) ? w.arg(3) : w.arg(1)).substr(0, kTitleLength);
    // The check comes before the read, and a null address skips both: the command then reports
    // nothing, clears the result and succeeds.
    if (src.address && !holds(src.block, length)) return beyond(w, "src");
    if (src.address) showStat(static_cast<const float *>(src.address), length > 0 ? length : 0, title.c_str());
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int vecProd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 5 || w.hasWord("-help"))
        return usage(interp, w.name(),
                     {"Form Matrix Product from Vectors:", "2D Product:", " %s destPtr srcPtrX srcPtrY lengthX lengthY",
                      "3D Product:", " %s destPtr srcPtrX srcPtrY srcPtrZ lengthX lengthY lengthZ",
                      "4D Product:", " %s destPtr srcPtrX srcPtrY srcPtrZ srcPtrA lengthX lengthY lengthZ lengthA"});
    TypedHandle dest, x, y, extra;
    if (!typedArg(w, 1, "dest", &dest) || !typedArg(w, 2, "srcX", &x) || !typedArg(w, 3, "srcY", &y)) return TCL_ERROR;
    // Five words after the name select the 2D product, the one form that is computed here.
    if (w.count() == 5) {
        const int64_t nx = atol(w.arg(4)), ny = atol(w.arg(5));
        int64_t cells = 0;
        if (dest.address && x.address && y.address && nx > 0 && ny > 0) {
            // The product holds nx times ny cells, so lengths 3 and 4 need room for 12 floats in
            // dest. The multiplication is tested for overflow first, because a wrapped count could
            // pass the extent check.
            if (__builtin_mul_overflow(nx, ny, &cells) || !holds(dest.block, cells)) return beyond(w, "dest");
            if (!holds(x.block, nx)) return beyond(w, "srcX");
            if (!holds(y.block, ny)) return beyond(w, "srcY");
        }
        vvProd64(static_cast<float *>(dest.address), static_cast<const float *>(x.address),
                 static_cast<const float *>(y.address), atol(w.arg(4)), atol(w.arg(5)));
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    // The 3D and 4D forms are read but not computed.
    if (!typedArg(w, 4, "srcY", &extra) || !typedArg(w, 4, "srcZ", &extra)) return TCL_ERROR;
    if (w.count() > 7 && !typedArg(w, 5, "srcA", &extra)) return TCL_ERROR;
    return fail("%s Error: bad argument count.", w.name());
}

// A type word of vvCast: the handle's own type and size when absent.
bool castType(const char *word, TypedHandle *h) {
    if (!word) return true;
    const int type = typeByName(word);
    if (type < 0) return false;
    h->type = type;
    h->size = ptrTypeSize(type);
    return true;
}

int vecCast(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return usage(interp, w.name(), {"%s destPtr srcPtr length [destType srcType]"});
    TypedHandle dest, src;
    if (!typedArg(w, 1, "dest", &dest) || !typedArg(w, 2, "src1", &src)) return TCL_ERROR;
    if (!castType(w.arg(4), &dest) || !castType(w.arg(5), &src)) return TCL_ERROR;
    const long length = atol(w.arg(3));
    // Checked after castType, because the named type decides how many bytes the count covers. The
    // lower limit of 1 keeps a type without a positive size from making the extent zero or
    // negative.
    if (dest.address && !holds(dest.block, length, std::max(ptrTypeSize(dest.type), 1))) return beyond(w, "dest");
    if (src.address && !holds(src.block, length, std::max(ptrTypeSize(src.type), 1))) return beyond(w, "src");
    setResultF(interp, "%d",
               vvqCast64(dest.address, dest.type, dest.size, src.address, src.type, src.size, atol(w.arg(3))));
    return TCL_OK;
}

// Whether every element p pJump + v vJump (p below points, v below
// vectors) lies inside the block.
bool spanFits(const TallyBlock &block, int64_t pJump, int64_t vJump, int64_t points, int64_t vectors, int64_t bytes) {
    int64_t ends[2] = {0, 0};
    // The last step of each axis, which is negative for a negative jump. A product that does not
    // fit in 64 bits counts as not fitting the block.
    if (__builtin_mul_overflow(points - 1, pJump, &ends[0]) || __builtin_mul_overflow(vectors - 1, vJump, &ends[1]))
        return false;
    // Adds the negative ends for the lowest element and the positive ends for the highest. Three
    // points with jump 2 and two vectors with jump -10 give ends 4 and -10, so elements -10 to 4
    // must lie in the block.
    const int64_t first = std::min<int64_t>(ends[0], 0) + std::min<int64_t>(ends[1], 0);
    const int64_t last = std::max<int64_t>(ends[0], 0) + std::max<int64_t>(ends[1], 0);
    return holdsSpan(block, first, last, bytes);
}

int vecMove2(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 8)
        return usage(
            interp, w.name(),
            {"%s \\", "  destPtr pJumpDest vJumpDest \\", "  srcPtr  pJumpSrc  vJumpSrc  \\", "  pntCount vecCount"});
    TypedHandle dest, src;
    if (!typedArg(w, 1, "dest", &dest) || !typedArg(w, 4, "src", &src)) return TCL_ERROR;
    // Both sides must have one type, since the move is given a single type and the extent checks
    // use a single element size.
    if (dest.type != src.type) return fail("%s Error: src/dest type mismatch.", w.name());
    const int64_t points = atol(w.arg(7)), vectors = atol(w.arg(8));
    // Extents are tested just for positive counts, because spanFits works from count minus 1.
    if (points > 0 && vectors > 0) {
        const int64_t bytes = std::max(ptrTypeSize(dest.type), 1);
        if (dest.address && !spanFits(dest.block, atol(w.arg(2)), atol(w.arg(3)), points, vectors, bytes))
            return beyond(w, "dest");
        if (src.address && !spanFits(src.block, atol(w.arg(5)), atol(w.arg(6)), points, vectors, bytes))
            return beyond(w, "src");
    }
    vvqMoveN64(dest.address, atol(w.arg(2)), atol(w.arg(3)), src.address, atol(w.arg(5)), atol(w.arg(6)),
               atol(w.arg(7)), atol(w.arg(8)), dest.type);
    setResult(interp, "0");
    return TCL_OK;
}

// Exchanges the first and last axes, moving 32-bit words.
int vecTranspose(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 4 || w.hasWord("-help"))
        return usage(interp, w.name(),
                     {"Matrix Transpose (Exchange First and Last Dimensions):", " %s destPtrYX  srcPtrXY  xSize ySize",
                      " %s destPtrZYX srcPtrXYZ xSize ySize zSize"});
    TypedHandle destH, srcH;
    if (!typedArg(w, 1, "dest", &destH) || !typedArg(w, 2, "src", &srcH)) return TCL_ERROR;
    if (w.count() > 5) return fail("%s Error: unsupported dimension count.", w.name());
    auto *dest = static_cast<uint32_t *>(destH.address);
    const auto *src = static_cast<const uint32_t *>(srcH.address);
    // In place, the transpose would read words it has already written.
    if (dest && dest == src) return fail("%s Error: dest and src must be different buffers.", w.name());

    // A 2D transpose is the 3D case with one plane, so one loop serves both.
    const int64_t nx = atol(w.arg(3)), ny = atol(w.arg(4)), nz = w.count() == 5 ? atol(w.arg(5)) : 1;
    Tcl_ResetResult(interp);
    // Null addresses and sizes below 1 count as nothing to do and succeed with an empty result.
    if (!dest || !src || nx < 1 || ny < 1 || nz < 1) return TCL_OK;
    int64_t words = 0;
    // Both multiplications are tested before the product is used, and the same word count must
    // then fit in src and dest.
    if (__builtin_mul_overflow(nx, ny, &words) || __builtin_mul_overflow(words, nz, &words) ||
        !holds(destH.block, words))
        return beyond(w, "dest");
    if (!holds(srcH.block, words)) return beyond(w, "src");
    // In src x runs fastest, in dest z does, and y stays in the middle. With sizes 2, 3 and 4, the
    // element x=1, y=0, z=2 moves from src[13] to dest[14].
    for (int64_t z = 0; z < nz; z++)
        for (int64_t y = 0; y < ny; y++)
            for (int64_t x = 0; x < nx; x++) dest[(x * ny + y) * nz + z] = src[(z * ny + y) * nx + x];
    return TCL_OK;
}

// The buffers of vvCoordDist: the caller's where given, else the command's.
struct CoordBuffers {
    // The sums have nV entries, as do the weights; the two distance lists have nA.
    TalliedBuffer<float> sumA, sumAB, ownWeights, ownAA, ownAB;
    // What the computation uses. These pointers own nothing: they refer to a script's buffer or to
    // the matching own buffer above, so the struct must live until the result is built.
    float *weights = nullptr, *aa = nullptr, *ab = nullptr;
};

// Returns null on success, else the name of what could not be allocated, for the message. Pointers
// that are already set are left alone, so optionalHandle has to run first.
const char *takeCoordBuffers(CoordBuffers *b, int nA, int nV) {
    if (!b->sumA.allocate("vecCoordDist", nV)) return "AA averages";
    if (!b->sumAB.allocate("vecCoordDist", nV)) return "AB averages";
    if (!b->weights) {
        if (!b->ownWeights.allocate("vecCoordDist", nV)) return "weights";
        b->weights = b->ownWeights.get();
        // Unit weights leave the coordinate differences unchanged.
        for (int j = 0; j < nV; j++) b->weights[j] = 1.0f;
    }
    if (!b->aa) {
        if (!b->ownAA.allocate("vecCoordDist", nA)) return "AA distances";
        b->aa = b->ownAA.get();
    }
    if (!b->ab) {
        if (!b->ownAB.allocate("vecCoordDist", nA)) return "AB distances";
        b->ab = b->ownAB.get();
    }
    return nullptr;
}

// An optional handle flag: absent is fine, present must name a buffer that
// holds `count` floats.
bool optionalHandle(const Words &w, const char *flag, float **out, int64_t count) {
    if (!flagLoc(w.argc(), w.cargv(), flag)) return true;
    TallyBlock block;
    *out = flagHandle(w, flag, &block);
    return *out != nullptr && holds(block, count);
}

int vecCoordDist(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp())
        return usage(interp, w.name(),
                     {"Distance Between Coord Matrix A and B:", " -a  aPtr   Input Coord Matrix A.",
                      " -b  bPtr   Input Coord Matrix B.", " -w  wPtr   Optional Vector Weights, Length nV.",
                      " -nA nA     Number of Coords in Matrix A.", " -nB nB     Number of Coords in Matrix B.",
                      " -nV nV     Number of Coord Columns (Variables) in A and B.",
                      " -aa aaPtr  Optional Output Vector of A to A Distances, Length nA.",
                      " -ab abPtr  Optional Output Vector of A to AB Distances, Length nA.", ""});
    int nA = 0, nB = 0, nV = 0;
    intArgD(w.argc(), w.cargv(), "-nA", &nA);
    intArgD(w.argc(), w.cargv(), "-nB", &nB);
    intArgD(w.argc(), w.cargv(), "-nV", &nV);
    TallyBlock aBlock, bBlock;
    const float *a = flagHandle(w, "-a", &aBlock), *b = flagHandle(w, "-b", &bBlock);
    CoordBuffers buf;
    // The terms run left to right, so the sizes are known to be positive before they serve as
    // buffer extents. The matrix sizes are multiplied in 64 bits, since nA times nV can exceed an
    // int.
    if (!a || !b || nA < 1 || nB < 1 || nV < 1 || !optionalHandle(w, "-w", &buf.weights, nV) ||
        !optionalHandle(w, "-aa", &buf.aa, nA) || !optionalHandle(w, "-ab", &buf.ab, nA) ||
        !holds(aBlock, int64_t{nA} * nV) || !holds(bBlock, int64_t{nB} * nV))
        return fail(" %s Error extracting pointers and sizes.", w.name());
    if (const char *what = takeCoordBuffers(&buf, nA, nV)) return fail(" %s Error allocating %s.", w.name(), what);

    float *sA = buf.sumA.get(), *sAB = buf.sumAB.get();
    // Adds straight into sumA, so it relies on the allocation handing out zeros. The rows lie one
    // after another, nV values each.
    for (int64_t i = 0; i < nA; i++)
        for (int j = 0; j < nV; j++) sA[j] += a[i * nV + j];
    // The sum over A and B starts from the finished sum over A, so the rows of A are not added up
    // twice.
    for (int j = 0; j < nV; j++) sAB[j] = sA[j];
    for (int64_t i = 0; i < nB; i++)
        for (int j = 0; j < nV; j++) sAB[j] += b[i * nV + j];

    float sumSq = 0.0f;
    // Measures each row of A against two centroids, that of A and that of A and B together. The
    // rows of B take part through the second centroid and get no distances of their own.
    for (int64_t i = 0; i < nA; i++) {
        float toA = 0.0f, toAB = 0.0f;
        for (int j = 0; j < nV; j++) {
            const float x = a[i * nV + j];
            // The weight multiplies the difference before squaring, so a weight of 2 counts four
            // times in the squared distance.
            const float dA = (sA[j] / static_cast<float>(nA) - x) * buf.weights[j];
            const float dAB = (sAB[j] / static_cast<float>(nA + nB) - x) * buf.weights[j];
            toA += dA * dA;
            toAB += dAB * dAB;
        }
        buf.aa[i] = std::sqrt(toA);
        buf.ab[i] = std::sqrt(toAB);
        // With one column, A rows 0 and 4 and a B row of 8, the centroids are 2 and 4. The
        // distances are 2, 2 and 4, 0, the differences -2 and 2, and the RMS is 2.
        const float d = buf.aa[i] - buf.ab[i];
        sumSq += d * d;
    }
    const float rms = std::sqrt(sumSq / static_cast<float>(nA));
    // Needs both distance lists complete, so it follows the loop.
    const float r = vvPearsonR64(buf.aa, buf.ab, nA);
    setResultF(interp, "RMS %e PearsonR %e", static_cast<double>(rms), static_cast<double>(r));
    return TCL_OK;
}

}  // namespace

// These handlers ignore ClientData, so the third column is 0 throughout. New commands go before
// the null row, which ends the list.
const CmndEntry vstatCmndList[] = {
    {"vShowStat", vecShowStat, 0}, {"vvProd", vecProd, 0},           {"vvCast", vecCast, 0},
    {"vvMove2", vecMove2, 0},      {"vvCoordDist", vecCoordDist, 0}, {"vvTranspose", vecTranspose, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
