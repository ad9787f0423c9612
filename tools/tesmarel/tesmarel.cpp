// tesmarel: principal component analysis of chosen columns of a text table.
// Writes the scores of every row (beside chosen columns of the input) and
// the loadings of every column as two text tables, with the column means
// and deviations and the variance each component explains.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/memory.h"
#include "core/stralloc.h"
#include "format/rdtable.h"
#include "format/wrtable.h"
#include "pcavec.h"

namespace vl::tesmarel {

// Marks a missing value. The number is exactly representable as a float, so fixNulls can test for
// it with plain equality.
constexpr float NULL_VALUE = -666666.0f;

// The words of a column-list option, as given; absent when the option is.
using WordList = std::optional<std::vector<std::string>>;

struct Settings {
    std::string inName = "test.tab";
    std::string scoName = "score.tab";
    std::string loaName = "load.tab";
    WordList xWords, skipWords, keepWords;
    int numComp = 1;
    bool center = false;
    bool scale = false;
};

// The input table, row by row with nVars values to a row, so value (i, j) sits at i * nVars + j.
// It owns what rdTable hands over and releases it on every return from run; a copy would release
// the same memory twice, hence no copying.
struct Table {
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0;
    int nRows = 0;

    Table() = default;
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;
    ~Table() { freeTab(matrix, vars, nVars, nRows); }
};

// An output file, removed again unless the run gets as far as closing it.
class OutFile {
public:
    OutFile() = default;
    OutFile(const OutFile &) = delete;
    OutFile &operator=(const OutFile &) = delete;
    ~OutFile() {
        // A null stream means the file was never opened or close() has already dealt with it, so a
        // finished file is not removed here.
        if (!stream_) return;
        fclose(stream_);
        remove(path_.c_str());
    }
    bool open(const std::string &path) {
        path_ = path;
        stream_ = fopen(path.c_str(), "w");
        return stream_ != nullptr;
    }
    FILE *get() const { return stream_; }
    // False when anything written failed to reach the file.
    bool close() {
        const bool ok = !ferror(stream_) && fclose(stream_) == 0;
        if (!ok) remove(path_.c_str());
        stream_ = nullptr;
        return ok;
    }

private:
    FILE *stream_ = nullptr;
    std::string path_;
};

void showUsage() {
    printf("\n");
    printf("Principal Component Analysis (PCA) of a Table:\n");
    printf(" -in      inName  [test.tab]   Input Table Name.\n");
    printf(" -score   scoName [score.tab]  Score Table Output.\n");
    printf(" -load    loaName [load.tab]   Loading Table Output.\n");
    printf("Input and Output Variables, by Name or Column Number;\n");
    printf("Use Keywords 'All' or 'None' to Select All or No Columns:\n");
    printf(" -x       xList   [All]        Input Variables to Use.\n");
    printf(" -nox     xList   [None]       Input Variables to Skip for PCA.\n");
    printf(" -keep    kList   [All]        Output Variables to Keep.\n");
    printf("PCA Parameters:\n");
    printf(" -nc      numComp [1]     Number of Components\n");
    printf(" -fixNull         [No]    Replace Missing Values with Average.\n");
    printf(" -center          [No]    Use Mean-Centering.\n");
    printf(" -scale           [No]    Use Variance scaling.\n");
    printf(" -auto            [No]    Use Both Centering and Scaling.\n");
}

bool isNone(const std::string &name) { return strcasecmp(name.c_str(), "None") == 0; }

// The words after a flag up to the next flag; false when they cannot be had.
bool wordList(int argc, char **argv, const char *flag, WordList &out) {
    // An absent flag leaves the list unset and still counts as success; getXList later applies the
    // default.
    if (!flagLoc(argc, argv, flag)) return true;
    int count = 0;
    char **words = strListArg(argc, argv, flag, &count);
    if (count < 0) return false;
    // From here the option counts as given even with no words after it, which getXList takes as an
    // empty selection, not as the default.
    out.emplace();
    for (int i = 0; i < count; i++) out->push_back(words[i]);
    freeStrList(words, count);
    return true;
}

int getparams(int argc, char **argv, Settings &s) {
    const char *value = nullptr;
    if (ptrArgD(argc, argv, "-in", &value)) s.inName = value;
    // The sum, unlike ||, makes both calls whatever the first returns, so the short and long
    // spellings are both looked up.
    if (ptrArgD(argc, argv, "-sco", &value) + ptrArgD(argc, argv, "-score", &value)) s.scoName = value;
    if (ptrArgD(argc, argv, "-loa", &value) + ptrArgD(argc, argv, "-load", &value)) s.loaName = value;
    intArgD(argc, argv, "-nc", &s.numComp);
    int flag = 0;
    logArgD(argc, argv, "-fixNull", &flag);
    notLogArgD(argc, argv, "-nofixNull", &flag);
    if (flagLoc(argc, argv, "-center")) s.center = true;
    if (flagLoc(argc, argv, "-scale")) s.scale = true;
    if (flagLoc(argc, argv, "-auto")) s.center = s.scale = true;
    if (!wordList(argc, argv, "-x", s.xWords)) {
        fprintf(stderr, "Tesmarel Error Creating Input Column Text List.\n");
        return 1;
    }
    if (!wordList(argc, argv, "-nox", s.skipWords)) {
        fprintf(stderr, "Tesmarel Error Creating Skip Column Text List.\n");
        return 1;
    }
    if (!wordList(argc, argv, "-keep", s.keepWords)) {
        fprintf(stderr, "Tesmarel Error Creating Output Column Text List.\n");
        return 1;
    }
    // A count below one leaves nothing to analyse or to size the tables by.
    if (s.numComp < 1) {
        fprintf(stderr, "Tesmarel Error: Bad Number of Components: %d\n", s.numComp);
        return 1;
    }
    return 0;
}

// Column indices from the words of a list option; the default when the
// option is absent. False after a message when a word names no column.
bool getXList(const WordList &words, bool allByDefault, const Table &t, std::vector<int> &list) {
    list.clear();
    auto all = [&] {
        for (int j = 0; j < t.nVars; j++) list.push_back(j);
        return true;
    };
    // The keywords count only as the first word, and whatever follows them is ignored; further
    // along the list 'All' is looked up as a column name. The empty-list test has to come before
    // front() is called.
    if (!words) return allByDefault ? all() : true;
    if (words->empty()) return true;
    const std::string &first = words->front();
    if (first == "*" || strcasecmp(first.c_str(), "All") == 0) return all();
    if (isNone(first)) return true;
    for (const std::string &word : *words) {
        int column = -1;
        bool digits = true;
        for (char c : word) digits = digits && isdigit(static_cast<unsigned char>(c));
        if (digits) {
            // Numbers are used as indices directly, so 0 is the first column. Nine digits at most,
            // 999999999, fit an int; a longer number leaves column at -1 and is reported below.
            if (word.size() < 10) column = atoi(word.c_str());
        } else {
            // Names match exactly, case included, and the first match wins. A column whose name is
            // all digits can only be reached by number.
            for (int j = 0; j < t.nVars && column < 0; j++)
                if (word == t.vars[j].name) column = j;
        }
        if (column < 0 || column >= t.nVars) {
            fprintf(stderr, "Tesmarel Error: Bad Table Column: %s\n", word.c_str());
            return false;
        }
        list.push_back(column);
    }
    return true;
}

// Replaces the missing values of a column by the mean of its other values,
// in the table itself so that kept copies of the column show it too.
void fixNulls(Table &t, int column) {
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < t.nRows; i++) {
        const float v = t.matrix[static_cast<long>(i) * t.nVars + column];
        if (v != NULL_VALUE) sum += v, count++;
    }
    // With no value to average, the column keeps its markers and the division by zero is avoided.
    if (count == 0) return;
    // With 2, missing and 4 the mean is 3, and the column becomes 2, 3, 4. A second call then
    // finds nothing to replace, so a column listed twice does no harm.
    const float mean = static_cast<float>(sum / count);
    for (int i = 0; i < t.nRows; i++) {
        float &v = t.matrix[static_cast<long>(i) * t.nVars + column];
        if (v == NULL_VALUE) v = mean;
    }
}

