/*
 * Implements the script commands gathered in utilCmndList, the one name exported from here. A
 * handler wraps its Tcl words in a Words object, converts what it needs from text and leaves its
 * answer in the interpreter result. Several commands share a handler; the integer in their table
 * row, read back with modeOf, selects the variant. genMask differs in that it works on a script
 * buffer reached through a handle, checks the buffer's extent first and then overwrites it in
 * place. The plain form of rand draws from the C library generator that srand seeds, so those two
 * share process-wide state.
 */
#include "shell/utiltcl.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/memory.h"
#include "core/strmatch.h"
#include "core/token.h"
#include "numeric/gammafn.h"
#include "numeric/qsimp.h"
#include "numeric/reorder.h"
#include "numeric/vutil.h"
#include "shell/vecargs.h"

namespace vl::shell {

namespace {

// The largest value random() returns, 2^31 - 1; srand reports it next to the seed.
constexpr long kRandMax = 2147483647L;

// The whole-number tokens of a list word; false when one is not a number.
bool intTokens(const char *text, std::vector<long> *values) {
    const int count = cntToken(text);
    // Tokens are numbered from 1, so the loop includes count itself.
    for (int i = 1; i <= count; i++) {
        long value = 0;
        // Numbers read before the bad token stay in the vector, so its contents mean nothing after
        // false.
        if (!parseLong(getToken(i, text), &value)) return false;
        values->push_back(value);
    }
    return true;
}

// One 3D array and the half-widths of the box around each point.
struct MaskShape {
    // x varies fastest in memory: point (x, y, z) is element (z * ny + y) * nx + x.
    int64_t nx, ny, nz;
    // A box spans 2r + 1 points along an axis, so half-widths 1, 1, 0 give 3 by 3 by 1, or 9
    // points.
    int64_t rx, ry, rz;
};

// Reads sizeList and regSizeList and reports the first problem found; the shape is written only on
// success.
bool maskShape(const Words &w, MaskShape *s) {
    std::vector<long> sizes, halves;
    const char *problem = nullptr;
    if (!intTokens(w.arg(2), &sizes) || sizes.size() != 3)
        problem = "sizeList must hold three sizes";
    else if (!intTokens(w.arg(3), &halves) || halves.size() > 3)
        problem = "regSizeList must hold at most three half-widths";
    // Half-widths left out become 0: "2 1" gives a box of 5 by 3 points that stays within one
    // plane.
    halves.resize(3, 0);
    // The problem test must come first: after a failed parse sizes may hold fewer than three
    // entries, and indexing it would run past the end.
    for (int i = 0; !problem && i < 3; i++)
        if (sizes[i] < 1 || halves[i] < 0) problem = "sizes must be positive and half-widths not negative";
    if (problem) {
        fail("%s Error: %s.", w.name(), problem);
        return false;
    }
    *s = {sizes[0], sizes[1], sizes[2], halves[0], halves[1], halves[2]};
    return true;
}

// The box of each point (edge values repeat beyond the array) decides its
// mask value: quiet when neither its largest magnitude nor its RMS is above
// the thresholds.
void buildMask(const float *data, float *mask, float *box, const MaskShape &s, float hi, float rms, bool verbose) {
    if (verbose) fprintf(stderr, "\n");
    for (int64_t z = 0; z < s.nz; z++) {
        // The carriage return makes each plane's progress text overwrite the one before it.
        if (verbose) fprintf(stderr, "Plane: %3d of %d\r", static_cast<int>(z + 1), static_cast<int>(s.nz));
        for (int64_t y = 0; y < s.ny; y++) {
            for (int64_t x = 0; x < s.nx; x++) {
                // Ends at the full box volume for every point, edges included, because clamped
                // neighbours are stored again rather than skipped.
                int64_t count = 0;
                for (int64_t dz = -s.rz; dz <= s.rz; dz++) {
                    // With nz = 10, rz = 2 and z = 0 the planes read are 0, 0, 0, 1, 2, so edge
                    // values weigh more in the RMS.
                    const int64_t zz = std::clamp(z + dz, int64_t{0}, s.nz - 1);
                    for (int64_t dy = -s.ry; dy <= s.ry; dy++) {
                        const int64_t yy = std::clamp(y + dy, int64_t{0}, s.ny - 1);
                        const float *row = data + (zz * s.ny + yy) * s.nx;
                        for (int64_t dx = -s.rx; dx <= s.rx; dx++)
                            box[count++] = row[std::clamp(x + dx, int64_t{0}, s.nx - 1)];
                    }
                }
                // Both limits are inclusive: a value exactly at its threshold still counts as
                // quiet.
                const bool quiet = vRMS64(box, count) <= rms && vMaxAbs64(box, count) <= hi;
                // The mask needs its own array, since the boxes of later points still read the
                // original value at this position.
                mask[(z * s.ny + y) * s.nx + x] = quiet ? 1.0f : 0.0f;
            }
        }
    }
    if (verbose) fprintf(stderr, "\n");
}

// Replaces a float array by its own mask. The source is written only in the final copy, so every
// error return leaves the script's data as it was.
int genMaskCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 5 || w.hasWord("-help"))
        return usage(interp, w.name(), {"%s ptr sizeList regSizeList hiThresh rmsThresh [-verb]"});
    TallyBlock block;
    float *data = handleAddress(w.arg(1), &block);
    if (!data) return fail("%s Error: Bad or Missing Source Pointer.", w.name());
    MaskShape s{};
    if (!maskShape(w, &s)) return TCL_ERROR;
    int64_t points = 0;
    // The overflow checks come before the extent check because a product that wrapped to a small
    // number could pass holds() while the loops ran far beyond the buffer.
    if (__builtin_mul_overflow(s.nx, s.ny, &points) || __builtin_mul_overflow(points, s.nz, &points) ||
        !holds(block, points))
        return fail("%s Error: the sizes reach beyond the buffer.", w.name());
    const float hi = static_cast<float>(atof(w.arg(4))), rms = static_cast<float>(atof(w.arg(5)));
    // With both words present, -noverb wins.
    const bool verbose = w.hasWord("-verb") && !w.hasWord("-noverb");

