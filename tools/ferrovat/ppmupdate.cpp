// ferrovat-ppm: the table-update step run by ferrovat -ppm. Rewrites the Hz
// and ppm columns of a peak table from its point columns, through the
// header of the data the peaks were fitted to:
//   X_AXIS -> X_PPM, X_HZ      XW -> XW_HZ, XW_PPM
// (and the same for Y, Z and A), for every axis the data and the table both
// have. Other columns, the header lines and absent values are kept. The
// table is written beside its destination and renamed over it, so that a
// failed update leaves the old table whole.
#include <cstdio>
#include <string>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "format/wrtable.h"

namespace vl {
namespace {

constexpr int kNull = -666;

struct Table {
    float *matrix = nullptr;
    int nVars = 0, nRows = 0;
    TabVarInfo *vars = nullptr;
    TabHdrLine *header = hdrInit();
    Table() = default;
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;
    ~Table() {
        freeTab(matrix, vars, nVars, nRows);
        freeHdr(header);
    }
    int column(const std::string &name) const { return getTabVar(vars, nVars, name.c_str()); }
};

// Converts one column into another on an axis, the null value kept.
void convert(Table &t, int from, int to, float (*conv)(const float *, int, const char *, float), const float *hdr,
             int dim, const char *unit) {
    if (from < 0 || to < 0) return;
    for (int r = 0; r < t.nRows; ++r) {
        float *row = t.matrix + static_cast<long>(r) * t.nVars;
        row[to] = row[from] == kNull ? static_cast<float>(kNull) : conv(hdr, dim, unit, row[from]);
    }
}

void usage(const char *name) {
    std::fprintf(stderr, "%s: Update the Hz and ppm values of a peak table from its point values.\n", name);
    std::fprintf(stderr, " -in   inTable   Peak table to read.\n");
    std::fprintf(stderr, " -out  outTable  Table to write (may be the input).\n");
    std::fprintf(stderr, " -data dataName  Spectrum whose header gives the units.\n");
}

int run(int argc, char **argv) {
    initArgs(argc, argv, ARGCHECK_ENV);
    initDataIO();
    char inName[maxArgValueLength + 1] = "", outName[maxArgValueLength + 1] = "", dataName[maxArgValueLength + 1] = "";
    if (argc < 2 || flagLoc(argc, argv, "-help") || !strArgD(argc, argv, "-in", inName) ||
        !strArgD(argc, argv, "-data", dataName)) {
        usage(argv[0]);
        std::fprintf(stderr, "Ferrovat-ppm Error extracting arguments.\n");
        return 1;
    }
    if (!strArgD(argc, argv, "-out", outName)) std::snprintf(outName, sizeof outName, "%s", inName);
    checkArgs(argc, argv);

    float hdr[FDATASIZE];
    if (rdFDATA(dataName, hdr) != 0) {
        std::fprintf(stderr, "Ferrovat-ppm Error reading header of %s\n", dataName);
        return 1;
    }
    Table t;
    if (rdTable2(inName, &t.matrix, &t.nVars, &t.nRows, &t.vars, t.header, kNull, 1, 1) != 0) {
        std::fprintf(stderr, "Ferrovat-ppm Error reading table %s\n", inName);
        return 1;
    }
    const int dims = static_cast<int>(hdr[FDDIMCOUNT]);
    for (int d = 1; d <= dims && d <= 4; ++d) {
        const char c = getAxisCharU(d - 1);
        const int pos = t.column(std::string(1, c) + "_AXIS"), width = t.column(std::string(1, c) + "W");
        convert(t, pos, t.column(std::string(1, c) + "_PPM"), rPnt2spec, hdr, d, "ppm");
        convert(t, pos, t.column(std::string(1, c) + "_HZ"), rPnt2spec, hdr, d, "hz");
        convert(t, width, t.column(std::string(1, c) + "W_HZ"), rPnt2specWidth, hdr, d, "hz");
        convert(t, width, t.column(std::string(1, c) + "W_PPM"), rPnt2specWidth, hdr, d, "ppm");
    }

    const std::string temp = std::string(outName) + ".tmp";
    if (wrTable(temp.c_str(), t.matrix, t.nVars, t.nRows, t.vars, kNull, t.header) != 0 ||
        std::rename(temp.c_str(), outName) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "Ferrovat-ppm Error writing table %s\n", outName);
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace vl

int main(int argc, char **argv) { return vl::run(argc, argv); }
