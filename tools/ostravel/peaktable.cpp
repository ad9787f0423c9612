/*
 * Loads a peak table and resolves the columns each simulated axis needs, building their names from
 * an axis letter plus a fixed ending. The three list lookups share one stop-at-first-miss loop and
 * differ in how they form a name; readPeakTable runs them on the table it has just loaded and
 * copies the results into the axis records. Missing height, position or width columns are errors,
 * while phase and J columns may be absent and stay at -1. The listing prints what was resolved, so
 * it needs a table that has been read.
 */
#include "peaktable.h"

#include <strings.h>
#include <cstdio>
#include <cstring>

namespace vl::ostravel {

namespace {

constexpr int kNullValue = -666;

// The match is case-sensitive, the first of duplicate names wins, and entries without a name are
// passed over.
int findColumn(const TabVarInfo *vars, int nVars, const std::string &name) {
    for (int i = 0; i < nVars; i++)
        if (vars[i].name && name == vars[i].name) return i;
    return -1;
}

// Looks up name(letter) for each letter, stopping at the first missing one.
template <typename NameOf>
int lookupEach(int *indices, int count, const char *letters, NameOf nameOf) {
    const int available = static_cast<int>(std::strlen(letters));
    // The count may exceed the letters given: "XY" with count 3 stores -1 in the third entry and
    // returns 2. Entries after the first miss are not written, so callers must not read beyond it.
    for (int i = 0; i < count; i++) {
        indices[i] = i < available ? nameOf(letters[i]) : -1;
        if (indices[i] < 0) return i;
    }
    return count;
}

std::string withLetter(char letter, const char *rest) { return std::string(1, letter) + rest; }

}  // namespace

int getPosList(int *indices, int count, const TabVarInfo *vars, int nVars, const char *letters) {
    return lookupEach(indices, count, letters, [&](char c) { return findColumn(vars, nVars, withLetter(c, "_AXIS")); });
}

int getParmList(int *indices, int count, const TabVarInfo *vars, int nVars, const char *letters, const char *suffix) {
    return lookupEach(indices, count, letters, [&](char c) {
        return findColumn(vars, nVars, withLetter(c, (std::string("_") + suffix).c_str()));
    });
}

int getLWList(int *indices, int count, const TabVarInfo *vars, int nVars, const char *letters) {
    return lookupEach(indices, count, letters, [&](char c) {
        // For letter X, XTW is tried before XW, so a table with both uses XTW.
        const int timeWidth = findColumn(vars, nVars, withLetter(c, "TW"));
        return timeWidth >= 0 ? timeWidth : findColumn(vars, nVars, withLetter(c, "W"));
    });
}

int readPeakTable(const Options &o, PeakTable *t) {
    if (const int status = rdTable(o.inName.c_str(), &t->matrix, &t->nVars, &t->nRows, &t->vars, kNullValue)) {
        fprintf(stderr, "Ostravel Error reading %s\n", o.inName.c_str());
        return status;
    }
    t->height = findColumn(t->vars, t->nVars, o.hiVar);
    if (t->height < 0) {
        fprintf(stderr, "Ostravel Error: missing height variable %s.\n", o.hiVar.c_str());
        return 1;
    }
    // "None" in any letter case leaves heightScale at -1. PeakTable::at reads such a column as 0,
    // not 1, so test the index before using it as a factor.
    if (strcasecmp(o.scaleVar.c_str(), "None") != 0) {
        t->heightScale = findColumn(t->vars, t->nVars, o.scaleVar);
        if (t->heightScale < 0) {
            fprintf(stderr, "Ostravel Error: missing height scale variable %s.\n", o.scaleVar.c_str());
            return 1;
        }
    }
    const int n = o.ndim, nv = t->nVars;
    const char *letters = o.axisLetters.c_str();
    int pos[kMaxAxes], width[kMaxAxes], p0[kMaxAxes], p1[kMaxAxes];
    const int positions = getPosList(pos, n, t->vars, nv, letters);
    const int widths = getLWList(width, n, t->vars, nv, letters);
    const int p0Count = getParmList(p0, n, t->vars, nv, letters, "P0");
    const int p1Count = getParmList(p1, n, t->vars, nv, letters, "P1");
    // Passing this test also proves that axisLetters holds at least n letters, which the loop
    // below relies on when it indexes letters[d].
    if (positions < n || widths < n) {
        fprintf(stderr, "Ostravel Error: Insufficient Peak Table Information.\n");
        return 1;
    }
    for (int d = 0; d < n; d++) {
        AxisColumns &c = t->axis[d];
        c.position = pos[d];
        c.width = width[d];
        // Entries past the count were never written. If the second axis lacks its P0 column,
        // p0Count is 1 and a third axis gets -1 too, even if its own column exists.
        c.p0 = d < p0Count ? p0[d] : -1;
        c.p1 = d < p1Count ? p1[d] : -1;
        for (int j = 0; j < kMaxJ; j++) {
            // Names count from 1 and the arrays from 0: j = 0 on axis X looks for X_COSJ1 and
            // X_SINJ1. A gap does not hide later pairs.
            const std::string suffix = std::to_string(j + 1);
            c.cosJ[j] = findColumn(t->vars, nv, withLetter(letters[d], ("_COSJ" + suffix).c_str()));
            c.sinJ[j] = findColumn(t->vars, nv, withLetter(letters[d], ("_SINJ" + suffix).c_str()));
        }
    }
    return 0;
}

void listColumns(const Options &o, const PeakTable &t) {
    fprintf(stderr, "Ostravel Table Variables:\n");
    fprintf(stderr, " Height:       %s\n", t.name(t.height).c_str());
    fprintf(stderr, " Height Scale: %s\n", t.name(t.heightScale).c_str());
    const auto line = [&](const char *title, auto columnOf) {
        fprintf(stderr, "%s", title);
        for (int d = 0; d < o.ndim; d++) fprintf(stderr, " %-9s", t.name(columnOf(t.axis[d])).c_str());
        fprintf(stderr, "\n");
    };
    line(" Position:      ", [](const AxisColumns &c) { return c.position; });
    line(" Line Width:    ", [](const AxisColumns &c) { return c.width; });
    line(" P0 Phase:      ", [](const AxisColumns &c) { return c.p0; });
    line(" P1 Phase:      ", [](const AxisColumns &c) { return c.p1; });
    for (int j = 0; j < kMaxJ; j++) {
        // The first J pair is listed even when no axis has it; higher pairs need a column on at
        // least one axis.
        bool any = j == 0;
        for (int d = 0; d < o.ndim; d++) any = any || t.axis[d].cosJ[j] >= 0 || t.axis[d].sinJ[j] >= 0;
        if (!any) continue;
        line(" In-Phase J:    ", [j](const AxisColumns &c) { return c.cosJ[j]; });
        line(" Anti-Phase J:  ", [j](const AxisColumns &c) { return c.sinJ[j]; });
    }
}

}  // namespace vl::ostravel
