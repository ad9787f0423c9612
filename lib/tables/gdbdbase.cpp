// Database directories: a master table gdb000.tab listing the tables, and
// one numbered file per table. A directory is written in full beside the
// old files and put in place only when every file is complete; then the
// numbered files of an earlier, larger database are removed. Nothing else
// in the directory is touched.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tables/gdbfile.h"
#include "tables/gdbstate.h"

namespace vl {

namespace {

// Writes a database as a directory of text tables or as a listing on stderr, and reads such a
// directory back. For writing, gdbShowDBase collects the tables from the tail of their list, and a
// table's position in that order fixes its file number in the master rows as well as in the
// numbered files. For reading, gdbReadDBase loads the master as an ordinary table, follows its
// TAB_NAME and FILE_NAME columns to the other files, and destroys the master once its last row is
// used.
const char *const kSeparator = "#--------------------------------------------------------------------------\n";

// The number is padded to at least three digits and grows beyond them: 0 gives gdb000.tab, 7 gives
// gdb007.tab and 1000 gives gdb1000.tab.
std::string tableFileName(const char *directory, int number) {
    char name[GDB_TEXTLEN + 32];
    snprintf(name, sizeof name, "%s/gdb%03d.tab", directory, number);
    return name;
}

// The number of a file that this writer names "gdbNNN.tab", or -1.
long ownFileNumber(const char *name) {
    if (strncmp(name, "gdb", 3) != 0) return -1;
    const char *p = name + 3;
    const char *digits = p;
    while (*p >= '0' && *p <= '9') p++;
    // Fewer than three digits or anything after ".tab" rules a name out, so "gdb12.tab" and a
    // temporary "gdb012.tab.new" give -1 while "gdb012.tab" gives 12.
    if (p - digits < 3 || strcmp(p, ".tab") != 0) return -1;
    return strtol(digits, nullptr, 10);
}

// With three tables gdb004.tab goes and gdb003.tab stays. The master's 0 and the -1 of foreign
// names are not above a table count, so neither is collected.
void removeStaleFiles(const char *directory, int tableCount) {
    DIR *dir = opendir(directory);
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent *d = readdir(dir))
        if (ownFileNumber(d->d_name) > tableCount) stale.push_back(std::string(directory) + "/" + d->d_name);
    closedir(dir);
    // Unlinking waits until the scan is closed, so the directory does not change while readdir
    // walks it. A file that cannot be removed is passed over without a message.
    for (const std::string &path : stale) unlink(path.c_str());
}

// The result is copied into a string of its own, so one row can hold a quoted table name and a
// quoted file name together. A null name counts as empty.
std::string quotedCopy(const char *text) { return addQuotes(text ? text : ""); }

void writeMaster(GdbDBaseNode *database, const char *directory, FILE *stream,
                 const std::vector<GdbTableNode *> &tables) {
    GdbState &s = gdbState();
    const char *name = database->name ? database->name : "";
    char stamp[GDB_TEXTLEN];
    showTime(stamp, "%a %h %c (%Y.%j.%H.%M)");
    fprintf(stream, "REMARK Database %s %s.\n", name, stamp);
    fprintf(stream, "REMARK %d %s, %d Objects, %ld Bytes.\n", database->tableCount,
            database->tableCount == 1 ? "Table" : "Tables", s.objectCount, s.bytesUsed);
    fprintf(stream, "\n");
    fprintf(stream, "DATA DB_NAME  %s\n", name);
    fprintf(stream, "DATA TAB_NAME %s\n", name);
    fprintf(stream, "DATA TAB_ID   %d\n", database->obj->id);
    gdbShowText(database->notes, stream);
    fprintf(stream, "\n");
    // gdbReadDBase finds its columns by the names TAB_NAME and FILE_NAME. VARS and FORMAT must
    // list equally many columns, five here, because the table reader rejects a mismatch.
    fprintf(stream, "VARS   TAB_NAME FILE_NAME TAB_ID VAR_COUNT ENTRY_COUNT\n");
    fprintf(stream, "FORMAT %%s %%s %%d %%d %%d\n");
    fprintf(stream, "\n");
    for (size_t i = 0; i < tables.size(); i++) {
        const GdbTableNode *t = tables[i];
        // Names with blanks stay one word of the master's rows.
        const std::string tableName = quotedCopy(t->name);
        // Index 0 is file 1, since number 0 is the master. writeDirectory numbers its files the
        // same way, and the two must stay in step.
        const std::string fileName = quotedCopy(tableFileName(directory, static_cast<int>(i) + 1).c_str());
        fprintf(stream, "%-10s %-14s %5d %4d %5d\n", tableName.c_str(), fileName.c_str(), t->obj->id, t->varCount,
                t->entryCount);
    }
}

// Writes one file in full under a temporary name; false after a message.
template <typename Writer>
bool writeFile(const std::string &path, std::vector<std::string> &written, Writer write) {
    const std::string part = path + ".new";
    FILE *stream = fopen(part.c_str(), "w");
    if (!stream) {
        fprintf(stderr, "GDB Error opening output file %s\n", path.c_str());
        return false;
    }
    // Recorded as soon as the file exists, so the caller can remove it even when the writing below
    // fails.
    written.push_back(part);
    write(stream);
    // The error flag has to be read before fclose, which ends the stream. fclose can still fail
    // while flushing buffered text, so both results count, and it stands first in the test so that
    // it runs in either case.
    const bool ok = !ferror(stream);
    if (fclose(stream) != 0 || !ok) {
        fprintf(stderr, "GDB Error writing output file %s\n", path.c_str());
        return false;
    }
    return true;
}

// Returns 0 on success and 1 after a message. An existing directory is reused; otherwise one is
// created before any file is opened.
int writeDirectory(GdbDBaseNode *database, const char *directory, const std::vector<GdbTableNode *> &tables) {
    if (!directory || !*directory) {
        fputs("GDB Error: missing database directory name.\n", stderr);
        return 1;
    }
    struct stat info;
    if (stat(directory, &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (gdbState().debugFlag) fprintf(stderr, "GDB Creating directory %s\n", directory);
        if (gdbDirCreate(directory) != 0) {
            fprintf(stderr, "GDB Error creating directory %s\n", directory);
            return 1;
        }
    }
    std::vector<std::string> written;
    bool ok =
        writeFile(tableFileName(directory, 0), written, [&](FILE *f) { writeMaster(database, directory, f, tables); });
    for (size_t i = 0; ok && i < tables.size(); i++) {
        const std::string path = tableFileName(directory, static_cast<int>(i) + 1);
        // The table's header names the final path, not the ".new" file it is first written to.
        ok = writeFile(path, written, [&](FILE *f) { gdbShowTable(tables[i], path.c_str(), f, 1, 1, 1); });
    }
    // No old file is replaced until every new one has been written and closed without error.
    for (size_t i = 0; ok && i < written.size(); i++) {
        // Cuts the four characters of ".new", the suffix added by writeFile; the two must change
        // together.
        const std::string final = written[i].substr(0, written[i].size() - 4);
        if (rename(written[i].c_str(), final.c_str()) != 0) {
            fprintf(stderr, "GDB Error writing output file %s\n", final.c_str());
            ok = false;
        }
    }
    if (!ok) {
        for (const std::string &part : written) unlink(part.c_str());
        return 1;
    }
    // Reached only after every rename succeeded, so a failed write leaves the higher numbered
    // files of the earlier database in place.
    removeStaleFiles(directory, static_cast<int>(tables.size()));
    return 0;
}

// The directory only supplies the file names shown in the text; nothing is created or opened
// there.
void writeListing(GdbDBaseNode *database, const char *directory, const std::vector<GdbTableNode *> &tables,
                  bool separators) {
    if (separators) fputs(kSeparator, stderr);
    writeMaster(database, directory, stderr, tables);
    if (separators) fputs(kSeparator, stderr);
    for (size_t i = 0; i < tables.size(); i++) {
        const std::string path = tableFileName(directory, static_cast<int>(i) + 1);
        gdbShowTable(tables[i], path.c_str(), stderr, 1, 1, 1);
        if (separators) fputs(kSeparator, stderr);
    }
    if (separators) {
        fputs("END\n", stderr);
        fflush(stderr);
    }
}

// The file of a master row: next to the master under its own base name when
// it is there (a directory that was moved or read from elsewhere), else the
// name as written.
std::string locateTableFile(const char *directory, const char *written) {
    const char *slash = strrchr(written, '/');
    // A row naming "old/gdb001.tab", read from directory "new", is tried as "new/gdb001.tab"
    // first.
    const std::string beside = std::string(directory) + "/" + (slash ? slash + 1 : written);
    struct stat info;
    if (stat(beside.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return beside;
    return written;
}

}  // namespace

// Mode 1 writes the directory, mode 2 lists with separator lines and a closing END, and any other
// mode lists without them. A null database gives 1.
int gdbShowDBase(GdbDBaseNode *database, const char *directory, int mode) {
    if (!database) return 1;
    std::vector<GdbTableNode *> tables;
    for (GdbTableNode *t = gdbGetLastTable(database->table); t; t = t->prev) tables.push_back(t);
    if (mode == 1) return writeDirectory(database, directory, tables);
    writeListing(database, directory ? directory : "dBase", tables, mode == 2);
    return 0;
}

// Returns the new database's object id, or 0 with *database left null.
int gdbReadDBase(const char *directory, GdbDBaseNode **database) {
    *database = nullptr;
    GdbDBaseNode *d = nullptr;
    if (!gdbCreateDBase("(Null)", &d)) {
        fputs("GDB Error creating database.\n", stderr);
        return 0;
    }
    const std::string masterPath = tableFileName(directory ? directory : "", 0);
    GdbTableNode *master = nullptr;
    // The master is read into the new database itself with its DATA lines kept, since the database
    // name is taken from them. On failure, destroying the database also takes a partly read
    // master.
    if (!gdbReadTable(masterPath.c_str(), nullptr, &master, d, 1, 0, 0, 0)) {
        fprintf(stderr, "GDB Error reading master table %s\n", masterPath.c_str());
        gdbDestroyDBase(d);
        return 0;
    }
    if (const char *name = gdbGetTableData(master, "TAB_NAME")) gdbSetDBaseName(d, name);
    GdbVarNode *names = gdbGetVariableByName(master->var, "TAB_NAME");
    GdbVarNode *files = gdbGetVariableByName(master->var, "FILE_NAME");
    if (!names || !files) {
        fprintf(stderr, "GDB Error reading master table %s;\n", masterPath.c_str());
        fputs(" missing TAB_NAME/FILE_NAME variables.\n", stderr);
        gdbDestroyDBase(d);
        return 0;
    }
    char name[GDB_TEXTLEN], file[GDB_TEXTLEN];
    // The rows may still be held in column arrays, and the loop below needs real entries and
    // cells.
    gdbNeedCells(master);
    // Going from the tail by prev visits the rows in file order, so the tables are created in the
    // order the master lists them.
    for (GdbEntryNode *e = gdbGetLastEntry(master->entry); e; e = e->prev) {
        gdbFmtCell(gdbGetCellByVar(e, names), name);
        gdbFmtCell(gdbGetCellByVar(e, files), file);
        const std::string path = locateTableFile(directory, file);
        GdbTableNode *t = nullptr;
        // A table that cannot be read is reported and left out; the others
        // are still read.
        if (!gdbReadTable(path.c_str(), name, &t, d, 0, 0, 0, 0)) gdbDestroyTable(t);
    }
    // The master must last through the loop, which uses its columns and cells, and must go before
    // the return so that it is not counted among the database's tables.
    gdbDestroyTable(master);
    *database = d;
    return d->obj->id;
}

}  // namespace vl
