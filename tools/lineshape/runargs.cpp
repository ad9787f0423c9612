// Command-line and input pieces shared by the lineshape programs.
#include "tools/lineshape/runargs.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/stralloc.h"
#include "format/fdataio.h"
#include "format/wrtable.h"

namespace vl {

namespace {

// Turns command words, file lists and a peak table into the settings, data set and checked values
// that a lineshape run works on. readModelFlags has to come before openData, because the axis
// count it stores in the model decides how many axis sizes are requested from the data header.
// openData then copies those sizes back into the model. The DataSet borrows its file pointers from
// DataNames, so that object must outlive it and stay unchanged meanwhile.
constexpr double kMaxHalfWidth = 1.0e7;

}  // namespace

// Handles -mod first because the number of -w words is checked against the axis count it sets;
// without -mod the caller's count applies. Half-widths not given on the command line keep the
// caller's values.
int readModelFlags(int argc, char **argv, const char *prog, LineshapeModel &model, float *halfWidths) {
    int count = 0;
    if (const char *const *words = ptrListArg(argc, argv, "-mod", &count); words && count > 0) {
        if (count > MAXDIM) {
            std::printf("Ferrovat Error: -mod Exceeded MAXDIM.\n");
            return 1;
        }
        model.dimCount = count;
        for (int d = 0; d < count; ++d) model.modelList[d] = getModTypeND(words[d]);
    }
    if (const char *const *words = ptrListArg(argc, argv, "-w", &count); words) {
        if (count > model.dimCount) {
            std::printf("%s Error: -w Exceeded NDIM.\n", prog);
            return 1;
        }
        for (int d = 0; d < count; ++d) {
            // Half-widths bound the regions read and are printed as integers:
            // a negative, undefined or astronomically large one is refused.
            const double w = std::atof(words[d]);
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // refused too.
            if (!(w >= 0.0 && w <= kMaxHalfWidth)) {
                std::printf("%s Error: bad -w value %s.\n", prog, words[d]);
                return 1;
            }
            halfWidths[d] = static_cast<float>(w);
        }
    }
    return 0;
}

int readVerbose(int argc, char **argv) {
    int level = 0;
    if (const int at = flagLoc(argc, argv, "-verb"); at > 0) {
        level = 1;
        // A following word counts as the level unless it is itself a flag: "-verb 3" gives 3,
        // while "-verb" before another flag stays at 1.
        if (at + 1 < argc && !isFlag(argv[at + 1])) level = std::atoi(getNthArg(argc, argv, at + 1));
    }
    // Tested last, so -noverb wins wherever it stands on the line.
    if (flagLoc(argc, argv, "-noverb") > 0) level = 0;
    return level;
}

bool flagOn(int argc, char **argv, const char *flag, const char *negation, bool otherwise) {
    const bool on = flagLoc(argc, argv, flag) > 0;
    const bool off = negation && flagLoc(argc, argv, negation) > 0;
    // The negation beats both the flag and the default. With neither present the result is
    // otherwise, and a null negation means the flag cannot be switched off.
    if (off) return false;
    return on || otherwise;
}

// The pointers lead into the strings' own storage, so they must be rebuilt after any change to
// names_. The closing null ends the list but is not part of count().
void DataNames::index() {
    ptrs_.clear();
    for (std::string &name : names_) ptrs_.push_back(name.data());
    ptrs_.push_back(nullptr);
}

void DataNames::single(const std::string &name) {
    names_ = {name};
    index();
}

int DataNames::readList(const char *listName) {
    int count = 0, error = 0;
    TextLineList lines = rdText(listName, &count, &error);
    // A failed read leaves the previous names in place, and -1 stands in when no list came back
    // but the error code is 0.
    if (!lines) return error ? error : -1;
    names_.clear();
    for (int i = 0; i < count; ++i)
        if (lines[i][0]) names_.emplace_back(lines[i]);
    freeText(lines);
    // Indexing waits until the last name is in, since growth of the vector can move the strings
    // and leave earlier pointers dangling.
    index();
    // Empty lines were dropped above, so a list holding nothing else ends here with 1.
    return names_.empty() ? 1 : 0;
}

int openData(const char *prog, FILE *messages, const std::string &listName, const std::string &dataName,
             DataNames &files, DataSet &data, LineshapeModel &model) {
    if (!listName.empty()) {
        if (int status = files.readList(listName.c_str()); status != 0) {
            std::fprintf(messages, "%s Error reading list %s\n", prog, listName.c_str());
            return status;
        }
    } else {
        files.single(dataName);
    }
    data.files = files.list();
    data.fileCount = files.count();
    // Must be set before the header call, which receives the axis count as an argument.
    data.dimCount = model.dimCount;
    int quad = 0;
    if (int status = getNMRsizeND(data.files, data.fileCount, data.sizeList, data.dimCount, &data.specDimCount, &quad);
        status != 0) {
        std::fprintf(messages, "%s Error reading header in %s\n", prog, files.first());
        return status;
    }
    std::copy(data.sizeList, data.sizeList + MAXDIM, model.sizeList);
    return 0;
}

PeakTableData::~PeakTableData() {
    // A table that was never read has both pointers null and needs no freeing.
    if (matrix || vars) freeTab(matrix, vars, nVars, nRows);
}

int PeakTableData::read(const char *path, bool allowEmpty) {
    return rdTable2(path, &matrix, &nVars, &nRows, &vars, nullptr, -666, allowEmpty ? 1 : 0, 1);
}

namespace {

// The first row of a column whose value fails the test, or -1.
template <typename Test>
int firstFailing(const PeakTableData &t, int col, Test test) {
    for (int r = 0; r < t.nRows; ++r)
        if (!test(t.row(r)[col])) return r;
    return -1;
}

}  // namespace

// Stops at the first bad value and prints its row counted from 1. Nulls were read as -666, which
// is finite, so they pass.
bool PeakTableData::valuesFinite(const char *program, const char *path, const std::vector<int> &columns,
                                 FILE *out) const {
    for (int col : columns) {
        if (col < 0 || col >= nVars) continue;
        if (const int r = firstFailing(*this, col, [](float v) { return std::isfinite(v); }); r >= 0) {
            std::fprintf(out, "%s Error: table %s, row %d: %s value %g is not a finite number.\n", program, path, r + 1,
                         vars[col].name, static_cast<double>(row(r)[col]));
            return false;
        }
    }
    return true;
}

// Tests range alone. NaN fails both comparisons and is reported, while 2147483648 is excluded
// because it is one more than the largest int.
bool PeakTableData::valuesFitInt(const char *program, const char *path, const std::vector<int> &columns,
                                 FILE *out) const {
    // Every float in [-2^31, 2^31) converts to an int.
    const auto fits = [](float v) { return v >= -2147483648.0f && v < 2147483648.0f; };
    for (int col : columns) {
        if (col < 0 || col >= nVars) continue;
        if (const int r = firstFailing(*this, col, fits); r >= 0) {
            std::fprintf(out, "%s Error: table %s, row %d: %s value %g is out of range.\n", program, path, r + 1,
                         vars[col].name, static_cast<double>(row(r)[col]));
            return false;
        }
    }
    return true;
}

bool namesWindowList(const std::string &apod) { return !apod.empty() && strcasecmp(apod.c_str(), "None") != 0; }

}  // namespace vl
