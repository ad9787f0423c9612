// kindrope: finds the zero- and first-order phase of the X axis of a
// spectrum or plane by a grid search, prints the best pair and optionally
// writes the plane phased with it.
#include <sys/stat.h>

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "format/specunit.h"
#include "phasesearch.h"

namespace vl::kindrope {

namespace {

// Printed to standard error by run. The defaults shown here are typed by hand and must follow the
// initial values in Options. The parser also takes -neg, -noneg, -zPlane, -aPlane and the search
// flags without the x.
const char *const kUsage[] = {
    "kindrope: Determine Phase Correction for a Spectrum:\n",
    " -in       inName  [test.ft2] Vorlund-format Input.\n",
    " -out      outName [None]     Phase Corrected Output.\n",
    "Temporary Baseline Correction:\n",
    " -ord      ord     [-1]       Baseline Correction Order (-1 for None).\n",
    " -window   w       [8]        Auto Baseline Correction Window (Hz ppm pts %).\n",
    " -bx1      bx1     [None]     Signal-Free Region Start for Non-Automated Correction.\n",
    " -bxn      bxn     [None]     Signal-Free Region End for Non-Automated Correction.\n",
    "Phase Correction Limits (Use -x... -y...):\n",
    " -xP0First p0First [0.0]      Minimum P0 Value.\n",
    " -xP0Last  p0Last  [0.0]      Maximum P0 Value.\n",
    " -xP1First p1First [0.0]      Minimum P1 Value.\n",
    " -xP1Last  p1Last  [0.0]      Maximum P1 Value.\n",
    " -xP0Step  p0Step  [1.0]      P0 Increment.\n",
    " -xP1Step  p1Step  [1.0]      P1 Increment.\n",
    "Analysis Region Limits (Use -x... -y... with Units hz ppm pts %):\n",
    " -x1       xFirst  [0]        Start of Region to Use (Also: -ix1).\n",
    " -xn       xLast   [0]        End of Region to Use (Also: -ixn).\n",
    " -bdx      bdx     [1]        Width of Edge for -balance Mode.\n",
    "Phase Correction Method:\n",
    " -sumNeg           Minimize Sum of Negative Values (Default).\n",
    " -sum              Maximize Sum.\n",
    " -min              Maximize Minimum Value.\n",
    " -max              Maximize Maximum Value.\n",
    " -rms              Minimize RMS (Sets -adj180).\n",
    " -balance          Minimize Left/Right Difference (Sets -adj180).\n",
    " -adj180           Adjust P0 Result by 180 if Sum is Negative.\n",
    " -noadj180         Do Not Adjust P0 Result by 180 (Default).\n",
};

// A position or width as given on the command line.
struct Limit {
    std::string text;
    // Kept apart from the text because the default text is a valid value: region uses it to tell
    // an absent limit from one that was typed.
    bool given = false;
};

// Positions and widths stay text here because converting their units needs the input header, which
// is read only after the options.
struct Options {
    std::string inName, outName = "None";
    int zPlane = 1, aPlane = 1;
    SearchSettings search;
    Limit ix1{"0"}, ixn{"0"}, iy1{"0"}, iyn{"0"}, bx1{"None"}, bxn{"None"};
    std::string bdx = "1", window = "8";
    bool negate = false, adj180 = false;
};

// Leaves the value, and the mark if one is passed, untouched when the flag is absent, so defaults
// survive and a second spelling can overwrite the first.
void textFlag(int argc, const char *const *argv, const char *flag, std::string *value, bool *given = nullptr) {
    const char *word = nullptr;
    if (ptrArgD(argc, argv, flag, &word)) {
        *value = word;
        if (given) *given = true;
    }
}

void readOptions(int argc, const char *const *argv, Options *o) {
    SearchSettings &s = o->search;
    textFlag(argc, argv, "-in", &o->inName);
    textFlag(argc, argv, "-out", &o->outName);
    intArgD(argc, argv, "-zPlane", &o->zPlane);
    intArgD(argc, argv, "-aPlane", &o->aPlane);
    // The plain forms and the X forms of the search values: the X form wins.
    const struct {
        const char *plain, *x;
        float *value;
    } search[] = {{"-p0First", "-xP0First", &s.p0First}, {"-p0Last", "-xP0Last", &s.p0Last},
                  {"-p0Step", "-xP0Step", &s.p0Step},    {"-p1First", "-xP1First", &s.p1First},
                  {"-p1Last", "-xP1Last", &s.p1Last},    {"-p1Step", "-xP1Step", &s.p1Step}};
    // Each value is read twice into the same place: -p0First 10 with -xP0First 20 ends as 20, and
    // either one alone works.
    for (const auto &v : search) {
        fltArgD(argc, argv, v.plain, v.value);
        fltArgD(argc, argv, v.x, v.value);
    }
    // The other axes' search values and limits are accepted and not used.
    float unused = 0;
    for (const char *axis : {"y", "z", "a"})
        for (const char *name : {"P0First", "P0Last", "P0Step", "P1First", "P1Last", "P1Step"})
            fltArgD(argc, argv, (std::string("-") + axis + name).c_str(), &unused);
    std::string ignored;
    for (const char *flag : {"-iz1", "-izn", "-ia1", "-ian", "-by1", "-byn", "-bz1", "-bzn", "-ba1", "-ban"})
        textFlag(argc, argv, flag, &ignored);
    // The analysis limits by the names the usage gives them (-x1 ... -yn) and
    // by their -i forms; as with the search values, the usage's form is read
    // second and wins.
    const struct {
        const char *iForm, *named;
        Limit *limit;
    } limits[] = {
        {"-ix1", "-x1", &o->ix1}, {"-ixn", "-xn", &o->ixn}, {"-iy1", "-y1", &o->iy1}, {"-iyn", "-yn", &o->iyn}};
    for (const auto &l : limits) {
        textFlag(argc, argv, l.iForm, &l.limit->text, &l.limit->given);
        textFlag(argc, argv, l.named, &l.limit->text, &l.limit->given);
    }
    textFlag(argc, argv, "-bx1", &o->bx1.text, &o->bx1.given);
    textFlag(argc, argv, "-bxn", &o->bxn.text, &o->bxn.given);
    textFlag(argc, argv, "-bdx", &o->bdx);
    textFlag(argc, argv, "-window", &o->window);
    intArgD(argc, argv, "-ord", &s.order);

    // Of several criteria the latest of this order wins.
    flagLoc(argc, argv, "-sumNeg");
    const struct {
        const char *flag;
        Criterion code;
    } criteria[] = {
        {"-sum", CritSum}, {"-min", CritMin}, {"-max", CritMax}, {"-rms", CritRms}, {"-balance", CritBalance}};
    // The table order decides, not the command line: -max -sum gives CritMax. The flag -sumNeg
    // sets nothing, so any criterion found here replaces it.
    for (const auto &c : criteria)
        if (flagLoc(argc, argv, c.flag)) s.criterion = c.code;
    // The negative form wins wherever it stands, so -neg -noneg leaves the data as read.
    o->negate = flagLoc(argc, argv, "-neg") && !flagLoc(argc, argv, "-noneg");
    // -noadj180 overrides everything, including the criteria that switch the adjustment on by
    // themselves.
    o->adj180 = !flagLoc(argc, argv, "-noadj180") &&
                (flagLoc(argc, argv, "-adj180") || s.criterion == CritRms || s.criterion == CritBalance);
}

bool isNone(const std::string &text) { return strcasecmp(text.c_str(), "None") == 0; }

// Adding a half before the cut rounds positive positions to the nearest point: 12.4 gives 12 and
// 12.6 gives 13.
int toPoint(const float *h, int dim, const std::string &text) {
    return static_cast<int>(spec2rPnt(h, dim, text.c_str()) + 0.5f);
}

// A pair of limits in points: 0 and 0 for "None", else ordered.
void convertPair(const float *h, int dim, const Limit &first, const Limit &last, int *lo, int *hi) {
    *lo = *hi = 0;
    // One "None" cancels the pair, so a signal-free region with only one end given counts as not
    // given.
    if (isNone(first.text) || isNone(last.text)) return;
    *lo = toPoint(h, dim, first.text);
    *hi = toPoint(h, dim, last.text);
    // Limits may be typed in either direction; points 90 and 20 come back as 20 and 90.
    if (*lo > *hi) std::swap(*lo, *hi);
}

// The analysis region of an axis: the whole axis unless limits were given.
void region(const Limit &first, const Limit &last, int size, int *lo, int *hi) {
    // Needs a size of at least 1, since clamp is undefined when its upper bound lies below its
    // lower one; run checks the sizes first. On an axis of 64 points, the pair 0 and 100 becomes 1
    // and 64.
    if ((!first.given && !last.given) || (*lo == 0 && *hi == 0)) {
        *lo = 1;
        *hi = size;
    }
    *lo = std::clamp(*lo, 1, size);
    *hi = std::clamp(*hi, 1, size);
    if (*lo > *hi) std::swap(*lo, *hi);
}

// A width in whole points; nothing when it is not a number or lies beyond
// what an int holds, where the conversion would be undefined.
std::optional<int> widthOf(const float *h, const std::string &text) {
    const float rounded = specWidth2rPnt(h, 1, text.c_str()) + 0.5f;
    // Written as a negated range so that NaN, which fails every comparison, is turned away too.
    // The limits are powers of two, which a float holds exactly; the largest int is not.
    if (!(rounded > -2147483648.0f && rounded < 2147483648.0f)) return std::nullopt;
    return static_cast<int>(rounded);
}

// Returns the template unchanged when it has no number field or the name cannot be built, so a
// plain file name passes through.
std::string planeFile(const std::string &tmpl, int first, int second) {
    char name[1024];
    if (getFmtCount(tmpl.c_str()) == 0 || planeName(name, sizeof name, tmpl.c_str(), first, second) != 0) return tmpl;
    return name;
}

// An empty file counts as missing, which stops the run before its header is read.
bool existsWithData(const std::string &name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && st.st_size > 0;
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = 0;
    ~Descriptor() { dataClose(fd); }
};

// The buffer must already have its final size, because that size decides how many bytes are asked
// for. Each step runs only if the one before succeeded, and one message serves them all.
int readPlane(const std::string &name, Plane *plane) {
    // Stays alive to the end of the function, so it covers the header and the data alike.
    const AnyByteOrder anyOrder;
    Descriptor in;
    float h[FDATASIZE];
    int swapped = 0, status = dataOpen(name.c_str(), &in.fd, DATA_READ);
    // This header is read to get past it to the data and is then dropped; sizes and units come
    // from the header that run read.
    if (status == 0) status = readHdr(in.fd, h, &swapped);
    if (status == 0)
        status =
            DataReadB(in.fd, plane->values.data(), static_cast<int64_t>(plane->values.size() * sizeof(float)), 0, 0);
    if (status != 0) printf("Kindrope Error Reading Input Data From %s\n", name.c_str());
    return status;
}

// The header has to go out before the data, through the same descriptor. The caller's status is
// that of the first step that failed.
int writePlane(const std::string &name, const float *h, const Plane &plane) {
    Descriptor out;
    if (const int status = dataOpen(name.c_str(), &out.fd, DATA_CREATE); status != 0) {
        printf("Kindrope Error Creating Output File %s\n", name.c_str());
        return status;
    }
    if (const int status = wrFDATAU(out.fd, h); status != 0) {
        printf("Kindrope Error Writing Header to %s\n", name.c_str());
        return status;
    }
    const int status =
        DataWriteB(out.fd, plane.values.data(), static_cast<int64_t>(plane.values.size() * sizeof(float)), 0, 0);
    if (status != 0) printf("Kindrope Error Writing Ouput Data To %s\n", name.c_str());
    return status;
}

// Parses, reads the header, turns the limits into points, loads one plane, searches, phases,
// reports and writes. Results and error messages both go to standard output, so a caller has to
// look at the exit status to tell them apart.
int run(int argc, const char *const *argv) {
    initArgs(argc, argv, 4);
    initDataIO();
    if (flagLoc(argc, argv, "-help")) {
        for (const char *line : kUsage) fprintf(stderr, "%s", line);
        return 0;
    }
    Options o;
    readOptions(argc, argv, &o);
    checkArgs(argc, argv);
    SearchSettings &s = o.search;
    // A step that does not advance would never end the search.
    if ((s.p0Step <= 0 && s.p0First <= s.p0Last) || (s.p1Step <= 0 && s.p1First <= s.p1Last)) {
        printf("Kindrope Error: phase steps must be above 0.\n");
        return 1;
    }

    // The header comes from plane 1 of a series whichever plane is chosen; the data come from the
    // chosen plane, named below. The sizes of plane 1 are therefore used for it.
    const std::string firstName = planeFile(o.inName, 1, 1);
    if (o.inName.empty() || !existsWithData(firstName)) {
        printf("Kindrope Error Finding Input Data %s\n", o.inName.c_str());
        return 1;
    }
    float h[FDATASIZE];
    if (const int status = rdFDATA(firstName.c_str(), h); status != 0) {
        printf("Kindrope Error Reading Header in Input %s\n", o.inName.c_str());
        return status;
    }
    const int dimCount = getParmI(h, FDDIMCOUNT, 0);
    int ix1 = 0, ixn = 0, iy1 = 0, iyn = 0, bx1 = 0, bxn = 0;
    if (dimCount >= 1) {
        convertPair(h, 1, o.ix1, o.ixn, &ix1, &ixn);
        convertPair(h, 1, o.bx1, o.bxn, &bx1, &bxn);
    }
    // For data of one dimension the Y limits stay 0 and 0, and region turns them into the single
    // row, even if -y1 was typed.
    if (dimCount >= 2) convertPair(h, 2, o.iy1, o.iyn, &iy1, &iyn);
    const int fields = getFmtCount(o.inName.c_str());
    // With two number fields the -aPlane value fills the first and -zPlane the second: -zPlane 3
    // -aPlane 2 asks for fields 2 and 3.
    const std::string dataName = fields == 1   ? planeFile(o.inName, o.zPlane, 0)
                                 : fields == 2 ? planeFile(o.inName, o.aPlane, o.zPlane)
                                               : o.inName;

    Plane plane;
    plane.xSize = dimCount < 1 ? 1 : getParmI(h, NDSIZE, 1);
    plane.ySize = dimCount < 2 ? 1 : getParmI(h, NDSIZE, 2);
    // The rows are read and phased as complex vectors: real X data has no
    // imaginary half to read.
    if (getQuad(h, NDQUADFLAG, 1) != 2 || plane.xSize < 1 || plane.ySize < 1) {
        printf("Kindrope Error: the X axis of %s must be complex.\n", o.inName.c_str());
        return 1;
    }
    region(o.ix1, o.ixn, plane.xSize, &ix1, &ixn);
    region(o.iy1, o.iyn, plane.ySize, &iy1, &iyn);
    // Both ends are included and region has ordered them, so the length is at least 1.
    const int len = ixn - ix1 + 1;
    s.ix1 = ix1, s.ixn = ixn, s.iy1 = iy1, s.iyn = iyn, s.bx1 = bx1, s.bxn = bxn;
    const std::optional<int> bdx = widthOf(h, o.bdx), window = widthOf(h, o.window);
    if (!bdx || !window) {
        printf("Kindrope Error: the %s width %s is out of range.\n", bdx ? "-window" : "-bdx",
               (bdx ? o.window : o.bdx).c_str());
        return 1;
    }
    s.bdx = std::clamp(*bdx, 1, len);
    // Not a clamp, because len / 2 can be below 1: a region of 10 points cuts the window 8 to 5,
    // and a region of 1 point makes it 0.
    s.window = std::min(std::max(*window, 1), len / 2);

    // Starting from size_t{2} makes the whole product size_t, where int could overflow on a large
    // plane. The work buffers take the longer side, so that either a row or a column fits.
    const struct {
        std::vector<float> *buffer;
        size_t size;
        const char *failure;
    } buffers[] = {
        {&plane.values, size_t{2} * plane.xSize * plane.ySize, "Kindrope Error Allocating Input Memory.\n"},
        {&plane.workRe, static_cast<size_t>(std::max(plane.xSize, plane.ySize)),
         "Kindrope Error Allocating Real Memory.\n"},
        {&plane.workIm, static_cast<size_t>(std::max(plane.xSize, plane.ySize)),
         "Kindrope Error Allocating Imag Memory.\n"},
    };
    for (const auto &b : buffers) {
        // The try stands inside the loop so that the message names the buffer that failed.
        try {
            b.buffer->assign(b.size, 0.0f);
        } catch (const std::bad_alloc &) {
            printf("%s", b.failure);
            return 1;
        }
    }
    if (const int status = readPlane(dataName, &plane); status != 0) return status;
    // Done before the search, so the scores and the written plane both see the negated values.
    if (o.negate)
        for (float &v : plane.values) v = -v;

    SearchResult best = phaseSearch(plane, s);
    // After a failed baseline no phase is applied, yet the line is still printed and the output
    // still written; the final status 1 tells of the failure.
    if (!best.baselineFailed) {
        phasePlane(plane, best.p0, best.p1);
        if (o.adj180) {
            // The sum runs over the real values of the whole plane, not just the analysis region,
            // and must follow phasePlane because it judges the phased data.
            double sum = 0;
            for (int y = 0; y < plane.ySize; y++)
                for (int i = 0; i < plane.xSize; i++) sum += plane.re(y)[i];
            // Shifts towards the other sign, which keeps a phase between -180 and 180 in that
            // range: 30 becomes -150, -30 becomes 150 and 0 becomes 180.
            if (sum < 0) best.p0 = best.p0 > 0 ? best.p0 - 180.0f : best.p0 + 180.0f;
        }
    }
    printf("%.2f %.2f p0First %.2f p0Last %.2f p1First %.2f p1Last %.2f ix1 %d ixn %d iy1 %d iyn %d score %e\n",
           double(best.p0), double(best.p1), double(s.p0First), double(s.p0Last), double(s.p1First), double(s.p1Last),
           ix1, ixn, iy1, iyn, best.score);
    if (!isNone(o.outName))
        if (const int status = writePlane(o.outName, h, plane); status != 0) return status;
    return best.baselineFailed ? 1 : 0;
}

}  // namespace

}  // namespace vl::kindrope

int main(int argc, char **argv) { return vl::kindrope::run(argc, argv); }
