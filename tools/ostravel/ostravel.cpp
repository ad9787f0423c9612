// ostravel: simulates 1D to 4D complex time-domain data from a peak table.
// Every peak adds the product of one decaying complex signal per axis; the
// sum, plus optional Gaussian noise, is written with a header built from
// the header flags, one plane (or vector) at a time.
#include <sys/stat.h>

#include <strings.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "format/parsehdr.h"
#include "hyperplane.h"
#include "numeric/reorder.h"
#include "options.h"
#include "peaktable.h"
#include "simsig.h"

namespace vl::ostravel {

namespace {

// Sizes and base phases of each simulated axis, from the header.
struct AxisSizes {
    // The sizes start at 1 so that an axis without a size still counts as one point in loops and
    // products.
    int nTime = 1, nFreq = 1;
    float p0 = 0, p1 = 0;
};

const char kAxisChars[kMaxAxes] = {'x', 'y', 'z', 'a'};

bool given(int argc, const char *const *argv, const char *flag) { return flagLoc(argc, argv, flag) != 0; }

// Steps of the header that depend on the simulation: unphased output,
// complex axes, time-domain sizes, origins, file layout. 0 or 1 after the
// message.
int fixHeader(int argc, const char *const *argv, int fieldCount, float *h, AxisSizes *axes) {
    // The general acquisition mode follows the X axis unless -aqMODE sets it explicitly; the next
    // line treats the acquisition size alike.
    if (given(argc, argv, "-xMODE") && !given(argc, argv, "-aqMODE")) h[FDQUADFLAG] = getParm(h, NDQUADFLAG, 1);
    if (given(argc, argv, "-xT") && !given(argc, argv, "-aqN")) h[FDREALSIZE] = getParm(h, NDAPOD, 1);
    // Phases and sizes must be copied out before the next loop, which zeroes the phases in the
    // header and replaces NDSIZE. Read afterwards, the signals would have no base phase and the
    // wrong frequency size. All four axes are filled, even those past the header's dimension
    // count.
    for (int d = 1; d <= kMaxAxes; d++) {
        axes[d - 1].p0 = getParm(h, NDP0, d);
        axes[d - 1].p1 = getParm(h, NDP1, d);
        axes[d - 1].nTime = std::max(getParmI(h, NDAPOD, d), 1);
        axes[d - 1].nFreq = std::max(getParmI(h, NDSIZE, d), 1);
    }
    const int dimCount = std::min(getParmI(h, FDDIMCOUNT, 0), kMaxAxes);
    for (int d = 1; d <= dimCount; d++) {
        // The phase goes into the simulated signal instead, so the header describes the data as
        // not yet phased.
        setParm(h, NDP0, d, 0.0);
        setParm(h, NDP1, d, 0.0);
        if (getQuad(h, NDQUADFLAG, d) == 1) {
            fprintf(stderr, "Ostravel Error: Non-Complex Axis %d.\n", d);
            fprintf(stderr, "Ostravel Error in header specification.\n");
            return 1;
        }
        const int n = getParmI(h, NDAPOD, d);
        setParm(h, NDTDSIZE, d, n);
        const std::string origin = std::string("-") + kAxisChars[d - 1] + "ORIG";
        // Puts the carrier at point n / 2 + 1, the same point stored in NDCENTER. With n = 8 that
        // is point 5, leaving 3 steps of SW / 8: OBS * CAR = 2400 and SW = 8000 give 2400 - 3000 =
        // -600. The test on n also keeps the division from meeting zero.
        if (!given(argc, argv, origin.c_str()) && n > 0)
            setParm(h, NDORIG, d,
                    getParm(h, NDOBS, d) * getParm(h, NDCAR, d) -
                        static_cast<double>(n - (n / 2 + 1)) * getParm(h, NDSW, d) / n);
        // X stays at its count of complex points, while the other axes count real and imaginary
        // parts separately: 64 complex Y points give 128.
        setParm(h, NDSIZE, d, d == 1 ? n : 2 * n);
        setParm(h, NDCENTER, d, n / 2 + 1);
    }
    const int nz = axes[2].nTime, na = axes[3].nTime;
    // A 3D series with nz = 32 has 64 planes, one real and one imaginary per Z point. In 4D both Z
    // and A double: nz = 32 and na = 16 give 2048.
    h[FDFILECOUNT] = fieldCount == 0 ? 1.0f : fieldCount == 1 && dimCount == 3 ? 2.0f * nz : 4.0f * nz * na;
    h[FDPIPEFLAG] = fieldCount == 0 && dimCount >= 3 ? 1.0f : 0.0f;
    h[FDCUBEFLAG] = fieldCount == 1 && dimCount == 4 ? 1.0f : 0.0f;
    // Runs after the computed fields are in place; moved earlier, anything it set in those fields
    // would be overwritten by the steps above.
    if (parseHdr2(argc, argv, h) != 0) {
        fprintf(stderr, "Ostravel Error in header specification.\n");
        return 1;
    }
    return 0;
}

// Takes the directory from the name of the first file, so ft/test%03d.fid yields ft, and missing
// parents are made too. A bare file name needs no directory. Failure gives only a warning, since
// opening the output reports its own error later.
void makeOutputDirectory(const Options &o, int fieldCount) {
    char first[1024];
    std::string name = o.outName;
    if (fieldCount > 0 && planeName(first, sizeof first, o.outName.c_str(), 1, 1) == 0) name = first;
    const std::filesystem::path dir = std::filesystem::path(name).parent_path();
    std::error_code ec;
    if (dir.empty() || std::filesystem::exists(dir, ec)) return;
    if (o.verbose) fprintf(stderr, "Ostravel Notice: Creating directory %s\n", dir.c_str());
    if (!std::filesystem::create_directories(dir, ec))
        fprintf(stderr, "Ostravel Warning: Error creating directory %s\n", dir.c_str());
}

// The simulation: one accumulator pass per Z point (and A point and part).
class Simulation {
public:
    // Keeps references and the axes pointer, so the arguments must outlive the object. Axes beyond
    // ndim count as one point whatever the header says.
    Simulation(const Options &o, const PeakTable &t, const AxisSizes *axes, HyperplaneWriter &writer)
        : o_(o),
          t_(t),
          axes_(axes),
          writer_(writer),
          nx_(axes[0].nTime),
          ny_(o.ndim >= 2 ? axes[1].nTime : 1),
          nz_(o.ndim >= 3 ? axes[2].nTime : 1),
          na_(o.ndim >= 4 ? axes[3].nTime : 1) {}

