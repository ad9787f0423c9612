/*
 * Superimposes a target set of atoms on a reference set and reports angles, translation, RMS and
 * largest deviation. Atom pairs, found in two molecules or given as plain coordinates, are packed
 * into workspaces in one shared state. The optimiser then varies only the three angles, and the
 * best translation for each trial is computed directly. A second mode compares interatomic
 * distances and needs no rotation. Limits and angles stay in the state between calls, so one fit
 * influences the next and two fits must not overlap.
 */
#include "structure/fitalign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "numeric/nlsopt.h"

namespace vl::align {

AlignFitState &alignState() {
    // Process-wide by design: the optimiser calls the residual function
    // without a context, so the fit's data must be reachable from it.
    static AlignFitState state;
    return state;
}

// Restores the start angles and opens the limits; a translation bound of 1e17 is no limit in
// practice. The fitting calls do not do this themselves: without it or setAlignLimits, a fit
// begins from the angles the previous one ended with. The workspaces and their capacity are kept.
int fitAlignInit() {
    AlignFitState &s = alignState();
    s.refPDBInfo = s.aPDBInfo = nullptr;
    s.fixedFlag = s.mapTFlag = 0;
    s.tx = s.ty = s.tz = 0;
    s.txMin = s.tyMin = s.tzMin = -1.0e17f;
    s.txMax = s.tyMax = s.tzMax = 1.0e17f;
    s.psi = s.theta = s.phi = 45;
    s.psiMin = s.thetaMin = s.phiMin = -360;
    s.psiMax = s.thetaMax = s.phiMax = 360;
    s.aRMS = s.aMax = 0;
    s.coordCount = 0;
    s.verbose = 0;
    return 0;
}

int setAlignLimits(int fixed, double psi, double psiMin, double psiMax, double theta, double thetaMin, double thetaMax,
                   double phi, double phiMin, double phiMax, double tx, double txMin, double txMax, double ty,
                   double tyMin, double tyMax, double tz, double tzMin, double tzMax) {
    AlignFitState &s = alignState();
    s.fixedFlag = fixed;
    // A fixed alignment multiplies every value and bound by 0, so a psi of 30 becomes 0 and the
    // translation is clamped to 0 as well. The values passed by the caller then have no effect.
    const double k = fixed ? 0.0 : 1.0;
    auto f = [k](double v) { return static_cast<float>(k * v); };
    s.psi = f(psi), s.psiMin = f(psiMin), s.psiMax = f(psiMax);
    s.theta = f(theta), s.thetaMin = f(thetaMin), s.thetaMax = f(thetaMax);
    s.phi = f(phi), s.phiMin = f(phiMin), s.phiMax = f(phiMax);
    s.tx = f(tx), s.txMin = f(txMin), s.txMax = f(txMax);
    s.ty = f(ty), s.tyMin = f(tyMin), s.tyMax = f(tyMax);
    s.tz = f(tz), s.tzMin = f(tzMin), s.tzMax = f(tzMax);
    return 0;
}

namespace {

bool fitAlignAlloc(int count) {
    AlignFitState &s = alignState();
    if (count <= s.maxCoords && s.refCoords) return true;
    // Capacity is set to 0 before the buffers are touched, so a failure part way cannot leave a
    // count that promises room. The three buffers are kept or released together.
    s.maxCoords = 0;
    if (!s.refCoords.allocate("align", 3 * int64_t{count}) || !s.aCoords.allocate("align", 3 * int64_t{count}) ||
        !s.wCoords.allocate("align", 3 * int64_t{count})) {
        s.refCoords.release(), s.aCoords.release(), s.wCoords.release();
        fprintf(stderr, "VANTIX Error (Align) allocating workspaces.\n");
        return false;
    }
    s.maxCoords = count;
    return true;
}

float clampTo(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// For a given rotation, the shift with the least squared error is the mean of reference minus
// target, taken axis by axis. Clamping each axis on its own therefore still gives the best shift
// within the limits: a mean of 3 with txMax at 2 gives 2. The count must be above zero because it
// is the divisor; callers return early otherwise.
void fitAlignCenter(const float *w) {
    AlignFitState &s = alignState();
    const int n = s.coordCount;
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) sum[k] += s.refCoords[3 * i + k] - w[3 * i + k];
    s.tx = clampTo(static_cast<float>(sum[0] / n), s.txMin, s.txMax);
    s.ty = clampTo(static_cast<float>(sum[1] / n), s.tyMin, s.tyMax);
    s.tz = clampTo(static_cast<float>(sum[2] / n), s.tzMin, s.tzMax);
}

// Moves the work copy of the target by the rotation (unless fixed) and the
// centroid translation.
void placeTarget(float psi, float theta, float phi) {
    AlignFitState &s = alignState();
    const int n = s.coordCount;
    float *w = s.wCoords.get();
    // Each trial starts again from the untouched target, because the transform below works in
    // place and rotations would otherwise pile up.
    std::memcpy(w, s.aCoords.get(), sizeof(float) * 3 * n);
    if (!s.fixedFlag) {
        // The trial angles go into the state, so the state always describes the latest evaluation
        // and not the best one. The translation is only stored here; callers add it to the
        // coordinates themselves.
        s.psi = psi, s.theta = theta, s.phi = phi;
        pdb3dReset();
        pdb3dAppendRotation0(psi, theta, phi);
        pdb3dCoordTransform(w, n);
        fitAlignCenter(w);
    }
}

// The residual function given to the optimiser: three signed differences per atom. It takes the
// atom count from the state and ignores the two size arguments. As a side effect it refreshes the
// RMS and the largest deviation, which copyOut later reports.
void fitAlignTarget(int, int, const float *params, float *residuals) {
    AlignFitState &s = alignState();
    placeTarget(params[0], params[1], params[2]);
    const int n = s.coordCount;
    float *w = s.wCoords.get();
    const float t[3] = {s.tx, s.ty, s.tz};
    double sum = 0;
    // Must restart at zero on each evaluation, or a poor early trial would set the maximum for the
    // whole fit.
    s.aMax = 0;
    for (int i = 0; i < n; i++) {
        double d2 = 0;
        for (int k = 0; k < 3; k++) {
            w[3 * i + k] += t[k];
            const float r = s.refCoords[3 * i + k] - w[3 * i + k];
            residuals[3 * i + k] = r;
            d2 += double{r} * r;
        }
        s.aMax = std::max(s.aMax, static_cast<float>(std::sqrt(d2)));
        sum += d2;
        if (s.verbose >= 4)
            fprintf(stderr, "%d %8.3f %8.3f %8.3f    %8.3f %8.3f %8.3f\n", 3 * i, s.refCoords[3 * i],
                    s.refCoords[3 * i + 1], s.refCoords[3 * i + 2], w[3 * i], w[3 * i + 1], w[3 * i + 2]);
    }
    // Divided by atoms, not by components: one atom off by (1, 2, 2) has three residuals but an
    // RMS of 3.
    s.aRMS = static_cast<float>(std::sqrt(sum / n));
    if (s.verbose >= 3)
        fprintf(stderr, "Rot(%.3f %.3f %.3f) T(%.3f %.3f %.3f) RMS(%d): %.4f\n", s.psi, s.theta, s.phi, s.tx, s.ty,
                s.tz, n, s.aRMS);
}

void mapAlignDist() {
    AlignFitState &s = alignState();
    PdbMolecule *m = s.aPDBInfo;
    // Null after fitAlignCoords, which has no molecule to write to although the map flag may still
    // be set from an earlier call.
    if (!m) return;
    // The last evaluation left the translation already added to the work copy. Placing the target
    // afresh removes it, so that adding t below counts it once.
    placeTarget(s.psi, s.theta, s.phi);
    const float t[3] = {s.tx, s.ty, s.tz};
    int k = 0;
    for (int i = 0; i < m->atomCount && k < s.coordCount; i++) {
        if (m->atoms[i].selection != 2) continue;
        double d2 = 0;
        for (int c = 0; c < 3; c++) {
            const double r = s.refCoords[3 * k + c] - (s.wCoords[3 * k + c] + t[c]);
            d2 += r * r;
        }
        // The distance is added to the value already there, so mapping twice without resetting the
        // field accumulates.
        m->atoms[i].tempFactor += static_cast<float>(std::sqrt(d2));
        k++;
    }
}

int fitAlign2() {
    AlignFitState &s = alignState();
    const int n = s.coordCount;
    float start[3] = {s.psi, s.theta, s.phi};
    float lo[3] = {s.psiMin, s.thetaMin, s.phiMin};
    float hi[3] = {s.psiMax, s.thetaMax, s.phiMax};
    // With the rotation fixed, or each angle's bounds equal, there is nothing to search and the
    // limits handed to the optimiser drop from 1000 to 0.
    const bool single = s.fixedFlag || (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]);
    const int limit = single ? 0 : 1000;
    float *residuals = nullptr, *inverse = nullptr;
    int nParm = 0, status = 0;
    float *solution = nlsOpt(fitAlignTarget, 3 * n, 3, start, lo, hi, 1.0e-8, 0, limit, limit, 0, &residuals, &inverse,
                             &nParm, &status, 0);
    if (solution) {
        // The last evaluation is not always at the solution: settle there.
        std::vector<float> r(3 * static_cast<size_t>(n));
        fitAlignTarget(3 * n, 3, solution, r.data());
        unAlloc64("nls", solution, 3 * sizeof(float));
    } else {
        std::vector<float> r(3 * static_cast<size_t>(n));
        // Without a solution the figures are measured at the start angles, and the function still
        // returns 0.
        fitAlignTarget(3 * n, 3, start, r.data());
    }
    // The sizes passed when freeing must match what was allocated: 3n residuals, and 9 floats for
    // the 3 by 3 inverse.
    if (residuals) unAlloc64("nls", residuals, 3 * int64_t{n} * static_cast<int64_t>(sizeof(float)));
    if (inverse) unAlloc64("nls", inverse, 9 * sizeof(float));
    if (s.mapTFlag) mapAlignDist();
    return 0;
}

// Compares the shape of the two sets through the distance between every pair of atoms, which no
// rotation or shift can change. The work grows with the square of the atom count. The angles are
// not touched, so copyOut reports those already in the state; the translation is the centroid
// difference of the unrotated sets.
int fitAlignM() {
    AlignFitState &s = alignState();
    const int n = s.coordCount;
    fitAlignCenter(s.aCoords.get());
    double sum = 0;
    int pairs = 0;
    s.aMax = 0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            auto len = [](const float *p, int a, int b) {
                const double dx = p[3 * a] - p[3 * b], dy = p[3 * a + 1] - p[3 * b + 1],
                             dz = p[3 * a + 2] - p[3 * b + 2];
                return std::sqrt(dx * dx + dy * dy + dz * dz);
            };
            const double d = len(s.refCoords.get(), i, j) - len(s.aCoords.get(), i, j);
            s.aMax = std::max(s.aMax, static_cast<float>(std::fabs(d)));
            sum += d * d;
            pairs++;
        }
    if (s.verbose) fprintf(stderr, "Sum: %f Atoms: %d Count: %d\n", sum, n, pairs);
    // The divisor is n * n / 4 and not the pair count: 4 atoms make 6 pairs but divide by 4. A
    // single atom has no pairs and gives 0.
    s.aRMS = n > 0 ? static_cast<float>(std::sqrt(sum / (0.25 * n * n))) : 0.0f;
    return 0;
}

