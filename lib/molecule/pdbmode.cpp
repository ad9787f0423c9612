// Library switches, index keys and insertion, bulk and single-atom edits,
// name cleaning, fixed-width copies and the one-letter sequence record.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/memory.h"
#include "molecule/int2str.h"
#include "molecule/pdb.h"

namespace vl {

// One set of switches serves the whole program: it is built zeroed on the first call and handed
// out by reference. The setters write through it, while key building, insertion and array growth
// read it, so a change reaches every molecule at once. Nothing here locks it.
PdbLibraryModes &pdbModes() {
    static PdbLibraryModes modes{};
    return modes;
}

// getPDBPhiPsi clears and refills these on each call: a1 to a4 are the phi atoms, a5 to a8 the psi
// atoms. Callers share them, so a second call overwrites what the first one found.
PdbAtom *a1, *a2, *a3, *a4, *a5, *a6, *a7, *a8;

int setPDBVerbose(int verbose, int dbg) {
    pdbModes().verbose = verbose;
    pdbModes().dbgFlag = dbg;
    return 0;
}

int setPDBWarn(int flag) {
    pdbModes().warnFlag = flag;
    return 0;
}

int getPDBWarn() { return pdbModes().warnFlag; }
int getPDBDBG() { return pdbModes().dbgFlag; }
int getPDBVerb() { return pdbModes().verbose; }

namespace {

// Returning the old value lets a caller change a mode for a while and restore it by passing that
// value back.
int swapMode(int *flag, int mode) {
    const int previous = *flag;
    *flag = mode;
    return previous;
}

const char *orEmpty(const char *text) { return text ? text : ""; }

bool isEmpty(const char *text) { return !text || !*text; }

// Appends to a key buffer without passing its end.
void appendKey(char *out, int *used, const char *format, const char *text) {
    // One byte is kept for the terminator, so *used stays at or below kPdbKeySize - 1 and a full
    // buffer takes no more text.
    if (*used >= kPdbKeySize - 1) return;
    const int n = snprintf(out + *used, static_cast<size_t>(kPdbKeySize - *used), format, text);
    // snprintf returns the length it wanted, not the length it wrote. With 10 bytes left and a
    // 12-character piece, 9 characters are stored, so *used must grow by 9; adding 12 would put
    // the next write past the end.
    if (n > 0) *used += n < kPdbKeySize - *used ? n : kPdbKeySize - 1 - *used;
}

// An ignored chain gives a blank, which after padding to two columns is the same text as an empty
// chain. Records that differ only in chain then share one key.
const char *keyChain(const char *chain) { return pdbModes().ignoreChain ? " " : orEmpty(chain); }
const char *keySeg(const char *seg) { return pdbModes().ignoreSeg ? " " : orEmpty(seg); }

}  // namespace

// These four modes change the text of the keys. Entries already in a table keep the text they were
// stored with, so the modes must be the same when records are inserted and when they are looked
// up.
int setPDBUniqMode(int mode) { return swapMode(&pdbModes().uniqFlag, mode); }
int setPDBAtomMode(int mode) { return swapMode(&pdbModes().fullAtomMode, mode); }
int setPDBChainMode(int mode) { return swapMode(&pdbModes().ignoreChain, mode); }
int setPDBSegMode(int mode) { return swapMode(&pdbModes().ignoreSeg, mode); }

// Builds the atom key in one of two styles. The labelled style under uniqFlag includes serial and
// model, so atoms alike in all else stay distinct; the fixed-column style leaves both out, so a
// repeated atom gets the same key. The out buffer must hold kPdbKeySize bytes.
int buildAtomText(int resNum, const char *atomName, const char *altLoc, const char *iCode, const char *chain,
                  const char *seg, int serial, int model, char *out) {
    const PdbLibraryModes &modes = pdbModes();
    int used = 0;
    out[0] = '\0';
    if (modes.uniqFlag) {
        used = snprintf(out, kPdbKeySize, "atomID=%d resID=%d atomName=%s model=%d", serial, resNum, orEmpty(atomName),
                        model);
        // A cut-off first part would leave used beyond the buffer, and appendKey relies on it
        // being a real offset.
        if (used >= kPdbKeySize) used = kPdbKeySize - 1;
        // Null, empty and ignored values all read "None" in this style, so a missing name cannot
        // be told from an ignored one.
        const auto name = [](const char *t, bool ignored) { return ignored || isEmpty(t) ? "None" : t; };
        appendKey(out, &used, " chain=%s", name(chain, modes.ignoreChain));
        appendKey(out, &used, " seg=%s", name(seg, modes.ignoreSeg));
        appendKey(out, &used, " locID=%s", name(altLoc, false));
        appendKey(out, &used, " icode=%s", name(iCode, false));
        return 0;
    }
    char number[16];
    intToStr(resNum, number, sizeof number);
    // Residue 42, atom CA, chain A, segment PROT gives the pieces "42 ", "CA   ", "  A " and
    // "PROT", joined in that order.
    appendKey(out, &used, "%s ", number);
    appendKey(out, &used, "%-4s ", orEmpty(atomName));
    char location[3 * kPdbKeySize + 4];
    if (modes.ignoreChain) {
        snprintf(location, sizeof location, "   ");
    } else if (modes.fullAtomMode) {
        // Each of the three gets its own column, blank when absent, and only its first character
        // counts. Alternate location B with no insertion code in chain A gives "B A".
        const auto first = [](const char *t) { return isEmpty(t) ? ' ' : t[0]; };
        snprintf(location, sizeof location, "%c%c%c", first(altLoc), first(iCode), first(chain));
    } else {
        char joined[3 * kPdbKeySize];
        // Here the names are joined at full length and then right-aligned to at least three
        // columns, so the same B and A give " BA". Chain names longer than one character survive
        // in this form.
        snprintf(joined, sizeof joined, "%s%s%s", orEmpty(altLoc), orEmpty(iCode), orEmpty(chain));
        snprintf(location, sizeof location, "%3s", joined);
    }
    appendKey(out, &used, "%s ", location);
    appendKey(out, &used, "%-4s", modes.ignoreSeg ? "" : orEmpty(seg));
    return 0;
}

// Residue 42 of chain A in segment PROT becomes "42 A  PROT". The padding is part of the key, so a
// lookup should build its key here and not by hand.
int buildResText(int resNum, const char *chain, const char *seg, char *out) {
    snprintf(out, kPdbKeySize, "%d %-2s %-4s", resNum, keyChain(chain), keySeg(seg));
    return 0;
}

int buildResTextOld(int resNum, const char *chain, const char *seg, char *out) {
    return buildResText(resNum, chain, seg, out);
}

int buildChainText(const char *chain, const char *seg, char *out) {
    snprintf(out, kPdbKeySize, "%-2s %-4s", keyChain(chain), keySeg(seg));
    return 0;
}

// Uses the same two names as buildChainText but puts the segment first: "PROT A " against "A
// PROT". Chain is part of the key, so one segment name used in two chains makes two segments
// unless ignoreChain is set.
int buildSegText(const char *seg, const char *chain, char *out) {
    snprintf(out, kPdbKeySize, "%-4s %-2s", keySeg(seg), keyChain(chain));
    return 0;
}

namespace {

// Finds the key in the table or enters it with the position of a new record
// that `make` takes; the stored position, or -1.
template <typename Make>
int insertKey(HSymTable *table, const char *key, const char *trace, const char *failLine, Make make) {
    int position = 0;
    // A known key returns before make runs, so repeated atoms of one residue, chain or segment do
    // not create further records.
    if (hGetSymInt(key, table, &position)) return position;
    if (pdbModes().dbgFlag) fprintf(stderr, trace, key);
    position = make();
    // A negative position means make could not get a record; the test comes first so that such a
    // position is never entered in the table.
    if (position < 0 || hSetSymInt(key, position, table) != 0) {
        fputs(failLine, stderr);
        return -1;
    }
    return position;
}

}  // namespace

// The atom must already be an element of m->atoms, because its position is worked out from its
// address. The result is that position, the position of an earlier atom with the same key, or -1
// on failure; a caller can spot a duplicate by comparing the result with the atom's own index.
int insertAtom(PdbMolecule *m, PdbAtom *a) {
    if (!m || !a || !m->atomTab) return -1;
    char key[kPdbKeySize];
    buildAtomText(a->resNum, a->atomName, a->altLoc, a->iCode, a->chain, a->seg, a->serial, a->model, key);
    int position = 0;
    if (hGetSymInt(key, m->atomTab, &position)) {
        // A duplicate is not an error: the table goes on pointing at the first atom, and the
        // message appears only when warnings are on.
        if (pdbModes().warnFlag) {
            fprintf(stderr, "PDB Warning: Redundant Atom Specification.\n");
            fprintf(stderr, " ResID: %d AtomName: %s Chain: %s Seg: %s LocID: %s ICode: %s\n", a->resNum, a->atomName,
                    a->chain, a->seg, a->altLoc, a->iCode);
        }
        return position;
    }
    if (pdbModes().dbgFlag) fprintf(stderr, "PDB inserting atom |%s|\n", key);
    position = static_cast<int>(a - m->atoms);
    if (hSetSymInt(key, position, m->atomTab) != 0) {
        fprintf(stderr, "PDB Atom Symbol Table Error.\n");
        return -1;
    }
    return position;
}

// Finds or creates the residue this atom belongs to. A new record holds only the defaults from
// resNull; its number, names and atom list are filled by setResInfo.
int insertRes(PdbMolecule *m, PdbAtom *a) {
    if (!m || !a || !m->resTab) return -1;
    char key[kPdbKeySize];
    buildResText(a->resNum, a->chain, a->seg, key);
    return insertKey(m->resTab, key, "PDB inserting residiue |%s|\n", "PDB Residue Symbol Table Error.\n", [m] {
        // The table stores an index and not the pointer, since getNextRes may move the whole array
        // when it grows and an index stays valid.
        PdbResidue *r = getNextRes(m);
        return r ? static_cast<int>(r - m->residues) : -1;
    });
}

// The key joins chain and segment, so chain A in two segments gives two chain records unless
// ignoreSeg is set.
int insertChain(PdbMolecule *m, PdbAtom *a) {
    if (!m || !a || !m->chainTab) return -1;
    char key[kPdbKeySize];
    buildChainText(a->chain, a->seg, key);
    return insertKey(m->chainTab, key, "PDB inserting chain |%s|\n", "PDB Chain Symbol Table Error.\n", [m] {
        PdbChain *c = getNextChain(m);
        return c ? static_cast<int>(c - m->chains) : -1;
    });
}

int insertSeg(PdbMolecule *m, PdbAtom *a) {
    if (!m || !a || !m->segTab) return -1;
    char key[kPdbKeySize];
    buildSegText(a->seg, a->chain, key);
    return insertKey(m->segTab, key, "PDB inserting segment |%s|\n", "PDB Seg Symbol Table Error.\n", [m] {
        PdbSegment *s = getNextSeg(m);
        return s ? static_cast<int>(s - m->segs) : -1;
    });
}

namespace {

bool hasAtoms(const PdbMolecule *m) { return m && m->atoms && m->atomCount > 0; }

// Sets one text field of every atom with the selection value; true when
// every atom of the molecule was changed.
using AtomText = char (PdbAtom::*)[kPdbStrSize];

// The text must not point into a field being set, because each field is cleared before the copy.
bool setField(PdbMolecule *m, AtomText field, const char *text, int selectionValue) {
    int changed = 0;
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        if (a.selection != selectionValue) continue;
        // Clearing all kPdbStrSize bytes first leaves no remains of a longer old name behind the
        // new terminator.
        pdbStrNull(a.*field);
        pdbStrCpy(a.*field, text);
        changed++;
    }
    // Callers use this to decide whether the molecule-wide default may follow. With 100 atoms and
    // 99 matches the result is false and the default keeps its old value.
    return changed == m->atomCount;
}

}  // namespace

