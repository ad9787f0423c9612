// The commands that initialise, create, read, write, combine, annotate,
// destroy and check objects of the table database.
#include <strings.h>

#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "tables/gdbfile.h"
#include "tables/gdbpdb.h"
#include "tables/gdbselect.h"
#include "tables/gdbstate.h"
#include "tables/gdbtcl.h"

namespace vl::gdbtcl {

using shell::setResult;
using shell::usage;
using shell::Words;

namespace {

// Lets a script create or read without running the init command first. The flag is shared by the
// whole command family, so once any of these commands has handed out the root, later calls return
// at once and gdbInit is not run again from here.
void initOnFirstUse() {
    if (rootHandedOut()) return;
    gdbInit();
    setRootHandedOut();
}

// The text goes to stderr and the Tcl result gets only a short code, so a script that catches the
// error reads the code, not the message. Create passes "0", a null handle; write and the two note
// commands pass "1", where "0" means success.
int failWithResult(Tcl_Interp *interp, const char *result, const char *message) {
    fputs(message, stderr);
    setResult(interp, result);
    return TCL_ERROR;
}

// The object type of a create or read command, by name or number; -1 after
// the lookup's own message.
int objectType(const char *word) {
    float value = 0;
    if (getValByName("Object Type", word, gdbObjTypeList, &value) < 0) return -1;
    // The lookup delivers its code as a float. The callers need the int, which they compare with
    // GDB_TABLE and the other kinds.
    return keywordCode(value);
}

// The common end of a successful create or read. The commit comes last because it may destroy the
// object that the -result variable named before, which must not happen until the new object exists
// and its handle text is ready.
int succeed(Tcl_Interp *interp, ResultVar &result, const GdbObjNode *made) {
    const std::string text = handleText(made);
    setResult(interp, text.c_str());
    result.commit(text, made);
    return TCL_OK;
}

// Case is ignored, so "none", "None" and "NONE" all select standard output in the write command.
bool sameWord(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

}  // namespace

// Unlike initOnFirstUse, this calls gdbInit every time, whether or not the root was handed out
// before. Setting the flag is what lets other commands accept the root's handle text.
int tcl_gdbInit(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.hasWord("-help"))
        return usage(interp, w.name(),
                     {"Initialize the database system:", " %s     Returns handle to the root object."});
    GdbObjNode *root = gdbInit();
    setRootHandedOut();
    setResult(interp, handleText(root).c_str());
    return TCL_OK;
}

// Resolves the type word and the parent first, then lets each kind check that the parent suits it.
// An entry or a variable needs a live table, a table needs a live database, and a database needs
// no parent.
int tcl_gdbCreate(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    initOnFirstUse();
    if (w.count() < 1 || w.isHelp()) {
        usage(interp, w.name(),
              {"Create a database object: ", " %s objectType", "Properties and Options:",
               " -parent  pHandle The object's parent.", " -name    oName   A name for the object.",
               " -result  tclVar  TCL var name for result;", "                  previous object will be destroyed.",
               "Required options for creation of variables:", " -varType vType   Variable type (variables only).",
               " -varFmt  vFmt    Variable format (variables only).", "Object Types (Not all are supported here):"});
        // The usage text ends with the heading for the object types, so this list has to follow it
        // directly.
        showTypeLists(true);
        setResult(interp, "0");
        return TCL_OK;
    }
    // A null handle is set before any work, so the error returns below that set no result
    // themselves, such as the one for an unknown type, still leave "0" for the script.
    setResult(interp, "0");
    // Built before the new object exists, while the variable still holds the old handle. Only
    // succeed() commits it, so a failing return leaves the old object alone.
    ResultVar result(interp, w);
    const int kind = objectType(w.arg(1));
    if (kind < 0) return TCL_ERROR;
    const char *name = optionValue(w, "-name");
    const char *parentText = optionValue(w, "-parent");
    GdbObjNode *parent = gdbLiveObject(parentText);
    // A parent of the wrong kind counts as no parent. The casts below rely on this: they see
    // either null or contents of exactly the kind that was asked for.
    auto parentAs = [&](int k) { return parent && parent->kind == k ? parent->contents : nullptr; };

    switch (kind) {
    case GDB_ENTRY: {
        auto *table = static_cast<GdbTableNode *>(parentAs(GDB_TABLE));
        if (!table) return failWithResult(interp, "0", "TCL/GDB Notice (create entry): bad parent/type.\n");
        GdbEntryNode *e = nullptr;
        // The create calls return zero on failure. Nothing is printed here in that case, and the
        // result stays "0".
        if (!gdbCreateEntry(&e, table)) return TCL_ERROR;
        return succeed(interp, result, e->obj);
    }
    case GDB_VARIABLE: {
        // Both flags must be present, and this is tested before the parent, so a call with both
        // faults reports the missing type or format. A -varFmt flag with no value after it passes
        // this test and gives an empty format.
        if (!flagLoc(w.argc(), w.cargv(), "-varType") || !flagLoc(w.argc(), w.cargv(), "-varFmt"))
            return failWithResult(interp, "0", "TCL/GDB Notice (create variable): missing type/fmt.\n");
        auto *table = static_cast<GdbTableNode *>(parentAs(GDB_TABLE));
        if (!table) return failWithResult(interp, "0", "TCL/GDB Notice (create variable): bad parent/type.\n");
        int type = GDB_VAR_NULL;
        // The type is looked up in gdbVarTypeList, and a negative return means that no usable type
        // was found, so no variable is made.
        if (intStrArgD(w.argc(), w.cargv(), "-varType", &type, gdbVarTypeList) < 0) return TCL_ERROR;
        const char *format = optionValue(w, "-varFmt");
        GdbVarNode *v = nullptr;
        if (!gdbCreateVariable(name ? name : "var", type, format ? format : "", &v, table)) return TCL_ERROR;
        return succeed(interp, result, v->obj);
    }
    case GDB_TABLE: {
        // The current database is used only when no parent was given. A parent that is given but
        // is not a live database is an error, not a reason to fall back: "-parent 0" fails even
        // when there is a current database.
        auto *database = parentText ? static_cast<GdbDBaseNode *>(parentAs(GDB_DBASE)) : currentDBase();
        if (!database) return failWithResult(interp, "0", "TCL/GDB Notice (create table): bad parent/type.\n");
        GdbTableNode *t = nullptr;
        if (!gdbCreateTable(name ? name : "table", &t, database)) return TCL_ERROR;
        return succeed(interp, result, t->obj);
    }
    case GDB_DBASE: {
        // A parent other than the root draws a notice and nothing more; the database is still
        // created.
        if (parent && parent->kind != GDB_ROOT) fputs("TCL/GDB Notice (create dBase): ignoring parent.\n", stderr);
        GdbDBaseNode *d = nullptr;
        if (!gdbCreateDBase(name ? name : "dbase", &d)) return TCL_ERROR;
        // The new database becomes the current one, so later tables without -parent and appends
        // without -dest go into it.
        setCurrentDBase(d);
        return succeed(interp, result, d->obj);
    }
    default: return failWithResult(interp, "0", "TCL/GDB Error: (create) bad or unsupported object type.\n");
    }
}

// Gathers all options first, then looks up the type and branches on it. Both branches end in
// succeed(), which returns the new object's handle, and both make sure that a current database is
// set.
int tcl_gdbRead(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    initOnFirstUse();
    Tcl_ResetResult(interp);
    if (w.count() < 1 || w.isHelp()) {
        usage(
            interp, w.name(),
            {"Read a database or table: ", " %s objectType", " -in      fileOrDir  The file or directory to read.",
             " -parent  pHandle    The object's parent.", " -name    oName      A name for the object.",
             " -result  tclVar     TCL var name for result;", "                     previous object will be",
             "                     destroyed.", " -verb               Verbose mode ON.",
             " -silent             Silent mode ON.", "Table Options:", " -blank          Store Blank Lines (Default).",
             " -noblank        Ignore Blank Lines.", "PDB Options:", " -pdb            Table input is a PDB File.",
             " -hetatm         Interpret HETATMs as ATOMs.", "Object Types (Not all are supported here):"});
        showTypeLists(false);
        return TCL_OK;
    }
    ResultVar result(interp, w);
    // A table read here keeps its rows in column arrays until first needed.
    const GdbKeepRows keepRows;
    const bool silent = flagPair(w, "-silent", "-nosilent", false);
    // -silent overrides -verb, so giving both prints no summary.
    const bool verbose = flagPair(w, "-verb", "-noverb", false) && !silent;
    const bool pdb = flagPair(w, "-pdb", "-nopdb", false);
    const bool hetatm = flagPair(w, "-hetatm", "-nohetatm", false);
    const bool blank = flagPair(w, "-blank", "-noblank", true);
    const char *in = optionValue(w, "-in");
    const char *name = optionValue(w, "-name");
    const char *parentText = optionValue(w, "-parent");
    GdbObjNode *parent = gdbLiveObject(parentText);
    // Returns TCL_ERROR so that a caller can report and return in one statement. -silent mutes the
    // message but not the failure.
    auto say = [&](const char *message) {
        if (!silent) fputs(message, stderr);
        return TCL_ERROR;
    };
    const int kind = objectType(w.arg(1));
    if (kind < 0) return TCL_ERROR;
    // The PDB flag applies to tables only, so it is refused here before anything is created or
    // read.
    if (pdb && kind != GDB_TABLE) return say("TCL/GDB Error (read PDB): table keyword required.\n");

    if (kind == GDB_TABLE) {
        // With no current database, one is made first, so a script can read a table without
        // creating a database itself. The -name text serves both: "-name shifts" then gives a
        // database and, without -parent, a table in it that are both called shifts.
        if (!currentDBase()) {
            GdbDBaseNode *d = nullptr;
            if (!gdbCreateDBase(name ? name : "", &d)) return TCL_ERROR;
            setCurrentDBase(d);
        }
        // An empty name counts as none and becomes "table". The create command differs here: it
        // passes an empty name on as it stands.
        const char *tableName = name && *name ? name : "table";
        GdbDBaseNode *database =
            parentText ? (parent && parent->kind == GDB_DBASE ? static_cast<GdbDBaseNode *>(parent->contents) : nullptr)
                       : currentDBase();
        // As in create, a parent that was given but is not a live database is an error and does
        // not fall back to the current one.
        if (!database) return say("TCL/GDB Notice (read table): bad parent/type.\n");
        if (!in || !*in) return say("TCL/GDB Error (read table): null file name.\n");
        GdbTableNode *t = nullptr;
        // Each reader gets only its own options: -hetatm reaches the PDB reader, while -noblank
        // and -silent reach the plain table reader.
        const int id = pdb ? gdbPDBRead(in, tableName, &t, database, hetatm)
                           : gdbReadTable(in, tableName, &t, database, 1, 1, blank, silent);
        // Both readers return zero on failure, and t may be used only after this test.
        if (!id) return TCL_ERROR;
        if (verbose)
            fprintf(stderr, "GDB/TCL read %s file %s:\n %d variables, %d entries.\n", pdb ? "PDB" : "table", in,
                    t->varCount, t->entryCount);
        return succeed(interp, result, t->obj);
    }
    if (kind == GDB_DBASE) {
        if (parent && parent->kind != GDB_ROOT && !silent)
            fputs("TCL/GDB Notice (read dBase): ignoring parent.\n", stderr);
        if (!in || !*in) return say("TCL/GDB Error (read dBase): null dir name.\n");
        GdbDBaseNode *d = nullptr;
        if (!gdbReadDBase(in, &d)) return TCL_ERROR;
        // The name is replaced only after the read, so without -name, or with an empty one, the
        // database keeps the name that the read gave it.
        if (name && *name) gdbSetDBaseName(d, name);
        if (verbose) fprintf(stderr, "GDB/TCL read dBase directory %s, %d tables.\n", in, d->tableCount);
        // Set only after the read has worked, so a failed read leaves the previous current
        // database in place.
        setCurrentDBase(d);
        return succeed(interp, result, d->obj);
    }
    return say("TCL/GDB Error: (read) bad or unsupported object type.\n");
}

// The result is a status and not a handle: "0" when the output was written and "1" when it was
// not. The source object is resolved before a file is opened, so a bad handle cannot empty an
// existing file.
int tcl_gdbWrite(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.isHelp()) {
        usage(interp, w.name(),
              {"Write a database or table: ", " %s objectHandle [fileOrDirName] [flags ...]",
               " [-hdr|-nohdr]        Write Header Information.", " [-text|-notext]      Write REMARK Information.",
               " [-verb|-noverb]      Write DBASE Information.", " [-pdb|-nopdb]        Write PDB Format.",
               " [-hetatm|-nohetatm]  Write PDB HETATM Data."});
        setResult(interp, "0");
        return TCL_OK;
    }
    setResult(interp, "0");
    const bool hdr = flagPair(w, "-hdr", "-nohdr", true);
    const bool text = flagPair(w, "-text", "-notext", true);
    const bool verb = flagPair(w, "-verb", "-noverb", false);
    const bool pdb = flagPair(w, "-pdb", "-nopdb", false);
    const bool hetatm = flagPair(w, "-hetatm", "-nohetatm", false);
    const bool atom = flagPair(w, "-atom", "-noatom", true);

