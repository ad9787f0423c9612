// quorvane: groups the rows of a text table into clusters by the closeness
// of chosen columns and appends each row's cluster number and the size of
// its cluster as two new columns.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/memory.h"
#include "format/rdtable.h"
#include "format/wrtable.h"
#include "numeric/genclust.h"

namespace vl::quorvane {

// Reads a text table, has genclust group its rows by the chosen columns, and writes every row back
// with its cluster number and cluster size added. Control runs straight through run: arguments,
// table, column check, clustering, two new column descriptions, a wider copy of the matrix, header
// lines, output. Settings, Table and HeaderLines own what the libraries hand out, so each early
// return releases it. NULL_VALUE must be the same for reading, clustering and writing, since it
// marks missing cells in all three.
constexpr int NULL_VALUE = -666;
constexpr int LINE_MAX = 1024;

// The column lists come from the argument library's tallied lists.
struct Settings {
    char inName[maxArgValueLength + 1] = "";
    char outName[maxArgValueLength + 1] = "";
    int *columns = nullptr;
    float *widths = nullptr;
    int columnCount = 0;
    int widthCount = 0;

    Settings() = default;
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;
    ~Settings() {
        // The byte count given back is worked out from columnCount, so the counts must stay as the
        // list readers set them.
        if (columns) unAlloc64("listArg", columns, columnCount * static_cast<int64_t>(sizeof(int)));
        if (widths) unAlloc64("listArg", widths, widthCount * static_cast<int64_t>(sizeof(float)));
    }
};

// The table as read, released on every way out. Its matrix keeps the
// width it was read with while new columns are described.
struct Table {
    // Rows lie one after the other, width floats each; row i starts at i * width.
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0;
    int nRows = 0;
    int width = 0;

