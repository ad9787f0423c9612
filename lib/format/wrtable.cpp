/*
 * Writes a matrix of floats as a text table and looks up, formats, changes and adds its columns in
 * memory. A TabVarInfo describes each column: a text cell holds an index into the column's
 * textList, while integer and float cells hold the value itself. CellFormat adapts a column's
 * printf format once and then prints cells, both for wrTable2, where the other two writers end,
 * and for getTabVal and fmtTabVar. Column names and formats are copies made with strDup and
 * released with strFree, so an entry must own its strings. Rows are packed without gaps, so the
 * matrix and the column list must be widened together.
 */
#include "format/wrtable.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cellprint.h"
#include "core/memory.h"
#include "core/token.h"
#include "format/directfmt.h"

namespace vl {

namespace {

// The marker of a null text cell, on the NULLSTRING line and in the cells,
// so that a written table reads back with the same nulls.
constexpr const char *NULL_TEXT = "*";
// Size of a cell buffer with its terminator, so a cell shows at most 1023 characters.
constexpr size_t CELL_MAX = 1024;

// A column's format made ready once for the many values it prints. The
// format is used only when it holds the one conversion its column type
// expects; the value is then passed in the width that conversion reads.
class CellFormat {
public:
    // A format of the wrong kind leaves the object unusable, and print then gives empty cells
    // instead of passing printf a mismatched argument.
    CellFormat(const char *format, int type) : type_(type) {
        if (tabFormatType(format) != type) return;
        usable_ = true;
        // Length modifiers are dropped, and for integers the one that matches
        // the long long passed is put back.
        fmt_ = format;
        // The last character is taken as the conversion letter. For an integer column "%5ld" has
        // its "l" erased, giving "%5d", and then becomes "%5lld".
        const size_t conv = fmt_.size() - 1;
        size_t start = conv;
        while (start > 0 && std::strchr("hlL", fmt_[start - 1])) --start;
        fmt_.erase(start, conv - start);
        if (type == TAB_INT) fmt_.insert(fmt_.size() - 1, "ll");
        // Widths and precisions beyond what a cell can hold are held to it.
        holdCellFields(fmt_, CELL_MAX - 1);
        // Built last, from the finished fmt_, so that the direct path and the printInCell path
        // follow the same format.
        direct_ = DirectFormat(fmt_, type == TAB_INT     ? DirectFormat::INTEGER
                                     : type == TAB_FLOAT ? DirectFormat::REAL
                                                         : DirectFormat::TEXT);
    }

