// nimbrate: rebuilds a 2D data set from principal-component score and load
// files, the sum over the components of each loading times its score row.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"

using namespace vl;

namespace {

// dimCount only goes into the output header. Component numbers in excluded count from 1.
struct Settings {
    char out[1024] = "recon.dat";
    char score[1024] = "score.dat";
    char load[1024] = "load.dat";
    int dimCount = 2;
    std::vector<int> excluded;
};

// One input: its header, row length in points, quad count and row count.
struct Input {
    // The name is not copied, so the Settings it points into must outlive the input.
    explicit Input(const char *n) : name(n) {}
    const char *name;
    float hdr[512] = {};
    int swapped = 0;
    int points = 0, quad = 1, rows = 0;
    TalliedBuffer<float> data;

    int64_t rowFloats() const { return static_cast<int64_t>(quad) * points; }
};

void usage() {
    std::printf("Reconstruct NMR data from Principal Components:\n");
    std::printf(" -out   oName  [recon.dat]  NMR Output Name.\n");
    std::printf(" -score sName  [score.dat]  NMR PCA Score File.\n");
    std::printf(" -load  lName  [load.dat]   NMR PCA Load File.\n");
    std::printf(" -ndim  nDim   [2]          Dimensions in Result.\n");
    std::printf(" -ex    eList  [None]       Components to Exclude.\n");
}

// Help ends with status 1 like a refused argument, so main stops before opening anything.
int parse(int argc, char **argv, Settings &s) {
    initArgs(argc, argv, ARGCHECK_ENV);
    initDataIO();
    if (flagLoc(argc, argv, "-help")) {
        usage();
        std::printf("Nimbrate Error extracting arguments.\n");
        return 1;
    }
    const ArgRefusalWatch refusals;
    strArgD(argc, argv, "-out", s.out);
    strArgD(argc, argv, "-score", s.score);
    strArgD(argc, argv, "-load", s.load);
    if (refusals.refused()) {
        std::printf("Nimbrate Error extracting arguments.\n");
        return 1;
    }
    intArgD(argc, argv, "-ndim", &s.dimCount);
    int count = 0;
    // The list is copied into the vector and then released with the size it was counted at;
    // without a list nothing is excluded.
    if (int *list = iListArg(argc, argv, "-ex", &count)) {
        s.excluded.assign(list, list + count);
        unAlloc64("listArg", list, static_cast<int64_t>(count) * sizeof(int));
    }
    checkArgs(argc, argv);
    return 0;
}

// Each row of a score or load file is one component, so the Y size is the component count. Empty
// sizes are refused here, before main multiplies them into allocation sizes.
int readHeader(Input &in) {
    if (int status = rdFDATAS(in.name, in.hdr, &in.swapped)) {
        std::printf("Nimbrate Error reading header in %s\n", in.name);
        return status;
    }
    in.points = static_cast<int>(getParm(in.hdr, NDSIZE, 1));
    in.rows = static_cast<int>(getParm(in.hdr, NDSIZE, 2));
    in.quad = getQuad(in.hdr, NDQUADFLAG, 1);
    if (in.points < 1 || in.rows < 1) {
        std::printf("Nimbrate Error: no data in %s\n", in.name);
        return 1;
    }
    return 0;
}

// The swap setting is shared, so it is set for each input's own byte order before reading. Only
// the first n rows are read, which is all that the buffer holds.
int readRows(Input &in, int n) {
    setByteSwapFlag(in.swapped);
    if (int status = rdNMRi64(in.data.get(), in.name, 1, in.rowFloats(), 1, n)) {
        std::printf("Nimbrate Error reading %s\n", in.name);
        return status;
    }
    return 0;
}

// Adds every component not excluded: row j (and j's imaginary row) of the
// output gains the loading's value at j times the component's score row.
void reconstruct(const Input &score, const Input &load, int n, const std::vector<int> &excluded, float *out) {
    // Results are added to out, so it must hold zeros on entry. When the score is complex, width
    // spans both halves of its row, and both get the same weight.
    const int64_t width = score.rowFloats();
    for (int c = 1; c <= n; c++) {
        // An excluded number outside 1 to n matches no component and has no effect.
        if (std::find(excluded.begin(), excluded.end(), c) != excluded.end()) continue;
        const float *scoreRow = score.data.get() + (c - 1) * width;
        const float *loadRow = load.data.get() + (c - 1) * load.rowFloats();
        for (int j = 0; j < load.points; j++) {
            for (int part = 0; part < load.quad; part++) {
                // Imaginary loadings follow all the real ones in the row, hence the step of
                // load.points.
                const float weight = loadRow[j + part * load.points];
                // A complex loading gives two neighbouring output rows per point: j = 5 fills row
                // 10 from its real value and row 11 from its imaginary one.
                float *row = out + (static_cast<int64_t>(j) * load.quad + part) * width;
                for (int64_t k = 0; k < width; k++) row[k] += weight * scoreRow[k];
            }
        }
    }
}

// X of the result is the score's X axis, and Y is the loading's X axis, so the loading's axis 1
// values are moved to axis 2.
void buildHeader(float *hdr, const Input &score, const Input &load, int dimCount) {
    copyHdr(hdr, score.hdr);
    setParm(hdr, NDSIZE, 1, score.points);
    // The loop steps through every code from NDSIZE to NDGOFF. The label codes are left out
    // because the label is text, copied as a string below.
    for (int code = NDSIZE; code <= NDGOFF; code++)
        if (code != NDLABEL1 && code != NDLABEL2) setParm(hdr, code, 2, getParm(load.hdr, code, 1));
    const bool bothComplex = score.quad == 2 && load.quad == 2;
    // With both inputs complex, Y counts single rows, so 64 loading points give 128. Otherwise it
    // counts loading points.
    setParm(hdr, NDSIZE, 2, load.points * (bothComplex ? 2 : 1));
    setParmStr(hdr, NDLABEL, getParmStr(load.hdr, NDLABEL, 1), 2);
    setParm(hdr, FDQUADFLAG, 0, score.quad == 1 && load.quad == 1 ? 1 : 0);
    setParm(hdr, FD2DPHASE, 0, 2);
    setParm(hdr, FDDIMCOUNT, 0, dimCount);
}

}  // namespace

