// Reading and writing engine objects: dynRead makes molecules and restraint
// tables from files and maps them onto a source molecule; dynWrite writes
// one object back out in its text format.
#include <strings.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "molecule/ac.h"
#include "molecule/cs.h"
#include "molecule/dist.h"
#include "molecule/element.h"
#include "molecule/hbond.h"
#include "molecule/jcoup.h"
#include "molecule/radgyr.h"
#include "molecule/torsion.h"
#include "structure/dipolarcmd.h"
#include "structure/dynio.h"
#include "structure/pcs.h"
#include "structure/vantix.h"

namespace vl {

namespace {

// The kind flags of dynRead in lookup order; the last one present wins.
// clang-format off
const struct { const char *flag; int kind; } readKindFlags[] = {
    {"-gmc", kindGmc},        {"-gdb", kindGdb},         {"-dc", kindDc},
    {"-cs", kindCs},          {"-pcs", kindPcs},         {"-j", kindJ},
    {"-dist", kindDist},      {"-hms", kindHms},         {"-ds", kindDs},
    {"-ac", kindAc},          {"-noe", kindNoe},         {"-atom", kindAtom},
    {"-bond", kindBond},      {"-vdwex", kindVdwEx},     {"-hbond", kindHBond},
    {"-radGyr", kindRadGyr},  {"-angle", kindAngle},     {"-uangle", kindUAngle},
    {"-torsion", kindTorsion}, {"-improper", kindImproper}, {"-dt", kindDt},
    {"-dtg", kindDtg},        {"-dcList", kindDc},
};
// clang-format on

int noeRecordFree(NoeTable *noe) {
    // The distance table belongs to the NOE record. Its pointer is saved before noeTabFree so that
    // the steps after it need not read the record's fields. The table was allocated with
    // make_unique and released in dynRead, hence the delete after its contents are freed; the
    // record itself is left to whoever holds it.
    DistTable *dist = noe->table;
    noeTabFree(noe);
    if (dist) {
        distTabFree(dist);
        delete dist;
    }
    return 0;
}

// The text goes to stderr and the command still succeeds, with nothing in the Tcl result. With
// withSelection set, a made-up two-word command line is passed to getPDBSelectArgs, so that its
// own handling of -help runs on a throwaway selection.
int readUsage(const char *name, bool withSelection) {
    fprintf(stderr, "%s: Read a file of the given format.\n", name);
    fputs(
        "Returns a pointer to the file contents.\n"
        " -in  {inName}        Input Name or List.\n"
        " -dyn                 Add Dynamics Info (PDB Only).\n"
        " -prefix str          Verbose Mode Prefix Text.\n"
        " -verb                Verbose Mode ON.\n"
        "Input Format Types:\n"
        " -pdb               PDB Format (Default).\n"
        " -gmc               GMC Format.\n"
        " -gdb               GDB Database Format.\n"
        " -dc                Dipolar Couplings.\n"
        " -dcList            Dipolar Coupling Table List.\n"
        " -cs                Chemical Shifts.\n"
        " -pcs               Pseudo-Contact Shifts.\n"
        " -j                 J-Couplings.\n"
        " -dist              Generic Distances.\n"
        " -noe               NOE Distances.\n"
        " -ds                Pairwise Symmetry Distances.\n"
        " -ac                Atom Coord Constraints.\n"
        " -atom              Atom Parameters.\n"
        " -bond              Atomic Bonds.\n"
        " -vdwex             VDW Exclusions.\n"
        " -vdwexSeg          Exclude Inter-Segment VDW Terms.\n"
        " -hbond             Hydrogen Bonds.\n"
        " -radGyr            Radius of Gyration.\n"
        " -angle             Angles.\n"
        " -torsion           Torsion Angles.\n"
        " -improper          Torsion Angles.\n"
        " -dt                QUERTHAL Torsion restraints. \n"
        " -dtg torTabSrc     QUERTHAL Torsion Gaussians. \n"
        " -auto              Auto Mode.\n"
        " -null              Null Argument.\n"
        "Special Chemical Shift Options:\n"
        " -csWList wList     AtomName/Weight Pairs.\n"
        " -csSrc   csSrc     Known Chemical Shifts of PDB.\n"
        "Special DC Options:\n"
        " -keepDI     Keep Existing DI Values.\n"
        " -nokeepDI   Replace Existing DI Values (Default).\n"
        " -daScale    Scale Forces of Multiple Tensors (Default).\n"
        " -nodaScale  No Scaling of Forces.\n",
        stderr);
    if (withSelection) {
        const char *help[] = {"dynRead", "-help"};
        PdbSelection sel;
        pdbSelectNull(&sel);
        getPDBSelectArgs(2, help, &sel);
    }
    return TCL_OK;
}

// Only prints and yields TCL_ERROR, so that a caller can fail in a single return; the caller must
// free its half-read table before calling it.
int failRead(const char *name, const char *what) {
    fprintf(stderr, "VANTIX(%s) Error %s.\n", name, what);
    return TCL_ERROR;
}

// Makes, reads, reports and maps one table of a plain kind: every kind
// follows the same steps with its own functions.
template <class T, class Read, class Report, class Map>
int plainTable(DynReadRequest &rq, DynObjType type, int (*null)(T *), int (*freeFn)(T *), Read read, Report report,
               Map map) {
    // The unique_ptr owns only the struct; what the struct points to is released by freeFn. The
    // null function must run before the reader, because a failed read is followed by freeFn, which
    // needs fields in a known state.
    auto table = std::make_unique<T>();
    null(table.get());
    if (read(table.get())) {
        freeFn(table.get());
        return failRead(rq.args.name(), rq.kind == kindDt ? "reading input. " : "reading input");
    }
    // The report comes before mapping, so it shows the table as the reader left it.
    if (rq.verbose) report(*table);
    // Mapping has to come before the handover below, since the move leaves table empty.
    map(table.get());
    // Ownership passes to the object registry together with the function that frees the contents.
    // The handle that comes back is left in rq.result, from where dynRead passes it to the script.
    rq.result = dynAdopt(type, rq.kind, std::move(table), freeFn);
    return TCL_OK;
}

}  // namespace

namespace {

// Each case supplies the table type and its null, free, read, report and map steps to plainTable,
// which sets their order. The lambdas capture locals by reference, which works because plainTable
// calls them before this function returns and keeps none of them.
int readPlainKind(DynReadRequest &rq, const char *name) {
    PdbMolecule *src = rq.source;
    // The offset and the activation flag reach only the mappers of J couplings, kindDist and
    // kindHms pairs, coordinates, angles and torsions; for the other kinds handled here, -aOff has
    // no effect.
    const int off = rq.offset, act = 1, kind = rq.kind;
    // The arguments are fixed as name, row count, low and high, so each format passed in must hold
    // one %s and then three %d, in that order.
    auto say = [&](const char *format, int rows, int lo, int hi) { fprintf(stderr, format, name, rows, lo, hi); };
    // Adds a second, indented line to a report whose first line say has already printed.
    auto sayMax = [&](const char *what, int perID, int perGroup) {
        fprintf(stderr, "           ");
        fprintf(stderr, " %s Max Count Per ID: %d Max Count Per Group: %d\n", what, perID, perGroup);
    };
    switch (kind) {
    case kindAtom:
        return plainTable<ElementTable>(
            rq, DynObjType::elementTable, elementTabNull, elementTabFree,
            [&](ElementTable *t) { return readElement(name, t, kindAtom); },
            [&](const ElementTable &t) { say("%s, %d Atoms, ID %d to %d.\n", t.rowCount, t.firstID, t.lastID); },
            [&](ElementTable *t) { mapElementInfo(src, t); });
    case kindJ:
        return plainTable<JTable>(
            rq, DynObjType::jTable, jTabNull, jTabFree, [&](JTable *t) { return readJCoup(name, t); },
            [&](const JTable &t) { say("%s, %d J couplings, ID %d to %d.\n", t.rowCount, t.firstID, t.lastID); },
            [&](JTable *t) { mapJInfo(src, t, off, act); });
    case kindDist:
    case kindHms:
    case kindBond:
    case kindVdwEx: {
        // The four kinds share one table type and one reader, which is told the kind; they part
        // only in the wording of the report and in the mapper chosen below.
        const char *line =
            kind == kindDist || kind == kindHms ? "%s, %d Pairs, ID %d to %d.\n" : "%s, %d Distances, ID %d to %d.\n";
        return plainTable<DistTable>(
            rq, DynObjType::distTable, distTabNull, distTabFree, [&](DistTable *t) { return readDist(name, t, kind); },
            [&](const DistTable &t) { say(line, t.rowCount, t.firstID, t.lastID); },
            [&](DistTable *t) {
                if (kind == kindBond)
                    mapBondInfo(src, t);
                else if (kind == kindVdwEx) {
                    mapVDWExclInfo(src, t);
                    rq.args.has("-novdwexSeg");
                    // This works on the molecule as a whole and not on the table, so it comes
                    // after the listed pairs have been mapped and only when asked for.
                    if (rq.args.has("-vdwexSeg")) mapVDWExclSeg(src);
                } else
                    mapDistInfo(src, t, off, act);
            });
    }
    case kindHBond:
        return plainTable<HBondTable>(
            rq, DynObjType::hBondTable, hBondTabNull, hBondTabFree, [&](HBondTable *t) { return readHBond(name, t); },
            [&](const HBondTable &t) { say("%s, %d H-Bonds ID %d to %d.\n", t.rowCount, t.firstID, t.lastID); },
            [&](HBondTable *t) { mapHBondInfo(src, t); });
    case kindDs:
        return plainTable<DsTable>(
            rq, DynObjType::dsTable, dsTabNull, dsTabFree, [&](DsTable *t) { return readDS(name, t, kindDs); },
            [&](const DsTable &t) { say("%s, %d Distances, ID %d to %d.\n", t.rowCount, t.firstID, t.lastID); },
            [&](DsTable *t) { mapDSInfo(src, t); });
    case kindAc:
        return plainTable<AcTable>(
            rq, DynObjType::acTable, acTabNull, acTabFree, [&](AcTable *t) { return readAC(name, t, kindAc); },
            [&](const AcTable &t) {
                say("%s, %d Coords, ID %d to %d.\n", t.rowCount, t.firstID, t.lastID);
                sayMax("Coord", t.maxPerID, t.maxPerGroup);
            },
            [&](AcTable *t) { mapACInfo(src, t, off, act); });
    case kindAngle:
    case kindUAngle:
        // The kind is passed to the reader and is stored with the handle, which keeps kindAngle
        // and kindUAngle distinct although they share a table type.
        return plainTable<AngleTable>(
            rq, DynObjType::angleTable, angleTabNull, angleTabFree,
            [&](AngleTable *t) { return readAngle(name, t, kind); },
            [&](const AngleTable &t) { say("%s, %d Angles, ID %d to %d.\n", t.rowCount, t.firstID, t.lastID); },
            [&](AngleTable *t) { mapAngleInfo(src, t, off, act); });
    case kindTorsion:
    case kindImproper:
        // Both kinds use the same table, report and mapper; just the kind given to the reader and
        // to the registry differs.
        return plainTable<TorsionTable>(
            rq, DynObjType::torsionTable, torsionTabNull, torsionTabFree,
            [&](TorsionTable *t) { return readTorsion(name, t, kind); },
            [&](const TorsionTable &t) {
                say("%s, %d Torsions, ID %d to %d:\n", t.rowCount, t.firstID, t.lastID);
                sayMax("Torsion", t.maxPerID, t.maxPerGroup);
            },
            [&](TorsionTable *t) { mapTorsionInfo(src, t, off, act); });
    case kindRadGyr:
        return plainTable<RadGyrTable>(
            rq, DynObjType::radGyrTable, radGyrTabNull, radGyrTabFree,
            [&](RadGyrTable *t) { return readRadGyr(name, t); },
            [&](const RadGyrTable &t) { say("%s, %d Atoms, Segments %d to %d.\n", t.rowCount, t.firstID, t.lastID); },
            [&](RadGyrTable *t) { mapRadGyrInfo(src, t); });
    case kindDtg: {
        // The value of -dtg is the handle of a torsion table already in memory, while the file to
        // read still comes from -in. The Gaussians are mapped onto that table and not onto the
        // source molecule. If the handle finds nothing, the new table is still read and adopted,
        // but stays unmapped.
        DtTable *dt = dynFind<DtTable>(rq.args.value("-dtg"), DynObjType::dtTable);
        return plainTable<DtgTable>(
            rq, DynObjType::dtgTable, dtgTabNull, dtgTabFree, [&](DtgTable *t) { return readDTG(name, t); },
            [&](const DtgTable &t) {
                say("%s, %d QUERTHAL Torsion Gaussians, ID %d to %d.\n", t.rowCount, t.firstID, t.lastID);
            },
            [&](DtgTable *t) {
                if (dt) mapDTGInfo(dt, t);
            });
    }
    case kindDt:
        return plainTable<DtTable>(
            rq, DynObjType::dtTable, dtTabNull, dtTabFree, [&](DtTable *t) { return readDT(name, t, kindDt); },
            [&](const DtTable &t) { say("%s, %d QUERTHAL Torsions, ID %d to %d.\n", t.rowCount, t.firstID, t.lastID); },
            [&](DtTable *t) { mapDTInfo(src, t); });
    // The shift and NOE kinds arrive here after dynRead has built their tables and set rq.result;
    // returning TCL_OK lets that handle through. Without these cases they would fall to the
    // default and print an error after a successful read.
    case kindGmc:
    case kindGdb:
    case kindCs:
    case kindPcs:
    case kindNoe:
    case kindPdb: return TCL_OK;
    // An unhandled kind, such as kindAuto when no table flag came with -auto, prints a message but
    // does not raise a Tcl error; no handle is added to rq.result.
    default: fprintf(stderr, "VANTIX(%s) Error: unknown file type.\n", rq.args.name()); return TCL_OK;
    }
}

}  // namespace

// Readers of the dipolar-coupling and pseudo-contact-shift kinds; each row
// is filled by the dipolar half of the engine. A null reader makes the kind
// report itself as not built.
// clang-format off
const DynKindReader dynKindReaderList[] = {
    {kindDc,  dynReadDC},  // coupling tables and lists (readDC, mapDCInfo)
    {0,         nullptr},
};
// Mapping of the paramagnetic centres of a shift table.
int (*dynMapPCSHook)(PdbMolecule *molecule, ShiftTable *table) = mapPCSInfo;
// clang-format on

int dynRead(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    // The flags settle the kind first, then the file names and the source molecule are collected
    // in rq, and the switch does the reading. Molecules and dipolar tables return from inside the
    // switch; shift and NOE tables break out of it and leave through the common end, where the
    // remaining kinds are read.
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    PdbSelection sel;
    pdbSelectNull(&sel);

    // Any flag in readKindFlags beats -pdb and -auto, and the table's order decides, not the
    // command line's. Both "-noe -dist" and "-dist -noe" give kindNoe, because its entry comes
    // later.
    int kind = kindPdb;
    if (args.has("-pdb")) kind = kindPdb;
    if (args.has("-auto") && !args.has("-pdb")) kind = kindAuto;
    for (const auto &kf : readKindFlags)
        if (args.has(kf.flag)) kind = kf.kind;
    // Answered before any file is opened or source looked up; adding -pdb appends the help on atom
    // selection.
    if (args.has("-help")) return readUsage(argv[0], args.has("-pdb"));

    // The fields are filled by position, so this line must follow the order of the struct's
    // declaration. Names, source, offset and prefix are completed below.
    DynReadRequest rq{args, kind, {}, nullptr, 0, args.verbLevel(), "", {}, false};
    // A plain -list counts only for dipolar tables, whereas -dcList implies both the kind and the
    // list form.
    rq.listFlag = args.has("-dcList") || (args.has("-list") && kind == kindDc);
    intArgD(argc, argv, "-aOff", &rq.offset);
    if (const char *prefix = args.value("-prefix")) rq.prefix = prefix;
    args.has("-null");
    if (const char *in = args.value("-in")) {
        int count = 0;
        // The value is split as a list and copied into rq.names. One name means a plain file; two
        // names, or none because the split failed or the list was empty, switch on the list form.
        char **names = sListArg(argc, argv, "-in", &count);
        for (int i = 0; names && i < count; i++) rq.names.emplace_back(names[i]);
        if (rq.names.size() != 1) rq.listFlag = true;
        (void)in;
    }
    // The readers called with name see only the first entry; the full list travels in rq for the
    // dipolar reader. Without -in the name is empty.
    const std::string name = rq.names.empty() ? std::string() : rq.names.front();
    // May be null when there is no source molecule. The PDB case then makes a new molecule, and
    // the table mappers receive the null pointer as it is.
    rq.source = dynGetFirstPDB(args);
    PdbMolecule *src = rq.source;
    const char *const n0 = argv[0];
    const int activate = 1;

    switch (kind) {
    case kindPdb: {
        auto mol = std::make_unique<PdbMolecule>();
        pdbNull(mol.get());
        // The selection must be filled before readPDB, which takes it as an argument; the
        // selection options are parsed for this kind alone.
        getPDBSelectArgs(argc, argv, &sel);
        // A nonzero return means failure. pdbFree then releases the contents, and the unique_ptr
        // releases the struct itself.
        if (readPDB(name.c_str(), mol.get(), &sel)) {
            pdbFree(mol.get());
            return failRead(n0, "reading input");
        }
        if (rq.verbose) {
            int het = 0;
            // The comparison adds 1 for any nonzero mark, so marks of 0, 1 and 5 count as two.
            for (int i = 0; i < mol->atomCount; i++) het += mol->atoms[i].hetatm != 0;
            fprintf(stderr, "%s ATOMs: %d Residues: %d HETATMs: %d", name.c_str(), mol->atomCount, mol->resCount, het);
            fprintf(stderr, " Chains: %d Segments: %d\n", mol->chainCount, mol->segCount);
        }
        // A plain pointer is kept because mol is empty after the handover to dynAdopt, yet the
        // shift mapping further down still needs the molecule.
        PdbMolecule *target = mol.get();
        std::string handle;
        const bool dyn = args.has("-dyn");
        // Without a source, the molecule just read becomes a new object with its own handle. Its
        // phi and psi angles are worked out first, over the whole residue range.
        if (!src) {
            updatePhiPsi(mol.get(), mol->firstRes, mol->lastRes);
            if (dyn) {
                // The dynamics info has to be allocated before updateVDWFromPDB runs on the new
                // molecule. The molecule is not adopted yet, so a failure here must free it
                // directly.
                if (dynAllocInfo(mol.get())) {
                    pdbFree(mol.get());
                    return failRead(n0, "allocating info structure");
                }
                updateVDWFromPDB(mol.get());
            }
            handle = dynAdopt(DynObjType::molecule, kindPdb, std::move(mol), pdbFree);
        } else {
            // A refused copy (different atom or residue count) leaves the
            // source molecule as it was and has printed its own error.
            pdbCopy(src, mol.get());
            // The molecule that was read served only as input to the copy, so its contents are
            // freed and no new handle is made. From here on target is the source.
            pdbFree(mol.get());
            target = src;
            updatePhiPsi(src, src->firstRes, src->lastRes);
            // Dynamics data is refreshed only if the source already has vdwCoords; unlike the
            // branch for a new molecule, nothing is allocated here.
            if (dyn && src->vdwCoords) updateVDWFromPDB(src);
            char text[32];
            // A fallback for when the value cannot be split below: at most 31 characters of -src
            // as given. Normally the first token replaces it, so -src {m1 m2} returns m1.
            snprintf(text, sizeof text, "%s", args.value("-src"));
            handle = text;
            // The handle of the first source molecule as the script gave it.
            int count = 0;
            char **tokens = sListArg(argc, argv, "-src", &count);
            if (tokens && count > 0) handle = tokens[0];
        }
        // Runs for a new molecule and for an updated source alike. An empty value or a handle that
        // finds no shift table is passed over without an error.
        if (const char *csSrc = args.value("-csSrc"); csSrc && *csSrc)
            if (ShiftTable *cs = dynFind<ShiftTable>(csSrc, DynObjType::shiftTable)) mapCS2PDB(target, cs, 1);
        // The handle is a local string, so Tcl has to copy it before this block ends.
        Tcl_SetResult(interp, const_cast<char *>(handle.c_str()), TCL_VOLATILE);
        return TCL_OK;
    }
    case kindGmc:
    case kindGdb: return TCL_OK;
    case kindDc:
        // The list ends at the entry whose kind is zero. An entry with a null reader is skipped,
        // so the loop runs out and the message below is printed.
        for (const DynKindReader *row = dynKindReaderList; row->kind; row++)
            if (row->kind == kind && row->read) {
                args.has("-keepDI");
                args.has("-nokeepDI");
                args.has("-daScale");
                args.has("-nodaScale");
                const int status = row->read(rq);
                // Set whatever the status, so the caller gets what the reader left in rq.result on
                // failure too.
                Tcl_SetResult(interp, const_cast<char *>(rq.result.c_str()), TCL_VOLATILE);
                return status;
            }
        fprintf(stderr, "VANTIX(%s) Error: unknown file type.\n", n0);
        return TCL_OK;
    case kindCs:
    case kindPcs: {
        // Shift tables do not go through plainTable, because optional weights and a second mapping
        // come between the read and the handover.
        auto table = std::make_unique<ShiftTable>();
        csTabNull(table.get());
        if (readCS(name.c_str(), table.get())) {
            csTabFree(table.get());
            return failRead(n0, "reading input");
        }
        if (rq.verbose)
            fprintf(stderr, "%s, %d Shifts, Residues %d to %d.\n", name.c_str(), table->rowCount, table->firstRes,
                    table->lastRes);
        // The word None, in any case, is the same as leaving the option out. Weights are set
        // before the mapping calls, which therefore see the changed table.
        if (const char *w = args.value("-csWList"); w && strcasecmp(w, "None") != 0) {
            int count = 0;
            char **list = sListArg(argc, argv, "-csWList", &count);
            // A list that cannot be split changes no weights and counts as 0; the read goes on.
            const int changed = list ? setCSTabW(table.get(), list, count) : 0;
            if (rq.verbose) fprintf(stderr, "Set Weights for %d Shifts.\n", changed);
        }
        mapCSResInfo(src, table.get(), rq.offset);
        // Called for kindCs as well as kindPcs, after the residues have been mapped. A null hook
        // skips the step.
        if (dynMapPCSHook) dynMapPCSHook(src, table.get());
        // Both shift kinds are adopted under the same object type; the kind passed along is what
        // tells them apart.
        rq.result = dynAdopt(DynObjType::shiftTable, kind, std::move(table), csTabFree);
        break;
    }
    case kindNoe: {
        // An NOE table is built in two layers: a distance table is read and mapped first, then a
        // record is made that owns it and adds the NOE information.
        auto dist = std::make_unique<DistTable>();
        distTabNull(dist.get());
        if (readDist(name.c_str(), dist.get(), kindNoe)) {
            distTabFree(dist.get());
            return failRead(n0, "reading input");
        }
        mapDistInfo(src, dist.get(), rq.offset, activate);
        auto noe = std::make_unique<NoeTable>();
        noeTabNull(noe.get());
        // Must follow noeTabNull, which would otherwise clear the pointer. After release the
        // unique_ptr no longer guards the distance table, so every later exit has to go through
        // noeRecordFree.
        noe->table = dist.release();
        if (createNOEInfo(noe.get())) {
            noeRecordFree(noe.get());
            return failRead(n0, "creating NOE info");
        }
        if (rq.verbose) {
            const DistTable *t = noe->table;
            fprintf(stderr, "%s, %d Distances, %d Complex NOEs, ID %d to %d.\n", name.c_str(), t->rowCount, noe->count,
                    t->firstID, t->lastID);
            fprintf(stderr, "           ");
            fprintf(stderr, " Distance Max Count Per ID: %d Max Count Per Group: %d\n", t->maxPerID, t->maxPerGroup);
            // The detailed listing needs a verbosity of 2 or more; level 1 stops at the summary.
            if (rq.verbose >= 2) showNOEInfo(noe.get());
        }
        // The registry is given noeRecordFree and not noeTabFree, so that the distance table goes
        // when the record does.
        rq.result = dynAdopt(DynObjType::noeTable, kind, std::move(noe), noeRecordFree);
        break;
    }
    default: break;
    }
    // Shift and NOE tables are already adopted at this point and pass through unchanged; the plain
    // kinds are read here.
    const int status = readPlainKind(rq, name.c_str());
    Tcl_SetResult(interp, const_cast<char *>(rq.result.c_str()), TCL_VOLATILE);
    return status;
}

// Writers of the coupling and shift-centre kinds (writeDC, writePCS),
// filled by the dipolar half of the engine; a null writer writes nothing.
// clang-format off
const DynKindWriter dynKindWriterList[] = {
    {kindDc,  dynWriteDC},  // coupling table (writeDC)
    {kindPcs, dynWritePCS},  // pseudo-contact shift report (writePCS)
    {0,         nullptr},
};
// clang-format on

namespace {

int writeUsage(const char *name) {
    fprintf(stderr, "%s: Write a file of the given format.\n", name);
    fputs(
        " -src  ptrVal  [None]     Source of Data to Write.\n"
        " -out  outName [stdout]   Output Name.\n"
        " -rem  remTxt             Remark Text.\n"
        " -verb                    Verbose Output ON.\n"
        "Output Data Types:\n"
        " -pdb         PDB Data.\n"
        " -dc          Dipolar Couplings.\n"
        " -cs          Chemical Shifts.\n"
        " -pcs         Pseudo-Contact Shifts.\n"
        " -bond        Bond Distances.\n"
        " -noe         NOE Distances.\n"
        " -hbond       H-Bonds.\n"
        " -torsion     Torsions.\n"
        " -improper    Imporoper Torsions.\n"
        " -angle       Angles.\n"
        " -j           J Couplings.\n"
        " -ac          AC Coords.\n"
        "Special DC Output Options:\n"
        " -mirror      Report All Mirror Image Euler Solutions.\n"
        "Special PDB Output Options:\n"
        " -renumber    Renumber Atom IDs on Output.\n"
        " -off off     Offset for Atom IDs.\n"
        " -noend       Do Not Write END Record.\n",
        stderr);
    return TCL_OK;
}

}  // namespace

// The flags pick one kind and one handle, and the switch calls a single writer. The lookups in the
// switch leave status at 0 when the handle finds nothing, so such a call writes nothing and still
// returns TCL_OK. No Tcl result is set on success.
int dynWrite(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) return writeUsage(argv[0]);

