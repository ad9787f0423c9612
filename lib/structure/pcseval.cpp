// The pseudo-contact-shift evaluation of dynEval and dynSimulate.
#include <cstdio>

#include "structure/fitpcs.h"

namespace vl {

// Brings the table up to date with the atoms, settles the centres' tensors by their modes, and
// appends the statistics and tensors to the result as one run of numbers. Without a table or a
// molecule it still succeeds and appends nothing.
int simulatePCS(const PcsEvalRequest &rq, std::string &result) {
    ShiftTable *t = rq.table;
    if (!t || !rq.mol) return TCL_OK;
    if (rq.pairs > 0) {
        permutePCS(rq.mol, t, rq.newNumbers, rq.oldNumbers, rq.pairs);
    } else {
        selectCS(t->rows, t->rowCount, rq.r1, rq.rN);
        buildPCS(rq.mol, t);
    }
    int given = 0, fitted = 0;
    for (int i = 0; i < t->centreCount; i++) {
        DTensor &tensor = t->centres[i].tensor;
        // With keepTensor each centre's present tensor stands, and the counts below go by the mode
        // it already holds.
        if (!rq.keepTensor) getDTensorParams(rq.args.argc, rq.args.argv, &tensor);
        given += tensor.mode == kTensorSaupe;
        fitted += tensor.mode == kTensorFit || tensor.mode == kTensorGrid || tensor.mode == kTensorFixed;
    }
    // With two centres, one given and one to be fitted, given is 1 and fitted is 1, so the whole
    // table goes to fitPCSAlign.
    if (given == t->centreCount)
        fitPCSSVD(rq.mol, t, 2);
    else if (fitted == 0)
        fitPCSSVD(rq.mol, t, 1);
    else
        fitPCSAlign(rq.mol, t, rq.retries, rq.verbose);
    float rms = 0.0f, chi2 = 0.0f;
    int compared = 0;
    const int observed = getStatPCS(t->rows, t->rowCount, &rms, &chi2, &compared);
    t->usableCount = observed;
    char text[512];
    snprintf(text, sizeof text, "%f %f %d %d %d", rms, chi2, compared, observed, t->centreCount);
    result += text;
    for (int i = 0; i < t->centreCount; i++) {
        const ParamagneticCentre &c = t->centres[i];
        const DTensor &d = c.tensor;
        snprintf(text, sizeof text, " %d %e %e %.2f %.2f %.2f %.4e %.4e %.4e %.4e %.4e", c.id, d.da, d.dr, d.psiSol[0],
                 d.thetaSol[0], d.phiSol[0], d.saupe[0], d.saupe[1], d.saupe[2], d.saupe[3], d.saupe[4]);
        result += text;
    }
    return TCL_OK;
}

}  // namespace vl
