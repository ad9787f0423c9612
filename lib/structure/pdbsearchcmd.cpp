// The fragment search command: its settings, the result table and the
// dynSearch modes (init, scan, save, free).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/cmndargs.h"
#include "structure/pdbsearch.h"
#include "structure/vantix.h"
#include "tcl/tclcmd.h"

namespace vl {

namespace {

// The flag is padded to 12 columns so that the texts line up under each heading.
void usageLine(const char *flag, const char *text) { fprintf(stderr, " %-12s %s\n", flag, text); }

// Help goes to stderr and leaves the Tcl result empty for the caller.
void searchUsage(const char *name) {
    fprintf(stderr, "%s: NMR Homology Search.\n", name);
    struct Line {
        const char *flag, *text;
    };
    // Nothing ties this table to the parsing in pdbSearchArgs, so a new flag or a changed default
    // has to be entered in both places.
    const struct {
        const char *heading;
        std::vector<Line> lines;
    } groups[] = {
        {"PDB Search Target:\n",
         {{"-src", "Target PDB."},
          {"-refName", "Target Name."},
          {"-r1", "First Residue of Target Range."},
          {"-rN", "Last Residue of Target Range."}}},
        {"Fragment Parameters:\n",
         {{"-segLength", "Fragment Length [7]."},
          {"-scoreCount", "Scores Kept per Target Window [10]."},
          {"-miss", "Missing Residues Allowed [0]."}}},
        {"NMR Input Parameters:\n",
         {{"-cs", "Chemical Shift Table."},
          {"-dc", "List of up to 32 Dipolar Coupling Tables."},
          {"-torsion", "Torsion Restraint Table."},
          {"-j", "J-Coupling Table."},
          {"-w", "Dipolar Coupling Residue Weight List."},
          {"-csClip", "Shift Clipping in Standard Deviations [3.0]."},
          {"-constRMS", "Constant Shift RMS."},
          {"-wchi", "Weighted Shift Chi-Square."},
          {"-nowchi", "Unweighted Shift Chi-Square (Default)."}}},
        {"NMR Homology Score Weights and Parameters:\n",
         {{"-csW", "Chemical Shift Weight [1.0 with Shifts]."},
          {"-csThresh", "Chemical Shift Rejection Threshold [2.5]."},
          {"-dcW", "Dipolar Coupling Weight [1.0 with Couplings]."},
          {"-torsionW", "Torsion Weight [1.0 with Torsions]."},
          {"-jW", "J Weight (Not Implemented Yet)."},
          {"-homoW", "Homology Weight [0.0]."},
          {"-ramaW", "Ramachandran Weight [0.0]."},
          {"-ramaThresh", "Ramachandran Rejection Threshold [0.0]."},
          {"-rmsW", "Backbone Coordinate RMS Weight [0.0]."},
          {"-phiPsiW", "Phi/Psi RMS Weight [0.0]."},
          {"-undefFrac", "Fraction of Defined Values Required [0.9]."},
          {"-undefW", "Penalty for Undefined Values [2.0]."},
          {"-dcNMin", "Least Couplings per Table [10]."}}},
        {"Dipolar Coupling Tensor Modes (Use Only One Mode):\n",
         {{"-dcSVD", "SVD Estimate (Default)."},
          {"-dcDa", "Fixed Da."},
          {"-dcRh", "Fixed Rhombicity."},
          {"-dcDaDr", "Fixed Da and Dr."},
          {"-dcDaDrRot", "Fixed Da, Dr and Relative Orientation."},
          {"-retry", "Tensor Fit Retries [100]."}}},
        {"Residue Homology and Ramachandran Score Parameters:\n",
         {{"-xPRO", "Use xPRO Residue Definitions (Default)."},
          {"-noxPRO", "No xPRO Residue Definitions."},
          {"-glyOnly", "Reject GLY Mismatches."},
          {"-noglyOnly", "Accept GLY Mismatches (Default)."},
          {"-proOnly", "Reject PRO Mismatches."},
          {"-noproOnly", "Accept PRO Mismatches (Default)."},
          {"-homoMax", "Use Second Homology Score."},
          {"-nohomoMax", "Use Homology RMS (Default)."},
          {"-ramaMax", "Use Second Ramachandran Score."},
          {"-noramaMax", "Use Mean Ramachandran Score (Default)."}}},
        {"Use of Backbone Coordinate and Angle RMS Values:\n",
         {{"-rms", "Backbone Coordinate RMS."},
          {"-rmsFast", "Fast Approximate Coordinate RMS."},
          {"-phiPsi", "Phi/Psi RMS (Default with -rms)."}}},
    };
    for (const auto &g : groups) {
        fputs(g.heading, stderr);
        for (const Line &l : g.lines) usageLine(l.flag, l.text);
    }
}

// These flags are read by dynSearch itself. "-r1" and "-rN" are in both lists because with "-init"
// they set the target range that is allotted, and in a scan they narrow it.
void otherUsage() {
    fputs(
        "Other Arguments:\n"
        " -search   sPtr   Handle from Initialization.\n"
        " -pdbName  name   PDB Name for Current Search.\n"
        " -r1       r1     First Residue in Ref Search Range.\n"
        " -rN       rN     Last Residue in Ref Search Range.\n"
        " -a1       a1     First Residue in PDB Search Range.\n"
        " -aN       aN     Last Residue in PDB Search Range.\n"
        " -out      name   Output Name for Save Option.\n"
        "Alternate Fragment and Sequence Source:\n"
        " -fragName name   Associated Fragment PDB Name.\n"
        " -seqName  name   PDB Source for Sequence Info.\n"
        " -seqSrc   src    PDB Name for Sequence Info.\n"
        " -seqOff   seqOff ResID Offset for Sequence Info.\n"
        "Special Modes:\n"
        " -init    Initialize Search, Return Info Handle.\n"
        " -save    Save Existing Results.\n"
        " -free    End Search, Deallocate Data.\n",
        stderr);
}

// A flag pair: the positive form sets, the negative form (tested last)
// clears.
void flagPair(const DynArgs &args, const char *on, const char *off, int *value) {
    // With neither flag the value stands, so the defaults of pdbSearchTallyNull survive. With
    // both, the result is 0 whatever their order on the command line.
    if (args.has(on)) *value = 1;
    if (args.has(off)) *value = 0;
}

// The tables of the "-dc" word, in its order.
void readTableList(const DynArgs &args, FragmentSearch *s) {
    const char *word = args.value("-dc");
    if (!word) return;
    // Emptied first, so that a shorter list leaves no earlier tables in the later slots. Without
    // "-dc" the present list is not touched.
    dTabListNull(&s->dcList);
    std::string text = word;
    size_t at = 0;
    int slot = 0;
    while (slot < kDcListMax) {
        // Runs of blanks count as one separator, so two handles with three spaces between them
        // fill two slots. After the last handle end is npos, and the search from there finds
        // nothing and ends the loop.
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        const size_t end = text.find_first_of(" \t", at);
        const std::string token = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        s->dcList.tables[slot++] = dynFind<DcTable>(token.c_str(), DynObjType::dcTable);
        at = end;
    }
    // Counted up to the first empty slot rather than taken from slot, so the loops that run to
    // dcCount do not meet a null table.
    s->dcCount = 0;
    while (s->dcCount < kDcListMax && s->dcList.tables[s->dcCount]) s->dcCount++;
    s->dcList.count = s->dcCount;
}

// The "-w" words, one weight per fragment residue.
bool readWeights(const DynArgs &args, FragmentSearch *s) {
    // Index 0 is the command's own name, so 0 can stand for an absent flag. That is no error:
    // pdbSearchInit then supplies the weights.
    const int loc = flagLoc(args.argc, args.argv, "-w");
    if (!loc) return true;
    const int end = nextFlag(args.argc, args.argv, loc + 1);
    const int last = end > 0 ? end : args.argc;
    // The list runs up to the next flag or the end of the words. A "-w" at word 5 with the next
    // flag at word 13 holds 13 - 5 - 1 = 7 weights, which fits the default length of 7.
    if (last - loc - 1 != s->segLength) {
        fprintf(stderr, "VANTIX Search Error: weight list mismatch.\n");
        return false;
    }
    s->weights.clear();
    for (int i = loc + 1; i < last; i++) s->weights.push_back(static_cast<float>(atof(args.argv[i])));
    // A count other than 0 keeps pdbSearchInit from writing its default weights over these.
    s->weightCount = s->segLength;
    return true;
}

}  // namespace

// Lays the command's words over the settings already in the search. It returns 1 when there is no
// target or the weight list has the wrong length. A call for help is answered before the search is
// looked at, so s may be null there.
int pdbSearchArgs(int argc, const char *const *argv, FragmentSearch *s) {
    const DynArgs args{argc, argv};
    if (argc <= 1 || args.has("-help")) {
        searchUsage(argv[0]);
        return 0;
    }
    if (!s) return 0;
    // A target already held by the search is kept when the words name none.
    if (PdbMolecule *src = dynGetFirstPDB(args)) {
        s->target = src;
    } else if (!s->target) {
        fprintf(stderr, "VANTIX Search Error: no PDB Info.\n");
        return 1;
    }
    PdbMolecule *target = s->target;
    // Cut to what a text field of the result records can hold with its terminator.
    if (const char *name = args.value("-refName")) s->refName = std::string(name).substr(0, kSearchTextSize - 1);
    s->cs = dynFind<ShiftTable>(args.value("-cs"), DynObjType::shiftTable);
    s->j = dynFind<JTable>(args.value("-j"), DynObjType::jTable);
    s->torsion = dynFind<TorsionTable>(args.value("-torsion"), DynObjType::torsionTable);
    readTableList(args, s);

    // The whole target is the default, so "-r1" alone runs from there to the last residue. The
    // ends are put in order before they are clamped: 90 and 10 on a target of 1 to 76 become 10
    // and 76.
    s->r1 = target->firstRes, s->rN = target->lastRes;
    intArgD(argc, argv, "-r1", &s->r1);
    intArgD(argc, argv, "-rN", &s->rN);
    if (s->r1 > s->rN) std::swap(s->r1, s->rN);
    s->r1 = std::clamp(s->r1, target->firstRes, target->lastRes);
    s->rN = std::clamp(s->rN, target->firstRes, target->lastRes);
    intArgD(argc, argv, "-segLength", &s->segLength);
    intArgD(argc, argv, "-scoreCount", &s->scoreCount);
    intArgD(argc, argv, "-miss", &s->miss);
    fltArgD(argc, argv, "-ramaT", &s->ramaThresh);
    fltArgD(argc, argv, "-ramaThresh", &s->ramaThresh);
    fltArgD(argc, argv, "-undefFrac", &s->undefFrac);
    fltArgD(argc, argv, "-undefW", &s->undefW);
    // Giving a table turns its term on at weight 1, and the flags below may change that. ddcW has
    // no such default and keeps its value unless "-ddcW" is given.
    s->csW = s->cs ? 1.0f : 0.0f;
    s->dcW = s->dcCount ? 1.0f : 0.0f;
    s->torsionW = s->torsion ? 1.0f : 0.0f;
    s->jW = s->j ? 1.0f : 0.0f;
    fltArgD(argc, argv, "-csW", &s->csW);
    fltArgD(argc, argv, "-csT", &s->csThresh);
    fltArgD(argc, argv, "-csThresh", &s->csThresh);
    fltArgD(argc, argv, "-csClip", &s->csClip);
    fltArgD(argc, argv, "-rmsW", &s->rmsW);
    fltArgD(argc, argv, "-phiPsiW", &s->phiPsiW);
    fltArgD(argc, argv, "-homoW", &s->homoW);
    fltArgD(argc, argv, "-ramaW", &s->ramaW);
    fltArgD(argc, argv, "-dcW", &s->dcW);
    fltArgD(argc, argv, "-ddcW", &s->ddcW);
    fltArgD(argc, argv, "-torsionW", &s->torsionW);
    fltArgD(argc, argv, "-jW", &s->jW);
    intArgD(argc, argv, "-retyry", &s->retries);
    // The order of this table decides, not that of the command line: the last entry that is
    // present wins, so "-dcRh" together with "-dcDa" gives method 3. With none of them the method
    // stays as it was.
    const struct {
        const char *flag;
        int method;
    } methods[] = {{"-dcSVD", 1}, {"-dcDa", 2}, {"-dcDaDr", 4}, {"-dcRh", 3}, {"-dcDaDrRot", 6}};
    for (const auto &m : methods)
        if (args.has(m.flag)) s->dcMethod = m.method;
    intArgD(argc, argv, "-dcNMin", &s->dcNMin);
    flagPair(args, "-constRMS", "-noconstRMS", &s->constRMS);
    flagPair(args, "-wchi", "-nowchi", &s->wchi);
    flagPair(args, "-xPRO", "-noxPRO", &s->xPRO);
    flagPair(args, "-glyOnly", "-noglyOnly", &s->glyOnly);
    flagPair(args, "-proOnly", "-noproOnly", &s->proOnly);
    flagPair(args, "-homoMax", "-nohomoMax", &s->homoMax);
    flagPair(args, "-ramaMax", "-noramaMax", &s->ramaMax);
    flagPair(args, "-rms", "-norms", &s->rmsOn);
    flagPair(args, "-rmsFast", "-normsFast", &s->rmsFast);
    // Set before its own flag pair is read, so that "-rms" brings the angles along while
    // "-nophiPsi" can still drop them.
    s->phiPsiOn = s->rmsOn;
    flagPair(args, "-phiPsi", "-nophiPsi", &s->phiPsiOn);
    flagPair(args, "-rescore", "-norescore", &s->rescore);
    intArgD(argc, argv, "-dbg", &s->fitVerbose);
    // A weighted term has to be measured, so a weight switches its term on even against
    // "-nophiPsi" or "-norms". Since this comes after the line that copies rmsOn, "-rmsW" alone
    // does not turn on the angles.
    if (s->phiPsiW != 0.0f) s->phiPsiOn = 1;
    if (s->rmsW != 0.0f) s->rmsOn = 1;
    // Removes weights that have no table behind them: "-csW 2" without a shift table ends as 0.
    // This must follow the reading of the weight flags.
    if (s->dcCount == 0) s->dcW = s->ddcW = 0.0f;
    if (!s->cs) s->csW = 0.0f;
    if (!s->torsion) s->torsionW = 0.0f;
    if (!s->j) s->jW = 0.0f;
    // Comes last because the list is checked against segLength, which must have its final value by
    // then.
    return readWeights(args, s) ? 0 : 1;
}

// Writes the settings, the column names and formats, and then one row for each kept record, window
// by window and best first. An empty or null name writes to stdout, which is left open. A file
// that cannot be opened gives 1.
int pdbSearchSave(const FragmentSearch *s, const char *outName) {
    if (!s) return 0;
    FILE *out = outName && *outName ? fopen(outName, "w") : stdout;
    if (!out) {
        fprintf(stderr, "VANTIX Search Error Opening Output File %s\n", outName);
        return 1;
    }
    fprintf(out, "REMARK VANTIX Homology Search Results.\n#\n");
    const struct {
        const char *format;
        float value;
    } data[] = {{"DATA dcW        %8.4f\n", s->dcW},      {"DATA csW        %8.4f\n", s->csW},
                {"DATA torsionW   %8.4f\n", s->torsionW}, {"DATA jW         %8.4f\n", s->jW},
                {"DATA homoW      %8.4f\n", s->homoW},    {"DATA ramaW      %8.4f\n", s->ramaW},
                {"DATA phiPsiW    %8.4f\n", s->phiPsiW},  {"DATA rmsW       %8.4f\n", s->rmsW}};
    for (const auto &d : data) fprintf(out, d.format, d.value);
    fprintf(out, "#\n");
    fprintf(out, "DATA ramaThresh %8.4f\n", s->ramaThresh);
    fprintf(out, "DATA csThresh   %8.4f\n", s->csThresh);
    fprintf(out, "DATA undefFrac  %8.4f\n", s->undefFrac);
    fprintf(out, "DATA undefW     %8.4f\n", s->undefW);
    fprintf(out, "#\n\n");
    // The names, the formats and the rows further down are three parallel lists, so a new column
    // must go into all of them at the same place. The doubled percent signs make fprintf write the
    // formats out as text.
    if (s->windows > 0) {
        fprintf(out, "VARS   ");
        fprintf(out, " INDEX RANK D_RES1 D_RESN D_SEQ PDB_NAME FRAG_NAME");
        fprintf(out, " RES1 RESN SEQ TOTAL_Q HOMO_Q RAMA_Q");
        fprintf(out, " CS_Q CS_N CS_VALID TORSION_Q J_Q");
        fprintf(out, " DC_Q DC_SVD DDC_Q DC_N DC_NMIN DC_VALID");
        for (int i = 0; i < s->dcCount; i++) {
            // The letter tells the tables apart: Da of the first is under A_DA and that of the
            // second under B_DA.
            const char c = static_cast<char>('A' + i);
            fprintf(out, " %c_DA %c_DR %c_XX %c_YY %c_ZZ %c_RX %c_RY %c_RZ %c_DOT", c, c, c, c, c, c, c, c, c);
        }
        fprintf(out, " PHIPSI_RMS GROUP_PHIPSI GROUP_RMS GROUP_AVG RMS\n");
        fprintf(out, "FORMAT  %%4d %%4d %%4d %%4d %%s %%16s %%s");
        fprintf(out, " %%4d %%4d %%s %%8.4f %%8.4f %%8.4f");
        fprintf(out, " %%8.4f %%3d %%3d %%8.4f %%8.4f");
        fprintf(out, " %%8.4f %%8.4f %%8.4f %%3d %%3d %%3d");
        for (int i = 0; i < s->dcCount; i++)
            fprintf(out, " %%11.4e %%11.4e %%7.2f %%7.2f %%7.2f %%7.2f %%7.2f %%7.2f %%6.5f");
        fprintf(out, " %%6.2f %%6.1f %%5.3f %%5.3f %%8.4f\n\n");
    }
    // INDEX counts through the whole file while RANK starts again in each window. If the first
    // window keeps 10 records, the best of the second has INDEX 11 and RANK 1.
    int index = 0;
    for (int w = 0; w < s->windows; w++)
        for (int k = 0; k < s->scoreCount; k++) {
            const FragmentScore &r = s->scores[static_cast<size_t>(w) * s->scoreCount + k];
            // Slots that no fragment has filled are still zeroed from pdbSearchInit, and they use
            // up no INDEX.
            if (!r.valid) continue;
            // An empty name would leave its column blank and shift the later ones for a reader
            // that splits at spaces, so a word stands in.
            fprintf(out, " %4d %4d %4d %4d %s %16s %s", ++index, k + 1, r.r1, r.rN, r.refSeq, r.pdbName,
                    r.fragName[0] ? r.fragName : "None");
            // The offset turns the structure's residue numbers into those of the sequence source:
            // a fragment at 5 to 11 with offset 100 is listed as 105 to 111.
            fprintf(out, " %4d %4d %s %8.4f %8.4f %8.4f", r.a1 + r.seqOffset, r.aN + r.seqOffset, r.fragSeq, r.totalQ,
                    r.homoQ, r.ramaQ);
            fprintf(out, " %8.4f %3d %3d %8.4f %8.4f %8.4f %8.4f %8.4f %3d %3d %3d", r.csQ, r.csN, r.csValid,
                    r.torsionQ, r.jQ, r.dcQ, r.dcSvd, r.ddcQ, r.dcN, r.dcNMin, r.dcValid);
            for (int i = 0; i < s->dcCount; i++) {
                float da = 0, dr = 0, diag[3], angles[3], cosine = 0;
                // Records hold only the order matrices, so the columns of each table are worked
                // out here, at the cost of a few conversions per row.
                getTensorScore(&r, i, &da, &dr, diag, angles, &cosine);
                fprintf(out, " %11.4e %11.4e %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %6.5f", da, dr, diag[0], diag[1],
                        diag[2], angles[0], angles[1], angles[2], cosine);
            }
            fprintf(out, " %6.2f %6.1f %5.3f %5.3f %8.4f\n", r.phiPsiRms, r.group[0], r.group[1], r.group[2], r.rms);
        }
    if (out != stdout) fclose(out);
    return 0;
}

// One command with several uses. "-init" builds a search and returns its handle, "-save" and
// "-free" act on that handle, and a call with none of them scans one structure into it and returns
// a count. Scans add to the same score matrix, so the kept records are the best over all
// structures scanned so far.
int dynSearch(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (argc <= 1 || args.has("-help")) {
        // The null search is never reached, because pdbSearchArgs tests the same condition first
        // and returns after printing its help.
        pdbSearchArgs(argc, argv, nullptr);
        otherUsage();
        return TCL_OK;
    }
    if (args.has("-init")) {
        auto search = std::make_unique<FragmentSearch>();
        pdbSearchTallyNull(search.get());
        // The defaults, the words and the allocation must run in this order, and a failure in the
        // words skips the allocation. On failure pdbSearchFree has to run before the pointer goes
        // out of scope, since the search holds its sequences by raw pointers that its destructor
        // would not release.
        if (pdbSearchArgs(argc, argv, search.get()) || pdbSearchInit(search.get())) {
            pdbSearchFree(search.get());
            return TCL_ERROR;
        }
        const std::string handle = dynAdopt(DynObjType::fragmentSearch, 0, std::move(search), pdbSearchFree);
        // TCL_VOLATILE makes Tcl copy the text, which is needed because the string ends with this
        // block.
        Tcl_SetResult(interp, const_cast<char *>(handle.c_str()), TCL_VOLATILE);
        return TCL_OK;
    }
    const char *handle = args.value("-search");
    FragmentSearch *s = dynFind<FragmentSearch>(handle, DynObjType::fragmentSearch);
    if (!s) {
        fprintf(stderr, "VANTIX Error extracting search structure argument.\n");
        return TCL_ERROR;
    }
    // Both may be given in one call. The save then runs first, as the free destroys what it
    // writes, and the free goes ahead even when the save has failed. Neither goes on to a scan.
    const bool save = args.has("-save"), free = args.has("-free");
    if (save || free) {
        const char *out = args.value("-out");
        // A result file that cannot be written fails the command.
        const int status = save ? pdbSearchSave(s, out ? out : "") : 0;
        if (free) DynRegistry::instance().destroy(handle);
        return status ? TCL_ERROR : TCL_OK;
    }
    PdbMolecule *m = dynGetFirstPDB(args);
    if (!m) {
        fprintf(stderr, "VANTIX Error extracting search PDB source.\n");
        return TCL_ERROR;
    }
    // The scanned structure supplies its own sequence unless "-seqSrc" names another. A name that
    // cannot be resolved is an error, not a return to the default, so the scores do not rest on
    // the wrong sequence.
    PdbMolecule *seqMol = m;
    if (args.has("-seqSrc")) {
        seqMol = dynFind<PdbMolecule>(args.value("-seqSrc"), DynObjType::molecule);
        if (!seqMol) {
            fprintf(stderr, "VANTIX Error extracting Sequence PDB source.\n");
            return TCL_ERROR;
        }
    }
    // Names are cut here to what the result records can hold with a terminator.
    const auto text = [&](const char *flag, const char *otherwise) {
        const char *value = args.value(flag);
        return std::string(value ? value : otherwise).substr(0, kSearchTextSize - 1);
    };
    const std::string pdbName = text("-pdbName", "None"), fragName = text("-fragName", "");
    // The sequence takes the structure's name by default, so pdbName has to be settled first.
    const std::string seqName = text("-seqName", pdbName.c_str());
    // Without flags the scan covers the search's whole target range and the whole structure. Ends
    // that are reversed or out of range are put right in pdbSearch.
    int seqOffset = 0, r1 = s->r1, rN = s->rN, a1 = m->firstRes, aN = m->lastRes;
    intArgD(argc, argv, "-seqOff", &seqOffset);
    intArgD(argc, argv, "-r1", &r1);
    intArgD(argc, argv, "-rN", &rN);
    intArgD(argc, argv, "-a1", &a1);
    intArgD(argc, argv, "-aN", &aN);
    ShiftTable *known = dynFind<ShiftTable>(args.value("-csSrc"), DynObjType::shiftTable);
    if (known) mapCS2PDB(m, known, 1);
    // Set anew on each scan, so that known shifts given for one structure are not assumed for the
    // next.
    s->csKnown = known ? 1 : 0;
    const int stored =
        pdbSearch(s, m, pdbName.c_str(), fragName.c_str(), r1, rN, a1, aN, seqMol, seqName.c_str(), seqOffset);
    shell::setResultF(interp, "%d", stored);
    return TCL_OK;
}

}  // namespace vl
