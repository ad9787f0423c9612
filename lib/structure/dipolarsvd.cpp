// The order-matrix evaluation of a coupling table by SVD, the principal
// frame of an order matrix, and the tensor report.
#include <algorithm>
#include <cmath>
#include <new>

#include "numeric/svdpoly.h"
#include "structure/diag3.h"
#include "structure/dipolar.h"
#include "structure/euler.h"

namespace vl {

namespace {

// Lower bound on the distance used as divisor. Coincident atoms then give a zero vector instead of
// a division by zero.
constexpr float kMinDist = 0.01f;

// The SVD design rows of the last evaluation. Process-wide because every
// table is evaluated in turn through the same buffers and the rows of the
// last fit are read back afterwards (getSaupeS); the evaluations are never
// re-entrant.
struct DipolarDesign {
    std::vector<float> rows;  // 5 per coupling
    std::vector<float> rhs;   // 1 per coupling
    // The coupling count of the last allocation; 0 means there are no design rows to read.
    int capacity = 0;
};
DipolarDesign &design() {
    static DipolarDesign d;
    return d;
}

// Where a table's work buffers keep one evaluation: unit vectors (3 floats
// each) and, per usable coupling, its row, its first vector, its vector and
// atom-pair counts, and its calculated value.
struct SaupeLayout {
    float *vec;
    float *di, *dObs, *dd, *dCalc, *dErr;
    int *pairs;
};

// Needs dcWorkAlloc to have sized the buffers. With two molecules and vecWork 100, u is 200:
// vectors take floats 0 to 599, di starts at 600 and dErr ends before 1600. The pointers are
// rebuilt in each function and go stale if the buffers are resized or the molecule count changes.
SaupeLayout layoutOf(DcTable *t) {
    const long u = std::max<long>(1, static_cast<long>(t->molecules.size())) * t->vecWork;
    float *base = t->realWork.data();
    return {base, base + 3 * u, base + 4 * u, base + 5 * u, base + 6 * u, base + 7 * u, t->intWork.data()};
}

// A table without a molecule list counts as one molecule, whose atoms are those the rows point to.
int moleculeCount(const DcTable *t) { return std::max<int>(1, static_cast<int>(t->molecules.size())); }

bool usable(const DcRow &r) {
    return r.active && r.dObs <= kDcNotObserved && r.wRead != 0.0f && r.countI > 0 && r.countJ > 0;
}

// Which atom comes first does not affect the fit, because the basis terms are quadratic and a
// reversed vector gives the same values.
void unitVector(const PdbAtom *a, const PdbAtom *b, float *out) {
    double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (r < kMinDist) r = kMinDist;
    out[0] = static_cast<float>(dx / r);
    out[1] = static_cast<float>(dy / r);
    out[2] = static_cast<float>(dz / r);
}

// The five basis terms of one unit vector.
void basisOf(const float *v, double *b) {
    // For a traceless symmetric S and a unit vector v, the product vSv equals these terms times
    // Szz, Sxx - Syy, Sxy, Sxz and Syz, in that order. The vector (0, 0, 1) gives 1, 0, 0, 0, 0.
    const double x = v[0], y = v[1], z = v[2];
    b[0] = (3.0 * z * z - 1.0) / 2.0;
    b[1] = (x * x - y * y) / 2.0;
    b[2] = 2.0 * x * y;
    b[3] = 2.0 * x * z;
    b[4] = 2.0 * y * z;
}

// One vector per atom pair and molecule: one atom against three in two molecules makes 6.
int vectorsOf(const DcRow &r, int n) { return r.countI == 1 && r.countJ == 1 && n <= 1 ? 1 : r.countI * r.countJ * n; }

// Three atom pairs are taken as a methyl group; findS and findD apply the same factor from their
// stored pair counts.
double methylScale(const DcRow &r) { return r.countI * r.countJ == 3 ? kMethylScale : 1.0; }

// The position in this list is the index into the work buffers. The fields read by usable() must
// therefore not change between initDCSaupe and the functions that copy results back, or values
// would land in the wrong rows. The pointers lead into t->rows.
std::vector<DcRow *> usableRows(DcTable *t) {
    std::vector<DcRow *> rows;
    for (DcRow &r : t->rows)
        if (usable(r)) rows.push_back(&r);
    return rows;
}

}  // namespace

// Drops the design rows but leaves the SVD workspace alone, unlike dipolarFree.
int dipolarNull() {
    design() = DipolarDesign{};
    return 0;
}

// Grows the design buffers and does not shrink them: after a call with 40, one with 30 returns at
// once. The minimum of 5 matches the five unknowns, since findS solves at least that many rows.
// Returns 1 when memory runs out, with capacity reset to 0.
int dipolarInit(int n) {
    if (n < 6) n = 5;
    DipolarDesign &d = design();
    if (n < d.capacity) return 0;
    try {
        d.rows.assign(5 * static_cast<size_t>(n + 1), 0.0f);
        d.rhs.assign(static_cast<size_t>(n + 1), 0.0f);
    } catch (const std::bad_alloc &) {
        d = DipolarDesign{};
        fprintf(stderr, "VANTIX Error Allocating Dipolar Workspace.\n");
        return 1;
    }
    svdPolyFree();
    // Set after both buffers exist, so the capacity does not promise space that a failed
    // allocation left out.
    d.capacity = n;
    return 0;
}

int dipolarFree() {
    design() = DipolarDesign{};
    svdPolyFree();
    return 0;
}

// Flattens the usable rows into the work buffers and stores the vectors back to back. findS and
// findD walk them with a running index, so the number written per coupling must agree with the
// count they derive from pairs and molecules.
int initDCSaupe(DcTable *t, int *couplings, int *vectors) {
    const int n = moleculeCount(t);
    SaupeLayout L = layoutOf(t);
    int k = 0, v = 0;
    for (DcRow *rp : usableRows(t)) {
        const DcRow &r = *rp;
        L.di[k] = r.di;
        L.dObs[k] = r.dObs;
        L.dd[k] = r.ddRead;
        L.pairs[k] = r.countI * r.countJ;
        if (vectorsOf(r, n) == 1) {
            unitVector(r.atomsI[0], r.atomsJ[0], L.vec + 3 * v++);
        } else {
            for (int i = 0; i < r.countI; i++)
                for (int j = 0; j < r.countJ; j++)
                    for (int m = 0; m < n; m++) {
                        PdbMolecule *mol = t->molecules.empty() ? nullptr : t->molecules[m];
                        const PdbAtom *a = r.atomsI[i], *b = r.atomsJ[j];
                        if (mol && m > 0) {
                            // Finds the matching atom by its offset in the first molecule. This
                            // requires the rows to point into that molecule's atom array and the
                            // other molecules to hold the same atoms in the same order.
                            a = mol->atoms + (r.atomsI[i] - t->molecules[0]->atoms);
                            b = mol->atoms + (r.atomsJ[j] - t->molecules[0]->atoms);
                        }
                        unitVector(a, b, L.vec + 3 * v++);
                    }
        }
        k++;
    }
    *couplings = k;
    *vectors = v;
    t->nSvd = k;
    return 0;
}

// Builds one weighted equation per coupling and solves for the five elements by least squares. It
// needs the buffers filled by initDCSaupe. On an allocation failure it returns 1 with both outputs
// zero.
int findS(DcTable *t, float *saupe, float *saupeErr, int couplings) {
    std::fill_n(saupe, 5, 0.0f);
    std::fill_n(saupeErr, 5, 0.0f);
    if (dipolarInit(couplings)) return 1;
    DipolarDesign &d = design();
    const int n = moleculeCount(t);
    SaupeLayout L = layoutOf(t);
    // With fewer than five couplings the system is padded with zero rows, so the solver gets at
    // least as many rows as unknowns.
    const int rowsSolved = std::max(couplings, 5);
    std::fill_n(d.rows.begin(), 5 * rowsSolved, 0.0f);
    std::fill_n(d.rhs.begin(), rowsSolved, 0.0f);
    int v = 0;
    for (int k = 0; k < couplings; k++) {
        // Scales the coupling by its |di| and weights it by the inverse of the scaled error. With
        // di -200, dObs 10 and dd 2, g is 0.005, w is 100 and the right side is 5, which equals
        // dObs / dd. A zero dd gives weight 1, and a zero di gives a right side of 0.
        const double adi = std::fabs(L.di[k]), g = adi == 0.0 ? 0.0 : 1.0 / adi;
        const double dg = L.dd[k] * g, w = dg == 0.0 ? 1.0 : 1.0 / dg;
        d.rhs[k] = static_cast<float>(g * L.dObs[k] * w);
        const int nv = L.pairs[k] == 1 && n <= 1 ? 1 : L.pairs[k] * n;
        // The sum over vectors is averaged over the molecules but not over the atom pairs.
        const double f = nv == 1 ? w : w / n * (L.pairs[k] == 3 ? kMethylScale : 1.0);
        double sum[5] = {0, 0, 0, 0, 0}, b[5];
        for (int i = 0; i < nv; i++, v++) {
            basisOf(L.vec + 3 * v, b);
            for (int c = 0; c < 5; c++) sum[c] += b[c];
        }
        for (int c = 0; c < 5; c++) d.rows[5 * k + c] = static_cast<float>(sum[c] * f);
    }
    float cov[25];
    svdLSMat(d.rows.data(), d.rhs.data(), rowsSolved, 5, saupe, cov, 1);
    // Elements 0, 6, 12, 18 and 24 are the diagonal of the 5 by 5 covariance matrix. The absolute
    // value keeps a slightly negative variance from producing NaN.
    for (int c = 0; c < 5; c++) saupeErr[c] = std::sqrt(std::fabs(cov[6 * c]));
    return 0;
}

// Back-calculates couplings from the vectors left by initDCSaupe, in the same order. The sum still
// runs over all molecules; getSaupeD divides by their number. Errors of the five elements are
// combined as independent, in quadrature.
int findD(DcTable *t, const float *saupe, const float *saupeErr, int couplings) {
    const int n = moleculeCount(t);
    SaupeLayout L = layoutOf(t);
    int v = 0;
    for (int k = 0; k < couplings; k++) {
        const int nv = L.pairs[k] == 1 && n <= 1 ? 1 : L.pairs[k] * n;
        double sum = 0.0, err = 0.0, b[5];
        for (int i = 0; i < nv; i++, v++) {
            basisOf(L.vec + 3 * v, b);
            for (int c = 0; c < 5; c++) {
                sum += saupe[c] * b[c];
                err += (b[c] * saupeErr[c]) * (b[c] * saupeErr[c]);
            }
        }
        const double scale = std::fabs(L.di[k]) * (L.pairs[k] == 3 ? kMethylScale : 1.0);
        L.dCalc[k] = static_cast<float>(scale * sum);
        L.dErr[k] = static_cast<float>(scale * std::sqrt(err));
    }
    return 0;
}

// Work buffers are sized first, then filled, then the tensor is fitted or taken as given, and
// finally the couplings go back to the rows. Returns the number of couplings used, or 0 for a null
// table or a failed allocation.
int fitDSVD(int count, DcTable *t) {
    if (!t || dcWorkAlloc(t, count)) return 0;
    DTensor &ten = t->tensor;
    for (int c = 0; c < 5; c++) {
        ten.saupe[c] = ten.mode == kTensorSvd ? 0.0f : ten.saupeGiven[c];
        ten.saupeErr[c] = 1.0f;
    }
    int couplings = 0, vectors = 0;
    initDCSaupe(t, &couplings, &vectors);
    // In the other modes the given elements set above are used unchanged, with unit errors.
    if (ten.mode == kTensorSvd) findS(t, ten.saupe, ten.saupeErr, couplings);
    findD(t, ten.saupe, ten.saupeErr, couplings);
    getSaupeD(t);
    if (ten.eulerFlag) {
        ten.solutionCount = saupe2euler(ten.saupe, ten.psiSol, ten.thetaSol, ten.phiSol, ten.eigen, ten.principal,
                                        &ten.matrix, &ten.da, &ten.dr);
    }
    return couplings;
}

// Recalculates couplings straight from the atoms the rows point to, without the work buffers or
// the other molecules of the table.
int updateD(DcTable *t, const float *saupe) {
    if (!t) return 0;
    for (DcRow &r : t->rows) {
        // Cleared before the test, so a row that is no longer usable does not keep an old value.
        r.d = kDcNone;
        if (!usable(r)) continue;
        double sum = 0.0, b[5];
        float v[3];
        for (int i = 0; i < r.countI; i++)
            for (int j = 0; j < r.countJ; j++) {
                unitVector(r.atomsI[i], r.atomsJ[j], v);
                basisOf(v, b);
                for (int c = 0; c < 5; c++) sum += saupe[c] * b[c];
            }
        r.d = static_cast<float>(std::fabs(r.di) * sum * methylScale(r));
        r.mapped = 1;
        r.nvec++;
    }
    return 0;
}

// Returns the number of Euler solutions. If the diagonalisation fails it returns 0 with zero
// angles, da and dr, while eigen, principal and matrix keep their former contents.
int saupe2euler(const float *saupe, float *psi, float *theta, float *phi, float *eigen, float *principal,
                Matrix4x4 *matrix, float *da, float *dr) {
    std::fill_n(psi, kEulerMaxSolutions, 0.0f);
    std::fill_n(theta, kEulerMaxSolutions, 0.0f);
    std::fill_n(phi, kEulerMaxSolutions, 0.0f);
    *da = *dr = 0.0f;
    float s[9], values[3], vectors[9];
    saupeMatrix(saupe, s);
    if (diag3By3(s, values, vectors)) return 0;
    // Copied before the sort, which rearranges values and vectors in place: eigen and matrix keep
    // the solver's order, whereas principal and the angles use the sorted one.
    std::copy_n(values, 3, eigen);
    m4x4SetIdentity(matrix);
    m4x4CopyFrom3x3(matrix, vectors);
    eigsrt3By3NegRevTP(values, vectors);
    std::copy_n(values, 3, principal);
    // For a traceless tensor the expression for da reduces to szz / 2. Principal values -2, -4 and
    // 6 give da = (6 + 3) / 3 = 3 and dr = 2 / 3.
    const double sxx = values[0], syy = values[1], szz = values[2];
    *da = static_cast<float>((szz - (sxx + syy) / 2.0) / 3.0);
    *dr = static_cast<float>((sxx - syy) / 3.0);
    return rot2euler(vectors, psi, theta, phi);
}

// Treats the two matrices as nine-element vectors and returns the cosine between them: 1 for
// proportional tensors, -1 for opposite ones, whatever their size. Off-diagonal elements enter
// twice, as they should in a full matrix product.
int getSaupeAngle(const float *a, const float *b, float *cosine) {
    float sa[9], sb[9];
    saupeMatrix(a, sa);
    saupeMatrix(b, sb);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < 9; i++) {
        ab += static_cast<double>(sa[i]) * sb[i];
        aa += static_cast<double>(sa[i]) * sa[i];
        bb += static_cast<double>(sb[i]) * sb[i];
    }
    // A zero matrix has no direction; its product with the other is also 0, so the cosine becomes
    // 0 instead of NaN.
    const double norm = aa * bb;
    *cosine = static_cast<float>(norm == 0.0 ? ab : ab / std::sqrt(norm));
    return 0;
}

