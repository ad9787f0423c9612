// The fragment search's score matrix, its scans and the scoring of one
// fragment against one target window.
#include "structure/pdbsearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "structure/euler.h"
#include "structure/fitalign.h"
#include "structure/fitdc.h"

namespace vl {

namespace {

// Longer fragments only draw a warning in pdbSearchInit; the search still runs with them.
constexpr int kMaxFragment = 1022;
constexpr const char *kBackbone = "CA C N";

// First record of a window's block in the flat score matrix: with 10 scores per window, window 3
// starts at record 30. The cast comes before the product so that a large matrix does not overflow
// int.
FragmentScore *windowRow(FragmentSearch *s, int window) {
    return s->scores.data() + static_cast<size_t>(window) * s->scoreCount;
}

// Decides both whether pdbSearchSelect picks coupling rows and whether pdbSearchScore scores them,
// so couplings are not scored on a selection left from another window.
bool couplingsWeighted(const FragmentSearch *s) { return s->dcCount > 0 && (s->dcW != 0.0f || s->ddcW != 0.0f); }

int reject(FragmentScore *rec) {
    rec->valid = 0;
    return 0;
}

// The sequence letter at a residue number, the position clamped into the
// sequence.
char letterAt(const PdbSequence *seq, long resNum) {
    // The empty case must go first, since a length of 0 would give the clamp an upper bound of -1,
    // under its lower bound of 0. In a sequence that starts at residue 5, residue 3 gives the
    // first letter.
    if (!seq || !seq->code || !seq->code[0]) return '-';
    const long length = static_cast<long>(strlen(seq->code));
    return seq->code[std::clamp(resNum - seq->first, 0L, length - 1)];
}

void copyText(char *field, const char *text) { snprintf(field, kSearchTextSize, "%s", text ? text : ""); }

// Fits each table's tensor by the search's method, from the reference
// magnitudes of each tensor; the tables keep the fitted tensors.
void fitTensors(FragmentSearch *s, PdbMolecule *m) {
    DcTableList &list = s->dcList;
    for (int i = 0; i < s->dcCount; i++) {
        DTensor &t = list.tables[i]->tensor;
        // Method 1 does not come here, because scoreCouplings stops at the SVD result. Methods 2
        // to 4 fit each table by itself, while 6 only sets the limits in this loop and fits the
        // tables together after it.
        switch (s->dcMethod) {
        case 2:
            t.autoFlag = 0;
            t.da = t.daMin = t.daMax = t.daRef;
            // Dr keeps its size but takes the sign of the reference Da: a daRef of -10 with a dr
            // of 3 gives -3.
            t.dr = t.daRef < 0 ? -std::fabs(t.dr) : std::fabs(t.dr);
            fitD(m, list.tables[i], s->retries, s->fitVerbose);
            break;
        case 3:
            t.autoFlag = 0;
            t.rhMode = 1;
            t.psiMin = t.thetaMin = t.phiMin = -180.0f;
            t.psiMax = t.thetaMax = t.phiMax = 180.0f;
            t.rh = t.rhMin = t.rhMax = t.rhRef;
            fitD(m, list.tables[i], s->retries, s->fitVerbose);
            break;
        case 4:
        case 6:
            t.autoFlag = 0;
            t.psiMin = t.thetaMin = t.phiMin = -180.0f;
            t.psiMax = t.thetaMax = t.phiMax = 180.0f;
            t.da = t.daMin = t.daMax = t.daRef;
            t.dr = t.drMin = t.drMax = t.drRef;
            if (s->dcMethod == 4) {
                fitD(m, list.tables[i], s->retries, s->fitVerbose);
                break;
            }
            t.rotRef = 1;
            // Only the first table keeps a free range of angles. The others are held at zero by
            // equal limits for the joint fit.
            if (i > 0) {
                t.psi = t.theta = t.phi = 0.0f;
                t.psiMin = t.thetaMin = t.phiMin = t.psiMax = t.thetaMax = t.phiMax = 0.0f;
            }
            break;
        default: break;
        }
    }
    // Comes after the loop because one call fits the whole list, so every table needs its limits
    // by then.
    if (s->dcMethod == 6) fitDCAlignN(&m, 1, &list, s->retries, s->fitVerbose);
}

// The coupling terms: the SVD evaluation, and with a fitting method the
// fit of each tensor; false when the fragment is rejected.
bool scoreCouplings(float threshold, FragmentSearch *s, PdbMolecule *m, int window, int offset, FragmentScore *rec) {
    DcTableList &list = s->dcList;
    // -1 means that no table has been counted yet; later this is the smallest count over the
    // tables. Counts of 14, 9 and 12 leave 9, which is under the default dcNMin of 10 and rejects
    // the fragment.
    rec->dcValid = -1;
    for (int i = 0; i < s->dcCount; i++) {
        DcTable *t = list.tables[i];
        const int built = buildDC(m, t, offset, window, s->weights.data(), s->weightCount, 1);
        rec->dcValid = rec->dcValid < 0 ? built : std::min(rec->dcValid, built);
        findFixedDC(t, t->tensor.saupe, 1);
        // The record needs its own copy, since the next fragment's evaluation overwrites the
        // tensors in the shared tables.
        std::copy_n(t->tensor.saupe, 5, rec->saupe[i]);
    }
    updateTensor(&list, 1);
    if (rec->dcValid < s->dcNMin) return false;
    // The ratio of the two counts; both hold the observed active couplings.
    const auto counts = [&](float dcQ, float ddcQ, int observed) {
        if (observed == 0) return true;
        rec->dcQ = dcQ, rec->ddcQ = ddcQ;
        rec->dcN = rec->dcNMin = observed;
        return s->rescore || static_cast<float>(rec->dcN) / rec->dcNMin >= s->undefFrac;
    };
    float dcQ = 0, ddcQ = 0;
    int observed = 0;
    getStatDCScore(&list, &dcQ, &ddcQ, &observed);
    // dcSvd keeps this first score for the output, while dcQ is replaced when a fit follows.
    rec->dcQ = rec->dcSvd = dcQ, rec->ddcQ = ddcQ;
    if (!counts(dcQ, ddcQ, observed)) return false;
    if (s->dcMethod != 1) {
        // Spares the fits for a fragment whose total is above the threshold with the SVD scores
        // alone. While the window has room the threshold is kSearchEmpty, which ordinary totals do
        // not reach.
        if (threshold < rec->totalQ + s->dcW * rec->dcQ + s->ddcW * rec->ddcQ) return false;
        fitTensors(s, m);
        for (int i = 0; i < s->dcCount; i++) std::copy_n(list.tables[i]->tensor.saupe, 5, rec->saupe[i]);
        updateTensor(&list, 0);
        getStatDCScore(&list, &dcQ, &ddcQ, &observed);
        if (!counts(dcQ, ddcQ, observed)) return false;
    }
    rec->totalQ += s->dcW * rec->dcQ + s->ddcW * rec->ddcQ;
    return true;
}

}  // namespace

// Clearing the bytes suits a record of plain arrays and numbers; a member such as std::string
// would break it. A cleared record has valid at 0 and so reads as an empty slot.
int pdbSearchInfoNull(FragmentScore *rec) {
    if (rec) std::memset(static_cast<void *>(rec), 0, sizeof *rec);
    return 0;
}

// memmove is needed because source and destination overlap when pdbInsertScore shifts a row by
// one.
int pdbSearchInfoMove(FragmentScore *dest, const FragmentScore *src, int n) {
    if (n > 0) std::memmove(static_cast<void *>(dest), src, static_cast<size_t>(n) * sizeof *src);
    return 0;
}

// Moves the records from place on down by one, which drops the last, and writes the new one into
// the gap. With count 10 and place 3, six records go from slots 3 to 8 into 4 to 9. The caller
// keeps place between 0 and count - 1.
int pdbInsertScore(FragmentScore *records, const FragmentScore *rec, int place, int count) {
    if (place < count - 1) pdbSearchInfoMove(records + place + 1, records + place, count - 1 - place);
    records[place] = *rec;
    return 0;
}

// Sets the defaults that pdbSearchArgs then overrides. It drops the sequence pointers without
// freeing them, so it belongs on a new search or one that pdbSearchFree has emptied.
int pdbSearchTallyNull(FragmentSearch *s) {
    s->refName.clear();
    s->target = nullptr;
    s->targetSeq = s->seq = nullptr;
    s->cs = nullptr;
    s->j = nullptr;
    s->torsion = nullptr;
    dTabListNull(&s->dcList);
    s->dcCount = 0;
    s->r1 = s->rN = 0;
    s->segLength = 7, s->scoreCount = 10, s->miss = 0;
    s->ramaThresh = 0.0f, s->undefFrac = 0.9f, s->undefW = 2.0f;
    s->csW = 0.0f, s->csThresh = 2.5f, s->csClip = 3.0f;
    s->rmsW = s->phiPsiW = s->homoW = s->ramaW = s->dcW = s->ddcW = s->torsionW = s->jW = 0.0f;
    s->weights.clear();
    s->weightCount = 0;
    s->retries = 100;
    s->dcMethod = 1;
    s->dcNMin = 10;
    s->csKnown = s->constRMS = s->wchi = 0;
    s->xPRO = 1;
    s->glyOnly = s->proOnly = s->homoMax = s->ramaMax = s->rmsOn = s->rmsFast = s->phiPsiOn = s->rescore = 0;
    s->fitVerbose = 0;
    s->windows = 0;
    s->scores.clear();
    s->best.clear();
    s->worst.clear();
    s->counts.clear();
    return 0;
}

// Sizes the score matrix and the window lists from the settings, so pdbSearchArgs must come first.
// A failed allocation gives 1. Having no target or no window is not an error: windows is then left
// unset and pdbSearch scans nothing in a new search.
int pdbSearchInit(FragmentSearch *s) {
    if (!s || !s->target) return 0;
    const bool warn = getPDBWarn();
    if (warn && (s->target->chainCount > 1 || s->target->segCount > 1))
        fprintf(stderr, "PDBSearch Warning: multiple PDB chains or segments.\n");
    // A window starts at each residue that leaves room for a whole fragment: residues 1 to 76 with
    // length 7 give 76 - 1 - 7 + 2 = 70 windows, starting at 1 to 70.
    const int length = s->segLength, windows = s->rN - s->r1 - length + 2;
    if (windows < 1 || static_cast<long>(windows) * s->scoreCount < 1) {
        if (warn) fprintf(stderr, "PDBSearch Warning: empty search limits.\n");
        return 0;
    }
    if (length > kMaxFragment && warn) {
        fprintf(stderr, "PDBSearch Warning:\n");
        fprintf(stderr, " Fragment Size to large for some functions (%d, Max: %d).\n", length, kMaxFragment);
    }
    try {
        s->scores.assign(static_cast<size_t>(windows) * s->scoreCount, FragmentScore{});
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "PDBSearch Error Allocating Search Matrix.\n");
        return 1;
    }
    try {
        s->best.assign(windows, kSearchEmpty);
        s->worst.assign(windows, kSearchEmpty);
        s->counts.assign(windows, 0);
    } catch (const std::bad_alloc &) {
        s->scores.clear();
        fprintf(stderr, "PDBSearch Error Allocating Search Lists.\n");
        return 1;
    }
    // weightCount stays 0 for these weights of 1, which tells them from a list given with "-w".
    if (s->weightCount == 0) {
        try {
            s->weights.assign(length, 1.0f);
        } catch (const std::bad_alloc &) {
            fprintf(stderr, "PDBSearch Error Allocating Search Weights.\n");
            return 1;
        }
    }
    s->windows = windows;
    s->targetSeq = pdbSeqAlloc(s->refName.c_str(), s->target, 0);
    if (!s->targetSeq) {
        fprintf(stderr, "PDBSearch Error Allocating Search Sequence.\n");
        return 1;
    }
    s->dcCount = 0;
    while (s->dcCount < kDcListMax && s->dcList.tables[s->dcCount]) s->dcCount++;
    return 0;
}

