// Reading PDB files into tables and writing tables as PDB records.
#include "tables/gdbpdb.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "core/fixedfield.h"
#include "core/stralloc.h"
#include "core/token.h"
#include "tables/gdbfile.h"

namespace vl {

namespace {

// One column of a PDB table: where it lies in a fixed-column atom record
// (1-based, inclusive) and how the table holds it.
struct PdbVar {
    const char *name;
    int first;
    int last;
    int type;
    const char *format;
};

// clang-format off
constexpr PdbVar pdbVarList[] = {
    {"ATOMID",      7, 11, GDB_VAR_INT,   "%d"},
    {"ATOMNAME",   13, 16, GDB_VAR_TEXT,  "%s"},
    {"LOCID",      17, 17, GDB_VAR_TEXT,  "%s"},
    {"RESNAME",    18, 21, GDB_VAR_TEXT,  "%s"},
    {"CHAINID",    22, 22, GDB_VAR_TEXT,  "%s"},
    {"RESID",      23, 26, GDB_VAR_INT,   "%d"},
    {"ICODE",      27, 27, GDB_VAR_TEXT,  "%s"},
    {"X",          31, 38, GDB_VAR_FLOAT, "%.3f"},
    {"Y",          39, 46, GDB_VAR_FLOAT, "%.3f"},
    {"Z",          47, 54, GDB_VAR_FLOAT, "%.3f"},
    {"OCCUPANCY",  55, 60, GDB_VAR_FLOAT, "%.2f"},
    {"TEMPFACTOR", 61, 66, GDB_VAR_FLOAT, "%.2f"},
    {"SEGID",      73, 76, GDB_VAR_TEXT,  "%s"},
    {"ELEMENT",    77, 78, GDB_VAR_TEXT,  "%s"},
    {"CHARGE",     79, 80, GDB_VAR_TEXT,  "%s"},
};
// clang-format on
constexpr int PDB_VAR_COUNT = sizeof pdbVarList / sizeof pdbVarList[0];

bool isBlankText(const std::string &text) {
    for (char c : text)
        if (!isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// Cuts each column out of an atom record into the entry's cells; false
// after the message when a cell cannot be set.
bool readAtom(const std::string &line, GdbEntryNode *entry, GdbVarNode *const *vars) {
    for (int k = 0; k < PDB_VAR_COUNT; k++) {
        const PdbVar &row = pdbVarList[k];
        if (line.size() < static_cast<size_t>(row.first - 1)) continue;
        const std::string cut =
            line.substr(static_cast<size_t>(row.first - 1), static_cast<size_t>(row.last - row.first + 1));
        if (isBlankText(cut)) continue;
        GdbValue value;
        const int64_t size = gdbStr2Val(cut.c_str(), &value, row.type);
        if (!gdbSetCellValueL(gdbGetCellByVar(entry, vars[k]), &value, size)) {
            fputs("GDB Error (cell) reading PDB.\n", stderr);
            return false;
        }
    }
    return true;
}

// A cell as the writer needs it, whatever the column's type: a number, or
// a text; null cells give 0 and an empty text.
long cellLong(GdbEntryNode *entry, const char *name) {
    const GdbCellNode *cell = gdbGetCellByVarName(entry, name);
    if (!cell || !cell->data || !cell->var) return 0;
    const GdbValue &v = cell->data->value;
    switch (cell->var->type) {
    case GDB_VAR_INT: return static_cast<long>(v.i);
    case GDB_VAR_FLOAT: return static_cast<long>(v.f);
    case GDB_VAR_DOUBLE: return static_cast<long>(v.d);
    case GDB_VAR_TEXT: return v.text ? atol(v.text) : 0;
    default: return 0;
    }
}

double cellDouble(GdbEntryNode *entry, const char *name) {
    const GdbCellNode *cell = gdbGetCellByVarName(entry, name);
    if (!cell || !cell->data || !cell->var) return 0.0;
    const GdbValue &v = cell->data->value;
    switch (cell->var->type) {
    case GDB_VAR_INT: return static_cast<double>(v.i);
    case GDB_VAR_FLOAT: return v.f;
    case GDB_VAR_DOUBLE: return v.d;
    case GDB_VAR_TEXT: return v.text ? atof(v.text) : 0.0;
    default: return 0.0;
    }
}

std::string cellText(GdbEntryNode *entry, const char *name) {
    const GdbCellNode *cell = gdbGetCellByVarName(entry, name);
    if (!cell || !cell->data || !cell->var) return "";
    if (cell->var->type == GDB_VAR_TEXT) return cell->data->value.text ? cell->data->value.text : "";
    char buffer[GDB_TEXTLEN];
    return gdbFmtCell2(cell, buffer);
}

char cellChar(GdbEntryNode *entry, const char *name) {
    const std::string text = cellText(entry, name);
    return text.empty() ? ' ' : text[0];
}

// The number columns of an atom line: coordinates in 8 columns (-999.999 to
// 9999.999), occupancy and temperature factor in 6. A wider number would move
// every later column, so it is refused.
struct AtomNumbers {
    char field[5][16];
    bool fit = true;
    explicit AtomNumbers(GdbEntryNode *e) {
        static const char *const names[5] = {"X", "Y", "Z", "OCCUPANCY", "TEMPFACTOR"};
        for (int k = 0; k < 5; k++)
            fit =
                fixedField(field[k], sizeof field[k], static_cast<double>(static_cast<float>(cellDouble(e, names[k]))),
                           k < 3 ? 8 : 6, k < 3 ? 3 : 2) &&
                fit;
    }
};

bool written(const GdbEntryNode *e, int atom) { return atom || e->recordCode != GDB_ATOM_CODE; }

void writeAtom(GdbEntryNode *e, FILE *stream, int hetatm) {
    const char *record = hetatm && e->recordCode == GDB_HETATM_CODE ? "HETATM" : "ATOM";
    const std::string atomName = cellText(e, "ATOMNAME");
    const AtomNumbers n(e);
    // Names of up to three characters start in the second column of the
    // name field, as atom names without a two-letter element do.
    const char *layout = atomName.size() > 3 ? "%-6s%5ld %-4s%1c%-4s%1c%4ld%1c   %s%s%s%s%s      %4s%2s%2s\n"
                                             : "%-6s%5ld  %-3s%1c%-4s%1c%4ld%1c   %s%s%s%s%s      %4s%2s%2s\n";
    fprintf(stream, layout, record, cellLong(e, "ATOMID"), atomName.c_str(), cellChar(e, "LOCID"),
            cellText(e, "RESNAME").c_str(), cellChar(e, "CHAINID"), cellLong(e, "RESID"), cellChar(e, "ICODE"),
            n.field[0], n.field[1], n.field[2], n.field[3], n.field[4], cellText(e, "SEGID").c_str(),
            cellText(e, "ELEMENT").c_str(), cellText(e, "CHARGE").c_str());
}

// Notes oldest first that hold a non-blank character and pass the test of
// their line number.
template <typename Keep>
void showNotes(GdbTextNode *firstNote, FILE *stream, Keep keep) {
    for (GdbTextNode *n = gdbGetLastText(firstNote); n; n = n->prev)
        if (n->text && !isBlankText(n->text) && keep(n->line)) fprintf(stream, "%s\n", n->text);
}

}  // namespace

int gdbPDBRead(const char *path, const char *tableName, GdbTableNode **table, GdbDBaseNode *database, int hetatm) {
    *table = nullptr;
    GdbTableNode *t = nullptr;
    if (!gdbCreateTable(tableName, &t, database)) {
        fputs("GDB Error (read PDB) creating table.\n", stderr);
        return 0;
    }
    *table = t;
    GdbVarNode *vars[PDB_VAR_COUNT] = {};
    for (int k = 0; k < PDB_VAR_COUNT; k++) {
        const PdbVar &row = pdbVarList[k];
        if (!gdbCreateVariable(row.name, row.type, row.format, &vars[k], t)) {
            fputs("GDB Error (read PDB) creating variable.\n", stderr);
            return 0;
        }
    }
    t->tableKind = 1;
    t->firstDataLine = t->lastDataLine = -1;
    FILE *in = fopen(path, "r");
    if (!in) {
        fprintf(stderr, "GDB Error opening PDB file %s\n", path);
        return 0;
    }
    bool ok = true;
    bool readFailed = false;
    // Memory that runs short for the copy of a line fails the read as a line
    // that cannot be held does.
    try {
        LineReader reader;
        int counter = 0;
        while (ok) {
            const char *read = reader.next(in, true);
            if (!read) break;
            const std::string line = read;
            if (cntToken(line.c_str()) < 1) {
                counter++;
                continue;
            }
            const std::string word = getToken(1, line.c_str());
            if (strcasecmp(word.c_str(), "END") == 0) continue;
            const bool isAtom = strcasecmp(word.c_str(), "ATOM") == 0;
            const bool isHetatm = hetatm && strcasecmp(word.c_str(), "HETATM") == 0;
            if (isAtom || isHetatm) {
                GdbEntryNode *e = nullptr;
                if (!gdbCreateEntry(&e, t)) {
                    fputs("GDB Error (entry) reading PDB.\n", stderr);
                    ok = false;
                    break;
                }
                e->recordCode = isAtom ? GDB_ATOM_CODE : GDB_HETATM_CODE;
                if (t->firstDataLine < 0) t->firstDataLine = counter;
                if (counter > t->lastDataLine) t->lastDataLine = counter;
                ok = readAtom(line, e, vars);
            } else if (!gdbAnnotateTable(line.c_str(), t, counter)) {
                fputs("GDB Error (text) reading PDB.\n", stderr);
                ok = false;
            }
            counter++;
        }
        readFailed = reader.failed();
    } catch (const std::bad_alloc &) {
        readFailed = true;
    }
    freeToken();
    fclose(in);
    if (readFailed) {
        // The atoms before a read that failed part-way are not the file's.
        fprintf(stderr, "GDB Error reading PDB file %s\n", path);
        gdbDestroyTable(t);
        *table = nullptr;
        return 0;
    }
    return ok ? t->obj->id : 0;
}

int gdbShowPDBText1(GdbTextNode *firstNote, FILE *stream, int firstDataLine) {
    showNotes(firstNote, stream, [&](int line) { return firstDataLine < 0 || line < firstDataLine; });
    return 0;
}

int gdbShowPDBText2(GdbTextNode *firstNote, FILE *stream, int firstDataLine) {
    if (firstDataLine < 0) return 0;
    showNotes(firstNote, stream, [&](int line) { return line >= firstDataLine; });
    return 0;
}

int gdbPDBCheck(GdbTableNode *table, int atom) {
    if (!table) return 0;
    gdbNeedCells(table);
    for (GdbEntryNode *e = gdbGetLastEntry(table->entry); e; e = e->prev) {
        if (!written(e, atom) || AtomNumbers(e).fit) continue;
        fprintf(stderr, "GDB Error (write PDB): atom %ld (%s %s %s) does not fit the PDB columns.\n",
                cellLong(e, "ATOMID"), cellText(e, "X").c_str(), cellText(e, "Y").c_str(), cellText(e, "Z").c_str());
        return 1;
    }
    return 0;
}

int gdbShowPDB(GdbTableNode *table, const char *, FILE *stream, int atom, int hetatm, int text) {
    if (!table) return 0;
    gdbNeedCells(table);
    if (gdbPDBCheck(table, atom)) return 1;
    if (text) gdbShowPDBText1(table->notes, stream, table->firstDataLine);
    for (GdbEntryNode *e = gdbGetLastEntry(table->entry); e; e = e->prev)
        if (written(e, atom)) writeAtom(e, stream, hetatm);
    if (text) gdbShowPDBText2(table->notes, stream, table->firstDataLine);
    fputs("END\n", stream);
    return 0;
}

int gdbPDBGetXYZ(GdbEntryNode *entry, float *x, float *y, float *z) {
    *x = *y = *z = 0.0f;
    if (!entry) return 1;
    // One of each, and no coordinate twice: a second X would make the
    // answer depend on the order of the columns.
    int found[3] = {0, 0, 0};
    float *out[3] = {x, y, z};
    static const char *const names[3] = {"X", "Y", "Z"};
    for (GdbCellNode *c = entry->cell; c; c = c->east) {
        if (!c->data || !c->var || c->var->type != GDB_VAR_FLOAT || !c->var->name) continue;
        for (int k = 0; k < 3; k++) {
            if (strcmp(c->var->name, names[k]) != 0) continue;
            *out[k] = c->data->value.f;
            found[k]++;
        }
    }
    return found[0] == 1 && found[1] == 1 && found[2] == 1 ? 0 : 1;
}

}  // namespace vl