    // Cannot overflow, as the same product was checked above.
    const int64_t total = s.nx * s.ny * s.nz;
    TalliedBuffer<float> mask, box;
    if (!mask.allocate("genMask", total) || !box.allocate("genMask", (2 * s.rx + 1) * (2 * s.ry + 1) * (2 * s.rz + 1)))
        return fail("%s Error Allocating Mask Memory.", w.name());
    buildMask(data, mask.get(), box.get(), s, hi, rms, verbose);
    std::copy(mask.get(), mask.get() + total, data);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// getToken (0) and cntToken (1): blank-separated tokens with quoted runs, or
// the fields between separator characters.
int tokenCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const bool count = modeOf(mode) == 1;
    if (w.count() == 0 || w.hasWord("-help"))
        return usage(interp, w.name(), {count ? "%s string [separaterChars]" : "%s n string [separaterChars]"});
    // getToken takes the token number first, which moves its string and separators one word along.
    const int first = count ? 1 : 2;
    const char *text = w.arg(first) ? w.arg(first) : "";
    const char *separators = w.arg(first + 1);
    if (count) {
        setResultF(interp, "%d", separators ? cntTokenC(text, separators) : cntTokenS(text));
        return TCL_OK;
    }
    const int n = atoi(w.arg(1));
    setResult(interp, separators ? getTokenC(n, text, separators) : getTokenS(n, text));
    return TCL_OK;
}

// lindexv (0) and lindexm (1): an element of a list variable, the index
// taken as it is or modulo the list's length; "end..." is the last element.
int lindexCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2 || w.hasWord("-help")) {
        usage(interp, w.name(),
              {"Standard Version: lindexv varName listIndex", "Modulus Version:  lindexm varName listIndex"});
        return TCL_ERROR;
    }
    // With flags 0 Tcl leaves no message for a missing variable, so the fail below supplies it.
    Tcl_Obj *list = Tcl_GetVar2Ex(interp, w.arg(1), nullptr, 0);
    if (!list) return fail("lindexv: No Such Variable %s", w.arg(1));
    int length = 0;
    if (Tcl_ListObjLength(interp, list, &length) != TCL_OK) return TCL_ERROR;

    const char *indexText = w.arg(2);
    long index = 0;
    // Only the first letter is tested, in either case. In an empty list this gives -1, which the
    // range test below turns into an empty result. The modulus branch adds length because a C++
    // remainder keeps the sign of the dividend: with 5 elements, -1 becomes (-1 + 5) % 5 = 4, and
    // 7 becomes 2. It skips an empty list, where the remainder would divide by 0.
    if (tolower(static_cast<unsigned char>(*indexText)) == 'e')
        index = length - 1;
    else if (!parseLong(indexText, &index))
        return fail("%s Error: bad list index %s.", w.name(), indexText);
    else if (modeOf(mode) == 1 && length > 0)
        index = ((index % length) + length) % length;

    // Stays null for an index outside the list, which yields an empty result and not an error.
    Tcl_Obj *element = nullptr;
    if (index >= 0 && index < length && Tcl_ListObjIndex(interp, list, static_cast<int>(index), &element) != TCL_OK)
        return TCL_ERROR;
    if (element)
        Tcl_SetObjResult(interp, element);
    else
        Tcl_ResetResult(interp);
    return TCL_OK;
}