// Marks the window's rows in each weighted table. It must run before pdbSearchScore for the same
// window, whose shift, torsion and J statistics are given no residue range of their own.
int pdbSearchSelect(FragmentSearch *s, int first, int last) {
    if (!s) return 0;
    const int byHighest = 4;
    if (s->cs && s->csW != 0.0f) selectCS(s->cs->rows, s->cs->rowCount, first, last);
    if (s->torsion && s->torsionW != 0.0f)
        selectTorsion(s->torsion->rows, s->torsion->rowCount, first, last, byHighest);
    if (s->j && s->jW != 0.0f) selectJ(s->j->rows, s->j->rowCount, first, last, byHighest);
    if (couplingsWeighted(s))
        for (int i = 0; i < s->dcCount; i++) {
            DcTable *t = s->dcList.tables[i];
            selectD(t->rows.data(), static_cast<int>(t->rows.size()), first, last, byHighest);
        }
    return 0;
}

// Sums the weighted terms into totalQ, where lower is better, and returns 0 as soon as a test
// rejects the fragment. The couplings come last because their threshold test needs the sum of all
// the other terms.
int pdbSearchScore(float threshold, FragmentSearch *s, PdbMolecule *target, PdbMolecule *m, PdbMolecule *seqMol, int r1,
                   int rN, int a1, int aN, int q, FragmentScore *rec) {
    pdbSearchInfoNull(rec);
    rec->r1 = r1, rec->rN = rN, rec->a1 = a1, rec->aN = aN;
    rec->valid = 1;
    const int length = rN - r1 + 1;
    const char *tc = target->defChain, *ts = target->defSeg, *mc = m->defChain, *ms = m->defSeg;
    const char *qc = seqMol->defChain, *qs = seqMol->defSeg;

    int found = 0, total = 0;
    getResCount(m, a1, aN, mc, ms, &total, &found);
    if (total - found > s->miss) return reject(rec);
    // The residue letters come from seqMol, whose numbering is q away from the fragment's, hence
    // a1 + q.
    if (getHomoGlyPro(target, seqMol, r1, rN, tc, ts, a1 + q, 0, qc, qs, s->glyOnly, s->proOnly) > 0)
        return reject(rec);
    if (s->ramaW != 0.0f || s->ramaThresh != 0.0f) {
        float mean = 0, last = 0, least = 0;
        int count = 0;
        getStatSurf(target, m, r1, rN, tc, ts, a1, 0, mc, ms, s->xPRO, &mean, &last, &least, &count);
        // The cutoff works on the least value and does not need ramaW, so a threshold alone
        // filters fragments without adding to the total.
        if (s->ramaThresh != 0.0f && s->ramaThresh > least) return reject(rec);
        if (s->ramaW != 0.0f) {
            rec->ramaQ = s->ramaMax ? last : mean;
            rec->totalQ += s->ramaW * rec->ramaQ;
        }
    }
    // Added to a target residue number, this gives the fragment's: a window at 20 and a fragment
    // at 105 give 85.
    const int offset = a1 - r1;
    if (s->csW != 0.0f && s->cs) {
        ShiftTable *cs = s->cs;
        buildCS(m, cs, offset, s->csKnown, s->constRMS);
        float rms = 0, chi2 = 0, wchi2 = 0;
        rec->csValid = getStatCS(cs->rows, cs->rowCount, &rms, &chi2, &wchi2, &rec->csN, s->csClip);
        const float sum = s->wchi ? wchi2 : chi2;
        rec->csQ = rec->csN ? sum / rec->csN : 0.0f;
        if (rec->csValid > 0) {
            // If 17 of 20 shifts are counted, 0.85 is under the default undefFrac of 0.9 and the
            // fragment goes. A csThresh of 0 turns off both this test and the one on csQ.
            if (!s->rescore && s->csThresh != 0.0f &&
                (static_cast<float>(rec->csN) / rec->csValid < s->undefFrac || rec->csQ > s->csThresh))
                return reject(rec);
            rec->totalQ += s->csW * rec->csQ;
        }
    }
    if (s->torsionW != 0.0f && s->torsion) {
        mapTorsionInfo(m, s->torsion, offset, 0);
        updateTorsion(m, s->torsion);
        getStatTorsion2(s->torsion, &rec->torsionQ, &rec->torsionN, &rec->torsionViolated);
        rec->totalQ += s->torsionW * rec->torsionQ;
    }
    if (s->jW != 0.0f && s->j) {
        mapJInfo(m, s->j, offset, 0);
        updateJ(m, s->j);
        float chi2 = 0;
        rec->jValid = getStatJ(s->j, &rec->jQ, &chi2, &rec->jN);
        rec->totalQ += s->jW * rec->jQ;
    }
    if (s->homoW != 0.0f) {
        float rms = 0, last = 0;
        int count = 0;
        getStatHomo(target, seqMol, r1, rN, tc, ts, a1 + q, 0, qc, qs, s->xPRO, &rms, &last, &count);
        rec->homoQ = s->homoMax ? last : rms;
        rec->totalQ += s->homoW * rec->homoQ;
    }
    if (s->phiPsiOn) {
        float phi = 0, psi = 0, phiMax = 0, psiMax = 0;
        int count = 0;
        getStatPhiPsi(target, m, r1, rN, tc, ts, a1, 0, mc, ms, &phi, &psi, &phiMax, &psiMax, &count);
        // Incomplete angles reject the fragment only when they are weighted, since a mean over
        // fewer residues would not compare fairly with the others. The coordinate fit below
        // follows the same rule for its atom pairs.
        if (!s->rescore && s->phiPsiW != 0.0f && count != length) return reject(rec);
        rec->phiPsiRms = (phi + psi) / 2.0f;
        rec->totalQ += s->phiPsiW * rec->phiPsiRms;
    }
    if (s->rmsOn) {
        align::fitAlignInit();
        align::setAlignLimits(0, 45, -360, 360, 45, -360, 360, 45, -360, 360, 0, -1e17, 1e17, 0, -1e17, 1e17, 0, -1e17,
                              1e17);
        align::AlignResult fit;
        align::fitAlignPDB(target, m, r1, rN, tc, ts, a1, mc, ms, kBackbone, &fit, s->rmsFast, 0, 1, 0, 1, 0, false);
        if (!s->rescore && s->rmsW != 0.0f && (fit.pairCount == 0 || fit.pairCount != fit.refCount)) return reject(rec);
        rec->rms = fit.rms;
        rec->totalQ += s->rmsW * rec->rms;
    }
    if (couplingsWeighted(s) && !scoreCouplings(threshold, s, m, r1, offset, rec)) return reject(rec);
    return 1;
}

