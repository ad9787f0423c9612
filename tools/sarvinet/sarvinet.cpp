// sarvinet: adds the lineshape model of every selected row of a peak table,
// in place, to the region of existing data files around the peak.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/nmrio.h"
#include "tools/lineshape/region.h"
#include "tools/lineshape/runargs.h"
#include "tools/lineshape/simparms.h"

using namespace vl;

namespace {

// Adds a modelled peak to existing spectral data for each selected row of a peak table, changing
// the files in place. main fills one Run, which getArgs, prepare and simulate share; prepare opens
// the data, reads the table and checks its values before anything is written. simulate then has
// addRow read a region, add the peak and put the region back, and finishes by updating the display
// scale. The order matters because nothing here undoes a peak once it is stored: a second run adds
// the same peaks again.
void usage(const char *prog) {
    std::printf("\n\n");
    std::printf("N-Dimensional Spectral Simulation:\n");
    std::printf(" %s\n", prog);
    static const char *const lines[] = {
        "  -in   inTable                  Peak Table Input.\n",
        "  -data dataName                 Datafile Name.\n",
        "      OR\n",
        "  -list listName                 ND File List Name.\n",
        "  -mod   modelList [GAUSS1D ...] Model Profile names.\n",
        "Other Options:\n",
        "  -w     widthList [2 ...]   +/- Points XYZ...\n",
        "  -mult  multName  [PEAK]    Multiplet type.\n",
        "  -axis  axisOrder [XYZABC]  Axis Order List.\n",
        "  -hi    hiScale   [1.0]     Height Scale.\n",
        "  -first pkID      [0]       First Peak ID, or Zero for All.\n",
        "  -last  pkID      [0]       Last Peak ID, or Zero for All.\n",
        "  -tau                       Take Tau from Header (Default).\n",
        "  -notau                     Take Tau from Index.\n",
        "  -verb                      Verbose mode on.\n",
        "  -noverb                    Verbose mode off (Default).\n",
        "For TIME1D Profiles:\n",
        "  -apod apodName             Window Function File List Name.\n",
        "  -nots                      No Time-Domain Scaling.\n",
        "Supported Profile Names:\n",
        "  GAUSS1D LORENTZ1D TIME1D\n",
        "  COS1D   SIN1D     DCOS1D\n",
        "  DSIN1D  EXP1A1D   NULL1D\n",
        "  SCALE1D CTIME1D   GTIME1D\n",
        "Supported Multiplet Types:\n",
        "  PEAK JX JY JXY AX\n",
        "\n",
    };
    for (const char *line : lines) std::fputs(line, stdout);
}

struct Options {
    std::string inName, dataName, listName, apodName;
    // Points on each side of the peak centre, one entry per dimension.
    float halfWidths[MAXDIM] = {2.0f, 2.0f, 2.0f, 2.0f};
    int multType = MULT_PEAK;
    float hiScale = 1.0f;
    int first = 0, last = 0;
    int verbose = 0;
    bool tau = true, scaleTime = true;
};

// 0, or 1 after the argument failure has been reported.
int getArgs(int argc, char **argv, ParmNames &names, LineshapeModel &model, Options &o) {
    if (argc < 2 || flagLoc(argc, argv, "-help") > 0) {
        usage(argv[0]);
        return 1;
    }
    // Set up ahead of the reads and asked once after the last of them, so a refused value stops
    // the run before any file is opened.
    const ArgRefusalWatch refusals;
    // Shared by all the text options, so each value is copied out before the next read.
    char text[maxArgValueLength + 1] = "";
    if (strArgD(argc, argv, "-in", text)) o.inName = text;
    const bool hasList = strArgD(argc, argv, "-list", text);
    if (hasList) o.listName = text;
    const bool hasData = strArgD(argc, argv, "-data", text);
    if (hasData) o.dataName = text;
    // Exactly one of -list and -data must be given; both or neither is refused. The message comes
    // from main.
    if (o.inName.empty() || hasList == hasData) return 1;
    o.verbose = readVerbose(argc, argv);
    o.scaleTime = !flagOn(argc, argv, "-nots", nullptr, false);
    o.tau = flagOn(argc, argv, "-tau", "-notau", true);
    fltArgD(argc, argv, "-hi", &o.hiScale);
    intArgD(argc, argv, "-first", &o.first);
    intArgD(argc, argv, "-last", &o.last);
    // Puts the limits in ascending order: -first 20 -last 10 selects 10 to 20. A lone -first 5
    // becomes 0 to 5, and the zero then turns the selection off in simulate.
    if (o.last < o.first) std::swap(o.first, o.last);
    if (strArgD(argc, argv, "-axis", text)) names.axisName = text;
    if (strArgD(argc, argv, "-apod", text)) o.apodName = text;
    if (readModelFlags(argc, argv, "Sarvinet", model, o.halfWidths) != 0) return 1;
    if (strArgD(argc, argv, "-mult", text)) o.multType = getMultTypeND(text);
    if (refusals.refused()) return 1;
    checkArgs(argc, argv);
    return 0;
}

struct Run {
    ParmNames names;
    LineshapeModel model;
    Options opt;
    DataNames files;
    DataSet data;
    PeakTableData table;
    ParmList parms;
    int clip[MAXDIM] = {1, 1, 1, 1};
    // Table column of the peak centre in each dimension; -1 means there is none, and addRow then
    // takes the full extent.
    int keys[MAXDIM] = {-1, -1, -1, -1};
    // Runs before the members are destroyed, so the data files still exist at that point. It also
    // runs when main leaves early, with a model that modelNDInit has never seen.
    ~Run() { modelNDDestroy(model); }
};

// Each step feeds the next: the opened data and the table columns settle the parameters, and
// modelNDInit comes last, once windows and values are known to be usable. Returns 0 or the failing
// step's status.
int prepare(Run &r) {
    Options &o = r.opt;
    if (int status = openData("Sarvinet", stderr, o.listName, o.dataName, r.files, r.data, r.model); status != 0)
        return status;
    if (int status = r.table.read(o.inName.c_str(), true); status != 0) {
        std::fprintf(stderr, "Sarvinet Error reading data table %s\n", o.inName.c_str());
        return status;
    }
    // The reader gives a table without rows no columns either: there is
    // nothing to add, and the scale values are still brought up to date.
    if (r.table.nRows == 0) return 0;
    if (getSimParms(r.names, r.model, o.multType, ParmUser::Simulator, nullptr, r.table.vars, r.table.nVars, r.parms,
                    r.clip, r.keys) != 0) {
        std::fprintf(stderr, "Sarvinet Error extracting peak parameters.\n");
        return 1;
    }
    const std::string apod = namesWindowList(o.apodName) ? o.apodName : "";
    if (int status = rdFiltND(r.model.modelList, r.model.dimCount, r.model.filtList.data(), apod.c_str()); status) {
        std::fprintf(stderr, "Sarvinet Error extracting apodize parameters.\n");
        return status;
    }
    // The peaks are added into the data in place: a value that is not a
    // number would spoil the file beyond repair, so every row is checked first.
    std::vector<int> used(r.keys, r.keys + r.model.dimCount);
    used.insert(used.end(), r.parms.parmList.begin(), r.parms.parmList.begin() + r.parms.parmCount());
    if (!r.table.valuesFinite("Sarvinet", o.inName.c_str(), used, stderr) ||
        !r.table.valuesFitInt("Sarvinet", o.inName.c_str(), {r.table.column(r.names.indexName)}, stderr))
        return 1;
    if (modelNDInit(r.model, r.data.files, r.data.fileCount, o.scaleTime, o.tau) != 0) {
        std::fprintf(stderr, "Sarvinet Error initializing model.\n");
        return 1;
    }
    return 0;
}

// Adds one row's peak to its region of the data.
int addRow(Run &r, const float *row) {
    const int n = r.model.dimCount;
    float boxLo[MAXDIM], boxHi[MAXDIM];
    for (int d = 0; d < n; ++d) {
        if (r.keys[d] < 0) {
            // Points count from 1, so this box covers the whole dimension.
            boxLo[d] = 1.0f;
            boxHi[d] = static_cast<float>(r.data.sizeList[d]);
            continue;
        }
        // A centre at 100.5 with half width 2 gives 98.5 to 102.5; clipRegND turns that into whole
        // points for lo and hi.
        boxLo[d] = row[r.keys[d]] - r.opt.halfWidths[d];
        boxHi[d] = row[r.keys[d]] + r.opt.halfWidths[d];
    }
    // Dimensions beyond dimCount start out as the single point 1 to 1.
    int lo[MAXDIM] = {1, 1, 1, 1}, hi[MAXDIM] = {1, 1, 1, 1};
    clipRegND(r.data, r.clip, boxLo, boxHi, lo, hi);
    TalliedBuffer<float> region;
    if (getRegND(region, r.data, lo, hi) != 0) {
        std::fprintf(stderr, "Sarvinet Error extracting data.\n");
        return 1;
    }
    showRegND(region.get(), lo, hi, n, r.opt.verbose >= 2);
    // Values go in parmList order, which is how addModelND receives them. The last one is the
    // height, so the list must not be empty.
    std::vector<float> block(r.parms.parmCount());
    for (int p = 0; p < r.parms.parmCount(); ++p) block[p] = row[r.parms.parmList[p]];
    // With -hi 0.5 and a height of 2000 the amplitude is 1000.
    const double amplitude = static_cast<double>(r.opt.hiScale) * block.back();
    if (addModelND(r.model, amplitude, region.get(), lo, hi, block.data(), r.opt.multType) != 0) {
        std::fprintf(stderr, "Sarvinet Error creating simulation.\n");
        return 1;
    }
    // Has to follow addModelND, because swapped values cannot be calculated with, and to precede
    // the write. The region is not used again afterwards.
    if (getByteSwapFlag()) byteSwapV(region.get(), region.size());
    if (putRegND(region.get(), r.data, lo, hi) != 0) {
        std::fprintf(stderr, "Sarvinet Error replacing data.\n");
        return 1;
    }
    return 0;
}

// Stops at the first row that fails; peaks of earlier rows stay in the files and the display scale
// is then not updated.
int simulate(Run &r) {
    const Options &o = r.opt;
    const int indexCol = r.table.column(r.names.indexName);
    if (o.verbose) std::printf("\n");
    for (int i = 0; i < r.table.nRows; ++i) {
        const float *row = r.table.row(i);
        // Without an index column every row takes the lower limit as its ID and so passes the test
        // below: limits 10 to 20 give ID 10.
        const int id = indexCol >= 0 ? static_cast<int>(row[indexCol]) : o.first;
        // Selection applies only when both limits are nonzero, and both ends are included.
        if (o.first != 0 && o.last != 0 && (id < o.first || id > o.last)) continue;
        if (o.verbose) {
            // The carriage return keeps the progress on one line; without a newline the text needs
            // the explicit flush to show.
            std::printf("Peak %d of %d, ID %d\r", i + 1, r.table.nRows, id);
            std::fflush(stdout);
        }
        if (int status = addRow(r, row); status != 0) return status;
    }
    if (o.verbose) {
        std::printf("\n");
        std::printf("Updating display scale . . .\n");
    }
    // Done once after all rows, since each added peak may change the extremes of the data.
    if (int status = Vastrelo3D(r.data.files, r.data.fileCount); status != 0) {
        std::fprintf(stderr, "Sarvinet Error scaling ND list.\n");
        return status;
    }
    return 0;
}

}  // namespace

// The defaults for dimension count, windows and names are set before getArgs, so that options can
// replace them; -axis, for one, overwrites the axis order from getParmNames. The exit status is 0
// only when every step succeeded.
int main(int argc, char **argv) {
    Run r;
    r.model.dimCount = 2;
    initFiltND(r.model.filtList.data(), MAXDIM);
    initArgs(argc, argv, ARGCHECK_ENV);
    initDataIO();
    getParmNames(r.names);
    if (getArgs(argc, argv, r.names, r.model, r.opt) != 0) {
        std::fprintf(stderr, "Sarvinet Error extracting arguments.\n");
        return 1;
    }
    if (int status = prepare(r); status != 0) return status;
    return simulate(r);
}