    // The second argument is a destination only when it is not a flag. With the arguments "5
    // -nohdr" there is no destination, and the table goes to stderr with its header left out.
    const char *dest = w.count() >= 2 && !isFlag(w.arg(2)) ? w.arg(2) : nullptr;
    FILE *stream = stderr;
    const char *path = nullptr;
    // For the standard streams path stays null, and the rest of the procedure uses that to decide
    // whether there is a file to open and close.
    if (dest && (sameWord(dest, "None") || sameWord(dest, "stdout")))
        stream = stdout;
    else if (dest && sameWord(dest, "stderr"))
        stream = stderr;
    else if (dest && *dest)
        path = dest;

    GdbObjNode *obj = gdbLiveObject(w.arg(1));
    if (!obj) return failWithResult(interp, "1", "GDB/TCL Error: (write) bad output source.\n");
    // What the script wrote through Tcl comes first.
    if (Tcl_Channel channel = path ? nullptr : Tcl_GetStdChannel(stream == stdout ? TCL_STDOUT : TCL_STDERR))
        Tcl_Flush(channel);
    if (obj->kind == GDB_TABLE) {
        auto *t = static_cast<GdbTableNode *>(obj->contents);
        // A refused PDB write leaves no file behind.
        if (pdb && gdbPDBCheck(t, atom)) return failWithResult(interp, "1", "GDB/TCL Error (write) writing output.\n");
        // Mode "w" empties an existing file, so this comes after the checks on the object and on
        // the PDB data.
        if (path && !(stream = fopen(path, "w")))
            return failWithResult(interp, "1", "GDB/TCL Error (write) opening output.\n");
        const char *name = path ? path : "PDB";
        int status =
            pdb ? gdbShowPDB(t, name, stream, atom, hetatm, text) : gdbShowTable(t, name, stream, text, hdr, verb);
        // Adds stream errors that the show call did not report itself. It has to come before
        // fclose, after which the stream may no longer be used.
        status |= ferror(stream);
        fflush(stream);
        // Buffered data may reach the disk only at the close, so a full disk can show up here
        // first. Standard streams are flushed but stay open, since the rest of the program still
        // uses them.
        if (path && fclose(stream) != 0) status = 1;
        if (status) return failWithResult(interp, "1", "GDB/TCL Error (write) writing output.\n");
        return TCL_OK;
    }
    if (obj->kind == GDB_DBASE) {
        // PDB output is made from a single table, so a database is refused with that flag.
        if (pdb) return failWithResult(interp, "1", "GDB/TCL Error: (write) bad output source.\n");
        auto *d = static_cast<GdbDBaseNode *>(obj->contents);
        if (path ? gdbShowDBase(d, path, 1) : gdbShowDBase(d, "dBase", 2)) {
            // A non-zero return means failure. This branch prints no message of its own and only
            // sets the code.
            setResult(interp, "1");
            return TCL_ERROR;
        }
        return TCL_OK;
    }
    return failWithResult(interp, "1", "GDB/TCL Error: (write) bad source type.\n");
}

