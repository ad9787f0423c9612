// The structure engine's command set: the object kinds, the registry of live
// engine objects behind the handle texts that scripts hold, the command
// table that the shell registers, and the conventions every dyn command
// shares (flags, verbosity, source molecules, messages).
#pragma once

#include <tcl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl {

// The kind codes of engine objects are the molecule library's
// StructInputKind; "-auto" chooses none.
constexpr int kindAuto = -1;

// The record type behind a handle. Several kinds share one record type
// (the distance kinds, the shift kinds, the angle and torsion pairs), so
// commands resolve by record type.
enum class DynObjType : int {
    molecule,
    elementTable,
    dcTable,
    dcTableList,
    shiftTable,
    jTable,
    distTable,
    noeTable,
    hBondTable,
    dsTable,
    acTable,
    angleTable,
    torsionTable,
    radGyrTable,
    dtgTable,
    dtTable,
    fragmentSearch,
};

// Engine version texts, also written in the molecule writer's REMARK line.
inline constexpr const char *vantixVersion = "7.2";
inline constexpr const char *vantixRevision = "2013.047.09.17";

// The registry of live engine objects. An object is owned here from the
// command that makes it until dynDestroy; scripts hold only its handle
// text. A text from a script is never turned into a pointer by itself: it
// names an object only while the registry holds a live object of the
// asked type under that number.
class DynRegistry {
public:
    // Takes ownership of a record allocated with new; `release` frees its
    // contents and the record. Returns the handle text.
    template <class T>
    std::string adopt(DynObjType type, int kind, std::unique_ptr<T> record, int (*freeContents)(T *)) {
        T *raw = record.release();
        return adoptRaw(type, kind, raw, [raw, freeContents]() {
            if (freeContents) freeContents(raw);
            delete raw;
        });
    }

    // The live object of that type under the handle text, or null.
    template <class T>
    T *find(const char *handle, DynObjType type) const {
        return static_cast<T *>(findRaw(handle, type));
    }
    // Kind code of the live object under the handle (0 when none).
    int kindOf(const char *handle) const;
    // Frees the object under the handle; false when it names none.
    bool destroy(const char *handle);
    int liveCount() const;

    static DynRegistry &instance();

private:
    struct Entry;
    std::string adoptRaw(DynObjType type, int kind, void *record, std::function<void()> release);
    void *findRaw(const char *handle, DynObjType type) const;
    std::vector<std::unique_ptr<Entry>> entries_;
};

// Shorthands on the process's registry.
template <class T>
T *dynFind(const char *handle, DynObjType type) {
    return DynRegistry::instance().find<T>(handle, type);
}
template <class T>
std::string dynAdopt(DynObjType type, int kind, std::unique_ptr<T> record, int (*freeContents)(T *)) {
    return DynRegistry::instance().adopt(type, kind, std::move(record), freeContents);
}

// Registers every engine command with the interpreter; 0.
int Tcl_dynAppInit(Tcl_Interp *interp);

// Engine start-up (loadMode 1 full, 2 fast: no surfaces) and shutdown.
int dynInit(int loadMode);
int dynDone();

// The words of one engine command in the argument library's form, with
// the shared conventions of the family.
struct DynArgs {
    int argc;
    const char *const *argv;
    const char *name() const { return argv[0]; }
    bool has(const char *flag) const;
    // "-verb" [level] then "-noverb": 0, 1 or the given level.
    int verbLevel() const;
    // A flag's value word, or null.
    const char *value(const char *flag) const;
};

// Appends printf-formatted text (at most 1023 characters) to a result.
void appendF(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The molecules named by "-src" (possibly several handles in one word or
// in the words up to the next flag); the first, or null.
int dynGetPDBArg(const DynArgs &args, std::vector<PdbMolecule *> &molecules);
PdbMolecule *dynGetFirstPDB(const DynArgs &args);

// Command procedures (string-argument form; the mode word of the command
// table row arrives as client data).
using DynCmndProc = int (*)(ClientData, Tcl_Interp *, int, const char **);
int dynInitTcl(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynRead(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynWrite(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynDestroy(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetDist(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetMetric(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetPhiPsi(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynSetPhiPsi(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetAlpha(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetKappa(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetOmega(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynSetOmega(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetChi(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynSetChi(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetNAAngles(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetCoord(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynSetCoord(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynTransform(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
// The shell's coordinate transform command: composes onto the current
// transform without moving atoms.
int coordTransform(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
// Reads 9 (upper-left 3x3) or 16 numbers of a text into the matrix; the
// count read, or 0 (nothing changed) for any other count.
int getMatrix4x4(Matrix4x4 *matrix, const char *text);
int dynEuler(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynNoOp(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynSelect(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynCopy(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynStore(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetPDBStr(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynSet(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynGetInfo(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
// The "-dc" mode of dynGetInfo: the rows of a coupling table.
int dynGetInfoDC(Tcl_Interp *interp, const DynArgs &args, PdbMolecule *molecule);
int dynSetInfo(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynUpdateAC(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynSimulate(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynEnergy(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynDynamics(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);
int dynAlign(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);

// Start-up and shutdown steps that other parts of the engine supply (the
// dipolar fitting buffers among them); each row runs at dynInit and
// dynDone in table order.
struct DynServiceRow {
    const char *name;
    int (*atInit)();
    int (*atDone)();
};
extern const DynServiceRow dynServiceList[];

}  // namespace vl
