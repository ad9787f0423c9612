// Pseudo-contact-shift tensors: the linear method over the table's work
// array and the nonlinear fit that rotates a working copy of the atoms.
#include "structure/fitpcs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "numeric/nlsopt.h"
#include "numeric/svdpoly.h"
#include "structure/euler.h"
#include "structure/tensorfit.h"

namespace vl {

namespace {

// 1/(12 pi): the shift of a unit tensor at 1 Angstrom.
constexpr double kPcsFactor = 0.026525823;
// A methyl row: each of its three protons carries this share.
constexpr double kMethylShare = 0.309107;

// Every pass over the rows applies this same test, so used rows keep one order and a running index
// can stand for them. An observed value above kPcsUnsetAbove means no shift was given, and a zero
// weight takes the row out altogether.
bool usedRow(const ShiftRow &r) { return r.active && r.obs <= kPcsUnsetAbove && r.atomCount > 0 && r.w != 0.0f; }

// The active flag is not part of this test. It is checked separately when fitPCSAlignI selects the
// centre atoms.
bool mappedCentre(const ParamagneticCentre &c) { return c.mapped && c.atom; }

// |H| of a row at distance squared r2 from a centre.
double shiftFactor(double gamma, double scale, double r2) {
    // A row lying on the centre has no defined shift, and returning 0 avoids the division.
    // Otherwise the factor falls with the cube of the distance: gamma * scale = 1 at distance 2
    // gives 0.026525823 / 8, about 0.0033. The sign of gamma is dropped.
    if (r2 == 0.0) return 0.0;
    return std::fabs(gamma * scale * kPcsFactor / (r2 * std::sqrt(r2)));
}

// The five linear terms of a direction (x, y, z), not normalised.
void linearTerms(double x, double y, double z, double r2, double s, float *row) {
    // Each term is a product of two coordinates, so one division by r2 normalises the direction
    // without a square root. For (0, 0, 2) with s = 1, inv is 0.25, the first term is (3 * 4 *
    // 0.25 - 1) / 2 = 1 and the other four are 0.
    const double inv = r2 == 0.0 ? 0.0 : 1.0 / r2;
    row[0] = static_cast<float>(s * (3.0 * z * z * inv - 1.0) / 2.0);
    row[1] = static_cast<float>(s * (x * x - y * y) * inv / 2.0);
    row[2] = static_cast<float>(s * 2.0 * x * y * inv);
    row[3] = static_cast<float>(s * 2.0 * x * z * inv);
    row[4] = static_cast<float>(s * 2.0 * y * z * inv);
}

// ---------------------------------------------------------------- linear

// The sections of a table's work array, laid out for its full row and
// centre counts and filled for the used rows and mapped centres.
struct PcsWork {
    // These pointers only view the table's work array. Copying a PcsWork copies no data, and none
    // of the pointers outlives that array.
    float *rowXYZ, *rowGamma, *rowValue, *rowErr;
    float *centreXYZ, *centreScale;
    float *cov, *design, *rhs;
    int rows = 0, centres = 0;  // used rows m, mapped centres n