// Puts a scored record into its window's ascending row and refreshes that window's count, best and
// worst. A rejected record, a window outside the matrix, or a total above the worst of a full row
// gives 0, though rescore skips the last test.
int pdbStoreScore(FragmentSearch *s, const char *pdbName, const char *seqName, const char *fragName, int window,
                  FragmentScore *rec) {
    if (!rec->valid || window < 0 || window >= s->windows) return 0;
    const int k = s->scoreCount;
    if (!s->rescore && s->counts[window] == k && rec->totalQ > s->worst[window]) return 0;
    copyText(rec->pdbName, pdbName);
    copyText(rec->seqName, seqName);
    copyText(rec->fragName, fragName);
    rec->seqOffset = s->seq ? s->seq->offset : 0;
    int i = 0;
    // Stops one short of the field's size to leave room for the terminator, so the letters of a
    // longer fragment are cut.
    for (; rec->r1 + i <= rec->rN && i < kSearchTextSize - 1; i++) {
        rec->refSeq[i] = letterAt(s->targetSeq, rec->r1 + i);
        rec->fragSeq[i] = letterAt(s->seq, static_cast<long>(rec->seqOffset) + rec->a1 + i);
    }
    rec->refSeq[i] = rec->fragSeq[i] = '\0';
    FragmentScore *row = windowRow(s, window);
    // Equal totals are passed over, so of two equal fragments the one found first ranks higher. An
    // empty slot is not valid and ends the scan.
    int place = 0;
    while (place < k && row[place].valid && row[place].totalQ <= rec->totalQ) place++;
    if (place < k) {
        pdbInsertScore(row, rec, place, k);
        // The cap is for a full row, where an insertion pushes the last record out.
        s->counts[window] = std::min(s->counts[window] + 1, k);
        s->best[window] = row[0].totalQ;
        s->worst[window] = row[s->counts[window] - 1].totalQ;
    }
    return 1;
}

