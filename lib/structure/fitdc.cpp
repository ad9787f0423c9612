/*
 * Fits the size and orientation of alignment tensors to observed dipolar couplings by rotating
 * copies of the atom positions and comparing calculated with observed values. A fit first
 * estimates start values where a table asks for it, then marks the atoms its couplings use and
 * copies them into shared coordinate arrays. From there either a grid search or the least-squares
 * solver runs, and both get their couplings from the same routine, which reads the rotated
 * positions through the atoms' aux pointers. That routine also leaves weighted terms in the shared
 * state, from which the linear solvers derive the magnitudes, so an evaluation must come before
 * them. At the end the fitted angles and magnitudes are turned into a Saupe matrix and its
 * equivalent angle sets.
 */
#include "structure/fitdc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "numeric/nlls.h"
#include "numeric/svdpoly.h"
#include "structure/euler.h"
#include "structure/tensorfit.h"

namespace vl {

namespace {

// Extra room added to the coupling count when the data and term arrays are sized; it does not cap
// the number of fitted parameters.
constexpr int kMaxParams = 160;
// Floor for the length of an atom pair's vector, so that coincident atoms do not cause a division
// by zero. Such a pair has a zero direction and counts with u = -1 and v = 0.
constexpr float kMinDist = 0.01f;

// Kinds of fit parameter. The angle values are bases three apart, leaving room for X, Y and Z: 4
// to 6 for the first table, 7 to 9 for the second, and 10 upward shared by the later ones.
// adjDCTrial and showDCTrial compare these numbers by order, so renumbering changes their
// behaviour.
enum ParamType : int { kParDa = 1, kParDr = 2, kParRh = 3, kParAngle1 = 4, kParAngle2 = 7, kParAngleN = 10 };

// Start angles of the restarts, one row per trial (X, Y, Z).
constexpr float dcEulerList[16][3] = {{0, 0, 0},  {0, 45, 0},  {0, 90, 0},  {90, 0, 0},  {90, 45, 0},  {90, 90, 0},
                                      {0, 0, 45}, {0, 45, 45}, {0, 90, 45}, {90, 0, 45}, {90, 45, 45}, {90, 90, 45},
                                      {0, 0, 90}, {0, 45, 90}, {90, 0, 90}, {90, 45, 90}};

// The state of the running fit. It lives at file level because the
// least-squares solver calls the residual function without any context of
// its own; one fit runs at a time and none is re-entrant.
struct DcFitState {
    int verbosity = 0;
    int trials = 0;
    // The tables and molecules are borrowed from the caller and may be followed only while a fit
    // is running.
    DcTable **tables = nullptr;
    int tableCount = 0;
    bool isList = false;
    PdbMolecule **molecules = nullptr;
    int moleculeCount = 0;
    int atomCount = 0;
    int couplingCount = 0;
    // Aligned holds the unrotated positions, working the rotated ones. The atoms' aux pointers
    // lead into the buffer of working, so the two must keep the same size during a fit: a copy of
    // equal size reuses the storage, while a resize could move it and leave those pointers stale.
    std::vector<float> aligned, working;
    // Weighted observed values and the weighted factors of da and dr, packed without gaps in the
    // order the couplings were calculated.
    std::vector<float> data, daTerm, drTerm;
    // Accumulates over calls of tensor2DC, which never clears it; the caller sets it to zero
    // before the first table.
    double sumSq = 0.0;
    double rms = 0.0;
    int evaluations = 0;
};
DcFitState &fitState() {
    static DcFitState s;
    return s;
}

// Equal limits are how a parameter is marked as fixed; anything else leaves it free to be fitted.
bool open(float lo, float hi) { return lo != hi; }

// Decides which rows take part. Counting the couplings and calculating them both go through this
// test, which keeps the residual count in step with the arrays sized from it.
bool usableRow(const DcRow &r) {
    return r.active && r.dObs <= kDcNotObserved && r.wRead != 0.0f && r.countI > 0 && r.countJ > 0;
}

// Finds the counterpart of an atom in molecule k by its offset: an atom 57 places into molecule 0
// maps to the one 57 places into molecule k. This needs the molecules to hold the same atoms in
// the same order, and the row's pointers to belong to molecule 0.
PdbAtom *atomIn(PdbMolecule *const *mols, int k, const PdbAtom *a) {
    if (k == 0 || !a) return const_cast<PdbAtom *>(a);
    return mols[k]->atoms + (a - mols[0]->atoms);
}

// Valid for atoms that fitDCAlloc has bound; tensor2DC tests aux for null before coming here.
const float *positionOf(const PdbAtom *a) { return static_cast<const float *>(a->aux); }

// Rotates the working coordinates by the chain of a table's rotations.
void applyDCRot(int index, DcTable *t) {
    DcFitState &s = fitState();
    // Starting again from the unrotated positions keeps rotations of successive evaluations from
    // piling up.
    s.working = s.aligned;
    pdb3dReset();
    DTensor &ten = t->tensor;
    const auto append = [](float x, float y, float z) {
        if (x != 0.0f || y != 0.0f || z != 0.0f) pdb3dAppendRotation0(x, y, z);
    };
    append(ten.psiOff, ten.thetaOff, ten.phiOff);
    // The link reads the first table's tensor, so that table must already hold its current
    // parameters. fitDCTarget ensures this by unpacking and rotating the tables in ascending
    // order.
    if (s.isList && index > 0 && ten.rotRef) appendReferenceLink(ten, s.tables[0]->tensor);
    append(ten.psi, ten.theta, ten.phi);
    append(ten.psiAdd, ten.thetaAdd, ten.phiAdd);
    pdb3dCoordTransform(s.working.data(), static_cast<int>(s.working.size() / 3));
    pdb3dCopyCurrentMatrix(&ten.matrix);
}

// Grid rotation: about Z by z, then X by x, then Y by y.
void applyDCZXYRot(DcTable *t, double x, double y, double z) {
    DcFitState &s = fitState();
    s.working = s.aligned;
    pdb3dReset();
    pdb3dAppendZRotation0(z);
    pdb3dAppendXRotation0(x);
    pdb3dAppendYRotation0(y);
    pdb3dCoordTransform(s.working.data(), static_cast<int>(s.working.size() / 3));
    pdb3dCopyCurrentMatrix(&t->tensor.matrix);
}

// Calculated couplings of a table from the working coordinates; fills the
// data and term arrays from index on and returns the next index.
int tensor2DC(DcTable *t, int index, float *residuals, double weight) {
    DcFitState &s = fitState();
    // A table's own molecule list takes precedence over the one passed to the fit.
    PdbMolecule *const *mols = t->molecules.empty() ? s.molecules : t->molecules.data();
    const int n = t->molecules.empty() ? 1 : static_cast<int>(t->molecules.size());
    const double da = t->tensor.da, dr = t->tensor.dr;
    for (DcRow &r : t->rows) {
        // Clearing first means that a skipped row does not keep a value from an earlier
        // evaluation.
        r.d = kDcNone;
        if (!usableRow(r)) continue;
        // Dividing by n turns the sum over molecules into a mean, while the atom pairs within one
        // molecule add up undivided. A row of one atom against three gives three pairs and takes
        // the methyl factor.
        const double f = std::fabs(r.di) * (r.countI * r.countJ == 3 ? kMethylScale : 1.0) / n;
        double d = 0.0, uTerm = 0.0, vTerm = 0.0;
        bool any = false;
        for (int k = 0; k < n; k++)
            for (int i = 0; i < r.countI; i++)
                for (int j = 0; j < r.countJ; j++) {
                    const PdbAtom *a = atomIn(mols, k, r.atomsI[i]), *b = atomIn(mols, k, r.atomsJ[j]);
                    if (!a || !b || !a->aux || !b->aux) continue;
                    const float *pa = positionOf(a), *pb = positionOf(b);
                    const double dx = pa[0] - pb[0], dy = pa[1] - pb[1], dz = pa[2] - pb[2];
                    const double len = std::max<double>(kMinDist, std::sqrt(dx * dx + dy * dy + dz * dz));
                    const double x = dx / len, y = dy / len, z = dz / len;
                    // Angular factors of the coupling in the tensor's frame. A vector along Z has
                    // u = 2 and v = 0 and gives 2 da; one along X has u = -1 and v = 1.5 and gives
                    // -da + 1.5 dr, each times f.
                    const double u = 3 * z * z - 1, v = 1.5 * (x * x - y * y);
                    d += f * (da * u + dr * v);
                    uTerm += f * u;
                    vTerm += f * v;
                    any = true;
                }
        if (!any) continue;
        r.d = static_cast<float>(d);
        // The same factor scales the residual, the observed value and both terms, so the linear
        // solvers minimise the same weighted sum of squares that sumSq collects.
        const double a = r.w * weight, res = (r.dObs - d) * a;
        s.sumSq += res * res;
        if (s.verbosity > 2) fprintf(stderr, " DC %3d % 8.3f % 8.3f % 8.3f % 7.4f\n", index, r.dObs, d, r.dObs - d, a);
        if (index < static_cast<int>(s.data.size())) {
            s.data[index] = static_cast<float>(a * r.dObs);
            s.daTerm[index] = static_cast<float>(a * uTerm);
            s.drTerm[index] = static_cast<float>(a * vTerm);
            if (residuals) residuals[index] = static_cast<float>(res);
        }
        // Moves on only for rows that yielded a coupling, which keeps the arrays packed and makes
        // the returned index a running count across tables.
        index++;
    }
    return index;
}

// Dr keeps the sign of Da and at most two thirds of its size.
void limitDr(DTensor &t) {
    // The sign is settled first, so the cap can simply take its sign from da. With da = -9 and dr
    // = 8, dr turns to -8 and is then cut to -6. Beyond two thirds, the value along Y, -da - 1.5
    // dr, would outgrow the 2 da along Z and Z would no longer be the main axis.
    if ((t.da < 0) != (t.dr < 0)) t.dr = -t.dr;
    if (t.da != 0.0f && std::fabs(t.dr) > std::fabs(2.0f * t.da / 3.0f)) t.dr = 2.0f * t.da / 3.0f;
}

// Unpacks one table's share of the parameter vector and returns where the next table's share
// begins. The limit on dr is applied here because the solver bounds each parameter separately and
// knows nothing of the tie between da and dr.
int extractTensor(DTensor &t, const float *p, int i) {
    i = extractOpenParams(t, p, i);
    limitDr(t);
    return i;
}

void showTensors(int count) {
    DcFitState &s = fitState();
    fprintf(stderr, "RMS %.5f N: %d:\n", s.rms, count);
    for (int i = 0; i < s.tableCount; i++) {
        const DTensor &t = s.tables[i]->tensor;
        if (t.rhMode) {
            fprintf(stderr, "  Tensor %d. Rot(%.3f %.3f %.3f) Da %.3e Rh %.3f\n", i + 1, t.psi, t.theta, t.phi, t.da,
                    t.rh);
            continue;
        }
        fprintf(stderr, " Tensor %d. Auto: %d Mode: %d RotRef: %d\n", i + 1, t.autoFlag, t.mode, t.rotRef);
        fprintf(stderr, "  Val Rot(%.3f %.3f %.3f) Da %.3e Dr %.3e\n", t.psi, t.theta, t.phi, t.da, t.dr);
        fprintf(stderr, "  Min Rot(%.3f %.3f %.3f) Da %.3e Dr %.3e\n", t.psiMin, t.thetaMin, t.phiMin, t.daMin,
                t.drMin);
        fprintf(stderr, "  Max Rot(%.3f %.3f %.3f) Da %.3e Dr %.3e\n", t.psiMax, t.thetaMax, t.phiMax, t.daMax,
                t.drMax);
        fprintf(stderr, "  Off Rot(%.3f %.3f %.3f)\n", t.psiOff, t.thetaOff, t.phiOff);
        fprintf(stderr, "  Ref Rot(%.3f %.3f %.3f)\n", t.psiRef, t.thetaRef, t.phiRef);
    }
}

// Residual function handed to nlls, also called directly to bring the tensors, the calculated
// couplings and s.rms in line with a chosen vector. The parameters are consumed in the table order
// in which collectParams packed them.
void fitDCTarget(int nData, int, const float *params, float *residuals) {
    DcFitState &s = fitState();
    s.sumSq = 0.0;
    s.working = s.aligned;
    const float r1 = s.tables[0]->tensor.obsRms;
    int index = 0, p = 0;
    for (int i = 0; i < s.tableCount; i++) {
        DcTable *t = s.tables[i];
        // Scales tables to the spread of the first one so that a table with large couplings does
        // not dominate. If the first has obsRms 10 and another 20, the latter's residuals count
        // half.
        const double weight = t->tensor.obsRms == 0.0f ? 1.0 : r1 / t->tensor.obsRms;
        p = extractTensor(t->tensor, params, p);
        applyDCRot(i, t);
        index = tensor2DC(t, index, residuals, weight);
    }
    // The solver may be given more residuals than there are couplings, when parameters outnumber
    // them; the surplus must be zero so that it adds nothing to the sum.
    for (int i = index; i < nData; i++) residuals[i] = 0.0f;
    s.rms = index ? std::sqrt(s.sumSq / index) : 0.0;
    if (s.verbosity > 1) showTensors(index);
    s.evaluations++;
}

// Linear magnitudes over the terms of the last evaluation.
void findDaLin(DTensor &t, int n) {
    DcFitState &s = fitState();
    double num = 0.0, den = 0.0;
    for (int i = 0; i < n; i++) {
        const double u = s.daTerm[i], v = s.drTerm[i], d = s.data[i];
        if (t.rhMode) {
            const double w = u + t.rh * v;
            num += d * w;
            den += w * w;
        } else {
            num += (d - t.dr * v) * u;
            den += u * u;
        }
    }
    t.da = 0.0f;
    if (n < 1 || den == 0.0) return;
    t.da = std::clamp(static_cast<float>(num / den), t.daMin, t.daMax);
    // Opposite signs of da and dr are not allowed; the value just solved gives way and the fixed
    // one stays.
    if ((t.dr < 0 && t.da > 0) || (t.dr > 0 && t.da < 0)) t.da = 0.0f;
}

// Mirror of findDaLin: da is held, its part is taken off the data, and the remainder is projected
// on the dr term.
void findDrLin(DTensor &t, int n) {
    DcFitState &s = fitState();
    double num = 0.0, den = 0.0;
    for (int i = 0; i < n; i++) {
        num += (s.data[i] - t.da * s.daTerm[i]) * s.drTerm[i];
        den += static_cast<double>(s.drTerm[i]) * s.drTerm[i];
    }
    t.dr = 0.0f;
    if (n < 1 || den == 0.0) return;
    t.dr = std::clamp(static_cast<float>(num / den), t.drMin, t.drMax);
    if ((t.da < 0 && t.dr > 0) || (t.da > 0 && t.dr < 0)) t.dr = 0.0f;
}

// Solves d - da * u = rh * (da * v) for rh with da held. If da is 0 the denominator vanishes and
// rh stays 0.
void findRhLin(DTensor &t, int n) {
    DcFitState &s = fitState();
    double num = 0.0, den = 0.0;
    for (int i = 0; i < n; i++) {
        const double w = t.da * s.drTerm[i];
        num += (s.data[i] - t.da * s.daTerm[i]) * w;
        den += w * w;
    }
    t.rh = 0.0f;
    if (n < 1 || den == 0.0) return;
    t.rh = std::clamp(static_cast<float>(num / den), t.rhMin, t.rhMax);
    // tensor2DC reads dr and not rh, so dr has to follow for the new ratio to have an effect.
    t.dr = t.rh * t.da;
}

// Solves both magnitudes together as a two-column least-squares problem, then applies the limits
// to the result.
void findDaDrLin(DTensor &t, int n) {
    DcFitState &s = fitState();
    t.da = t.dr = 0.0f;
    if (n < 1) return;
    // Two unknowns need at least two rows, so a single coupling is padded with a row of zeros that
    // adds no constraint.
    std::vector<float> basis(2 * static_cast<size_t>(std::max(n, 2)), 0.0f), y(std::max(n, 2), 0.0f);
    for (int i = 0; i < n; i++) {
        basis[2 * i] = s.daTerm[i];
        basis[2 * i + 1] = s.drTerm[i];
        y[i] = s.data[i];
    }
    float coef[2] = {0, 0}, cov[4];
    svdLSMat(basis.data(), y.data(), std::max(n, 2), 2, coef, cov, 1);
    t.da = std::clamp(coef[0], t.daMin, t.daMax);
    if (t.rhMode) {
        // The ratio is taken against the clamped da. With coefficients 10 and 4 and rhMax 0.3, and
        // da within its limits, rh drops from 0.4 to 0.3 and dr becomes 3.
        t.rh = std::clamp(t.da == 0.0f ? 0.0f : coef[1] / t.da, t.rhMin, t.rhMax);
        t.dr = t.rh * t.da;
    } else {
        t.dr = std::clamp(coef[1], t.drMin, t.drMax);
        t.rh = t.da == 0.0f ? 0.0f : t.dr / t.da;
    }
    if ((t.da > 0 && t.dr < 0) || (t.da < 0 && t.dr > 0)) t.dr = 0.0f;
}

// Picks the solver by which limits are open. Rh mode looks at da and rh, the other mode at da and
// dr; when neither is open the tensor is left as it is.
void solveMagnitudes(DTensor &t, int n) {
    const bool da = open(t.daMin, t.daMax), rh = open(t.rhMin, t.rhMax), dr = open(t.drMin, t.drMax);
    if (t.rhMode) {
        if (da && rh)
            findDaDrLin(t, n);
        else if (da)
            findDaLin(t, n);
        else if (rh)
            findRhLin(t, n);
    } else {
        if (da && dr)
            findDaDrLin(t, n);
        else if (da)
            findDaLin(t, n);
        else if (dr)
            findDrLin(t, n);
    }
}

// RMS for the rotation currently held in the working coordinates and the present magnitudes. It
// returns 0 when no coupling could be calculated.
double evaluateGrid(DcTable *t) {
    DcFitState &s = fitState();
    s.sumSq = 0.0;
    const int n = tensor2DC(t, 0, nullptr, 1.0);
    return n ? std::sqrt(s.sumSq / n) : 0.0;
}

// Treats the tables one after another, each on its own grid. At every orientation the magnitudes
// follow directly from a linear solve, so just the three angles are searched. Halving the step
// costs roughly eight times the points.
void searchDCAlign() {
    DcFitState &s = fitState();
    for (int ti = 0; ti < s.tableCount; ti++) {
        DcTable *t = s.tables[ti];
        DTensor &ten = t->tensor;
        const bool solve =
            open(ten.daMin, ten.daMax) || (ten.rhMode ? open(ten.rhMin, ten.rhMax) : open(ten.drMin, ten.drMax));
        const double step = ten.gridStep > 0.0f ? ten.gridStep : 1.0;
        // Both ends of the range are included: a step of 30 gives 13 values from -180 to 180.
        const int n = static_cast<int>(1 + 360.0 / step);
        double bestRms = 0.0, bestA = 0, bestB = 0, bestC = 0;
        float bestDa = ten.da, bestDr = ten.dr;
        bool first = true;
        int point = 0;
        for (int ic = 0; ic < n; ic++) {
            const double c = n > 1 ? -180.0 + ic * 360.0 / (n - 1) : -180.0;
            for (int ia = 0; ia < n; ia++) {
                const double a = n > 1 ? -180.0 + ia * 360.0 / (n - 1) : -180.0;
                // Thins the Y angles by the cosine of the X angle. With a step of 30, X = 0 gives
                // 7 values 30 degrees apart and X = 30 gives 6 values 36 apart. At X = 120 the
                // count is negative, so the inner loop does not run.
                const int m = static_cast<int>(1 + std::cos(a / kDegPerRad) * 180.0 / step);
                for (int ib = 0; ib < m; ib++) {
                    const double b = m > 1 ? ib * 180.0 / (m - 1) : 0.0;
                    applyDCZXYRot(t, a, b, c);
                    if (solve) {
                        // This first pass is needed for the terms it leaves under the new
                        // rotation, which solveMagnitudes reads. evaluateGrid then calculates
                        // again with the magnitudes just found.
                        const int count = [&] {
                            s.sumSq = 0.0;
                            return tensor2DC(t, 0, nullptr, 1.0);
                        }();
                        solveMagnitudes(ten, count);
                    }
                    const double rms = evaluateGrid(t);
                    point++;
                    // The strict comparison keeps the earlier point on a tie. The first flag is
                    // needed because bestRms starts at 0, which no point could beat.
                    if (first || rms < bestRms) {
                        first = false;
                        bestRms = rms, bestA = a, bestB = b, bestC = c, bestDa = ten.da, bestDr = ten.dr;
                    }
                    if (s.verbosity > 1)
                        fprintf(stderr,
                                "DC %d Grid ZXY Search %5d.  %2d %2d %2d.   %5.1f %5.1f %5.1f  % .3e % .3e   %8.3f\n",
                                ti + 1, point, ic, ia, ib, c, a, b, ten.da, ten.dr, rms);
                }
            }
        }
        if (open(ten.daMin, ten.daMax)) ten.da = bestDa;
        if (open(ten.drMin, ten.drMax)) ten.dr = bestDr;
        // After the loops the matrix and working coordinates belong to the last grid point.
        // Repeating the best rotation restores them, and the evaluation after it refreshes the
        // calculated couplings in the rows.
        applyDCZXYRot(t, bestA, bestB, bestC);
        evaluateGrid(t);
        float r[9], x[8], y[8], z[8];
        m3x3CopyFrom4x4(r, &ten.matrix);
        // Several angle sets can describe the same matrix; the first is taken, and zeros if none
        // is found.
        if (rot2euler(r, x, y, z) > 0) {
            ten.psi = x[0], ten.theta = y[0], ten.phi = z[0];
        } else {
            ten.psi = ten.theta = ten.phi = 0.0f;
        }
        if (s.verbosity > 1)
            fprintf(stderr, "DC %d Grid Search Best:  ZXY: %5.1f %5.1f %5.1f XYZ: %5.1f %5.1f %5.1f RMS: %8.3f\n",
                    ti + 1, bestC, bestA, bestB, ten.psi, ten.theta, ten.phi, bestRms);
    }
}

// Parallel arrays: index i refers to the same parameter in each, and also in the vector that
// fitDCTarget unpacks.
struct Params {
    std::vector<int> type;
    std::vector<float> start, lower, upper, step;
};

void addParam(Params &p, int type, float value, float lo, float hi, float step) {
    p.type.push_back(type);
    p.start.push_back(value);
    p.lower.push_back(lo);
    p.upper.push_back(hi);
    p.step.push_back(step);
}

// Flattens the open parameters of the tables into one vector for the solver, in table order, and
// clears bestTrial on the way. The steps suit the scale of each kind, from 0.01 for angles down to
// 1e-7 for da and dr.
Params collectParams() {
    DcFitState &s = fitState();
    Params p;
    for (int i = 0; i < s.tableCount; i++) {
        DTensor &t = s.tables[i]->tensor;
        t.bestTrial = 0;
        const int angle = i == 0 ? kParAngle1 : i == 1 ? kParAngle2 : kParAngleN;
        for (const OpenParam &o : openParams(t)) {
            switch (o.part) {
            case TensorPart::psi:
            case TensorPart::theta:
            case TensorPart::phi:
                // adjDCTrial works back from this sum to the column of the start-angle list, so
                // base and offset must stay consistent with it.
                addParam(p, angle + static_cast<int>(o.part), o.value, o.lower, o.upper, 0.01f);
                break;
            case TensorPart::da: addParam(p, kParDa, o.value, o.lower, o.upper, 1e-7f); break;
            case TensorPart::rh: addParam(p, kParRh, o.value, o.lower, o.upper, 1e-5f); break;
            case TensorPart::dr: addParam(p, kParDr, o.value, o.lower, o.upper, 1e-7f); break;
            }
        }
    }
    return p;
}

// Sets the start vector of restart k. Restart 0 keeps the given start; 1 to 16 take listed angles
// for the first two tables and random values for everything else; later ones are fully random. For
// type 8 and k = 3, row 2 and column (8 - 4) % 3 = 1 give 90, which is then clamped to the limits.
void adjDCTrial(int k, const Params &p, std::vector<float> &v) {
    if (k == 0) return;
    for (size_t i = 0; i < v.size(); i++) {
        if (p.lower[i] == p.upper[i]) continue;
        const int type = p.type[i];
        if (type >= kParAngle1 && type <= kParAngle2 + 2 && k <= 16)
            v[i] = dcEulerList[k - 1][(type - kParAngle1) % 3];
        else
            v[i] = randomBetween(p.lower[i], p.upper[i]);
        v[i] = std::clamp(v[i], p.lower[i], p.upper[i]);
    }
}

void showDCTrial(int k, const Params &p, const std::vector<float> &v) {
    if (fitState().verbosity <= 1) return;
    for (size_t i = 0; i < v.size(); i++) {
        const char *format = p.type[i] <= kParDr   ? "Trial: %4d CType: %2d: Init: % .3e Min: % .3e Max: % .3e\n"
                             : p.type[i] == kParRh ? "Trial: %4d CType: %2d: Init: %10.4f Min: %10.4f Max: %10.4f\n"
                                                   : "Trial: %4d CType: %2d: Init: % 10.2f Min: % 10.2f Max: % 10.2f\n";
        fprintf(stderr, format, k + 1, p.type[i], v[i], p.lower[i], p.upper[i]);
    }
}

// Runs the solver once, or once per restart keeping the best. Returns false only when its work
// arrays cannot be allocated.
bool fitDCAlign2() {
    DcFitState &s = fitState();
    s.evaluations = 0;
    Params p = collectParams();
    const int nParams = static_cast<int>(p.start.size());
    // A least-squares fit needs at least as many residuals as parameters; fitDCTarget fills the
    // surplus with zeros.
    const int nResiduals = std::max(s.couplingCount, nParams);
    std::vector<float> residuals, inverse, best;
    try {
        residuals.assign(std::max(nResiduals, 1), 0.0f);
        inverse.assign(std::max(nParams * nParams, 1), 0.0f);
        best.assign(std::max(nParams, 1), 0.0f);
    } catch (const std::bad_alloc &) {
        return false;
    }
    const auto runFit = [&](const std::vector<float> &start, int nData) {
        // Fresh copies for each run, so nothing the solver writes into these arrays carries over
        // to the next restart.
        std::vector<float> lo = p.lower, hi = p.upper, steps = p.step, scales(nParams, 1.0f);
        nlls(fitDCTarget, nData, nParams, start.data(), lo.data(), hi.data(), 1e-4, 1e-6, steps.data(), scales.data(),
             2, 200, residuals.data(), inverse.data(), best.data());
    };
    // With everything fixed there is nothing to solve, but one evaluation is still needed to fill
    // the calculated couplings and the RMS.
    if (nParams == 0) {
        fitDCTarget(nResiduals, 0, nullptr, residuals.data());
    } else if (s.trials < 2) {
        runFit(p.start, s.couplingCount);
        // The solver's last evaluation need not be at its best vector, so the tensors and rows are
        // brought to that solution here.
        fitDCTarget(nResiduals, nParams, best.data(), residuals.data());
    } else {
        std::vector<float> bestVector = p.start;
        // The unfitted start sets the mark to beat. If no restart improves on it, it remains the
        // result and bestTrial stays 0; otherwise bestTrial counts from 1.
        fitDCTarget(nResiduals, nParams, p.start.data(), residuals.data());
        double bestRms = s.rms;
        for (int k = 0; k < s.trials; k++) {
            std::vector<float> v = p.start;
            adjDCTrial(k, p, v);
            showDCTrial(k, p, v);
            runFit(v, nResiduals);
            if (s.rms < bestRms) {
                for (int i = 0; i < s.tableCount; i++) s.tables[i]->tensor.bestTrial = k + 1;
                bestVector = best;
                bestRms = s.rms;
            }
        }
        fitDCTarget(nResiduals, nParams, bestVector.data(), residuals.data());
    }
    for (int i = 0; i < s.tableCount; i++) {
        DTensor &t = s.tables[i]->tensor;
        t.psiSol[0] = t.psi, t.thetaSol[0] = t.theta, t.phiSol[0] = t.phi;
        t.solutionCount = 1;
    }
    return true;
}

// Derives start values for tables with autoFlag set by solving linearly for the five Saupe
// elements and converting them to angles and magnitudes. A table whose workspace or conversion
// fails keeps the values it came with.
void estDCAlign() {
    DcFitState &s = fitState();
    for (int i = 0; i < s.tableCount; i++) {
        DcTable *t = s.tables[i];
        DTensor &ten = t->tensor;
        if (!ten.autoFlag) continue;
        int couplings = 0, vectors = 0;
        if (dcWorkAlloc(t, s.moleculeCount)) continue;
        initDCSaupe(t, &couplings, &vectors);
        float saupe[5], err[5], psi[8], theta[8], phi[8], eigen[3], principal[3], da, dr;
        Matrix4x4 m;
        findS(t, saupe, err, couplings);
        if (saupe2euler(saupe, psi, theta, phi, eigen, principal, &m, &da, &dr) < 1) {
            fprintf(stderr, "DC Warning: SVD Tensor estimate failed.\n");
            continue;
        }
        applyTensorEstimate(ten, da, dr, psi[0], theta[0], phi[0]);
        // The automatic limits keep the sign of the estimate and allow five times its size, but at
        // least 0.01. An estimate of 0.004 gives 0 to 0.02, and one of 0.001 gives 0 to 0.01. An
        // estimate of exactly 0 leaves the limits unchanged.
        if (ten.autoLimits) {
            if (ten.da > 0) {
                ten.daMin = 0.0f;
                ten.daMax = std::max(5.0f * ten.da, 0.01f);
            } else if (ten.da < 0) {
                ten.daMin = std::min(5.0f * ten.da, -0.01f);
                ten.daMax = 0.0f;
            }
        }
        ten.daMin = std::clamp(ten.daMin, -1.0f, 1.0f);
        ten.daMax = std::clamp(ten.daMax, -1.0f, 1.0f);
        if (s.verbosity > 1)
            fprintf(stderr, "Tensor %d Auto-Initialization: % 8.2f % 8.2f % 8.2f\n", i + 1, ten.psi, ten.theta,
                    ten.phi);
    }
}

// Copies the selected atoms into the aligned coordinates and points each at
// its working triple.
bool fitDCAlloc() {
    DcFitState &s = fitState();
    const size_t coords = static_cast<size_t>(s.atomCount) * s.moleculeCount * 3,
                 couplings = static_cast<size_t>(s.couplingCount) + kMaxParams;
    try {
        s.aligned.assign(coords, 0.0f);
        s.working.assign(coords, 0.0f);
        s.data.assign(couplings, 0.0f);
        s.daTerm.assign(couplings, 0.0f);
        s.drTerm.assign(couplings, 0.0f);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "VANTIX Error (DC Fit) allocating workspaces.\n");
        return false;
    }
    // Carries the fill position from one molecule to the next, so their coordinates lie one after
    // another in the shared arrays.
    size_t next = 0;
    for (int k = 0; k < s.moleculeCount; k++) {
        int selected = 0;
        if (!bindSelectedAtoms(s.molecules[k], s.aligned, s.working, next, selected)) {
            fprintf(stderr, "VANTIX DC Error: Coord List Overflow.\n");
            return false;
        }
        // The arrays are sized from the first molecule's count, so a molecule with a different
        // number of selected atoms cannot be used and ends the fit.
        if (selected != s.atomCount) {
            fprintf(stderr, "VANTIX DC Error: Atom Count Mismatch in PDB List (%d %d).\n", s.atomCount, selected);
            return false;
        }
    }
    s.working = s.aligned;
    return true;
}

// Common driver for single tables and lists. Returns the number of couplings used, 0 when there is
// nothing to fit, and -1 when allocation, binding or the solver setup fails. The table list ends
// at its first null entry.
int fitDCAlignI(PdbMolecule **molecules, int count, DcTable **tables, int tableCount, bool isList, int trials,
                int verbosity) {
    DcFitState &s = fitState();
    s.verbosity = verbosity;
    s.trials = trials;
    s.molecules = molecules;
    s.moleculeCount = count;
    s.tables = tables;
    s.tableCount = 0;
    s.isList = isList;
    while (s.tableCount < tableCount && tables[s.tableCount]) s.tableCount++;
    s.atomCount = s.couplingCount = 0;
    if (s.tableCount == 0) return 0;
    estDCAlign();
    // Marks left from earlier work would be counted and copied along with the atoms this fit
    // needs.
    for (int k = 0; k < count; k++) {
        pdbClearSelection(molecules[k]);
        pdbClearAuxInfo(molecules[k]);
    }
    bool grid = false;
    for (int i = 0; i < s.tableCount; i++) {
        // One table in grid mode sends the whole list through the grid search.
        if (tables[i]->tensor.mode == kTensorGrid) grid = true;
        for (const DcRow &r : tables[i]->rows) {
            if (!usableRow(r)) continue;
            // A row counts once however many atom pairs it has, and needs at least one complete
            // pair. Its atoms are marked in every molecule so that the selections match.
            bool any = false;
            for (int a = 0; a < r.countI; a++)
                for (int b = 0; b < r.countJ; b++) {
                    if (!r.atomsI[a] || !r.atomsJ[b]) continue;
                    for (int k = 0; k < count; k++) {
                        atomIn(molecules, k, r.atomsI[a])->selection = 1;
                        atomIn(molecules, k, r.atomsJ[b])->selection = 1;
                    }
                    any = true;
                }
            if (any) s.couplingCount++;
        }
    }
    s.atomCount = pdbSelectCount(molecules[0]);
    if (verbosity > 1)
        fprintf(stderr, "Couplings: %d Structures: %d Atoms Per Structure Selected: %d\n", s.couplingCount, count,
                s.atomCount);
    if (s.atomCount == 0 || s.couplingCount == 0) return 0;
    if (!fitDCAlloc()) {
        fprintf(stderr, "VANTIX Error initializing alignment workspaces.\n");
        return -1;
    }
    if (grid) {
        searchDCAlign();
    } else if (!fitDCAlign2()) {
        fprintf(stderr, "VANTIX Error Fitting DC Alignment Tensor.\n");
        return -1;
    }
    for (int i = 0; i < s.tableCount; i++) {
        DTensor &t = tables[i]->tensor;
        Matrix4x4 m;
        float da, dr;
        // Folds the additional rotation into the Saupe matrix; decomposing that matrix again then
        // yields the equivalent angle sets, replacing the single one fitDCAlign2 stored. The
        // magnitudes that come back are dropped, so the fitted da and dr stand.
        euler2saupe2(t.saupe, t.psi, t.theta, t.phi, t.psiAdd, t.thetaAdd, t.phiAdd, t.da, t.dr);
        t.solutionCount = saupe2euler(t.saupe, t.psiSol, t.thetaSol, t.phiSol, t.eigen, t.principal, &m, &da, &dr);
    }
    return s.couplingCount;
}

}  // namespace