int pdbRenumberAtoms(PdbMolecule *m, int start) {
    if (!hasAtoms(m)) return 0;
    // Numbering begins one above start: a start of 0 gives 1, 2, 3, and passing the last serial of
    // one molecule continues the count in the next.
    for (int k = 0; k < m->atomCount; k++) m->atoms[k].serial = start + 1 + k;
    return 0;
}

int pdbSetTempFactor(PdbMolecule *m, int selectionValue, float value) {
    if (!hasAtoms(m)) return 0;
    for (int i = 0; i < m->atomCount; i++)
        if (m->atoms[i].selection == selectionValue) m->atoms[i].tempFactor = value;
    return 0;
}

int pdbSetChain(PdbMolecule *m, const char *chain, int selectionValue) {
    if (!hasAtoms(m) || !chain) return 0;
    // The default chain changes only when the whole molecule took the new name; otherwise it would
    // misdescribe the atoms that were not selected.
    if (setField(m, &PdbAtom::chain, chain, selectionValue)) {
        pdbStrNull(m->defChain);
        pdbStrCpy(m->defChain, chain);
    }
    return 0;
}

int pdbSetSeg(PdbMolecule *m, const char *seg, int selectionValue) {
    if (!hasAtoms(m) || !seg) return 0;
    if (setField(m, &PdbAtom::seg, seg, selectionValue)) {
        pdbStrNull(m->defSeg);
        pdbStrCpy(m->defSeg, seg);
    }
    return 0;
}

