// Reading the coordinate records of a PDB file into a molecule, building its
// residue, chain and segment records and name indexes, and writing atoms back.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fixedfield.h"
#include "core/memory.h"
#include "molecule/pdb.h"

namespace vl {

namespace {

// Turns fixed-column coordinate records into an indexed molecule and writes its atoms back in the
// same columns. Reading first stores the selected atoms and then indexes them in a strict order:
// coordinates, number range, atom table, residues, chains and segments, number indexes,
// neighbours. Later steps follow pointers set by earlier ones, and links into an array are made
// only after its last insertion. Writing formats the selected atoms twice, first as a check and
// then for output. The last two functions rewrite the wildcards of atom names for other matchers.
constexpr const char *kTag = "pdb";
constexpr const char *kVersion = "7.2";
constexpr const char *kRevision = "2013.047.09.17";

// The non-blank characters of columns first..last (1-based) of the line; the
// widest field is 8 columns, so the buffer always holds it.
void field(const char *line, size_t length, int first, int last, char *out) {
    // Blanks inside the field are dropped too, not only those around it. A line that ends before
    // the field gives empty text.
    int n = 0;
    for (int c = first; c <= last && static_cast<size_t>(c) <= length && n < kPdbStrSize - 1; c++) {
        const char ch = line[c - 1];
        if (!isspace(static_cast<unsigned char>(ch))) out[n++] = ch;
    }
    out[n] = '\0';
}

// A blank or non-numeric field gives 0, as atoi does.
int intField(const char *line, size_t length, int first, int last) {
    char text[kPdbStrSize];
    field(line, length, first, last, text);
    return atoi(text);
}

// A blank field gives 0.0, but atof also accepts "nan" and "inf", which is why readRecords tests
// the coordinates afterwards.
float floatField(const char *line, size_t length, int first, int last) {
    char text[kPdbStrSize];
    field(line, length, first, last, text);
    return static_cast<float>(atof(text));
}

// The first word of the line, upper-cased; a word longer than any record
// name is cut, which no record name matches.
void recordName(const char *line, char *out, int size) {
    while (*line && isspace(static_cast<unsigned char>(*line))) line++;
    int n = 0;
    while (*line && !isspace(static_cast<unsigned char>(*line)) && n < size - 1)
        out[n++] = static_cast<char>(toupper(static_cast<unsigned char>(*line++)));
    // Stopping in the middle of a word means that it did not fit, so the name is emptied.
    if (*line && !isspace(static_cast<unsigned char>(*line))) n = 0;
    out[n] = '\0';
}

bool isBlank(const char *line) {
    for (; *line; line++)
        if (!isspace(static_cast<unsigned char>(*line))) return false;
    return true;
}

// Reads the records of an open stream; 0, or 1 when the atom array cannot grow
// or an atom's coordinates are no finite numbers (nan, inf, beyond a float),
// which no later computation could use.
int readRecords(FILE *in, const char *name, PdbMolecule *m, const PdbSelection *sel) {
    const bool hetatmsRead = sel && sel->hetatm;
    const bool unique = pdbModes().uniqFlag;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t got = 0;
    int models = 0, records = 0, lineNumber = 0;
    // Starts as true so that a file without any model records still counts as one model.
    bool newModel = true, anyStored = false;
    int status = 0;
    while ((got = getline(&line, &capacity, in)) >= 0) {
        lineNumber++;
        size_t length = static_cast<size_t>(got);
        if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
        if (isBlank(line)) continue;
        char word[8];
        recordName(line, word, sizeof word);
        if (strcmp(word, "END") == 0 || strcmp(word, "ENDMDL") == 0) {
            // Only marks the boundary. The count rises at the next accepted atom record, so ENDMDL
            // followed by END does not add an empty model.
            newModel = true;
            continue;
        }
        const bool hetatm = strcmp(word, "HETATM") == 0;
        if (strcmp(word, "ATOM") != 0 && !(hetatm && hetatmsRead)) continue;
        // Counted before the selection is tested, so model numbers stay the same whichever atoms
        // are selected.
        if (newModel) {
            models++;
            newModel = false;
        }
        PdbAtom atom;
        atomNull(&atom);
        atom.resNum = intField(line, length, 23, 26);
        field(line, length, 13, 16, atom.atomName);
        field(line, length, 18, 21, atom.resName);
        field(line, length, 17, 17, atom.altLoc);
        field(line, length, 22, 22, atom.chain);
        field(line, length, 73, 76, atom.seg);
        field(line, length, 27, 27, atom.iCode);
        atom.hetatm = hetatm ? 1 : 0;
        // The test sees the index the atom would get if stored, and only the fields filled so far.
        // Serial number, coordinates and model are not yet set, so a selection cannot depend on
        // them here.
        const bool passes = pdbSelectTest(m->atomCount, &atom, sel) != 0;
        // Rejected records count as well: if the second of three is rejected, the third still gets
        // serial 3 in unique mode.
        records++;
        if (!passes) continue;
        atom.serial = unique ? records : intField(line, length, 7, 11);
        atom.x = floatField(line, length, 31, 38);
        atom.y = floatField(line, length, 39, 46);
        atom.z = floatField(line, length, 47, 54);
        // Comes after the selection, so a bad coordinate in an atom that nobody asked for does not
        // stop the read.
        if (!std::isfinite(atom.x) || !std::isfinite(atom.y) || !std::isfinite(atom.z)) {
            fprintf(stderr, "PDB Error reading PDB file %s: line %d has coordinates that are not finite numbers.\n",
                    name, lineNumber);
            status = 1;
            break;
        }
        atom.occupancy = floatField(line, length, 55, 60);
        atom.tempFactor = floatField(line, length, 61, 66);
        field(line, length, 77, 78, atom.element);
        field(line, length, 79, 80, atom.chargeText);
        atom.model = models;
        atom.selection = 0;
        // Storage is taken only once the atom is complete and accepted, so no half-filled entry is
        // left in the molecule.
        PdbAtom *slot = getNextAtom(m);
        if (!slot) {
            status = 1;
            break;
        }
        setAtomInfo(m, slot, &atom, anyStored ? 1 : 0);
        anyStored = true;
    }
    // getline owns the growth of this buffer, but the caller must free it, also after an error or
    // an empty file.
    free(line);
    m->modelCount = models;
    return status;
}

// Points the atoms and residues of one chain or segment record at it and
// gives it its residue-number range.
template <typename Record, typename Link>
void linkRecord(Record &record, Link link) {
    // The first atom seeds both limits, so whatever the record held before does not matter. The
    // link callback runs once per atom.
    for (int k = 0; k < record.atomCount; k++) {
        PdbAtom *a = record.atoms[k];
        link(a);
        if (k == 0 || a->resNum < record.firstRes) record.firstRes = a->resNum;
        if (k == 0 || a->resNum > record.lastRes) record.lastRes = a->resNum;
    }
}

template <typename Record>
int buildResIndex(Record &record, const char *failLine) {
    // Builds a direct table from residue number to residue: with a range of 5 to 9 there are 5
    // slots and residue 7 sits in slot 2. The range must already be set by linkRecord and the
    // residue list filled.
    if (record.resCount < 1) return 0;
    const int64_t slots = static_cast<int64_t>(record.lastRes) - record.firstRes + 1;
    record.resIndex = static_cast<PdbResidue **>(voidMalloc64(kTag, slots * static_cast<int64_t>(sizeof(void *))));
    if (!record.resIndex) {
        fputs(failLine, stderr);
        return 1;
    }
    // Numbers missing from the chain or segment stay null, so readers of the index must test for
    // that.
    for (int64_t i = 0; i < slots; i++) record.resIndex[i] = nullptr;
    // If two residues share a number, the later one in the list takes the slot.
    for (int k = 0; k < record.resCount; k++)
        record.resIndex[record.residues[k]->resNum - record.firstRes] = record.residues[k];
    return 0;
}

}  // namespace

int indexPDB(PdbMolecule *m) {
    // An empty molecule counts as success and gets no index at all.
    if (!m || m->atomCount < 1 || !m->atoms) return 0;
    pdbStrCpy(m->defChain, m->atoms[0].chain);
    pdbStrCpy(m->defSeg, m->atoms[0].seg);

    // Drops any earlier coordinate array before a new one takes its place.
    freeCoordList(m);
    // Sized by atomMax rather than atomCount, three floats per atom. The whole array is cleared
    // before the stored atoms fill their part.
    m->coords = fltMalloc64(kTag, 3 * static_cast<int64_t>(m->atomMax));
    if (!m->coords) {
        fprintf(stderr, "PDB Error Allocating PDB coords.\n");
        return 1;
    }
    m->coordMax = m->atomMax;
    coordNull(m->coords, m->coordMax);
    storePDBCoords(m);

    // findRes rejects numbers outside this range, so it must be known before the neighbour search
    // below.
    m->firstRes = m->lastRes = m->atoms[0].resNum;
    for (int i = 1; i < m->atomCount; i++) {
        if (m->atoms[i].resNum < m->firstRes) m->firstRes = m->atoms[i].resNum;
        if (m->atoms[i].resNum > m->lastRes) m->lastRes = m->atoms[i].resNum;
    }

    for (int i = 0; i < m->atomCount; i++)
        if (insertAtom(m, &m->atoms[i]) < 0) return 1;

    // Residue records first, so that the residue array no longer moves once
    // the atoms point into it.
    for (int i = 0; i < m->atomCount; i++) {
        const int r = insertRes(m, &m->atoms[i]);
        if (r < 0 || setResInfo(&m->residues[r], &m->atoms[i]) != 0) return 1;
    }
    // Needed before the chain and segment links, which reach each residue through a->res.
    for (int r = 0; r < m->resCount; r++)
        for (int k = 0; k < m->residues[r].atomCount; k++) m->residues[r].atoms[k]->res = &m->residues[r];

    // Both record arrays are filled completely before any atom points into them, for the same
    // reason as the residues.
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom *a = &m->atoms[i];
        const int c = insertChain(m, a);
        if (c < 0 || setChainAtomInfo(&m->chains[c], a) != 0) return 1;
        const int s = insertSeg(m, a);
        if (s < 0 || setSegAtomInfo(&m->segs[s], a) != 0) return 1;
    }
    for (int c = 0; c < m->chainCount; c++) {
        PdbChain *chain = &m->chains[c];
        linkRecord(*chain, [chain](PdbAtom *a) {
            a->chainRec = chain;
            a->res->chainRec = chain;
        });
    }
    for (int s = 0; s < m->segCount; s++) {
        PdbSegment *seg = &m->segs[s];
        linkRecord(*seg, [seg](PdbAtom *a) {
            a->segRec = seg;
            a->res->segRec = seg;
        });
    }
    // Uses the chain and segment pointers that the two loops above gave to the residues.
    for (int r = 0; r < m->resCount; r++) {
        PdbResidue *res = &m->residues[r];
        if (setChainResInfo(res->chainRec, res) != 0 || setSegResInfo(res->segRec, res) != 0) return 1;
    }
    // Waits for the residue lists from the loop above; run earlier, it would find resCount at zero
    // and build nothing.
    for (int c = 0; c < m->chainCount; c++)
        if (buildResIndex(m->chains[c], "PDB Error Allocating Chain Residue Array.\n") != 0) return 1;
    for (int s = 0; s < m->segCount; s++)
        if (buildResIndex(m->segs[s], "PDB Error Allocating Seg Residue Array.\n") != 0) return 1;

