// Table files: reading a text table into a table of the database and
// writing a table back in the same layout.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/stralloc.h"
#include "core/token.h"
#include "format/rdtable.h"
#include "tables/gdbfile.h"
#include "tables/gdbstate.h"

namespace vl {

namespace {

constexpr size_t kMaxWord = GDB_TEXTLEN - 1;

std::string wordText(std::string_view word) { return std::string(word.substr(0, kMaxWord)); }

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// isDataLine, answered at once for the lines that begin with neither a
// letter nor "#" (the line classes' keywords are all words of letters).
bool dataLine(const char *line) {
    while (isWhite(*line)) line++;
    if (*line && *line != '#' && !isalpha(static_cast<unsigned char>(*line))) return true;
    return isDataLine(line) != 0;
}

bool isBlankLine(const char *line) {
    for (; *line; line++)
        if (!isspace(static_cast<unsigned char>(*line))) return false;
    return true;
}

// The first whitespace-separated word of a line that is not blank, in place.
std::string_view firstWord(const char *line) {
    while (isspace(static_cast<unsigned char>(*line))) line++;
    size_t n = 0;
    while (line[n] && !isspace(static_cast<unsigned char>(line[n]))) n++;
    return {line, n};
}

bool wordIs(std::string_view word, const char *keyword) {
    return word.size() == strlen(keyword) && strncasecmp(word.data(), keyword, word.size()) == 0;
}

// What pass 1 keeps: the first VARS and FORMAT lines (as words, keyword
// first) and the largest word count of any line.
struct Header {
    bool hasVars = false, hasFormat = false;
    std::vector<std::string> vars, format;
    std::string varsLine, formatLine;
    int maxWords = 0;  // of the lines that are not data lines
    size_t dataLines = 0;
    size_t dataBytes = 0;  // of the data lines, line ends not counted
};

// The largest word count of any line of the stream; false when a read
// failed.
bool maxWordsOf(FILE *stream, int &most) {
    LineReader reader;
    std::vector<std::string_view> words;
    most = 0;
    while (const char *line = reader.next(stream, true)) {
        splitTokenS(line, words);
        most = std::max(most, static_cast<int>(words.size()));
    }
    return !reader.failed();
}

// Pass 1: notes and the column lines. False after a note or a read failed
// (`readFailed` tells the second).
bool readHeader(FILE *stream, GdbTableNode *table, int keepData, int keepRemarks, int keepBlank, Header &h,
                bool &readFailed) {
    LineReader reader;
    std::vector<std::string_view> words;
    int lineNumber = 0;
    for (const char *line; (line = reader.next(stream, true)); lineNumber++) {
        // Data lines are split in pass 2 (and counted only when the columns
        // come from the widest line).
        if (dataLine(line)) {
            h.dataLines++;
            h.dataBytes += strlen(line);
            continue;
        }
        splitTokenS(line, words);
        if (static_cast<int>(words.size()) > h.maxWords) h.maxWords = static_cast<int>(words.size());
        bool note = false;
        if (isBlankLine(line)) {
            if (!keepBlank) continue;
            note = true;
            line = "";
        } else {
            const std::string_view first = firstWord(line);
            if (wordIs(first, "FORMAT") || wordIs(first, "VARS")) {
                const bool vars = wordIs(first, "VARS");
                if (vars ? !h.hasVars : !h.hasFormat) {
                    (vars ? h.hasVars : h.hasFormat) = true;
                    (vars ? h.varsLine : h.formatLine) = line;
                    for (std::string_view w : words) (vars ? h.vars : h.format).push_back(wordText(w));
                }
            } else if (first[0] == '#' || wordIs(first, "REMARK")) {
                note = keepRemarks != 0;
            } else if (wordIs(first, "DATA")) {
                note = keepData != 0;
            }
        }
        if (note && !gdbAnnotateTable(line, table, lineNumber)) {
            fputs("GDB Error (text) reading table.\n", stderr);
            return false;
        }
    }
    readFailed = reader.failed();
    return !readFailed;
}

// The columns from the header, in file order. False after a failure.
bool makeColumns(const Header &h, GdbTableNode *table, int quiet, std::vector<GdbVarNode *> &columns) {
    const int names = h.hasVars ? static_cast<int>(h.vars.size()) - 1 : 0;
    const int formats = h.hasFormat ? static_cast<int>(h.format.size()) - 1 : 0;
    int count = h.maxWords;
    if (names > 0 && formats > 0) {
        if (names != formats) {
            if (!quiet) {
                fputs("GDB Error: VARS/FORMAT mismatch:\n", stderr);
                fprintf(stderr, "%s\n%s\n", h.varsLine.c_str(), h.formatLine.c_str());
            }
            return false;
        }
        count = names;
    }
    for (int i = 1; i <= count; i++) {
        std::string name;
        if (!h.hasVars)
            name = "V" + std::to_string(i);
        else if (i < static_cast<int>(h.vars.size()))
            name = h.vars[i];
        std::string format = "%s";
        if (h.hasFormat) format = i < static_cast<int>(h.format.size()) ? h.format[i] : "";
        GdbVarNode *v = nullptr;
        if (!gdbCreateVariable(name.c_str(), gdbFmtVarType(format.c_str()), format.c_str(), &v, table)) {
            if (!quiet) fputs("GDB Error (variable) while reading table.\n", stderr);
            return false;
        }
        columns.push_back(v);
    }
    return true;
}

// The words of a data line as splitTokenS finds them, each a terminated
// text cut to the longest word kept: split in place when no word begins
// with a quote, else copied into `held`.
void lineWords(char *line, std::vector<const char *> &out, std::vector<std::string_view> &views,
               std::vector<std::string> &held) {
    out.clear();
    views.clear();
    bool quoted = false;
    for (char *p = line; *p;) {
        while (*p && isWhite(*p)) p++;
        if (!*p) break;
        char *start = p;
        quoted |= *p == '"' || *p == '\'';
        while (*p && !isWhite(*p)) p++;
        views.emplace_back(start, static_cast<size_t>(p - start));
    }
    if (!quoted) {
        for (std::string_view w : views) {
            char *start = const_cast<char *>(w.data());
            start[std::min(w.size(), kMaxWord)] = '\0';
            out.push_back(start);
        }
        return;
    }
    splitTokenS(line, views);
    held.resize(views.size());
    for (size_t i = 0; i < views.size(); i++) {
        held[i] = wordText(views[i]);
        out.push_back(held[i].c_str());
    }
}

// Pass 2: one entry per data line. False after a failure (`readFailed` set
// for a failed read).
bool readRows(FILE *stream, const char *path, GdbTableNode *table, int quiet, const std::vector<GdbVarNode *> &columns,
              size_t dataLines, size_t dataBytes, bool &readFailed) {
    const size_t columnCount = columns.size();
    LineReader reader;
    std::vector<std::string_view> words;
    std::vector<GdbCellNode *> row;
    std::string word;
    int missing = 0;
    bool ok = true;
    // The rows go to column arrays while they can.
    GdbRowStore *store = gdbStartRows(table);
    if (store) gdbRowsReserve(*store, dataLines, dataBytes + dataLines);
    std::vector<const char *> plain;
    std::vector<std::string> held;
    while (char *line = reader.next(stream, true)) {
        if (!dataLine(line)) continue;
        if (store) {
            if (!gdbRowsAddEntry(*store)) {
                if (!quiet) fputs("GDB Error (entry) while reading table.\n", stderr);
                ok = false;
                break;
            }
            const size_t r = store->rowCount() - 1;
            lineWords(line, plain, words, held);
            for (size_t i = 0; i < columnCount; i++) {
                if (i >= plain.size()) {
                    missing++;
                    continue;
                }
                const char *w = plain[i];
                if (w[0] == '(' && strcasecmp(w, "(Null)") == 0) continue;
                GdbValue value;
                const int64_t size = gdbStr2Val(w, &value, columns[i]->type);
                if (!gdbRowsSetValue(*store, r, i, value, size)) {
                    if (!quiet) fputs("GDB Error (val) while reading table.\n", stderr);
                    ok = false;
                    break;
                }
            }
            if (!ok) break;
            continue;
        }
        GdbEntryNode *e = nullptr;
        if (!gdbCreateEntry(&e, table)) {
            if (!quiet) fputs("GDB Error (entry) while reading table.\n", stderr);
            ok = false;
            break;
        }
        // The row runs from the newest column: the file's last.
        row.clear();
        for (GdbCellNode *c = e->cell; c; c = c->east) row.push_back(c);
        splitTokenS(line, words);
        for (size_t i = 0; i < columnCount; i++) {
            if (i >= words.size()) {
                missing++;
                continue;
            }
            word = wordText(words[i]);
            if (wordIs(word, "(Null)")) continue;
            GdbCellNode *cell = row[columnCount - 1 - i];
            GdbValue value;
            const int64_t size = gdbStr2Val(word.c_str(), &value, cell->var->type);
            if (!gdbSetCellValueL(cell, &value, size)) {
                if (!quiet) fputs("GDB Error (val) while reading table.\n", stderr);
                ok = false;
                break;
            }
        }
        if (!ok) break;
    }
    if (reader.failed()) {
        readFailed = true;
        return false;
    }
    if (missing && !quiet) fprintf(stderr, "GDB Notice: %d missing values in table file %s\n", missing, path);
    return ok;
}

// A text that must be quoted to come back as the same one word: empty, or
// beginning with a quote; in the first column also a text that the reader
// would take for a comment or a keyword line.
bool needsQuotes(const char *text, bool firstColumn) {
    if (!*text || *text == '"' || *text == '\'') return true;
    if (!firstColumn) return false;
    if (*text == '#') return true;
    return !isDataLine(text);
}

const char *quotedAlways(const char *text, std::string &hold) {
    const char quote = strchr(text, '"') ? '\'' : '"';
    hold.assign(1, quote);
    hold.append(text, strnlen(text, GDB_TEXTLEN - 3));
    hold += quote;
    return hold.c_str();
}

// A text cell in its data-row form; false when it is not a text that needs
// the quoting of table files.
bool writeQuotedText(const GdbCellNode *cell, FILE *stream, bool firstColumn) {
    if (!cell->data || !cell->var || cell->var->type != GDB_VAR_TEXT) return false;
    const char *text = cell->data->value.text ? cell->data->value.text : "";
    // A blank between the first and last non-blank characters.
    const char *first = text;
    while (*first && isspace(static_cast<unsigned char>(*first))) first++;
    const char *last = text + strlen(text);
    while (last > first && isspace(static_cast<unsigned char>(last[-1]))) last--;
    bool inner = false;
    for (const char *p = first; p < last; p++) inner |= isspace(static_cast<unsigned char>(*p)) != 0;
    std::string hold;
    const char *word = nullptr;
    if (inner)
        word = addQuotes(text);
    else if (needsQuotes(text, firstColumn))
        word = quotedAlways(text, hold);
    else
        return false;
    const char *format = cell->var->format && *cell->var->format ? cell->var->format : "%s";
    GdbValue v;
    v.text = const_cast<char *>(word);
    char buffer[GDB_TEXTLEN];
    GdbValueFormat(format, GDB_VAR_TEXT).apply(buffer, v);
    fputs(buffer, stream);
    return true;
}

void writeName(const char *name, FILE *stream) {
    std::string hold;
    const char *text = name ? name : "";
    if (!*text)
        text = quotedAlways(text, hold);
    else
        text = addQuotes(text);
    fprintf(stream, " %s", text);
}

}  // namespace

int gdbReadTable(const char *path, const char *tableName, GdbTableNode **table, GdbDBaseNode *database, int keepData,
                 int keepRemarks, int keepBlank, int quiet) {
    *table = nullptr;
    if (!gdbCreateTable(tableName, table, database)) {
        if (!quiet) fputs("GDB Error (read table) creating table.\n", stderr);
        return 0;
    }
    FILE *stream = path ? fopen(path, "r") : nullptr;
    if (!stream) {
        if (!quiet) fprintf(stderr, "GDB Error opening table file %s\n", path ? path : "");
        return 0;
    }
    bool ok = false, readFailed = false;
    try {
        Header h;
        std::vector<GdbVarNode *> columns;
        ok = readHeader(stream, *table, keepData, keepRemarks, keepBlank, h, readFailed);
        if (ok && !(h.hasVars && h.hasFormat && h.vars.size() > 1 && h.format.size() > 1)) {
            rewind(stream);
            ok = maxWordsOf(stream, h.maxWords);
            readFailed = !ok;
        }
        ok = ok && makeColumns(h, *table, quiet, columns);
        if (ok) {
            rewind(stream);
            ok = readRows(stream, path, *table, quiet, columns, h.dataLines, h.dataBytes, readFailed);
        }
    } catch (const std::bad_alloc &) {
        // Memory that runs short for a copy of a line (a VARS line of many
        // megabytes) fails the read as a line that cannot be held does.
        readFailed = true;
    }
    fclose(stream);
    if (readFailed) {
        // A read that failed part-way (a line that memory cannot hold, a
        // read error) is no end of the file: the rows before it are not the
        // table, which goes.
        if (!quiet) fprintf(stderr, "GDB Error reading table file %s\n", path);
        gdbDestroyTable(*table);
        *table = nullptr;
        return 0;
    }
    if (!gdbState().keepRows) gdbNeedCells(*table);
    return ok ? (*table)->obj->id : 0;
}

int gdbShowText(GdbTextNode *firstNote, FILE *stream) {
    bool lastBlank = false;
    for (GdbTextNode *t = gdbGetLastText(firstNote); t; t = t->prev) {
        if (!t->text) continue;
        const bool blank = isBlankLine(t->text);
        if (blank && lastBlank) continue;
        fprintf(stream, "%s\n", t->text);
        lastBlank = blank;
    }
    return lastBlank;
}

int gdbShowCell(GdbCellNode *cell, FILE *stream) {
    if (!cell) return 0;
    if (!writeQuotedText(cell, stream, false)) {
        char buffer[GDB_TEXTLEN];
        fputs(gdbFmtCell(cell, buffer), stream);
    }
    return 0;
}

int gdbShowTable(GdbTableNode *table, const char *fileName, FILE *stream, int writeNotes, int writeVarsFormat,
                 int writeHeader) {
    if (!table || !stream) return 0;
    const char *name = table->name ? table->name : "";
    if (writeHeader) {
        char stamp[GDB_TEXTLEN];
        showTime(stamp, "%a %h %c (%Y.%j.%H.%M)");
        fprintf(stream, "REMARK GDB System %s\n", stamp);
        fprintf(stream, "REMARK Table %s, File %s, ID %d\n", name, fileName ? fileName : "", table->obj->id);
        fprintf(stream, "REMARK %d Variables, %d Entries\n", table->varCount, table->entryCount);
        fprintf(stream, "\n");
        fprintf(stream, "DATA DB_NAME  %s\n", table->parent && table->parent->name ? table->parent->name : "");
        fprintf(stream, "DATA TAB_NAME %s\n", name);
        fprintf(stream, "DATA TAB_ID   %d\n", table->obj->id);
        fprintf(stream, "\n");
    }
    if (writeNotes && !gdbShowText(table->notes, stream)) fputc('\n', stream);

    // Columns in natural order, each with its format made safe once.
    std::vector<GdbVarNode *> columns;
    for (GdbVarNode *v = gdbGetLastVariable(table->var); v; v = v->prev) columns.push_back(v);
    if (writeVarsFormat) {
        fputs("VARS  ", stream);
        for (GdbVarNode *v : columns) writeName(v->name, stream);
        fputs("\nFORMAT", stream);
        for (GdbVarNode *v : columns) writeName(v->format, stream);
        fputs("\n\n", stream);
    }
    std::vector<GdbValueFormat> formats;
    for (GdbVarNode *v : columns) formats.emplace_back(v->format, v->type);

    char buffer[GDB_TEXTLEN];
    std::vector<GdbCellNode *> row;
    // One row, its cells in natural order.
    auto writeRow = [&] {
        for (size_t i = 0; i < row.size(); i++) {
            if (i) fputc(' ', stream);
            GdbCellNode *c = row[i];
            if (writeQuotedText(c, stream, i == 0)) continue;
            if (!c->data || i >= formats.size() || c->var != columns[i]) {
                fputs(gdbFmtCell(c, buffer), stream);
                continue;
            }
            formats[i].apply(buffer, c->data->value);
            fputs(buffer, stream);
        }
        fputc('\n', stream);
    };
    if (const GdbRowStore *store = table->rows) {
        // Rows in column arrays: each row's cells on the stack.
        GdbRowView view;
        for (size_t r = 0; r < store->rowCount(); r++) {
            view.load(*store, r);
            row.clear();
            for (size_t j = view.cells.size(); j-- > 0;) row.push_back(&view.cells[j]);
            writeRow();
        }
        return 0;
    }
    for (GdbEntryNode *e = gdbGetLastEntry(table->entry); e; e = e->prev) {
        row.clear();
        for (GdbCellNode *c = gdbGetEasternCell(e->cell); c; c = c->west) row.push_back(c);
        writeRow();
    }
    return 0;
}

}  // namespace vl
