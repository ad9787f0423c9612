// Selection of couplings by residue range and the statistics of a table.
#include <strings.h>
#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "structure/dipolar.h"

namespace vl {

namespace {

// A value above kDcNotObserved marks a missing coupling, so the test is one-sided: zero and
// negative couplings count as observed.
bool observed(const DcRow &r) { return r.dObs <= kDcNotObserved; }
bool bothValues(const DcRow &r) { return observed(r) && r.d <= kDcNotObserved; }
// With absFlag set, magnitudes are compared because the sign of the measurement is not known to
// count. For dObs -10 and d 8 the result is 2; without the flag it is -18. Callers check both
// values first, as a missing-value marker would be subtracted like a number.
double residual(const DcRow &r) {
    return r.absFlag ? std::fabs(r.dObs) - std::fabs(r.d) : static_cast<double>(r.dObs) - r.d;
}

// Expects lo <= hi; a reversed range matches nothing. For limits 10 to 20 and a pair 20/21, mode 1
// fails, mode 2 holds, mode 3 tests 20 and holds, and mode 4 tests 21 and fails. A mode outside 1
// to 3 is handled as mode 4.
bool inside(const DcRow &r, int lo, int hi, int mode) {
    const auto in = [&](int id) { return id >= lo && id <= hi; };
    switch (mode) {
    case 1: return in(r.resI) && in(r.resJ);
    case 2: return in(r.resI) || in(r.resJ);
    case 3: return in(std::min(r.resI, r.resJ));
    default: return in(std::max(r.resI, r.resJ));
    }
}

}  // namespace

// Replaces the previous selection: the flag of each row is rewritten, so rows outside the limits
// are switched off. Unobserved rows cannot become active here. The limits are used as given and
// are not swapped.
int selectD(DcRow *rows, int count, int lo, int hi, int mode) {
    if (!rows) return 0;
    int active = 0;
    for (int i = 0; i < count; i++) {
        rows[i].active = observed(rows[i]) && inside(rows[i], lo, hi, mode);
        active += rows[i].active;
    }
    return active;
}

// Adds to the selection instead of replacing it, so repeated calls build a union of ranges; a
// caller that wants a fresh selection clears the flags first, as strSelectD does. The result
// counts the observed rows active afterwards, including those from earlier calls.
int selectDRange(DcRow *rows, int count, int first, int last, const char *chain, const char *seg, int mode) {
    if (!rows) return 0;
    // The ends may come in either order, which lets a text such as "20 to 10" work, while inside()
    // needs them sorted.
    const int lo = std::min(first, last), hi = std::max(first, last);
    const auto anyChain = !strcmp(chain, "*"), anySeg = !strcmp(seg, "*");
    int n = 0;
    for (int i = 0; i < count; i++) {
        DcRow &r = rows[i];
        if (!observed(r)) continue;
        // Counted before the tests below, so a row picked by an earlier range stays active and is
        // counted once, even when it lies outside the present range.
        if (r.active) {
            n++;
            continue;
        }
        // The chain, segment and residue tests are independent: one end can supply the matching
        // chain while the other supplies the residue within the limits.
        const bool chainOk = anyChain || !strcasecmp(r.chainI, chain) || !strcasecmp(r.chainJ, chain);
        const bool segOk = anySeg || !strcasecmp(r.segI, seg) || !strcasecmp(r.segJ, seg);
        if (chainOk && segOk && inside(r, lo, hi, mode)) {
            r.active = 1;
            n++;
        }
    }
    return n;
}

namespace {

// The lowest or highest residue ID of the ends that belong to the chain or
// segment ("*" for any); the number of rows considered.
int selectionEnd(char *text, const DcRow *rows, int count, const char *chain, const char *seg, bool highest) {
    const bool all = !strcmp(chain, "*") && !strcmp(seg, "*");
    // A "*" is excluded from the comparisons, so when one of the two names is a wildcard, the
    // other alone decides.
    const auto considered = [&](const char *c, const char *s) {
        if (all) return true;
        return (strcmp(seg, "*") && !strcmp(s, seg)) || (strcmp(chain, "*") && !strcmp(c, chain));
    };
    int n = 0, value = 0;
    bool found = false;
    for (int i = 0; rows && i < count; i++) {
        const DcRow &r = rows[i];
        bool any = false;
        for (const auto &[res, c, s] : {std::tuple{r.resI, r.chainI, r.segI}, std::tuple{r.resJ, r.chainJ, r.segJ}}) {
            if (!considered(c, s)) continue;
            any = true;
            // The first accepted residue seeds the value whatever its sign, so negative residue
            // IDs need no special starting number.
            if (!found || (highest ? res > value : res < value)) value = res;
            found = true;
        }
        // A row counts once even if both of its ends were considered.
        n += any;
    }
    // text is left untouched here. strSelectD relies on the zero result to keep the word "first"
    // or "last", which then fails its integer test and is reported.
    if (!found) return 0;
    sprintf(text, "%d", value);
    return n;
}

// Accepts a signed number that fills the whole word: "-5" passes, "5a" does not. The test on *w is
// needed because strtol on an empty word also leaves end at the terminator.
bool isInteger(const char *w) {
    char *end = nullptr;
    strtol(w, &end, 10);
    return *w && end && *end == '\0';
}

}  // namespace

int getDCSelFirst(char *text, const DcRow *rows, int count, const char *chain, const char *seg) {
    return selectionEnd(text, rows, count, chain, seg, false);
}

int getDCSelLast(char *text, const DcRow *rows, int count, const char *chain, const char *seg) {
    return selectionEnd(text, rows, count, chain, seg, true);
}

// Parses words from left to right and applies each range through selectDRange. A null or empty
// text returns before the flags are cleared, so the old selection survives; a text of "none"
// clears it and returns 0.
int strSelectD(DcRow *rows, int count, const char *text, int mode) {
    if (!rows || !text || !text[0]) return 0;
    // At most 1023 characters are examined; whatever follows is ignored.
    std::string copy(text, strnlen(text, 1023));
    std::replace(copy.begin(), copy.end(), ',', ' ');
    std::vector<std::string> words;
    std::istringstream in(copy);
    for (std::string w; in >> w;) words.push_back(w);
    // Both names stay in force for the ranges that follow until another keyword changes them, so
    // "chain A 5 chain B 7" uses A for 5 and B for 7.
    std::string chain = "*", seg = "*";
    // selectDRange only switches rows on, so the old selection has to go before the first range is
    // applied.
    for (int i = 0; i < count; i++) rows[i].active = 0;
    int result = 0;
    const auto is = [](const std::string &w, const char *k) { return !strcasecmp(w.c_str(), k); };
    for (size_t i = 0; i < words.size(); i++) {
        const std::string &w = words[i];
        if (is(w, "-") || is(w, "to") || is(w, "none")) continue;
        if (is(w, "chain") || is(w, "seg")) {
            // The name is consumed with its keyword so it is not parsed as a residue. A keyword at
            // the end of the text has no name and changes nothing.
            if (i + 1 < words.size()) (is(w, "chain") ? chain : seg) = words[++i];
            continue;
        }
        const size_t position = i;
        std::string first = w, last = w;
        bool ranged = false;
        // Looks ahead for a range written as three words, such as "5 to 10". Advancing i by two
        // keeps the separator and the upper end from being read again; w stays bound to the first
        // word.
        if (i + 2 < words.size() && (words[i + 1] == "-" || is(words[i + 1], "to"))) {
            last = words[i + 2];
            i += 2;
            ranged = true;
        }
        // The search starts at the second character so that a leading minus remains a sign:
        // "-5-10" gives -5 and 10, and "5--2" gives 5 and -2. If the word also began a three-word
        // range, as in "5-8 to 20", the inner range 5 to 8 wins, 20 is dropped and a warning is
        // printed.
        if (const size_t dash = w.find('-', 1); dash != std::string::npos) {
            first = w.substr(0, dash);
            last = w.substr(dash + 1);
            if (ranged)
                fprintf(stderr, "DC Select Warning: Bad Range Specification at Location %d: %s\n",
                        static_cast<int>(position), w.c_str());
        }
        char buf[32];
        // The names resolve against the chain and segment in force at this point. The four tests
        // cover reversed ranges and a lone word: "first" alone fills both ends with the lowest
        // residue and selects just that one.
        if (is(first, "first") && getDCSelFirst(buf, rows, count, chain.c_str(), seg.c_str())) first = buf;
        if (is(last, "last") && getDCSelLast(buf, rows, count, chain.c_str(), seg.c_str())) last = buf;
        if (is(first, "last") && getDCSelLast(buf, rows, count, chain.c_str(), seg.c_str())) first = buf;
        if (is(last, "first") && getDCSelFirst(buf, rows, count, chain.c_str(), seg.c_str())) last = buf;
        // Unknown words and unresolved names end here. The word is skipped, and the ranges already
        // applied and their count are kept.
        if (!isInteger(first.c_str()) || !isInteger(last.c_str())) {
            fprintf(stderr, "DC Select Warning: Bad Residue Specification Near Location %d: %s\n",
                    static_cast<int>(position), w.c_str());
            continue;
        }
        const int lo = atoi(first.c_str()), hi = atoi(last.c_str());
        if (lo == hi)
            fprintf(stderr, "REMARK DC Selection ResID %d", lo);
        else
            fprintf(stderr, "REMARK DC Selection ResID Range: %d to %d", lo, hi);
        if (chain != "*") fprintf(stderr, " Chain: %s", chain.c_str());
        if (seg != "*") fprintf(stderr, " Segment: %s", seg.c_str());
        fprintf(stderr, "\n");
        // Assigned, not summed, because the returned count already includes the rows of the
        // earlier ranges.
        result = selectDRange(rows, count, lo, hi, chain.c_str(), seg.c_str(), mode);
    }
    return result;
}

// Switches off active rows with an end in the residue list and returns how many remain. Without a
// list nothing is counted and pass comes back unchanged, so the caller hands in its current count.
int skipD(DcRow *rows, int count, const int *residues, int length, int pass) {
    if (!residues || length == 0) return pass;
    int n = 0;
    for (int i = 0; rows && i < count; i++) {
        DcRow &r = rows[i];
        if (!r.active) continue;
        for (int k = 0; k < length; k++)
            if (residues[k] == r.resI || residues[k] == r.resJ) r.active = 0;
        n += r.active;
    }
    return n;
}

// The texts follow the order of the modes in inside(). Returns 0 on success and 1 for an unknown
// mode. With 32-bit limits the longest text takes 57 bytes including the terminator, which the
// caller's buffer must hold.
int getDCSelectStr(int mode, int lo, int hi, char *text) {
    static constexpr const char *kTexts[] = {
        "(ResID I AND ResID J) Limits: %d to %d", "(ResID I OR ResID J) Limits: %d to %d",
        "Min(ResID I, ResID J) Limits: %d to %d", "Max(ResID I, ResID J) Limits: %d to %d"};
    if (mode < 1 || mode > 4) {
        sprintf(text, "Unknown Selection Mode");
        return 1;
    }
    sprintf(text, kTexts[mode - 1], lo, hi);
    return 0;
}

// The RMS is divided by the rows that have both values, delivered in n, while the return value
// also counts observed rows without a calculated value. A scale of 1 makes the scaled sum
// redundant, so it is dropped.
int getStatDC(const DcRow *rows, int count, float *rms, float *chi2, int *n) {
    double sumW = 0.0, scaled = 0.0, sumChi = 0.0;
    int used = 0;
    const int obs = getStatDC2(rows, count, &sumW, &scaled, &sumChi, &used, 1.0);
    *rms = used ? static_cast<float>(std::sqrt(sumW / used)) : 0.0f;
    *chi2 = static_cast<float>(sumChi);
    *n = used;
    return obs;
}

// Two passes are needed because the correlation uses deviations from means known only after the
// first. The return value is 0 in all cases; an output whose denominator is zero keeps its initial
// 0.
int getStatDCQR(const DTensor *t, const DcRow *rows, int count, float *ratio, float *q, float *r) {
    *ratio = *q = *r = 0.0f;
    double sumRes = 0.0, sumObs = 0.0, meanO = 0.0, meanC = 0.0;
    int n = 0;
    for (int i = 0; rows && i < count; i++) {
        const DcRow &row = rows[i];
        if (!row.active || !bothValues(row)) continue;
        const double res = row.w * residual(row), o = row.w * row.dObs;
        sumRes += res * res;
        sumObs += o * o;
        meanO += o;
        meanC += static_cast<double>(row.w) * row.d;
        n++;
    }
    // Leaves before the means are divided by n.
    if (n == 0) return 0;
    meanO /= n;
    meanC /= n;
    double so = 0.0, sc = 0.0, soc = 0.0;
    for (int i = 0; i < count; i++) {
        const DcRow &row = rows[i];
        if (!row.active || !bothValues(row)) continue;
        const double dO = row.w * row.dObs - meanO, dC = static_cast<double>(row.w) * row.d - meanC;
        so += dO * dO;
        sc += dC * dC;
        soc += dO * dC;
    }
    if (sumObs != 0.0) *ratio = static_cast<float>(std::sqrt(sumRes / sumObs));
    const double da = t ? t->da : 0.0, rh = da == 0.0 ? 0.0 : std::fabs(t->dr / da);
    // Makes q the RMS residual over sqrt(Da^2 (4 + 3 Rh^2) / 5), the RMS expected for evenly
    // spread directions. With Da 10 Hz, Rh 0 and an RMS residual of 2, q is sqrt(20 / 400), about
    // 0.22. A null tensor or zero da gives a zero denominator.
    const double qDen = n * (4.0 + 3.0 * rh * rh) * (da * kDaHz) * (da * kDaHz);
    if (qDen != 0.0) *q = static_cast<float>(std::sqrt(5.0 * sumRes / qDen));
    // A single row or a constant column has no spread, and r then stays 0.
    if (so != 0.0 && sc != 0.0) *r = static_cast<float>(soc / (std::sqrt(so) * std::sqrt(sc)));
    return 0;
}

// Adds to the sums and to n without clearing them, so that listStat can run it over several
// tables; the caller sets them to zero first. An error dd of zero counts as 1 to keep the
// chi-square term finite.
int getStatDC2(const DcRow *rows, int count, double *sum1, double *sum2, double *sum3, int *n, double scale) {
    int obs = 0;
    for (int i = 0; rows && i < count; i++) {
        const DcRow &r = rows[i];
        if (!r.active || !observed(r)) continue;
        obs++;
        if (!bothValues(r)) continue;
        const double res = residual(r), dd = r.dd == 0.0f ? 1.0 : r.dd;
        *sum1 += (r.w * res) * (r.w * res);
        *sum2 += (r.w * res * scale) * (r.w * res * scale);
        *sum3 += (res / dd) * (res / dd);
        (*n)++;
    }
    return obs;
}

namespace {

// The scale of table t against the first table of a list, by observed RMS.
double listScale(const DcTableList *list, const DcTable *t) {
    // Zero RMS values are replaced to avoid a division by zero. A first table with RMS 20 and a
    // table with RMS 5 give a scale of 4.
    const double first = list->tables[0]->tensor.obsRms == 0.0f ? 1.0 : list->tables[0]->tensor.obsRms;
    return t->tensor.obsRms == 0.0f ? 1.0 : first / t->tensor.obsRms;
}

using TableStat = int (*)(const DcRow *, int, double *, double *, double *, int *, double);

// Combines the statistics of a list's tables, each scaled by its observed
// RMS against the first table's; the divisor counts the observed rows.
int listStat(const DcTableList *list, TableStat stat, bool stopAtEmpty, float *rms, float *scaledRms, float *chi2,
             int *total) {
    *rms = *scaledRms = *chi2 = 0.0f;
    *total = 0;
    // listScale reads the first table without a check, so a list lacking one must stop here.
    if (!list || !list->tables[0]) return 0;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int n = 0, obs = 0;
    for (const DcTable *t : list->tables) {
        if (!t) {
            if (stopAtEmpty) break;
            continue;
        }
        obs += stat(t->rows.data(), static_cast<int>(t->rows.size()), &s1, &s2, &s3, &n, listScale(list, t));
    }
    // Observed rows without a calculated value enlarge this divisor but add nothing to the sums.
    // With unit weights, four observed rows and three residuals of 2 give sqrt(12 / 4), about
    // 1.73, where getStatDC would give 2.
    if (obs) {
        *rms = static_cast<float>(std::sqrt(s1 / obs));
        *scaledRms = static_cast<float>(std::sqrt(s2 / obs));
    }
    *chi2 = static_cast<float>(s3);
    *total = obs;
    return obs;
}

}  // namespace

int getStatDCN(const DcTableList *list, float *rms, float *scaledRms, float *chi2, int *total) {
    return listStat(list, getStatDC2, false, rms, scaledRms, chi2, total);
}

// Writes differences between neighbouring rows of equal pairType into ddcObs and ddc. Row order
// matters, since runs are formed by adjacency. Rows that are inactive or lack a value are passed
// over without ending a run.
int findDDC(DcRow *rows, int count) {
    DcRow *runFirst = nullptr, *prev = nullptr;
    const auto val = [](const DcRow &r, float v) { return r.absFlag ? std::fabs(v) : v; };
    for (int i = 0; rows && i < count; i++) {
        DcRow &r = rows[i];
        if (!r.active || !bothValues(r)) continue;
        if (prev && prev->pairType == r.pairType) {
            r.ddcObs = val(r, r.dObs) - val(*prev, prev->dObs);
            r.ddc = val(r, r.d) - val(*prev, prev->d);
        } else {
            // A new run: the first row of the run just ended takes its
            // difference from that run's last row.
            if (runFirst) {
                // prev still points at the last row of the old run, as it advances only at the end
                // of the loop body. Values 5, 8, 4 give differences 3 and -4 for the later rows
                // and 5 - 4 = 1 for the first, which sum to zero.
                runFirst->ddcObs = val(*runFirst, runFirst->dObs) - val(*prev, prev->dObs);
                runFirst->ddc = val(*runFirst, runFirst->d) - val(*prev, prev->d);
            }
            r.ddcObs = val(r, r.dObs);
            r.ddc = val(r, r.d);
            runFirst = &r;
        }
        prev = &r;
    }
    return 0;
}

// Reads the differences that findDDC stores, so that has to run on the rows beforehand. It has the
// signature of getStatDC2 and accumulates in the same way, which lets listStat take either.
int getStatDDC2(const DcRow *rows, int count, double *sum1, double *sum2, double *sum3, int *n, double scale) {
    int counted = 0;
    for (int i = 0; rows && i < count; i++) {
        const DcRow &r = rows[i];
        if (!r.active || !observed(r) || r.ddcObs > kDcNotObserved) continue;
        counted++;
        if (r.d > kDcNotObserved || r.ddc > kDcNotObserved) continue;
        // A difference of two values with equal, independent errors has an error sqrt(2) times
        // larger; dividing by it makes m comparable with the residual of one coupling. Differences
        // 5 and 2 give 3 / 1.414, about 2.12.
        const double m = (r.ddcObs - r.ddc) / 1.4142136, dd = r.dd == 0.0f ? 1.0 : r.dd * 1.4142136;
        *sum1 += (r.w * m) * (r.w * m);
        *sum2 += (r.w * m * scale) * (r.w * m * scale);
        *sum3 += (m / dd) * (m / dd);
        (*n)++;
    }
    return counted;
}

int getStatDDCN(const DcTableList *list, float *rms, float *scaledRms, float *chi2, int *total) {
    return listStat(list, getStatDDC2, true, rms, scaledRms, chi2, total);
}

// Refreshes the differences itself, which is why the list is not const. Tables are pooled without
// the observed-RMS scaling of listStat, and the walk ends at the first empty slot.
int getStatDCScore(DcTableList *list, float *rms, float *ddcRms, int *total) {
    *rms = *ddcRms = 0.0f;
    *total = 0;
    if (!list || !list->tables[0]) return 0;
    double s1 = 0.0, s2 = 0.0;
    int obs = 0;
    for (DcTable *t : list->tables) {
        if (!t) break;
        findDDC(t->rows.data(), static_cast<int>(t->rows.size()));
        for (const DcRow &r : t->rows) {
            if (!r.active || !observed(r)) continue;
            // Counted before the check for a calculated value, so both RMS values share the number
            // of observed rows as divisor.
            obs++;
            if (r.d > kDcNotObserved) continue;
            s1 += (r.w * residual(r)) * (r.w * residual(r));
            if (r.ddcObs <= kDcNotObserved && r.ddc <= kDcNotObserved) {
                const double m = r.w * (r.ddcObs - r.ddc) / 1.4142136;
                s2 += m * m;
            }
        }
    }
    if (obs) {
        *rms = static_cast<float>(std::sqrt(s1 / obs));
        *ddcRms = static_cast<float>(std::sqrt(s2 / obs));
    }
    *total = obs;
    return obs;
}

}  // namespace vl