    // The offsets use the full counts, so they don't move when rows or centres are skipped. With
    // 10 rows and 2 centres, rowGamma starts at 30, rowValue at 40, rowErr at 50, centreXYZ at 60,
    // centreScale at 66, cov at 68, design at 168 and rhs at 268, ending at 278.
    explicit PcsWork(ShiftTable *t) {
        const int64_t r = t->rowCount, m = t->centreCount;
        float *w = t->work;
        rowXYZ = w, rowGamma = w + 3 * r, rowValue = w + 4 * r, rowErr = w + 5 * r;
        centreXYZ = w + 6 * r, centreScale = w + 6 * r + 3 * m;
        cov = w + 6 * r + 4 * m;
        design = cov + 25 * m * m;
        rhs = design + 5 * r * m;
    }
    const float *rowAt(int j) const { return rowXYZ + 3 * static_cast<int64_t>(j); }
    const float *centreAt(int k) const { return centreXYZ + 3 * static_cast<int64_t>(k); }
};

// The length counts floats and must cover the layout of PcsWork. For 10 rows and 2 centres it asks
// for 70 + 2 * (50 + 50 + 14) = 298, which is 10 per centre more than the sections take. A change
// to the layout has to be matched here.
bool workReady(const ShiftTable *t) {
    const int64_t r = t->rowCount, m = t->centreCount;
    return t->work && t->workLength >= 7 * r + m * (5 * r + 25 * m + 14);
}

// Callers check workReady first, since nothing here tests the array's size. Each call wipes the
// array, so results of an earlier linear fit must be copied out before the next one.
PcsWork initPCSSVD(ShiftTable *t) {
    std::fill_n(t->work, t->workLength, 0.0f);
    PcsWork w(t);
    for (int i = 0; i < t->rowCount; i++) {
        const ShiftRow &r = t->rows[i];
        if (!usedRow(r)) continue;
        // Used rows are packed without gaps: if rows 0 and 2 are used, they land at 0 and 1.
        // getSaupePCS reverses this by walking the table in the same order.
        const int j = w.rows++;
        w.rowXYZ[3 * j] = r.x, w.rowXYZ[3 * j + 1] = r.y, w.rowXYZ[3 * j + 2] = r.z;
        w.rowGamma[j] = r.gamma;
        w.rowValue[j] = r.obs;
        // Every used shift gets unit error, so the linear fit weighs them all equally. The row's
        // own weight only decides whether it takes part.
        w.rowErr[j] = 1.0f;
    }
    for (int i = 0; i < t->centreCount; i++) {
        const ParamagneticCentre &c = t->centres[i];
        if (!mappedCentre(c)) continue;
        const int k = w.centres++;
        w.centreXYZ[3 * k] = c.atom->x, w.centreXYZ[3 * k + 1] = c.atom->y, w.centreXYZ[3 * k + 2] = c.atom->z;
        w.centreScale[k] = c.scale;
    }
    return w;
}

// The linear terms of used row j against mapped centre k, scaled by |H|/w.
void designTerms(const PcsWork &w, int j, int k, float *out) {
    const float *p = w.rowAt(j), *c = w.centreAt(k);
    const double x = p[0] - c[0], y = p[1] - c[1], z = p[2] - c[2], r2 = x * x + y * y + z * z;
    const double h = shiftFactor(w.rowGamma[j], w.centreScale[k], r2), e = w.rowErr[j];
    const double s = h == 0.0 || e == 0.0 ? 1.0 : h / e;
    linearTerms(x, y, z, r2, s, out);
}

// SVD coefficients of every mapped centre; 1 when there are fewer shifts
// than coefficients (all stay 0).
int findG(const PcsWork &w, std::vector<float> &coef, std::vector<float> &err) {
    const int m = w.rows, n5 = 5 * w.centres;
    coef.assign(n5, 0.0f);
    err.assign(n5, 0.0f);
    std::fill_n(w.cov, static_cast<int64_t>(n5) * n5, 0.0f);
    // Each centre adds five unknowns, so two centres need at least 10 shifts. With 9 the function
    // stops here and the coefficients and errors stay 0.
    if (n5 > m) return 1;
    for (int j = 0; j < m; j++) {
        // The stride is five times the mapped centres, not the table's full centre count, because
        // svdLSMat is told the matrix has n5 columns.
        float *row = w.design + static_cast<int64_t>(j) * n5;
        for (int k = 0; k < w.centres; k++) designTerms(w, j, k, row + 5 * k);
        w.rhs[j] = w.rowValue[j] / w.rowErr[j];
    }
    svdLSMat(w.design, w.rhs, m, n5, coef.data(), w.cov, 1);
    // The variances sit on the diagonal of the n5 by n5 covariance. Clamping at 0 keeps a slightly
    // negative rounded value from turning into NaN.
    for (int i = 0; i < n5; i++) err[i] = std::sqrt(std::max(0.0f, w.cov[static_cast<int64_t>(i) * n5 + i]));
    return 0;
}

// The given order-matrix values of the mapped centres, uncertainty 0.
int extractG(const ShiftTable *t, std::vector<float> &coef, std::vector<float> &err) {
    // The blocks of five follow table order over the mapped centres, which is the order initPCSSVD
    // gives them, so centre k of the work array matches block k here.
    coef.clear();
    for (int i = 0; i < t->centreCount; i++)
        if (mappedCentre(t->centres[i]))
            coef.insert(coef.end(), t->centres[i].tensor.saupeGiven, t->centres[i].tensor.saupeGiven + 5);
    err.assign(coef.size(), 0.0f);
    return static_cast<int>(coef.size() / 5);
}

// Predicted shifts of the used rows from the coefficients.
void findPCS(const PcsWork &w, const std::vector<float> &coef) {
    for (int j = 0; j < w.rows; j++) {
        const float *p = w.rowAt(j);
        double sum = 0.0;
        for (int k = 0; k < w.centres; k++) {
            const float *c = w.centreAt(k);
            const double x = p[0] - c[0], y = p[1] - c[1], z = p[2] - c[2], r2 = x * x + y * y + z * z;
            float terms[5];
            linearTerms(x, y, z, r2, shiftFactor(w.rowGamma[j], w.centreScale[k], r2), terms);
            for (int i = 0; i < 5; i++) sum += terms[i] * coef[5 * k + i];
        }
        // The prediction replaces the observed value in the work array. findG therefore has to run
        // before this, and a second solve needs a fresh initPCSSVD.
        w.rowValue[j] = static_cast<float>(sum);
    }
}

// Rows that are not used keep whatever prediction they had.
void getSaupePCS(ShiftTable *t, const PcsWork &w) {
    int j = 0;
    for (int i = 0; i < t->rowCount; i++)
        if (usedRow(t->rows[i])) t->rows[i].pred = w.rowValue[j++];
}

// ---------------------------------------------------------------- nonlinear

// The state of the running nonlinear fit. It lives at file level because
// the least-squares solver calls the residual function without any context
// of its own; one fit runs at a time and none is re-entrant.
struct PcsFitState {
    int verbosity = 0;
    int trials = 0;
    ShiftTable *table = nullptr;
    PdbMolecule *molecule = nullptr;
    int centreCount = 0;
    int shiftCount = 0;
    int atomCount = 0;
    // aligned holds the unrotated coordinates, working the copy that is rotated, and calc one
    // summed shift per counted row. The atoms' aux pointers lead into working, so it must not be
    // resized while a fit runs.
    std::vector<float> aligned, working, calc;
    double rms = 0.0;
};
PcsFitState &fitState() {
    static PcsFitState s;
    return s;
}

// Valid only for an atom bound by fitPCSAlloc. Callers test aux for null first.
const float *workingOf(const PdbAtom *a) { return static_cast<const float *>(a->aux); }

// Rotations are applied in place, so without this copy the rotation of one centre would be added
// to that of the one before.
void resetWorking() {
    PcsFitState &s = fitState();
    std::copy(s.aligned.begin(), s.aligned.end(), s.working.begin());
}

// Rotates the working coordinates by a centre's chain: offset, the link to
// the first centre's frame, and the fitted angles.
void applyPCSRot(int index, DTensor &t) {
    PcsFitState &s = fitState();
    resetWorking();
    // The chain is cumulative: it is cleared first, then the appended rotations are composed in
    // order. Reordering them gives a different frame, as rotations do not commute.
    pdb3dReset();
    if (t.psiOff != 0.0f || t.thetaOff != 0.0f || t.phiOff != 0.0f)
        pdb3dAppendRotation0(t.psiOff, t.thetaOff, t.phiOff);
    if (index > 0 && t.rotRef) appendReferenceLink(t, s.table->centres[0].tensor);
    pdb3dAppendRotation0(t.psi, t.theta, t.phi);
    pdb3dCoordTransform(s.working.data(), static_cast<int>(s.working.size() / 3));
    // The matrix of the whole chain is kept, not just that of the fitted angles. fitPCSAlignI
    // later takes the final angles from it.
    pdb3dCopyCurrentMatrix(&t.matrix);
}

// Adds a centre's shifts, in its rotated frame, to the calculated values of
// the used rows.
int tensor2PCS(const ParamagneticCentre &c, std::vector<float> &calc) {
    // An atom that was not selected has no working triple, so its centre adds nothing to the
    // shifts.
    if (!mappedCentre(c) || !c.atom->aux) return 0;
    const PcsFitState &s = fitState();
    const float *pc = workingOf(c.atom);
    const double da = c.tensor.da, dr = c.tensor.dr;
    int i = 0;
    for (int j = 0; j < s.table->rowCount; j++) {
        const ShiftRow &r = s.table->rows[j];
        if (!usedRow(r)) continue;
        const double g = r.atomCount == 3 ? kMethylShare : 1.0;
        double sum = 0.0;
        bool any = false;
        for (int a = 0; a < r.atomCount; a++) {
            if (!r.atoms[a] || !r.atoms[a]->aux) continue;
            any = true;
            const float *p = workingOf(r.atoms[a]);
            const double dx = p[0] - pc[0], dy = p[1] - pc[1], dz = p[2] - pc[2], r2 = dx * dx + dy * dy + dz * dz;
            if (r2 == 0.0) continue;
            const double len = std::sqrt(r2), x = dx / len, y = dy / len, z = dz / len;
            // Along the z axis of the tensor frame x = y = 0 and z = 1, so the bracket is 2 * da.
            // Along x it is -da + 1.5 * dr.
            sum += g * shiftFactor(r.gamma, c.scale, r2) * (da * (3 * z * z - 1) + 1.5 * dr * (x * x - y * y));
        }
        if (!any) continue;
        // Values are added, not stored, so that several centres sum into one shift. The caller has
        // to clear calc before the first centre.
        if (i < static_cast<int>(calc.size())) calc[i] += static_cast<float>(sum);
        i++;
    }
    return i;
}

void showPCSTensors() {
    const PcsFitState &s = fitState();
    fprintf(stderr, "RMS %.3f N: %d:\n", s.rms, s.shiftCount);
    int n = 0;
    for (int i = 0; i < s.table->centreCount; i++) {
        const ParamagneticCentre &c = s.table->centres[i];
        if (!mappedCentre(c)) continue;
        const DTensor &t = c.tensor;
        if (t.rhMode)
            fprintf(stderr, "  %d. Rot(%.3f %.3f %.3f) Da %.3e Rh %.3f\n", ++n, t.psi, t.theta, t.phi, t.da, t.rh);
        else
            fprintf(stderr, "  %d. Rot(%.3f %.3f %.3f) Da %.3e Dr %.3e\n", ++n, t.psi, t.theta, t.phi, t.da, t.dr);
    }
}

// Besides filling the residuals, each call writes the parameters into the tensors, the predictions
// into the rows and the RMS into the state. Whatever was evaluated last is what the table holds,
// so a fit must end with a call at the chosen solution.
void fitPCSTarget(int nData, int, const float *params, float *residuals) {
    PcsFitState &s = fitState();
    ShiftTable *t = s.table;
    resetWorking();
    std::fill(s.calc.begin(), s.calc.end(), 0.0f);
    int p = 0;
    for (int i = 0; i < t->centreCount; i++) {
        ParamagneticCentre &c = t->centres[i];
        if (!mappedCentre(c)) continue;
        // p moves through one flat vector across all centres. The order must match that of
        // collectPCSParams, or values would reach the wrong tensor.
        p = extractOpenParams(c.tensor, params, p);
        applyPCSRot(i, c.tensor);
        tensor2PCS(c, s.calc);
    }
    double sum = 0.0;
    int i = 0;
    for (int j = 0; j < t->rowCount; j++) {
        ShiftRow &r = t->rows[j];
        if (!usedRow(r)) continue;
        if (i >= nData) break;
        const double calc = s.calc[i];
        r.pred = static_cast<float>(calc);
        // A zero or unset sigma counts as 1, which also avoids dividing by zero. With obs 1.2,
        // calc 1.0 and sigma 0.1 the residual is 2, and a weight of 0.5 makes it add 1 to the RMS
        // sum.
        const double sigma = r.sigma == 0.0f || r.sigma > kPcsUnsetAbove ? 1.0 : r.sigma;
        const double res = (r.obs - calc) / sigma;
        residuals[i] = static_cast<float>(res);
        sum += (res * r.w) * (res * r.w);
        if (s.verbosity > 2) fprintf(stderr, " PCS %3d % 8.3f % 8.3f % 8.3f\n", j, r.obs, calc, r.obs - calc);
        i++;
    }
    // Entries without a row are zeroed so that the solver never reads unset values.
    for (; i < nData; i++) residuals[i] = 0.0f;
    s.rms = nData > 0 ? std::sqrt(sum / nData) : 0.0;
    if (s.verbosity > 1) showPCSTensors();
}

struct PcsParams {
    std::vector<float> start, lower, upper;
};

PcsParams collectPCSParams(const ShiftTable *t) {
    PcsParams p;
    for (int i = 0; i < t->centreCount; i++) {
        if (!mappedCentre(t->centres[i])) continue;
        for (const OpenParam &o : openParams(t->centres[i].tensor)) {
            p.start.push_back(o.value);
            p.lower.push_back(o.lower);
            p.upper.push_back(o.upper);
        }
    }
    return p;
}

// Trial 0 keeps the given start, so the unperturbed fit is among the candidates. Later trials draw
// each parameter afresh between its bounds.
void adjPCSTrial(int k, const PcsParams &p, std::vector<float> &v) {
    if (k == 0) return;
    for (size_t i = 0; i < v.size(); i++) v[i] = randomBetween(p.lower[i], p.upper[i]);
}

// One bounded fit from a start vector; the solution, or the start when the
// solver had no storage. The target is left evaluated at the result.
std::vector<float> runPCSFit(const PcsParams &p, const std::vector<float> &start) {
    PcsFitState &s = fitState();
    const int n = static_cast<int>(start.size());
    std::vector<float> x = start, lo = p.lower, hi = p.upper;
    float *residuals = nullptr, *inverse = nullptr;
    int nOut = 0, status = 0;
    float *solution = nlsOpt(fitPCSTarget, s.shiftCount, n, x.data(), lo.data(), hi.data(), 1e-8, 4, 1000, 1000, 0,
                             &residuals, &inverse, &nOut, &status, s.verbosity > 1);
    std::vector<float> result = start;
    if (solution) {
        result.assign(solution, solution + n);
        // The solver's arrays belong to the caller, and each is released with its exact byte size:
        // n floats here, one per shift for the residuals, n * n for the inverse.
        unAlloc64("nls", solution, static_cast<int64_t>(n) * sizeof(float));
    }
    if (residuals) unAlloc64("nls", residuals, static_cast<int64_t>(s.shiftCount) * sizeof(float));
    if (inverse) unAlloc64("nls", inverse, static_cast<int64_t>(n) * n * sizeof(float));
    std::vector<float> r(s.shiftCount);
    // The solver's last trial step need not be its solution. Evaluating once more makes the
    // tensors, predictions and s.rms agree with the returned vector, and fitPCSAlign2 compares
    // that RMS.
    fitPCSTarget(s.shiftCount, n, result.data(), r.data());
    return result;
}

void fitPCSAlign2() {
    PcsFitState &s = fitState();
    const PcsParams p = collectPCSParams(s.table);
    const int nParams = static_cast<int>(p.start.size());
    std::vector<float> residuals(std::max(s.shiftCount, 1));
    // With nothing open, or fewer shifts than parameters, no fit is tried. The tensors are only
    // evaluated as they stand, so predictions and RMS are still filled in.
    if (nParams == 0 || s.shiftCount < nParams) {
        fitPCSTarget(s.shiftCount, nParams, p.start.data(), residuals.data());
    } else if (s.trials < 2) {
        runPCSFit(p, p.start);
    } else {
        // The RMS of the start is the mark to beat, so restarts cannot leave a worse result than
        // the start values.
        fitPCSTarget(s.shiftCount, nParams, p.start.data(), residuals.data());
        double bestRms = s.rms;
        std::vector<float> best = p.start;
        for (int k = 0; k < s.trials; k++) {
            std::vector<float> v = p.start;
            adjPCSTrial(k, p, v);
            std::vector<float> solution = runPCSFit(p, v);
            if (s.rms < bestRms) {
                bestRms = s.rms;
                best = solution;
            }
        }
        // The tensors still hold the last trial. If the trials reached 0.4 and then 0.6, this puts
        // the 0.4 solution back.
        fitPCSTarget(s.shiftCount, nParams, best.data(), residuals.data());
    }
    for (int i = 0; i < s.table->centreCount; i++) {
        DTensor &t = s.table->centres[i].tensor;
        if (!mappedCentre(s.table->centres[i])) continue;
        // This is the fallback solution, which stands if fitPCSAlignI gets no angles from the
        // matrix.
        t.psiSol[0] = t.psi, t.thetaSol[0] = t.theta, t.phiSol[0] = t.phi;
        t.solutionCount = 1;
    }
}

// SVD start values of the centres that ask for them.
void estPCSAlign(ShiftTable *t) {
    bool any = false;
    for (int i = 0; i < t->centreCount; i++)
        if (mappedCentre(t->centres[i]) && t->centres[i].tensor.autoFlag) any = true;
    if (!any || !workReady(t)) return;
    const PcsWork w = initPCSSVD(t);
    std::vector<float> coef, err;
    // All mapped centres are solved together even when only one asks for an estimate, because
    // their shifts add up in the same rows.
    findG(w, coef, err);
    int k = 0;
    for (int i = 0; i < t->centreCount; i++) {
        ParamagneticCentre &c = t->centres[i];
        if (!mappedCentre(c)) continue;
        // The index advances before the autoFlag test, so that skipped centres still use up their
        // block of five coefficients.
        const float *saupe = coef.data() + 5 * k++;
        DTensor &d = c.tensor;
        if (!d.autoFlag) continue;
        float psi[8], theta[8], phi[8], eigen[3], principal[3], da, dr;
        Matrix4x4 m;
        if (saupe2euler(saupe, psi, theta, phi, eigen, principal, &m, &da, &dr) < 1) {
            fprintf(stderr, "PCS Warning: SVD Tensor estimate failed.\n");
            continue;
        }
        // Several angle sets can describe the same tensor, and the first one serves as the start.
        applyTensorEstimate(d, da, dr, psi[0], theta[0], phi[0]);
        if (fitState().verbosity > 1)
            fprintf(stderr, "Tensor %d Auto-Initialization: % 8.2f % 8.2f % 8.2f\n", i + 1, d.psi, d.theta, d.phi);
    }
}

// Copies the selected atoms into the aligned coordinates and points each at
// its working triple.
bool fitPCSAlloc() {
    PcsFitState &s = fitState();
    const size_t coords = static_cast<size_t>(s.atomCount) * 3;
    try {
        s.aligned.assign(coords, 0.0f);
        s.working.assign(coords, 0.0f);
        s.calc.assign(s.shiftCount, 0.0f);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "VANTIX Error (PCS Fit) allocating workspaces.\n");
        return false;
    }
    size_t next = 0;
    int count = 0;
    if (!bindSelectedAtoms(s.molecule, s.aligned, s.working, next, count)) {
        fprintf(stderr, "VANTIX Error (PCS Fit) workspace overflow.\n");
        return false;
    }
    resetWorking();
    return true;
}

// The molecule's selection and aux pointers are overwritten. The estimate runs first, so tensors
// flagged for it may have changed even when the result is 0 or -1.
int fitPCSAlignI(PdbMolecule *m, ShiftTable *t, int trials, int verbosity) {
    PcsFitState &s = fitState();
    s.verbosity = verbosity;
    s.trials = trials;
    s.table = t;
    s.molecule = m;
    s.centreCount = s.shiftCount = s.atomCount = 0;
    estPCSAlign(t);
    pdbClearSelection(m);
    // Pointers left from an earlier fit would pass the null tests in tensor2PCS and be read as
    // coordinates.
    pdbClearAuxInfo(m);
    for (int i = 0; i < t->centreCount; i++) {
        ParamagneticCentre &c = t->centres[i];
        if (!c.active || !mappedCentre(c)) continue;
        c.atom->selection = 1;
        s.centreCount++;
    }
    for (int j = 0; j < t->rowCount; j++) {
        const ShiftRow &r = t->rows[j];
        if (!usedRow(r)) continue;
        bool any = false;
        for (int a = 0; a < r.atomCount; a++)
            if (r.atoms[a]) {
                r.atoms[a]->selection = 1;
                any = true;
            }
        // A row counts once however many atoms it has, so a methyl row is one shift but selects
        // three atoms.
        if (any) s.shiftCount++;
    }
    s.atomCount = pdbSelectCount(m);
    if (verbosity > 1)
        fprintf(stderr, "%d Paramagnetics, %d Shifts, %d Atoms Selected.\n", s.centreCount, s.shiftCount, s.atomCount);
    if (s.centreCount == 0 || s.shiftCount == 0 || s.atomCount == 0) return 0;
    if (!fitPCSAlloc()) {
        fprintf(stderr, "VANTIX Error initializing alignment workspaces.\n");
        return -1;
    }
    fitPCSAlign2();
    for (int i = 0; i < t->centreCount; i++) {
        ParamagneticCentre &c = t->centres[i];
        if (!mappedCentre(c)) continue;
        DTensor &d = c.tensor;
        float r[9];
        m3x3CopyFrom4x4(r, &d.matrix);
        // The angles come from the composed matrix, so they include the offset and the link to the
        // first centre. The tensor's own psi, theta and phi stay as fitted.
        const int n = rot2euler(r, d.psiSol, d.thetaSol, d.phiSol);
        if (n > 0) d.solutionCount = n;
        euler2saupe(d.saupe, d.psiSol[0], d.thetaSol[0], d.phiSol[0], d.da, d.dr);
    }
    return s.shiftCount;
}

}  // namespace

