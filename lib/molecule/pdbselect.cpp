// Atom selections: criteria read from option words, the per-atom test, and
// writing selection values into a molecule's atoms.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/cmndargs.h"
#include "core/strmatch.h"
#include "molecule/pdb.h"

namespace vl {

namespace {

// Shared guard of the entry points that walk the atoms: a null molecule, a missing array and a
// count below one all read as empty, and those callers then return 0.
bool hasAtoms(const PdbMolecule *m) { return m && m->atoms && m->atomCount > 0; }

// Leading digits are skipped, so "1HB" gives 'H' just as "HB1" does. A name made only of digits
// gives the terminator, which atomNameMatches counts as not hydrogen.
char firstLetter(const char *name) {
    while (*name && isdigit(static_cast<unsigned char>(*name))) name++;
    return *name;
}

// Calls `test` on each whitespace-separated pattern of the list; true when
// one of them matches.
template <typename Test>
bool anyPattern(const char *list, Test test) {
    // `test` needs a terminated string, so each pattern is copied out of the list. Characters
    // beyond kPdbListSize - 1 are dropped but still consumed, so the tail of a long pattern is not
    // read as another one.
    char pattern[kPdbListSize];
    const char *p = list;
    for (;;) {
        while (*p && isspace(static_cast<unsigned char>(*p))) p++;
        // An empty or blank list ends here before any call of `test`, so it matches nothing.
        if (!*p) return false;
        size_t n = 0;
        while (*p && !isspace(static_cast<unsigned char>(*p))) {
            if (n < sizeof pattern - 1) pattern[n++] = *p;
            p++;
        }
        pattern[n] = '\0';
        if (test(pattern)) return true;
    }
}

// The test refuses each pattern, which makes anyPattern walk to the end of the list. Counting this
// way splits the text just as matching does: " CA  CB" gives 2.
int countPatterns(const char *list) {
    int n = 0;
    anyPattern(list, [&n](const char *) {
        n++;
        return false;
    });
    return n;
}

// Relies on atomTokens being current, as pdbSelectNull and pdbSelectAdjust leave it. A list
// without patterns matches no atom.
bool atomNameMatches(const char *name, const PdbSelection *sel) {
    if (sel->atomTokens < 1) return false;
    return anyPattern(sel->atomNames, [name, sel](const char *pattern) {
        // "heavy" and "proton" are class words rather than name patterns, recognised in any case
        // and before the match mode is looked at. With "proton", the name "1HB2" matches through
        // its first letter H; with "heavy", "CA" does.
        if (strcasecmp(pattern, "heavy") == 0) {
            const char c = firstLetter(name);
            return c != 'H' && c != 'h';
        }
        if (strcasecmp(pattern, "proton") == 0) {
            const char c = firstLetter(name);
            return c == 'H' || c == 'h';
        }
        if (sel->atomMatch == matchGlob) {
            // adjAtomExpr rewrites its argument in place, so it gets a copy with room to grow and
            // the list itself stays as typed.
            char adjusted[5 * kPdbListSize];
            snprintf(adjusted, sizeof adjusted, "%s", pattern);
            adjAtomExpr(adjusted);
            return strMatch(name, adjusted, sel->atomMatch, 0) != 0;
        }
        return strMatch(name, pattern, sel->atomMatch, 0) != 0;
    });
}

bool listMatches(const char *text, const char *list, int mode) {
    return anyPattern(list, [text, mode](const char *pattern) { return strMatch(text, pattern, mode, 0) != 0; });
}

bool isWater(const char *resName) { return strcasecmp(resName, "HOH") == 0 || strcasecmp(resName, "WAT") == 0; }

// The tests in order; true when the atom passes all of them.
bool passes(int atomIndex, const PdbAtom *a, const PdbSelection *sel) {
    // The tests down to the record type come before the mode is looked at, so they also restrict
    // pdbSelSet when an atom is tested through pdbSelectTest.
    if (!sel->water && isWater(a->resName)) return false;
    // The bounds are inclusive and compare positions in the atom array, counted from 0, not atom
    // serial numbers. Bounds 10 and 19 let ten atoms through; kPdbNoBound leaves that side open.
    if (sel->firstEntry != kPdbNoBound && atomIndex < sel->firstEntry) return false;
    if (sel->lastEntry != kPdbNoBound && atomIndex > sel->lastEntry) return false;
    // Only the value 4, which "-protein" sets, asks for this test; the default of 1 skips the
    // residue type lookup.
    if (sel->resClass == 4 && findResTypeByName(a->resName)->resClass != 1) return false;
    // Without useType the two record flags have no effect, whatever they are set to.
    if (sel->useType) {
        if (!a->hetatm && !sel->atomRec) return false;
        if (a->hetatm && !sel->hetatm) return false;
    }
    if (sel->mode == pdbSelSet) return true;
    if (sel->mode == pdbSelClear) return false;
    if (sel->rangeFlag && (a->resNum < sel->firstRes || a->resNum > sel->lastRes)) return false;
    // A match mode of 0 means that any name will do, which is how pdbSelectAdjust marks a list of
    // "*". Chain and segment tests can also be switched off for the whole library through
    // pdbModes().
    if (sel->atomMatch && !atomNameMatches(a->atomName, sel)) return false;
    if (sel->resMatch && !listMatches(a->resName, sel->resNames, sel->resMatch)) return false;
    if (sel->chainMatch && !pdbModes().ignoreChain && !listMatches(a->chain, sel->chains, sel->chainMatch))
        return false;
    if (sel->segMatch && !pdbModes().ignoreSeg && !listMatches(a->seg, sel->segs, sel->segMatch)) return false;
    return true;
}

// Writes only to the atoms inside; the others keep their earlier value, so selections from several
// calls add up. The layout of `bounds` is a private agreement between the caller and `inside`.
int giveValue(PdbMolecule *m, int value, bool (*inside)(const PdbAtom &, const float *), const float *bounds) {
    int n = 0;
    for (int i = 0; i < m->atomCount; i++)
        if (inside(m->atoms[i], bounds)) {
            m->atoms[i].selection = value;
            n++;
        }
    return n;
}

// The bounds are low and high for x, then y, then z, both ends included. A pair with low above
// high holds no atom.
bool inBox(const PdbAtom &a, const float *b) {
    return a.x >= b[0] && a.x <= b[1] && a.y >= b[2] && a.y <= b[3] && a.z >= b[4] && a.z <= b[5];
}

bool inSphere(const PdbAtom &a, const float *b) {
    // Squared distances are compared, which saves a square root. The sum can only grow, so the
    // test stops as soon as it exceeds r2. With radius 5, an offset of (3, 4, 0) sums to 9, then
    // 25, and counts as inside because the surface belongs to the sphere.
    const float r2 = b[3] * b[3];
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    float sum = dx * dx;
    if (sum > r2) return false;
    sum += dy * dy;
    if (sum > r2) return false;
    return sum + dz * dz <= r2;
}

// Lets the two limits of a box be given in either order: 5 and -3 become -3 and 5.
void order(float *lo, float *hi) {
    if (*lo > *hi) {
        const float t = *lo;
        *lo = *hi;
        *hi = t;
    }
}

// When the option is absent the list keeps its text. The value goes through a buffer of the full
// argument size first, then is cut to what a list can hold.
void copyList(int argc, const char *const *argv, const char *flag, char *list) {
    char value[maxArgValueLength + 1];
    if (strArgD(argc, argv, flag, value)) snprintf(list, kPdbListSize, "%s", value);
}

// Printed to stderr one entry per line by getPDBSelectArgs; an option added there needs its entry
// here too.
const char *const kUsage[] = {
    " -res      resID  Single Residue for Selection.",
    " -r1       res1   First Residue in Segment.",
    " -rN       resN   Last Residue in Segment.",
    " -e1       ae1    First Atom Entry in Segment.",
    " -eN       aeN    Last Atom Entry in Segment.",
    " -atomName aList  Atom Name List  (also -atom).",
    " -resName  rList  Res Name List   (Default: *).",
    " -chain    cList  Chain Name List (Default: *).",
    " -seg      sList  Seg Name List   (Default: *).",
    " -id       sID    Selection ID.",
    " -inv             Invert Selection.",
    "Special Class Selection:",
    " -protein        Select Only Canonical Amino Acids.",
    "Selection Within Coord Sphere:",
    " -near     rad    Selection Radius (Angstroms).",
    " -x        x0     Center X Coord (Angstroms).",
    " -y        y0     Center Y Coord (Angstroms).",
    " -z        z0     Center Z Coord (Angstroms).",
    "Selection Within Coord Region (Also -y... -z...) :",
    " -x1       x1     Region X1 Limit (Angstroms).",
    " -xn       xn     Region XN Limit (Angstroms).",
    "Reset Selection; No Other Selection Performed:",
    " -clear          Clear Selection for All Atoms.",
    " -set            Set Selection for All Atoms.",
    "Name Matching Modes:",
    " -exact        Match Names Exactly (Default).",
    " -regex        Regular Expression Pattern Matching.",
    " -glob         Glob-style Pattern Matching, and",
    "               with # for numerals in atom names.",
    "Selection Based on Record Type:",
    " -useType      Use ATOM/HETATM Record Type Selection.",
    " -atomrec      Select ATOM records (Default).",
    " -noatomrec    No ATOM records.",
    " -hetatm       Select HETATM records (Also: -hetatmrec).",
    " -nohetatm     No HETATMs (Default, Also: -nohetatmrec).",
    " -nowater      No HOH or WAT HETATMs.",
};

// Runs after pdbSelectAdjust, so it shows the selection as it will be applied: a range given as 20
// to 10 is printed as 10 to 20.
void printSummary(const PdbSelection *sel) {
    fprintf(stderr, "PDB Select:");
    if (sel->mode == pdbSelSphere)
        fprintf(stderr, " Sphere X(%.3f) Y(%.3f) Z(%.3f) Radius(%.3f)\n", sel->x1, sel->y1, sel->z1, sel->radius);
    else if (sel->mode == pdbSelRegion)
        fprintf(stderr, " Region X(%.3f %.3f) Y(%.3f %.3f) Z(%.3f %.3f)\n", sel->x1, sel->xn, sel->y1, sel->yn, sel->z1,
                sel->zn);
    else if (sel->mode == pdbSelSet)
        fprintf(stderr, " All Atoms.\n");
    else if (sel->rangeFlag)
        fprintf(stderr, " ResID %d to %d Atoms: %s Res: %s Chain: %s Seg: %s.\n", sel->firstRes, sel->lastRes,
                sel->atomNames, sel->resNames, sel->chains, sel->segs);
    else
        fprintf(stderr, " ResID: * Atoms: %s Res: %s Chain: %s Seg: %s.\n", sel->atomNames, sel->resNames, sel->chains,
                sel->segs);
}

}  // namespace

// Gives the starting state: all lists "*", no entry bounds, water accepted. Call it before
// getPDBSelectArgs, which changes only what the options mention and otherwise builds on the values
// it finds.
int pdbSelectNull(PdbSelection *sel) {
    if (!sel) return 0;
    *sel = PdbSelection{};
    // Inside the loop the arrays are plain pointers, so the size has to be named; all four lists
    // must be kPdbListSize long.
    for (char *list : {sel->resNames, sel->atomNames, sel->chains, sel->segs}) snprintf(list, kPdbListSize, "*");
    sel->resTokens = sel->atomTokens = sel->chainTokens = sel->segTokens = 1;
    sel->atomMatch = matchExact;
    sel->id = 1;
    sel->mode = pdbSelSet;
    sel->resClass = 1;
    sel->firstEntry = sel->lastEntry = kPdbNoBound;
    sel->atomRec = 1;
    sel->water = 1;
    return 0;
}

// Brings a selection into the form that the tests expect: range ascending, token counts matching
// the lists, and modes cleared for "*". Running it again changes nothing, so pdbSelect can repeat
// it for callers that edited fields by hand.
int pdbSelectAdjust(PdbSelection *sel) {
    if (!sel) return 0;
    if (sel->firstRes > sel->lastRes) {
        const int t = sel->firstRes;
        sel->firstRes = sel->lastRes;
        sel->lastRes = t;
    }
    sel->resTokens = countPatterns(sel->resNames);
    sel->atomTokens = countPatterns(sel->atomNames);
    sel->chainTokens = countPatterns(sel->chains);
    sel->segTokens = countPatterns(sel->segs);
    // Mode 0 turns the name test off, so "*" takes any name even under exact matching. The whole
    // list must be "*"; a list such as "* CA" keeps its mode.
    if (strcmp(sel->resNames, "*") == 0) sel->resMatch = 0;
    if (strcmp(sel->atomNames, "*") == 0) sel->atomMatch = 0;
    if (strcmp(sel->chains, "*") == 0) sel->chainMatch = 0;
    if (strcmp(sel->segs, "*") == 0) sel->segMatch = 0;
    return 0;
}

// Options are looked up by name, so their order on the command line does not matter; the order of
// the blocks below does. For the mode, the last block that applies wins: "-set" together with
// "-near" ends as a sphere, and any box option overrides both.
int getPDBSelectArgs(int argc, const char *const *argv, PdbSelection *sel) {
    if (!sel) return 0;
    if (flagLoc(argc, argv, "-help")) {
        for (const char *line : kUsage) fprintf(stderr, "%s\n", line);
        return 0;
    }
    const auto has = [argc, argv](const char *flag) { return flagLoc(argc, argv, flag) != 0; };

    // The ends are read as text first so that "*" can be told from a number.
    char first[maxArgValueLength + 1] = "", last[maxArgValueLength + 1] = "";
    bool range = false;
    // "-res" fills both ends and is read first, so the next two options can still replace one of
    // them: "-res 10 -rN 20" gives 10 to 20.
    if (strArgD(argc, argv, "-res", first)) {
        snprintf(last, sizeof last, "%s", first);
        range = true;
    }
    if (strArgD(argc, argv, "-r1", first)) range = true;
    if (strArgD(argc, argv, "-rN", last)) range = true;
    if (range) {
        sel->rangeFlag = 1;
        // A "*" at either end drops the whole range; pdbSelect then takes the molecule's own first
        // and last residue.
        if (strcmp(first, "*") == 0 || strcmp(last, "*") == 0) {
            sel->rangeFlag = 0;
        } else {
            sel->firstRes = atoi(first);
            sel->lastRes = atoi(last);
        }
    }
    intArgD(argc, argv, "-e1", &sel->firstEntry);
    intArgD(argc, argv, "-eN", &sel->lastEntry);

    int mode = sel->mode;
    if (has("-inv")) mode = pdbSelInvert;
    // No match mode is set here, unlike for the lists below, because pdbSelectNull already leaves
    // atomMatch at matchExact.
    if (has("-atomName") || has("-atom")) {
        copyList(argc, argv, "-atomName", sel->atomNames);
        copyList(argc, argv, "-atom", sel->atomNames);
        mode = pdbSelNames;
    }
    if (has("-resName")) {
        copyList(argc, argv, "-resName", sel->resNames);
        sel->resMatch = matchExact;
        mode = pdbSelNames;
    }
    if (has("-chain")) {
        copyList(argc, argv, "-chain", sel->chains);
        sel->chainMatch = matchExact;
        mode = pdbSelNames;
    }
    if (has("-seg")) {
        copyList(argc, argv, "-seg", sel->segs);
        sel->segMatch = matchExact;
        mode = pdbSelNames;
    }
    intArgD(argc, argv, "-id", &sel->id);
    if (has("-protein")) sel->resClass = 4;
    if (has("-clear")) mode = pdbSelClear;
    if (has("-set")) mode = pdbSelSet;
    if (fltArgD(argc, argv, "-near", &sel->radius)) mode = pdbSelSphere;
    // The sphere's centre shares x1, y1 and z1 with the first limits of a box. One coordinate is
    // enough to choose the sphere; those not given keep the values already in `sel`.
    for (const auto &[flag, value] : {std::pair{"-x", &sel->x1}, {"-y", &sel->y1}, {"-z", &sel->z1}})
        if (fltArgD(argc, argv, flag, value)) mode = pdbSelSphere;
    // "-within" asks for a box even when no limit is given, using the limits that `sel` already
    // holds.
    bool box = has("-within");
    for (const auto &[flag, value] : {std::pair{"-x1", &sel->x1},
                                      {"-xn", &sel->xn},
                                      {"-y1", &sel->y1},
                                      {"-yn", &sel->yn},
                                      {"-z1", &sel->z1},
                                      {"-zn", &sel->zn}})
        if (fltArgD(argc, argv, flag, value)) box = true;
    if (box) {
        mode = pdbSelRegion;
        // inBox accepts nothing when a low limit exceeds its high one, so each pair is sorted
        // first.
        order(&sel->x1, &sel->xn);
        order(&sel->y1, &sel->yn);
        order(&sel->z1, &sel->zn);
    }
    sel->mode = mode;

    const struct {
        const char *suffix;
        int mode;
    } kinds[] = {{"Exact", matchExact}, {"Regex", matchRegex}, {"Glob", matchGlob}};
    // Lowers the first letter to build "-exact", "-regex" and "-glob", each of which sets the mode
    // of all four lists. This has to follow the list options above, which would otherwise put
    // their modes back to exact.
    for (const auto &kind : kinds) {
        char all[16];
        snprintf(all, sizeof all, "-%c%s", tolower(kind.suffix[0]), kind.suffix + 1);
        if (has(all)) sel->atomMatch = sel->resMatch = sel->chainMatch = sel->segMatch = kind.mode;
    }
    const struct {
        char prefix;
        int PdbSelection::*field;
    } lists[] = {{'a', &PdbSelection::atomMatch},
                 {'r', &PdbSelection::resMatch},
                 {'c', &PdbSelection::chainMatch},
                 {'s', &PdbSelection::segMatch}};
    // Flags for a single list, such as "-aGlob" or "-rExact", come after the general ones so that
    // they can override them: "-glob -rExact" matches residue names exactly and the rest as globs.
    for (const auto &list : lists)
        for (const auto &kind : kinds) {
            char flag[16];
            snprintf(flag, sizeof flag, "-%c%s", list.prefix, kind.suffix);
            if (has(flag)) sel->*list.field = kind.mode;
        }

    // If both words are given, the "off" word wins; if neither is, the flag keeps its value.
    const auto pair = [&has](const char *on, const char *off, int *flag) {
        if (has(on)) *flag = 1;
        if (has(off)) *flag = 0;
    };
    pair("-useType", "-nouseType", &sel->useType);
    pair("-water", "-nowater", &sel->water);
    pair("-atomrec", "-noatomrec", &sel->atomRec);
    // Here the later check wins, so "-hetatm" prevails over the other three spellings.
    if (has("-nohetatmrec")) sel->hetatm = 0;
    if (has("-hetatmrec")) sel->hetatm = 1;
    if (has("-nohetatm")) sel->hetatm = 0;
    if (has("-hetatm")) sel->hetatm = 1;
    intArgD(argc, argv, "-dbg", &sel->debug);

    // Must follow the mode flags: "-regex" sets a mode even on lists still at "*", and adjusting
    // puts those back to 0.
    pdbSelectAdjust(sel);
    if (has("-verb")) printSummary(sel);
    return 0;
}

// Does not adjust `sel`, so its counts and modes must already be current. Without a selection each
// atom passes; a null atom fails before inversion is considered. Inversion flips the combined
// result, so an atom outside the entry bounds then passes.
int pdbSelectTest(int atomIndex, const PdbAtom *a, const PdbSelection *sel) {
    if (!sel) return 1;
    if (!a) return 0;
    const bool pass = passes(atomIndex, a, sel);
    if (sel->mode == pdbSelInvert) return pass ? 0 : 1;
    return pass ? 1 : 0;
}

// Returns how many atoms were given the value. Atoms that fail the test keep the value they had,
// so a caller wanting only this selection clears the old one first. `sel` itself is changed by the
// adjustment and by the range filled in below.
int pdbSelect(PdbMolecule *m, PdbSelection *sel) {
    if (!hasAtoms(m) || !sel) return 0;
    pdbSelectAdjust(sel);
    // These four modes act on all atoms or on coordinates alone, and return before any name,
    // residue or record test.
    switch (sel->mode) {
    case pdbSelClear: return pdbSetSelection(m, 0);
    case pdbSelSet: return pdbSetSelection(m, sel->id);
    case pdbSelRegion: return pdbSelectRegion(m, sel->id, sel->x1, sel->xn, sel->y1, sel->yn, sel->z1, sel->zn);
    case pdbSelSphere: return pdbSelectSphere(m, sel->id, sel->x1, sel->y1, sel->z1, sel->radius);
    default: break;
    }
    // Gives the residue walk below its limits. rangeFlag stays 0, so passes still ignores them and
    // the next molecule gets its own.
    if (!sel->rangeFlag) {
        sel->firstRes = m->firstRes;
        sel->lastRes = m->lastRes;
    }
    int n = 0;
    // With a single chain and segment and no criteria for either, residues can be looked up by
    // number instead of scanning the atom array. Numbers without a residue are skipped through the
    // null check on `r`.
    if (m->chainCount == 1 && m->segCount == 1 && !sel->chainMatch && !sel->segMatch) {
        if (sel->debug >= 1) fprintf(stderr, "VANTIX Info: Simple Selection.\n");
        for (int number = sel->firstRes; number <= sel->lastRes; number++) {
            const PdbResidue *r = findRes(m, number, m->defChain, m->defSeg);
            for (int k = 0; r && k < r->atomCount; k++) {
                PdbAtom *a = r->atoms[k];
                // The pointer difference recovers the atom's place in the array, which the entry
                // bounds need; it requires that residues point into m->atoms.
                if (pdbSelectTest(static_cast<int>(a - m->atoms), a, sel)) {
                    a->selection = sel->id;
                    n++;
                }
            }
        }
        return n;
    }
    if (sel->debug >= 1)
        fprintf(stderr, "VANTIX Info: Complex Selection Atom %d Res %d Seg %d Chain %d\n", sel->atomMatch,
                sel->resMatch, sel->segMatch, sel->chainMatch);
    // The general path tests the whole array, chains and segments included.
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom *a = &m->atoms[i];
        if (!pdbSelectTest(i, a, sel)) continue;
        a->selection = sel->id;
        n++;
        if (sel->debug >= 2 && sel->id != 0)
            fprintf(stderr, "PDB Select: Res: %3d %4s Atom: %4s Chain: |%s| Seg: |%4s|\n", a->resNum, a->resName,
                    a->atomName, a->chain, a->seg);
    }
    return n;
}