// Takes several arguments, each of which may hold several handles, and returns how many objects
// destroyObject reported as destroyed.
int tcl_gdbDestroy(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.isHelp())
        return usage(interp, w.name(), {"Destroy database objects and their contents:", " %s handleList [-verb]"});
    const int verbose = flagPair(w, "-verb", "-noverb", false);
    int destroyed = 0;
    for (int i = 1; i <= w.count(); i++) {
        if (isFlag(w.arg(i))) continue;
        // Each word is looked up only after the words before it have been dealt with. If a list
        // names a database and then one of its tables, the table has gone with the database and
        // its handle no longer finds a live object.
        forEachWord(w.arg(i), [&](const char *word) { destroyed += destroyObject(gdbLiveObject(word), verbose); });
    }
    shell::setResultF(interp, "%d", destroyed);
    return TCL_OK;
}

// Serves both append and join, told apart by the code word. A destination table is extended in
// place, while a destination database, or no -dest at all, gets a new table that collects the
// sources. The result is the handle of the collecting table.
int tcl_gdbAppend(ClientData code, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const bool join = shell::modeOf(code) == CODE_JOIN;
    if (w.count() < 1 || w.isHelp())
        return usage(interp, w.name(),
                     {join ? "Join one or more tables:" : "Append one or more tables:", " %s -src srcTableHandleList",
                      "Options:", " -dest   destHandle    Table or DBase to append to."});
    Tcl_ResetResult(interp);
    GdbObjNode *dest = nullptr;
    // Once -dest is present its value must name a live object; the current database is the default
    // only when the flag is absent.
    if (flagLoc(w.argc(), w.cargv(), "-dest")) {
        dest = gdbLiveObject(optionValue(w, "-dest"));
        if (!dest) return shell::fail("GDB/TCL Error: (join/append) null destination.");
    } else {
        GdbDBaseNode *d = currentDBase();
        if (!d) return shell::fail("GDB/TCL Error: (join/append) no default destination.");
        dest = d->obj;
    }
    GdbTableNode *table = nullptr;
    if (dest->kind == GDB_TABLE)
        table = static_cast<GdbTableNode *>(dest->contents);
    else if (dest->kind != GDB_DBASE)
        return shell::fail("GDB/TCL Error: (join/append) bad destination.");
    else if (!gdbCreateTable("table", &table, static_cast<GdbDBaseNode *>(dest->contents)))
        return TCL_ERROR;

    // The sources run from the word after -src up to the next flag. For "-src 4 5 -dest 9", src is
    // 1 and end is 4, so arguments 2 and 3 are read. A quoted list such as {4 5} gives the same
    // two words from one argument. Without -src, the destination is returned with nothing added.
    if (const int src = flagLoc(w.argc(), w.cargv(), "-src")) {
        const int end = nextFlagAfter(w, src);
        for (int i = src + 1; i < end; i++) {
            bool ok = true;
            forEachWord(w[i], [&](const char *word) {
                // forEachWord cannot be stopped early, so after a failure the remaining words are
                // passed over here.
                if (!ok) return;
                auto *source = liveAs<GdbTableNode>(word, GDB_TABLE);
                if (!source) {
                    ok = !shell::fail("GDB/TCL Error: (join/append) bad source.");
                    return;
                }
                // The table pointer goes in by address, and the result handle is taken from it
                // after the last source, so it follows any change the call makes.
                ok = (join ? gdbJoinTable(&table, source, 0) : gdbAppendTable(&table, source, 0)) != 0;
            });
            // Sources that were added before the failing one are not taken out again.
            if (!ok) return TCL_ERROR;
        }
    }
    setResult(interp, handleText(table->obj).c_str());
    return TCL_OK;
}