int pdbSetAtomName(PdbMolecule *m, const char *name, int selectionValue) {
    if (hasAtoms(m) && name) setField(m, &PdbAtom::atomName, name, selectionValue);
    return 0;
}

int pdbSetResName(PdbMolecule *m, const char *name, int selectionValue) {
    if (hasAtoms(m) && name) setField(m, &PdbAtom::resName, name, selectionValue);
    return 0;
}

namespace {

// Takes an array index from 0 to atomCount - 1, not an atom serial number, and returns null for
// anything outside it.
PdbAtom *atomAt(PdbMolecule *m, int index) {
    if (!hasAtoms(m) || index < 0 || index >= m->atomCount) return nullptr;
    return &m->atoms[index];
}

// A bad index or null text changes nothing and still returns 0, so the caller gets no sign of it.
// Unlike the bulk setters, this leaves the molecule's default chain and segment alone.
int setThis(PdbMolecule *m, AtomText field, const char *text, int index) {
    PdbAtom *a = atomAt(m, index);
    if (a && text) {
        pdbStrNull(a->*field);
        pdbStrCpy(a->*field, text);
    }
    return 0;
}

}  // namespace

int pdbSetThisTempFactor(PdbMolecule *m, int index, float value) {
    if (PdbAtom *a = atomAt(m, index)) a->tempFactor = value;
    return 0;
}