int pdbSearch(FragmentSearch *s, PdbMolecule *m, const char *pdbName, const char *fragName, int r1, int rN, int a1,
              int aN, PdbMolecule *seqMol, const char *seqName, int seqOffset) {
    if (!s || !m || !seqMol) return 0;
    // The sequence belongs to the search and serves one scanned structure. pdbStoreScore reads
    // letters from it, so it is replaced before the loops.
    pdbSeqFree(&s->seq);
    s->seq = pdbSeqAlloc(seqName, seqMol, seqOffset);
    if (!s->seq) {
        fprintf(stderr, "PDBSearch Error Allocating PDB Sequence.\n");
        return 1;
    }
    if (s->windows < 1 || !s->target) return 0;
    const int length = s->segLength;
    if (r1 > rN) std::swap(r1, rN);
    if (a1 > aN) std::swap(a1, aN);
    // Clamping keeps t - s->r1 between 0 and windows - 1. A range wholly outside the limits
    // shrinks to one residue, which holds no fragment longer than that.
    r1 = std::clamp(r1, s->r1, s->rN), rN = std::clamp(rN, s->r1, s->rN);
    a1 = std::clamp(a1, m->firstRes, m->lastRes), aN = std::clamp(aN, m->firstRes, m->lastRes);
    int stored = 0;
    for (int t = r1; t + length - 1 <= rN; t++) {
        pdbSearchSelect(s, t, t + length - 1);
        const int window = t - s->r1;
        for (int f = a1; f + length - 1 <= aN; f++) {
            // Only a full row has a worst total that a newcomer must match.
            const float threshold = s->counts[window] == s->scoreCount ? s->worst[window] : kSearchEmpty;
            FragmentScore rec;
            if (pdbSearchScore(threshold, s, s->target, m, seqMol, t, t + length - 1, f, f + length - 1, seqOffset,
                               &rec) &&
                pdbStoreScore(s, pdbName, seqName, fragName, window, &rec))
                stored++;
        }
    }
    return stored;
}

