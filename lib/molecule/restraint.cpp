/*
 * Holds the parts of the restraint code that do not depend on a row type: finding slot columns,
 * renumbering residues, printing slots and row ends, and reading cells from a loaded text table.
 * The templates in the header and the reader and writer of each kind call these. The column names
 * and formats printed here must agree in order and in flags with the values that writeSlots
 * prints.
 */
#include "molecule/restraint.h"

#include <strings.h>

#include <cmath>

#include "format/wrtable.h"
#include "numeric/vutil.h"

namespace vl::restraint {

// n may be at most 4, the number of entries in kSlotSuffix.
void locateSlots(const TabVarInfo *vars, int nVars, int n, SlotLocs *locs) {
    for (int k = 0; k < n; k++) {
        SlotLocs &l = locs[k];
        getAtomTabLocs(vars, nVars, kSlotSuffix[k], &l.resId, &l.resName, &l.atomName, &l.chain, &l.seg);
    }
}

bool noTable(const char *path) { return !path || !*path || strcasecmp(path, "None") == 0; }

bool permuteNumbers(const int *res, int n, const int *newNumbers, const int *oldNumbers, int count, int *out) {
    // Four entries, so n must not exceed 4.
    int lastFound = -1, found[4];
    for (int k = 0; k < n; k++) {
        found[k] = iFindLoc(res[k], oldNumbers, count);
        if (found[k] >= 0) lastFound = k;
    }
    if (lastFound < 0) return false;
    const int oldOfFound = res[lastFound], newOfFound = newNumbers[found[lastFound]];
    // With old numbers 10, 11 and new numbers 110, 111, residues 10, 11, 14 become 110, 111, 114:
    // the last is not in the map and keeps its distance of 3 from 11.
    for (int k = 0; k < n; k++) out[k] = found[k] >= 0 ? newNumbers[found[k]] : newOfFound + res[k] - oldOfFound;
    return true;
}

void writeSlotColumns(FILE *out, int n, int chainFlag, int segFlag) {
    for (int k = 0; k < n; k++) {
        const char *s = kSlotSuffix[k];
        fprintf(out, " RESID%s RESNAME%s ATOMNAME%s", s, s, s);
        if (!chainFlag) fprintf(out, " CHAINNAME%s", s);
        if (!segFlag) fprintf(out, " SEGNAME%s", s);
    }
}

void writeSlotFormats(FILE *out, int n, int chainFlag, int segFlag) {
    for (int k = 0; k < n; k++) {
        fprintf(out, " %%4d %%4s %%4s");
        if (!chainFlag) fprintf(out, " %%4s");
        if (!segFlag) fprintf(out, " %%4s");
    }
}

void writeRowTail(FILE *out, float s, float w, float fc, const char *status) {
    fprintf(out, " %6.2f %6.2f %6.2f %s\n", static_cast<double>(s), static_cast<double>(w), static_cast<double>(fc),
            status);
}

FILE *openOutput(const char *path, const char *failFormat) {
    if (!path || !*path) return stdout;
    FILE *out = fopen(path, "w");
    if (out) return out;
    // failFormat is used as the format itself, so it must hold exactly one %s for the path.
    fprintf(stderr, failFormat, path);
    return stdout;
}

void closeOutput(FILE *out) {
    if (out != stdout)
        fclose(out);
    else
        fflush(out);
}

const char *statusText(int status, int mapped) {
    // Shared by all calls: the next one overwrites the text, so print or copy it first.
    static char text[16];
    dynGetStatusStr(text, mapped ? status : statusInvalid);
    return text;
}

TextTableFile::~TextTableFile() {
    if (vars) freeTab(matrix, vars, nVars, nRows);
}

int TextTableFile::read(const char *path) { return rdTable(path, &matrix, &nVars, &nRows, &vars, kRestraintNullValue); }

int TextTableFile::column(const char *name) const { return getTabVar(vars, nVars, name); }

const char *TextTableFile::text(int i, int loc) const {
    if (loc < 0) return "";
    const TabVarInfo &v = vars[loc];
    const int code = static_cast<int>(row(i)[loc]);
    // A text cell stores its string as an index into textList; a numeric column or an index
    // outside the list reads as empty.
    if (v.type != TAB_TEXT || !v.textList || code < 0 || code >= v.textCount || !v.textList[code]) return "";
    return v.textList[code];
}

float wrap(float degrees) {
    if (!std::isfinite(degrees)) return degrees;
    // Leaves a value strictly between -360 and 360, so one step below is enough: 540 becomes 180
    // and -190 becomes 170.
    degrees = std::fmod(degrees, 360.0f);
    while (degrees > 180.0f) degrees -= 360.0f;
    while (degrees < -180.0f) degrees += 360.0f;
    return degrees;
}

}  // namespace vl::restraint
