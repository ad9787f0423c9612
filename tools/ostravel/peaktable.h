// The peak table of a simulation: the columns that drive each simulated
// axis, found by name from the axis's table letter.
#pragma once

#include <string>
#include <vector>

#include "format/rdtable.h"
#include "options.h"

namespace vl::ostravel {

constexpr int kMaxJ = 4;

// Column indices (-1: none) of one simulated axis.
struct AxisColumns {
    int position = -1, width = -1, p0 = -1, p1 = -1;
    int cosJ[kMaxJ] = {-1, -1, -1, -1};
    int sinJ[kMaxJ] = {-1, -1, -1, -1};
};

// Each lookup stores one index per letter and stops at the first missing
// column (its index -1); the result is the number found before it.
int getPosList(int *indices, int count, const TabVarInfo *vars, int nVars, const char *letters);
int getParmList(int *indices, int count, const TabVarInfo *vars, int nVars, const char *letters, const char *suffix);
int getLWList(int *indices, int count, const TabVarInfo *vars, int nVars, const char *letters);

struct PeakTable {
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    int height = -1, heightScale = -1;
    AxisColumns axis[kMaxAxes];

    PeakTable() = default;
    PeakTable(const PeakTable &) = delete;
    PeakTable &operator=(const PeakTable &) = delete;
    ~PeakTable() { freeTab(matrix, vars, nVars, nRows); }

    float at(int row, int column) const { return column < 0 ? 0.0f : matrix[row * nVars + column]; }
    std::string name(int column) const { return column < 0 ? "None" : vars[column].name; }
};

// Reads the table and finds its columns; 0, or a status after the message.
int readPeakTable(const Options &o, PeakTable *t);

// The column listing of verbose mode, on standard error.
void listColumns(const Options &o, const PeakTable &t);

}  // namespace vl::ostravel
