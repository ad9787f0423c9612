// Residue-by-residue scores of a second molecule against the first: fit of
// its backbone to the first's conformation surfaces, homology values of the
// aligned names, glycine and proline mismatches, and phi/psi differences.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "molecule/cs.h"

namespace vl {

namespace {

// Stands in *least until a pair is scored, so a caller that gets this value back knows that
// nothing was compared.
constexpr float kNoLeast = 1e17f;
// Angles above this count as unset. The tests are written as <=, so a NaN angle is treated as
// unset too.
constexpr float kAngleUnsetAbove = 999.0f;

bool hasPhiPsi(const PdbResidue *r) { return r->phi <= kAngleUnsetAbove && r->psi <= kAngleUnsetAbove; }

// Calls visit(residue of molecule 1, residue of molecule 2) for every pair.
template <typename Visit>
void forPairs(PdbMolecule *m1, PdbMolecule *m2, int first, int last, const char *chain1, const char *seg1, int first2,
              const char *chain2, const char *seg2, Visit visit) {
    // Pairing goes by residue number with a constant shift, and last is included. With first 10
    // and first2 25, residue 12 is paired with 27. A number missing on either side drops that pair
    // only, so gaps do not move later pairs.
    for (int i = first; i <= last; i++) {
        PdbResidue *a = findRes(m1, i, chain1, seg1);
        PdbResidue *b = findRes(m2, i + (first2 - first), chain2, seg2);
        if (a && b) visit(a, b);
    }
}

// Returns a pointer into the loaded list, or null when no conformation surface has the name;
// surfaces of other types are passed over even if the name matches.
ShiftSurface *confSurface(const char *name) {
    for (int i = 0; i < surfCount(); i++)
        if (surfList()[i].type == surfConf && strcasecmp(surfList()[i].name, name) == 0) return &surfList()[i];
    return nullptr;
}

// The residue's name, or "xPRO" before a proline (not for PRO or GLY).
const char *homologyName(const PdbMolecule *m, const PdbResidue *r, int preProFlag) {
    if (!preProFlag || strcasecmp(r->resName, "PRO") == 0 || strcasecmp(r->resName, "GLY") == 0) return r->resName;
    // The pointer difference is an index only if r lies in m's own residue array. The neighbour is
    // the next array entry, and the last residue has none.
    const long at = r - m->residues;
    if (at + 1 < m->resCount && strcasecmp(m->residues[at + 1].resName, "PRO") == 0) return "xPRO";
    return r->resName;
}

// One turn is enough for differences of two angles within -180 to 180: 170 - (-170) = 340 becomes
// -20.
float wrapAngle(float d) {
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

struct PhiPsiSums {
    double phi2 = 0, psi2 = 0;
    float maxPhi = 0, maxPsi = 0;
    int count = 0;

    void add(const PdbResidue *a, const PdbResidue *b) {
        // A pair counts only when all four angles are set, so both rms values share one count.
        if (!hasPhiPsi(a) || !hasPhiPsi(b)) return;
        const float dPhi = wrapAngle(a->phi - b->phi), dPsi = wrapAngle(a->psi - b->psi);
        phi2 += static_cast<double>(dPhi) * dPhi;
        psi2 += static_cast<double>(dPsi) * dPsi;
        // The largest difference keeps its sign: after -30, a +20 leaves -30 in place. On equal
        // size the earlier pair stays.
        if (count == 0 || std::fabs(dPhi) > std::fabs(maxPhi)) maxPhi = dPhi;
        if (count == 0 || std::fabs(dPsi) > std::fabs(maxPsi)) maxPsi = dPsi;
        count++;
    }

    void store(float *rmsPhi, float *rmsPsi, float *outMaxPhi, float *outMaxPsi, int *outCount) const {
        *rmsPhi = count ? static_cast<float>(std::sqrt(phi2 / count)) : 0.0f;
        *rmsPsi = count ? static_cast<float>(std::sqrt(psi2 / count)) : 0.0f;
        *outMaxPhi = maxPhi;
        *outMaxPsi = maxPsi;
        *outCount = count;
    }
};

}  // namespace

int getStatSurf(PdbMolecule *m1, PdbMolecule *m2, int first, int last, const char *chain1, const char *seg1, int first2,
                int, const char *chain2, const char *seg2, int preProFlag, float *mean, float *lastScore, float *least,
                int *count) {
    *mean = *lastScore = 0.0f;
    *least = kNoLeast;
    *count = 0;
    // The outputs are set before this return, so they are defined even without molecules.
    if (!m1 || !m2) return 0;
    double sum = 0;
    forPairs(m1, m2, first, last, chain1, seg1, first2, chain2, seg2, [&](PdbResidue *a, PdbResidue *b) {
        // The second molecule's angles are looked up on the first molecule's surface, so only b
        // needs phi and psi.
        if (!hasPhiPsi(b) || !a->surface) return;
        // Without preProFlag, the pre-proline surface is replaced by the one for the residue's own
        // name. The change is written to the residue and outlasts this call.
        if (!preProFlag && strcasecmp(a->surface->name, "xPRO") == 0) {
            a->surface = confSurface(a->resName);
            if (!a->surface) return;
        }
        const ShiftSurface *s = a->surface;
        if (s->normCount == 0) return;
        float v, density, deviation;
        getSurfVal(s, b->phi, b->psi, &v, &density, &deviation);
        // The least value is tracked after division by the density where there is one; the zero
        // test avoids dividing by zero.
        const float seen = s->density && density != 0.0f ? v / density : v;
        if (seen < *least) *least = seen;
        const float top = s->max;
        // The score is ln(top / v), so 0 at the surface's peak and larger for rarer angles: top 50
        // and v 5 give about 2.3. A v below 1 / top scores ln(top) instead, which keeps v = 0 from
        // giving infinity.
        float score = top == 0.0f || v < 1.0f / top ? std::log(top) : -std::log(v / top);
        // Catches a v above the peak, the minus infinity from a zero top, and NaN, so none of them
        // can spoil the sum.
        if (score < 0.0f || std::isnan(score)) score = 0.0f;
        a->score = b->score = score;
        if (*count > 0) *lastScore = score;
        sum += score;
        (*count)++;
    });
    if (*count > 0) *mean = static_cast<float>(sum / *count);
    return 0;
}

int getStatHomo(PdbMolecule *m1, PdbMolecule *m2, int first, int last, const char *chain1, const char *seg1, int first2,
                int, const char *chain2, const char *seg2, int preProFlag, float *rms, float *lastValue, int *count) {
    *rms = *lastValue = 0.0f;
    *count = 0;
    if (!m1 || !m2 || !homologyTableLoaded()) return 0;
    double sum = 0;
    forPairs(m1, m2, first, last, chain1, seg1, first2, chain2, seg2, [&](PdbResidue *a, PdbResidue *b) {
        // Preset so that a look-up which leaves value untouched is treated as not found.
        float value = kSurfNoValue;
        getHomoVal(homologyName(m1, a, preProFlag), homologyName(m2, b, preProFlag), &value);
        // Stored before the test below, so residues without a homology value carry the large
        // marker as their score.
        a->score = b->score = value;
        if (value > 666666.0f) return;
        if (*count > 0) *lastValue = value;
        sum += static_cast<double>(value) * value;
        (*count)++;
    });
    if (*count > 0) *rms = static_cast<float>(std::sqrt(sum / *count));
    return 0;
}

int getHomoGlyPro(PdbMolecule *m1, PdbMolecule *m2, int first, int last, const char *chain1, const char *seg1,
                  int first2, int, const char *chain2, const char *seg2, int glyFlag, int proFlag) {
    if (!m1 || !m2 || (!glyFlag && !proFlag)) return 0;
    int n = 0;
    forPairs(m1, m2, first, last, chain1, seg1, first2, chain2, seg2, [&](PdbResidue *a, PdbResidue *b) {
        // A mismatch is a pair where exactly one side has the name. With both flags set, glycine
        // against proline adds two.
        const auto is = [](const PdbResidue *r, const char *name) { return strcasecmp(r->resName, name) == 0; };
        if (glyFlag && is(a, "GLY") != is(b, "GLY")) n++;
        if (proFlag && is(a, "PRO") != is(b, "PRO")) n++;
    });
    return n;
}

int getStatPhiPsi(PdbMolecule *m1, PdbMolecule *m2, int first, int last, const char *chain1, const char *seg1,
                  int first2, int, const char *chain2, const char *seg2, float *rmsPhi, float *rmsPsi, float *maxPhi,
                  float *maxPsi, int *count) {
    // If a molecule is null the sums stay empty, and store then writes zeros to all outputs.
    PhiPsiSums sums;
    if (m1 && m2)
        forPairs(m1, m2, first, last, chain1, seg1, first2, chain2, seg2,
                 [&](PdbResidue *a, PdbResidue *b) { sums.add(a, b); });
    sums.store(rmsPhi, rmsPsi, maxPhi, maxPsi, count);
    return 0;
}

int getStatPhiPsiSel(PdbMolecule *m1, PdbMolecule *m2, float *rmsPhi, float *rmsPsi, float *maxPhi, float *maxPsi,
                     int *count) {
    // Pairs come from the aux pointers alone, with no numbering or chain check. Each aux must be
    // null or point to a live PdbResidue, because the cast cannot verify it.
    PhiPsiSums sums;
    if (m1 && m2 && m1->resCount > 0 && m2->resCount > 0)
        for (int r = 0; r < m1->resCount; r++)
            if (const auto *partner = static_cast<const PdbResidue *>(m1->residues[r].aux))
                sums.add(&m1->residues[r], partner);
    sums.store(rmsPhi, rmsPsi, maxPhi, maxPsi, count);
    return 0;
}

}  // namespace vl