// Leaves refCount and pairCount alone; the callers fill those in.
void copyOut(AlignResult *out) {
    const AlignFitState &s = alignState();
    out->psi = s.psi, out->theta = s.theta, out->phi = s.phi;
    out->tx = s.tx, out->ty = s.ty, out->tz = s.tz;
    out->rms = s.aRMS, out->max = s.aMax;
}

// The selection record of one side of a pairing.
void sideSelection(PdbSelection *sel, const PdbMolecule *m, int first, int last, const char *chain, const char *seg,
                   const char *atomList, bool multi) {
    // Has to come first, since the fields not assigned below, such as atomMatch for a list without
    // a star, keep the values set here.
    pdbSelectNull(sel);
    snprintf(sel->atomNames, sizeof sel->atomNames, "%s", atomList);
    if (!strcmp(atomList, "*"))
        sel->atomMatch = 0;
    else if (strchr(atomList, '*'))
        sel->atomMatch = 3;
    // With multi, a name is treated as a pattern: code 0 for a lone star, 3 otherwise. Without it,
    // a given name gets code 1, and an empty one is replaced by the molecule's default with code
    // 0.
    auto side = [&](char *field, size_t size, int *match, const char *name, const char *def) {
        if (multi) {
            snprintf(field, size, "%s", name);
            *match = !strcmp(name, "*") ? 0 : 3;
        } else if (*name) {
            snprintf(field, size, "%s", name);
            *match = 1;
        } else {
            snprintf(field, size, "%s", def);
            *match = 0;
        }
    };
    side(sel->chains, sizeof sel->chains, &sel->chainMatch, chain, m->defChain);
    side(sel->segs, sizeof sel->segs, &sel->segMatch, seg, m->defSeg);
    sel->firstRes = first;
    sel->lastRes = last;
    sel->rangeFlag = 1;
    sel->mode = pdbSelNames;
    sel->id = 1;
    sel->water = 0;
    pdbSelectAdjust(sel);
}

}  // namespace