// Both inputs are read completely before the output file is created, so the output may replace one
// of them.
int main(int argc, char **argv) {
    Settings s;
    if (parse(argc, argv, s)) return 1;
    if (!fileExists(s.score)) {
        std::printf("Nimbrate Error Finding Score Input %s\n", s.score);
        return 1;
    }
    if (!fileExists(s.load)) {
        std::printf("Nimbrate Error Finding Loading Input %s\n", s.load);
        return 1;
    }
    char dir[1024];
    if (!dirExists(s.out, dir) && dirCreate(dir)) {
        std::printf("Nimbrate Error creating directory %s\n", dir);
        return 1;
    }
    Input load{s.load}, score{s.score};
    if (int status = readHeader(load)) return status;
    if (int status = readHeader(score)) return status;
    // Differing counts are reported but do not stop the run: with 10 score rows and 8 loading
    // rows, the first 8 components are used.
    if (score.rows != load.rows) {
        std::printf("Nimbrate Error: Inconsistent Component Counts.\n");
        std::printf("Score Vectors:   %-d\n", score.rows);
        std::printf("Loading Vectors: %-d\n", load.rows);
    }
    const int n = std::min(score.rows, load.rows);

    TalliedBuffer<float> out;
    // Each loading value, real or imaginary, produces one row as wide as a score row, hence the
    // product of the two row lengths.
    if (!out.allocate("recon", load.rowFloats() * score.rowFloats())) {
        std::printf("Nimbrate Error allocating output memory.\n");
        return 1;
    }
    if (!score.data.allocate("rec", score.rowFloats() * n)) {
        std::printf("Nimbrate Error allocating score memory.\n");
        return 1;
    }
    if (!load.data.allocate("rec", load.rowFloats() * n)) {
        std::printf("Nimbrate Error allocating loading memory.\n");
        return 1;
    }
    if (int status = readRows(score, n)) return status;
    if (int status = readRows(load, n)) return status;
    // Clears the setting left by the last read, so that it does not carry over to the output.
    setByteSwapFlag(0);
    reconstruct(score, load, n, s.excluded, out.get());

    float hdr[512];
    buildHeader(hdr, score, load, s.dimCount);
    const bool anyComplex = score.quad == 2 || load.quad == 2;
    const bool bothComplex = score.quad == 2 && load.quad == 2;
    if (int status = dataCreate(s.out)) {
        std::printf("Nimbrate Error creating file %s\n", s.out);
        return status;
    }
    if (int status = wrFDATA(s.out, hdr)) {
        std::printf("Nimbrate Error saving header in %s\n", s.out);
        return status;
    }
    // The two counts multiply to the size of out in every case. A real score of 512 points with a
    // complex loading of 64 is written as 64 rows of 1024, the same 65536 values as the 128 rows
    // of 512 built above.
    if (int status = wrNMRi64(out.get(), s.out, 1, score.points * (anyComplex ? 2 : 1), 1,
                              load.points * (bothComplex ? 2 : 1))) {
        std::printf("Nimbrate Error saving data in %s\n", s.out);
        return status;
    }
    return 0;
}