    const char *out = args.value("-out");
    // Writers get a non-null name even without -out, whereas a missing -rem is passed on as a null
    // remark.
    if (!out) out = "";
    const char *remark = args.value("-rem");
    const int verbose = args.verbLevel();
    args.has("-end");
    // The END record is written unless -noend is given.
    const int endFlag = args.has("-noend") ? 0 : 1;
    const bool renumber = args.has("-renumber");
    int offset = 0;
    intArgD(argc, argv, "-off", &offset);
    const bool canon = args.has("-canon");
    // When both flags are present, -nomirror wins.
    const int mirror = args.has("-mirror") && !args.has("-nomirror");
    PdbMolecule *mol = dynGetFirstPDB(args);

    // The last table flag present chooses the kind; pairs of flags share
    // one handle (the later flag's value).
    // clang-format off
    const struct { const char *flag; int kind; } writeKindFlags[] = {
        {"-dc", kindDc},           {"-cs", kindCs},       {"-pcs", kindPcs},
        {"-j", kindJ},             {"-ac", kindAc},       {"-angle", kindAngle},
        {"-uangle", kindUAngle},   {"-improper", kindImproper}, {"-torsion", kindTorsion},
        {"-bond", kindBond},       {"-noe", kindNoe},
    };
    // clang-format on
    int kind = 0;
    const char *handle = nullptr;
    // Kind and handle are replaced together, so they come from the same flag. With "-torsion t1
    // -improper t2" the choice is kindTorsion and t1, because -torsion is later in the table.
    for (const auto &kf : writeKindFlags)
        if (args.has(kf.flag)) {
            kind = kf.kind;
            handle = args.value(kf.flag);
        }
    // Consulted only when no table flag was found: -gdb goes before -gmc, and a molecule is the
    // default.
    if (!kind) kind = args.has("-gdb") ? kindGdb : args.has("-gmc") ? kindGmc : kindPdb;
    // Checked last, so -hbond overrides any kind chosen above, along with its handle.
    if (args.has("-hbond")) {
        kind = kindHBond;
        handle = args.value("-hbond");
    }

