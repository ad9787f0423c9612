// Command-line pieces that the lineshape fitter and the simulator share: the
// profile list and box half-widths, the list of data files, and the peak
// table with its parameter columns.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "format/wrtable.h"
#include "tools/lineshape/model.h"
#include "tools/lineshape/region.h"

namespace vl {

// -mod (profile names, setting the axis count) and -w (half-widths of the
// first axes). prog names the program in the -w message.
int readModelFlags(int argc, char **argv, const char *prog, LineshapeModel &model, float *halfWidths);

// -verb with an optional level: 1 when no number follows; -noverb gives 0.
int readVerbose(int argc, char **argv);

// Whether a flag is on: present and its negation absent.
bool flagOn(int argc, char **argv, const char *flag, const char *negation, bool otherwise);

// The data files of a run: one name, or the lines of a list file.
class DataNames {
public:
    void single(const std::string &name);
    int readList(const char *listName);  // rdText's status on failure
    char *const *list() const { return ptrs_.data(); }
    int count() const { return static_cast<int>(names_.size()); }
    const char *first() const { return names_.empty() ? "" : names_[0].c_str(); }

private:
    void index();
    std::vector<std::string> names_;
    std::vector<char *> ptrs_;
};

// Reads the data names (-list file or -data name) and the sizes of the data
// from the first file into the data set and the model; 0, or the failing
// step's status after a message that names the program on `messages`.
int openData(const char *prog, FILE *messages, const std::string &listName, const std::string &dataName,
             DataNames &files, DataSet &data, LineshapeModel &model);

// A peak table in memory; freed with the object.
struct PeakTableData {
    float *matrix = nullptr;
    int nVars = 0;
    int nRows = 0;
    TabVarInfo *vars = nullptr;
    PeakTableData() = default;
    PeakTableData(const PeakTableData &) = delete;
    PeakTableData &operator=(const PeakTableData &) = delete;
    ~PeakTableData();
    // Null entries read as -666; allowEmpty accepts a table without rows.
    int read(const char *path, bool allowEmpty = false);
    float *row(int r) const { return matrix + static_cast<long>(r) * nVars; }
    int column(const std::string &name) const { return getTabVar(vars, nVars, name.c_str()); }
    // Whether every row holds a finite number in each column given, or (for
    // identifiers such as INDEX and CLUSTID) a whole number that fits an int;
    // otherwise prints "<program> Error: ..." naming the table, row and column
    // on the stream and gives false. Negative columns (absent) are skipped.
    bool valuesFinite(const char *program, const char *path, const std::vector<int> &columns, FILE *out) const;
    bool valuesFitInt(const char *program, const char *path, const std::vector<int> &columns, FILE *out) const;
};

// Header lines of an output table; the list frees itself.
struct HeaderLines {
    TabHdrLine *list = hdrInit();
    HeaderLines() = default;
    HeaderLines(const HeaderLines &) = delete;
    HeaderLines &operator=(const HeaderLines &) = delete;
    ~HeaderLines() { freeHdr(list); }
    void add(const std::string &line) { addHdrLine(line.c_str(), list); }
};

// printf into a string (at most 4095 characters).
template <typename... Args>
std::string textf(const char *fmt, Args... args) {
    char text[4096];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// Whether the -apod value names a list ("None" in any case and "" do not).
bool namesWindowList(const std::string &apod);

}  // namespace vl
