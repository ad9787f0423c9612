// morvalde: combines two data sets point by point (sum, difference, product,
// quotient, masks, signed extremes of magnitude, embedding, interleaving),
// one plane, cube or stream file at a time. Each unit is read whole before
// its output file is created, so that an output may replace an input.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/planename.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "format/vectorio.h"
#include "morvalde.h"

using namespace vl;

namespace {

// An Input keeps a bare pointer to one of these name arrays, so the Settings must outlive both
// inputs. The defaults matter: an empty name means the argument was not given, and a scale of 1
// leaves values as read.
struct Settings {
    char in1[1024] = "";
    char in2[1024] = "";
    char out[1024] = "";
    float c1 = 1.0f, c2 = 1.0f;
    bool force = false, verbose = false;
    MorvaldeOp op = MorvaldeOp::Add;
};

// One input as its header describes it, split rows normalised.
struct Input {
    explicit Input(const char *n) : name(n) {}
    const char *name;
    int kind = 0;  // 0 plain name, 1 one-field template, 2 two-field template
    float hdr[512] = {};
    int swapped = 0;
    int dims = 0, x = 1, y = 1, z = 1, a = 1, pipe = 0, cube = 0;
    // These are values per point: 1 for real, 2 for real and imaginary. headerYQuad keeps the
    // count from the header after describe has changed yQuad for split rows, so checkInputs can
    // still tell split data from real data.
    int xQuad = 1, yQuad = 1, quad = 1, headerYQuad = 1;
    bool split = false;
    int64_t rows = 0;  // rows of one data unit
    TalliedBuffer<float> unit;

