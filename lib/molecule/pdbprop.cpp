// Geometry and bulk properties of a molecule: distances and angles of atoms,
// backbone phi and psi, coordinate copies, and per-selection mass, centre,
// extent and radius of gyration.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "molecule/pdb.h"
#include "numeric/geometry.h"

namespace vl {

namespace {

// Atom names may carry a digit in front, so "1HB" gives 'H'. A name made only of digits gives the
// terminator, which falls to the default case in the tables below.
char firstLetter(const char *name) {
    while (*name && isdigit(static_cast<unsigned char>(*name))) name++;
    return *name;
}

bool isWaterName(const char *name) {
    return strcasecmp(name, "HOH") == 0 || strcasecmp(name, "H2O") == 0 || strcasecmp(name, "WAT") == 0;
}

// Both conditions are needed: an ordinary ATOM record is judged by its name even when its element
// field is filled, and so is a HETATM record without an element.
bool byElement(const PdbAtom *a) { return a->hetatm && a->element[0]; }

// Element masses of atoms that carry their element (HETATM records).
struct ElementMass {
    const char *element;
    float mass;
};
// The whole symbol is compared, so the order of the rows does not matter. "CA" here is calcium at
// 40, while an ATOM record named CA is an alpha carbon and gets 12 from its first letter.
constexpr ElementMass kElementMasses[] = {
    {"LI", 7},  {"NA", 23}, {"BE", 9},  {"MG", 24},  {"CA", 40}, {"CR", 52}, {"MN", 56}, {"FE", 56}, {"CO", 59},
    {"NI", 59}, {"CU", 64}, {"ZN", 65}, {"HG", 201}, {"AL", 27}, {"SI", 28}, {"SE", 79}, {"CL", 35}, {"BR", 80},
    {"B", 10},  {"C", 12},  {"F", 19},  {"I", 127},  {"K", 39},  {"N", 14},  {"O", 16},  {"P", 31},  {"S", 32},
};

// Walks the atoms with the selection value; the count.
template <typename Molecule, typename Visit>
int forSelected(Molecule *m, int value, Visit visit) {
    // The molecule type is a template parameter so that const molecules can be walked too; their
    // visitors then get const atoms. Without atoms the count is 0 and visit does not run.
    if (!m || !m->atoms) return 0;
    int n = 0;
    for (int i = 0; i < m->atomCount; i++)
        if (m->atoms[i].selection == value) {
            visit(m->atoms[i]);
            n++;
        }
    return n;
}

}  // namespace

float pdbDist(const PdbAtom *a, const PdbAtom *b) {
    if (!a || !b) return 0.0f;
    // The differences and squares are taken in double and rounded to float only at the end, which
    // limits the loss for large coordinates.
    const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float pdbAngle(const PdbAtom *a, const PdbAtom *b, const PdbAtom *c) {
    // kPdbNoAngle marks a missing atom, so callers must test for it before using the result as an
    // angle.
    if (!a || !b || !c) return kPdbNoAngle;
    float angle = 0;
    get3DAngle(&angle, a->x, a->y, a->z, b->x, b->y, b->z, c->x, c->y, c->z);
    return angle;
}

float pdbDihedral(const PdbAtom *a, const PdbAtom *b, const PdbAtom *c, const PdbAtom *d) {
    if (!a || !b || !c || !d) return kPdbNoAngle;
    float angle = 0;
    getDihedralAngle(&angle, a->x, a->y, a->z, b->x, b->y, b->z, c->x, c->y, c->z, d->x, d->y, d->z);
    return angle;
}

// Phi runs through C of the previous residue and N, CA, C of this one; psi runs through N, CA, C
// of this one and N of the next. The result is a bit mask: 1 for phi, 2 for psi, 3 for both. An
// angle that could not be formed stays at kPdbNoAngle.
int getPDBPhiPsi(PdbMolecule *m, int resNum, const char *chain, const char *seg, float *phi, float *psi) {
    *phi = kPdbNoAngle;
    *psi = kPdbNoAngle;
    // Cleared before the range check so that a call which returns early leaves no atoms of an
    // earlier residue behind.
    a1 = a2 = a3 = a4 = a5 = a6 = a7 = a8 = nullptr;
    if (!m || resNum < m->firstRes || resNum > m->lastRes) return 0;
    a1 = findAtom(m, resNum - 1, "C", chain, seg);
    a2 = findAtom(m, resNum, "N", chain, seg);
    a3 = findAtom(m, resNum, "CA", chain, seg);
    a4 = findAtom(m, resNum, "C", chain, seg);
    a5 = a2;
    a6 = a3;
    a7 = a4;
    a8 = findAtom(m, resNum + 1, "N", chain, seg);
    int status = 0;
    // The two angles are judged apart, so a residue at the start of a chain can lack phi and still
    // get psi.
    if (a1 && a2 && a3 && a4) {
        *phi = pdbDihedral(a1, a2, a3, a4);
        status |= 1;
    }
    if (a5 && a6 && a7 && a8) {
        *psi = pdbDihedral(a5, a6, a7, a8);
        status |= 2;
    }
    return status;
}

int updatePhiPsi(PdbMolecule *m, int first, int last) {
    if (!m) return 0;
    for (int r = 0; r < m->resCount; r++) {
        PdbResidue &res = m->residues[r];
        // The range is widened by one residue each way because the angles reach over the peptide
        // bond. If residues 10 to 20 moved, psi of 9 uses N of 10 and phi of 21 uses C of 20, so
        // both need new values.
        if (res.resNum < first - 1 || res.resNum > last + 1) continue;
        getPDBPhiPsi(m, res.resNum, res.chain, res.seg, &res.phi, &res.psi);
    }
    return 0;
}

int storePDBCoords(PdbMolecule *m) {
    if (!m || !m->coords || !m->atoms) return 0;
    // Stops at the smaller of the two sizes, so atoms beyond coordMax are not saved, and
    // restorePDBCoords leaves the same atoms as they are. Atom i occupies floats 3i to 3i + 2.
    for (int i = 0; i < m->atomCount && i < m->coordMax; i++) {
        m->coords[3 * i] = m->atoms[i].x;
        m->coords[3 * i + 1] = m->atoms[i].y;
        m->coords[3 * i + 2] = m->atoms[i].z;
    }
    return 0;
}

int restorePDBCoords(PdbMolecule *m) {
    if (!m || !m->coords || !m->atoms) return 0;
    for (int i = 0; i < m->atomCount && i < m->coordMax; i++) {
        m->atoms[i].x = m->coords[3 * i];
        m->atoms[i].y = m->coords[3 * i + 1];
        m->atoms[i].z = m->coords[3 * i + 2];
    }
    return 0;
}

int updateVDWFromPDB(PdbMolecule *m) {
    if (!m || !m->vdwCoords || !m->atoms) return 0;
    // No coordMax limit applies here: dynAllocInfo sizes vdwCoords by atomCount, so atoms must not
    // be added between that call and this one.
    for (int i = 0; i < m->atomCount; i++) {
        m->vdwCoords[3 * i] = m->atoms[i].x;
        m->vdwCoords[3 * i + 1] = m->atoms[i].y;
        m->vdwCoords[3 * i + 2] = m->atoms[i].z;
    }
    return 0;
}

int pdbCopyCoords(float *dst, const float *src, int n) {
    // n counts atoms, each with three floats: 10 atoms move 120 bytes. memmove allows the two
    // ranges to overlap.
    if (dst && src && n > 0) memmove(dst, src, static_cast<size_t>(n) * 3 * sizeof(float));
    return 0;
}

// Copies only selection values and coordinates between two molecules of the same layout. Atoms are
// paired by position, and names are not compared, so equal counts are the only check that the two
// belong together. Returns 1, with nothing copied, when a check fails.
int pdbCopy(PdbMolecule *dst, const PdbMolecule *src) {
    if (!dst || !src) {
        fprintf(stderr, "Error (PDBCopy): Null PDB Data.\n");
        return 1;
    }
    if (dst->atomCount != src->atomCount) {
        fprintf(stderr, "Error (PDBCopy): Atom Count Mismatch.\n");
        return 1;
    }
    if (dst->resCount != src->resCount) {
        fprintf(stderr, "Error (PDBCopy): Residue Count Mismatch.\n");
        return 1;
    }
    for (int i = 0; i < src->atomCount; i++) {
        dst->atoms[i].selection = src->atoms[i].selection;
        dst->atoms[i].x = src->atoms[i].x;
        dst->atoms[i].y = src->atoms[i].y;
        dst->atoms[i].z = src->atoms[i].z;
    }
    if (dst->coords && src->coords) pdbCopyCoords(dst->coords, src->coords, src->atomCount);
    return 0;
}

int getPDBMass(PdbMolecule *m, float *mass, int value) {
    *mass = 0.0f;
    double sum = 0;
    const int n = forSelected(m, value, [&sum](PdbAtom &atom) {
        // A mass of 0 means not yet known. The looked-up value is stored in the atom, so masses
        // set earlier are respected and later calls skip the lookup; this is why the molecule is
        // not const here.
        if (atom.mass == 0.0f) atom.mass = getPDBAtomMass(&atom);
        sum += atom.mass;
    });
    *mass = static_cast<float>(sum);
    return n;
}

// This is the plain average of the positions, not weighted by mass. With no atom selected the
// centre is 0, 0, 0 and only the returned count tells that apart from a real centre at the origin.
int getPDBCenter(const PdbMolecule *m, float *x, float *y, float *z, int value) {
    *x = *y = *z = 0.0f;
    double sx = 0, sy = 0, sz = 0;
    const int n = forSelected(m, value, [&](const PdbAtom &a) {
        sx += a.x;
        sy += a.y;
        sz += a.z;
    });
    if (n > 0) {
        *x = static_cast<float>(sx / n);
        *y = static_cast<float>(sy / n);
        *z = static_cast<float>(sz / n);
    }
    return n;
}

int getPDBExtent(const PdbMolecule *m, float *xMin, float *xMax, float *yMin, float *yMax, float *zMin, float *zMax,
                 int value) {
    *xMin = *xMax = *yMin = *yMax = *zMin = *zMax = 0.0f;
    bool first = true;
    return forSelected(m, value, [&](const PdbAtom &a) {
        // The first atom sets all six limits. Without the flag the zeros written above would take
        // part, and atoms with x from 5 to 9 would report a minimum of 0.
        if (first || a.x < *xMin) *xMin = a.x;
        if (first || a.x > *xMax) *xMax = a.x;
        if (first || a.y < *yMin) *yMin = a.y;
        if (first || a.y > *yMax) *yMax = a.y;
        if (first || a.z < *zMin) *zMin = a.z;
        if (first || a.z > *zMax) *zMax = a.z;
        first = false;
    });
}

// Root mean square distance from the unweighted centre, so masses play no part. Two atoms 2 apart
// lie 1 from their centre and give a radius of 1.
int getPDBRadGyr(const PdbMolecule *m, float *rg, int value) {
    *rg = 0.0f;
    float cx = 0, cy = 0, cz = 0;
    const int n = getPDBCenter(m, &cx, &cy, &cz, value);
    if (n < 1) return 0;
    double sum = 0;
    forSelected(m, value, [&](const PdbAtom &a) {
        const double dx = a.x - cx, dy = a.y - cy, dz = a.z - cz;
        sum += dx * dx + dy * dy + dz * dz;
    });
    *rg = static_cast<float>(std::sqrt(sum / n));
    return n;
}

float getPDBVDWRadius(const PdbAtom *a) {
    if (!a) return 0.0f;
    // Records judged by element get one of two broad values; the finer radii below come from the
    // first letter of the atom name.
    if (byElement(a)) return isWaterName(a->atomName) ? 1.5f : 2.0f;
    switch (firstLetter(a->atomName)) {
    case 'C': return 1.70f;
    case 'H': return 1.20f;
    case 'N': return 1.55f;
    case 'O': return 1.52f;
    case 'P':
    case 'S': return 1.80f;
    default: return 2.0f;
    }
}

float getPDBAtomMass(const PdbAtom *a) {
    if (!a) return 0.0f;
    if (byElement(a)) {
        // An atom with a water name stands for the whole molecule, 16 + 1 + 1 = 18, so this test
        // must come before the element table, which would give 16 for its oxygen.
        if (isWaterName(a->atomName)) return 18.0f;
        for (const ElementMass &row : kElementMasses)
            if (strcasecmp(row.element, a->element) == 0) return row.mass;
        // An element that is not in the table, hydrogen included, counts as 1.
        return 1.0f;
    }
    switch (firstLetter(a->atomName)) {
    case 'C': return 12.0f;
    case 'N': return 14.0f;
    case 'O': return 16.0f;
    case 'P': return 31.0f;
    case 'S': return 32.0f;
    default: return 1.0f;
    }
}

}  // namespace vl
