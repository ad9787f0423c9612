/*
 * Turns rows of text tables into atom names and residue numbers, and the DATA lines of a table
 * header into a residue sequence. Columns are located once with getAtomTabLocs, and getAtomTabVals
 * then uses those places for each row. A sequence goes from the header through getSeqInfo into a
 * SequenceInfo, which owns its strings until seqInfoFree, and wrSeqInfo prints it as DATA lines
 * again. The tally counter is one value shared by all tables, so it has to be read before another
 * tally changes it.
 */
#include "molecule/pdbtab.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "format/wrtable.h"

namespace vl {

namespace {

// Rows that the ID tallies found with the ID asked for and active but not
// mapped. Library-wide by design: the NOE builder reads what the tally of
// the table it is building left here.
int tallyUndefCount = 0;

// Joins name and suffix, so "RESID" with "_A" looks for "RESID_A"; a null suffix looks for the
// plain name.
int findColumn(const TabVarInfo *vars, int nVars, const char *name, const char *suffix) {
    const std::string full = std::string(name) + (suffix ? suffix : "");
    return getTabVar(vars, nVars, full.c_str());
}

// A text cell holds a number that indexes the column's textList. Columns of another type, codes
// outside the list and null entries give "", so the result is never null. The text still belongs
// to the table.
const char *cellText(const TabVarInfo *vars, int column, const float *row) {
    const TabVarInfo &v = vars[column];
    const int code = static_cast<int>(row[column]);
    if (v.type != TAB_TEXT || !v.textList || code < 0 || code >= v.textCount) return "";
    return v.textList[code] ? v.textList[code] : "";
}

void copyName(const TabVarInfo *vars, int column, const float *row, char *out, int (*fix)(char *)) {
    pdbStrNull(out);
    pdbStrCpy(out, cellText(vars, column, row));
    fix(out);
}

}  // namespace

// The suffix lets one row describe several atoms. A negative place marks an absent column, and
// getAtomTabVals skips it.
int getAtomTabLocs(const TabVarInfo *vars, int nVars, const char *suffix, int *resIdLoc, int *resNameLoc,
                   int *atomNameLoc, int *chainNameLoc, int *segNameLoc) {
    *resIdLoc = findColumn(vars, nVars, "RESID", suffix);
    *resNameLoc = findColumn(vars, nVars, "RESNAME", suffix);
    *atomNameLoc = findColumn(vars, nVars, "ATOMNAME", suffix);
    *chainNameLoc = findColumn(vars, nVars, "CHAINNAME", suffix);
    *segNameLoc = findColumn(vars, nVars, "SEGNAME", suffix);
    return 0;
}

// Writes only the outputs whose column exists, so the caller must set defaults beforehand. The
// returned bits tell what was written: a table with just RESID and ATOMNAME gives 1 | 2 = 3.
int getAtomTabVals(const TabVarInfo *vars, int, const float *row, int resIdLoc, int resNameLoc, int atomNameLoc,
                   int chainNameLoc, int segNameLoc, int *resId, char *resName, char *atomName, char *chainName,
                   char *segName) {
    int mask = 0;
    if (resIdLoc >= 0) {
        *resId = static_cast<int>(row[resIdLoc]);
        mask |= kAtomValResId;
    }
    if (atomNameLoc >= 0) {
        copyName(vars, atomNameLoc, row, atomName, fixAtomName);
        mask |= kAtomValAtomName;
    }
    if (resNameLoc >= 0) {
        copyName(vars, resNameLoc, row, resName, fixResName);
        mask |= kAtomValResName;
    }
    if (chainNameLoc >= 0) {
        copyName(vars, chainNameLoc, row, chainName, fixChainName);
        mask |= kAtomValChain;
    }
    if (segNameLoc >= 0) {
        copyName(vars, segNameLoc, row, segName, fixSegName);
        mask |= kAtomValSeg;
    }
    return mask;
}

int showAtom(const PdbAtom *a) {
    if (!a) return 0;
    fprintf(stderr, "  %4d. %3d %4s %4s %s,%s,%s,%s % 8.3f % 8.3f % 8.3f\n", a->serial, a->resNum, a->atomName,
            a->resName, a->chain, a->seg, a->altLoc, a->iCode, static_cast<double>(a->x), static_cast<double>(a->y),
            static_cast<double>(a->z));
    return 0;
}

// Forgets `codes` without freeing it; use seqInfoFree on a filled structure.
int seqInfoNull(SequenceInfo *info) {
    if (!info) return 0;
    info->firstRes = 1;
    info->count = 0;
    info->codes = nullptr;
    return 0;
}

namespace {

// Both words match in any case. The scan widths are one below the buffer sizes, which leaves room
// for the terminator.
bool isDataLine(const char *text, const char *second) {
    if (!text) return false;
    char first[16], word[32];
    if (sscanf(text, "%15s %31s", first, word) != 2) return false;
    return strcasecmp(first, "DATA") == 0 && strcasecmp(word, second) == 0;
}

// The sequence text of a "DATA SEQUENCE" line: everything from its third
// word on.
const char *sequenceText(const char *text) {
    const char *p = text;
    // Each round skips spaces and then one word. "DATA SEQUENCE MKV LAT" leaves " MKV LAT", so
    // callers must cope with the leading space.
    for (int word = 0; word < 2; word++) {
        while (*p && isspace(static_cast<unsigned char>(*p))) p++;
        while (*p && !isspace(static_cast<unsigned char>(*p))) p++;
    }
    return p;
}

}  // namespace

// Works in two passes, one to count and one to fill, so the array is allocated once at its final
// size. `info` is reset without freeing, so release an earlier sequence first. A result of 0 means
// no sequence or a failed allocation; firstRes may be set even then.
int getSeqInfo(TabHdrLine *lines, SequenceInfo *info) {
    if (!lines || !info) return 0;
    seqInfoNull(info);
    int count = 0;
    for (TabHdrLine *l = lines; l && l->text; l = l->next) {
        if (isDataLine(l->text, "FIRST_RESID")) {
            char word[64] = "";
            sscanf(sequenceText(l->text), "%63s", word);
            info->firstRes = atoi(word);
        } else if (isDataLine(l->text, "SEQUENCE")) {
            // Each character that is not a space is one residue, and several SEQUENCE lines add
            // up: "MKV LAT" counts 6.
            for (const char *p = sequenceText(l->text); *p; p++)
                if (!isspace(static_cast<unsigned char>(*p))) count++;
        }
    }
    if (count == 0) return 0;
    // The extra slot stays null as the end mark. The same count + 1 has to be used for the size
    // whenever the array is released.
    auto **codes = static_cast<char **>(voidMalloc64("seq", static_cast<int64_t>(count + 1) * sizeof(char *)));
    if (!codes) {
        fprintf(stderr, "VANTIX Error Allocating SEQUENCE info.\n");
        return 0;
    }
    for (int i = 0; i <= count; i++) codes[i] = nullptr;
    int n = 0;
    for (TabHdrLine *l = lines; l && l->text; l = l->next) {
        if (!isDataLine(l->text, "SEQUENCE")) continue;
        for (const char *p = sequenceText(l->text); *p && n < count; p++) {
            if (isspace(static_cast<unsigned char>(*p))) continue;
            const char code[2] = {*p, '\0'};
            codes[n] = strDup(code);
            // Undoes the partial work: first the n strings made so far, then the array. `info` has
            // not received the array yet, so it still reads as empty.
            if (!codes[n]) {
                fprintf(stderr, "VANTIX Error Allocating SEQUENCE info.\n");
                for (int i = 0; i < n; i++) strFree(codes[i]);
                unAlloc64("seq", codes, static_cast<int64_t>(count + 1) * sizeof(char *));
                return 0;
            }
            n++;
        }
    }
    info->codes = codes;
    info->count = count;
    return count;
}

// Writes lines that getSeqInfo can read back, since it joins SEQUENCE lines and ignores spaces. A
// missing code is written as "?" to keep later residues in position.
int wrSeqInfo(FILE *out, const SequenceInfo *info) {
    if (!out || !info || info->count < 1) return 0;
    fprintf(out, "\nDATA FIRST_RESID %d\n\n", info->firstRes);
    for (int i = 0; i < info->count; i++) {
        // Fifty codes go on a line, in groups of ten. At i = 50 only the new line is started, as
        // the first test takes precedence over the space.
        if (i % 50 == 0)
            fprintf(out, "%sDATA SEQUENCE ", i == 0 ? "" : "\n");
        else if (i % 10 == 0)
            fputc(' ', out);
        const char *code = info->codes ? info->codes[i] : nullptr;
        fputs(code && *code ? code : "?", out);
    }
    fprintf(out, "\n\n");
    return 0;
}

// `name` is always written and needs room for kPdbStrSize characters. With firstRes 5 and count 3,
// residue 4 gives "<", 5 to 7 their codes, 8 gives ">", and others leave "None" and return 0.
int getSeqResName(const SequenceInfo *info, int resNum, char *name) {
    strcpy(name, "None");
    if (!info || info->count < 1 || !info->codes) return 0;
    if (resNum == info->firstRes - 1) {
        strcpy(name, "<");
        return 1;
    }
    if (resNum == info->firstRes + info->count) {
        strcpy(name, ">");
        return 1;
    }
    const long at = static_cast<long>(resNum) - info->firstRes;
    if (at < 0 || at >= info->count || !info->codes[at]) return 0;
    snprintf(name, kPdbStrSize, "%s", info->codes[at]);
    return 1;
}

// The strings go first, while `count` still tells how many there are and how large the array is.
// The final reset makes a second call find nothing to free.
int seqInfoFree(SequenceInfo *info) {
    if (!info) return 0;
    if (info->codes) {
        for (int i = 0; i < info->count; i++) strFree(info->codes[i]);
        unAlloc64("seq", info->codes, static_cast<int64_t>(info->count + 1) * sizeof(char *));
    }
    seqInfoNull(info);
    return 0;
}

// Hands back the old value so that a caller can restore it later.
int setTallyUndefCount(int n) {
    const int previous = tallyUndefCount;
    tallyUndefCount = n;
    return previous;
}

int getTallyUndefCount() { return tallyUndefCount; }

// The longest text, "VIOLATED", needs 9 bytes in `text`. An unknown code reads as "NONE", just
// like statusNone.
int dynGetStatusStr(char *text, int status) {
    const char *name = "NONE";
    switch (status) {
    case statusViolated: name = "VIOLATED"; break;
    case statusOk: name = "OK"; break;
    case statusUnused: name = "UNUSED"; break;
    case statusInvalid: name = "INVALID"; break;
    default: break;
    }
    strcpy(text, name);
    return 0;
}

}  // namespace vl