// Shorthand for a residue range plus atom names, with any residue name, chain and segment. The
// ends may come in either order because pdbSelect sorts them. A null `atomNames` becomes "*", and
// then atomMatchMode has no effect.
int pdbSelect1(PdbMolecule *m, int firstRes, int lastRes, const char *atomNames, int id, int atomMatchMode) {
    PdbSelection sel;
    pdbSelectNull(&sel);
    sel.mode = pdbSelNames;
    sel.firstRes = firstRes;
    sel.lastRes = lastRes;
    sel.rangeFlag = 1;
    snprintf(sel.atomNames, sizeof sel.atomNames, "%s", atomNames ? atomNames : "*");
    sel.id = id;
    sel.atomMatch = atomMatchMode;
    return pdbSelect(m, &sel);
}

// Takes the limits as they are, without the sorting done for command-line options; a pair in
// descending order selects nothing.
int pdbSelectRegion(PdbMolecule *m, int value, float x1, float xn, float y1, float yn, float z1, float zn) {
    if (!hasAtoms(m)) return 0;
    const float bounds[] = {x1, xn, y1, yn, z1, zn};
    return giveValue(m, value, inBox, bounds);
}

int pdbSelectSphere(PdbMolecule *m, int value, float x, float y, float z, float radius) {
    if (!hasAtoms(m)) return 0;
    // The order must be the one inSphere reads: centre first, radius last.
    const float bounds[] = {x, y, z, radius};
    return giveValue(m, value, inSphere, bounds);
}