int pdbSetThisChain(PdbMolecule *m, const char *chain, int index) { return setThis(m, &PdbAtom::chain, chain, index); }
int pdbSetThisSeg(PdbMolecule *m, const char *seg, int index) { return setThis(m, &PdbAtom::seg, seg, index); }
int pdbSetThisResName(PdbMolecule *m, const char *name, int index) {
    return setThis(m, &PdbAtom::resName, name, index);
}
int pdbSetThisAtomName(PdbMolecule *m, const char *name, int index) {
    return setThis(m, &PdbAtom::atomName, name, index);
}

namespace {

// A Tcl empty list or the word none stands for an absent name.
int fixName(char *text) {
    if (!text) return 0;
    // The braces must match exactly, while the two words match in any case. The name is emptied in
    // place and 1 tells the caller that it was changed.
    if (strcmp(text, "{}") == 0 || strcasecmp(text, "none") == 0 || strcasecmp(text, "(Null)") == 0) {
        text[0] = '\0';
        return 1;
    }
    return 0;
}

// The first character after any leading digits.
char firstLetter(const char *name) {
    while (*name && isdigit(static_cast<unsigned char>(*name))) name++;
    return *name;
}

// Copies at most size - 1 characters and always terminates the field. Text that is too long is cut
// and reported, yet the result is still 0, so callers cannot detect the cut from the return value.
int boundedCopy(char *field, const char *text, int size, const char *message) {
    if (!field || !text) return 0;
    const size_t length = strlen(text);
    // Strictly less, because the terminator needs a byte too: a field of 8 takes 7 characters
    // whole.
    if (length < static_cast<size_t>(size)) {
        memcpy(field, text, length + 1);
        return 0;
    }
    memcpy(field, text, static_cast<size_t>(size - 1));
    field[size - 1] = '\0';
    // The message shows only the part that was dropped, starting at the first character that did
    // not fit.
    fprintf(stderr, message, text + size - 1);
    return 0;
}

}  // namespace