// Releases what the search owns. The target and the restraint tables are only borrowed and stay.
// With windows at 0, later scans and stores end early.
int pdbSearchFree(FragmentSearch *s) {
    if (!s) return 0;
    s->scores.clear();
    // clear alone keeps the capacity, and each record holds 5 KB of text.
    s->scores.shrink_to_fit();
    s->best.clear();
    s->worst.clear();
    s->counts.clear();
    s->weights.clear();
    s->windows = 0;
    pdbSeqFree(&s->targetSeq);
    pdbSeqFree(&s->seq);
    return 0;
}

int getTensorScore(const FragmentScore *rec, int i, float *da, float *dr, float *diag, float *angles, float *cosine) {
    float psi[kEulerMaxSolutions], theta[kEulerMaxSolutions], phi[kEulerMaxSolutions], eigen[3], principal[3];
    float psi0[kEulerMaxSolutions], theta0[kEulerMaxSolutions], phi0[kEulerMaxSolutions], da0, dr0;
    Matrix4x4 m;
    const int n = saupe2euler(rec->saupe[i], psi, theta, phi, eigen, principal, &m, da, dr);
    // Table 0 is the reference frame. This call overwrites eigen, principal and m, so only the
    // angles, Da and Dr of table i are kept from the first.
    const int n0 = saupe2euler(rec->saupe[0], psi0, theta0, phi0, eigen, principal, &m, &da0, &dr0);
    // These zeros are the answer when an order matrix gives no Euler solution.
    std::fill_n(diag, 3, 0.0f);
    std::fill_n(angles, 3, 0.0f);
    if (n > 0) {
        float r[9];
        // The solutions are in degrees and the matrix call takes radians. Only the first solution
        // is used, and elements 0, 4 and 8 are the diagonal of the 3 by 3 matrix.
        eulerMatrix(psi[0] / kDegPerRad, theta[0] / kDegPerRad, phi[0] / kDegPerRad, r);
        diag[0] = r[0], diag[1] = r[4], diag[2] = r[8];
        if (n0 > 0)
            euler2euler(&angles[0], &angles[1], &angles[2], psi0[0], theta0[0], phi0[0], psi[0], theta[0], phi[0]);
    }
    getSaupeAngle(rec->saupe[0], rec->saupe[i], cosine);
    return 0;
}

}  // namespace vl