// A format on a FORMAT line is one word: its blanks are written as
// underscores, as the table reader expects them.
std::string formatWord(const char *format) {
    // A null format becomes an empty word, as a std::string cannot be built from a null pointer.
    std::string word = format ? format : "";
    for (char &c : word)
        if (c == ' ') c = '_';
    return word;
}

void writeScores(FILE *out, const Table &t, const std::vector<int> &keep, const float *scores, int nc) {
    fprintf(out, "\nVARS   ");
    for (int k = 1; k <= nc; k++) fprintf(out, " T%d", k);
    for (int j : keep) fprintf(out, " %s", t.vars[j].name);
    fprintf(out, "\nFORMAT ");
    // The doubled percent sign puts the format itself, %8.5f, into the table rather than a number.
    for (int k = 0; k < nc; k++) fprintf(out, " %%8.5f");
    for (int j : keep) fprintf(out, " %s", formatWord(t.vars[j].format).c_str());
    fprintf(out, "\n\n");
    char cell[1024];
    for (int i = 0; i < t.nRows; i++) {
        // The scores are ordered by row, nc values each, the order in which run stores them,
        // unlike the column-ordered X.
        for (int k = 0; k < nc; k++) fprintf(out, " %8.5f", static_cast<double>(scores[static_cast<long>(i) * nc + k]));
        for (int j : keep) {
            fmtTabVar(&t.vars[j], &t.matrix[static_cast<long>(i) * t.nVars + j], cell);
            fprintf(out, " %s", cell);
        }
        fprintf(out, "\n");
    }
}

