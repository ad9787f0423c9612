// The coupling table writer: statistics, notes, the tensor mode and report,
// and one line per active coupling.
#include <cmath>
#include <cstdio>

#include "core/version.h"
#include "structure/dipolar.h"

namespace vl {

namespace {

// Fixed legend copied into each table, one array element per output line. writeDC prints it
// through "%s\n", so an element carries no newline of its own and a percent sign in it would stay
// literal. The numbering stops at 12 because modeBlock adds note 13 for the fit, grid and fixed
// modes; a new note here means renumbering there as well.
constexpr const char *kNotes[] = {
    "# Notes:",
    "#",
    "#  1. N is the number of couplings, N_PDB the number of structures;",
    "#     D_OBS is the observed coupling (Hz), DD its uncertainty (Hz),",
    "#     W a weighting factor for RMS, D the calculated coupling (Hz)",
    "#     and DI the dipolar interaction value (Hz).",
    "#",
    "#  2. DI is about -21,585 Hz for an HN-N amide coupling, calculated as",
    "#        (u0*hbar)*gammaI*gammaJ/(4*PI*PI*rIJ^3)",
    "#",
    "#  3. With direction cosines xIJ = (xI-xJ)/rIJ etc, Rh = Dr/Da,",
    "#     the generalized magnitude GMag = sqrt( 8.0*da*da + 6.0*dr*dr ), and",
    "#     the coupling is",
    "#        |DI|*(Da*(3.0*zIJ*zIJ - 1.0) + 1.5*Dr*(xIJ*xIJ - yIJ*yIJ));",
    "#",
    "#  4. Q factor, RMS and correlation use couplings multiplied by W:",
    "#     RMS = Sqrt( SumSq( W*Dobs - W*Dcalc )/N ).",
    "#",
    "#  5. The Q factor is",
    "#     Sqrt( SumSq( W*Dobs - W*Dcalc )/[N*(Da^2*(4 + 3Rh^2)/5)] ).",
    "#",
    "#  6. The order matrix (SVD) fit divides couplings by DD, so DD shapes",
    "#     the tensor and W only the statistics.",
    "#",
    "#  7. The nonlinear fit minimizes the W-weighted RMS, so W shapes the",
    "#     tensor and DD does not.",
    "#",
    "#  8. Methylene couplings such as GLY HA#/CA are the sum of both H-C",
    "#     couplings; methyl couplings such as ALA HB#/CB the sum of three",
    "#     one-bond H-C couplings (the outer-line separation of the quartet).",
    "#",
    "#  9. Euler angles are an XYZ rotation that carries the molecule's",
    "#     coordinates onto the tensor frame.",
    "#",
    "# 10. For nonlinear fits the SAUPE values are back-calculated from Da, Dr",
    "#     and the rotations; the five values c1 to c5 define the order matrix:",
    "#      Sxx = -1/2(c1 - c2)  Syy = -1/2(c1 + c2)  Szz = c1",
    "#      Sxy = c3  Sxz = c4  Syz = c5",
    "#",
    "# 11. S_XYZ holds the diagonal of the diagonalized order matrix, sorted so",
    "#     |Szz| > |Syy| > |Sxx|",
    "#",
    "# 12. EULER_ANGLES are the XYZ rotations calculated from the order matrix.",
};

// Writes the same three angles twice, once together as ROT_XYZ and once under separate names, so
// that a reader can pick either form. The order is psi, theta, phi in both.
void angleLines(FILE *out, const DTensor &t) {
    fprintf(out, "DATA ROT_XYZ % 8.2f % 8.2f % 8.2f\n\n", t.psi, t.theta, t.phi);
    fprintf(out, "DATA PSI         % 8.2f\nDATA THETA       % 8.2f\nDATA PHI         % 8.2f\n", t.psi, t.theta, t.phi);
    // The added angles are left out when all three are exactly zero. One nonzero value is enough
    // to write the whole group, zeros included.
    if (t.psiAdd != 0.0f || t.thetaAdd != 0.0f || t.phiAdd != 0.0f)
        fprintf(out, "\nDATA PSI_ADD     % 8.2f\nDATA THETA_ADD   % 8.2f\nDATA PHI_ADD     % 8.2f\n", t.psiAdd,
                t.thetaAdd, t.phiAdd);
}

// The second range follows rhMode: the limits were set either on the rhombicity or on Dr, and the
// one that was not in use is not written.
void magnitudeRanges(FILE *out, const DTensor &t) {
    fprintf(out, "DATA DA_RANGE    % .4e % .4e\n", t.daMin, t.daMax);
    if (t.rhMode)
        fprintf(out, "DATA RH_RANGE    % .3f      % .3f\n", t.rhMin, t.rhMax);
    else
        fprintf(out, "DATA DR_RANGE    % .4e % .4e\n", t.drMin, t.drMax);
}

// Must follow the notes directly, because three of the modes start by printing note 13 as a
// continuation of that list. The SVD and Saupe modes apply no rotations of their own to explain,
// so they print a blank line and the mode name. An unknown mode prints nothing.
void modeBlock(FILE *out, const DTensor &t) {
    switch (t.mode) {
    case kTensorSvd: fprintf(out, "\nDATA TENSOR_MODE SVD (Order Matrix Method)\n"); break;
    case kTensorSaupe: fprintf(out, "\nDATA TENSOR_MODE SAUPE (Fixed Saupe Values)\n"); break;
    case kTensorFit:
        fprintf(out,
                "#\n# 13. Values for RX=PSI RY=THETA RZ=PHI are the actual XYZ\n"
                "#     rotations applied, also given in ROT_XYZ.\n\n");
        fprintf(out, "DATA TENSOR_MODE FIT_NONLIN (Variation of Da, Dr or Rh, or Rotations)\n");
        fprintf(out, "DATA BEST_ITER   % 8d\n\n", t.bestTrial);
        angleLines(out, t);
        fprintf(out, "\n");
        magnitudeRanges(out, t);
        fprintf(out,
                "\nDATA PSI_RANGE   % 8.2f % 8.2f\nDATA THETA_RANGE % 8.2f % 8.2f\nDATA PHI_RANGE   % 8.2f % 8.2f\n",
                t.psiMin, t.psiMax, t.thetaMin, t.thetaMax, t.phiMin, t.phiMax);
        break;
    case kTensorGrid:
        fprintf(out,
                "#\n# 13. Values for RX=PSI RY=THETA RZ=PHI are extracted from the\n"
                "#     grid search rotation matrix, also given in ROT_XYZ.\n\n");
        fprintf(out, "DATA TENSOR_MODE GRIDSEARCH (Grid Search Over Rotations)\n");
        angleLines(out, t);
        fprintf(out, "\nDATA GRID_STEP %.1f DEGREES\n\n", t.gridStep);
        magnitudeRanges(out, t);
        fprintf(out, "\n");
        break;
    case kTensorFixed:
        fprintf(out,
                "#\n# 13. Values for RX=PSI RY=THETA RZ=PHI are the actual\n"
                "#     XYZ rotations applied, also given in ROT_XYZ.\n\n");
        fprintf(out, "DATA TENSOR_MODE FIXED%s\n",
                t.rhMode ? " (Fixed Da and Rhombicity, Fixed Rotations)" : " (Fixed Da and Dr, Fixed Rotations)");
        angleLines(out, t);
        break;
    default: break;
    }
}

// Stands in for an empty name, since a blank field would shift the later columns for a reader that
// splits the line on spaces.
const char *orNone(const char *name) { return name[0] ? name : "None"; }

// Writes the VARS line, the FORMAT line and the active rows. These three must agree column for
// column: a column added to one layout has to go into kVars, kFormats and the matching fprintf
// below. The chain and segment columns drop out in all three places when the table ignores them.
void writeRows(FILE *out, const DcTable &t, int layout) {
    fprintf(out, "VARS    RESID_I RESNAME_I ATOMNAME_I%s%s RESID_J RESNAME_J ATOMNAME_J%s%s",
            t.chainIgnored ? "" : " CHAINNAME_I", t.segIgnored ? "" : " SEGNAME_I",
            t.chainIgnored ? "" : " CHAINNAME_J", t.segIgnored ? "" : " SEGNAME_J");
    static constexpr const char *kVars[] = {" DI D DD W\n", " DI D_OBS D D_DIFF DD W\n",
                                            " DI D_OBS D D_DIFF S1 S2 S3 S4 S5 NVEC DD W\n"};
    static constexpr const char *kFormats[] = {" %9.2f %9.3f %.3f %.3f\n\n", " %9.2f %9.3f %9.3f %9.3f %.3f %.3f\n\n",
                                               " %9.2f %9.3f %9.3f %9.3f %e %e %e %e %e %d %.3f %.3f\n\n"};
    // Maps the layout to an index into the two arrays: zero or less gives 0, 1 gives 1, and 2 or
    // more gives 2, so no value can index outside them.
    const int l = layout <= 0 ? 0 : layout == 1 ? 1 : 2;
    fputs(kVars[l], out);
    const char *names = t.chainIgnored ? (t.segIgnored ? "" : " %4s") : (t.segIgnored ? " %4s" : " %4s %4s");
    // Here the formats are output, not instructions. The doubled percent signs print as single
    // ones, while names is passed as an argument and kFormats goes through fputs, so their percent
    // signs need no doubling.
    fprintf(out, "FORMAT  %%4d %%4s %%4s%s %%4d %%4s %%4s%s", names, names);
    fputs(kFormats[l], out);
    for (const DcRow &r : t.rows) {
        if (!r.active) continue;
        const auto end = [&](int res, const char *resName, const char *atom, const char *chain, const char *seg) {
            fprintf(out, " %4d %4s %4s", res, resName, atom);
            if (!t.chainIgnored) fprintf(out, " %4s", orNone(chain));
            if (!t.segIgnored) fprintf(out, " %4s", orNone(seg));
        };
        end(r.resI, r.resNameI, r.atomNameI, r.chainI, r.segI);
        end(r.resJ, r.resNameJ, r.atomNameJ, r.chainJ, r.segJ);
        // A difference with a missing side would be a large meaningless number, so the no-value
        // marker is written instead. With both present it is signed: 5.0 observed and 7.5
        // calculated give -2.5. The columns after it show ddRead and wRead, whereas the statistics
        // in writeDC work with dd and w.
        const float diff = r.dObs > kDcNotObserved || r.d > kDcNotObserved ? kDcNone : r.dObs - r.d;
        if (l == 0)
            fprintf(out, " % 9.2f % 9.4f %.3f %.3f\n", r.di, r.d, r.ddRead, r.wRead);
        else if (l == 1)
            fprintf(out, " % 9.2f % 9.4f % 9.4f % 9.4f %.3f %.3f\n", r.di, r.dObs, r.d, diff, r.ddRead, r.wRead);
        else
            fprintf(out, " % 9.2f % 9.4f % 9.4f % 9.4f % .6e % .6e % .6e % .6e % .6e %d %.3f %.3f\n", r.di, r.dObs, r.d,
                    diff, r.sv[0], r.sv[1], r.sv[2], r.sv[3], r.sv[4], r.nvec, r.ddRead, r.wRead);
    }
}

}  // namespace

// Gathers the statistics first, because they stand above the notes and rows in the output. The
// tensor must already be solved and the D values filled in, since nothing here computes them.
int writeDC(const char *path, DcTable *t, const char *caption, int withAlternatives, int layout) {
    // Leaving before fopen matters: mode "w" would empty an existing file even though there is
    // nothing to write.
    if (!t || t->rows.empty()) return 0;
    FILE *out = stdout;
    if (path && path[0]) {
        out = fopen(path, "w");
        // When the file cannot be opened the table goes to stdout after the message, so the
        // results are not lost.
        if (!out) {
            fprintf(stderr, "DC Error opening output file %s\n", path);
            out = stdout;
        }
    }
    fprintf(out, "# DC Dipolar Coupling Calculation. https://vorlund.example.org/doc/dc.html\n");
    fprintf(out, "# Vorlund System %s Rev %s\n\n", VORLUND_VERSION, VORLUND_REVISION);
    if (caption) fprintf(out, "# %s\n\n", caption);
    int n = 0;
    double sumW = 0.0, sumChi = 0.0;
    for (const DcRow &r : t->rows) {
        // Inactive rows and rows lacking either value stay out of the sums and of N, so N can be
        // smaller than the number of rows.
        if (!r.active || r.dObs > kDcNotObserved || r.d > kDcNotObserved) continue;
        // With absFlag the sign is unknown and magnitudes are compared: -10 observed against 8
        // calculated gives 2, not -18.
        const double res = r.absFlag ? std::fabs(r.dObs) - std::fabs(r.d) : static_cast<double>(r.dObs) - r.d;
        // A zero uncertainty counts as 1, which avoids a division by zero and leaves the residual
        // unscaled in Chi2.
        const double dd = r.dd == 0.0f ? 1.0 : r.dd;
        sumW += (r.w * res) * (r.w * res);
        sumChi += (res / dd) * (res / dd);
        n++;
    }
    float ratio = 0.0f, q = 0.0f, corr = 0.0f;
    getStatDCQR(&t->tensor, t->rows.data(), static_cast<int>(t->rows.size()), &ratio, &q, &corr);
    fprintf(out, "DATA N         %d\nDATA N_SVD     %d\nDATA N_PDB     %d\n", n, t->nSvd,
            static_cast<int>(t->molecules.size()));
    // Residuals of 3 and 4 with weights of 1 give sqrt(25/2), an RMS of 3.536. With no usable
    // coupling the RMS is written as 0 rather than dividing by zero.
    fprintf(out, "DATA RMS       %.3f\nDATA Chi2      %.3f\n\n", n ? std::sqrt(sumW / n) : 0.0, sumChi);
    fprintf(out, "DATA Q_FACTOR  %.3f\nDATA CORR_R    %.3f\n\n", q, corr);
    for (const char *line : kNotes) fprintf(out, "%s\n", line);
    modeBlock(out, t->tensor);
    reportTensor(out, &t->tensor, withAlternatives);
    writeRows(out, *t, layout);
    // stdout may be in use because no path was given or because the open failed; it belongs to the
    // process and must stay open.
    if (out != stdout) fclose(out);
    return 0;
}

}  // namespace vl
