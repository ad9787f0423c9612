// bilvosta: sorts the rows of a text table by one column.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "format/rdtable.h"
#include "format/wrtable.h"

namespace vl::bilvosta {

// The order of one sort: which column, which way, by magnitude or not. It
// lives for one call of sortMatrix, so two sorts never share it.
struct SortState {
    int key;
    bool ascending;
    bool absolute;
};

struct Settings {
    const char *inName = nullptr;
    const char *outName = nullptr;
    int column = 0;
    bool ascending = true;
};

// -1 when row A goes first, 1 when row B does, 0 for equal keys.
int sTestEntry(const float *rowA, const float *rowB, const SortState &state) {
    float a = rowA[state.key], b = rowB[state.key];
    if (state.absolute) {
        a = std::fabs(a);
        b = std::fabs(b);
    }
    const int order = b > a ? -1 : (a > b ? 1 : 0);
    return state.ascending ? order : -order;
}

int sortMatrix(float *rows, int rowLength, int rowCount, int keyColumn, bool ascending, bool absolute,
               bool useQuicksort) {
    const SortState state{keyColumn, ascending, absolute};
    if (rowCount < 2) return 0;
    const size_t width = static_cast<size_t>(rowLength);
    if (useQuicksort) {
        // The keys beside the row numbers, so that the comparisons walk one
        // small array rather than the rows.
        struct Keyed {
            float key;
            int row;
        };
        std::vector<Keyed> order(static_cast<size_t>(rowCount));
        for (int i = 0; i < rowCount; i++) order[static_cast<size_t>(i)] = {rows[i * width + state.key], i};
        const SortState byKey{0, state.ascending, state.absolute};
        // A merge sort stays within the rows even when NaN keys break the order.
        std::stable_sort(order.begin(), order.end(),
                         [&](const Keyed &a, const Keyed &b) { return sTestEntry(&a.key, &b.key, byKey) < 0; });
        // The rows are moved into their places in place, one cycle of the
        // permutation at a time: place i takes the row order[i] names.
        std::vector<float> held(width);
        for (size_t i = 0; i < order.size(); i++) {
            if (order[i].row == static_cast<int>(i)) continue;
            std::copy_n(rows + i * width, width, held.begin());
            size_t j = i;
            while (order[j].row != static_cast<int>(i)) {
                const size_t from = static_cast<size_t>(order[j].row);
                std::copy_n(rows + from * width, width, rows + j * width);
                order[j].row = static_cast<int>(j);
                j = from;
            }
            std::copy_n(held.begin(), width, rows + j * width);
            order[j].row = static_cast<int>(j);
        }
        return 0;
    }
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < rowCount; i++) {
            float *first = rows + i * width;
            float *second = first + width;
            if (sTestEntry(first, second, state) > 0) {
                std::swap_ranges(first, second, second);
                swapped = true;
            }
        }
    }
    return 0;
}

int getparams(int argc, char **argv, Settings &s) {
    printf("\n");
    printf("bilvosta: Sort a text-table by column number:\n");
    printf("  %s inName outName columnNumber [DESCEND]\n", argv[0]);
    printf("\n");
    if (argc < 4) return 1;
    s.inName = argv[1];
    s.outName = argv[2];
    s.column = atoi(argv[3]);
    s.ascending = !(argc > 4 && (argv[4][0] == 'D' || argv[4][0] == 'd'));
    return 0;
}

int run(int argc, char **argv) {
    Settings s;
    if (getparams(argc, argv, s)) {
        printf("Bilvosta error extracting command arguments.\n");
        return 1;
    }
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    if (int status = rdTable(s.inName, &matrix, &nVars, &nRows, &vars, -1)) {
        printf("Bilvosta error reading table.\n");
        return status;
    }
    // A column outside the table would make the sort read past the rows.
    if (s.column < 0 || s.column >= nVars) {
        printf("Bilvosta error: bad column number %d (table has %d columns).\n", s.column, nVars);
        printf("Bilvosta error extracting command arguments.\n");
        freeTab(matrix, vars, nVars, nRows);
        return 1;
    }
    int status = sortMatrix(matrix, nVars, nRows, s.column, s.ascending, false, true);
    if (status)
        printf("Bilvosta error sorting table.\n");
    else if ((status = wrTable(s.outName, matrix, nVars, nRows, vars, -1, nullptr)))
        printf("Bilvosta error writing table.\n");
    freeTab(matrix, vars, nVars, nRows);
    return status;
}

}  // namespace vl::bilvosta

int main(int argc, char **argv) { return vl::bilvosta::run(argc, argv); }