    // Neighbours are looked up by number: residue 10 looks for 9 and 11 under its own chain and
    // segment names. At an end or a gap the link is null.
    for (int r = 0; r < m->resCount; r++) {
        PdbResidue *res = &m->residues[r];
        res->prev = findRes(m, res->resNum - 1, res->chain, res->seg);
        res->next = findRes(m, res->resNum + 1, res->chain, res->seg);
        res->resType = findResTypeByName(res->resName);
    }
    // Runs last, when neighbours and residue types are in place.
    setPhiPsiSurf(m->residues, m->resCount, 1);
    return 0;
}

// Returns 0 on success and 1 on failure. A null or empty path reads standard input. After a
// failure the molecule may hold part of the atoms or indexes.
int readPDB(const char *path, PdbMolecule *m, PdbSelection *sel) {
    if (!m) return 1;
    pdbNull(m);
    pdbInit(m);
    if (!m->atomTab || !m->resTab || !m->chainTab || !m->segTab) {
        fprintf(stderr, "PDB Error creating object tables.\n");
        return 1;
    }
    const bool useStdin = !path || !*path;
    FILE *in = useStdin ? stdin : fopen(path, "r");
    if (!in) {
        fprintf(stderr, "PDB Error opening PDB file %s\n", path);
        return 1;
    }
    // Done once before the first atom is tested, and it works on the caller's own selection.
    if (sel) pdbSelectAdjust(sel);
    int status = readRecords(in, useStdin ? "(stdin)" : path, m, sel);
    // A read that fails (a directory opens, then reads nothing; a line that
    // memory cannot hold ends getline as the end of the file does) is no
    // end of the molecule.
    if (status == 0 && !feof(in)) {
        fprintf(stderr, "PDB Error reading PDB file %s: %s\n", useStdin ? "(stdin)" : path, strerror(errno));
        status = 1;
    }
    // Standard input belongs to the process and stays open.
    if (!useStdin) fclose(in);
    if (status != 0) return status;
    status = indexPDB(m);
    if (status != 0) fprintf(stderr, "PDB Error Indexing PDB File %s\n", useStdin ? "(stdin)" : path);
    return status;
}

