// Fragment search: for every window of a target protein, the best-scoring
// backbone fragments of the structures scanned, by how well each explains
// the target's shifts, couplings, torsion and J restraints and how close it
// is in sequence and conformation.
#pragma once

#include <tcl.h>

#include <string>
#include <vector>

#include "molecule/cs.h"
#include "molecule/jcoup.h"
#include "molecule/torsion.h"
#include "structure/dipolar.h"

namespace vl {

constexpr int kSearchTextSize = 1024;
constexpr float kSearchEmpty = 1e17f;

// One fragment's scores against one target window.
struct FragmentScore {
    char pdbName[kSearchTextSize];
    char fragName[kSearchTextSize];
    char seqName[kSearchTextSize];
    char refSeq[kSearchTextSize];
    char fragSeq[kSearchTextSize];
    int r1, rN;  // target window
    int a1, aN;  // fragment, in the scanned structure's numbering
    int seqOffset;
    float totalQ;
    float saupe[kDcListMax][5];
    float dcSvd, dcQ, ddcQ;
    int dcN, dcNMin, dcValid;
    float csQ;
    int csValid, csN;
    float torsionQ;
    int torsionN, torsionViolated;
    float jQ;
    int jN, jValid;
    float homoQ, ramaQ;
    float group[3];
    float rms, phiPsiRms;
    int valid;
};

struct FragmentSearch {
    std::string refName;
    PdbMolecule *target;
    PdbSequence *targetSeq;
    PdbSequence *seq;  // the current database sequence
    ShiftTable *cs;
    JTable *j;
    TorsionTable *torsion;
    DcTableList dcList;
    int dcCount;
    int r1, rN;
    int segLength, scoreCount, miss;
    float ramaThresh, undefFrac, undefW;
    float csW, csThresh, csClip;
    float rmsW, phiPsiW, homoW, ramaW, dcW, ddcW, torsionW, jW;
    std::vector<float> weights;  // one per fragment residue
    int weightCount;             // 0 unless "-w" gave them
    int retries;
    int dcMethod;  // 1 SVD, 2 fixed Da, 3 fixed rhombicity, 4 fixed Da and Dr, 6 also fixed orientation
    int dcNMin;
    int csKnown, constRMS, wchi, xPRO, glyOnly, proOnly, homoMax, ramaMax, rmsOn, rmsFast, phiPsiOn, rescore;
    int fitVerbose;
    // The score matrix: windows x scoreCount records, per window in
    // ascending order of total, with its best and worst kept totals and
    // the number of records kept.
    int windows;
    std::vector<FragmentScore> scores;
    std::vector<float> best, worst;
    std::vector<int> counts;
};

int pdbSearchTallyNull(FragmentSearch *s);
int pdbSearchArgs(int argc, const char *const *argv, FragmentSearch *s);
int pdbSearchInit(FragmentSearch *s);
int pdbSearch(FragmentSearch *s, PdbMolecule *m, const char *pdbName, const char *fragName, int r1, int rN, int a1,
              int aN, PdbMolecule *seqMol, const char *seqName, int seqOffset);
int pdbSearchScore(float threshold, FragmentSearch *s, PdbMolecule *target, PdbMolecule *m, PdbMolecule *seqMol, int r1,
                   int rN, int a1, int aN, int seqOffset, FragmentScore *rec);
int pdbStoreScore(FragmentSearch *s, const char *pdbName, const char *seqName, const char *fragName, int window,
                  FragmentScore *rec);
int pdbSearchSave(const FragmentSearch *s, const char *outName);
int pdbSearchFree(FragmentSearch *s);
int pdbSearchSelect(FragmentSearch *s, int first, int last);

int pdbSearchInfoNull(FragmentScore *rec);
int pdbSearchInfoMove(FragmentScore *dest, const FragmentScore *src, int n);
int pdbInsertScore(FragmentScore *records, const FragmentScore *rec, int place, int count);

// For table i of a record: Da and Dr of its kept order matrix, the diagonal
// of its principal-frame rotation, the angles of the rotation from table 0's
// frame to its frame, and the cosine between the two order matrices.
int getTensorScore(const FragmentScore *rec, int i, float *da, float *dr, float *diag, float *angles, float *cosine);

int dynSearch(ClientData mode, Tcl_Interp *interp, int argc, const char **argv);

}  // namespace vl
