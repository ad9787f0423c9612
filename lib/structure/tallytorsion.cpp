// The torsion-window tally: plain rows, or per restraint ID the
// alternative group whose rows are least violated.
#include <cmath>

#include "molecule/pdbtab.h"
#include "structure/energy.h"

namespace vl {

namespace {

// Starting value for the search, far above a group's sum of squared degrees.
constexpr float kNoScore = 1e17f;

// One step into [-180, 180] degrees.
float wrapDegrees(float a) { return a > 180.0f ? a - 360.0f : a < -180.0f ? a + 360.0f : a; }

// Adds one row to the running totals and overwrites the values that scoring left in it. Counting
// rows is left to the caller.
void evaluateRow(TorsionRow &r, float scale, double *energy, double *sum) {
    TermResult res;
    dynTorsionEnergy(r.atom[0], r.atom[1], r.atom[2], r.atom[3], &res, r.angleLo, r.angleHi, double{r.fc} * scale);
    r.current = static_cast<float>(res.value);
    r.diff = static_cast<float>(res.difference);
    r.vio = static_cast<float>(res.violation);
    r.status = res.status;
    *energy += res.energy;
    *sum += res.deviation * res.deviation;
}

}  // namespace

// Scores the current group list by the sum of its rows' squared window
// violations in degrees.
int dynFindTorsionScore(TorsionTable *t, float *score) {
    *score = 0;
    if (!t) return 0;
    int n = 0;
    double sum = 0;
    for (int k = 0; k < t->groupCount; k++) {
        TorsionRow *r = t->groupList[k];
        r->status = statusUnused;
        if (!r->mapped) continue;
        const float angle = pdbDihedral(r->atom[0], r->atom[1], r->atom[2], r->atom[3]);
        r->current = angle;
        // Window 150 to 230 has centre 190, wrapped to -170, and half width 40. An angle of 120
        // differs from the centre by 290, wrapped to -70, so it lies outside on the low side.
        const float centre = wrapDegrees(r->angleLo + (r->angleHi - r->angleLo) / 2);
        const float half = wrapDegrees(std::fabs(r->angleHi - r->angleLo) / 2);
        const float diff = wrapDegrees(angle - centre);
        r->diff = diff;
        // The sign of diff picks the nearer edge. In the same example that edge is -210, and 120 +
        // 210 = 330 wraps to -30: the angle is 30 degrees below 150. The edge may leave the ±180
        // range, so the result needs its own wrap.
        r->vio = std::fabs(diff) < half ? 0.0f : wrapDegrees(angle - (diff < 0 ? centre - half : centre + half));
        sum += double{r->vio} * r->vio;
        n++;
    }
    *score = static_cast<float>(sum);
    return n;
}

int dynTallyTorsionEnergy(PdbMolecule *m, TorsionTable *t, double *energy, double *rms, float scale) {
    *energy = *rms = 0;
    if (!m || !t || t->rowCount <= 0 || scale == 0) return 0;
    double sum = 0;
    int n = 0;
    // With at most one row per ID and per group there are no alternatives to choose between, so
    // the rows are taken straight from the table.
    if (t->maxPerID <= 1 && t->maxPerGroup <= 1) {
        for (int i = 0; i < t->rowCount; i++) {
            if (!t->rows[i].mapped) continue;
            evaluateRow(t->rows[i], scale, energy, &sum);
            n++;
        }
    } else {
        for (int id = t->firstID; id <= t->lastID; id++) {
            if (torsionTallyID(t, id) == 0) continue;
            float best = kNoScore;
            int bestGroup = 0, lastGroup = 0;
            for (int g = t->lowGroup; g <= t->highGroup; g++) {
                // A group without rows has nothing to choose.
                if (torsionTallyGroup(t, g) == 0) continue;
                float score = 0;
                dynFindTorsionScore(t, &score);
                lastGroup = g;
                // The strict comparison lets the lower group number win a tie, for instance when
                // several groups have no violation.
                if (score < best) {
                    best = score;
                    bestGroup = g;
                }
            }
            if (bestGroup == 0) continue;
            // Scoring leaves the last group's rows in the list, so the winner has to be selected
            // again before its rows are evaluated. It needs no new score, because evaluateRow
            // computes each torsion itself.
            if (bestGroup != lastGroup) torsionTallyGroup(t, bestGroup);
            // Only the winner adds energy; rows of the losing groups keep the angle and violation
            // from scoring.
            for (int k = 0; k < t->groupCount; k++) {
                if (!t->groupList[k]->mapped) continue;
                evaluateRow(*t->groupList[k], scale, energy, &sum);
                n++;
            }
        }
    }
    // The mean is over the rows evaluated, so losing alternatives and unmapped rows don't dilute
    // it.
    if (n > 0) *rms = std::sqrt(sum / n);
    return 0;
}

}  // namespace vl