    // Must succeed before run is called; the chain stops at the first buffer that fails. Starting
    // the product with int64_t{4} keeps it in 64 bits: 32768 by 32768 points need 2^32 floats, too
    // many for an int.
    bool allocate() {
        const int64_t plane = int64_t{4} * nx_ * ny_;
        const int64_t acc = o_.ndim == 1 ? nx_ : plane;
        return xr_.allocate("sim", nx_) && xi_.allocate("sim", nx_) && yr_.allocate("sim", ny_) &&
               yi_.allocate("sim", ny_) && plane_.allocate("sim", plane) && acc1_.allocate("sim", acc) &&
               acc2_.allocate("sim", acc);
    }

    // Visits A, then its real and imaginary part, then Z, which is the order of planes within a
    // file; a stream depends on it. The whole peak table is summed again in every pass, so memory
    // holds a few planes rather than the full data. In 4D, nz = 32 and na = 16 take 1024 passes of
    // two planes each.
    int run() {
        const int parts = o_.ndim == 4 ? 2 : 1;
        for (int a = 0; a < na_; a++)
            for (int part = 0; part < parts; part++)
                for (int z = 0; z < nz_; z++)
                    if (const int status = pass(a, part, z); status != 0) return status;
        if (o_.verbose) {
            // Progress lines end in a carriage return, so this moves the terminal off the last
            // one.
            fprintf(stderr, "\n");
            fflush(stderr);
        }
        return 0;
    }

private:
    // The settings of simulated axis d (0-based) for one peak row.
    AxisSignal signalOf(int d, int row, double amplitude, std::vector<float> &cosJ, std::vector<float> &sinJ) const {
        // The result points into cosJ and sinJ, so it is valid only until those vectors change.
        // The callers share one pair and therefore use each signal up before asking for the next.
        const AxisColumns &c = t_.axis[d];
        AxisSignal s;
        s.nTime = axes_[d].nTime;
        s.nFreq = axes_[d].nFreq;
        s.ctCount = o_.axis[d].ctCount;
        s.gaussian = o_.axis[d].gaussian;
        // Table values add to the command line settings: an offset of 2 moves position 10 to 12,
        // and a base phase of 30 with a column value of 15 gives 45.
        s.position = o_.axis[d].offset + t_.at(row, c.position);
        s.width = t_.at(row, c.width);
        s.amplitude = amplitude;
        s.p0 = axes_[d].p0 + t_.at(row, c.p0);
        s.p1 = axes_[d].p1 + t_.at(row, c.p1);
        cosJ.clear();
        sinJ.clear();
        for (int j = 0; j < kMaxJ; j++) {
            // A zero entry means no modulation and is left out, so the counts cover just the
            // couplings in use.
            if (const float v = t_.at(row, c.cosJ[j]); v != 0.0f) cosJ.push_back(v);
            if (const float v = t_.at(row, c.sinJ[j]); v != 0.0f) sinJ.push_back(v);
        }
        s.cosJ = cosJ.data();
        s.cosCount = static_cast<int>(cosJ.size());
        s.sinJ = sinJ.data();
        s.sinCount = static_cast<int>(sinJ.size());
        s.ts = o_.ts;
        s.tdd = o_.tdd;
        s.tdj = o_.tdj;
        s.legacy = o_.legacy;
        return s;
    }

