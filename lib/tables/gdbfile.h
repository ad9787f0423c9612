// Table files and database directories of the table database, and the
// formatters that turn cell values into text.
//
// A table file is the suite's text table: notes (REMARK, "#" and DATA
// lines), one VARS line, one FORMAT line and one data row per line; only the
// word "(Null)" marks a missing value. A database directory holds a master
// table gdb000.tab listing the tables and one file gdbNNN.tab per table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "format/directfmt.h"
#include "tables/gdb.h"

namespace vl {

// Reads a table file into a new table of the database (made before the file
// is opened, handed out whatever happens); the table's ID, or 0.
int gdbReadTable(const char *path, const char *tableName, GdbTableNode **table, GdbDBaseNode *database, int keepData,
                 int keepRemarks, int keepBlank, int quiet);
// Reads a database directory into a new database; its ID, or 0.
int gdbReadDBase(const char *directory, GdbDBaseNode **database);

int gdbShowTable(GdbTableNode *table, const char *fileName, FILE *stream, int writeNotes, int writeVarsFormat,
                 int writeHeader);
// Mode 1 writes the directory; mode 2 lists the database on standard error
// with separators, other modes without. 0, or 1 on failure.
int gdbShowDBase(GdbDBaseNode *database, const char *directory, int mode);
// Writes notes oldest first, runs of blank notes as one; whether the last
// line written was blank.
int gdbShowText(GdbTextNode *firstNote, FILE *stream);
int gdbShowCell(GdbCellNode *cell, FILE *stream);

// A word as a value of a column type; the size to hand to gdbSetCellValueL
// (a text's length and terminator, 0 for numbers). A text value points at
// the word itself.
int64_t gdbStr2Val(const char *text, GdbValue *value, int type);
// The column type that a format's last character stands for.
int gdbFmtVarType(const char *format);

// Cell texts in a buffer of GDB_TEXTLEN characters. gdbFmtCell formats with
// the column's format; gdbFmtCell2 gives the plain text for comparisons.
// "(Null)" for no cell or no value. A format is applied with exactly one
// conversion, of the kind the column's values need: whatever else it holds
// never reaches printf as a conversion.
char *gdbFmtCell(const GdbCellNode *cell, char *buffer);
char *gdbFmtCell2(const GdbCellNode *cell, char *buffer);
// One value of a column type through a format, as gdbFmtCell applies it.
int gdbFmtValue(char *buffer, const char *format, int type, const GdbValue &value);

// A column format made safe once and applied to many values (a format
// without exactly one usable conversion gives way to the type's default).
class GdbValueFormat {
public:
    GdbValueFormat(const char *format, int type);
    // The value as text in a buffer of GDB_TEXTLEN characters.
    void apply(char *buffer, const GdbValue &value) const;

private:
    // The common formats (plain text around one conversion without flags
    // other than "-") are applied without printf, to the same characters.
    bool applyDirect(char *buffer, const GdbValue &value) const;

    std::string format_;
    char letter_ = 's';
    int type_;
    DirectFormat direct_;
};

// The source without leading blanks and plus signs and without trailing
// blanks; the destination may be the source.
char *trimNumber(char *destination, const char *source);
// The text as one word for a table file: unchanged without blanks or
// quotes, else quoted (in single quotes when it holds a double quote), cut
// to 1021 characters; in a buffer the next call reuses.
const char *addQuotes(const char *text);

// The local time through strftime, at most 1023 characters.
int showTime(char *buffer, const char *format);

}  // namespace vl
