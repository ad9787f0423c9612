// Conformational angles: omega, the virtual CA torsion alpha and bend kappa,
// the side-chain chi angles from a definition table, nucleotide torsions, and
// setting phi, psi, omega and chi by turning one side of a bond.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "molecule/pdb.h"
#include "numeric/geometry.h"

namespace vl {

// Rows of one residue type stand together, starting with chi 1, which showPDBChiDef uses to
// separate the groups. setPDBChi works in table order, so angles nearer the backbone are set
// first. A type without rows has no angles, and the last row, with type 0, stops every scan.
const ChiDef chiDefList[] = {
    {1, "ALA", "chi", 1, {"N", "CA", "CB", "HB1"}, 0, "N HN HA C O"},
    {2, "ARG", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {2, "ARG", "chi", 2, {"CA", "CB", "CG", "CD"}, 0, "HB1 HB2 CA N HN HA C O"},
    {2, "ARG", "chi", 3, {"CB", "CG", "CD", "NE"}, 0, "HG1 HG2 CB HB1 HB2 CA N HN HA C O"},
    {2, "ARG", "chi", 4, {"CG", "CD", "NE", "CZ"}, 1, "HE CZ NH1 HH11 HH12 NH2 HH21 HH22"},
    {2, "ARG", "chi", 5, {"CD", "NE", "CZ", "NH1"}, 1, "NH1 HH11 HH12 NH2 HH21 HH22"},
    {2, "ARG", "chi", 6, {"NE", "CZ", "NH1", "HH11"}, 1, "HH11 HH12"},
    {2, "ARG", "chi", 7, {"NE", "CZ", "NH2", "HH21"}, 1, "HH21 HH22"},
    {3, "ASN", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {3, "ASN", "chi", 2, {"CA", "CB", "CG", "OD1"}, 1, "OD1 ND2 HD21 HD22"},
    {3, "ASN", "chi", 3, {"CB", "CG", "ND2", "HD21"}, 1, "HD21 HD22"},
    {4, "ASP", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {4, "ASP", "chi", 2, {"CA", "CB", "CG", "OD1"}, 0, "HB1 HB2 CA N HN HA C O"},
    {5, "CYS", "chi", 1, {"N", "CA", "CB", "SG"}, 0, "N HN HA C O"},
    {5, "CYS", "chi", 2, {"CA", "CB", "SG", "HG"}, 1, "HG"},
    {6, "GLN", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {6, "GLN", "chi", 2, {"CA", "CB", "CG", "CD"}, 0, "HB1 HB2 CA N HN HA C O"},
    {6, "GLN", "chi", 3, {"CB", "CG", "CD", "OE1"}, 1, "OE1 NE2 HE21 HE22"},
    {6, "GLN", "chi", 4, {"CG", "CD", "NE2", "HE21"}, 1, "HE21 HE22"},
    {7, "GLU", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {7, "GLU", "chi", 2, {"CA", "CB", "CG", "CD"}, 0, "HB1 HB2 CA N HN HA C O"},
    {7, "GLU", "chi", 3, {"CB", "CG", "CD", "OE1"}, 0, "HG1 HG2 CB HB1 HB2 CA N HN HA C O"},
    {9, "HIS", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {9, "HIS", "chi", 2, {"CA", "CB", "CG", "ND1"}, 0, "HB1 HB2 CA N HN HA C O"},
    {10, "ILE", "chi", 1, {"N", "CA", "CB", "CG1"}, 0, "N HN HA C O"},
    {10, "ILE", "chi", 2, {"CA", "CB", "CG1", "CD|CD1"}, 1, "CD|CD1 HD1|HD11 HD2|HD12 HD3|HD13"},
    {10, "ILE", "chi", 3, {"CB", "CG1", "CD|CD1", "HD1|HD11"}, 1, "HD1|HD11 HD2|HD12 HD3|HD13"},
    {11, "LEU", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {11, "LEU", "chi", 2, {"CA", "CB", "CG", "CD1"}, 0, "HB1 HB2 CA N HN HA C O"},
    {11, "LEU", "chi", 3, {"CB", "CG", "CD1", "HD11"}, 1, "HD11 HD12 HD13"},
    {11, "LEU", "chi", 4, {"CB", "CG", "CD2", "HD21"}, 1, "HD21 HD22 HD23"},
    {12, "LYS", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {12, "LYS", "chi", 2, {"CA", "CB", "CG", "CD"}, 0, "HB1 HB2 CA N HN HA C O"},
    {12, "LYS", "chi", 3, {"CB", "CG", "CD", "CE"}, 0, "HG1 HG2 CB HB1 HB2 CA N HN HA C O"},
    {12, "LYS", "chi", 4, {"CG", "CD", "CE", "NZ"}, 1, "HE1 HE2 NZ HZ1 HZ2 HZ3"},
    {12, "LYS", "chi", 5, {"CD", "CE", "NZ", "HZ1"}, 1, "HZ1 HZ2 HZ3"},
    {13, "MET", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {13, "MET", "chi", 2, {"CA", "CB", "CG", "SD"}, 0, "HB1 HB2 CA N HN HA C O"},
    {13, "MET", "chi", 3, {"CB", "CG", "SD", "CE"}, 1, "CE HE1 HE2 HE3"},
    {13, "MET", "chi", 4, {"CG", "SD", "CE", "HE1"}, 1, "HE1 HE2 HE3"},
    {14, "PHE", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {14, "PHE", "chi", 2, {"CA", "CB", "CG", "CD1"}, 0, "HB1 HB2 CA N HN HA C O"},
    {15, "PRO", "chi", 1, {"N", "CA", "CB", "CG"}, 1, "HB1 HB2 CG HG1 HG2"},
    {15, "PRO", "chi", 2, {"CA", "CB", "CG", "CD"}, 1, "HG1 HG2 CD HD2 HD1"},
    {15, "PRO", "chi", 3, {"CB", "CG", "CD", "N"}, 1, "HD2 HD1"},
    {15, "PRO", "chi", 4, {"CG", "CD", "N", "CA"}, 1, "HA CA"},
    {16, "SER", "chi", 1, {"N", "CA", "CB", "OG"}, 0, "N HN HA C O"},
    {16, "SER", "chi", 2, {"CA", "CB", "OG", "HG"}, 1, "HG"},
    {17, "THR", "chi", 1, {"N", "CA", "CB", "OG1"}, 0, "N HN HA C O"},
    {17, "THR", "chi", 2, {"CA", "CB", "OG1", "HG1"}, 1, "HG1"},
    {17, "THR", "chi", 3, {"CA", "CB", "CG2", "HG21"}, 1, "HG21 HG22 HG23"},
    {18, "TRP", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {18, "TRP", "chi", 2, {"CA", "CB", "CG", "CD1"}, 0, "HB1 HB2 CA N HN HA C O"},
    {19, "TYR", "chi", 1, {"N", "CA", "CB", "CG"}, 0, "N HN HA C O"},
    {19, "TYR", "chi", 2, {"CA", "CB", "CG", "CD1"}, 0, "HB1 HB2 CA N HN HA C O"},
    {20, "VAL", "chi", 1, {"N", "CA", "CB", "CG1"}, 0, "N HN HA C O"},
    {20, "VAL", "chi", 2, {"CA", "CB", "CG1", "HG11"}, 1, "HG11 HG12 HG13"},
    {20, "VAL", "chi", 3, {"CA", "CB", "CG2", "HG21"}, 1, "HG21 HG22 HG23"},
    {0, nullptr, nullptr, 0, {nullptr, nullptr, nullptr, nullptr}, 0, nullptr},
};

namespace {

bool inRange(const PdbMolecule *m, int i) { return m && i >= m->firstRes && i <= m->lastRes; }

// Clears what an earlier call left, so that a failed look-up cannot be mistaken for a found atom
// by code that reads these pointers next.
void clearSlots4() { a1 = a2 = a3 = a4 = nullptr; }

bool all4() { return a1 && a2 && a3 && a4; }

// Gives atoms of the whole molecule one tag, so that a later range test picks up just those that
// are marked afterwards.
void markAll(PdbMolecule *m, int value) {
    for (int k = 0; k < m->atomCount; k++) m->atoms[k].selection = value;
}

// The comparison is exact and case-sensitive.
bool named(const char *name, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (strcmp(name, n) == 0) return true;
    return false;
}

// Chooses how the atoms of residue i itself are divided between the two sides of the bond.
enum class BondAngle { phi, psi, omega };

// Turns the shorter half of p's segment about the bond p-q by target -
// current; the residue's own atoms are marked by the angle's rule. False
// when p has no segment record.
bool rotateSide(PdbMolecule *m, int i, BondAngle angle, PdbAtom *p, PdbAtom *q, double target, float currentValue) {
    PdbSegment *seg = p->segRec;
    if (!seg) return false;
    // Tags this segment with 1 for the side after the bond and 0 for the side before it. Atoms of
    // other segments keep the 2 set by the callers, which lies outside the range applied below.
    for (int k = 0; k < seg->atomCount; k++) {
        PdbAtom *a = seg->atoms[k];
        // Residue i is split by angle. For phi, the amide N and its hydrogen stay before the bond
        // and the rest follows it; for psi, the carbonyl atoms alone lie after it; for omega the
        // bond precedes the residue, so the whole of it lies after.
        if (a->resNum > i)
            a->selection = 1;
        else if (a->resNum < i)
            a->selection = 0;
        else if (angle == BondAngle::phi)
            a->selection = named(a->atomName, {"N", "HN", "H"}) ? 0 : 1;
        else if (angle == BondAngle::psi)
            a->selection = named(a->atomName, {"C", "O", "CO"}) ? 1 : 0;
        else
            a->selection = 1;
    }
    // Drops whatever transform was left in the shared matrix; without this the turn would be
    // combined with it.
    pdb3dReset();
    // In a segment of residues 1 to 100 the middle is 50: setting an angle at residue 70 moves the
    // later part, at residue 30 the earlier part. The middle residue itself moves the earlier
    // part.
    const int mid = (seg->firstRes + seg->lastRes) / 2;
    const int side = i > mid ? 1 : 0;
    // The later side turns about the axis from p to q. Turning the earlier side by the same amount
    // must go the opposite way to have the same effect on the torsion, so the axis is reversed
    // instead of the sign of delta.
    const PdbAtom *from = side == 1 ? p : q;
    const PdbAtom *to = side == 1 ? q : p;
    // No wrapping into -180..180 is needed: going from 170 to -170 gives -340 degrees, which is
    // the same rotation as 20.
    const float delta = static_cast<float>(target) - currentValue;
    pdb3dAppendRotation2(from->x, from->y, from->z, to->x, to->y, to->z, delta);
    // Both axis atoms are put on the resting side. They lie on the axis, so turning them could
    // only add rounding error.
    p->selection = q->selection = 1 - side;
    pdb3dApplyTransform(m, side, side);
    return true;
}

// Each whitespace-separated word of a list.
template <typename Visit>
void forWords(const char *list, Visit visit) {
    // Holds words of up to 63 characters; the rest of a longer word is read past but dropped, so
    // it is not taken for a new word.
    char word[64];
    const char *p = list;
    while (*p) {
        while (*p == ' ') p++;
        size_t n = 0;
        while (*p && *p != ' ') {
            if (n < sizeof word - 1) word[n++] = *p;
            p++;
        }
        word[n] = '\0';
        // Trailing spaces end the loop with an empty word, which must not reach the visitor.
        if (n > 0) visit(word);
    }
}

}  // namespace

int getPDBAlpha(PdbMolecule *m, int i, const char *chain, const char *seg, float *alpha) {
    *alpha = kPdbNoAngle;
    clearSlots4();
    // The output already holds kPdbNoAngle here, so a caller that ignores the return value still
    // sees that there is no angle.
    if (!inRange(m, i)) return 0;
    a1 = findAtom(m, i - 1, "CA", chain, seg);
    a2 = findAtom(m, i, "CA", chain, seg);
    a3 = findAtom(m, i + 1, "CA", chain, seg);
    a4 = findAtom(m, i + 2, "CA", chain, seg);
    if (!all4()) return 0;
    *alpha = pdbDihedral(a1, a2, a3, a4);
    return 1;
}

int getPDBKappa(PdbMolecule *m, int i, const char *chain, const char *seg, float *kappa) {
    *kappa = kPdbNoAngle;
    clearSlots4();
    if (!inRange(m, i)) return 0;
    // Two residues away on either side, so the bend spans five residues. a4 stays null, as this
    // angle has three atoms.
    a1 = findAtom(m, i - 2, "CA", chain, seg);
    a2 = findAtom(m, i, "CA", chain, seg);
    a3 = findAtom(m, i + 2, "CA", chain, seg);
    if (!a1 || !a2 || !a3) return 0;
    *kappa = pdbAngle(a1, a2, a3);
    return 1;
}

int getPDBOmega(PdbMolecule *m, int i, const char *chain, const char *seg, float *omega) {
    *omega = kPdbNoAngle;
    clearSlots4();
    if (!inRange(m, i)) return 0;
    // The torsion about the peptide bond that joins residue i - 1 to i. It belongs to residue i,
    // so the first residue of a chain has none.
    a1 = findAtom(m, i - 1, "CA", chain, seg);
    a2 = findAtom(m, i - 1, "C", chain, seg);
    a3 = findAtom(m, i, "N", chain, seg);
    a4 = findAtom(m, i, "CA", chain, seg);
    if (!all4()) return 0;
    *omega = pdbDihedral(a1, a2, a3, a4);
    return 1;
}

int setPDBOmega(PdbMolecule *m, int i, const char *chain, const char *seg, double omega) {
    if (!inRange(m, i)) return 0;
    clearSlots4();
    float currentValue = 0;
    // Called as much for its side effect as for the value: it leaves the four atoms in a1 to a4,
    // which the test and the turn below use.
    getPDBOmega(m, i, chain, seg, &currentValue);
    // Happens before the test for missing atoms, so selections are replaced by 2 even when the
    // function then returns 0.
    markAll(m, 2);
    if (!all4()) return 0;
    // a2 is C of the previous residue and a3 is N of residue i, the two ends of the bond to turn.
    return rotateSide(m, i, BondAngle::omega, a2, a3, omega, currentValue) ? 1 : 0;
}

int setPDBPhiPsi(PdbMolecule *m, int i, const char *chain, const char *seg, double phi, double psi) {
    if (!inRange(m, i)) return 0;
    float phiNow = 0, psiNow = 0;
    getPDBPhiPsi(m, i, chain, seg, &phiNow, &psiNow);
    // Taken into locals at once, because the scratch pointers are shared and the next angle getter
    // would overwrite them.
    PdbAtom *c0 = a1, *n = a2, *ca = a3, *c = a4, *n1 = a8;
    int status = 0;
    markAll(m, 2);
    // psiNow stays valid after this turn: the atoms that define psi lie on the axis or on the same
    // side of it, so their relative positions do not change.
    if (c0 && n && ca && c && rotateSide(m, i, BondAngle::phi, n, ca, phi, phiNow)) {
        // Measured again from the moved atoms, so the record reflects the real geometry including
        // rounding.
        if (n->res) n->res->phi = pdbDihedral(c0, n, ca, c);
        status |= 1;
    }
    markAll(m, 2);
    // psi is handled separately from phi: it needs the next residue's N but not the previous
    // residue's C, so it can still be set at the first residue.
    if (n && ca && c && n1 && rotateSide(m, i, BondAngle::psi, ca, c, psi, psiNow)) {
        if (n->res) n->res->psi = pdbDihedral(n, ca, c, n1);
        status |= 2;
    }
    return status;
}

int getPDBChi(PdbMolecule *m, int i, const char *chain, const char *seg, float *values, const ChiDef **defs,
              const int *chiNumbers, int *count) {
    for (int k = 0; k < kPdbChiMax; k++) values[k] = kPdbNoAngle;
    const PdbResidue *r = m ? findRes(m, i, chain, seg) : nullptr;
    if (!r || !r->resType || r->resType->id == 0) {
        *count = 0;
        return 0;
    }
    const int type = r->resType->id;
    int produced = 0, status = 0;
    // Fills one output slot per definition. defs is set even when an atom is missing; the value
    // then stays kPdbNoAngle and no status bit is set, so count can exceed the number of measured
    // angles.
    const auto measure = [&](const ChiDef &row) {
        if (produced >= kPdbChiMax) return;
        defs[produced] = &row;
        PdbAtom *atoms[4];
        bool found = true;
        // The look-up stands before "&& found" so that it runs for all four atoms even after a
        // miss, leaving no array element unset.
        for (int k = 0; k < 4; k++) found = (atoms[k] = findAtomN(m, i, row.atoms[k], chain, seg)) && found;
        if (found) {
            values[produced] = pdbDihedral(atoms[0], atoms[1], atoms[2], atoms[3]);
            // Chi 1 sets bit 0 and chi 4 sets the value 8.
            status |= 1 << (row.chi - 1);
        }
        produced++;
    };
    // Slots follow the order of the request, and a number without a definition takes no slot.
    // Asking for chi 2 and chi 1 of ALA yields one slot, holding chi 1, so use defs to tell which
    // angle a slot contains. A count of 0 yields nothing.
    if (*count >= 0) {
        for (int q = 0; q < *count && q < kPdbChiMax; q++)
            for (const ChiDef *row = chiDefList; row->resType != 0; row++)
                if (row->resType == type && row->chi == chiNumbers[q]) measure(*row);
    } else {
        for (const ChiDef *row = chiDefList; row->resType != 0; row++)
            if (row->resType == type) measure(*row);
    }
    *count = produced;
    return status;
}

int setPDBChi(PdbMolecule *m, int i, const char *chain, const char *seg, const float *targets, const int *chiNumbers,
              int count) {
    if (!m || count <= 0) return 0;
    PdbResidue *r = findRes(m, i, chain, seg);
    if (!r || !r->resType || r->resType->id == 0) return 0;
    // Here 0 means rest and 1 means turn, over the whole molecule, so that atoms of other residues
    // are not caught by the final range of 1 to 1.
    markAll(m, 0);
    int status = 0;
    for (const ChiDef *row = chiDefList; row->resType != 0; row++) {
        if (row->resType != r->resType->id) continue;
        for (int k = 0; k < count; k++) {
            if (chiNumbers[k] != row->chi) continue;
            PdbAtom *atoms[4];
            bool found = true;
            for (int d = 0; d < 4; d++) found = (atoms[d] = findAtomN(m, i, row->atoms[d], chain, seg)) && found;
            if (!found) continue;
            // Measured inside the loop, after earlier angles of this residue have been turned.
            // Going from -60 to 180 gives a turn of 240 degrees.
            const float delta = targets[k] - pdbDihedral(atoms[0], atoms[1], atoms[2], atoms[3]);
            // In mode 0 the whole residue is marked to turn and the listed atoms are then set back
            // to 0; in mode 1 the residue is already at 0 and the listed atoms are set to 1. For
            // LEU chi 1, the backbone atoms N HN HA C O rest and the side chain turns.
            if (row->mode == 0) pdbSetResSelection(r, 1);
            forWords(row->list, [&](const char *name) {
                // A listed atom that is absent, such as a hydrogen in a structure without them, is
                // reported but does not stop the turn.
                PdbAtom *a = findAtomN(m, i, name, chain, seg);
                if (a)
                    a->selection = row->mode;
                else
                    fprintf(stderr, "DynSetChi Error finding %d %s\n", i, name);
            });
            pdb3dReset();
            pdb3dAppendRotation2(atoms[1]->x, atoms[1]->y, atoms[1]->z, atoms[2]->x, atoms[2]->y, atoms[2]->z, delta);
            // CA and CB of chi 1, for example, are the axis and must not be among the turned
            // atoms, whatever the list or the residue-wide mark gave them.
            atoms[1]->selection = atoms[2]->selection = 0;
            pdb3dApplyTransform(m, 1, 1);
            status |= 1 << (row->chi - 1);
            // Clears the marks before the next row, where they would otherwise make atoms of this
            // angle turn along with the next one.
            pdbSetResSelection(r, 0);
        }
    }
    return status;
}

int showPDBChiDef() {
    for (int k = 0; chiDefList[k].resType != 0; k++) {
        const ChiDef &row = chiDefList[k];
        if (k > 0 && row.chi == 1) fprintf(stderr, "\n");
        // The printed number is the row position counted from 1 over the whole table, not within
        // the residue.
        fprintf(stderr, " %2d. %s Chi%d %6s %6s %6s %6s\n", k + 1, row.resName, row.chi, row.atoms[0], row.atoms[1],
                row.atoms[2], row.atoms[3]);
    }
    return 0;
}

int getPDBNAAngles(PdbMolecule *m, int i, const char *chain, const char *seg, float *alpha, float *beta, float *gamma,
                   float *delta, float *epsilon, float *zeta, float *chi, float *v0, float *v1, float *v2, float *v3,
                   float *v4) {
    // The order must match both the rows of defs and the parameter list, since one index k serves
    // the output, the definition and the result bit.
    float *outputs[] = {alpha, beta, gamma, delta, epsilon, zeta, chi, v0, v1, v2, v3, v4};
    for (float *out : outputs) *out = kPdbNoAngle;
    if (!m) return 0;
    // Decides the base end of chi: with an N9 the torsion ends in N9 and C4, otherwise in N1 and
    // C2.
    const bool purine = findAtom(m, i, "N9", chain, seg) != nullptr;
    // Atoms as (residue offset, name).
    struct Ref {
        int offset;
        const char *name;
    };
    const Ref defs[12][4] = {
        {{-1, "O3'"}, {0, "P"}, {0, "O5'"}, {0, "C5'"}},
        {{0, "P"}, {0, "O5'"}, {0, "C5'"}, {0, "C4'"}},
        {{0, "O5'"}, {0, "C5'"}, {0, "C4'"}, {0, "C3'"}},
        {{0, "C5'"}, {0, "C4'"}, {0, "C3'"}, {0, "O3'"}},
        {{0, "C4'"}, {0, "C3'"}, {0, "O3'"}, {1, "P"}},
        {{0, "C3'"}, {0, "O3'"}, {1, "P"}, {1, "O5'"}},
        {{0, "O4'"}, {0, "C1'"}, {0, purine ? "N9" : "N1"}, {0, purine ? "C4" : "C2"}},
        {{0, "C4'"}, {0, "O4'"}, {0, "C1'"}, {0, "C2'"}},
        {{0, "O4'"}, {0, "C1'"}, {0, "C2'"}, {0, "C3'"}},
        {{0, "C1'"}, {0, "C2'"}, {0, "C3'"}, {0, "C4'"}},
        {{0, "C2'"}, {0, "C3'"}, {0, "C4'"}, {0, "O4'"}},
        {{0, "C3'"}, {0, "C4'"}, {0, "O4'"}, {0, "C1'"}},
    };
    int mask = 0;
    for (int k = 0; k < 12; k++) {
        PdbAtom *atoms[4];
        // alpha reaches back to the previous nucleotide, epsilon and zeta reach into the next one,
        // so these are lost at the ends of a strand.
        for (int d = 0; d < 4; d++) atoms[d] = findAtom(m, i + defs[k][d].offset, defs[k][d].name, chain, seg);
        // The look-ups are not checked one by one; the outcome of this test alone decides whether
        // the torsion is computed or keeps kPdbNoAngle.
        if (!pdbSameSeg(atoms[0], atoms[1], atoms[2], atoms[3])) continue;
        *outputs[k] = pdbDihedral(atoms[0], atoms[1], atoms[2], atoms[3]);
        // A complete nucleotide with both neighbours gives 4095. Without neighbours, bits 0, 4 and
        // 5 are missing, which leaves 4046.
        mask |= 1 << k;
    }
    return mask;
}

}  // namespace vl