// Returns 0 when the full line was written and 1 when a number does not fit; the buffer then holds
// only the record name and serial. It must offer kPdbAtomStrSize characters. A null argument gives
// 0 and writes nothing.
int getPDBAtomStr(const PdbAtom *a, char *buffer) {
    if (!a || !buffer) return 0;
    // An empty one-character field must still print a blank, or the columns after it would move
    // left.
    const auto one = [](const char *t) { return t[0] ? t[0] : ' '; };
    const char *record = a->hetatm ? "HETATM" : "ATOM  ";
    // The coordinates take 8 columns each (-999.999 to 9999.999), occupancy
    // and temperature factor 6: a wider number would move every later column.
    char x[16], y[16], z[16], occupancy[16], tempFactor[16];
    if (!fixedField(x, sizeof x, a->x, 8, 3) || !fixedField(y, sizeof y, a->y, 8, 3) ||
        !fixedField(z, sizeof z, a->z, 8, 3) || !fixedField(occupancy, sizeof occupancy, a->occupancy, 6, 2) ||
        !fixedField(tempFactor, sizeof tempFactor, a->tempFactor, 6, 2)) {
        snprintf(buffer, kPdbAtomStrSize, "%s%5d", record, a->serial);
        return 1;
    }
    // Names of four characters start in column 13, shorter ones in column 14, so "CA" prints as "
    // CA ". Both formats put the following fields in the columns that readRecords takes them from.
    const char *format = strlen(a->atomName) >= 4 ? "%s%5d %-4s%1c%-4s%1c%4d%1c   %s%s%s%s%s      %4s%2s%2s"
                                                  : "%s%5d  %-3s%1c%-4s%1c%4d%1c   %s%s%s%s%s      %4s%2s%2s";
    snprintf(buffer, kPdbAtomStrSize, format, record, a->serial, a->atomName, one(a->altLoc), a->resName, one(a->chain),
             a->resNum, one(a->iCode), x, y, z, occupancy, tempFactor, a->seg, a->element, a->chargeText);
    return 0;
}