void writeLoadings(FILE *out, const float *loadings, int nVar, int nc) {
    fprintf(out, "VARS   ");
    for (int k = 1; k <= nc; k++) fprintf(out, " P%d ", k);
    fprintf(out, "\nFORMAT ");
    for (int k = 0; k < nc; k++) fprintf(out, " %%8.5f");
    fprintf(out, "\n\n");
    // Rows follow the order of the input list and carry no names; the DATA AVG_AND_DEV lines in
    // run list the names in the same order.
    for (int j = 0; j < nVar; j++) {
        for (int k = 0; k < nc; k++)
            fprintf(out, " %8.5f", static_cast<double>(loadings[static_cast<long>(j) * nc + k]));
        fprintf(out, "\n");
    }
}

int run(int argc, char **argv) {
    if (flagLoc(argc, argv, "-help")) {
        showUsage();
        return 1;
    }
    initArgs(argc, argv, ARGCHECK_ENV);
    Settings s;
    if (getparams(argc, argv, s)) {
        fprintf(stderr, "Tesmarel Error Extracting Command Arguments.\n");
        return 1;
    }
    checkArgs(argc, argv);

    Table t;
    if (int status = rdTable(s.inName.c_str(), &t.matrix, &t.nVars, &t.nRows, &t.vars, static_cast<int>(NULL_VALUE))) {
        fprintf(stderr, "Tesmarel Error Reading Data Table.\n");
        return status;
    }
    std::vector<int> skip, input, keep;
    if (!getXList(s.skipWords, false, t, skip)) {
        fprintf(stderr, "Tesmarel Error Extracting Skip List.\n");
        return 1;
    }
    if (!getXList(s.xWords, true, t, input)) {
        fprintf(stderr, "Tesmarel Error Creating Input Column List.\n");
        return 1;
    }
    // Skipping wins over choosing, so a column in both -x and -nox is dropped; the rest keep their
    // order.
    std::erase_if(input, [&](int j) { return std::find(skip.begin(), skip.end(), j) != skip.end(); });
    if (input.empty()) {
        fprintf(stderr, "Tesmarel Error: No Input Columns.\n");
        return 1;
    }
    if (!getXList(s.keepWords, true, t, keep)) {
        fprintf(stderr, "Tesmarel Error Creating Output Column List.\n");
        return 1;
    }

    const bool scoreTable = !isNone(s.scoName), loadTable = !isNone(s.loaName);
    // Opening truncates an existing file, so it waits until the arguments and column lists have
    // passed. From here an early return deletes what was opened, through the destructors.
    OutFile scoFile, loaFile;
    if (scoreTable && !scoFile.open(s.scoName)) {
        fprintf(stderr, "Tesmarel Error Opening Score File %s\n", s.scoName.c_str());
        return 1;
    }
    if (loadTable && !loaFile.open(s.loaName)) {
        fprintf(stderr, "Tesmarel Error Opening Loading File %s\n", s.loaName.c_str());
        return 1;
    }
    // Without a score table the remarks and statistics go to stdout; with one they form the head
    // of that file, so they have to be written before writeScores runs.
    FILE *report = scoreTable ? scoFile.get() : stdout;

    const int nObj = t.nRows, nVar = static_cast<int>(input.size()), nc = s.numComp;
    fprintf(report, "REMARK Objects: %-5d  Variables: %-5d\n", nObj, nVar);

    TalliedBuffer<float> X, scores, loadings, t1, p1, tOld, means, deviations;
    if (!X.allocate("PCA", static_cast<int64_t>(nObj) * nVar) ||
        !scores.allocate("PCA", static_cast<int64_t>(nObj) * nc) ||
        !loadings.allocate("PCA", static_cast<int64_t>(nVar) * nc) || !t1.allocate("PCA", nObj) ||
        !p1.allocate("PCA", nVar) || !tOld.allocate("PCA", nObj) || !means.allocate("PCA", nVar) ||
        !deviations.allocate("PCA", nVar)) {
        fprintf(stderr, "%s Error allocating memory.\n", "PCA");
        return 1;
    }

    // Has to precede the copy into X, or the markers of partly filled columns would enter the
    // analysis as huge negative values.
    for (int j : input) fixNulls(t, j);
    // Turns the row-ordered table into the column-ordered X. c counts positions in the input list
    // and input[c] is the table column: with input {4, 1}, column 4 fills the first nObj places.
    for (int c = 0; c < nVar; c++)
        for (int i = 0; i < nObj; i++)
            X[static_cast<long>(c) * nObj + i] = t.matrix[static_cast<long>(i) * t.nVars + input[c]];
    // The means and deviations are filled whether or not the flags ask for scaling, as the report
    // below prints them either way.
    scaledata2(X.get(), nObj, nVar, means.get(), deviations.get(), s.center, s.scale);

    std::string title = "REMARK PCA Analysis of file " + s.inName;
    if (s.center) title += " Centered";
    if (s.scale) title += " Scaled";
    fprintf(report, "%s\n\n", title.c_str());
    for (int c = 0; c < nVar; c++)
        fprintf(report, "DATA AVG_AND_DEV %-10s %10.5f %10.5f\n", t.vars[input[c]].name, static_cast<double>(means[c]),
                static_cast<double>(deviations[c]));
    fprintf(report, "\n");

    const long elements = static_cast<long>(nObj) * nVar;
    float mean = 0.0f, total = 0.0f;
    // Variance over all elements of the prepared matrix about one common mean; it is the 100
    // percent to which the shares below refer.
    getMeanVar(X.get(), elements, &mean, &total);
    float previous = total;
    for (int k = 0; k < nc; k++) {
        // Each call subtracts its component from X, so the next finds the following one, and the
        // fall in variance is that component's share. With a total of 4 and residuals of 1 and
        // 0.5, the lines show 75 and 12.5 percent.
        pcafactor(X.get(), t1.get(), p1.get(), tOld.get(), nObj, nVar);
        float residual = 0.0f;
        getMeanVar(X.get(), elements, &mean, &residual);
        fprintf(report, "DATA EXPL %2d %6.3f %9e\n", k + 1, static_cast<double>((previous - residual) / total * 100.0f),
                static_cast<double>(residual));
        for (int i = 0; i < nObj; i++) scores[static_cast<long>(i) * nc + k] = t1[i];
        for (int j = 0; j < nVar; j++) loadings[static_cast<long>(j) * nc + k] = p1[j];
        previous = residual;
    }

    if (scoreTable) writeScores(report, t, keep, scores.get(), nc);
    if (loadTable) writeLoadings(loaFile.get(), loadings.get(), nVar, nc);
    // Buffered output can fail as late as the close, so success is decided here. After a failure
    // the files still open are deleted by their destructors; a score file already closed stays.
    const bool written = (!scoreTable || scoFile.close()) && (!loadTable || loaFile.close()) && fflush(stdout) == 0;
    if (!written) {
        fprintf(stderr, "Tesmarel Error Writing Output.\n");
        return 1;
    }
    return 0;
}

}  // namespace vl::tesmarel

int main(int argc, char **argv) { return vl::tesmarel::run(argc, argv); }