namespace {

// Brings an angle in degrees into -180 to 180, both ends included: 190 becomes -170.
double wrapAngle(double a) {
    while (a < -180.0) a += 360.0;
    while (a > 180.0) a -= 360.0;
    return a;
}

}  // namespace

int reportTensor(FILE *out, const DTensor *t, int withAlternatives) {
    if (!out || !t) return 0;
    fprintf(out, "\nDATA SAUPE % .4e % .4e % .4e % .4e % .4e\n", t->saupe[0], t->saupe[1], t->saupe[2], t->saupe[3],
            t->saupe[4]);
    fprintf(out, "DATA S_XYZ % .4e % .4e % .4e\n\n", t->principal[0], t->principal[1], t->principal[2]);
    if (t->rotRef) {
        fprintf(out, "DATA EULER_REFERENCE % 7.2f % 7.2f % 7.2f\n", wrapAngle(t->psiRef), wrapAngle(t->thetaRef),
                wrapAngle(t->phiRef));
        fprintf(out, "DATA EULER_RELATIVE  % 7.2f % 7.2f % 7.2f\n\n", wrapAngle(t->relative[0]),
                wrapAngle(t->relative[1]), wrapAngle(t->relative[2]));
    }
    fprintf(out, "DATA EULER_SOLUTIONS      %d\n", t->solutionCount);
    for (int i = 0; i < t->solutionCount; i++)
        fprintf(out, "DATA EULER_ANGLES      % 7.2f % 7.2f % 7.2f\n", t->psiSol[i], t->thetaSol[i], t->phiSol[i]);
    if (t->solutionCount > 0) {
        if (withAlternatives) {
            static constexpr struct {
                char letter;
                double x, y, z;
            } kAxes[] = {{'X', 180, 0, 0}, {'Y', 0, 180, 0}, {'Z', 0, 0, 180}};
            // A half turn about a principal axis leaves a symmetric tensor unchanged, so these are
            // equivalent orientations. Each is built by appending the turn to the first solution
            // and extracting the angles again.
            for (const auto &axis : kAxes) {
                Matrix4x4 m;
                m4x4SetIdentity(&m);
                m4x4AppendRotation(&m, t->psiSol[0], t->thetaSol[0], t->phiSol[0]);
                m4x4AppendRotation(&m, axis.x, axis.y, axis.z);
                float r[9], x[8], y[8], z[8];
                m3x3CopyFrom4x4(r, &m);
                const int n = rot2euler(r, x, y, z);
                fprintf(out, "\nDATA EULER_SOLUTIONS_%c180 %d\n", axis.letter, n);
                for (int i = 0; i < n; i++)
                    fprintf(out, "DATA EULER_ANGLES_%c180 % 7.2f % 7.2f % 7.2f\n", axis.letter, x[i], y[i], z[i]);
            }
        }
        float r[9];
        // The stored angles are in degrees and are divided by kDegPerRad for this call. The
        // printed matrix belongs to the first solution.
        eulerMatrix(t->psiSol[0] / kDegPerRad, t->thetaSol[0] / kDegPerRad, t->phiSol[0] / kDegPerRad, r);
        fprintf(out, "\n");
        for (int row = 0; row < 3; row++)
            fprintf(out, "DATA ROTATION_MATRIX %d % 9.6f % 9.6f % 9.6f\n", row + 1, r[3 * row], r[3 * row + 1],
                    r[3 * row + 2]);
    }
    fprintf(out, "\nDATA Da % e\nDATA Dr % e\n\n", t->da, t->dr);
    fprintf(out, "DATA GMag  % e\n\n", std::sqrt(8.0 * t->da * t->da + 6.0 * t->dr * t->dr));
    fprintf(out, "DATA Da_HN      % 8.3f\nDATA Rhombicity % 8.3f\n\n", t->da * kDaHz,
            t->da == 0.0f ? 0.0 : t->dr / t->da);
    return 0;
}

