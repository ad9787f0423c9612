// The ID and group tallies of distance tables, the bond matrix marks, the
// van der Waals neighbour lists and the NOE complex constraints.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "molecule/dist.h"
#include "molecule/restraint.h"

namespace vl {

namespace {

// Goes with each allocation and release below. The byte sizes given back are recomputed from
// stored counts, so those counts must stay as they were while the blocks live.
constexpr const char *kTag = "dist";
// Start value of the search in updateNOE. It is larger than a usable deviation but finite, so a
// group with an infinite deviation never replaces it.
constexpr double kNoDeviation = 1e17;

}  // namespace

int distTallyID(DistTable *t, int id) { return restraint::tallyID(t, id, {}); }
int distTallyGroup(DistTable *t, int group) { return restraint::tallyGroup(t, group, {}); }
int getDistGroupCount(DistTable *t) { return restraint::groupCount(t, {}); }
int getDistTabIDCount(DistTable *t) { return restraint::idCount(t, {}); }

namespace {

bool matrixReady(const PdbMolecule *m, const DistTable *t) { return m && t && m->bonds && m->atoms; }

// Adds the amount to both bytes of each mapped row's atom pair.
int markPairs(PdbMolecule *m, DistTable *t, int scale) {
    // Counts rows, not distinct pairs: a pair listed twice is marked twice and counted twice.
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        const DistRow &r = t->rows[i];
        if (!r.mapped || !r.atom[0] || !r.atom[1]) continue;
        // The matrix is indexed by position in the atom array, so both pointers must point into
        // m->atoms.
        const auto a = r.atom[0] - m->atoms, b = r.atom[1] - m->atoms;
        // With scale 16, a row of type 2 adds 32. The sum is kept in one byte, so scale times type
        // has to stay below 256: type 16 would add 256, which becomes 0.
        const auto amount = static_cast<unsigned char>(scale * r.type);
        // Both triangles are marked because mapBondInfo counts along whole rows, while
        // updateDynNeighbors reads only the half with i < j.
        m->bonds[a][b] = static_cast<unsigned char>(m->bonds[a][b] + amount);
        m->bonds[b][a] = static_cast<unsigned char>(m->bonds[b][a] + amount);
        n++;
    }
    return n;
}

}  // namespace

// Maps the rows to atoms first, since markPairs skips unmapped ones, then adds each row's type to
// the matrix. The marks are added to what is there, so a second run on the same matrix doubles
// them.
int mapBondInfo(PdbMolecule *m, DistTable *t) {
    mapDistInfo(m, t, 0, 1);
    if (!matrixReady(m, t)) return 0;
    fprintf(stderr, "VANTIX building bond matrix.\n");
    const int n = markPairs(m, t, 1);
    fprintf(stderr, "VANTIX %d bonds.\n", n);
    // Any nonzero byte counts as a bond here. Exclusions marked earlier would be counted too, so
    // this has to run before mapVDWExclInfo and mapVDWExclSeg.
    if (m->bondCount) {
        for (int i = 0; i < m->atomCount; i++) {
            int count = 0;
            for (int j = 0; j < m->atomCount; j++)
                if (j != i && m->bonds[i][j]) count++;
            m->bondCount[i] = count;
        }
    }
    return n;
}

int mapVDWExclInfo(PdbMolecule *m, DistTable *t) {
    mapDistInfo(m, t, 0, 1);
    if (!matrixReady(m, t)) return 0;
    fprintf(stderr, "VANTIX building VDW exclusion matrix.\n");
    // Scale 16 leaves the low four bits to the bond marks: a bond of type 1 with an exclusion of
    // type 1 gives 17.
    const int n = markPairs(m, t, 16);
    fprintf(stderr, "VANTIX %d VDW exclusions.\n", n);
    return 0;
}

