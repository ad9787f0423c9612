// Conditions of selections: which columns reach them, how a row's values
// are handed over (Tcl variables in the database's own interpreter, or
// M-language variables bound once per column), and the evaluation. A
// condition that does not compile or cannot be evaluated fails the
// selection with its message; it never decides rows by a stale result.
#include <cstring>
#include <string>

#include "core/text2argv.h"
#include "core/token.h"
#include "macro/mlang.h"
#include "tables/gdbfile.h"
#include "tables/gdbselect.h"
#include "tables/gdbstate.h"

namespace vl {

using mlang::MSymbol;

namespace {

int conditionFailed(const std::string &why) {
    GdbState &s = gdbState();
    s.queryError = why;
    fprintf(stderr, "%s\n", why.c_str());
    return -1;
}

// The name a column goes by in the condition.
const char *conditionName(const GdbVarNode *v, const char *suffix, char *buffer) {
    const char *name = v->name ? v->name : "";
    if (!suffix || !*suffix) return name;
    snprintf(buffer, GDB_TEXTLEN, "%s_%s", name, suffix);
    return buffer;
}

// Symbols the language owns itself (keywords, functions, constants) and
// arrays bound to a host's storage are never taken over by a column.
bool mayTakeOver(const MSymbol *sym) {
    if (sym->type == mlang::VAR || sym->type == mlang::UNDEF) return true;
    return sym->type == mlang::ARRAY && !sym->borrowed;
}

bool setTextSymbol(MSymbol *sym, const char *text) {
    const int64_t need = static_cast<int64_t>(strlen(text)) + 1;
    if (sym->type != mlang::ARRAY || sym->elemType != mlang::CHAR || !sym->data || sym->size < need) {
        sym->type = mlang::ARRAY;
        if (mlang::newAdr64(sym, need, mlang::CHAR) != 0) return false;
    }
    memcpy(sym->data, text, static_cast<size_t>(need));
    return true;
}

// Whether a column may go to a Tcl condition under this name. A name in
// array syntax would reach an array element (env(...) is the process's
// environment), a qualified one another namespace, and the tcl_ variables
// steer the interpreter itself: such columns are not handed over, so that a
// table can change nothing but the values the condition reads.
bool plainTclName(const char *name) {
    if (!*name || strstr(name, "::") || strncmp(name, "tcl_", 4) == 0) return false;
    const char *open = strchr(name, '(');
    return !(open && name[strlen(name) - 1] == ')');
}

void handRow(GdbEntryNode *entry, const char *suffix, int mode) {
    char name[GDB_TEXTLEN], value[GDB_TEXTLEN];
    for (GdbCellNode *c = entry->cell; c; c = c->east) {
        GdbVarNode *v = c->var;
        if (!v || !v->useFlag) continue;
        if (mode == GDB_QUERY_TCL) {
            GdbState &s = gdbState();
            const char *varName = conditionName(v, suffix, name);
            // The column's binding marks that its name is recorded.
            if (!v->binding) {
                if (!plainTclName(varName)) {
                    v->useFlag = 0;
                    continue;
                }
                s.tclNames.emplace_back(varName);
                v->binding = &s.tclNames;
            }
            Tcl_SetVar(s.gdbInterp, varName, gdbFmtCell2(c, value), 0);
        } else
            M_gdbSetVar(v->binding ? nullptr : conditionName(v, suffix, name), c);
    }
}

int evaluate(const char *condition, int mode) {
    int result = 0;
    GdbState &s = gdbState();
    if (mode != GDB_QUERY_TCL) return M_gdbExprBoolean(condition, &result) < 0 ? -1 : result != 0;
    if (s.tclCondition && strcmp(Tcl_GetString(s.tclCondition), condition) != 0) {
        Tcl_DecrRefCount(s.tclCondition);
        s.tclCondition = nullptr;
    }
    if (!s.tclCondition) {
        s.tclCondition = Tcl_NewStringObj(condition, -1);
        Tcl_IncrRefCount(s.tclCondition);
    }
    if (Tcl_ExprBooleanObj(s.gdbInterp, s.tclCondition, &result) != TCL_OK)
        return conditionFailed(std::string("GDB Error (select) condition failed: ") + Tcl_GetStringResult(s.gdbInterp));
    return result != 0;
}

// The shortcuts that need no evaluation: -1 when there is none.
int shortcut(const char *condition) {
    if (!condition || !*condition || strcmp(condition, "1") == 0) return 1;
    if (strcmp(condition, "0") == 0) return 0;
    return -1;
}

}  // namespace

int gdbMatchRegex(const char *pattern, const char *text) {
    if (!pattern || !text) return 0;
    const char *first = strchr(pattern, '`');
    std::string expression = first ? first + 1 : pattern;
    if (const size_t last = expression.rfind('`'); last != std::string::npos) expression.resize(last);
    if (re_comp(expression.c_str())) return 0;
    return re_exec(text) == 1;
}

int gdbMatchStr(const char *pattern, const char *name) {
    if (!pattern || !name) return 0;
    if (strcmp(pattern, "*") == 0 || strcmp(pattern, "`*`") == 0) return 1;
    if (pattern[0] == '`') return gdbMatchRegex(pattern, name);
    return strcmp(pattern, name) == 0;
}

int gdbLoadTest(const char *columnName, const char *condition, const char *useList) {
    if (!columnName || !*columnName) return 0;
    if (useList && strcmp(useList, "`*`") == 0) return 1;
    if (!condition || !*condition) return 0;
    if (!useList) return strstr(condition, columnName) != nullptr;
    const int n = cntToken(useList);
    for (int i = 1; i <= n; i++) {
        const std::string pattern = getToken(i, useList);
        if (gdbMatchStr(pattern.c_str(), columnName)) return 1;
    }
    return 0;
}

int M_gdbSetVar(const char *name, GdbCellNode *cell) {
    GdbVarNode *v = cell->var;
    auto *sym = static_cast<MSymbol *>(v->binding);
    if (!sym && name) sym = mlang::lookup(name);
    if (!sym && name) sym = mlang::install(name, mlang::VAR, 0.0);
    // The row counter belongs to the selection, not to a column of that name.
    if (!sym || !mayTakeOver(sym) || sym == gdbState().entrySym) {
        v->useFlag = 0;
        return 0;
    }
    v->binding = sym;
    const GdbValue *value = cell->data ? &cell->data->value : nullptr;
    if (v->type == GDB_VAR_TEXT) {
        char text[GDB_TEXTLEN];
        return setTextSymbol(sym, gdbFmtCell2(cell, text)) ? 1 : 0;
    }
    if (sym->type == mlang::ARRAY) mlang::freeAdr(sym);
    sym->type = mlang::VAR;
    double number = 0;
    if (value) {
        switch (v->type) {
        case GDB_VAR_INT: number = static_cast<double>(value->i); break;
        case GDB_VAR_FLOAT: number = value->f; break;
        case GDB_VAR_DOUBLE: number = value->d; break;
        // A ptr is handed over as its number: it is never read as a text.
        case GDB_VAR_PTR: number = static_cast<double>(value->p); break;
        default: break;
        }
    }
    sym->val = number;
    return 1;
}

int M_gdbExprBoolean(const char *program, int *result) {
    GdbState &s = gdbState();
    *result = 0;
    if (s.queryCompileFlag) {
        if (mlang::compileMACBuff(program, static_cast<int64_t>(strlen(program)) + 1, stderr) != 0)
            return conditionFailed(std::string("GDB Error (select) condition does not compile: ") + program);
        s.queryCompileFlag = 0;
        s.resultSym = mlang::lookup("_result");
    }
    auto *r = static_cast<MSymbol *>(s.resultSym);
    if (r && r->type == mlang::VAR) r->val = 0;
    if (mlang::execMACProg() != 0)
        return conditionFailed(std::string("GDB Error (select) condition failed: ") + program);
    *result = r && r->type == mlang::VAR && r->val != 0;
    return 0;
}

int gdbTestEntry(GdbEntryNode *entry, const char *querySuffix, const char *condition, int mode) {
    if (const int decided = shortcut(condition); decided >= 0) return decided;
    handRow(entry, querySuffix, mode);
    return evaluate(condition, mode);
}

int gdbTestCombination(GdbEntryNode *const *entries, const char *const *querySuffixes, int count, const char *condition,
                       int mode) {
    if (const int decided = shortcut(condition); decided >= 0) return decided;
    // The first table's values are handed over last and so are in force.
    for (int i = count - 1; i >= 0; i--) handRow(entries[i], querySuffixes ? querySuffixes[i] : nullptr, mode);
    return evaluate(condition, mode);
}

}  // namespace vl