    void signs(int d, float *re, float *im, int n) const {
        if (o_.axis[d].negate)
            for (int k = 0; k < n; k++) im[k] = -im[k];
        // Starts at index 1: the first point keeps its sign and every second one after it flips.
        if (o_.axis[d].alternate)
            for (int k = 1; k < n; k += 2) re[k] = -re[k], im[k] = -im[k];
    }

    // One point of axis d at time point k, with its sign settings.
    void point(int d, int row, int k, float *re, float *im) {
        // Z and A need a single value per pass, so the point is computed alone instead of a whole
        // vector. The sign rules below must stay the same as in signs.
        simPnt(re, im, signalOf(d, row, 1.0, cosJ_, sinJ_), k);
        if (o_.axis[d].negate) *im = -*im;
        if (o_.axis[d].alternate && k % 2 == 1) *re = -*re, *im = -*im;
    }

    void progress(int peak, int a, int part, int z) const {
        if (!o_.verbose) return;
        const int count = t_.nRows;
        // Up to 2D each peak is shown; with more dimensions the table is repeated for many planes,
        // so only the first, the last and every 16th peak are.
        if (o_.ndim <= 2)
            fprintf(stderr, "Ostravel Peak %d of %d\r", peak, count);
        else if (peak == 1 || peak == count || peak % 16 == 0) {
            if (o_.ndim == 3)
                fprintf(stderr, "Ostravel Z: %3d of %d Peak: %4d of %d\r", z + 1, nz_, peak, count);
            else
                fprintf(stderr, "Ostravel Z: %3d of %d A: %3d of %d %s\r", z + 1, nz_, a + 1, na_,
                        part == 0 ? "Real" : "Imag");
        }
        fflush(stderr);
    }

    void buildPlane() {
        float *p = plane_.get();
        for (int j = 0; j < ny_; j++) {
            // Each Y point takes four runs of nx floats: X real and X imaginary times Y real, then
            // the same pair times Y imaginary. With nx = 4, point j = 1 starts at float 16 and its
            // X imaginary run at 20.
            float *row = p + int64_t{4} * nx_ * j;
            for (int i = 0; i < nx_; i++) {
                row[i] = xr_[i] * yr_[j];
                row[nx_ + i] = xi_[i] * yr_[j];
                row[2 * nx_ + i] = xr_[i] * yi_[j];
                row[3 * nx_ + i] = xi_[i] * yi_[j];
            }
        }
    }

    void accumulate(float *acc, float factor) {
        // acc must be as long as plane_. That holds from 2D up; the 1D accumulators are shorter,
        // and addPeak returns before reaching this.
        const int64_t n = plane_.size();
        for (int64_t i = 0; i < n; i++) acc[i] += plane_[i] * factor;
    }

    void addPeak(int row, int a, int part, int z) {
        double amplitude = o_.scale * t_.at(row, t_.height);
        if (t_.heightScale >= 0) amplitude *= t_.at(row, t_.heightScale);
        // The amplitude enters through X alone. The other axes get 1.0, so the product of the
        // signals carries the peak height once.
        sim1D(xr_.get(), xi_.get(), signalOf(0, row, amplitude, cosJ_, sinJ_));
        signs(0, xr_.get(), xi_.get(), nx_);
        if (o_.ndim == 1) {
            for (int i = 0; i < nx_; i++) acc1_[i] += xr_[i], acc2_[i] += xi_[i];
            return;
        }
        sim1D(yr_.get(), yi_.get(), signalOf(1, row, 1.0, cosJ_, sinJ_));
        signs(1, yr_.get(), yi_.get(), ny_);
        buildPlane();
        if (o_.ndim == 2) {
            accumulate(acc1_.get(), 1.0f);
            return;
        }
        float zr = 0, zi = 0;
        point(2, row, z, &zr, &zi);
        if (o_.ndim == 3) {
            // The same XY plane is weighted by the two parts of the Z value: the real part goes to
            // acc1_, the imaginary part to acc2_.
            accumulate(acc1_.get(), zr);
            accumulate(acc2_.get(), zi);
            return;
        }
        float ar = 0, ai = 0;
        point(3, row, a, &ar, &ai);
        // One pass covers one part of A, so the imaginary part comes from another full pass over
        // the peaks.
        const float aValue = part == 0 ? ar : ai;
        accumulate(acc1_.get(), zr * aValue);
        accumulate(acc2_.get(), aValue * zi);
    }