    int status = 0;
    switch (kind) {
    case kindPdb:
        // Changes the atom numbers in the molecule in memory, not just in the file, so later
        // commands see the new ones. The offset from -off has no other use here.
        if (mol && renumber) pdbRenumberAtoms(mol, offset);
        status = writePDB(out, mol, nullptr, endFlag, remark);
        break;
    case kindDc:
    case kindPcs:
        // The handle is passed on as text, so these writers look up their own object. They are
        // also the ones that receive mirror.
        for (const DynKindWriter *row = dynKindWriterList; row->kind; row++)
            if (row->kind == kind && row->write) status = row->write(handle, out, remark, mirror, verbose);
        break;
    case kindCs:
        // Of the writers called here, only writeCS receives the -canon choice.
        if (auto *t = dynFind<ShiftTable>(handle, DynObjType::shiftTable))
            status = writeCS(out, t, remark, canon, verbose);
        break;
    case kindJ:
        if (auto *t = dynFind<JTable>(handle, DynObjType::jTable)) status = writeJCoup(out, t, remark, verbose);
        break;
    case kindAc:
        if (auto *t = dynFind<AcTable>(handle, DynObjType::acTable)) status = writeAC(out, t, remark, verbose);
        break;
    case kindAngle:
    case kindUAngle:
        if (auto *t = dynFind<AngleTable>(handle, DynObjType::angleTable)) status = writeAngle(out, t, remark, verbose);
        break;
    case kindTorsion:
    case kindImproper:
        if (auto *t = dynFind<TorsionTable>(handle, DynObjType::torsionTable))
            status = writeTorsion(out, t, remark, verbose);
        break;
    case kindBond:
        // Bonds are kept in the general distance table, so the distance writer serves them.
        if (auto *t = dynFind<DistTable>(handle, DynObjType::distTable)) status = writeDist(out, t, remark, verbose);
        break;
    case kindNoe:
        if (auto *t = dynFind<NoeTable>(handle, DynObjType::noeTable)) status = writeNOE(out, t, remark, verbose);
        break;
    case kindHBond:
        if (auto *t = dynFind<HBondTable>(handle, DynObjType::hBondTable)) status = writeHBond(out, t, remark, verbose);
        break;
    default: break;
    }
    // A nonzero status from the chosen writer becomes a Tcl error; the message goes to stderr and
    // the Tcl result is not filled with it.
    if (status) {
        fprintf(stderr, "VANTIX(%s) Error writing output.\n", argv[0]);
        return TCL_ERROR;
    }
    return TCL_OK;
}

}  // namespace vl
