// Paramagnetic centres of pseudo-contact-shift tables: reading them from the
// header, mapping them onto atoms, statistics and the report table.
#include "structure/pcs.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "core/memory.h"
#include "numeric/vutil.h"

namespace vl {

namespace {

constexpr const char *kTag = "cs";

// A shift of exactly 900 still counts as present, and a NaN fails the comparison and so counts as
// absent.
bool isSet(float shift) { return shift <= kPcsUnsetAbove; }

// SIGMA 0 or absent counts as 1.
double sigmaOf(const ShiftRow &r) { return r.sigma == 0.0f || !isSet(r.sigma) ? 1.0 : r.sigma; }

// The widths 15 and 31 leave one byte in each buffer for the terminator. A line with fewer than
// two words fails the count test before either buffer is compared.
bool isCentreLine(const char *text) {
    char first[16], second[32];
    return text && sscanf(text, "%15s %31s", first, second) == 2 && strcasecmp(first, "DATA") == 0 &&
           strcasecmp(second, "PARAMAGNETIC") == 0;
}

// The byte count is worked out again from centreCount, so that field must still hold the number
// the block was allocated for. Clearing both fields makes a second call free nothing.
int releaseCentres(ShiftTable *t) {
    if (t->centres) unAlloc64(kTag, t->centres, static_cast<int64_t>(t->centreCount) * sizeof(ParamagneticCentre));
    t->centres = nullptr;
    t->centreCount = 0;
    return 0;
}

const char *nameOrNone(const char *name) { return name && *name ? name : "None"; }

}  // namespace

// Overwrites each centre without freeing anything. Value-initialising clears the atom pointer, the
// names and the mapped flag; the lines after it set the defaults that are not zero.
int resetPCS(ParamagneticCentre *centres, int count) {
    for (int i = 0; centres && i < count; i++) {
        ParamagneticCentre &c = centres[i];
        c = ParamagneticCentre{};
        c.active = 1;
        c.resNum = kPdbNoBound;
        c.scale = 1.0f;
        dTensorNull(&c.tensor, 1);
    }
    return 0;
}

// Two passes over the header: the first counts the centre lines so that one block can hold them
// all, the second fills it. A header without centre lines returns 0 and leaves the table as it
// was.
int getPCSInfo(ShiftTable *t, TabHdrLine *lines) {
    if (!t || !lines) return 0;
    int count = 0;
    for (const TabHdrLine *l = lines; l && l->text; l = l->next)
        if (isCentreLine(l->text)) count++;
    if (count == 0) return 0;
    auto *centres =
        static_cast<ParamagneticCentre *>(voidMalloc64(kTag, static_cast<int64_t>(count) * sizeof(ParamagneticCentre)));
    if (!centres) return 1;
    // A line may carry fewer than five values, so the defaults, above all the scale of 1, must be
    // in place before the lines are read.
    resetPCS(centres, count);
    t->centres = centres;
    t->centreCount = count;
    int k = 0;
    for (const TabHdrLine *l = lines; l && l->text; l = l->next) {
        // This must be the same test as in the counting pass, or k could run past the end of the
        // block.
        if (!isCentreLine(l->text)) continue;
        ParamagneticCentre &c = centres[k];
        c.id = ++k;
        // Zeroed buffers turn missing words into empty strings, so a line without a residue number
        // gives residue 0. kPdbKeySize must be at least 1024 to take the 1023 characters that the
        // format allows.
        char words[5][kPdbKeySize] = {};
        // The two skipped keywords are not counted in n, so n is 5 only when a scale follows the
        // segment.
        const int n = sscanf(l->text, "%*s %*s %1023s %1023s %1023s %1023s %1023s", words[0], words[1], words[2],
                             words[3], words[4]);
        c.resNum = atoi(words[0]);
        pdbStrCpy(c.resName, words[1]);
        pdbStrCpy(c.atomName, words[2]);
        // The report writes "None" for a centre without a segment, so that
        // the scale that follows is not taken for the segment when the
        // report is read back.
        fixSegName(words[3]);
        pdbStrCpy(c.seg, words[3]);
        // The scale is found by position alone. With "DATA PARAMAGNETIC 12 ALA CA 2.0" n is 4, the
        // 2.0 lands in the segment word and the scale stays 1.
        if (n >= 5) c.scale = static_cast<float>(atof(words[4]));
        // One centre with a segment switches the whole table: findPCSAtom then uses each centre's
        // own segment, even an empty one, instead of the molecule's default.
        if (c.seg[0]) t->centreSegFlag = 0;
    }
    return 0;
}

void pcsInstallHooks() { setShiftCentreHooks(ShiftCentreHooks{getPCSInfo, releaseCentres}); }

// ---------------------------------------------------------------- mapping

int findPCSAtom(PdbMolecule *m, ShiftTable *t, ParamagneticCentre *c, int resNum) {
    if (!m || !t || !c) return 0;
    const char *chain = t->centreChainFlag ? m->defChain : c->chain;
    const char *seg = t->centreSegFlag ? m->defSeg : c->seg;
    // The search uses the resNum argument, not c->resNum, so that permutePCSAtoms can look in
    // another residue. The residue name takes no part in it and appears only in the warning.
    c->atom = findAtom(m, resNum, c->atomName, chain, seg);
    if (c->atom) {
        c->mapped = 1;
        // The position is a copy taken at mapping time, so it does not follow the atom if that
        // moves later. A failed search leaves the previous copy in place.
        c->x = c->atom->x, c->y = c->atom->y, c->z = c->atom->z;
        return 1;
    }
    c->mapped = 0;
    if (getPDBWarn()) {
        fprintf(stderr, "VANTIX Warning: No Atom Map for PCS %d (PDB ResID %d):\n", c->id, resNum);
        fprintf(stderr, "   ResID: %4d ResName: %4s AtomName: %4s Seg: %4s Chain: %4s\n", c->resNum, c->resName,
                c->atomName, c->seg, c->chain);
    }
    return 0;
}

int mapPCSInfo(PdbMolecule *m, ShiftTable *t) {
    if (!t) return 0;
    // Cleared before the checks, so that an early return does not leave the count of an earlier
    // mapping.
    t->mappedCentreCount = 0;
    if (!m || !t->centres) return 0;
    int n = 0;
    for (int i = 0; i < t->centreCount; i++) {
        ParamagneticCentre &c = t->centres[i];
        c.mapped = 0;
        c.active = 1;
        n += findPCSAtom(m, t, &c, c.resNum);
    }
    t->mappedCentreCount = n;
    return n;
}

// Returns the number of row and centre pairs, so 50 mapped rows and 2 mapped centres give 100, and
// 0 means that one of the two sides found nothing.
int buildPCS(PdbMolecule *m, ShiftTable *t) {
    if (!t) return 0;
    t->usableCount = t->mappedCentreCount = 0;
    if (!m || t->rowCount < 1 || !t->centres) return 0;
    const int centres = mapPCSInfo(m, t);
    const int rows = mapCSAtomInfo(m, t, 0, 0);
    t->usableCount = rows;
    return rows * centres;
}

// Only the rows go through the residue map here; the centres are still looked up by their own
// residue numbers. permutePCSAtoms moves the centres.
int permutePCS(PdbMolecule *m, ShiftTable *t, const int *newNumbers, const int *oldNumbers, int count) {
    if (!t) return 0;
    t->usableCount = t->mappedCentreCount = 0;
    if (!m || t->rowCount < 1 || !t->centres || !newNumbers || !oldNumbers || count < 1) return 0;
    const int centres = mapPCSInfo(m, t);
    const int rows = permuteCSAtoms(m, t, newNumbers, oldNumbers, count);
    t->usableCount = rows;
    return rows * centres;
}

int permutePCSAtoms(PdbMolecule *m, ShiftTable *t, const int *newNumbers, const int *oldNumbers, int count) {
    if (!t) return 0;
    t->mappedCentreCount = 0;
    if (!m || !newNumbers || !oldNumbers || count < 1) return 0;
    int n = 0;
    for (int i = 0; i < t->centreCount; i++) {
        ParamagneticCentre &c = t->centres[i];
        c.atom = nullptr;
        c.mapped = 0;
        c.active = 1;
        // With oldNumbers {10, 11} and newNumbers {20, 21}, a centre at residue 11 gives k = 1 and
        // is sought in residue 21. A centre whose residue is not listed stays unmapped. Its own
        // resNum is kept, so another map can be applied later.
        const int k = iFindLoc(c.resNum, oldNumbers, count);
        if (k >= 0) n += findPCSAtom(m, t, &c, newNumbers[k]);
    }
    t->mappedCentreCount = n;
    return n;
}

// ---------------------------------------------------------------- statistics

int getStatPCS(const ShiftRow *rows, int count, float *rms, float *chi2, int *compared) {
    double sum = 0.0, chi = 0.0;
    int observed = 0, n = 0;
    for (int i = 0; rows && i < count; i++) {
        const ShiftRow &r = rows[i];
        if (!r.active || !isSet(r.obs)) continue;
        // Counted before the predicted shift is tested, so the return value can exceed the number
        // compared.
        observed++;
        if (!isSet(r.pred)) continue;
        // An observed 1.5 against a predicted 1.0 with sigma 0.5 adds 0.25 to the squared sum and
        // 1 to chi-square.
        const double d = r.obs - r.pred, s = sigmaOf(r);
        sum += d * d;
        chi += (d / s) * (d / s);
        n++;
    }
    // With nothing to compare the RMS is 0 instead of a division by zero. Chi-square is a plain
    // sum, not divided by n.
    if (rms) *rms = n ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
    if (chi2) *chi2 = static_cast<float>(chi);
    if (compared) *compared = n;
    return observed;
}

// ---------------------------------------------------------------- report

int wrPCSInfo(FILE *out, const ShiftTable *t) {
    if (!t || t->centreCount < 1 || !t->centres) return 0;
    fprintf(out, "\n");
    for (int i = 0; i < t->centreCount; i++) {
        const ParamagneticCentre &c = t->centres[i];
        // The word order is the one getPCSInfo reads back, with the scale in fifth place. The
        // chain is not written.
        fprintf(out, "DATA PARAMAGNETIC %3d %-4s %-4s %-4s %e\n", c.resNum, c.resName, c.atomName, nameOrNone(c.seg),
                c.scale);
    }
    return 0;
}

// Writes one block per quantity, each with a line per centre. The printed number i + 1 equals the
// centre's id and is the n that pcsCentreTensor takes.
int wrPCSTensor(FILE *out, const ShiftTable *t) {
    if (!t || t->centreCount < 1 || !t->centres) return 0;
    const int n = t->centreCount;
    fprintf(out, "\nDATA TENSOR_MODE");
    for (int i = 0; i < n; i++) {
        switch (t->centres[i].tensor.mode) {
        case kTensorSvd: fprintf(out, " SVD"); break;
        case kTensorSaupe: fprintf(out, " SAUPE"); break;
        case kTensorFit: fprintf(out, " NONLIN"); break;
        case kTensorFixed: fprintf(out, " FIXED"); break;
        default: fprintf(out, " NONE"); break;
        }
    }
    fprintf(out, "\n\n");
    for (int i = 0; i < n; i++) {
        const float *s = t->centres[i].tensor.saupe;
        fprintf(out, "DATA PCS_TENSOR %d % .4e % .4e % .4e % .4e % .4e\n", i + 1, s[0], s[1], s[2], s[3], s[4]);
    }
    fprintf(out, "\n");
    for (int i = 0; i < n; i++) {
        const float *p = t->centres[i].tensor.principal;
        fprintf(out, "DATA G_XYZ      %d % .4e % .4e % .4e\n", i + 1, p[0], p[1], p[2]);
    }
    fprintf(out, "\n");
    for (int i = 0; i < n; i++)
        fprintf(out, "DATA PCS_DADR %d % .4e % .4e\n", i + 1, t->centres[i].tensor.da, t->centres[i].tensor.dr);
    fprintf(out, "\n");
    for (int i = 0; i < n; i++) {
        const DTensor &d = t->centres[i].tensor;
        // Only the first entry of each angle array is reported, in the order psi, theta, phi.
        fprintf(out, "DATA PCS_EULER %d % 7.2f % 7.2f % 7.2f\n", i + 1, d.psiSol[0], d.thetaSol[0], d.phiSol[0]);
    }
    fprintf(out, "\n");
    return 0;
}

int writePCS(const char *path, const ShiftTable *t, const char *remark, int obsFlag) {
    if (!t || t->rowCount < 1 || !t->rows) return 0;
    float rms = 0.0f, chi2 = 0.0f;
    int n = 0;
    getStatPCS(t->rows, t->rowCount, &rms, &chi2, &n);
    FILE *out = path && *path ? fopen(path, "w") : stdout;
    // A file that cannot be opened sends the report to standard output, and the function still
    // returns 0.
    if (!out) {
        fprintf(stderr, "VANTIX Error opening output file %s\n", path);
        out = stdout;
    }
    fprintf(out, "REMARK VANTIX Pseudo-Contact Shift Simulation.\n\n");
    if (remark) fprintf(out, "REMARK %s\n\n", remark);
    fprintf(out, "DATA N     %d\n", n);
    fprintf(out, "DATA RMS   %.3f\n", rms);
    fprintf(out, "DATA Chi2  %.3f\n", chi2);
    wrSeqInfo(out, t->seqInfo);
    wrPCSInfo(out, t);
    wrPCSTensor(out, t);
    // The VARS names, the FORMAT codes and the values of each row must keep the same columns in
    // the same order. The chain, segment and observed columns therefore hang on the same flags in
    // all three places.
    fprintf(out, "VARS    RESID RESNAME ATOMNAME");
    if (!t->chainFlag) fprintf(out, " CHAINNAME");
    if (!t->segFlag) fprintf(out, " SEGNAME");
    fprintf(out, obsFlag ? " CS_OBS SHIFT CS_DIFF SIGMA W GAMMA\n" : " SHIFT SIGMA W GAMMA\n");
    fprintf(out, "FORMAT  %%4d %%4s %%4s");
    if (!t->chainFlag) fprintf(out, " %%4s");
    if (!t->segFlag) fprintf(out, " %%4s");
    fprintf(out, obsFlag ? " %%9.3f %%9.3f %%9.3f %%9.3f %%.2f %%e\n\n" : " %%9.3f %%9.3f %%.2f %%e\n\n");
    for (int i = 0; i < t->rowCount; i++) {
        const ShiftRow &r = t->rows[i];
        if (!r.active) continue;
        fprintf(out, " %4d %4s %4s", r.resNum, r.resName, r.atomName);
        if (!t->chainFlag) fprintf(out, " %4s", nameOrNone(r.chain));
        if (!t->segFlag) fprintf(out, " %4s", nameOrNone(r.seg));
        if (obsFlag) {
            // Observed minus predicted, as in getStatPCS; a row lacking either shift gets the
            // unset marker, not a meaningless difference.
            const float diff = isSet(r.obs) && isSet(r.pred) ? r.obs - r.pred : kShiftUnset;
            fprintf(out, " % 9.3f % 9.3f % 9.3f %9.3f %.2f %e\n", r.obs, r.pred, diff, r.sigma, r.w, r.gamma);
        } else {
            fprintf(out, "% 9.3f % 9.3f %.2f %e\n", r.pred, r.sigma, r.w, r.gamma);
        }
    }
    if (out != stdout) fclose(out);
    return 0;
}

// ---------------------------------------------------------------- commands

int dynWritePCS(const char *handle, const char *out, const char *remark, int, int verbose) {
    const ShiftTable *t = handle ? dynFind<ShiftTable>(handle, DynObjType::shiftTable) : nullptr;
    if (!t) return 0;
    // The verbose argument serves as obsFlag and so selects the observed and difference columns. A
    // null path becomes an empty one, which means standard output.
    return writePCS(out ? out : "", t, remark, verbose);
}

// Builds a list of the centre count followed by one braced group per centre, such as "1 {12 ALA CA
// A B}" for segment A and chain B. An unknown table is no error and leaves the result unset.
int dynGetInfoPCS(Tcl_Interp *interp, const DynArgs &args) {
    const ShiftTable *t = dynFind<ShiftTable>(args.value("-pcs"), DynObjType::shiftTable);
    if (!t) return TCL_OK;
    std::string out = std::to_string(t->centreCount);
    for (int i = 0; i < t->centreCount && t->centres; i++) {
        const ParamagneticCentre &c = t->centres[i];
        char text[4 * kPdbStrSize + 32];
        snprintf(text, sizeof text, " {%d %s %s %s%s%s}", c.resNum, c.resName, c.atomName, c.seg, c.chain[0] ? " " : "",
                 c.chain);
        out += text;
    }
    // TCL_VOLATILE makes Tcl copy the text, which is needed because the string is destroyed on
    // return.
    Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
    return TCL_OK;
}

// The pointer leads into the table's own block, so changes through it alter the centre, and it is
// dead once releaseCentres has run.
DTensor *pcsCentreTensor(ShiftTable *t, int n) {
    if (!t || !t->centres || n < 1 || n > t->centreCount) return nullptr;
    return &t->centres[n - 1].tensor;
}

}  // namespace vl