// Adds 64 to both bytes of each atom pair whose segment names differ, ignoring case, so that
// updateDynNeighbors leaves the pair out. Meant for one run per matrix: after four runs the added
// 256 wraps to nothing in the byte.
int mapVDWExclSeg(PdbMolecule *m) {
    if (!m || !m->atoms || !m->bonds) return 0;
    int n = 0;
    for (int i = 0; i < m->atomCount; i++)
        for (int j = i + 1; j < m->atomCount; j++) {
            if (strcasecmp(m->atoms[i].seg, m->atoms[j].seg) == 0) continue;
            m->bonds[i][j] = static_cast<unsigned char>(m->bonds[i][j] + 64);
            m->bonds[j][i] = static_cast<unsigned char>(m->bonds[j][i] + 64);
            n++;
        }
    fprintf(stderr, "VANTIX %d Inter-Segment VDW exclusions.\n", n);
    return 0;
}

// Tells whether some atom has moved further than maxMove from its saved position, stopping at the
// first one. Without saved coordinates the answer is 0, the same as for no movement.
int testDynNeighbors(const PdbMolecule *m, float maxMove) {
    if (!m || !m->atoms || !m->vdwCoords) return 0;
    const float limit2 = maxMove * maxMove;
    for (int i = 0; i < m->atomCount; i++) {
        const float dx = m->atoms[i].x - m->vdwCoords[3 * i], dy = m->atoms[i].y - m->vdwCoords[3 * i + 1],
                    dz = m->atoms[i].z - m->vdwCoords[3 * i + 2];
        // The test per axis settles large moves cheaply, but the squared length is still needed:
        // with maxMove 2, a move of 1.5 on each axis passes here and is caught below, as 6.75 > 4.
        if (std::fabs(dx) > maxMove || std::fabs(dy) > maxMove || std::fabs(dz) > maxMove) return 1;
        if (dx * dx + dy * dy + dz * dz > limit2) return 1;
    }
    return 0;
}

// Rebuilds the lists from the current coordinates. Each close pair is stored once, under its lower
// atom index, so a user of the lists must apply a pair to both atoms.
int updateDynNeighbors(PdbMolecule *m, float cutoff) {
    if (!m || !m->neighbours || !m->neighbourCount || !m->bonds || !m->atoms) return 0;
    const float c2 = cutoff * cutoff;
    int excluded = 0;
    for (int i = 0; i < m->atomCount; i++) m->neighbourCount[i] = 0;
    for (int i = 0; i < m->atomCount; i++)
        for (int j = i + 1; j < m->atomCount; j++) {
            if (m->bonds[i][j]) {
                excluded++;
                continue;
            }
            const float dx = m->atoms[i].x - m->atoms[j].x;
            // The distance is built up one axis at a time, so that most far pairs are dropped
            // before y or z is read. A pair exactly at the cutoff is kept.
            if (std::fabs(dx) > cutoff) continue;
            const float dy = m->atoms[i].y - m->atoms[j].y;
            const float xy = dx * dx + dy * dy;
            if (xy > c2) continue;
            const float dz = m->atoms[i].z - m->atoms[j].z;
            if (xy + dz * dz > c2) continue;
            // In the worst case atom i gets atomCount - 1 - i entries, and its row must have room
            // for them.
            m->neighbours[i][m->neighbourCount[i]++] = j;
        }
    updateVDWFromPDB(m);
    // Counts the excluded cells of the full matrix, with the diagonal and both triangles: 3 atoms
    // with one excluded pair give 3 + 2 = 5.
    return m->atomCount + 2 * excluded;
}

// Only forgets the pointers and releases nothing; a filled table goes through noeTabFree.
int noeTabNull(NoeTable *noe) {
    if (!noe) return 0;
    noe->table = nullptr;
    noe->constraints = nullptr;
    noe->count = 0;
    return 0;
}

