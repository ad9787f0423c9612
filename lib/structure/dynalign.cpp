// Segment comparison commands: dynAlign superimposes a segment of one
// molecule onto the aligned segment of another; dynHomology and dynRama
// score the aligned residue pairs.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "molecule/cs.h"
#include "structure/fitalign.h"
#include "structure/vantix.h"

namespace vl {

namespace {

// The value arrives as the command's client data and picks the branch in dynAlign, so the numbers
// must match those used where the commands are registered.
enum AlignMode : int { alignFit = 1, alignHomology = 2, alignRama = 3 };

// The scoring commands share the segment options but take none of the fit options, so their help
// ends early.
int alignUsage(const char *name, int mode) {
    fprintf(stderr, "%s: Compare two segments:\n", name);
    fputs(
        " -refSrc   rPDB  Reference PDB Name.\n"
        " -aSrc     aPDB  Source PDB Name.\n"
        " -r1       res1  First Residue in Reference Segment.\n"
        " -rN       resN  Last Residue in Reference Segment.\n"
        " -refChain cName Chain Name in Reference.\n"
        " -refSeg   sName Seg Name in Reference.\n"
        " -a1       a1    First Residue in Target.\n"
        " -aChain   cName Chain Name in Target.\n"
        " -aSeg     sName Seg Name in Target.\n",
        stderr);
    if (mode != alignFit) {
        fputs(
            " -xPRO         Use xPRO Definitions (Default).\n"
            " -noxPRO       No xPRO Definitions.\n"
            " -list         List Values at Each Residue.\n",
            stderr);
        return TCL_OK;
    }
    fputs(
        " -atom     aList Atom Names to Pair [CA C N].\n"
        " -matrix         Compare Distance Matrices.\n"
        " -multi          Multi-Chain Pairing.\n"
        " -list           List Atom Pairs.\n"
        " -max            Report Largest Difference.\n"
        " -phiPsi         Report Phi/Psi Differences.\n"
        " -map            Add Distances to Target Temperature Factors.\n"
        " -apply          Move Target by the Fitted Transform.\n"
        "Multiple Calls for Complex Selection\n"
        " -init           Clear Selections and Pairs.\n"
        " -append         Add to Existing Pairs.\n"
        " -noselect       Pair Atoms Already Selected.\n"
        " -exec           Run the Fit.\n"
        "Rotation Angle Starting Values and Limits:\n"
        " -psi -theta -phi            [45]\n"
        " -psiMin -thetaMin -phiMin   [-360]\n"
        " -psiMax -thetaMax -phiMax   [360]\n"
        " -norot                      No Rotation.\n"
        "Translation Starting Values and Limits:\n"
        " -tx -ty -tz                 [0]\n"
        " -txMin -tyMin -tzMin        [-1.0e17]\n"
        " -txMax -tyMax -tzMax        [1.0e17]\n"
        " -notrans                    No Translation.\n"
        " -fixed                      No Optimization.\n",
        stderr);
    return TCL_OK;
}

// Formats one or two numbers onto the end of the result. A format with a single conversion is
// fine, because printf ignores surplus arguments. Text beyond 127 characters is cut.
void appendF(std::string &out, const char *format, double a, double b = 0) {
    char text[128];
    snprintf(text, sizeof text, format, a, b);
    out += text;
}

}  // namespace

// One body for three commands, told apart by modeData. The options for molecules, segments and
// limits are read for all of them; then the scoring modes return their statistics and the fit mode
// goes on to pair atoms, fit, and optionally report or move the target.
int dynAlign(ClientData modeData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    const int mode = static_cast<int>(reinterpret_cast<intptr_t>(modeData));
    Tcl_ResetResult(interp);
    align::fitAlignInit();
    if (args.has("-help")) return alignUsage(argv[0], mode);
    PdbMolecule *ref = dynFind<PdbMolecule>(args.value("-refSrc"), DynObjType::molecule);
    PdbMolecule *tgt = dynFind<PdbMolecule>(args.value("-aSrc"), DynObjType::molecule);
    // A missing molecule is not an error: the command succeeds with an empty result, so a script
    // has to check for that itself.
    if (!ref || !tgt) return TCL_OK;
    // Clears both molecules before a series of -append calls. The selection marks and the aux
    // links between partners live in the atoms and outlast a call, so old pairs would otherwise be
    // carried into the next fit.
    if (args.has("-init")) {
        for (PdbMolecule *m : {ref, tgt}) {
            pdbClearSelection(m);
            pdbClearAuxInfo(m);
        }
        return TCL_OK;
    }
    auto fv = [&](const char *flag, float def) {
        float v = def;
        fltArgD(argc, argv, flag, &v);
        return v;
    };
    float psi = fv("-psi", 45), theta = fv("-theta", 45), phi = fv("-phi", 45);
    float psiMin = fv("-psiMin", -360), thetaMin = fv("-thetaMin", -360), phiMin = fv("-phiMin", -360);
    float psiMax = fv("-psiMax", 360), thetaMax = fv("-thetaMax", 360), phiMax = fv("-phiMax", 360);
    float tx = fv("-tx", 0), ty = fv("-ty", 0), tz = fv("-tz", 0);
    float txMin = fv("-txMin", -1.0e17f), tyMin = fv("-tyMin", -1.0e17f), tzMin = fv("-tzMin", -1.0e17f);
    float txMax = fv("-txMax", 1.0e17f), tyMax = fv("-tyMax", 1.0e17f), tzMax = fv("-tzMax", 1.0e17f);
    const bool norot = args.has("-norot"), notrans = args.has("-notrans");
    // Start, lower and upper limits all become zero, overriding angles given by other flags. This
    // pins the rotation while the translation can still be fitted; -notrans does the reverse.
    if (norot) psi = theta = phi = psiMin = thetaMin = phiMin = psiMax = thetaMax = phiMax = 0;
    if (notrans) tx = ty = tz = txMin = tyMin = tzMin = txMax = tyMax = tzMax = 0;
    char refChain[1024] = "", refSeg[1024] = "", aChain[1024] = "", aSeg[1024] = "";
    // Made before the four names are read and asked after them, so that it covers exactly these
    // reads.
    const ArgRefusalWatch refusals;
    strArgD(argc, argv, "-refChain", refChain);
    strArgD(argc, argv, "-refSeg", refSeg);
    strArgD(argc, argv, "-aChain", aChain);
    strArgD(argc, argv, "-aSeg", aSeg);
    if (refusals.refused()) return TCL_ERROR;
    for (char *name : {refChain, aChain}) fixChainName(name);
    for (char *name : {refSeg, aSeg}) fixSegName(name);
    const int verbose = args.verbLevel();
    int r1 = ref->firstRes, rN = ref->lastRes;
    intArgD(argc, argv, "-r1", &r1);
    intArgD(argc, argv, "-rN", &rN);
    // The range may be given backwards. The swap comes before a1 takes its default, so the target
    // segment starts at the lower number too.
    if (r1 > rN) std::swap(r1, rN);
    // The target segment has the same length as the reference: residues 10 to 20 with -a1 5 pair
    // with 5 to 15. Without -a1 the numbering is taken to be the same in both.
    int a1 = r1;
    intArgD(argc, argv, "-a1", &a1);
    const bool list = args.has("-list") && !args.has("-nolist");
    std::string out;

    if (mode != alignFit) {
        const int xPro = !args.has("-noxPRO");
        args.has("-xPRO");
        float value = 0, last = 0, least = 0;
        int count = 0;
        if (mode == alignHomology)
            getStatHomo(ref, tgt, r1, rN, refChain, refSeg, a1, a1 + (rN - r1), aChain, aSeg, xPro, &value, &last,
                        &count);
        else
            getStatSurf(ref, tgt, r1, rN, refChain, refSeg, a1, a1 + (rN - r1), aChain, aSeg, xPro, &value, &last,
                        &least, &count);
        char text[64];
        snprintf(text, sizeof text, "%f %d", value, count);
        out = text;
        // Gives one value for every residue from r1 to rN. A residue that is not found yields
        // 777777 instead of being skipped, so the position in the list still tells the residue
        // number. The scores are read after the statistics call above.
        for (int r = r1; list && r <= rN; r++) {
            const PdbResidue *res = findRes(ref, r, refChain, refSeg);
            appendF(out, " %f", res ? res->score : 777777.0);
        }
        Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
        return TCL_OK;
    }

    char atomList[1024] = "CA C N";
    // Naming -atom without a usable list is an error, rather than a silent fall back to the
    // default backbone atoms.
    if (flagLoc(argc, argv, "-atom") && !strArgD(argc, argv, "-atom", atomList)) return TCL_ERROR;
    const bool append = args.has("-append") && !args.has("-noappend");
    const bool select = !args.has("-noselect");
    // A plain call pairs and fits at once. With -append the fit waits until a call also has -exec,
    // which lets a complex selection be built up in steps; -noexec holds it back in either case.
    const bool exec = (!append || args.has("-exec")) && !args.has("-noexec");
    const bool map = args.has("-map") && !args.has("-nomap");
    const bool multi = args.has("-multi") && !args.has("-nomulti");
    const bool showMax = args.has("-max") && !args.has("-nomax");
    const bool phiPsi = args.has("-phiPsi") && !args.has("-nophiPsi");
    // With neither rotation nor translation free there is nothing left to optimize, so this counts
    // as -fixed.
    const bool fixed = (norot && notrans) || args.has("-fixed");
    // The limits are not arguments of fitAlignPDB; they reach it through state kept in align, so
    // they must be set before that call.
    align::setAlignLimits(fixed, psi, psiMin, psiMax, theta, thetaMin, thetaMax, phi, phiMin, phiMax, tx, txMin, txMax,
                          ty, tyMin, tyMax, tz, tzMin, tzMax);
    align::AlignResult fit;
    const int status = align::fitAlignPDB(ref, tgt, r1, rN, refChain, refSeg, a1, aChain, aSeg, atomList, &fit,
                                          args.has("-matrix"), map, select, append, exec, verbose, multi);
    // A call that merely collects pairs has no fit to report and leaves the result empty.
    if (!exec) return TCL_OK;
    // No pairs means no fit at all, whatever the RMS of nothing reads.
    if (status == 0 && fit.pairCount < 1) {
        fprintf(stderr, "%s Error: no atoms were paired for the fit.\n", argv[0]);
        return TCL_ERROR;
    }
    char text[256];
    // The RMS closes this group in both forms; -max puts the largest difference just before it, so
    // scripts must know which form they asked for.
    if (showMax)
        snprintf(text, sizeof text, "%.4f %.4f %.4f   %.4f %.4f %.4f  %d  %.4f %.4f", fit.psi, fit.theta, fit.phi,
                 fit.tx, fit.ty, fit.tz, fit.pairCount, fit.max, fit.rms);
    else
        snprintf(text, sizeof text, "%.4f %.4f %.4f   %.4f %.4f %.4f  %d  %.4f", fit.psi, fit.theta, fit.phi, fit.tx,
                 fit.ty, fit.tz, fit.pairCount, fit.rms);
    out = text;
    if (phiPsi) {
        float rmsPhi = 0, rmsPsi = 0, maxPhi = 0, maxPsi = 0;
        int count = 0;
        // With -noselect the pairs come from an earlier selection and need not match r1 to rN, so
        // the statistics follow the selection instead of the segment.
        if (!select)
            getStatPhiPsiSel(ref, tgt, &rmsPhi, &rmsPsi, &maxPhi, &maxPsi, &count);
        else
            getStatPhiPsi(ref, tgt, r1, rN, refChain, refSeg, a1, a1 + (rN - r1), aChain, aSeg, &rmsPhi, &rmsPsi,
                          &maxPhi, &maxPsi, &count);
        if (showMax)
            snprintf(text, sizeof text, " %d %d %.4f %.4f %.4f %.4f", count, rN - r1 + 1, maxPhi, maxPsi, rmsPhi,
                     rmsPsi);
        else
            snprintf(text, sizeof text, " %d %d %.4f %.4f", count, rN - r1 + 1, rmsPhi, rmsPsi);
        out += text;
    }
    if (list) {
        int pairs = 0;
        for (int i = 0; i < ref->atomCount; i++) {
            const PdbAtom *ra = &ref->atoms[i];
            // aux links a reference atom to its partner in the target, and selection 2 on both
            // marks a pair in use. The partner's index comes from pointer subtraction, which is
            // valid only while aux points into tgt->atoms. The number of pairs closes the list.
            const auto *ta = static_cast<const PdbAtom *>(ra->aux);
            if (ra->selection != 2 || !ta || ta->selection != 2) continue;
            snprintf(text, sizeof text, " %d %d", i, static_cast<int>(ta - tgt->atoms));
            out += text;
            pairs++;
        }
        snprintf(text, sizeof text, " %d", pairs);
        out += text;
    }
    if (args.has("-apply")) {
        // The reset comes first because the rotation is appended to whatever transform is already
        // held. The rotation is applied before the translation, as the shift belongs to the
        // rotated coordinates. Changing the target's selection must wait until after the list
        // above, which depends on the marks of 2.
        pdb3dReset();
        pdbSetSelection(tgt, 1);
        pdb3dAppendRotation0(fit.psi, fit.theta, fit.phi);
        pdb3dApplyTransform(tgt, 1, 1);
        pdb3dApplyTranslation(tgt, 1, 1, fit.tx, fit.ty, fit.tz);
    }
    Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
    // A nonzero status still leaves the fit numbers as the result, but the command reports an
    // error.
    return status ? TCL_ERROR : TCL_OK;
}

}  // namespace vl