// Accepts a table or a database. The "0" set at the start remains as the result on success, and
// failures replace it with "1".
int tcl_gdbAddNote(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    setResult(interp, "0");
    if (w.count() < 1 || w.isHelp()) {
        usage(interp, w.name(),
              {"Add annotation to a database or table: ", " %s objectHandle [text]",
               "Notes:", " The text must be a single proper TCL argument."});
        setResult(interp, "0");
        return TCL_OK;
    }
    GdbObjNode *obj = gdbLiveObject(w.arg(1));
    if (!obj) return failWithResult(interp, "1", "GDB/TCL Error: (addNote) bad destination.\n");
    // Without a text argument an empty string is passed on, never a null pointer.
    const char *text = w.count() >= 2 ? w.arg(2) : "";
    int id = 0;
    if (obj->kind == GDB_TABLE)
        id = gdbAnnotateTable(text, static_cast<GdbTableNode *>(obj->contents), -1);
    else if (obj->kind == GDB_DBASE)
        id = gdbAnnotateDBase(text, static_cast<GdbDBaseNode *>(obj->contents));
    else
        return failWithResult(interp, "1", "GDB/TCL Error: (addNote) bad destination type.\n");
    // The annotate calls return zero on failure; a non-zero return is not passed to the script.
    if (!id) return failWithResult(interp, "1", "GDB/TCL Error (addNote) adding annotation.\n");
    return TCL_OK;
}