// Scales the sum by the squared noise and passes half of it, with half the degrees of freedom, to
// gammq: sum 8, noise 2 and 2 degrees become gammq(1, 1).
int chi2TestCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() != 3 || w.hasWord("-help"))
        return usage(interp, w.name(), {"Return Chi-Square Probability:", " %s sumOfSquares noise degreesFreedom"});
    const float sumSq = static_cast<float>(atof(w.arg(1))), noise = static_cast<float>(atof(w.arg(2)));
    const int df = atoi(w.arg(3));
    // A noise of 0 gives x = 0 instead of a division by zero.
    const float x = noise == 0.0f ? 0.0f : 0.5f * sumSq / (noise * noise);
    // Keeps the printed value within 0 to 1, the range of a probability.
    const float q = std::clamp(gammq(0.5 * df, x), 0.0f, 1.0f);
    setResultF(interp, "%.6f\n", static_cast<double>(q));
    return TCL_OK;
}

// gammaq (1), igammaq (2), chiDist (3), chiInv (4).
int gammaCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    // The count is tested first, so arg(1) exists by the time it is compared with the help words.
    if (w.count() != 2 || Words::isHelpWord(w.arg(1))) {
        switch (modeOf(mode)) {
        case 1: return usage(interp, w.name(), {"Return Incomplete Gamma Function Value:", " %s df x"});
        case 2: return usage(interp, w.name(), {"Return Inverse Incomplete Gamma Function Value:", " %s p df"});
        case 3: return usage(interp, w.name(), {"Return Chi-Square Distribution Value:", " %s p df"});
        default: return usage(interp, w.name(), {"Return Inverse Chi-Square Distribution Value:", " %s p df"});
        }
    }
    const float a1 = static_cast<float>(atof(w.arg(1))), a2 = static_cast<float>(atof(w.arg(2)));
    float value = 0.0f;
    // gammq takes the degrees first, so chiDist swaps its two words as well as halving them:
    // chiDist 4 6 evaluates gammq(3, 2). chiInv halves only the degrees and doubles the answer:
    // chiInv 0.05 6 evaluates 2 * igammq(0.05, 3).
    switch (modeOf(mode)) {
    case 1: value = gammq(a1, a2); break;
    case 2: value = igammq(a1, a2); break;
    case 3: value = gammq(0.5f * a2, 0.5f * a1); break;
    default: value = 2.0f * igammq(a1, 0.5f * a2); break;
    }
    setResultF(interp, "%.7f", static_cast<double>(value));
    return TCL_OK;
}

// gaussVol (1) and lorentzVol (5): the mode is the line type.
int lineVolCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() != 2 || w.hasWord("-help"))
        return usage(interp, w.name(), {"Return Linehshape Volume:", " %s fullLineWidth lineWidthCount"});
    const float width = static_cast<float>(atof(w.arg(1))), count = static_cast<float>(atof(w.arg(2)));
    // The mode goes to lineInteg unchanged, so the values 1 and 5 in the table cannot be
    // renumbered freely.
    setResultF(interp, "%e", static_cast<double>(lineInteg(modeOf(mode), width, count)));
    return TCL_OK;
}

int randCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.isHelp()) return usage(interp, w.name(), {"%s [-gauss]"});
    const bool gauss = w.arg(1) && strcasecmp(w.arg(1), "-gauss") == 0;
    // The factor is 2^-31, which maps random() onto 0 to 1. Conversion to float rounds the largest
    // draws up to 2^31, so 1.0 itself can occur.
    const float value = gauss ? gaussRand() : static_cast<float>(random()) * 4.656612873e-10f;
    setResultF(interp, "%.6f", static_cast<double>(value));
    return TCL_OK;
}

// Returns the seed actually used, so a script can repeat an automatically seeded run by passing
// that number back.
int srandCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.isHelp())
        return usage(interp, w.name(),
                     {"%s [iseed]", " Use no arguments or iseed zero for auto mode;",
                      " Auto mode uses system time in seconds as seed."});
    // Text that does not start with a number also reads as 0 and selects auto mode.
    int seed = w.arg(1) ? atoi(w.arg(1)) : 0;
    // The clock counts whole seconds, so two auto seeds within one second start the same sequence.
    if (seed == 0) seed = static_cast<int>(time(nullptr));
    srandom(static_cast<unsigned>(seed));
    setResultF(interp, "%d %ld", seed, kRandMax);
    return TCL_OK;
}

// The depth must be a whole number that an int holds: atoi would take
// "1e308" for 1 and wrap 99999999999 into some other limit.
int setRecursionCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    long depth = 0;
    if (w.arg(1) && (!parseLong(w.arg(1), &depth) || depth < INT_MIN || depth > INT_MAX))
        return fail("%s Error: bad depth %s.", w.name(), w.arg(1));
    // Tcl returns the limit that was in force before the call and ignores a depth of 0 or less, so
    // the command without a word is a plain query.
    setResultF(interp, "%d", Tcl_SetRecursionLimit(interp, static_cast<int>(depth)));
    return TCL_OK;
}

// strcmp guarantees only the sign of its result; this reduction gives scripts the same -1, 0 or 1
// with any C library.
int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// strcmp (1), strcasecmp (2), strmatch (3), strcasematch (4).
int strCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) {
        setResult(interp, "1");
        return TCL_OK;
    }
    const char *a = w.arg(1), *b = w.arg(2);
    int value = 0;
    switch (modeOf(mode)) {
    case 1: value = sign(strcmp(a, b)); break;
    case 2: value = sign(strcasecmp(a, b)); break;
    case 3: value = strMatch(a, b, matchGlob, 1); break;
    default: value = strMatch(a, b, matchGlob, 0); break;
    }
    setResultF(interp, "%d", value < 0 ? -1 : value);
    return TCL_OK;
}

// Compares the first two texts with strMaxIdentity. Fewer than two is no error: the count is then
// 0 and the shift stays -1.
int strIdentityCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const bool verbose = w.hasWord("-verb");
    std::vector<const char *> texts;
    // -verb may stand anywhere, so it is filtered out before the texts are picked by position.
    for (int i = 1; i <= w.count(); i++)
        if (strcmp(w.arg(i), "-verb") != 0) texts.push_back(w.arg(i));
    int shift = -1;
    const int count = texts.size() >= 2 ? strMaxIdentity(texts[0], texts[1], &shift) : 0;
    if (verbose)
        setResultF(interp, "%d %d", count, shift);
    else
        setResultF(interp, "%d", count);
    return TCL_OK;
}

}  // namespace

// Each mode must agree with the switch or test in its handler. The row of nulls marks the end, so
// new commands go above it.
const CmndEntry utilCmndList[] = {
    {"chi2Test", chi2TestCmnd, 0},  {"setRecursion", setRecursionCmnd, 0},
    {"getToken", tokenCmnd, 0},     {"cntToken", tokenCmnd, 1},
    {"genMask", genMaskCmnd, 0},    {"lindexm", lindexCmnd, 1},
    {"lindexv", lindexCmnd, 0},     {"gaussVol", lineVolCmnd, 1},
    {"lorentzVol", lineVolCmnd, 5}, {"rand", randCmnd, 0},
    {"srand", srandCmnd, 0},        {"gammaq", gammaCmnd, 1},
    {"igammaq", gammaCmnd, 2},      {"chiDist", gammaCmnd, 3},
    {"chiInv", gammaCmnd, 4},       {"strcmp", strCmnd, 1},
    {"strcasecmp", strCmnd, 2},     {"strmatch", strCmnd, 3},
    {"strcasematch", strCmnd, 4},   {"stridentity", strIdentityCmnd, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