    int pass(int a, int part, int z) {
        // Both sums must restart at zero, or planes from the previous pass would leak into this
        // one. A table without rows leaves zeros plus the noise.
        std::fill_n(acc1_.get(), acc1_.size(), 0.0f);
        std::fill_n(acc2_.get(), acc2_.size(), 0.0f);
        for (int row = 0; row < t_.nRows; row++) {
            progress(row + 1, a, part, z);
            addPeak(row, a, part, z);
        }
        vAddGNoise64(acc1_.get(), acc1_.size(), o_.noise);
        // In 2D acc2_ is neither filled nor written, so it gets no noise and draws no random
        // numbers.
        if (o_.ndim != 2) vAddGNoise64(acc2_.get(), acc2_.size(), o_.noise);
        int status = 0;
        if (o_.ndim == 1) return writer_.save1D(acc1_.get(), acc2_.get());
        if (o_.ndim == 2)
            status = writer_.saveHyperplane(acc1_.get(), 0, 0, true, true);
        else
            status = writer_.saveHyperplane(acc1_.get(), z, a, true, part == 0);
        // The Z imaginary plane must follow the real one directly, matching offsets 2z and 2z + 1
        // in saveHyperplane. It is skipped when the first write failed.
        if (status == 0 && o_.ndim >= 3) status = writer_.saveHyperplane(acc2_.get(), z, a, false, part == 0);
        if (status != 0) fprintf(stderr, "Ostravel Error Writing data.\n");
        return status;
    }

    const Options &o_;
    const PeakTable &t_;
    const AxisSizes *axes_;
    HyperplaneWriter &writer_;
    int nx_, ny_, nz_, na_;
    TalliedBuffer<float> xr_, xi_, yr_, yi_, plane_, acc1_, acc2_;
    std::vector<float> cosJ_, sinJ_;
};

int run(int argc, const char *const *argv) {
    initArgs(argc, argv, 4);
    initDataIO();
    float h[FDATASIZE];
    initFDATA(h);
    if (argc <= 1 || given(argc, argv, "-help")) {
        printUsage(argv[0]);
        fprintf(stderr, "Ostravel Error extracting arguments.\n");
        return 1;
    }
    Options o;
    readOptions(argc, argv, &o);
    // The number of integer fields in the name selects the file layout, both in the header and in
    // the writer.
    const int fieldCount = o.outName.empty() ? 0 : getFmtCount(o.outName.c_str());
    if (parseHdr(argc, argv, h) != 0) {
        fprintf(stderr, "Ostravel Error extracting arguments.\n");
        return 1;
    }
    fixfdata(h);
    checkArgs(argc, argv);
    // Other dimension counts would simulate and write nothing.
    if (o.ndim < 1 || o.ndim > kMaxAxes) {
        fprintf(stderr, "Ostravel Error: dimension count %d is not 1 to 4.\n", o.ndim);
        return 1;
    }
    AxisSizes axes[kMaxAxes];
    if (fixHeader(argc, argv, fieldCount, h, axes) != 0) return 1;

    PeakTable table;
    if (!o.inName.empty() && strcasecmp(o.inName.c_str(), "None") != 0) {
        if (const int status = readPeakTable(o, &table); status != 0) return status;
        if (o.verbose) listColumns(o, table);
    }
    if (!o.outName.empty()) makeOutputDirectory(o, fieldCount);
    // Zero asks for automatic scaling by the number of complex time points: 64 by 32 gives 1 /
    // 2048. It needs the sizes from fixHeader and must be settled before sim.run reads o.
    if (o.scale == 0.0f) {
        double product = 1.0;
        for (int d = 0; d < o.ndim; d++) product *= axes[d].nTime;
        o.scale = static_cast<float>(1.0 / product);
    }
    // The writer keeps a pointer to h, not a copy, so h must stay alive and complete until the run
    // ends.
    HyperplaneWriter writer(o.outName, fieldCount, o.ndim, axes[0].nTime, o.ndim >= 2 ? axes[1].nTime : 1,
                            o.ndim >= 3 ? axes[2].nTime : 1, h);
    Simulation sim(o, table, axes, writer);
    if (!sim.allocate()) {
        fprintf(stderr, "%s Error allocating memory.\n", "Ostravel");
        return 1;
    }
    return sim.run();
}

}  // namespace

}  // namespace vl::ostravel

int main(int argc, char **argv) { return vl::ostravel::run(argc, argv); }