int tcl_gdbDelNote(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    setResult(interp, "0");
    if (w.count() < 1 || w.isHelp()) {
        usage(interp, w.name(), {"Delete all annotation from a database or table: ", " %s objectHandle [text]"});
        setResult(interp, "0");
        return TCL_OK;
    }
    GdbObjNode *obj = gdbLiveObject(w.arg(1));
    if (!obj) return failWithResult(interp, "1", "GDB/TCL Error: (delNote) bad object.\n");
    if (obj->kind == GDB_TABLE) {
        auto *t = static_cast<GdbTableNode *>(obj->contents);
        // The whole note list goes at once. Clearing the field afterwards leaves the table with no
        // notes instead of a pointer to destroyed ones.
        gdbDestroyText(t->notes);
        t->notes = nullptr;
    } else if (obj->kind == GDB_DBASE) {
        auto *d = static_cast<GdbDBaseNode *>(obj->contents);
        gdbDestroyText(d->notes);
        d->notes = nullptr;
    } else {
        return failWithResult(interp, "1", "GDB/TCL Error: (delNote) bad object type.\n");
    }
    return TCL_OK;
}

// Two commands in one. With no arguments, or only -verb, it checks all databases and returns the
// error count; otherwise it tests each handle it was given.
int tcl_gdbCheck(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.hasWord("-help"))
        return usage(interp, w.name(),
                     {"Check the integrity of all databases:", " %s [-verb]           Returns error count.",
                      "Check the validity of a handle:", " %s handleList        Returns IDs or zeros."});
    const int verbose = flagPair(w, "-verb", "-noverb", false);
    if (w.count() == 0 || (w.count() == 1 && strcmp(w.arg(1), "-verb") == 0)) {
        shell::setResultF(interp, "%d", gdbCheckAll(verbose));
        return TCL_OK;
    }
    std::string result;
    for (int i = 1; i <= w.count(); i++) {
        if (isFlag(w.arg(i))) continue;
        forEachWord(w.arg(i), [&](const char *word) {
            const GdbObjNode *r = gdbLiveObject(word);
            // Dead handles give a zero instead of being skipped, so the answer lines up with the
            // input word by word. If 4 is live and 9 is not, "4 9" returns "4 0".
            result += (result.empty() ? "" : " ") + std::to_string(r ? r->id : 0);
        });
    }
    setResult(interp, result.c_str());
    return TCL_OK;
}

}  // namespace vl::gdbtcl