namespace {

int64_t constraintBytes(int count) { return static_cast<int64_t>(count) * sizeof(NoeConstraint); }

// Releases the pointer arrays of the groups before the array that holds them. The distance rows
// they point to belong to the DistTable and stay.
void freeConstraint(NoeConstraint &c) {
    for (int g = 0; g < c.groupCount; g++)
        unAlloc64(kTag, c.groups[g].rows, static_cast<int64_t>(c.groups[g].count) * sizeof(DistRow *));
    if (c.groups) unAlloc64(kTag, c.groups, static_cast<int64_t>(c.groupCount) * sizeof(NoeGroup));
    c.groups = nullptr;
    c.groupCount = 0;
}

// Whether the ID makes a constraint: rows to use and no active row unmapped.
// Leaves the ID's rows in the ID list.
bool takesPart(DistTable *t, int id) {
    // The counter must be cleared before the tally and read after it; the left side of the && runs
    // the tally first.
    setTallyUndefCount(0);
    return distTallyID(t, id) > 0 && getTallyUndefCount() == 0;
}

// Builds the constraint of the ID just tallied; false when memory is short.
bool buildConstraint(DistTable *t, int id, NoeConstraint *c) {
    *c = NoeConstraint{};
    c->id = id;
    c->valid = c->active = 1;
    // Works on the ID list that takesPart has just filled, so no other ID may be tallied in
    // between.
    const int groups = getDistGroupCount(t);
    // An ID without groups still becomes a valid constraint. updateNOE passes over it, but
    // getStatNOE includes it in its active count.
    if (groups < 1) return true;
    c->groups = static_cast<NoeGroup *>(voidMalloc64(kTag, groups * static_cast<int64_t>(sizeof(NoeGroup))));
    if (!c->groups) {
        *c = NoeConstraint{};
        return false;
    }
    // Group numbers may have gaps: groups 1 and 4 fill entries 0 and 1, while 2 and 3 tally to
    // zero. The bound on groupCount keeps the loop inside the allocated array.
    for (int g = t->lowGroup; g <= t->highGroup && c->groupCount < groups; g++) {
        const int n = distTallyGroup(t, g);
        if (n == 0) continue;
        NoeGroup &group = c->groups[c->groupCount];
        group.rows = static_cast<DistRow **>(voidMalloc64(kTag, n * static_cast<int64_t>(sizeof(DistRow *))));
        if (!group.rows) {
            for (int k = 0; k < c->groupCount; k++)
                unAlloc64(kTag, c->groups[k].rows, static_cast<int64_t>(c->groups[k].count) * sizeof(DistRow *));
            unAlloc64(kTag, c->groups, groups * static_cast<int64_t>(sizeof(NoeGroup)));
            *c = NoeConstraint{};
            return false;
        }
        group.id = id;
        group.group = g;
        group.count = n;
        // The table has a single group list that the next tally refills, so the pointers are
        // copied out.
        memcpy(group.rows, t->groupList, static_cast<size_t>(n) * sizeof(DistRow *));
        // Raised only once the group is complete, so the clean-up above releases finished groups
        // and not the one that failed.
        c->groupCount++;
    }
    return true;
}

}  // namespace

// Leaves the DistTable alone and only drops the pointer to it, so its owner still has to release
// it.
int noeTabFree(NoeTable *noe) {
    if (!noe) return 0;
    for (int i = 0; i < noe->count; i++) freeConstraint(noe->constraints[i]);
    if (noe->constraints) unAlloc64(kTag, noe->constraints, constraintBytes(noe->count));
    noeTabNull(noe);
    return 0;
}

