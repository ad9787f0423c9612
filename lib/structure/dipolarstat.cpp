// Selection of couplings by residue range and the statistics of a table.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "structure/dipolar.h"

namespace vl {

namespace {

bool observed(const DcRow &r) { return r.dObs <= kDcNotObserved; }
bool bothValues(const DcRow &r) { return observed(r) && r.d <= kDcNotObserved; }
double residual(const DcRow &r) {
    return r.absFlag ? std::fabs(r.dObs) - std::fabs(r.d) : static_cast<double>(r.dObs) - r.d;
}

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

int selectD(DcRow *rows, int count, int lo, int hi, int mode) {
    if (!rows) return 0;
    int active = 0;
    for (int i = 0; i < count; i++) {
        rows[i].active = inside(rows[i], lo, hi, mode);
        active += rows[i].active;
    }
    return active;
}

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

int getStatDC(const DcRow *rows, int count, float *rms, float *chi2, int *n) {
    double sumW = 0.0, sumChi = 0.0;
    int used = 0, obs = 0;
    for (int i = 0; rows && i < count; i++) {
        const DcRow &r = rows[i];
        if (!r.active || !observed(r)) continue;
        obs++;
        if (!bothValues(r)) continue;
        const double res = residual(r), dd = r.dd == 0.0f ? 1.0 : r.dd;
        sumW += (r.w * res) * (r.w * res);
        sumChi += (res / dd) * (res / dd);
        used++;
    }
    *rms = used ? static_cast<float>(std::sqrt(sumW / used)) : 0.0f;
    *chi2 = static_cast<float>(sumChi);
    *n = used;
    return obs;
}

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
    const double qDen = n * (4.0 + 3.0 * rh * rh) * (da * kDaHz) * (da * kDaHz);
    if (qDen != 0.0) *q = static_cast<float>(std::sqrt(5.0 * sumRes / qDen));
    if (so != 0.0 && sc != 0.0) *r = static_cast<float>(soc / (std::sqrt(so) * std::sqrt(sc)));
    return 0;
}

}  // namespace vl
