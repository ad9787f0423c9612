// tolmeric: measures every peak of an N-dimensional peak table in every
// spectrum of a series and adds the ratios to the first spectrum as new
// columns: a pseudo-(N+1)-dimensional table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "core/stralloc.h"
#include "engines/ftinterp.h"
#include "format/nmrio.h"
#include "format/rdfold.h"
#include "format/wrtable.h"
#include "tools/lineshape/runargs.h"
#include "tools/tolmeric/polypeak.h"

using namespace vl;

namespace {

enum Mode { MODE_SUM = 0, MODE_MAX = 1, MODE_POLY = 2 };

// Sizes are per axis in the order x, y, z. d is the half-width read from the spectrum, zf the
// number of points after interpolation and ad the half-width measured. Once getparams succeeds,
// every axis has zf >= 2 d + 1 and 2 ad + 1 <= zf, and axes beyond ndim have d = 0, zf = 1 and ad
// = 0.
struct Options {
    std::string inName, outName, listName, dataName, adVar = "VOL";
    int ndim = 2;
    int d[3] = {0, 0, 0};   // dx, dy, dz
    int zf[3] = {0, 0, 0};  // xzf, yzf, zzf
    int ad[3] = {0, 0, 0};  // adx, ady, adz
    int mode = MODE_SUM;
    bool absolute = false, verbose = false, debug = false;
};

void usage(const char *prog) {
    std::fprintf(stderr, "Tolmeric:");
    std::fprintf(stderr, " Add Pseudo-(N+1)D Ratios to an ND Peak Table.\n");
    std::fprintf(stderr, " %s -in inTab -out outTab -list seriesList\n", prog);
    static const char *const lines[] = {
        "Measurment Modes:\n",
        " -max                 Maximum Intensity.\n",
        " -sum                 Sum of Intensities (Default).\n",
        " -poly                Polynomial-Fit Intensity.\n",
        " -abs                 Use Absolute Values.\n",
        " -verb                Verbose Mode ON.\n",
        " -noverb              Verbose Mode OFF (Default).\n",
        "Input Region Size:\n",
        " -ndim nd    [2]    Dimension Count of Input Region\n",
        " -dx   dxPts [0]      +/- X-Axis Pts of Input Region.\n",
        " -dy   dyPts [0]      +/- Y-Axis Pts of Input Region.\n",
        " -dz   dzPts [0]      +/- Z-Axis Pts of Input Region.\n",
        "Fourier Interpolation Options:\n",
        " -xzf xPts  [2dx+1]   X-Axis Size After Interpolation.\n",
        " -yzf yPts  [2dy+1]   Y-Axis Size After Interpolation.\n",
        " -zzf yPts  [2dz+1]   Z-Axis Size After Interpolation.\n",
        "Analysis Region Options:\n",
        " -adVar vName [VOL]   Variable Name for Analysis Result.\n",
        " -adx   dxPts [dx]    +/- Pts of Analysis Region.\n",
        " -ady   dyPts [dy]    +/- Pts of Analysis Region.\n",
        " -adz   dyPts [dz]    +/- Pts of Analysis Region.\n",
        "Notes:\n",
        " 1. When using Fourier Interpolation, specify a\n",
        "    small enough analysis region to avoid edge\n",
        "    effects.\n",
        " 2. Polynomial mode is unreliable if peak positions\n",
        "    change substantially over the series.\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
}

bool present(int argc, char **argv, const char *flag) { return flagLoc(argc, argv, flag) > 0; }

// Values of the axes beyond ndim are 0.
void clearUnused(int *v, int ndim) {
    for (int i = ndim; i < 3; ++i) v[i] = 0;
}

// Region sizes come from the command line and size the work buffers: a
// negative one would read a box backwards, and one near the int range would
// overflow 2 d + 1 and let the reader run past a buffer made too small.
constexpr int kMaxRegionPoints = 1 << 20;
// Limit on the size of a table position, far enough below the int range (about 2.1e9) that adding
// or subtracting a half-width cannot overflow.
constexpr float kMaxPosition = 1.0e8f;

bool regionSizesOk(const int *v, const char *const *flags, int limit) {
    for (int i = 0; i < 3; ++i)
        if (v[i] < 0 || v[i] > limit) {
            std::fprintf(stderr, "Tolmeric Error: bad region size %s %d.\n", flags[i], v[i]);
            return false;
        }
    return true;
}

int getparams(int argc, char **argv, Options &o) {
    if (argc < 2 || present(argc, argv, "-help")) {
        usage(argv[0]);
        return 1;
    }
    const ArgRefusalWatch refusals;
    char text[maxArgValueLength + 1] = "";
    if (strArgD(argc, argv, "-in", text)) o.inName = text;
    if (strArgD(argc, argv, "-out", text)) o.outName = text;
    if (strArgD(argc, argv, "-list", text)) o.listName = text;
    if (strArgD(argc, argv, "-data", text)) o.dataName = text;
    if (strArgD(argc, argv, "-adVar", text)) o.adVar = text;
    if (refusals.refused()) return 1;
    // For these switches the later test wins, not the later word on the command line: -noabs beats
    // -abs, and -poly beats -max, which beats -sum.
    if (present(argc, argv, "-abs")) o.absolute = true;
    if (present(argc, argv, "-noabs")) o.absolute = false;
    if (present(argc, argv, "-sum")) o.mode = MODE_SUM;
    if (present(argc, argv, "-max")) o.mode = MODE_MAX;
    if (present(argc, argv, "-poly")) o.mode = MODE_POLY;
    if (present(argc, argv, "-verb")) o.verbose = true;
    if (present(argc, argv, "-noverb")) o.verbose = false;
    o.debug = present(argc, argv, "-dbg");
    intArgD(argc, argv, "-ndim", &o.ndim);
    if (o.ndim < 1 || o.ndim > 3) {
        std::fprintf(stderr, "Tolmeric Error: Bad Dimension Count.\n");
        return 1;
    }
    static const char *const dFlags[3] = {"-dx", "-dy", "-dz"};
    static const char *const zfFlags[3] = {"-xzf", "-yzf", "-zzf"};
    static const char *const adFlags[3] = {"-adx", "-ady", "-adz"};
    // d has to be settled first, since the defaults of zf and ad are derived from it. Unused axes
    // are cleared ahead of the check, so a bad -dz in a 2D run is ignored.
    for (int i = 0; i < 3; ++i) intArgD(argc, argv, dFlags[i], &o.d[i]);
    clearUnused(o.d, o.ndim);
    if (!regionSizesOk(o.d, dFlags, (kMaxRegionPoints - 1) / 2)) return 1;
    for (int i = 0; i < 3; ++i) {
        o.zf[i] = 2 * o.d[i] + 1;
        o.ad[i] = o.d[i];
    }
    for (int i = 0; i < 3; ++i) intArgD(argc, argv, adFlags[i], &o.ad[i]);
    clearUnused(o.ad, o.ndim);
    if (!regionSizesOk(o.ad, adFlags, kMaxRegionPoints)) return 1;
    for (int i = 0; i < 3; ++i) intArgD(argc, argv, zfFlags[i], &o.zf[i]);
    clearUnused(o.zf, o.ndim);
    if (!regionSizesOk(o.zf, zfFlags, kMaxRegionPoints)) return 1;
    for (int i = 0; i < 3; ++i) {
        // Interpolation can enlarge the box but not shrink it, and the analysis box has to fit
        // inside it. With d = 3, -xzf 5 is raised to 7; with -xzf 16, -adx 10 is cut to 7. The max
        // also brings the cleared sizes of unused axes from 0 to 1.
        o.zf[i] = std::max(o.zf[i], 2 * o.d[i] + 1);
        o.ad[i] = std::min(o.ad[i], (o.zf[i] - 1) / 2);
    }
    if (o.inName.empty()) {
        std::fprintf(stderr, "Tolmeric Error: missing -in Input Argument.\n");
        return 1;
    }
    if (o.outName.empty()) {
        std::fprintf(stderr, "Tolmeric Error: missing -out Ouput Argument.\n");
        return 1;
    }
    if (o.listName.empty() && o.dataName.empty()) {
        std::fprintf(stderr, "Tolmeric Error: missing spectral input argument.\n");
        return 1;
    }
    return 0;
}

// The three interpolation records, released with the run.
struct Interp {
    // Set to null first, since the destructor frees all three, also those that ftInterpInit was
    // never called for.
    FtInterpInfo axis[3];
    Interp() {
        for (FtInterpInfo &a : axis) ftInterpNull(&a);
    }
    ~Interp() {
        for (FtInterpInfo &a : axis) ftInterpFree(&a);
    }
};

// Everything one run shares. prepare finds the column numbers and sizes the buffers, and
// measureAll reuses them for each peak and spectrum. region holds the box through reading,
// interpolation, cropping and measuring; scratch has the same size and takes the intermediate
// passes of interpolate.
struct Run {
    Options o;
    std::vector<std::string> series;
    int zSize = 0, zFold = 1;
    PeakTableData table;
    int indexCol = -1, adCol = -1, posCol[3] = {-1, -1, -1}, firstSeries = -1;
    TalliedBuffer<float> region, scratch;
    Interp interp;
    bool resized = false;
};

int prepare(Run &r) {
    Options &o = r.o;
    if (!o.listName.empty()) {
        int count = 0, error = 0;
        TextLineList lines = rdText(o.listName.c_str(), &count, &error);
        if (!lines) {
            std::fprintf(stderr, "Tolmeric Error reading list %s\n", o.listName.c_str());
            return error ? error : 1;
        }
        for (int i = 0; i < count; ++i) r.series.emplace_back(lines[i]);
        freeText(lines);
        if (r.series.empty()) {
            std::fprintf(stderr, "Tolmeric Error: empty file %s\n", o.listName.c_str());
            return 1;
        }
    }
    // The first spectrum's z size and folding are used for the whole series. Only 3D needs them,
    // as readBox has to fold plane numbers itself.
    if (o.ndim == 3 && !r.series.empty() && rdFoldInfo(r.series[0].c_str(), 3, &r.zSize, &r.zFold) != 0) {
        std::fprintf(stderr, "Tolmeric Error Reading Fold Info From %s\n", r.series[0].c_str());
        return 1;
    }
    if (int status = r.table.read(o.inName.c_str()); status != 0) {
        std::fprintf(stderr, "Tolmeric Error reading table %s\n", o.inName.c_str());
        return status;
    }
    r.indexCol = r.table.column("INDEX");
    if (r.indexCol < 0) {
        std::fprintf(stderr, "Tolmeric Error extracting input table variable INDEX.\n");
        return 1;
    }
    // measureAll converts the INDEX values to int, which is undefined for a float outside the int
    // range.
    if (!r.table.valuesFitInt("Tolmeric", o.inName.c_str(), {r.indexCol}, stderr)) return 1;
    r.adCol = r.table.column(o.adVar);
    if (r.adCol < 0) {
        std::fprintf(stderr, "Tolmeric Error extracting input table variable %s.\n", o.adVar.c_str());
        return 1;
    }
    static const char *const posNames[3] = {"X_AXIS", "Y_AXIS", "Z_AXIS"};
    for (int i = 0; i < 3; ++i) {
        // Columns are looked up for all three axes but required just for the first ndim; a missing
        // one leaves -1, which measureAll reads as position 1 with no fractional part.
        r.posCol[i] = r.table.column(posNames[i]);
        if (i < o.ndim && r.posCol[i] < 0) {
            std::fprintf(stderr, "Tolmeric Error extracting input table variable %s.\n", posNames[i]);
            return 1;
        }
    }

    const int added = static_cast<int>(r.series.size());
    // The letter is that of the axis after the last one: with ndim = 2 the new columns are Z_A0,
    // Z_A1 and so on, with ndim = 3 they start at A_A0.
    const char letter = "XYZABC"[o.ndim];
    std::vector<std::string> names;
    for (int s = 0; s < added; ++s) {
        names.push_back(textf("%c_A%d", letter, s));
        // A series column already in the table would leave the widened rows
        // and the column list out of step.
        if (r.table.column(names.back()) >= 0) {
            std::fprintf(stderr, "Tolmeric Error: input table already has variable %s.\n", names.back().c_str());
            return 1;
        }
    }
    PeakTableData &t = r.table;
    if (addMatVar(&t.matrix, t.nRows, t.nVars, added) != 0) {
        std::fprintf(stderr, "Tolmeric Error expanding peak table.\n");
        return 1;
    }
    // Taken before the loop below raises nVars: the first new column has the old count as its
    // index. Until that loop ends the rows are wider than nVars says, so nothing may index the
    // matrix in between.
    r.firstSeries = t.nVars;
    for (const std::string &name : names) {
        // The matrix is already wide; the column list catches up.
        if (Sallovin(&t.vars, &t.nVars, name.c_str(), "%7.4f", TAB_FLOAT, 0.0) != 0) {
            std::fprintf(stderr, "Tolmeric Error adding variable %s\n", name.c_str());
            return 1;
        }
    }

    // The sizes are at most 2^20 each, so the product stays within 2^60. Since zf is at least 2 d
    // + 1 on every axis, the box as read fits too.
    int64_t size = int64_t{o.zf[0]} * std::max(o.zf[1], 1) * std::max(o.zf[2], 1);
    if (!r.region.allocate("ser", size)) {
        std::fprintf(stderr, "Tolmeric Error allocating data memory.");
        return 1;
    }
    if (!r.scratch.allocate("ser", size)) {
        std::fprintf(stderr, "Tolmeric Error allocating work buffer.");
        return 1;
    }
    // A differing size on one axis sends all used axes through ftInterp, so each of them needs its
    // record, even where its own size is unchanged.
    for (int i = 0; i < 3; ++i) r.resized = r.resized || o.zf[i] != 2 * o.d[i] + 1;
    if (r.resized) {
        static const char *const messages[3] = {"Tolmeric Error allocating X-interp info.",
                                                "Tolmeric Error allocating Y-interp info.",
                                                "Tolmeric Error allocating Z-interp info."};
        for (int i = 0; i < o.ndim; ++i)
            if (ftInterpInit(&r.interp.axis[i], 2 * o.d[i] + 1, o.zf[i], 0.0) != 0) {
                std::fprintf(stderr, "%s", messages[i]);
                return 1;
            }
    }
    return 0;
}

void buildHeader(const Options &o, HeaderLines &h) {
    static const char *const modes[3] = {"Summation", "Maximum", "Polynomial"};
    h.add(textf("REMARK Tolmeric Input: %s Output: %s", o.inName.c_str(), o.outName.c_str()));
    h.add(textf("REMARK Mode: %s Dimensions: %d", modes[o.mode], o.ndim) +
          (o.absolute ? " Absolute Value Mode ON." : ""));
    static const char axes[3] = {'X', 'Y', 'Z'};
    for (int i = 0; i < o.ndim; ++i) {
        h.add(textf("REMARK Input Region:    %c +/- %d %c-ZF: %d", axes[i], o.d[i], axes[i], o.zf[i]));
        h.add(textf("REMARK Analysis Region: %c +/- %d", axes[i], o.ad[i]));
    }
    h.add("");
}

// Reads the box of one spectrum round the integer centre into the region
// buffer; 0 or the reader's status after the message.
int readBox(Run &r, const std::string &entry, int id, const int *c) {
    const Options &o = r.o;
    const int x1 = c[0] - o.d[0], x2 = c[0] + o.d[0];
    const int y1 = o.ndim >= 2 ? c[1] - o.d[1] : 1, y2 = o.ndim >= 2 ? c[1] + o.d[1] : 1;
    if (o.ndim < 3) {
        const int status = rdFold2D64(r.region.get(), entry.c_str(), x1, x2, y1, y2, 1, 1);
        if (status == 0) return 0;
        if (o.ndim == 1)
            std::fprintf(stderr, "Tolmeric Error Pk %d, X(%d+/-%d).\n", id, c[0], o.d[0]);
        else
            std::fprintf(stderr, "Tolmeric Error Pk %d, X(%d+/-%d) Y(%d+/-%d).\n", id, c[0], o.d[0], c[1], o.d[1]);
        return status;
    }
    const int64_t plane = int64_t{x2 - x1 + 1} * (y2 - y1 + 1);
    float *out = r.region.get();
    // Planes are stacked one after another, giving the x-fastest order that interpolate and
    // analysisBox count on.
    for (int p = c[2] - o.d[2]; p <= c[2] + o.d[2]; ++p, out += plane) {
        // Each plane's sign comes from its own wraps: a factor carried over
        // from a wrapped plane would negate the unwrapped ones after it.
        int z = p, sign = 1;
        // z and sign are passed by address: from here z is the folded plane number, used for the
        // file name, the read and the message, while p keeps counting the unfolded planes.
        findFold(r.zSize, r.zFold, &z, &sign);
        char name[1024];
        int status = planeName(name, sizeof name, entry.c_str(), z, 1);
        if (status == 0) status = rdFold2D64(out, name, x1, x2, y1, y2, z, 1);
        if (status != 0) {
            std::fprintf(stderr, "Tolmeric Error Pk %d, X(%d+/-%d) Y(%d+/-%d) Z(%d).\n", id, c[0], o.d[0], c[1], o.d[1],
                         z);
            return status;
        }
        if (sign == -1)
            for (int64_t i = 0; i < plane; ++i) out[i] = -out[i];
    }
    return 0;
}

// Resizes the box to the interpolated sizes, axis by axis.
void interpolate(Run &r) {
    const Options &o = r.o;
    float *buf = r.region.get(), *tmp = r.scratch.get();
    FtInterpInfo *a = r.interp.axis;
    // The n sizes are those read, the m sizes those wanted. Each pass changes one axis and moves
    // the data to the other buffer, and the result has to end up in region.
    const int nx = 2 * o.d[0] + 1, ny = 2 * o.d[1] + 1, nz = 2 * o.d[2] + 1;
    const int mx = o.zf[0], my = std::max(o.zf[1], 1), mz = std::max(o.zf[2], 1);
    if (o.ndim == 1) {
        ftInterp(&a[0], buf, 1, nx, tmp, 1, mx, 1);
    } else if (o.ndim == 2) {
        ftInterp(&a[0], buf, 1, nx, tmp, 1, mx, ny);
        // The y pass steps mx values from one point to the next and handles mx columns, because
        // the x pass has already changed the row length from nx to mx.
        ftInterp(&a[1], tmp, mx, 1, buf, mx, 1, mx);
        // Two passes bring the data back to region, so no copy is needed; one or three leave it in
        // scratch.
        return;
    } else {
        ftInterp(&a[0], buf, 1, nx, tmp, 1, mx, ny * nz);
        // Done plane by plane, because planes lie ny rows apart before this pass and my rows apart
        // after it.
        for (int k = 0; k < nz; ++k)
            ftInterp(&a[1], tmp + int64_t{k} * ny * mx, mx, 1, buf + int64_t{k} * my * mx, mx, 1, mx);
        ftInterp(&a[2], buf, mx * my, 1, tmp, mx * my, 1, mx * my);
    }
    std::copy(tmp, tmp + int64_t{mx} * my * mz, buf);
}

// Places the analysis box on the (interpolated) box, packs it to the front
// of the region buffer and returns its sizes.
void analysisBox(Run &r, const float *frac, int *n) {
    const Options &o = r.o;
    static const char *const warnings[3] = {"Tolmeric Error: bad X-interpolation bounds.\n",
                                            "Tolmeric Error: bad Y-interpolation bounds.\n",
                                            "Tolmeric Error: bad Z-interpolation bounds.\n"};
    int lo[3], hi[3];
    const int size[3] = {o.zf[0], std::max(o.zf[1], 1), std::max(o.zf[2], 1)};
    for (int i = 0; i < 3; ++i) {
        const int w = 2 * o.d[i] + 1;
        // The middle point of the box plus the peak's fractional offset, scaled from spectrum
        // points to interpolated points; the 0.5 makes the cast round to nearest. With d = 3, zf =
        // 14 and frac = 0.25 this is 8 + 14 * 0.25 / 7 + 0.5 = 9, so the box is centred on point
        // 9, counted from 1.
        const float centre = static_cast<float>(size[i] / 2 + 1) + size[i] * frac[i] / w + 0.5f;
        const int c = static_cast<int>(centre);
        lo[i] = c - o.ad[i];
        hi[i] = c + o.ad[i];
        // Warns and goes on with the part of the box that remains. In that example ad = 6 gives 3
        // to 15, cut to 3 to 14, so n is 12 rather than 13.
        if (i < o.ndim && (lo[i] < 1 || hi[i] > size[i])) std::fprintf(stderr, "%s", warnings[i]);
        lo[i] = std::clamp(lo[i], 1, size[i]);
        hi[i] = std::clamp(hi[i], 1, size[i]);
        n[i] = hi[i] - lo[i] + 1;
    }
    float *buf = r.region.get();
    int64_t k = 0;
    // Packing in place works because k never passes the index being read: points are taken in
    // rising order, and those outside the box are skipped.
    for (int z = lo[2]; z <= hi[2]; ++z)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int x = lo[0]; x <= hi[0]; ++x)
                buf[k++] = buf[(int64_t{z} - 1) * size[1] * size[0] + (int64_t{y} - 1) * size[0] + (x - 1)];
}

// Works on the packed box and may change it, so readBox has to refill region before each call.
float measure(Run &r, const int *n) {
    float *box = r.region.get();
    const int64_t count = int64_t{n[0]} * n[1] * n[2];
    if (r.o.absolute)
        for (int64_t i = 0; i < count; ++i) box[i] = std::fabs(box[i]);
    if (r.o.mode == MODE_SUM) {
        float sum = 0.0f;
        for (int64_t i = 0; i < count; ++i) sum += box[i];
        return sum;
    }
    // The largest magnitude counts but the sign is kept: of 5 and -8 the result is -8. On a tie
    // the first point wins, and a box of zeros gives 0.
    float top = 0.0f;
    int64_t at = 0;
    for (int64_t i = 0; i < count; ++i)
        if (std::fabs(box[i]) > std::fabs(top)) {
            top = box[i];
            at = i;
        }
    if (r.o.mode == MODE_MAX) return top;
    // polyPeakND expects samples relative to the largest one. That sample's index is split with x
    // fastest: in a 5 by 3 by 2 box, at = 17 gives ix = 2, iy = 0, iz = 1.
    for (int64_t i = 0; i < count; ++i) box[i] -= top;
    const int ix = static_cast<int>(at % n[0]), iy = static_cast<int>(at / n[0] % n[1]),
              iz = static_cast<int>(at / (int64_t{n[0]} * n[1]));
    float pos[3], width[3], height = 0.0f;
    // Only the height is used. If the fit cannot get its memory, height comes back as top, the
    // same as in maximum mode.
    polyPeakND(box, n[0], n[1], n[2], r.o.ndim, ix, top, iy, iz, ix, iy, iz, &pos[0], &pos[1], &pos[2], &width[0],
               &width[1], &width[2], &height, 1);
    return height;
}

int measureAll(Run &r) {
    const Options &o = r.o;
    PeakTableData &t = r.table;
    for (int row = 0; row < t.nRows; ++row) {
        if (o.verbose) {
            std::fprintf(stderr, "Peak %d of %d\r", row + 1, t.nRows);
            std::fflush(stderr);
        }
        float *values = t.row(row);
        int centre[3];
        float frac[3];
        const int id = static_cast<int>(values[r.indexCol]);
        for (int i = 0; i < 3; ++i) {
            const float p = r.posCol[i] >= 0 ? values[r.posCol[i]] : 1.0f;
            // Positions far outside any spectrum (or undefined) would overflow
            // the box bounds; folding brings back only those near the axis.
            if (!(std::fabs(p) < kMaxPosition)) {
                std::fprintf(stderr, "Tolmeric Error Pk %d, bad position %g.\n", id, static_cast<double>(p));
                return 1;
            }
            // Rounds to the nearest point and keeps the remainder: 10.7 gives centre 11 and frac
            // -0.3, which analysisBox uses to shift its box.
            centre[i] = static_cast<int>(p + 0.5f);
            frac[i] = p - static_cast<float>(centre[i]);
        }
        float reference = 0.0f;
        // The first spectrum has to be measured first, since the others are divided by its value.
        // The steps inside work on the same buffer in a fixed order: read, interpolate, cut out,
        // measure.
        for (size_t s = 0; s < r.series.size(); ++s) {
            if (int status = readBox(r, r.series[s], id, centre); status != 0) return status;
            if (r.resized) interpolate(r);
            int n[3];
            analysisBox(r, frac, n);
            const float m = measure(r, n);
            if (s == 0) {
                reference = m;
                values[r.adCol] = m;
                values[r.firstSeries] = 1.0f;
            } else {
                // With a reference of 0 there is no ratio, and the plain measurement is stored.
                // Otherwise 30 against a reference of 40 gives 0.75.
                values[r.firstSeries + s] = reference == 0.0f ? m : m / reference;
            }
        }
    }
    if (o.verbose) {
        std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    initArgs(argc, argv, ARGCHECK_ENV);
    initDataIO();
    Run r;
    if (getparams(argc, argv, r.o) != 0) {
        std::fprintf(stderr, "Tolmeric Error extracting arguments.\n");
        return 1;
    }
    checkArgs(argc, argv);
    if (r.o.debug) setAlloc(1);
    if (int status = prepare(r); status != 0) return status;
    HeaderLines header;
    buildHeader(r.o, header);
    // The output is written after the whole table has been measured; a failure here returns before
    // wrTable is called.
    if (int status = measureAll(r); status != 0) return status;
    if (int status =
            wrTable(r.o.outName.c_str(), r.table.matrix, r.table.nVars, r.table.nRows, r.table.vars, -666, header.list);
        status != 0) {
        std::fprintf(stderr, "Tolmeric Error writing file %s\n", r.o.outName.c_str());
        return status;
    }
    return 0;
}
