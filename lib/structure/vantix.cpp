// The engine's command table and registration, the object registry, the
// shared argument conventions, start-up (dynInit) and the freeing command.
#include "structure/vantix.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/cmndargs.h"
#include "molecule/ac.h"
#include "molecule/cs.h"
#include "structure/energy.h"
#include "structure/fitalign.h"
#include "structure/fitdc.h"
#include "structure/fitpcs.h"
#include "structure/pcs.h"
#include "structure/pdbsearch.h"
#include "structure/surface.h"
#include "tcl/ptrstr.h"
#include "tcl/tclcmd.h"

namespace vl {

// ---------------------------------------------------------------- registry

struct DynRegistry::Entry {
    DynObjType type;
    int kind;
    // Address of the adopted object; it doubles as the lookup key that handle texts are compared
    // with.
    void *record;
    // Frees the contents and the record itself. The Entry has no destructor that calls it, so
    // dropping an entry without running this leaves the object allocated.
    std::function<void()> release;
};

DynRegistry &DynRegistry::instance() {
    // One registry per process: engine objects are shared by every command
    // of the interpreter, like the molecule library's own modes.
    static DynRegistry registry;
    return registry;
}

// The handle text is the record's address as written by Ptr2str, and findEntry reads it back with
// str2ptr, so the two conversions must stay inverse to each other. The buffer has one character
// beyond HANDLE_TEXT_LENGTH for the terminator.
std::string DynRegistry::adoptRaw(DynObjType type, int kind, void *record, std::function<void()> release) {
    entries_.push_back(std::make_unique<Entry>(Entry{type, kind, record, std::move(release)}));
    char text[HANDLE_TEXT_LENGTH + 1];
    Ptr2str(record, text);
    return text;
}

namespace {

// The registry index of the object a handle text names, or -1. The text is
// only compared with the numbers of live objects, never used as an address.
template <class Entries>
int findEntry(const Entries &entries, const char *handle) {
    // Null, empty and dot-led words are turned away before any conversion, so they name no object.
    if (!handle || !*handle || *handle == '.') return -1;
    const void *address = str2ptr(handle);
    if (!address) return -1;
    // A linear scan in order of adoption; the cost of each lookup grows with the number of live
    // objects.
    for (size_t i = 0; i < entries.size(); i++)
        if (entries[i]->record == address) return static_cast<int>(i);
    return -1;
}

}  // namespace

void *DynRegistry::findRaw(const char *handle, DynObjType type) const {
    const int i = findEntry(entries_, handle);
    // A live object of another type gives the same null as an unknown handle, which is what keeps
    // the static_cast in find from reading a record as the wrong type.
    if (i < 0 || entries_[i]->type != type) return nullptr;
    return entries_[i]->record;
}

int DynRegistry::kindOf(const char *handle) const {
    const int i = findEntry(entries_, handle);
    return i < 0 ? 0 : entries_[i]->kind;
}

// Works on any type: a caller that wants to free only one sort of object has to check with find
// first, as dynDestroy does.
bool DynRegistry::destroy(const char *handle) {
    const int i = findEntry(entries_, handle);
    if (i < 0) return false;
    // The entry leaves the list before its release runs, so a release function that looks into the
    // registry no longer finds the object, and changes it makes to the list cannot disturb this
    // index.
    std::unique_ptr<Entry> entry = std::move(entries_[i]);
    entries_.erase(entries_.begin() + i);
    if (entry->release) entry->release();
    return true;
}

int DynRegistry::liveCount() const { return static_cast<int>(entries_.size()); }

// ---------------------------------------------------------------- arguments

bool DynArgs::has(const char *flag) const { return flagLoc(argc, argv, flag) != 0; }

const char *DynArgs::value(const char *flag) const {
    const int loc = flagLoc(argc, argv, flag);
    // Location 0 means the flag is absent, since argv[0] holds the command name. A flag that is
    // the last word has no value and also gives null. The word after the flag is returned as it
    // stands, even if it is another flag.
    if (!loc || loc + 1 >= argc) return nullptr;
    return argv[loc + 1];
}

int DynArgs::verbLevel() const {
    int level = 0;
    const int loc = flagLoc(argc, argv, "-verb");
    if (loc) {
        level = 1;
        // The next word counts as a level only if it is not a flag: "-verb 3" gives 3, while
        // "-verb -src" and a closing "-verb" give 1.
        if (loc + 1 < argc && !isFlag(argv[loc + 1])) level = atoi(argv[loc + 1]);
    }
    // Tested last, so "-noverb" wins wherever it stands among the words.
    if (has("-noverb")) level = 0;
    return level;
}

void appendF(std::string &out, const char *format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts longer text to fit and still terminates it, so the append below is valid but
    // may hold only the first 1023 characters.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
}

// Returns the position of "-src", or 0 when it is absent; the molecules come back through the
// vector, which is emptied first in either case.
int dynGetPDBArg(const DynArgs &args, std::vector<PdbMolecule *> &molecules) {
    molecules.clear();
    const int loc = flagLoc(args.argc, args.argv, "-src");
    if (!loc) return 0;
    const int end = nextFlag(args.argc, args.argv, loc + 1);
    // Without a following flag the list runs to the end of the command.
    const int last = end > 0 ? end : args.argc;
    for (int i = loc + 1; i < last; i++) {
        const char *word = args.argv[i];
        const char *p = word;
        // Each word may itself hold several handles parted by blanks or tabs: the words "h1 h2"
        // and "h3" after "-src" yield three entries.
        while (*p) {
            while (*p == ' ' || *p == '\t') p++;
            if (!*p) break;
            const char *start = p;
            while (*p && *p != ' ' && *p != '\t') p++;
            const std::string token(start, p);
            // A handle that names no live molecule is stored as null instead of being dropped, so
            // entries keep their positions and callers must check each one before use.
            molecules.push_back(dynFind<PdbMolecule>(token.c_str(), DynObjType::molecule));
        }
    }
    return loc;
}

PdbMolecule *dynGetFirstPDB(const DynArgs &args) {
    std::vector<PdbMolecule *> molecules;
    dynGetPDBArg(args, molecules);
    // Only the first entry counts: if the first handle does not resolve, the result is null even
    // when later ones do.
    return molecules.empty() ? nullptr : molecules.front();
}

// ---------------------------------------------------------------- start-up

// clang-format off
const DynServiceRow dynServiceList[] = {
    // The dipolar fitting work buffers: emptied at start-up, released at
    // shutdown together with the alignment fit's work space.
    {"dipolar", dipolarNull, dipolarShutdown},
    // The pseudo-contact-shift fit's work space, released at shutdown.
    {"pcs",     nullptr,     fitPCSFree},
    {nullptr,   nullptr, nullptr},
};
// clang-format on

int dynInit(int loadMode) {
    // The surfaces and the service rows are reset before any surface is read, so the reset cannot
    // discard freshly loaded data.
    const char *surfDir = getenv("SURF_DIR");
    surfNull();
    for (const DynServiceRow *row = dynServiceList; row->name; row++)
        if (row->atInit) row->atInit();
    // Surfaces load only with SURF_DIR set and loadMode 1. A failed read is reported on standard
    // error but does not stop start-up, which still returns 0.
    if (surfDir && loadMode == 1) {
        if (surfRead(surfDir, "rc.tab", "homo.tab", getPDBDBG()))
            fprintf(stderr, "VANTIX Error Reading Phi/Psi Surfaces.\n");
    }
    // The engine's superposition reset and workspace growth take the place
    // of the molecule library's own for atom-coordinate restraints.
    energyInstallAcHooks();
    pdb3dReset();
    return 0;
}

// Runs the shutdown steps in table order, not reversed, and then frees the surfaces and the energy
// work space. Objects held by DynRegistry are not released here.
int dynDone() {
    for (const DynServiceRow *row = dynServiceList; row->name; row++)
        if (row->atDone) row->atDone();
    surfFree();
    energyFree();
    return 0;
}

int dynInitTcl(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    // Help returns before any mode is set or dynInit runs, so asking for it leaves the engine as
    // it was.
    if (args.has("-help")) {
        fprintf(stderr, "%s: Initialize the VANTIX System:\n", argv[0]);
        fputs(
            " -version     Report Version.\n"
            " -verb        Verbose Mode ON.\n"
            " -warn        Warning Messages ON (default).\n"
            " -nowarn      Warning Messages OFF.\n"
            " -dbg         Diagnostic Messages ON.\n"
            " -fast        Fast Initialization;\n"
            " -fullAtom    Full Atom Naming Conventions.\n"
            " -nofullAtom  Simple Naming Conventions (Default).\n"
            "              (Not all functions will be available).\n"
            " -uniqAtom    Unique Atom Naming Conventions,\n"
            "              for Multiple MODELs, etc.\n",
            stderr);
        return TCL_OK;
    }
    const bool version = args.has("-version");
    // The negative flag wins for each of these pairs, whatever the order of the words. Modes
    // without their flag go to the default, so every call sets all of them anew and keeps nothing
    // from an earlier one.
    const bool verb = args.has("-verb") && !args.has("-noverb");
    const bool dbg = args.has("-dbg");
    args.has("-warn");
    const bool warn = !args.has("-nowarn");
    const bool fast = args.has("-fast");
    const bool fullAtom = args.has("-fullAtom") && !args.has("-nofullAtom");
    const bool uniqAtom = args.has("-uniqAtom") && !args.has("-nouniqAtom");
    if (version) fprintf(stderr, " *** VANTIX System %s Rev %s ***\n", vantixVersion, vantixRevision);
    Tcl_SetVar(interp, "vantixVersion", vantixVersion, TCL_GLOBAL_ONLY);
    Tcl_SetVar(interp, "vantixRevision", vantixRevision, TCL_GLOBAL_ONLY);
    // The library modes are set before dynInit because it reads the debug setting through
    // getPDBDBG when it loads the surfaces.
    setPDBVerbose(verb, dbg);
    setPDBWarn(warn);
    setPDBAtomMode(fullAtom);
    setPDBUniqMode(uniqAtom);
    // Mode 2 differs from mode 1 only in skipping the surface tables.
    return dynInit(fast ? 2 : 1) ? TCL_ERROR : TCL_OK;
}

// ---------------------------------------------------------------- freeing

int dynDestroy(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    Tcl_ResetResult(interp);
    if (argc == 2 && !strcmp(argv[1], "-help")) {
        fprintf(stderr, "Deallocate the given objects:\n");
        fprintf(stderr, "%s obj1Ptr [-cs ... -dc] ...\n", argv[0]);
        return TCL_OK;
    }
    struct FlagKind {
        const char *flag;
        int kind;
    };
    static const FlagKind flagKinds[] = {
        {"-pdb", kindPdb},
        {"-dc", kindDc},
        {"-cs", kindCs},
        {"-ac", kindAc},
        {"-noe", kindNoe},
        {"-j", kindJ},
        {"-bond", kindBond},
        {"-angle", kindAngle},
        {"-uangle", kindUAngle},
        {"-torsion", kindTorsion},
        {"-improper", kindImproper},
    };
    // The kind stays in force until another known flag changes it. In "dynFree a -dc b c", a is
    // freed as a molecule, and b and c as coupling tables.
    int kind = kindPdb;
    std::string kept;
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        if (isFlag(word)) {
            for (const FlagKind &fk : flagKinds)
                if (!strcmp(word, fk.flag)) kind = fk.kind;
            // An unknown flag is passed over silently and leaves the current kind in force.
            continue;
        }
        DynRegistry &registry = DynRegistry::instance();
        switch (kind) {
        case kindPdb:
            // The find checks the type, which destroy does not: a coupling table's handle given
            // under "-pdb" stays alive. A word that names nothing is ignored without an error.
            if (registry.find<PdbMolecule>(word, DynObjType::molecule)) registry.destroy(word);
            break;
        case kindDc:
            // The record type does not matter here, as the pointer is only tested for null; the
            // DynObjType argument does the checking.
            if (registry.find<void>(word, DynObjType::dcTable)) registry.destroy(word);
            break;
        case kindCs:
            if (registry.find<void>(word, DynObjType::shiftTable)) registry.destroy(word);
            break;
        default:
            // These kinds stay allocated; their handles are handed back.
            kept += word;
            break;
        }
    }
    shell::setResult(interp, kept.c_str());
    return TCL_OK;
}

