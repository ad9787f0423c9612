// The two searches over NOE peak tables: pairs of peaks that mirror each
// other across the diagonal, and pairs that join the same two residues
// through other atoms.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <vector>

#include "tables/gdbpdb.h"

namespace vl {

namespace {

// The columns of a search by name; false after a message naming the first
// one the table lacks. Numbers are read and written by the column's type.
class NoeColumns {
public:
    NoeColumns(GdbTableNode *table, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            GdbVarNode *v = gdbGetVariableByName(table->var, name);
            if (!v || (v->type != GDB_VAR_INT && v->type != GDB_VAR_FLOAT && v->type != GDB_VAR_DOUBLE)) {
                fprintf(stderr, "TCL/GDB Error (special) table has no numeric %s variable.\n", name);
                ok_ = false;
                return;
            }
            vars_.push_back(v);
        }
    }
    bool ok() const { return ok_; }

    // The column's value in an entry, none for a null cell.
    std::optional<double> get(GdbEntryNode *e, int column) const {
        const GdbCellNode *cell = gdbGetCellByVar(e, vars_[static_cast<size_t>(column)]);
        if (!cell || !cell->data) return std::nullopt;
        const GdbValue &v = cell->data->value;
        switch (cell->var->type) {
        case GDB_VAR_INT: return static_cast<double>(v.i);
        case GDB_VAR_FLOAT: return static_cast<double>(v.f);
        default: return v.d;
        }
    }

    void set(GdbEntryNode *e, int column, int number) const {
        GdbVarNode *var = vars_[static_cast<size_t>(column)];
        GdbValue value;
        value.p = 0;
        if (var->type == GDB_VAR_INT)
            value.i = number;
        else if (var->type == GDB_VAR_FLOAT)
            value.f = static_cast<float>(number);
        else
            value.d = number;
        gdbSetEntryValue(e, var, &value, 0);
    }

private:
    std::vector<GdbVarNode *> vars_;
    bool ok_ = true;
};

// The entries in table order with the values a search reads; entries with
// a null among them take part in no pair.
struct NoeRow {
    GdbEntryNode *entry;
    std::vector<double> values;
};

std::vector<NoeRow> readRows(GdbTableNode *table, const NoeColumns &columns, int readCount) {
    std::vector<NoeRow> rows;
    for (GdbEntryNode *e = gdbGetLastEntry(table->entry); e; e = e->prev) {
        NoeRow row{e, {}};
        for (int c = 0; c < readCount; c++) {
            const auto v = columns.get(e, c);
            if (!v) break;
            row.values.push_back(*v);
        }
        if (static_cast<int>(row.values.size()) == readCount) rows.push_back(std::move(row));
    }
    return rows;
}

// Every pair once: the later entry from the last back to the second, the
// earlier from the one before it back to the first.
template <typename Visit>
void eachPair(const std::vector<NoeRow> &rows, Visit visit) {
    for (size_t a = rows.size(); a-- > 1;)
        for (size_t b = a; b-- > 0;) visit(rows[a], rows[b]);
}

}  // namespace

int findSymmetricNOE(GdbTableNode *table, float tol1, float tol2) {
    if (!table) return 0;
    gdbNeedCells(table);
    fprintf(stderr, "Checking %d entries\n", table->entryCount);
    if (table->entryCount < 1) return 0;
    enum { ID, SUBID, PDB1, PDB2, INTENSITY, HI, CI, HJ, CJ, SYMNAME, SYMSHIFT };
    const NoeColumns cols(
        table, {"ID", "subID", "pdbID1", "pdbID2", "Intensity", "Hi", "Ci", "Hj", "Cj", "SymName", "SymShift"});
    if (!cols.ok()) return 1;
    const double t1 = tol1, t2 = tol2;
    eachPair(readRows(table, cols, SYMNAME), [&](const NoeRow &A, const NoeRow &B) {
        const auto &a = A.values, &b = B.values;
        const bool match = (a[ID] != b[ID] || a[SUBID] != b[SUBID]) && a[PDB1] == b[PDB2] && a[PDB2] == b[PDB1] &&
                           std::fabs(a[HI] - b[HJ]) <= t1 && std::fabs(a[CI] - b[CJ]) <= t2 &&
                           std::fabs(a[CJ] - b[CI]) <= t2 && std::fabs(a[HJ] - b[HI]) <= t1;
        if (!match) return;
        cols.set(A.entry, SYMSHIFT, 1);
        cols.set(B.entry, SYMSHIFT, 1);
        const bool aStronger = std::fabs(a[INTENSITY]) > std::fabs(b[INTENSITY]);
        cols.set(A.entry, SYMNAME, aStronger ? 2 : 1);
        cols.set(B.entry, SYMNAME, aStronger ? 1 : 2);
    });
    return 0;
}

int findSecondNOE(GdbTableNode *table) {
    if (!table) return 0;
    gdbNeedCells(table);
    fprintf(stderr, "Checking %d entries\n", table->entryCount);
    if (table->entryCount < 1) return 0;
    enum { ID, RES1, RES2, PDB1, PDB2, PRODUCT, SECNOE };
    const NoeColumns cols(table, {"ID", "resiNumb1", "resiNumb2", "pdbID1", "pdbID2", "Product", "SecNOE"});
    if (!cols.ok()) return 1;
    eachPair(readRows(table, cols, SECNOE), [&](const NoeRow &A, const NoeRow &B) {
        const auto &a = A.values, &b = B.values;
        if (a[ID] == b[ID] || a[PRODUCT] != 2 || b[PRODUCT] != 2) return;
        const bool sameWay = a[PDB1] != b[PDB1] && a[PDB2] != b[PDB2] && a[RES1] == b[RES1] && a[RES2] == b[RES2];
        const bool crossed = a[PDB1] != b[PDB2] && b[PDB1] != a[PDB2] && a[RES1] == b[RES2] && a[RES2] == b[RES1];
        if (!sameWay && !crossed) return;
        cols.set(A.entry, SECNOE, 1);
        cols.set(B.entry, SECNOE, 1);
    });
    return 0;
}

}  // namespace vl
