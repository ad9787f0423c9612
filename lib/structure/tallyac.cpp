// Atom-coordinate restraints: the superposition of each group's targets
// onto their atoms, the workspaces it runs in, and the energy tally that
// keeps, per restraint ID, the group that superimposes best.
#include <cmath>
#include <cstdio>

#include "molecule/pdbtab.h"
#include "structure/energy.h"
#include "structure/fitalign.h"
#include "structure/vec3.h"

namespace vl {

namespace {

// Starting score for the best-group search, far above a real RMS in coordinate units. The engine
// also reports it when no row could be used, so such a group can't win.
constexpr float kNoFit = 1e17f;

// How a group's targets may move onto the atoms. With none they stay put and the residual is
// measured as given.
enum class AcFit { none, rotation, translation };

}  // namespace

AcWorkspace &acWorkspace() {
    // Process-wide: reused by every atom-coordinate evaluation so that
    // repeated evaluations allocate nothing.
    static AcWorkspace workspace;
    return workspace;
}

// Makes room for n coordinate triples in both lists. The buffers only grow, and growing drops
// their contents. Returns 1 when memory is short.
int energyAcEvalAlloc(int n) {
    AcWorkspace &w = acWorkspace();
    if (n <= w.maxCoords) return 0;
    w.refList.release();
    w.aList.release();
    // Capacity goes to 0 before allocating, so a failure leaves it matching the released buffers
    // and the engine takes no rows.
    w.maxCoords = 0;
    if (!w.refList.allocate("energy", 3 * int64_t{n}) || !w.aList.allocate("energy", 3 * int64_t{n})) {
        w.refList.release();
        w.aList.release();
        fprintf(stderr, "VANTIX Error (Energy) allocating workspaces.\n");
        return 1;
    }
    w.maxCoords = n;
    return 0;
}

int acEvalFree() {
    AcWorkspace &w = acWorkspace();
    w.refList.release();
    w.aList.release();
    w.maxCoords = 0;
    return 0;
}

int energyFree() { return acEvalFree(); }

// The rows used leave the workspace holding the atoms (refList) and their
// transformed targets (aList) in list order, and the table's position array
// holding each used row's transformed target at the row's index.
int dynFindACTransformEngine(AcTable *t, float *rms, float *largest) {
    *rms = kNoFit;
    *largest = 0;
    if (!t) return 0;
    AcWorkspace &w = acWorkspace();
    AcFit fit = AcFit::none;
    int n = 0;
    for (int k = 0; k < t->groupCount; k++) {
        AcRow *r = t->groupList[k];
        r->status = statusUnused;
        r->target = nullptr;
        // The position array is indexed by the row's place in the table, not in the group list,
        // hence the pointer difference. Clearing it removes the result of an earlier fit.
        float *p = &t->pos[3 * (r - t->rows)];
        p[0] = p[1] = p[2] = 0.0f;
        if (!r->atom[0]) continue;
        // One motion serves the whole group, and the last row with fixed 0 or 2 decides it: values
        // 0, 2, 1 in list order give a translation. Rows without a first atom have no say.
        if (r->fixed == 0) fit = AcFit::rotation;
        if (r->fixed == 2) fit = AcFit::translation;
        // The target atom's coordinates are copied afresh on each call, so the target follows that
        // atom as it moves.
        if (r->type == acTargetAtom && r->atom[1]) {
            r->x = r->atom[1]->x;
            r->y = r->atom[1]->y;
            r->z = r->atom[1]->z;
        }
        // Without room in the workspace the row has no target.
        if (n >= w.maxCoords) continue;
        const float atom[3] = {r->atom[0]->x, r->atom[0]->y, r->atom[0]->z}, target[3] = {r->x, r->y, r->z};
        for (int c = 0; c < 3; c++) {
            w.refList[3 * n + c] = atom[c];
            w.aList[3 * n + c] = target[c];
        }
        n++;
    }
    // The RMS is still kNoFit here, which keeps the caller from choosing this group.
    if (n == 0) return 0;
    float *ref = w.refList.get(), *targets = w.aList.get();
    pdb3dReset();
    if (fit == AcFit::translation) {
        float tx = 0, ty = 0, tz = 0;
        align::fitTranslateCoords(ref, targets, n, &tx, &ty, &tz, rms);
        pdb3dCoordTranslation(targets, n, tx, ty, tz);
    } else if (fit == AcFit::rotation) {
        align::AlignResult res;
        // The rotation has to come before the translation, since the shift is applied to the
        // rotated targets. When the alignment fails the targets stay unmoved and the RMS below
        // describes them as they are.
        if (align::fitAlignCoords(ref, targets, n, &res, 0, 0) == 0) {
            pdb3dReset();
            pdb3dAppendRotation0(res.psi, res.theta, res.phi);
            pdb3dCoordTransform(targets, n);
            pdb3dCoordTranslation(targets, n, res.tx, res.ty, res.tz);
        }
    }
    double sum = 0;
    for (int i = 0; i < n; i++) {
        const Vec3 d = Vec3{ref[3 * i], ref[3 * i + 1], ref[3 * i + 2]} -
                       Vec3{targets[3 * i], targets[3 * i + 1], targets[3 * i + 2]};
        sum += dot(d, d);
        *largest = std::fmax(*largest, static_cast<float>(std::sqrt(dot(d, d))));
    }
    // A translation keeps the RMS that fitTranslateCoords returned; the other cases take it from
    // the residuals just summed.
    if (fit != AcFit::translation) *rms = static_cast<float>(std::sqrt(sum / n));
    int used = 0;
    // Repeats the first loop's order and its skip of rows without an atom, so the used-th such row
    // owns the used-th triple. Stopping at n leaves rows that found no room with a null target.
    for (int k = 0; k < t->groupCount && used < n; k++) {
        AcRow *r = t->groupList[k];
        if (!r->atom[0]) continue;
        float *p = &t->pos[3 * (r - t->rows)];
        for (int c = 0; c < 3; c++) p[c] = targets[3 * used + c];
        r->target = p;
        used++;
    }
    return n;
}

// For each ID, every group is fitted, the one with the lowest RMS is kept, and only its rows add
// energy, gradient and deviation. Each row is restrained to a distance window around its
// transformed target.
int dynTallyACEnergy(PdbMolecule *m, AcTable *t, double *energy, double *rms, float scale) {
    if (t) {
        align::fitAlignInit();
        // Room for all rows of the table covers the largest group, so the fits below need no
        // further allocation.
        energyAcEvalAlloc(t->rowCount);
    }
    *energy = *rms = 0;
    if (!m || !t || t->rowCount <= 0 || scale == 0 || t->firstID > t->lastID) return 0;
    const AcWorkspace &w = acWorkspace();
    double sum = 0;
    int n = 0;
    for (int id = t->firstID; id <= t->lastID; id++) {
        if (acTallyID(t, id) == 0) continue;
        float best = kNoFit, largest = 0;
        // Group 0 stands for none found.
        int bestGroup = 0, lastGroup = 0;
        for (int g = t->lowGroup; g <= t->highGroup; g++) {
            if (acTallyGroup(t, g) == 0) continue;
            float fitRms = 0;
            const int used = dynFindACTransformEngine(t, &fitRms, &largest);
            lastGroup = g;
            if (used > 0 && fitRms < best) {
                best = fitRms;
                bestGroup = g;
            }
        }
        if (bestGroup == 0) continue;
        // The workspace and group list hold the last group fitted, not the best. With RMS 0.8, 0.3
        // and 0.5 for groups 1 to 3, group 2 wins but group 3 is loaded, so group 2 is selected
        // and fitted again.
        if (bestGroup != lastGroup) {
            float fitRms = 0;
            acTallyGroup(t, bestGroup);
            dynFindACTransformEngine(t, &fitRms, &largest);
        }
        int k = 0;
        for (int i = 0; i < t->groupCount; i++) {
            AcRow *r = t->groupList[i];
            if (!r->atom[0]) continue;
            double d = 0, v = 0;
            // k counts rows with a first atom, in the order the engine packed them, so it finds
            // each row's own triple.
            if (k < w.maxCoords) {
                const float *target = &w.aList[3 * k];
                const Vec3 diff = position(r->atom[0]) - Vec3{target[0], target[1], target[2]};
                d = std::sqrt(dot(diff, diff));
                // Signed distance outside the window, 0 within it. For limits 1 and 3, d = 3.5
                // gives 0.5 and d = 0.4 gives -0.6.
                v = d > r->dHi ? d - r->dHi : d < r->dLo ? d - r->dLo : 0.0;
                const double kfc = double{r->fc} * scale;
                *energy += kfc * v * v;
                // Derivative of k v² along the unit vector from target to atom. At d = 0 the
                // difference vector is zero too, so the factor 1 merely avoids a division by zero.
                const double g = 2 * kfc * v * (d == 0 ? 1.0 : 1.0 / d);
                kernel::addGradient(r->atom[0], g * diff.x, g * diff.y, g * diff.z);
            }
            k++;
            r->dVio = static_cast<float>(v);
            r->current = r->dDiff = static_cast<float>(d);
            sum += v * v;
            n++;
        }
    }
    if (n > 0) *rms = std::sqrt(sum / n);
    return 0;
}

namespace {

// Fits the engine to the hook's signature: the largest deviation is dropped and the iteration
// count is reported as 0.
int findACTransformHook(AcTable *t, float *rms, int *iterations) {
    if (iterations) *iterations = 0;
    float largest = 0;
    return dynFindACTransformEngine(t, rms, &largest);
}

}  // namespace

void energyInstallAcHooks() {
    setAcEngineHooks(AcEngineHooks{align::fitAlignInit, energyAcEvalAlloc, findACTransformHook});
}

}  // namespace vl