    // The value as text in a buffer of CELL_MAX characters; its length.
    size_t print(char *cell, double number, const char *text) const {
        // Callers copy as many characters as the returned length says, so it must match what was
        // put in the cell. Zero means an empty cell.
        cell[0] = '\0';
        if (!usable_) return 0;
        if (direct_.usable()) {
            long n = -1;
            if (type_ == TAB_INT)
                n = direct_.put(cell, CELL_MAX, static_cast<long long>(number));
            else if (type_ == TAB_FLOAT)
                n = direct_.put(cell, CELL_MAX, number);
            else
                n = direct_.put(cell, CELL_MAX, text);
            // A negative length means the direct path did not produce the cell; the general one
            // below then prints it from the start.
            if (n >= 0) return static_cast<size_t>(n);
        }
        int n = 0;
        if (type_ == TAB_INT)
            n = printInCell(cell, CELL_MAX, fmt_.c_str(), static_cast<long long>(number));
        else if (type_ == TAB_FLOAT)
            n = printInCell(cell, CELL_MAX, fmt_.c_str(), number);
        else
            n = printInCell(cell, CELL_MAX, fmt_.c_str(), text);
        return n < 0 ? 0 : static_cast<size_t>(n);
    }

private:
    int type_;
    bool usable_ = false;
    // The adapted format, filled only when usable_ is true.
    std::string fmt_;
    DirectFormat direct_;
};

// Prepares the format anew for one cell. wrTable2 keeps a CellFormat per column instead, to avoid
// this cost for each value.
std::string printCell(const char *format, int type, double number, const char *text) {
    char cell[CELL_MAX];
    const size_t n = CellFormat(format, type).print(cell, number, text);
    return std::string(cell, n);
}

// An integer cell as the processor truncates it: NaN and values outside the
// int range give the most negative int (a plain conversion of those is
// undefined).
int cellInt(double cell) {
    constexpr double limit = 2147483648.0;
    // NaN fails both comparisons, so the negated test catches it. -2147483648.0 passes and
    // 2147483648.0 does not; values in range lose their fraction, so -1.9 gives -1.
    if (!(cell < limit && cell >= -limit)) return INT32_MIN;
    return static_cast<int>(cell);
}

// Sets code even when it returns false, so that the caller can report it. With textCount 3 the
// valid codes are 0 to 2, and a cell of 2.7 gives code 2.
bool textCodeInRange(const TabVarInfo &var, float cell, int &code) {
    code = cellInt(cell);
    return code >= 0 && code < var.textCount;
}

void appendJoined(std::string &line, const std::string &item, bool first) {
    if (!first) line += ' ';
    line += item;
}

// Finds the first line of the form "DATA name ...", ignoring case. The list ends in a node whose
// next is null, and that node's text is not looked at.
const TabHdrLine *findData(const TabHdrLine *list, const char *name) {
    if (list == nullptr || name == nullptr) return nullptr;
    for (; list && list->next; list = list->next) {
        const char *line = list->text;
        if (line == nullptr || cntToken(line) < 2) continue;
        if (strcasecmp(getToken(1, line), "DATA") != 0) continue;
        if (strcasecmp(getToken(2, line), name) == 0) return list;
    }
    return nullptr;
}

}  // namespace

// Returns 0 on success and 1 on trouble. A bad format or text code is reported but the rows are
// still written, so a result of 1 does not mean that there is no output; an unknown column type
// ends the writing at once.
int wrTable2(const char *path, const float *matrix, int nVars, int nRows, const TabVarInfo *vars, int nullValue,
             const TabHdrLine *hdrList, int filterFlag, int filterColumn) {
    // A column that is not in the table (a name that getTabVar did not find
    // gives -1) must not make the filter read outside the rows.
    if (filterFlag && nRows > 0 && (filterColumn < 0 || filterColumn >= nVars)) {
        std::fprintf(stderr, "WrTable Error: bad filter column %d.\n", filterColumn);
        return 1;
    }
    // A path of "-" means standard output, which is flushed but not closed, since the rest of the
    // program may still use it.
    const bool toStdout = std::strcmp(path, "-") == 0;
    std::FILE *out = toStdout ? stdout : std::fopen(path, "w");
    if (out == nullptr) {
        std::fprintf(stderr, "File open error: %s\n", path);
        return 1;
    }

    for (const TabHdrLine *node = hdrList; node && node->next; node = node->next)
        std::fprintf(out, "%s\n", node->text ? node->text : "");

    std::string varsLine = "VARS   ", formatLine = "FORMAT ", tolLine = "TOLERANCE ";
    bool anyTolerance = false;
    for (int i = 0; i < nVars; ++i) {
        appendJoined(varsLine, vars[i].name ? vars[i].name : "", i == 0);
        std::string format = vars[i].format ? vars[i].format : "";
        if (format.size() > 1023) format.resize(1023);
        // Names and formats are separated by spaces on their lines, so a space inside a format
        // would split it in two: "% 5d" is listed as "%_5d". Only this copy changes; the cells are
        // printed with the original format.
        for (char &c : format)
            if (c == ' ') c = '_';
        appendJoined(formatLine, format, i == 0);
        char tol[64];
        std::snprintf(tol, sizeof tol, "%5.2f", static_cast<double>(vars[i].tolerance));
        appendJoined(tolLine, tol, i == 0);
        // The TOLERANCE line is left out when every tolerance is zero.
        if (vars[i].tolerance != 0.0f) anyTolerance = true;
    }
    std::fprintf(out, "%s\n%s\n", varsLine.c_str(), formatLine.c_str());
    if (anyTolerance) std::fprintf(out, "%s\n", tolLine.c_str());
    std::fprintf(out, "\nNULLVALUE %d\nNULLSTRING %s\n\n", nullValue, NULL_TEXT);

    // A format that is not the one conversion of its column's type would
    // print nothing (or worse); say so once per column.
    int result = 0;
    for (int j = 0; j < nVars; ++j) {
        // Type 0 passes unchecked because it prints nothing; other types outside this range are
        // caught in the row loop.
        if (vars[j].type >= TAB_TEXT && vars[j].type <= TAB_FLOAT && tabFormatType(vars[j].format) != vars[j].type) {
            std::fprintf(stderr, "WrTable Error: bad format %s\nColumn %d\n", vars[j].format ? vars[j].format : "",
                         j + 1);
            result = 1;
        }
    }
    std::vector<CellFormat> formats;
    // One entry per column, in column order, because the row loop finds a cell's format by its
    // column index.
    formats.reserve(static_cast<size_t>(nVars));
    for (int j = 0; j < nVars; ++j) formats.emplace_back(vars[j].format, vars[j].type);
    std::string line;
    char cell[CELL_MAX];
    for (int i = 0; i < nRows; ++i) {
        // Widened before multiplying, so that the offset of a late row in a large table is not
        // computed in int.
        const float *row = matrix + static_cast<long>(i) * nVars;
        // Only negative filter values drop a row; zero and NaN keep it.
        if (filterFlag && row[filterColumn] < 0.0f) continue;
        line.clear();
        for (int j = 0; j < nVars; ++j) {
            const TabVarInfo &var = vars[j];
            const CellFormat &format = formats[static_cast<size_t>(j)];
            size_t n = 0;
            switch (var.type) {
            // A type 0 column prints an empty cell but keeps its separating space.
            case 0: break;
            case TAB_TEXT: {
                int code = 0;
                // Tested before the code range, since a null value such as -1 is no valid code and
                // would be reported as bad text. Numeric columns need no such test: they print the
                // null value as a number, and the NULLVALUE line tells readers which one it is.
                if (row[j] == static_cast<float>(nullValue))
                    n = format.print(cell, 0, NULL_TEXT);
                else if (textCodeInRange(var, row[j], code))
                    n = format.print(cell, 0, var.textList[code]);
                else {
                    std::fprintf(stderr, "WrTable Error: bad text.\nEntry %d, ID %d\n", i, code);
                    // The cell stays empty and the row is still written.
                    result = 1;
                }
                break;
            }
            case TAB_INT: n = format.print(cell, cellInt(row[j]), nullptr); break;
            case TAB_FLOAT: n = format.print(cell, row[j], nullptr); break;
            default:
                std::fprintf(stderr, "WrTable Error: bad type.\nEntry %d, %d\n", i, var.type);
                // Rows already written stay in the output. This point is reached only while
                // writing a row, so a table without rows does not report the type.
                if (!toStdout)
                    std::fclose(out);
                else
                    std::fflush(out);
                return 1;
            }
            if (j > 0) line += ' ';
            line.append(cell, n);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
    if (toStdout)
        std::fflush(out);
    else if (std::fclose(out) != 0)
        result = 1;
    return result;
}

int wrTable(const char *path, const float *matrix, int nVars, int nRows, const TabVarInfo *vars, int nullValue,
            const TabHdrLine *hdrList) {
    // With the filter flag 0 the column number is not used.
    return wrTable2(path, matrix, nVars, nRows, vars, nullValue, hdrList, 0, 0);
}

// Makes a temporary list of float columns that share one format and tolerance, named by prefix and
// number from 1: prefix "X" with three columns gives X1, X2 and X3. The list is freed before
// returning, whether or not the writing worked.
int wrTableN(const char *path, const float *matrix, int nVars, int nRows, const char *prefix, const char *format,
             double tolerance, int nullValue, const TabHdrLine *hdrList) {
    auto vars = static_cast<TabVarInfo *>(voidMalloc64("table", nVars * static_cast<int64_t>(sizeof(TabVarInfo))));
    if (vars == nullptr) {
        std::fprintf(stderr, "WrTableN Error allocating variable info.\n");
        return 1;
    }
    // Counts the entries that the cleanup loop must free; those beyond it are uninitialized memory
    // and must not be touched.
    int made = 0;
    int result = 0;
    for (; made < nVars; ++made) {
        std::string name = std::string(prefix ? prefix : "") + std::to_string(made + 1);
        vars[made] = TabVarInfo{TAB_FLOAT, static_cast<float>(tolerance), strDup(name.c_str()), nullptr, 0, nullptr};
        if (vars[made].name == nullptr) {
            std::fprintf(stderr, "WrTableN Error allocating variable name.\n");
            result = 1;
            break;
        }
        vars[made].format = strDup(format);
        if (vars[made].format == nullptr) {
            std::fprintf(stderr, "WrTableN Error allocating variable format.\n");
            // This entry already owns its name, so it is counted to have the name freed.
            ++made;
            result = 1;
            break;
        }
    }
    if (result == 0) result = wrTable2(path, matrix, nVars, nRows, vars, nullValue, hdrList, 0, 0);
    for (int i = 0; i < made; ++i) {
        strFree(vars[i].name);
        strFree(vars[i].format);
    }
    // The size passed here repeats the one given at allocation; change both together.
    unAlloc64("table", vars, nVars * static_cast<int64_t>(sizeof(TabVarInfo)));
    return result;
}

// Searches from the end, so of several columns with the same name the last one wins. Case is
// ignored and names are compared over their first 1023 characters; -1 means not found.
int getTabVar(const TabVarInfo *vars, int nVars, const char *name) {
    if (name == nullptr) return -1;
    const std::string wanted(name, strnlen(name, 1023));
    for (int i = nVars - 1; i >= 0; --i) {
        if (vars[i].name == nullptr) continue;
        const std::string have(vars[i].name, strnlen(vars[i].name, 1023));
        if (strcasecmp(have.c_str(), wanted.c_str()) == 0) return i;
    }
    return -1;
}

int getTabVal(const float *row, const TabVarInfo *vars, int column, char *text) {
    const TabVarInfo &var = vars[column];
    const float cell = row[column];
    std::string out;
    int code = 0;
    switch (var.type) {
    case TAB_TEXT:
        out = printCell(var.format, TAB_TEXT, 0, textCodeInRange(var, cell, code) ? var.textList[code] : "???");
        break;
    case TAB_INT: out = printCell(var.format, TAB_INT, cellInt(cell), nullptr); break;
    case TAB_FLOAT: out = printCell(var.format, TAB_FLOAT, cell, nullptr); break;
    default: out = "???"; break;
    }
    std::memcpy(text, out.c_str(), out.size() + 1);
    return 0;
}

// Works like getTabVal on a single value, but a bad text code or unknown type gives a plain
// "(Null)" that does not pass through the column's format. The buffer needs the same room.
int fmtTabVar(const TabVarInfo *var, const float *value, char *text) {
    std::string out = "(Null)";
    int code = 0;
    if (var->type == TAB_TEXT && textCodeInRange(*var, *value, code))
        out = printCell(var->format, TAB_TEXT, 0, var->textList[code]);
    else if (var->type == TAB_INT)
        out = printCell(var->format, TAB_INT, cellInt(*value), nullptr);
    else if (var->type == TAB_FLOAT)
        out = printCell(var->format, TAB_FLOAT, *value, nullptr);
    std::memcpy(text, out.c_str(), out.size() + 1);
    return 0;
}

int setTabVal(float *row, TabVarInfo *vars, int column, const char *text) {
    TabVarInfo &var = vars[column];
    if (var.type == TAB_FLOAT) {
        // Numeric cells are overwritten before badToken is returned, so a failed parse does not
        // keep the old value.
        row[column] = getTokenR(1, text);
        return badToken;
    }
    if (var.type == TAB_INT) {
        // Cells are floats, which hold every integer only up to 16777216: 16777217 is stored as
        // 16777216.
        row[column] = static_cast<float>(getTokenI(1, text));
        return badToken;
    }
    int error = 0;
    // mapText gets the addresses of the list and its count and can change both, so do not hold on
    // to textList across this call. On an error the cell keeps its old value.
    int code = mapText(text, &var.textList, &var.textCount, &error);
    if (!error) row[column] = static_cast<float>(code);
    return error;
}

// The value starts at the third token, after DATA and the name. Null means that no line has this
// name.
const char *getTabData(const TabHdrLine *hdrList, const char *name) {
    const TabHdrLine *node = findData(hdrList, name);
    return node ? rightToken(3, node->text) : nullptr;
}

// A missing name and a value that is not a number both give 0; call getTabData to tell them apart.
float getTabDataR(const TabHdrLine *hdrList, const char *name) {
    const char *value = getTabData(hdrList, name);
    return value ? static_cast<float>(std::atof(value)) : 0.0f;
}

int getTabDataI(const TabHdrLine *hdrList, const char *name) {
    const char *value = getTabData(hdrList, name);
    // Reading stops at the first character that is not a decimal digit, so "12.7" gives 12.
    return value ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0;
}

// Appends one column to the list. *vars is replaced as soon as the memory has grown, because the
// old pointer may be gone, but *nVars rises only when the entry is complete, so after a failure
// the caller's list is still valid at its old length.
int Sallovin(TabVarInfo **vars, int *nVars, const char *name, const char *format, int type, double tolerance) {
    const int n = *nVars;
    auto grown =
        static_cast<TabVarInfo *>(voidReMalloc64("table", *vars, (n + 1) * static_cast<int64_t>(sizeof(TabVarInfo)),
                                                 *vars ? n * static_cast<int64_t>(sizeof(TabVarInfo)) : 0));
    if (grown == nullptr) {
        std::fprintf(stderr, "Error reallocating table variables.\n");
        return 1;
    }
    *vars = grown;
    TabVarInfo &var = grown[n];
    // The column starts without texts, so no text code is in range until some are mapped.
    var = TabVarInfo{type, static_cast<float>(tolerance), strDup(name), nullptr, 0, nullptr};
    if (var.name == nullptr) {
        std::fprintf(stderr, "Sallovin Error reallocating variable name.\n");
        return 1;
    }
    var.format = strDup(format);
    if (var.format == nullptr) {
        std::fprintf(stderr, "Sallovin Error reallocating variable format.\n");
        strFree(var.name);
        var.name = nullptr;
        return 1;
    }
    *nVars = n + 1;
    return 0;
}

// Widens each row by added zeroed columns. nVars comes by value, so the caller must raise its own
// count to match.
int addMatVar(float **matrix, int nRows, int nVars, int added) {
    if (added <= 0) return 0;
    const int64_t wide = int64_t{nVars} + added;
    auto grown = static_cast<float *>(
        voidReMalloc64("table", *matrix, nRows * wide * static_cast<int64_t>(sizeof(float)),
                       *matrix ? int64_t{nRows} * nVars * static_cast<int64_t>(sizeof(float)) : 0));
    if (grown == nullptr) return 1;  // the old matrix stays the caller's, intact
    // Rows move from last to first because each one lands further on. With two rows of 2 columns
    // and 1 added, row 1 moves from offset 2 to 3; going forwards, the zero for row 0 at offset 2
    // would destroy row 1's first value.
    for (int64_t i = nRows - 1; i >= 0; --i) {
        // Old and new places of a row can overlap, hence memmove.
        std::memmove(grown + i * wide, grown + i * nVars, static_cast<size_t>(nVars) * sizeof(float));
        for (int64_t k = nVars; k < wide; ++k) grown[i * wide + k] = 0.0f;
    }
    *matrix = grown;
    return 0;
}

// The old strings are freed before the new ones are copied, so name and format must not point into
// var itself. The column's text list is left as it is.
int chTabVar(TabVarInfo *var, const char *name, const char *format, int type, double tolerance) {
    strFree(var->name);
    var->name = strDup(name);
    strFree(var->format);
    var->format = strDup(format);
    var->type = type;
    var->tolerance = static_cast<float>(tolerance);
    // Checked only after every field is set, so that on failure each string is either a new copy
    // or null, not a freed pointer.
    if (var->name == nullptr) {
        std::fprintf(stderr, "ChTabVar Error allocating NAME.\n");
        return 1;
    }
    if (var->format == nullptr) {
        std::fprintf(stderr, "ChTabVar Error allocating FMT.\n");
        return 1;
    }
    return 0;
}

}  // namespace vl