// Copies the calculated couplings to their rows, averaged over the molecules. Needs a preceding
// findD on the same table with the same selection.
int getSaupeD(DcTable *t) {
    if (!t || t->realWork.empty()) return 0;
    const int n = moleculeCount(t);
    SaupeLayout L = layoutOf(t);
    int k = 0;
    for (DcRow *r : usableRows(t)) r->d = L.dCalc[k++] / n;
    return k;
}

// Reads the shared design rows, so it has to follow findS for this table before another table is
// fitted. The values copied to sv already include the weight and the molecule average.
int getSaupeS(DcTable *t) {
    DipolarDesign &d = design();
    if (!t || d.capacity == 0) return 0;
    SaupeLayout L = layoutOf(t);
    int k = 0;
    for (DcRow *r : usableRows(t)) {
        // Keeps the read within the design rows if more couplings are usable now than the buffers
        // were sized for.
        if (k >= d.capacity) break;
        std::copy_n(d.rows.begin() + 5 * k, 5, r->sv);
        r->nvec = L.pairs[k];
        k++;
    }
    return k;
}

// Calculates the couplings from fixed angles, given elements or a new fit, depending on mode. The
// elements go to the caller's saupe; the ones stored in the table's tensor are not replaced.
int findFixedDC(DcTable *t, float *saupe, int mode) {
    if (!t || dcWorkAlloc(t, 0)) return 0;
    int couplings = 0, vectors = 0;
    initDCSaupe(t, &couplings, &vectors);
    // Unit errors serve the modes without a fit; findS overwrites them.
    float err[5] = {1, 1, 1, 1, 1};
    std::fill_n(saupe, 5, 0.0f);
    // With rhMode set, dr is derived from the rhombicity as rh * da, so rh 0.5 and da 10 give 5.
    const DTensor &ten = t->tensor;
    if (mode == kTensorFixed)
        euler2saupe(saupe, ten.psi, ten.theta, ten.phi, ten.da, ten.rhMode ? ten.rh * ten.da : ten.dr);
    else if (mode == kTensorSaupe)
        std::copy_n(ten.saupeGiven, 5, saupe);
    else
        findS(t, saupe, err, couplings);
    findD(t, saupe, err, couplings);
    getSaupeD(t);
    return 0;
}

int updateTensor(DcTableList *list, int full) {
    if (!list) return 0;
    for (int i = 0; i < list->count && i < kDcListMax && list->tables[i]; i++) {
        DTensor &t = list->tables[i]->tensor;
        Matrix4x4 m;
        float da, dr;
        // Results for the matrix, da and dr go to locals, so without full the tensor's own values
        // stay as they were while the solutions and principal values are refreshed.
        t.solutionCount = saupe2euler(t.saupe, t.psiSol, t.thetaSol, t.phiSol, t.eigen, t.principal, &m, &da, &dr);
        if (!full) continue;
        float r[9];
        m3x3CopyFrom4x4(r, &m);
        // Only the 3 by 3 part is copied in, which leaves the fourth row and column zero.
        m4x4SetZero(&t.matrix);
        m4x4CopyFrom3x3(&t.matrix, r);
        t.da = da;
        t.dr = dr;
        t.psi = t.psiSol[0], t.theta = t.thetaSol[0], t.phi = t.phiSol[0];
        t.rh = da == 0.0f ? 0.0f : dr / da;
    }
    return 0;
}

}  // namespace vl