// Selects atoms on both sides, links partners through their aux pointers, then packs the linked
// pairs and fits them. Calls can be chained: with append set, earlier pairs are kept, and with
// exec zero the call stops after pairing, so several residue ranges can feed one final fit.
// Returns 1 only when the workspaces cannot be allocated; finding no pairs returns 0 with no fit
// made.
int fitAlignPDB(PdbMolecule *ref, PdbMolecule *target, int r1, int rN, const char *refChain, const char *refSeg, int a1,
                const char *aChain, const char *aSeg, const char *atomList, AlignResult *out, int matrix, int map,
                int select, int append, int exec, int verbose, bool multi) {
    AlignFitState &s = alignState();
    s.verbose = multi ? 1 : verbose;
    s.mapTFlag = map;
    s.refPDBInfo = ref;
    s.aPDBInfo = target;
    *out = AlignResult{};
    s.coordCount = 0;
    pdb3dReset();
    // Old marks and links must go together, because a mark of 2 with a link counts as an existing
    // pair further down.
    if (select && !append) {
        for (PdbMolecule *m : {ref, target}) {
            pdbClearSelection(m);
            pdbClearAuxInfo(m);
        }
    }
    PdbSelection sel;
    const char *pre = multi ? "Multi-Chain Alignment: " : "";
    sideSelection(&sel, ref, r1, rN, refChain, refSeg, atomList, multi);
    out->refCount = select ? pdbSelect(ref, &sel) : pdbSelectCount(ref);
    if (s.verbose) fprintf(stderr, "%s%d Atoms Selected from Reference.\n", pre, out->refCount);
    // The target range has the same length as the reference range: 10 to 20 with a1 = 110 selects
    // 110 to 120.
    sideSelection(&sel, target, a1, a1 + (rN - r1), aChain, aSeg, atomList, multi);
    const int targetCount = select ? pdbSelect(target, &sel) : pdbSelectCount(target);
    if (s.verbose) fprintf(stderr, "%s%d Atoms Selected from Target.\n", pre, targetCount);

    auto show = [](const char *what, const PdbAtom *r, const PdbAtom *t) {
        fprintf(stderr, "%s", what);
        fprintf(stderr, "  Reference %3d %4s %4s %s %4s\n", r->resNum, r->resName, r->atomName, r->chain, r->seg);
        fprintf(stderr, "  Target    %3d %4s %4s %s %4s\n", t->resNum, t->resName, t->atomName, t->chain, t->seg);
    };
    int pairs = 0;
    for (int i = 0; i < ref->atomCount; i++) {
        PdbAtom *ra = &ref->atoms[i];
        if (ra->selection == 0) continue;
        // Pairs linked by an earlier call are counted again, so the total covers everything the
        // packing loop will copy.
        if (ra->selection == 2 && ra->aux) {
            if (!multi && s.verbose >= 2) show(" Already Mapped:\n", ra, static_cast<PdbAtom *>(ra->aux));
            pairs++;
            continue;
        }
        // The residue number shifts by a1 - r1, so reference 12 looks for 112 when the ranges
        // start at 10 and 110. With multi, chain and segment come from the reference atom itself;
        // otherwise from the arguments, or from the target's defaults when those are empty.
        PdbAtom *ta = multi ? findAtom(target, ra->resNum + (a1 - r1), ra->atomName, ra->chain, ra->seg)
                            : findAtom(target, ra->resNum + (a1 - r1), ra->atomName,
                                       *aChain ? aChain : target->defChain, *aSeg ? aSeg : target->defSeg);
        if (!ta || ta->selection == 0) continue;
        ra->aux = ta;
        ta->aux = ra;
        if (ra->res) ra->res->aux = ta->res;
        // The value 2 marks an atom as paired on both sides. The packing loop and mapAlignDist
        // both rely on it.
        ra->selection = ta->selection = 2;
        if (!multi && s.verbose >= 2) show(" Adding Map:\n", ra, ta);
        pairs++;
    }
    s.coordCount = pairs;
    if (s.verbose)
        fprintf(stderr, multi ? "%d Atoms in Final Selection.\n" : "%d Atom Pairs in Current Selection.\n", pairs);
    if (!pairs || !exec) return 0;
    if (!fitAlignAlloc(pairs)) {
        fprintf(stderr, "VANTIX Error initializing alignment workspaces.\n");
        return 1;
    }
    // Follows the links rather than searching again, so entry k of both workspaces belongs to the
    // same pair.
    int k = 0;
    for (int i = 0; i < ref->atomCount; i++) {
        const PdbAtom *ra = &ref->atoms[i];
        if (ra->selection != 2 || !ra->aux) continue;
        if (k >= s.maxCoords) {
            fprintf(stderr, "VANTIX Error (Align) workspace overflow.\n");
            break;
        }
        const PdbAtom *ta = static_cast<const PdbAtom *>(ra->aux);
        const float rp[3] = {ra->x, ra->y, ra->z}, tp[3] = {ta->x, ta->y, ta->z};
        for (int c = 0; c < 3; c++) s.refCoords[3 * k + c] = rp[c], s.aCoords[3 * k + c] = tp[c];
        k++;
    }
    // The count is taken from what was actually packed, since the fit divides by it and sizes its
    // residuals from it.
    s.coordCount = k;
    std::memcpy(s.wCoords.get(), s.aCoords.get(), sizeof(float) * 3 * k);
    if (matrix)
        fitAlignM();
    else
        fitAlign2();
    copyOut(out);
    out->pairCount = s.coordCount;
    return 0;
}