int pdbClearSelection(PdbMolecule *m) { return pdbSetSelection(m, 0); }

// Returns the number of atoms written, also when the value is 0, so a clearing call does not
// return 0 for a filled molecule.
int pdbSetSelection(PdbMolecule *m, int value) {
    if (!hasAtoms(m)) return 0;
    for (int i = 0; i < m->atomCount; i++) m->atoms[i].selection = value;
    return m->atomCount;
}

int pdbSetResSelection(PdbResidue *r, int value) {
    if (!r) return 0;
    for (int k = 0; k < r->atomCount; k++) r->atoms[k]->selection = value;
    return r->atomCount;
}

// Any value other than 0 counts as selected, whichever selection ID wrote it.
int pdbSelectCount(const PdbMolecule *m) {
    if (!hasAtoms(m)) return 0;
    int n = 0;
    for (int i = 0; i < m->atomCount; i++)
        if (m->atoms[i].selection != 0) n++;
    return n;
}

// Only drops the pointers. What they referred to is not released here, so its owner must still
// hold it by another route.
int pdbClearAuxInfo(PdbMolecule *m) {
    if (!m) return 0;
    for (int i = 0; i < m->atomCount; i++) m->atoms[i].aux = nullptr;
    for (int r = 0; r < m->resCount; r++) m->residues[r].aux = nullptr;
    return 0;
}

}  // namespace vl