// Counts the qualifying IDs in a first pass and builds them in a second. Returns 1 when memory is
// short, otherwise 0, even if no constraint results. A filled table must be freed beforehand,
// because its constraint pointer is overwritten.
int createNOEInfo(NoeTable *noe) {
    if (!noe || !noe->table) return 0;
    DistTable *t = noe->table;
    // The array holds exactly the constraints that will be built, so that it
    // is given back with the count it keeps.
    int count = 0;
    for (int id = t->firstID; id <= t->lastID; id++)
        if (takesPart(t, id)) count++;
    noe->constraints = nullptr;
    noe->count = 0;
    if (count == 0) return 0;
    auto *list = static_cast<NoeConstraint *>(voidMalloc64(kTag, constraintBytes(count)));
    if (!list) {
        fprintf(stderr, "VANTIX Error Allocating NOE List.\n");
        return 1;
    }
    int built = 0;
    for (int id = t->firstID; id <= t->lastID && built < count; id++) {
        // Repeats the test of the first pass, also for its side effect: buildConstraint needs this
        // ID's rows in the ID list.
        if (!takesPart(t, id)) continue;
        if (!buildConstraint(t, id, &list[built])) {
            fprintf(stderr, "VANTIX Error Allocating NOE Values.\n");
            for (int i = 0; i < built; i++) freeConstraint(list[i]);
            unAlloc64(kTag, list, constraintBytes(count));
            return 1;
        }
        built++;
    }
    // Attached only when all constraints are built, so a failure leaves an empty table behind.
    noe->constraints = list;
    noe->count = built;
    return 0;
}

int showNOEInfo(const NoeTable *noe) {
    if (!noe) return 0;
    fprintf(stderr, "NOE Table %d complex contstraints:\n", noe->count);
    for (int i = 0; i < noe->count; i++) {
        const NoeConstraint &c = noe->constraints[i];
        fprintf(stderr, "ID %d, %d groups:\n", c.id, c.groupCount);
        for (int g = 0; g < c.groupCount; g++) {
            const NoeGroup &group = c.groups[g];
            fprintf(stderr, "  Group %d, %d entries:\n", group.group, group.count);
            for (int k = 0; k < group.count; k++) {
                const DistRow *r = group.rows[k];
                fprintf(stderr, "    %4d %6s %6s -> %4d %6s %6s\n", r->res[0], r->resName[0], r->atomName[0], r->res[1],
                        r->resName[1], r->atomName[1]);
            }
        }
    }
    return 0;
}

// Combines the atom pairs of a group into one distance, the sum of r^-6 raised to -1/6. Two pairs
// at 3.0 each give about 2.67, shorter than either; with an upper bound of 2.5 the deviation is
// about 0.17.
double dynSingleNOEDev(NoeGroup *group) {
    if (!group || group->count < 1) return 0.0;
    double sum = 0;
    for (int k = 0; k < group->count; k++) {
        const DistRow *r = group->rows[k];
        if (!r->atom[0] || !r->atom[1]) continue;
        const PdbAtom *a = r->atom[0], *b = r->atom[1];
        const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
        double r2 = dx * dx + dy * dy + dz * dz;
        // Treats atoms closer than 0.01 as 0.01 apart, which avoids a division by zero for
        // coinciding atoms.
        if (r2 < 0.0001) r2 = 0.0001;
        sum += 1.0 / (r2 * r2 * r2);
    }
    // A group none of whose rows has both atoms is infinitely far away, so
    // that no choice among alternative groups ever takes it.
    const double d = sum > 0 ? std::pow(sum, -0.166667) : HUGE_VAL;
    // The bounds of the first row stand for the whole group; those of the other rows are not
    // looked at.
    const DistRow *first = group->rows[0];
    double dev = 0.0;
    if (d < first->dLo)
        dev = d - first->dLo;
    else if (d > first->dHi)
        dev = d - first->dHi;
    for (int k = 0; k < group->count; k++) {
        DistRow *r = group->rows[k];
        r->status = statusUnused;
        r->dist = static_cast<float>(d);
        r->dVio = static_cast<float>(dev);
    }
    return dev;
}