int writePDB(const char *path, PdbMolecule *m, PdbSelection *sel, int endFlag, const char *remark) {
    if (!m) return 0;
    if (sel) pdbSelectAdjust(sel);
    // Every atom is formatted before the file is opened: a value that does
    // not fit its columns refuses the whole write and leaves no file.
    char line[kPdbAtomStrSize];
    for (int i = 0; i < m->atomCount; i++) {
        const PdbAtom *a = &m->atoms[i];
        if (pdbSelectTest(i, a, sel) && getPDBAtomStr(a, line) != 0) {
            fprintf(stderr,
                    "PDB Error: atom %d (%.3f %.3f %.3f, occupancy %.2f, B %.2f) does not fit the PDB columns.\n",
                    a->serial, static_cast<double>(a->x), static_cast<double>(a->y), static_cast<double>(a->z),
                    static_cast<double>(a->occupancy), static_cast<double>(a->tempFactor));
            return 1;
        }
    }
    // A null or empty path writes to standard output.
    const bool useStdout = !path || !*path;
    FILE *out = useStdout ? stdout : fopen(path, "w");
    if (!out) {
        fprintf(stderr, "PDB Error opening PDB file %s\n", path);
        return 1;
    }
    // A null remark writes the version line alone, other text writes both lines, and "None" in any
    // case writes neither.
    if (!remark || strcasecmp(remark, "None") != 0) fprintf(out, "REMARK VANTIX %s Rev %s\n", kVersion, kRevision);
    if (remark && strcasecmp(remark, "None") != 0) fprintf(out, "REMARK %s\n", remark);
    const bool models = pdbModes().uniqFlag && m->modelCount > 1;
    bool anyWritten = false, inModel = false;
    int lastModel = 0;
    for (int i = 0; i < m->atomCount; i++) {
        const PdbAtom *a = &m->atoms[i];
        if (!pdbSelectTest(i, a, sel)) continue;
        // A new block opens whenever the model number changes between written atoms, so the atoms
        // of one model must lie together in the array.
        if (models && (!anyWritten || a->model != lastModel)) {
            if (inModel) fprintf(out, "ENDMDL\n");
            fprintf(out, "MODEL     %4d\n", a->model);
            inModel = true;
        }
        // The result can be ignored because the first pass has already refused values that do not
        // fit.
        getPDBAtomStr(a, line);
        fprintf(out, "%s\n", line);
        anyWritten = true;
        lastModel = a->model;
    }
    if (models) fprintf(out, "ENDMDL\n");
    if (endFlag) fprintf(out, "END\n");
    int status = 0;
    // Standard output is flushed but left open. For a file, fclose is checked because buffered
    // data may fail to reach the disk only at that point.
    if (useStdout)
        fflush(out);
    else if (fclose(out) != 0)
        status = 1;
    if (status != 0) fprintf(stderr, "PDB Error writing PDB file %s\n", path);
    return status;
}