// ---------------------------------------------------------------- commands

namespace {

struct DynCmndEntry {
    const char *name;
    DynCmndProc proc;
    // Stored as intptr_t so that it fits in a ClientData pointer; procedures get the number back
    // by casting, and must not dereference it.
    intptr_t mode;
};

// One row per command, registered in this order. Several commands share a
// procedure; the mode word tells the variants apart.
// clang-format off
const DynCmndEntry dynCmndList[] = {
    {"dynInit",           dynInitTcl,   0},
    {"dynRead",           dynRead,      0},
    {"dynWrite",          dynWrite,     0},
    {"dynCreate",         dynNoOp,      0},
    {"dynGet",            dynNoOp,      0},
    {"dynSet",            dynSet,       0},
    {"dynCopy",           dynCopy,      0},
    {"dynStore",          dynStore,     1},
    {"dynRestore",        dynStore,     2},
    {"dynSelect",         dynSelect,    0},
    {"dynTransform",      dynTransform, 1},
    {"dynTranslate",      dynTransform, 2},
    {"dynRotate",         dynTransform, 3},
    {"dynEuler",          dynEuler,     0},
    {"dynGetInfo",        dynGetInfo,   0},
    {"dynSetInfo",        dynSetInfo,   0},
    {"dynGetDist",        dynGetDist,   0},
    {"dynGetAngle",       dynGetMetric, kindAngle},
    {"dynGetTorsion",     dynGetMetric, kindTorsion},
    {"dynGetPhiPsi",      dynGetPhiPsi, 3},
    {"dynSetPhiPsi",      dynSetPhiPsi, 3},
    {"dynGetPhi",         dynGetPhiPsi, 1},
    {"dynGetPsi",         dynGetPhiPsi, 2},
    {"dynGetAlpha",       dynGetAlpha,  0},
    {"dynGetKappa",       dynGetKappa,  0},
    {"dynGetOmega",       dynGetOmega,  0},
    {"dynSetOmega",       dynSetOmega,  0},
    {"dynGetChi",         dynGetChi,    0},
    {"dynSetChi",         dynSetChi,    0},
    {"dynGetNAAngles",    dynGetNAAngles, 0},
    {"dynGetCoord",       dynGetCoord,  0},
    {"dynSetCoord",       dynSetCoord,  0},
    {"dynGetAtomInfo",    dynGetCoord,  0},
    {"dynSetAtomInfo",    dynSetCoord,  0},
    {"dynGetPDBStr",      dynGetPDBStr, 0},
    {"dynSetTemperature", dynSet,       1},
    {"dynSetTempFactor",  dynSet,       17},
    {"dynSetAtomName",    dynSet,       14},
    {"dynSetResName",     dynSet,       15},
    {"dynSetChain",       dynSet,       10},
    {"dynSetSeg",         dynSet,       11},
    {"dynSetChainMode",   dynSet,       12},
    {"dynSetSegMode",     dynSet,       13},
    {"dynSetTensor",      dynSet,       16},
    {"dynSearch",         dynSearch,    0},
    {"dynUpdateAC",       dynUpdateAC,  0},
    {"dynEval",           dynSimulate,  0},
    {"dynSimulate",       dynSimulate,  0},
    {"dynEnergy",         dynEnergy,    0},
    {"dynDynamics",       dynDynamics,  0},
    {"dynAlign",          dynAlign,     1},
    {"dynHomology",       dynAlign,     2},
    {"dynRama",           dynAlign,     3},
    {"dynSurface",        dynSurface,   0},
    {"dynFree",           dynDestroy,   0},
    {"dynDestroy",        dynDestroy,   0},
    {nullptr,             nullptr,      0},
};
// clang-format on

}  // namespace

// Must run once per interpreter before scripts use the engine. It only creates commands and
// installs hooks; the start-up work of dynInit waits until that command is called.
int Tcl_dynAppInit(Tcl_Interp *interp) {
    // The shell's coordinate transform command lives with the engine's
    // transforms; the shell cannot link the engine, so it is created here.
    Tcl_CreateCommand(interp, "coordTransform", coordTransform, nullptr, nullptr);
    // Atom-coordinate tables superimpose through the engine from the first
    // command on, whether or not a script calls dynInit.
    energyInstallAcHooks();
    pcsInstallHooks();
    // The row with a null name ends the table, so new commands belong above it. Tcl_CreateCommand
    // replaces an existing command of the same name, so a repeated name would leave the later row
    // in force.
    for (const DynCmndEntry *row = dynCmndList; row->name; row++)
        Tcl_CreateCommand(interp, row->name, row->proc, reinterpret_cast<ClientData>(row->mode), nullptr);
    return TCL_OK;
}

}  // namespace vl