    // The result is zero until layout has set rows, so run may size buffers only after layout.
    int64_t unitFloats() const { return static_cast<int64_t>(quad) * x * rows; }
};

// One table serves both the help text and chooseOp, so a new operation needs an entry here and a
// place in the precedence list there.
struct Action {
    const char *flag;
    MorvaldeOp op;
    const char *wording;
};

// Usage order; the operation is chosen by the precedence in chooseOp.
const Action ACTIONS[] = {
    {"-add", MorvaldeOp::Add, "Action: inName1 + inName2 (Default)"},
    {"-sub", MorvaldeOp::Sub, "Action: inName1 - inName2"},
    {"-mul", MorvaldeOp::Mul, "Action: inName1 * inName2 (Also -mult)"},
    {"-div", MorvaldeOp::Div, "Action: inName1 / inName2, Zero if inName2 is Zero."},
    {"-mask", MorvaldeOp::Mask, "Action: Set inName1 to Zero if inName2 is Zero"},
    {"-imask", MorvaldeOp::InvMask, "Action: Set inName1 to Zero if inName2 is Non-zero."},
    {"-min", MorvaldeOp::MinAbs, "Action: MinAbs(inName1, inName2), Retaining Sign."},
    {"-max", MorvaldeOp::MaxAbs, "Action: MaxAbs(inName1, inName2), Retaining Sign."},
    {"-emb", MorvaldeOp::Embed, "Action: Embed inName2 in inName1"},
    {"-il", MorvaldeOp::Interleave, "Action: Interleave inName2 and inName1"},
};

void usage(const char *prog) {
    std::fprintf(stderr, "Morvalde: combine two NMR data files or file series:\n");
    std::fprintf(stderr, " %s -in1 inName1 -in2 inName2", prog);
    std::fprintf(stderr, " -out outName [actionFlag]\n");
    std::fprintf(stderr, "Action Flags:\n");
    for (const Action &a : ACTIONS) std::fprintf(stderr, " %-6s %s\n", a.flag, a.wording);
    const char *lines[] = {
        "Other Options:\n",
        " -c1    scale [1.0]  Scale factor for inName1\n",
        " -c2    scale [1.0]  Scale factor for inName2\n",
        " -force              Force inName2 to Have Same Sizes as inName1.\n",
        " -verb               Verbose Mode ON.\n",
        "Notes:\n",
        " 1. Inputs should have the same real/imag state.\n",
        " 2. Use file name templates (e.g. test%03d.dat) for multidimensional data.\n",
        " 3. Interleaving two real data sets will create a complex result.\n",
        " 4. Interleaving two complex data sets will create a hypercomplex result.\n",
        " 5. In-place processing is allowed.\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
}

// The local starts at 0, so an option that sets nothing reads as off.
bool flag(int argc, char **argv, const char *name) {
    int on = 0;
    logArgD(argc, argv, name, &on);
    return on != 0;
}

int argumentError() {
    std::fprintf(stderr, "Morvalde Error extracting arguments.\n");
    return 1;
}

// Several flags may be given together, and the precedence here, not their order on the command
// line, decides. Interleave comes before embed, and embed before all the others. With -mul and
// -div both given the result is Div, because Div stands earlier in the list. Slots are the enum
// value less 1, so the array must be as long as the enum.
MorvaldeOp chooseOp(int argc, char **argv) {
    bool on[11] = {};
    for (const Action &a : ACTIONS) on[static_cast<int>(a.op) - 1] = flag(argc, argv, a.flag);
    if (flag(argc, argv, "-mult")) on[static_cast<int>(MorvaldeOp::Mul) - 1] = true;
    auto given = [&](MorvaldeOp op) { return on[static_cast<int>(op) - 1]; };
    if (given(MorvaldeOp::Embed)) return given(MorvaldeOp::Interleave) ? MorvaldeOp::Interleave : MorvaldeOp::Embed;
    for (MorvaldeOp op : {MorvaldeOp::Interleave, MorvaldeOp::MinAbs, MorvaldeOp::MaxAbs, MorvaldeOp::Div,
                          MorvaldeOp::InvMask, MorvaldeOp::Mask, MorvaldeOp::Mul, MorvaldeOp::Sub})
        if (given(op)) return op;
    // Add is the fallback, so -add loses to any other action flag given with it.
    return MorvaldeOp::Add;
}

// Returns 0 when the settings are complete and 1 after a message. Asking for help also returns 1,
// so main stops before it touches a file.
int parse(int argc, char **argv, Settings &s) {
    initArgs(argc, argv, ARGCHECK_ENV);
    initDataIO();
    if (argc < 2 || flagLoc(argc, argv, "-help")) {
        usage(argv[0]);
        return argumentError();
    }
    // The watch must exist before the three names are read, since it is asked about them just
    // below.
    const ArgRefusalWatch refusals;
    strArgD(argc, argv, "-in1", s.in1);
    strArgD(argc, argv, "-in2", s.in2);
    strArgD(argc, argv, "-out", s.out);
    if (refusals.refused()) return argumentError();
    s.op = chooseOp(argc, argv);
    fltArgD(argc, argv, "-c1", &s.c1);
    fltArgD(argc, argv, "-c2", &s.c2);
    // The negative form wins when both are given, whatever their order; -verb works the same way.
    s.force = flag(argc, argv, "-force") && !flag(argc, argv, "-noforce");
    s.verbose = flag(argc, argv, "-verb") && !flag(argc, argv, "-noverb");
    if (flag(argc, argv, "-mac")) {
        if (!flagLoc(argc, argv, "-macro")) {
            std::fprintf(stderr, "Morvalde Error: missing -macro argument.\n");
            return argumentError();
        }
        // No computation stands behind the macro operation: its output rows
        // would be whatever memory held.
        std::fprintf(stderr, "Morvalde Error: the -mac operation is not available.\n");
        return argumentError();
    }
    checkArgs(argc, argv);
    if (!*s.in1 || !*s.in2 || !*s.out) {
        std::fprintf(stderr, "Morvalde Error: -in1, -in2 and -out are all required.\n");
        return argumentError();
    }
    // A bad template is refused here, before planeName formats numbers into it.
    for (const char *name : {s.in1, s.in2, s.out})
        if (checkPlaneTemplate(name)) return argumentError();
    return 0;
}

// The two-field test comes first, so a name that satisfied both tests would count as kind 2.
int kindOf(const char *name) { return isAZFmt(name) ? 2 : isZFmt(name) ? 1 : 0; }

// The file of a unit: templates filled with (a, z) or one index.
std::string unitName(const char *name, int kind, long first, long second) {
    // A plain name ignores both indices, so the same code path serves single files and series.
    if (kind == 0) return name;
    char path[PLANE_NAME_SIZE];
    planeName(path, sizeof path, name, first, second);
    return path;
}

// For a series, the header of the first file, index 1 or (1, 1), stands for all of its files:
// sizes and byte order are taken from it and not read again for later units.
int readHeader(Input &in) {
    in.kind = kindOf(in.name);
    const std::string first = unitName(in.name, in.kind, 1, 1);
    if (int status = rdFDATAS(first.c_str(), in.hdr, &in.swapped)) {
        std::fprintf(stderr, "Morvalde Error reading header in %s\n", in.name);
        return status;
    }
    return 0;
}

// Axes beyond the dimension count get size 1 whatever the header holds, so products of sizes stay
// valid. This reads only the header array, so any header replacement must come first.
void describe(Input &in) {
    in.dims = getParmI(in.hdr, FDDIMCOUNT, 0);
    in.x = getParmI(in.hdr, NDSIZE, 1);
    in.y = in.dims < 2 ? 1 : getParmI(in.hdr, NDSIZE, 2);
    in.z = in.dims < 3 ? 1 : getParmI(in.hdr, NDSIZE, 3);
    in.a = in.dims < 4 ? 1 : getParmI(in.hdr, NDSIZE, 4);
    in.pipe = getParmI(in.hdr, FDPIPEFLAG, 0);
    in.cube = getParmI(in.hdr, FDCUBEFLAG, 0);
    in.xQuad = getQuad(in.hdr, NDQUADFLAG, 1);
    in.yQuad = in.headerYQuad = getQuad(in.hdr, NDQUADFLAG, 2);
    in.quad = getQuad(in.hdr, FDQUADFLAG, 0);
    in.split = in.xQuad == 1 && in.yQuad == 2;
    // Real X with complex Y is stored as pairs of real rows. Counting each row separately lets the
    // rest of the program treat the data as real: 64 complex Y points become y = 128 with yQuad
    // and quad 1. The output header is halved back in layout.
    if (in.split) {
        in.y *= 2;
        in.yQuad = 1;
        in.quad = 1;
    }
}

// Returns 1 after printing the first mismatch found, else 0. The last test looks at z and a of
// input 1 alone, because their equality has been established by then. X and Y sizes may differ, as
// the shorter input is padded later.
int checkInputs(const Settings &s, Input &one, Input &two) {
    const char *error = nullptr;
    if ((one.pipe != 0) != (two.pipe != 0))
        error = "MORVALDE Error: Pipe-stream Format mismatch.\n";
    else if ((one.cube != 0) != (two.cube != 0))
        error = "MORVALDE Error: Cube Format mismatch.\n";
    // A plain file name outside a stream stands for a single unit, though its header may still
    // give the sizes of the series it came from. With z = 32 left in place, run would process and
    // write the same file 32 times.
    if (!error && (one.kind == 0 || two.kind == 0) && one.pipe == 0) one.z = one.a = two.z = two.a = 1;
    // The empty branch keeps a format error found above from being replaced by a later one.
    if (error) {
    } else if (one.kind != two.kind)
        error = "MORVALDE Error: input template mismatch.\n";
    else if (one.xQuad != two.xQuad || one.headerYQuad != two.headerYQuad)
        error = "MORVALDE Error: X-Axis or Y-Axis real/imag mismatch.\n";
    else if (one.z != two.z || one.a != two.a)
        error = "MORVALDE Error: Z-Axis or A-Axis size mismatch.\n";
    // Every unit of a template series would land in the one output file,
    // which would end holding only the last.
    else if (kindOf(s.out) != one.kind)
        error = "MORVALDE Error: output template mismatch.\n";
    else if (one.x < 1 || two.x < 1 || one.y < 1 || two.y < 1 || one.z < 1 || one.a < 1)
        error = "MORVALDE Error: input sizes must be positive.\n";
    if (error) std::fputs(error, stderr);
    return error ? 1 : 0;
}

// The output: sizes, quad counts and the layout of a unit.
struct Output {
    int x = 1;
    int64_t rows = 1;  // rows of one unit
    int xQuad = 1, yQuad = 1, vecQuad = 1;
    int64_t unitFloats = 0, rowStride = 0;
    int inner = 1, outer = 1;
    float hdr[512] = {};
};

// Fills in the output's header and sizes and also sets rows in both inputs, which is why they are
// not const. It relies on checkInputs having matched the quad counts and the Z and A sizes.
void layout(const Settings &s, Input &one, Input &two, Output &o) {
    float *h = o.hdr;
    copyHdr(h, one.hdr);
    o.x = std::max(one.x, two.x);
    const int planeRows = std::max(one.y, two.y);
    setParm(h, NDSIZE, 1, o.x);
    // Split rows were doubled by describe, so 128 rows go back into the header as 64 complex
    // points.
    setParm(h, NDSIZE, 2, one.split ? planeRows / 2 : planeRows);
    setParm(h, FDSCALEFLAG, 0, 0);
    // The header flags run opposite to the counts: 1 marks real data and 0 complex.
    setParm(h, FDQUADFLAG, 0, std::max(one.xQuad, one.yQuad) == 1 ? 1 : 0);
    setParm(h, NDQUADFLAG, 1, one.xQuad == 1 ? 1 : 0);
    setParm(h, NDQUADFLAG, 2, one.yQuad == 1 ? 1 : 0);
    // describe set yQuad to 1 for split data, so the lines above marked Y as real; the pairs of
    // rows are still complex in Y and the header has to say so.
    if (one.split) {
        setParm(h, FDQUADFLAG, 0, 0);
        setParm(h, NDQUADFLAG, 2, 0);
    }

    // scale is the number of planes held in one unit. With y = 128, z = 32 and a = 4, a cube file
    // has 4096 rows and the loop runs 4 times; a stream has 16384 rows in a single unit; plain
    // planes have 128 rows and the loops run 32 by 4 times.
    int64_t scale = 1;
    if (one.cube) {
        scale = one.z;
        o.inner = 1;
        o.outer = one.a;
    } else if (one.pipe) {
        scale = static_cast<int64_t>(one.z) * one.a;
    } else {
        o.inner = one.z;
        o.outer = one.a;
    }
    // Input 2 can share the scale because its Z and A sizes equal those of input 1. The 64-bit
    // product keeps large streams from overflowing an int.
    one.rows = static_cast<int64_t>(one.y) * scale;
    two.rows = static_cast<int64_t>(two.y) * scale;
    o.rows = static_cast<int64_t>(planeRows) * scale;

    // From here vecQuad is the form in which input rows are prepared, while xQuad and yQuad
    // describe the output, and interleaving makes the two differ.
    const int maxQuad = std::max(one.xQuad, one.yQuad);
    o.xQuad = one.xQuad;
    o.yQuad = one.yQuad;
    o.vecQuad = maxQuad;
    o.unitFloats = static_cast<int64_t>(maxQuad) * o.x * o.rows;
    o.rowStride = static_cast<int64_t>(one.xQuad) * o.x;
    if (s.op != MorvaldeOp::Interleave) return;
    // Each output row now holds a row of input 1 followed by the matching row of input 2, so both
    // the unit and the step between rows double.
    o.unitFloats *= 2;
    o.rowStride *= 2;
    setParm(h, FDQUADFLAG, 0, 0);
    setParm(h, NDQUADFLAG, 1, 0);
    // A row of input 1 becomes the real half and the row of input 2 the imaginary half. Y then
    // counts single rows, so its size is planeRows, not half of it. The counts stay 1 because each
    // prepared row is still real.
    if (one.split) {
        setParm(h, NDQUADFLAG, 2, 0);
        setParm(h, FD2DPHASE, 0, 2);
        setParm(h, NDSIZE, 2, planeRows);
        o.xQuad = o.yQuad = 1;
    } else if (one.xQuad == 1 && one.yQuad == 1 && two.xQuad == 1 && two.yQuad == 1) {
        // Two real rows of 512 points become one complex row of 512: input 1 real, input 2
        // imaginary. The number of rows is unchanged.
        o.xQuad = 2;
        o.yQuad = 1;
        o.vecQuad = 2;
    } else {
        // Complex rows stay whole and alternate, input 1 then input 2, so the Y size doubles: 128
        // rows from each input give 256.
        setParm(h, NDQUADFLAG, 2, 0);
        setParm(h, FD2DPHASE, 0, 2);
        setParm(h, NDSIZE, 2, 2 * planeRows);
        o.xQuad = o.yQuad = 2;
    }
}

// Y is the row count of a whole unit, with planes of a cube or stream included. Z and A on the
// input lines are loop counts, and on the output line sizes. Input 2 is shown with the quad counts
// of input 1, which checkInputs found equal.
void report(const Input &one, const Input &two, const Output &o) {
    std::fprintf(stderr, "Input 1 Sizes X: %4d Y: %3ld Z: %3d A: %3d XQuad: %d yQuad: %d NDim: %d Pipe: %d\n", one.x,
                 static_cast<long>(one.rows), o.inner, o.outer, one.xQuad, one.yQuad, one.dims, one.pipe);
    std::fprintf(stderr, "Input 2 Sizes X: %4d Y: %3ld Z: %3d A: %3d XQuad: %d yQuad: %d NDim: %d Pipe: %d\n", two.x,
                 static_cast<long>(two.rows), o.inner, o.outer, one.xQuad, one.yQuad, two.dims, two.pipe);
    std::fprintf(stderr, "Output Sizes  X: %4d Y: %3ld Z: %3d A: %3d XQuad: %d yQuad: %d\n", o.x,
                 static_cast<long>(o.rows), one.z, one.a, o.xQuad, o.yQuad);
    std::fprintf(stderr, "Allocation: %ld %ld %ld vJump: %ld\n", static_cast<long>(one.unitFloats()),
                 static_cast<long>(two.unitFloats()), static_cast<long>(o.unitFloats), static_cast<long>(o.rowStride));
}

int failedOperation(int status) {
    std::fprintf(stderr, "MORVALDE Error performing operation.\n");
    return status;
}

// The byte-swap setting is shared by all reads and writes, and the inputs may differ in byte
// order, so it is set again before each unit. The buffer is reused, so the previous unit is lost.
int readUnit(Input &in, const std::string &name) {
    setByteSwapFlag(in.swapped);
    if (int status = rdVorlundData64(name.c_str(), in.unit.get(), 0, in.unitFloats())) {
        std::fprintf(stderr, "Morvalde Error Reading data from %s\n", name.c_str());
        return failedOperation(status);
    }
    return 0;
}

int writeUnit(const Output &o, const float *data, const std::string &name) {
    // The header is written in this machine's order, so the data must be too.
    setByteSwapFlag(0);
    if (int status = dataCreate(name.c_str())) {
        std::fprintf(stderr, "Morvalde Error Creating file %s\n", name.c_str());
        return failedOperation(status);
    }
    if (int status = wrFDATA(name.c_str(), o.hdr)) {
        std::fprintf(stderr, "Morvalde Error writing header to %s\n", name.c_str());
        return failedOperation(status);
    }
    if (int status = wrVorlundData64(name.c_str(), data, 0, o.unitFloats)) {
        std::fprintf(stderr, "Morvalde Error writing data to %s\n", name.c_str());
        return failedOperation(status);
    }
    return 0;
}

// Buffers are allocated once at unit size and reused for each pass. The first failure ends the run
// with its status, and output files already written stay in place.
int run(const Settings &s, Input &one, Input &two, Output &o) {
    TalliedBuffer<float> out, v1, v2;
    // The row buffers need at least 2 * x values, since the imaginary half starts at x even where
    // the output count is 1.
    const int64_t vectorFloats = static_cast<int64_t>(o.xQuad) * o.x * o.yQuad;
    // The chain stops at the first allocation that fails and yields its name; a null result means
    // all five succeeded.
    const char *failed = !one.unit.allocate("add", one.unitFloats())                     ? "Matrix 1"
                         : !two.unit.allocate("add", two.unitFloats())                   ? "Matrix 2"
                         : !out.allocate("add", o.unitFloats)                            ? "Matrix 3"
                         : !v1.allocate("add", std::max<int64_t>(vectorFloats, 2 * o.x)) ? "Vector 1"
                         : !v2.allocate("add", std::max<int64_t>(vectorFloats, 2 * o.x)) ? "Vector 2"
                                                                                         : nullptr;
    if (failed) {
        std::fprintf(stderr, "Morvalde Error Allocating %s.\n", failed);
        return 1;
    }
    // Only a series gets its directory created. Failure is just a warning here, because writeUnit
    // reports an error if the file cannot be created.
    if (one.kind != 0) {
        char dir[PLANE_NAME_SIZE];
        if (!dirExists(s.out, dir)) {
            if (s.verbose) std::fprintf(stderr, "Morvalde Notice: Creating directory %s\n", dir);
            if (dirCreate(dir)) std::fprintf(stderr, "Morvalde Warning: Error creating directory %s\n", dir);
        }
    }
    if (s.verbose) report(one, two, o);

    // For interleaving, xQuad cannot decide this: two real inputs give xQuad 2, yet each prepared
    // row has only a real part to copy. yQuad is 2 only when the input rows themselves are
    // complex.
    const bool complex = s.op == MorvaldeOp::Interleave ? o.yQuad != 1 : std::max(o.xQuad, o.yQuad) != 1;
    for (int a = 1; a <= o.outer; a++) {
        for (int z = 1; z <= o.inner; z++) {
            // Two-field names take (a, z). A one-field name takes a for four-dimensional data,
            // where cube files step along A, and z otherwise: plane 17 of a 3D series is file 17.
            const long first = one.kind == 2 ? a : (one.dims == 4 ? a : z);
            const long second = z;
            const std::string name1 = unitName(s.in1, one.kind, first, second);
            const std::string name2 = unitName(s.in2, two.kind, first, second);
            const std::string nameOut = unitName(s.out, one.kind, first, second);
            if (s.verbose) {
                std::fprintf(stderr, "%s\r", nameOut.c_str());
                std::fflush(stderr);
            }
            if (int status = readUnit(one, name1)) return status;
            if (int status = readUnit(two, name2)) return status;
            // The loop covers the longer input. Past the end of the shorter one getAdjVec delivers
            // zeros, so adding keeps the other input's scaled values and multiplying gives zero.
            for (int64_t r = 0; r < o.rows; r++) {
                // The imaginary half is placed x values after the real half, the arrangement
                // combineRow expects.
                getAdjVec(one.unit.get(), one.x, one.rows, one.quad, v1.get(), v1.get() + o.x, s.c1, o.x, o.vecQuad, r);
                getAdjVec(two.unit.get(), two.x, two.rows, two.quad, v2.get(), v2.get() + o.x, s.c2, o.x, o.vecQuad, r);
                combineRow(s.op, complex, v1.get(), v2.get(), out.get() + r * o.rowStride, o.x, two.x, r < two.rows);
            }
            if (int status = writeUnit(o, out.get(), nameOut)) return status;
        }
    }
    if (s.verbose) std::fprintf(stderr, "\n");
    return 0;
}

}  // namespace

// The order of calls is fixed: headers first, then sizes, then the checks, which may reset Z and
// A, then the layout, which sets the row counts that run needs.
int main(int argc, char **argv) {
    Settings s;
    if (parse(argc, argv, s)) return 1;
    Input one{s.in1}, two{s.in2};
    if (int status = readHeader(one)) return status;
    if (int status = readHeader(two)) return status;
    // Copying after both headers are read gives input 2 the sizes of input 1 while its swapped
    // flag still describes its own file.
    if (s.force) copyHdr(two.hdr, one.hdr);
    describe(one);
    describe(two);
    if (checkInputs(s, one, two)) return 1;
    Output o;
    layout(s, one, two, o);
    return run(s, one, two, o);
}