// Fits two arrays of n packed x, y, z triples in which equal positions are partners. The limits,
// the fixed flag and the start angles come from the shared state. A count of zero or less returns
// 0 with a blank result.
int fitAlignCoords(const float *refXYZ, const float *targetXYZ, int n, AlignResult *out, int matrix, int verbose) {
    AlignFitState &s = alignState();
    *out = AlignResult{};
    s.verbose = verbose;
    s.refPDBInfo = s.aPDBInfo = nullptr;
    s.coordCount = n;
    if (n <= 0) return 0;
    if (!fitAlignAlloc(n)) return 1;
    std::memcpy(s.refCoords.get(), refXYZ, sizeof(float) * 3 * n);
    std::memcpy(s.aCoords.get(), targetXYZ, sizeof(float) * 3 * n);
    std::memcpy(s.wCoords.get(), targetXYZ, sizeof(float) * 3 * n);
    if (matrix)
        fitAlignM();
    else
        fitAlign2();
    copyOut(out);
    out->pairCount = n;
    return 0;
}

// Finds the shift alone, without rotation. The limits in the shared state still apply: a reference
// x of 5 and a target x of 3 give a shift of 2, but with txMax at 1 they give 1 and an RMS of 1.
int fitTranslateCoords(const float *refXYZ, const float *targetXYZ, int n, float *tx, float *ty, float *tz,
                       float *rms) {
    AlignFitState &s = alignState();
    s.verbose = 0;
    *tx = *ty = *tz = *rms = 0;
    s.coordCount = n;
    if (n <= 0) return 0;
    if (!fitAlignAlloc(n)) return 1;
    // fitAlignCenter reads the reference from the state but takes the target as an argument, so
    // only the reference needs copying.
    std::memcpy(s.refCoords.get(), refXYZ, sizeof(float) * 3 * n);
    fitAlignCenter(targetXYZ);
    *tx = s.tx, *ty = s.ty, *tz = s.tz;
    double sum = 0;
    const float t[3] = {s.tx, s.ty, s.tz};
    for (int i = 0; i < n; i++)
        for (int c = 0; c < 3; c++) {
            const double r = refXYZ[3 * i + c] - (targetXYZ[3 * i + c] + t[c]);
            sum += r * r;
        }
    *rms = static_cast<float>(std::sqrt(sum / n));
    return 0;
}

// Measures the sets as they stand, with no superposition and no use of the shared state. The sum
// is divided by atoms: one atom moved by (3, 4, 0) gives 5.
int getCoordRMS(const float *a, const float *b, int n, float *rms) {
    *rms = 0;
    if (n <= 0) return 0;
    double sum = 0;
    for (int i = 0; i < 3 * n; i++) sum += double{a[i] - b[i]} * (a[i] - b[i]);
    *rms = static_cast<float>(std::sqrt(sum / n));
    return 0;
}

int fitAlignFree() {
    AlignFitState &s = alignState();
    s.refCoords.release(), s.aCoords.release(), s.wCoords.release();
    // Zeroing the capacity makes the next fit allocate again. Limits and angles survive.
    s.maxCoords = 0;
    return 0;
}

}  // namespace vl::align
