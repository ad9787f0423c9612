// lanvorel: resamples a 1D spectrum or 2D plane onto the points and ppm
// ranges of a reference data set.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "engines/resamplenmr.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/vectorio.h"

using namespace vl;

namespace {

// What the command line asked for. A null name means the flag was not given, which check()
// reports; offsets are in points and follow the order of offsetFlags in parse().
struct Settings {
    const char *in = nullptr;
    const char *out = nullptr;
    const char *ref = nullptr;
    float offsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // X, Y, Z, A
};

void usage() {
    const char *lines[] = {
        "lanvorel: Resample a Spectrum to Match PPM of a Reference.\n",
        " -in   inName  [None] Vorlund-format Input.\n",
        " -ref  refName [None] Vorlund-format Reference.\n",
        " -out  outName [None] Vorlund-format Output.\n",
        " -xOff xOffset [0.0]  Additional X-Axis Offset, Pts.\n",
        " -yOff yOffset [0.0]  Additional Y-Axis Offset, Pts.\n",
        "Notes:\n",
        " 1. The result will have identical sizes and chemical shift\n",
        "    ranges as the reference spectrum.\n",
        " 2. If the input is complex, the output will be complex.\n",
        " 3. Only 1D and 2D data are currently supported.\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
}

// Words that no flag takes are ignored; 1 after -help.
int parse(int argc, char **argv, Settings &s) {
    const char *offsetFlags[4] = {"-xOff", "-yOff", "-zOff", "-aOff"};
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        // Null when the word is the last one. A flag there has nothing to take and is skipped,
        // which is why -help, needing no value, is tested before this matters.
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(word, "-help") == 0) {
            usage();
            return 1;
        }
        if (!value) continue;
        // Each match steps i over the value, so a value is not read again as a flag: "-in -out"
        // makes "-out" the input name. When a flag is repeated, the last one wins. An offset that
        // atof cannot parse becomes 0.
        if (std::strcmp(word, "-in") == 0)
            s.in = argv[++i];
        else if (std::strcmp(word, "-out") == 0)
            s.out = argv[++i];
        else if (std::strcmp(word, "-ref") == 0)
            s.ref = argv[++i];
        else
            for (int d = 0; d < 4; d++)
                if (std::strcmp(word, offsetFlags[d]) == 0) s.offsets[d] = static_cast<float>(std::atof(argv[++i]));
    }
    return 0;
}

// Stops at the first problem, so a user who left out several names hears of them one run at a
// time, in the order input, output, reference. The output name only has to be given; whether that
// file exists is not looked at.
int check(const Settings &s) {
    const char *missing = !s.in ? "Input" : !s.out ? "Output" : !s.ref ? "Reference" : nullptr;
    if (missing) {
        std::fprintf(stderr, "Lanvorel Error: No %s Data was Specified.\n", missing);
        return 1;
    }
    if (!fileExists(s.in)) {
        std::fprintf(stderr, "Lanvorel Error Finding Input Data %s\n", s.in);
        return 1;
    }
    if (!fileExists(s.ref)) {
        std::fprintf(stderr, "Lanvorel Error Finding Reference Data %s\n", s.ref);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    Settings s;
    // Asking for help is a success, and it ends the program before any data set is touched.
    if (parse(argc, argv, s)) return 0;
    initDataIO();
    if (check(s)) return 1;

    float refHdr[512], inHdr[512], outHdr[512];
    // From here on a failing library call's own status becomes the exit status, while the checks
    // made in this program exit with 1.
    if (int status = rdFDATA(s.ref, refHdr)) {
        std::fprintf(stderr, "Lanvorel Error Reading Header in Reference %s\n", s.ref);
        return status;
    }
    if (int status = rdFDATA(s.in, inHdr)) {
        std::fprintf(stderr, "Lanvorel Error Reading Header in Input %s\n", s.in);
        return status;
    }
    // The input's dimension count governs both data sets: with a 1D input, refY stays 1 even if
    // the reference is a plane. With a count of 0, all sizes keep their starting value of 1.
    const int dims = getParmI(inHdr, FDDIMCOUNT, 0);
    int quad = 1, inX = 1, inY = 1, refX = 1, refY = 1;
    if (dims >= 1) {
        // Taken from the input alone, so the reference's own quadrature flag has no say in whether
        // the output is complex.
        quad = getQuad(inHdr, FDQUADFLAG, 0);
        inX = getParmI(inHdr, NDSIZE, 1);
        inY = dims == 1 ? 1 : std::max(1, getParmI(inHdr, NDSIZE, 2));
        refX = getParmI(refHdr, NDSIZE, 1);
        refY = dims == 1 ? 1 : std::max(1, getParmI(refHdr, NDSIZE, 2));
    }
    // Y sizes were raised to at least 1 above, but X sizes were not, so a header without points is
    // caught here before the buffers are sized.
    if (inX < 1 || refX < 1) {
        std::fprintf(stderr, "Lanvorel Error: no points in %s\n", inX < 1 ? s.in : s.ref);
        return 1;
    }
    // The cast on the first factor makes the whole product 64-bit, so large planes do not overflow
    // an int. With quad 2, an input of 1024 by 256 takes 524288 floats, and a reference of 2048 by
    // 512 makes the output 2097152.
    const int64_t inFloats = static_cast<int64_t>(quad) * inX * inY;
    const int64_t outFloats = static_cast<int64_t>(quad) * refX * refY;
    TalliedBuffer<float> in, out;
    if (!in.allocate("lanvorel", inFloats)) {
        std::fprintf(stderr, "Lanvorel Error Allocating Input Memory.\n");
        return 1;
    }
    if (!out.allocate("lanvorel", outFloats)) {
        std::fprintf(stderr, "Lanvorel Error Allocating Output Memory.\n");
        return 1;
    }
    if (int status = rdVorlundData64(s.in, in.get(), 0, inFloats)) {
        std::fprintf(stderr, "Lanvorel Error Reading Input Data From %s\n", s.in);
        return status;
    }
    // outHdr has no contents before this call and is written to the output file below, so the call
    // has to come before wrFDATA.
    if (int status = resampleNMR(in.get(), out.get(), inHdr, refHdr, outHdr, s.offsets)) {
        std::fprintf(stderr, "Lanvorel Error Resampling Data in %s\n", s.in);
        return status;
    }
    // The output is created only once the input is in memory and resampled, so a failure in any
    // earlier step leaves whatever stands under that name alone.
    if (int status = dataCreate(s.out)) {
        std::fprintf(stderr, "Lanvorel Error Creating Output File %s\n", s.out);
        return status;
    }
    if (int status = wrFDATA(s.out, outHdr)) {
        std::fprintf(stderr, "Lanvorel Error Writing Header to %s\n", s.out);
        return status;
    }
    if (int status = wrVorlundData64(s.out, out.get(), 0, outFloats)) {
        std::fprintf(stderr, "Lanvorel Error Writing Output Data to %s\n", s.out);
        return status;
    }
    return 0;
}