int fixAtomName(char *text) { return fixName(text); }
int fixResName(char *text) { return fixName(text); }
int fixChainName(char *text) { return fixName(text); }
int fixSegName(char *text) { return fixName(text); }

// Leading digits are skipped, so both "HB2" and "1HB" count. The test uses the name alone and does
// not look at the element field.
int isProton(const char *name) {
    if (!name) return 0;
    const char c = firstLetter(name);
    return c == 'H' || c == 'h';
}

// All four atoms must agree in both chain and segment, ignoring case. A missing atom counts as no
// match.
int pdbSameSeg(const PdbAtom *a, const PdbAtom *b, const PdbAtom *c, const PdbAtom *d) {
    if (!a || !b || !c || !d) return 0;
    for (const PdbAtom *x : {b, c, d})
        if (strcasecmp(x->chain, a->chain) != 0 || strcasecmp(x->seg, a->seg) != 0) return 0;
    return 1;
}

// Always wipes kPdbStrSize bytes, so it must not be given a smaller field.
int pdbStrNull(char *field) {
    if (field) memset(field, 0, kPdbStrSize);
    return 0;
}

int pdbStrCpy(char *field, const char *text) {
    return boundedCopy(field, text, kPdbStrSize, "PDB Error: string item too long: %s\n");
}

int pdbNameCpy(char *field, const char *text) {
    return boundedCopy(field, text, kPdbNameSize, "PDB Error: name item too long: %s\n");
}

int pdbSeqNull(PdbSequence *seq) {
    if (seq) *seq = PdbSequence{};
    return 0;
}

// Builds a text with one letter per residue number of the first segment, '-' marking numbers that
// have no residue. The caller owns the result and releases it with pdbSeqFree.
PdbSequence *pdbSeqAlloc(const char *name, PdbMolecule *m, int offset) {
    if (!m || m->segCount < 1 || !m->segs) return nullptr;
    auto *seq = static_cast<PdbSequence *>(voidMalloc64("pdb", sizeof(PdbSequence)));
    if (!seq) {
        fprintf(stderr, "PDB Error Allocating Seq Structure for %s\n", name ? name : "");
        return nullptr;
    }
    pdbSeqNull(seq);
    const PdbSegment &s = m->segs[0];
    seq->first = s.firstRes;
    seq->last = s.lastRes;
    seq->offset = offset;
    // Residues 1 to 76 need 76 letters and a terminator: 76 - 1 + 2 = 77 bytes. The sum is done in
    // 64 bits so that a wide residue range cannot overflow int.
    const int64_t length = static_cast<int64_t>(seq->last) - seq->first + 2;
    // A range that runs backwards gives a length of 0 or less and ends in the same failure path as
    // a refused allocation.
    seq->code = length > 0 ? charMalloc64("pdb", length) : nullptr;
    if (!seq->code) {
        fprintf(stderr, "PDB Error Allocating Sequence for %s\n", name ? name : "");
        unAlloc64("pdb", seq, sizeof(PdbSequence));
        return nullptr;
    }
    snprintf(seq->name, sizeof seq->name, "%s", name ? name : "");
    memset(seq->code, '-', static_cast<size_t>(length - 1));
    seq->code[length - 1] = '\0';
    for (int i = 0; i < s.resCount; i++) {
        const PdbResidue *r = s.residues[i];
        const int64_t at = static_cast<int64_t>(r->resNum) - seq->first;
        // Residues outside the recorded range are skipped, and the upper limit protects the
        // terminator. If two residues share a number, as with insertion codes, the later one in
        // the list sets the letter.
        if (at >= 0 && at < length - 1) seq->code[at] = getResName1(r->resName)[0];
    }
    return seq;
}

int pdbSeqFree(PdbSequence **seq) {
    if (!seq || !*seq) return 0;
    PdbSequence *s = *seq;
    // The size is worked out again from first and last, so neither may change between pdbSeqAlloc
    // and this call.
    if (s->code) unAlloc64("pdb", s->code, static_cast<int64_t>(s->last) - s->first + 2);
    unAlloc64("pdb", s, sizeof(PdbSequence));
    *seq = nullptr;
    return 0;
}

}  // namespace vl