// The result is 0 on every path, so it says nothing about success. With too few shifts in mode 1
// the coefficients are 0, and so are the predictions.
int fitPCSSVD(PdbMolecule *, ShiftTable *t, int mode) {
    if (!t || t->rowCount < 1 || t->centreCount < 1 || !t->centres || !workReady(t)) return 0;
    const PcsWork w = initPCSSVD(t);
    if (w.rows == 0 || w.centres == 0) return 0;
    std::vector<float> coef, err;
    if (mode == 1)
        findG(w, coef, err);
    else
        extractG(t, coef, err);
    findPCS(w, coef);
    getSaupePCS(t, w);
    int k = 0;
    for (int i = 0; i < t->centreCount; i++) {
        ParamagneticCentre &c = t->centres[i];
        if (!mappedCentre(c)) continue;
        DTensor &d = c.tensor;
        std::copy_n(coef.data() + 5 * k, 5, d.saupe);
        std::copy_n(err.data() + 5 * k, 5, d.saupeErr);
        k++;
        // The magnitudes, matrix and angle solutions are all rederived from the five coefficients,
        // replacing earlier values in the tensor.
        saupe2euler(d.saupe, d.psiSol, d.thetaSol, d.phiSol, d.eigen, d.principal, &d.matrix, &d.da, &d.dr);
    }
    return 0;
}

int fitPCSAlign(PdbMolecule *m, ShiftTable *t, int trials, int verbosity) {
    if (!m || !t || t->rowCount < 1 || t->centreCount < 1 || !t->centres) return 0;
    return fitPCSAlignI(m, t, trials, verbosity);
}

int fitPCSFree() {
    // Assigning an empty state frees the vectors and drops the table and molecule pointers. Aux
    // pointers set by the last fit must not be followed afterwards.
    fitState() = PcsFitState{};
    return 0;
}

}  // namespace vl