    Table() = default;
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;
    ~Table() {
        // Two calls because the sizes part ways: Sallovin raises nVars for the descriptions, while
        // the matrix still has the width it was read with.
        freeTab(matrix, nullptr, width, nRows);
        freeTab(nullptr, vars, nVars, 0);
    }
};

struct HeaderLines {
    TabHdrLine *list = hdrInit();
    HeaderLines() = default;
    HeaderLines(const HeaderLines &) = delete;
    HeaderLines &operator=(const HeaderLines &) = delete;
    ~HeaderLines() { freeHdr(list); }
};

// Returns 0 when the settings are complete. Help also returns 1, so run ends without touching a
// file in that case too.
int getparams(int argc, char **argv, Settings &s) {
    if (argc < 2 || flagLoc(argc, argv, "-help")) {
        printf("\n\n");
        printf("Cluster Analysis of columns in a text table:\n");
        printf(" %s -in inName", argv[0]);
        printf(" -out outName -x xList -dist distList\n");
        return 1;
    }
    const ArgRefusalWatch refusals;
    strArgD(argc, argv, "-in", s.inName);
    strArgD(argc, argv, "-out", s.outName);
    if (refusals.refused()) return 1;
    s.columns = iListArg(argc, argv, "-x", &s.columnCount);
    s.widths = rListArg(argc, argv, "-dist", &s.widthCount);
    if (s.columnCount < 1 || s.widthCount < 1) {
        printf("Quorvane Error: missing distance/parameter.\n");
        return 1;
    }
    if (!*s.inName || !*s.outName) {
        printf("Quorvane Error: missing input/output.\n");
        return 1;
    }
    // Column i is paired with width i, so the lists must be equally long: -x 1 2 with -dist 0.5 is
    // refused.
    if (s.columnCount != s.widthCount) {
        printf("Quorvane Error: distance/parameter mismatch.\n");
        return 1;
    }
    return 0;
}

// "REMARK" and each clustered column with its width, held to one line.
std::string widthLine(const Settings &s, const Table &t) {
    std::string line = "REMARK";
    for (int i = 0; i < s.columnCount; i++) {
        char item[LINE_MAX];
        snprintf(item, sizeof item, " %s+/-%.2f", t.vars[s.columns[i]].name, static_cast<double>(s.widths[i]));
        line += item;
    }
    if (line.size() > LINE_MAX - 1) line.resize(LINE_MAX - 1);
    return line;
}

int run(int argc, char **argv) {
    initArgs(argc, argv, ARGCHECK_ENV);
    Settings s;
    if (getparams(argc, argv, s)) {
        printf("Quorvane Error extracting arguments.\n");
        return 1;
    }
    checkArgs(argc, argv);

    Table t;
    if (int status = rdTable(s.inName, &t.matrix, &t.nVars, &t.nRows, &t.vars, NULL_VALUE)) {
        printf("Quorvane Error reading file %s\n", s.inName);
        return status;
    }
    // Must be recorded before Sallovin raises nVars; the destructor and the row copy both rely on
    // it.
    t.width = t.nVars;
    // The clustering reads these columns of every row.
    for (int i = 0; i < s.columnCount; i++) {
        // Numbers count from zero: with 5 columns, 4 passes and 5 is refused. This has to precede
        // genclust and widthLine, which index with them.
        if (s.columns[i] < 0 || s.columns[i] >= t.nVars) {
            printf("Quorvane Error: bad column number %d (table has %d columns).\n", s.columns[i], t.nVars);
            return 1;
        }
    }
    HeaderLines hdr;
    if (!hdr.list) {
        printf("Quorvane Error initializing header list.\n");
        return 1;
    }
    // One entry per row. A table without rows still gets a one-element buffer, so a false result
    // here means short memory and not an empty table.
    TalliedBuffer<int> ids, counts;
    if (!ids.allocate("clust", t.nRows)) {
        printf("Quorvane Error allocating ID memory.\n");
        return 1;
    }
    if (!counts.allocate("clust", t.nRows)) {
        printf("Quorvane Error allocating member memory.\n");
        return 1;
    }

    const int clusters = genclust(t.matrix, t.nVars, t.nRows, s.columns, s.columnCount, s.widths,
                                  static_cast<float>(NULL_VALUE), ids.get(), counts.get());

    const int inVars = t.width;
    // Only the descriptions grow here; the values of the new columns are put in place by the copy
    // loop below.
    if (Sallovin(&t.vars, &t.nVars, "CLUSTID", "%3d", TAB_INT, 0.0)) {
        printf("Quorvane Error allocating CLUSTID Variable.\n");
        return 1;
    }
    if (Sallovin(&t.vars, &t.nVars, "MEMCNT", "%3d", TAB_INT, 0.0)) {
        printf("Quorvane Error allocating MEMCNT Variable.\n");
        return 1;
    }
    const int outVars = t.nVars;
    TalliedBuffer<float> out;
    // Widened before multiplying, so a large table does not overflow int.
    if (!out.allocate("clust", static_cast<int64_t>(t.nRows) * outVars)) {
        printf("Quorvane Error allocating output memory.\n");
        return 1;
    }
    int maxCount = 0;
    for (int i = 0; i < t.nRows; i++) {
        // Source and output rows have different strides: 5 columns read give 7 written, so row 2
        // starts at element 10 in the matrix and 14 in out.
        float *row = out.get() + static_cast<int64_t>(i) * outVars;
        std::copy_n(t.matrix + static_cast<int64_t>(i) * inVars, inVars, row);
        row[inVars] = static_cast<float>(ids[i]);
        row[inVars + 1] = static_cast<float>(counts[i]);
        maxCount = std::max(maxCount, counts[i]);
    }

    char first[LINE_MAX];
    // A long file name is cut to fit the buffer.
    snprintf(first, sizeof first, "REMARK CLUSTERS: %d MAXCOUNT: %d FILE: %s", clusters, maxCount, s.inName);
    if (addHdrLine(first, hdr.list) || addHdrLine(widthLine(s, t).c_str(), hdr.list) || addHdrLine("", hdr.list))
        return 1;
    const int status = wrTable(s.outName, out.get(), outVars, t.nRows, t.vars, NULL_VALUE, hdr.list);
    if (status) printf("Quorvane Error writing file %s\n", s.outName);
    return status;
}

}  // namespace vl::quorvane

int main(int argc, char **argv) { return vl::quorvane::run(argc, argv); }