// Replaces each "#" by "[0-9]" in place, so the caller's buffer needs 4 spare characters per "#".
// For "HB#" the end moves from 3 to 7 and the text becomes "HB[0-9]".
int adjAtomExpr(char *text) {
    if (!text) return 0;
    const size_t hashes = static_cast<size_t>(std::count(text, text + strlen(text), '#'));
    if (hashes == 0) return 0;
    const size_t length = strlen(text);
    // From the end backwards, so that the text grows in place.
    size_t to = length + 4 * hashes;
    text[to] = '\0';
    // The write position never falls below the read position, so no character is overwritten
    // before it has been copied.
    for (size_t from = length; from-- > 0;) {
        if (text[from] == '#') {
            to -= 5;
            memcpy(text + to, "[0-9]", 5);
        } else {
            text[--to] = text[from];
        }
    }
    return 0;
}

// The format is filled in by callers with printf; a "%" of the name (names
// come from restraint files) is written as "%%" so that it stays text.
int isAtomExpr(const char *pattern, char *format) {
    // Returns 0 for a plain name, while "HB#" gives "HB%d" with 1 and "HB*" gives "HB%s%s" with 2.
    // One "*" grows to four characters, so the format buffer needs up to four times the pattern
    // length plus one.
    int kind = 0;
    char *out = format;
    for (const char *p = pattern ? pattern : ""; *p; p++) {
        if (*p == '%') {
            memcpy(out, "%%", 2);
            out += 2;
        } else if (*p == '*') {
            memcpy(out, "%s%s", 4);
            out += 4;
            kind = 2;
        } else if (*p == '#') {
            memcpy(out, "%d", 2);
            out += 2;
            kind = 1;
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
    return kind;
}

}  // namespace vl
