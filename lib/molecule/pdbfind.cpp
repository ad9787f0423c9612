// Look-ups in a molecule: residue types, residues by number, chain and
// segment, atoms by name with alternatives, patterns and near misses, and the
// small atom-list helpers of the restraint and shift code.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/strmatch.h"
#include "molecule/pdb.h"

namespace vl {

// Finds residue types, residues, atoms, chains and segments in a molecule, mostly by building a
// text key and asking a hash table for a position in the matching array. A position is
// range-checked before a pointer into the molecule is returned. The atom search may also leave the
// residue it visited in two globals, which the near-miss search reads straight afterwards to save
// a second look-up. The list helpers at the end work on atom-pointer arrays supplied by the
// caller. The table here must end with its row of id 0, which stops each scan over it.
const CanonicalRes CanonicalResList[] = {
    {"ALA", "A", 1, 1},    {"ARG", "R", 2, 1},    {"ASN", "N", 3, 1},    {"ASP", "D", 4, 1},    {"CYS", "C", 5, 1},
    {"GLN", "Q", 6, 1},    {"GLU", "E", 7, 1},    {"GLY", "G", 8, 1},    {"HIS", "H", 9, 1},    {"ILE", "I", 10, 1},
    {"LEU", "L", 11, 1},   {"LYS", "K", 12, 1},   {"MET", "M", 13, 1},   {"PHE", "F", 14, 1},   {"PRO", "P", 15, 1},
    {"SER", "S", 16, 1},   {"THR", "T", 17, 1},   {"TRP", "W", 18, 1},   {"TYR", "Y", 19, 1},   {"VAL", "V", 20, 1},
    {"ADE", "A", 101, 2},  {"CYT", "C", 102, 2},  {"GUA", "G", 103, 2},  {"THY", "T", 104, 2},  {"URI", "U", 105, 2},
    {"dADE", "A", 101, 3}, {"dCYT", "C", 102, 3}, {"dGUA", "G", 103, 3}, {"dTHY", "T", 104, 3}, {"rADE", "A", 301, 4},
    {"rCYT", "C", 302, 4}, {"rGUA", "G", 303, 4}, {"rURI", "U", 304, 4}, {"None", "0", 0, 0},
};

// Residue from the latest findAtom or findBestAtoms call. It has a meaning only while glbResFlag
// is 1; null then says that the search was made and found none.
PdbResidue *glbRes = nullptr;
int glbResFlag = 0;

namespace {

bool ignoresBoth() { return pdbModes().ignoreChain && pdbModes().ignoreSeg; }

bool isStar(const char *text) { return text && strcmp(text, "*") == 0; }

const char *orEmpty(const char *text) { return text ? text : ""; }

}  // namespace

// The result is never null: an unknown or null name ends on the last row, "None" with id 0, so
// callers can read its fields directly.
const CanonicalRes *findResTypeByName(const char *name) {
    const CanonicalRes *row = CanonicalResList;
    for (; row->id != 0; row++)
        if (name && strcasecmp(row->name, name) == 0) break;
    return row;
}

const CanonicalRes *findResType(const PdbResidue *r) { return findResTypeByName(r ? r->resName : nullptr); }

int isAminoAcid(const char *name) { return findResTypeByName(name)->resClass == 1; }

// The text lives in a static buffer that the next call overwrites, so copy it to keep it. Only
// amino acid rows count: "ADE" has the code "A" but gives "?".
const char *getResName1(const char *name) {
    static char text[17];
    snprintf(text, sizeof text, "?");
    for (const CanonicalRes *row = CanonicalResList; row->id != 0; row++)
        if (row->resClass == 1 && name && strcasecmp(row->name, name) == 0) {
            snprintf(text, sizeof text, "%s", row->code);
            break;
        }
    return text;
}

// Takes a full name or a one-letter code in either case: "g" and "gly" both give "GLY". The class
// test keeps nucleotides, which share letters such as "A", out of the match.
const char *getResName3(const char *name) {
    static char text[17];
    snprintf(text, sizeof text, "None");
    for (const CanonicalRes *row = CanonicalResList; row->id != 0; row++)
        if (row->resClass == 1 && name && (strcasecmp(row->name, name) == 0 || strcasecmp(row->code, name) == 0)) {
            snprintf(text, sizeof text, "%s", row->name);
            break;
        }
    return text;
}

PdbResidue *findRes(PdbMolecule *m, int resNum, const char *chain, const char *seg) {
    // Numbers outside firstRes..lastRes are refused before any search, so that range must be set
    // first; indexPDB does this early for its own calls.
    if (!m || resNum < m->firstRes || resNum > m->lastRes || !m->residues) return nullptr;
    const bool both = ignoresBoth();
    if (both) {
        // Quick guess for residues stored without gaps: with firstRes 5, residue 8 is tried at
        // index 3. Gaps or a second chain shift the positions, so the number is compared and a
        // mismatch falls through to the scan.
        const long at = static_cast<long>(resNum) - m->firstRes;
        if (at < m->resCount && m->residues[at].resNum == resNum) return &m->residues[at];
    }
    if (both || (isStar(chain) && isStar(seg))) {
        // With nothing to tell chains apart, the first residue of this number in array order wins.
        for (int i = 0; i < m->resCount; i++)
            if (m->residues[i].resNum == resNum) return &m->residues[i];
    }
    char key[kPdbKeySize];
    buildResText(resNum, chain, seg, key);
    int position = -1;
    if (!hGetSymInt(key, m->resTab, &position) || position < 0 || position >= m->resCount) return nullptr;
    return &m->residues[position];
}

const char *findResName(PdbMolecule *m, int resNum, const char *chain, const char *seg) {
    const PdbResidue *r = findRes(m, resNum, chain, seg);
    return r ? r->resName : "";
}

// Adds to *found without clearing it, so the caller must give it a starting value. *total counts
// both ends: 3 to 7 gives 5.
int getResCount(PdbMolecule *m, int first, int last, const char *chain, const char *seg, int *total, int *found) {
    *total = last - first + 1;
    for (int n = first; n <= last; n++)
        if (findRes(m, n, chain, seg)) (*found)++;
    return *found;
}

PdbAtom *findAtom(PdbMolecule *m, int resNum, const char *atomName, const char *chain, const char *seg) {
    glbRes = nullptr;
    glbResFlag = 0;
    if (!m || !atomName) return nullptr;
    if (ignoresBoth() || (isStar(chain) && isStar(seg))) {
        // Set even when the residue turns out to be missing, so that findBestAtoms does not search
        // for it again.
        glbResFlag = 1;
        glbRes = findRes(m, resNum, chain, seg);
        if (glbRes)
            for (int i = 0; i < glbRes->atomCount; i++)
                if (strcmp(glbRes->atoms[i]->atomName, atomName) == 0) return glbRes->atoms[i];
    }
    char key[kPdbKeySize];
    buildAtomText(resNum, atomName, nullptr, nullptr, chain, seg, 0, 0, key);
    if (pdbModes().dbgFlag) fprintf(stderr, "PDB finding   |%s|\n", key);
    int position = -1;
    if (!hGetSymInt(key, m->atomTab, &position) || position < 0 || position >= m->atomCount) return nullptr;
    return &m->atoms[position];
}

PdbAtom *findAtomN(PdbMolecule *m, int resNum, const char *names, const char *chain, const char *seg) {
    if (!names) return nullptr;
    char alternative[kPdbKeySize];
    // Tries the alternatives from left to right and stops at the first atom found: "HN|H" asks for
    // HN, then H. One too long for the buffer is skipped, since a cut name could match another
    // atom.
    for (const char *p = names;;) {
        const char *bar = strchr(p, '|');
        const size_t length = bar ? static_cast<size_t>(bar - p) : strlen(p);
        if (length < sizeof alternative) {
            memcpy(alternative, p, length);
            alternative[length] = '\0';
            if (PdbAtom *a = findAtom(m, resNum, alternative, chain, seg)) return a;
        }
        if (!bar) return nullptr;
        p = bar + 1;
    }
}

int findAtomList(PdbMolecule *m, int resNum, const char *pattern, const char *chain, const char *seg, PdbAtom **atoms) {
    if (!atoms) return 0;
    // The exact name goes first, so a name that really contains "*" is found as plain text before
    // it is read as a pattern.
    atoms[0] = findAtom(m, resNum, pattern, chain, seg);
    if (atoms[0]) return 1;
    if (!pattern || (!strchr(pattern, '#') && !strchr(pattern, '*'))) return 0;
    const PdbResidue *r = findRes(m, resNum, chain, seg);
    int n = 0;
    // The array must have room for kPdbAtomListMax pointers; further matches are dropped.
    for (int i = 0; r && i < r->atomCount && n < kPdbAtomListMax; i++)
        if (atomMatch(r->atoms[i]->atomName, pattern)) atoms[n++] = r->atoms[i];
    return n;
}

int findBestAtoms(PdbMolecule *m, int resNum, const char *, const char *atomName, const char *chain, const char *seg,
                  PdbAtom **atoms) {
    if (!atoms) return 0;
    atoms[0] = findAtom(m, resNum, atomName, chain, seg);
    if (atoms[0]) return 1;
    if (!atomName || strlen(atomName) < 2) return 0;
    // findAtom has just reset or filled the globals for this same residue, so they can be trusted
    // here only because nothing runs in between.
    PdbResidue *r = glbResFlag ? glbRes : nullptr;
    if (!glbResFlag) {
        r = findRes(m, resNum, chain, seg);
        glbRes = r;
        glbResFlag = 1;
    }
    int n = 0;
    for (int i = 0; r && i < r->atomCount && n < kPdbAtomListMax; i++) {
        const char *name = r->atoms[i]->atomName;
        // A near miss shares the first two characters, ignoring case: asking for "HB1" offers
        // "HB2" and "HB3".
        if (strlen(name) >= 2 && strncasecmp(name, atomName, 2) == 0) atoms[n++] = r->atoms[i];
    }
    return n;
}

// Compares addresses, so two atoms with equal contents still count as different.
int findAtomInList(const PdbAtom *a, PdbAtom *const *list, int count) {
    if (!list) return -1;
    for (int i = 0; i < count; i++)
        if (list[i] == a) return i;
    return -1;
}

// Returns 1 only when the atom was added; a duplicate leaves the list alone. The capacity is not
// known here, so the caller must leave room for one more.
int incrAtomList(PdbAtom *a, PdbAtom **list, int *count) {
    if (!a || !list || !count || *count < 0) return 0;
    if (findAtomInList(a, list, *count) >= 0) return 0;
    list[(*count)++] = a;
    return 1;
}

// Returns 1 as soon as one atom is in both lists, and 0 when they are disjoint or unusable.
int atomListExclTest(PdbAtom *const *listA, int countA, PdbAtom *const *listB, int countB) {
    if (!listA || !listB || countA < 1 || countB < 0) return 0;
    for (int i = 0; i < countA; i++)
        if (findAtomInList(listA[i], listB, countB) >= 0) return 1;
    return 0;
}

int findAtomListPos(PdbAtom *const *list, int count, float *x, float *y, float *z) {
    *x = *y = *z = 0.0f;
    if (!list || count < 1) return 0;
    // Summed in double so that long lists do not lose precision before the result is cut to float.
    double sx = 0, sy = 0, sz = 0;
    for (int i = 0; i < count; i++) {
        sx += list[i]->x;
        sy += list[i]->y;
        sz += list[i]->z;
    }
    *x = static_cast<float>(sx / count);
    *y = static_cast<float>(sy / count);
    *z = static_cast<float>(sz / count);
    return count;
}

int findAtomListRad(PdbAtom *const *listA, int countA, PdbAtom *const *listB, int countB, float *mean) {
    *mean = 0.0f;
    if (!listA || !listB || countA < 1 || countB < 1) return 0;
    // Averages the distance over every pair: lists of 2 and 3 atoms give 6 distances. The divisor
    // is formed in double, so the product of the counts cannot overflow an int.
    double sum = 0;
    for (int i = 0; i < countA; i++)
        for (int j = 0; j < countB; j++) sum += pdbDist(listA[i], listB[j]);
    *mean = static_cast<float>(sum / (static_cast<double>(countA) * countB));
    return 0;
}

PdbChain *findChain(PdbMolecule *m, const char *chain, const char *seg) {
    if (!m) return nullptr;
    char key[kPdbKeySize];
    // Null chain or segment names become empty text before they enter the key.
    buildChainText(orEmpty(chain), orEmpty(seg), key);
    int position = -1;
    if (!hGetSymInt(key, m->chainTab, &position) || position < 0 || position >= m->chainCount) return nullptr;
    return &m->chains[position];
}

PdbSegment *findSeg(PdbMolecule *m, const char *seg, const char *chain) {
    if (!m) return nullptr;
    char key[kPdbKeySize];
    buildSegText(orEmpty(seg), orEmpty(chain), key);
    int position = -1;
    if (!hGetSymInt(key, m->segTab, &position) || position < 0 || position >= m->segCount) return nullptr;
    return &m->segs[position];
}

}  // namespace vl
