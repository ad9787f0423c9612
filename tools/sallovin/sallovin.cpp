// sallovin: writes a text table with one new column inserted, filled with a
// generated numeric series (optionally with Gaussian noise) or a constant
// text.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/cellprint.h"
#include "core/cmndargs.h"
#include "core/stralloc.h"
#include "core/token.h"
#include "format/rdtable.h"
#include "numeric/reorder.h"

namespace vl::sallovin {

constexpr size_t CELL_SIZE = 1024;

struct Settings {
    std::string inName;
    std::string varName;
    std::string format = "%7.4f";
    std::string cellFormat;  // the format with its fields held to a cell
    std::string text;
    int column = 0;
    double start = 0.0;
    double step = 0.0;
    double noise = 0.0;
    int seed = 54321;
    bool isText = false;
};

void showUsage(const char *program, const Settings &s) {
    fprintf(stderr, "Create a New Variable in a Data Table.\n");
    fprintf(stderr, "  %s -in inName -var varName\n", program);
    fprintf(stderr, "Optional:\n");
    fprintf(stderr, "  -fmt   format          [%s]\n", s.format.c_str());
    fprintf(stderr, "  -col   column          [0]\n");
    fprintf(stderr, "Parameters for a Numerical Variable:\n");
    fprintf(stderr, "  -start startVal        [0.0]\n");
    fprintf(stderr, "  -step  stepVal         [0.0]\n");
    fprintf(stderr, "  -noise noiseStdDev     [0.0]\n");
    fprintf(stderr, "  -rand  randomSeed      [54321]\n");
    fprintf(stderr, "Parameters for a Text Variable:\n");
    fprintf(stderr, "  -text  textValue       [None]\n");
}

// The format is handed to printf with one argument: a double for a numeric
// column, a text for a text column. Only one plain conversion of that kind
// is taken (no length modifier that would make printf read another type).
bool formatFits(const std::string &format, bool isText) {
    const int type = tabFormatType(format.c_str());
    if (type != (isText ? TAB_TEXT : TAB_FLOAT)) return false;
    const size_t at = format.rfind('%');
    return format.find_first_of("hlL", at) == std::string::npos;
}

int getparams(int argc, char **argv, Settings &s) {
    if (argc < 2 || flagLoc(argc, argv, "-help")) {
        showUsage(argv[0], s);
        return 1;
    }
    const char *value = nullptr;
    if (ptrArgD(argc, argv, "-in", &value)) s.inName = value;
    if (ptrArgD(argc, argv, "-var", &value)) s.varName = value;
    if (ptrArgD(argc, argv, "-fmt", &value)) s.format = value;
    intArgD(argc, argv, "-col", &s.column);
    dblArgD(argc, argv, "-start", &s.start);
    dblArgD(argc, argv, "-step", &s.step);
    dblArgD(argc, argv, "-noise", &s.noise);
    intArgD(argc, argv, "-rand", &s.seed);
    s.isText = !s.format.empty() && s.format.back() == 's';
    s.text = s.isText ? "None" : "";
    if (ptrArgD(argc, argv, "-text", &value)) s.text = value;
    if (s.inName.empty() || s.varName.empty()) return 1;
    if (!formatFits(s.format, s.isText)) {
        printf("Sallovin Error: format %s is not one %s conversion.\n", s.format.c_str(),
               s.isText ? "text" : "floating-point");
        return 1;
    }
    if (s.column < 0) {
        printf("Sallovin Error: bad column %d.\n", s.column);
        return 1;
    }
    s.cellFormat = s.format;
    holdCellFields(s.cellFormat, CELL_SIZE - 1);
    return 0;
}

// The new cell of the next data line.
std::string nextValue(const Settings &s, double &current) {
    char cell[CELL_SIZE];
    if (s.isText) {
        printInCell(cell, sizeof cell, s.cellFormat.c_str(), s.text.c_str());
        return cell;
    }
    double value = current;
    if (s.noise != 0.0) value += s.noise * gaussRand();
    current += s.step;
    printInCell(cell, sizeof cell, s.cellFormat.c_str(), value);
    return cell;
}

// The line with `inserted` placed after its first `keep` words.
std::string insertWord(const char *line, int keep, const std::string &inserted) {
    std::string out = leftToken(keep, line);
    out += ' ';
    out += inserted;
    out += ' ';
    out += rightToken(keep + 1, line);
    out += '\n';
    return out;
}

int run(int argc, char **argv) {
    Settings s;
    if (getparams(argc, argv, s)) {
        printf("Sallovin Error extracting command arguments.\n");
        return 1;
    }
    srandom(static_cast<unsigned>(s.seed));
    FILE *in = fopen(s.inName.c_str(), "r");
    if (!in) {
        printf("Sallovin Error opening file %s\n", s.inName.c_str());
        return 1;
    }
    double current = s.start;
    const int k = s.column;
    bool readFailed = false;
    // Memory that runs short for the copy of a line fails the read as a line
    // that cannot be held does.
    try {
        LineReader reader;
        while (const char *line = reader.next(in)) {
            std::string out;
            if (cntToken(line) < 1)
                out = "\n";
            else if (isDataLine(line))
                out = insertWord(line, k, nextValue(s, current));
            else if (strcmp(getToken(1, line), "FORMAT") == 0)
                out = insertWord(line, k + 1, s.format);
            else if (strcmp(getToken(1, line), "VARS") == 0)
                out = insertWord(line, k + 1, s.varName);
            else
                out = line;
            fputs(out.c_str(), stdout);
        }
        readFailed = reader.failed();
    } catch (const std::bad_alloc &) {
        readFailed = true;
    }
    freeToken();
    fclose(in);
    if (readFailed) {
        fprintf(stderr, "Sallovin Error reading file %s\n", s.inName.c_str());
        return 1;
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "Sallovin Error writing output.\n");
        return 1;
    }
    return 0;
}

}  // namespace vl::sallovin

int main(int argc, char **argv) { return vl::sallovin::run(argc, argv); }
