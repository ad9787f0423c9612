// Ring-current shifts of the Haigh-Mallion type: per bond of an aromatic
// ring, the signed area the bond spans seen from the nucleus, projected on
// the ring plane, times the inverse cubes of the distances to its atoms.
#include <cmath>

#include "molecule/cs.h"
#include "molecule/dist.h"

namespace vl {

namespace {

// Compared with squared distances, so the far test in findHMS needs no square root.
constexpr float kFarSquared = 400.0f;  // 20 Angstrom
constexpr float kRingFactor = 5.455f;

struct Vec {
    float x, y, z;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec vec(double x, double y, double z) { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }

}  // namespace

// The sign comes from two triangles: n belongs to the bond and the centre, the other cross product
// to the bond and the nucleus. Both flip when i and j are swapped, so the order of a bond's atoms
// does not matter. With i (1,0,0), j (0,1,0) and c at the origin, a nucleus at the origin gives
// area -0.5 and 5.455 * -0.5 * 2 = -5.455, while one at (1,1,0), outside the bond, gives +5.455.
float findHMS(double px, double py, double pz, double ix, double iy, double iz, double jx, double jy, double jz,
              double cx, double cy, double cz) {
    const Vec p = vec(px, py, pz), i = vec(ix, iy, iz), j = vec(jx, jy, jz), c = vec(cx, cy, cz);
    float rI2 = dot(i - p, i - p), rJ2 = dot(j - p, j - p);
    if (rI2 > kFarSquared || rJ2 > kFarSquared) return 0.0f;
    // Holds both distances at 0.1 or more, so that a nucleus on top of a ring atom cannot divide
    // by zero.
    if (rI2 < 0.01f) rI2 = 0.01f;
    if (rJ2 < 0.01f) rJ2 = 0.01f;
    const float rI = std::sqrt(rI2), rJ = std::sqrt(rJ2);
    const Vec n = cross(j - i, c - i);
    float length = std::sqrt(dot(n, n));
    // With i, j and c on one line n is zero; the floor then yields a zero area instead of a NaN.
    if (length < 1e-4f) length = 1e-4f;
    const Vec unit = {n.x / length, n.y / length, n.z / length};
    const float area = 0.5f * dot(unit, cross(j - p, i - p));
    return kRingFactor * area * (1.0f / (rI2 * rI) + 1.0f / (rJ2 * rJ));
}

// Mode 1 adds the sum to pred, mode -1 takes it from obs, and other modes only store ringCurrent.
// The change is made in place, so a repeated call applies it again unless the caller has refreshed
// the values. The result counts row and ring pairs with at least one bond term, even one that is 0
// by distance.
int buildHMS(ShiftTable *t, DistTable *rings, int mode) {
    if (!t || !rings) return 0;
    t->ringMode = 0;
    // Ring centres, one per ring with rows and GROUP-1 atoms, in ID order.
    int ringCount = 0;
    for (int id = rings->firstID; id <= rings->lastID; id++) {
        if (distTallyID(rings, id) == 0 || distTallyAtoms(rings) == 0) continue;
        float *centre = &rings->pos[3 * ringCount++];
        findAtomListPos(rings->listA, rings->listACount, &centre[0], &centre[1], &centre[2]);
    }
    int pairs = 0;
    for (int r = 0; r < t->rowCount; r++) {
        ShiftRow &row = t->rows[r];
        row.ringCurrent = kShiftUnset;
        if (!row.active || row.atomCount < 1) continue;
        float px, py, pz;
        findAtomListPos(row.atoms, row.atomCount, &px, &py, &pz);
        row.ringCurrent = 0.0f;
        bool anyTerm = false;
        int k = 0;
        for (int id = rings->firstID; id <= rings->lastID; id++) {
            if (distTallyID(rings, id) == 0 || distTallyAtoms(rings) == 0) continue;
            // Taken before the exclusion test and under the same skip condition as the first pass;
            // otherwise every later ring would read another ring's centre.
            const float *centre = &rings->pos[3 * k++];
            if (atomListExclTest(row.atoms, row.atomCount, rings->listB, rings->listBCount)) continue;
            bool ringTerm = false;
            for (int k2 = 0; k2 < rings->idCount; k2++) {
                const DistRow *bond = rings->idList[k2];
                const PdbAtom *a = bond->atom[0], *b = bond->atom[1];
                if (!a || !b || bond->group != 1) continue;
                row.ringCurrent +=
                    bond->w * findHMS(px, py, pz, a->x, a->y, a->z, b->x, b->y, b->z, centre[0], centre[1], centre[2]);
                ringTerm = true;
            }
            if (ringTerm) {
                pairs++;
                anyTerm = true;
            }
        }
        if (!anyTerm) continue;
        if (mode == 1 && row.pred <= 900.0f) {
            row.pred += row.ringCurrent;
            t->ringMode = 1;
        } else if (mode == -1 && row.obs <= 900.0f) {
            row.obs -= row.ringCurrent;
            t->ringMode = -1;
        }
    }
    return pairs;
}

int permuteHMS(PdbMolecule *m, ShiftTable *t, DistTable *rings, const int *newNumbers, const int *oldNumbers,
               int count) {
    // buildHMS reads atoms through both tables, so it has to come after both have been updated.
    mapDistInfo(m, rings, 0, 1);
    permuteCSAtoms(m, t, newNumbers, oldNumbers, count);
    return buildHMS(t, rings, 1);
}

}  // namespace vl