int fitDCAlign(PdbMolecule **molecules, int count, DcTable *t, int trials, int verbosity) {
    if (!molecules || !t) return 0;
    if (count < 1) {
        fprintf(stderr, "VANTIX DC-Fit Error: PDB Count is Less Than 1.\n");
        return 0;
    }
    DcTable *tables[1] = {t};
    const int result = fitDCAlignI(molecules, count, tables, 1, false, trials, verbosity);
    // Records the couplings found for the table, whether or not the fit itself succeeded.
    t->nSvd = fitState().couplingCount;
    return result;
}

// Fits several tables together. Passing the list flag is what enables the reference links between
// tensors, and entries past kDcListMax are ignored.
int fitDCAlignN(PdbMolecule **molecules, int count, DcTableList *list, int trials, int verbosity) {
    if (!list || !molecules || count < 1) return 0;
    return fitDCAlignI(molecules, count, list->tables, std::min(list->count, kDcListMax), true, trials, verbosity);
}

// Chooses the method by the tensor's mode. nSvd is cleared beforehand, so an unknown mode returns
// 0 and leaves no count from an earlier fit.
int fitDN(PdbMolecule **molecules, int count, DcTable *t, int trials, int verbosity) {
    if (!t || !molecules || count < 1) return 0;
    t->nSvd = 0;
    switch (t->tensor.mode) {
    case kTensorSvd:
    case kTensorSaupe:
    case 6:
    case 7: return fitDSVD(count, t);
    case kTensorFit:
    case kTensorGrid:
    case kTensorFixed: return fitDCAlign(molecules, count, t, trials, verbosity);
    default: return 0;
    }
}

// The address of the parameter serves as a one-element molecule array and is valid only until this
// call returns.
int fitD(PdbMolecule *m, DcTable *t, int trials, int verbosity) { return fitDN(&m, 1, t, trials, verbosity); }

// Replacing the state releases its buffers. Aux pointers set by the last fit lead into them and
// must not be followed afterwards.
int fitDCFree() {
    DcFitState &s = fitState();
    s = DcFitState{};
    return 0;
}

int dipolarShutdown() {
    dipolarFree();
    return fitDCFree();
}

}  // namespace vl