// Scores the groups of each constraint and gives the closest one to its bounds the final status.
// Ties go to the earlier group. Returns the number of constraints for which a group was chosen.
int updateNOE(PdbMolecule *m, NoeTable *noe) {
    if (!m || !noe || !noe->table || !noe->constraints) return 0;
    DistTable *t = noe->table;
    // Clears the marks of the last run, so rows outside the constraints evaluated below end with
    // statusNone.
    for (int i = 0; i < t->rowCount; i++) t->rows[i].status = statusNone;
    int n = 0;
    for (int i = 0; i < noe->count; i++) {
        NoeConstraint &c = noe->constraints[i];
        if (!c.valid || !c.active || c.groupCount < 1) continue;
        int best = -1;
        double bestDev = kNoDeviation;
        for (int g = 0; g < c.groupCount; g++) {
            const double dev = std::fabs(dynSingleNOEDev(&c.groups[g]));
            if (dev < bestDev) {
                bestDev = dev;
                best = g;
            }
        }
        if (best < 0) continue;
        const NoeGroup &chosen = c.groups[best];
        // Has to follow the loop over the groups, since scoring marks their rows unused. The exact
        // comparison works because a group within its bounds returns a literal 0.0.
        for (int k = 0; k < chosen.count; k++) chosen.rows[k]->status = bestDev == 0.0 ? statusOk : statusViolated;
        n++;
    }
    return n;
}

// Reads the statuses and deviations left by updateNOE, which must have run on the current
// coordinates. Returns the active constraints, while n counts those with a chosen group.
int getStatNOE(const NoeTable *noe, float *rms, int *nViolated, int *n) {
    *rms = 0.0f;
    *nViolated = *n = 0;
    if (!noe) return 0;
    double sum = 0;
    int active = 0;
    for (int i = 0; i < noe->count; i++) {
        const NoeConstraint &c = noe->constraints[i];
        if (!c.valid || !c.active) continue;
        active++;
        for (int g = 0; g < c.groupCount; g++) {
            const NoeGroup &group = c.groups[g];
            if (group.count < 1) continue;
            const DistRow *r = group.rows[0];
            if (r->status != statusViolated && r->status != statusOk && r->status != statusInvalid) continue;
            // A deviation of 0.5 with weight 2 adds 1.0; if the other three of four constraints
            // are met, the RMS is 0.5.
            sum += static_cast<double>(r->dVio) * r->dVio * r->w * r->w;
            if (r->dVio != 0.0f) (*nViolated)++;
            (*n)++;
            // One group speaks for the constraint, so its alternatives are not counted as well.
            break;
        }
    }
    if (*n > 0) *rms = static_cast<float>(std::sqrt(sum / *n));
    return active;
}

int writeNOE(const char *path, const NoeTable *noe, const char *remark, int verbose) {
    if (!noe || noe->count < 1 || !noe->table) return 0;
    const DistTable *t = noe->table;
    FILE *out = restraint::openOutput(path, "NOE Error opening output file %s\n");
    float rms = 0;
    int nViolated = 0, n = 0;
    getStatNOE(noe, &rms, &nViolated, &n);
    fprintf(out, "REMARK NOE Table, %d complex constraints.\n\n", noe->count);
    if (remark) fprintf(out, "REMARK %s\n\n", remark);
    fprintf(out, "DATA N      %d\n", n);
    fprintf(out, "DATA NTOTAL %d\n", noe->count);
    fprintf(out, "DATA NDIST  %d\n", t->rowCount);
    fprintf(out, "DATA NVIO   %d\n", nViolated);
    fprintf(out, "DATA RMS    %.3f\n", static_cast<double>(rms));
    fprintf(out, "\n");
    // INDEX and GROUP come before the columns of the distance writer; the format line and the row
    // loop must keep this order.
    fprintf(out, "VARS   INDEX GROUP");
    writeDistColumns(out, t, verbose);
    fprintf(out, "FORMAT %%5d  %%2d");
    writeDistFormats(out, t, verbose);
    for (int i = 0; i < noe->count; i++) {
        const NoeConstraint &c = noe->constraints[i];
        if (!c.active) continue;
        for (int g = 0; g < c.groupCount; g++)
            for (int k = 0; k < c.groups[g].count; k++) {
                const DistRow *r = c.groups[g].rows[k];
                // Groups point at the live table rows, so a row switched off after createNOEInfo
                // drops out here.
                if (!r->active) continue;
                fprintf(out, " %5d %2d", c.id, c.groups[g].group);
                writeDistRow(out, t, *r, verbose);
            }
    }
    restraint::closeOutput(out);
    return 0;
}

}  // namespace vl
