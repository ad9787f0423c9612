/*
 * Turns the words of a Tcl command and two Tcl arrays into an ordering problem, runs the genetic
 * search on it and hands the best order back as a Tcl list. All array values are copied into two
 * matrices before the search, so scoring a path never goes back to Tcl. The search looks for the
 * lowest score while the arrays hold values to be maximised, so the callbacks subtract them from
 * the offset. The callbacks find their data through one process-wide pointer, which has to be set
 * for as long as the search runs.
 */
#include "modelling/plimsatcl.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/memory.h"
#include "modelling/plimsa.h"

namespace vl {

namespace {

const char *const kTclHelp[] = {
    "TCL Parameters:\n",
    " -nc          nCount  [0]\n",
    " -idList      idList  [None]\n",
    " -locList     locList [None]\n",
    " -placeArray  pName   [placeArray] P(id,loc)\n",
    " -joinArray   jName   [joinArray]  D(idI,idJ)\n",
    " -nodeArray   nName   [nodeList]   Current Result.\n",
    " -defPlace    pVal    [0.0]        Default Penalty\n",
    " -defJoin     jVal    [0.0]        Default Dist\n",
    " -scoreOffset sVal    [0.0]        Score Offset\n",
};

// One call of the command. The optimiser's score callbacks carry no
// context, so they find the call in progress through activeCall.
struct PlimsaCall {
    Tcl_Interp *interp = nullptr;
    // Once plimsaTcl has checked them, idCount equals locCount and validCount lies between 1 and
    // locCount. Placement values count for the first validCount positions of a path.
    int idCount = 0, locCount = 0, validCount = 0;
    // bestScore is the last score shown to the script, not the result of the search. It starts
    // very high so that the first real path is shown.
    float scoreOffset = 0.0f, bestScore = 1e17f;
    std::vector<std::string> ids, locs;
    std::string showProc, placeVar = "placeArray", joinVar = "joinArray", nodeVar = "nodeList";
    // Owned by the call. joinMatrix is indexed by two identifiers, placeMatrix by identifier and
    // then location.
    float **joinMatrix = nullptr, **placeMatrix = nullptr;

    PlimsaCall() = default;
    // A copy would free the same two matrices a second time.
    PlimsaCall(const PlimsaCall &) = delete;
    PlimsaCall &operator=(const PlimsaCall &) = delete;
    // Frees the matrices on every return of plimsaTcl. The null tests cover returns before fill
    // and a fill in which one allocation failed.
    ~PlimsaCall() {
        if (joinMatrix) MatFree64(joinMatrix, idCount, idCount);
        if (placeMatrix) MatFree64(placeMatrix, locCount, idCount);
    }
};

// Null while no search runs. The callbacks use it without a test, so the search must be started
// with an ActiveCall in scope.
PlimsaCall *activeCall = nullptr;

// Makes a call the active one for its lifetime; a script run from the
// progress procedure may start a call of its own.
class ActiveCall {
public:
    explicit ActiveCall(PlimsaCall *call) : previous_(activeCall) { activeCall = call; }
    // Puts back the outer call rather than null, so that the outer search can go on scoring after
    // a nested command has ended.
    ~ActiveCall() { activeCall = previous_; }
    ActiveCall(const ActiveCall &) = delete;
    ActiveCall &operator=(const ActiveCall &) = delete;

private:
    PlimsaCall *previous_;
};

// A path of n nodes has n - 1 joins. With offset 0, joins of 2 and 3 and three placements of 1,
// the score is 0 - 5 - 3 = -8, lower than that of a path with smaller values.
float getPathScore(const int *path, int n) {
    const PlimsaCall &c = *activeCall;
    double score = c.scoreOffset;
    for (int i = 0; i + 1 < n; i++) score -= c.joinMatrix[path[i]][path[i + 1]];
    for (int i = 0; i < c.validCount && i < n; i++) score -= c.placeMatrix[path[i]][i];
    return static_cast<float>(score);
}

// The contribution of one neighbouring pair, with the same sign as getPathScore: the larger the
// values, the lower the score.
float getPairScore(int nodeA, int nodeB, int posA, int posB) {
    const PlimsaCall &c = *activeCall;
    double sum = c.joinMatrix[nodeA][nodeB];
    if (posA <= c.validCount && posA < c.locCount) sum += c.placeMatrix[nodeA][posA];
    if (posB <= c.validCount && posB < c.locCount) sum += c.placeMatrix[nodeB][posB];
    return static_cast<float>(c.scoreOffset - sum);
}

// Runs the script only when the best score has dropped since the last time it was shown, so
// generations without progress cost no Tcl call. The negated test also turns away a score that is
// not a number.
void showPathScore(int n, int, PlimsaParams *params, PlimsaResult *result) {
    PlimsaCall &c = *activeCall;
    if (c.showProc.empty() || !(result->bestScore < c.bestScore)) return;
    // The loop below appends, so without this the nodes of the path shown before would stay in
    // front of the new ones. The elements are node numbers from 0, not identifiers.
    Tcl_SetVar(c.interp, c.nodeVar.c_str(), "", TCL_GLOBAL_ONLY);
    for (int i = 0; i < n; i++)
        Tcl_SetVar(c.interp, c.nodeVar.c_str(), std::to_string(result->bestPaths[0][i]).c_str(),
                   TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
    char score[64];
    // The leading space makes the score one more word after the script text, which may already
    // hold arguments of its own.
    snprintf(score, sizeof score, " %f", double(result->bestScore));
    Tcl_EvalEx(c.interp, (c.showProc + score).c_str(), -1, 0);
    c.bestScore = result->bestScore;
    if (params->verbose) printf("\n");
}

// Splits at white space alone and does not follow Tcl list quoting: "{a b}" gives the two words
// "{a" and "b}". Null text gives no words.
std::vector<std::string> tokens(const char *text) {
    std::vector<std::string> out;
    std::istringstream in(text ? text : "");
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Without a list the number itself is the name, so -nc 3 reads array elements named with 0, 1 and
// 2.
std::string nameOf(const std::vector<std::string> &list, int i) {
    return list.empty() ? std::to_string(i) : list[static_cast<size_t>(i)];
}

// Reads name(a,b) into *value when it exists and scans as a number.
void readElement(Tcl_Interp *interp, const std::string &array, const std::string &a, const std::string &b, int flags,
                 bool warn, float *value) {
    // The key is built without spaces, as in joinArray(A,B), and must match the script's key
    // exactly.
    const std::string element = array + "(" + a + "," + b + ")";
    // The caller has already stored the default in *value. A missing element leaves it there, and
    // so does text that is not a number, but a warning is given for a missing one alone.
    const char *text = Tcl_GetVar(interp, element.c_str(), flags);
    if (text)
        sscanf(text, "%f", value);
    else if (warn)
        fprintf(stderr, "PLIMSATcl Warning: missing value %s.\n", element.c_str());
}

void textFlag(int argc, const char *const *argv, const char *flag, std::string *value) {
    const char *word = nullptr;
    if (ptrArgD(argc, argv, flag, &word)) *value = word;
}

// Needs equal identifier and location counts, which plimsaTcl has checked. On failure it frees
// nothing, since the call's destructor does that.
int fill(PlimsaCall &c, float defJoin, float defPlace, bool warn) {
    c.joinMatrix = MatMalloc64("plimsaTcl", c.idCount, c.idCount);
    c.placeMatrix = MatMalloc64("plimsaTcl", c.locCount, c.idCount);
    if (!c.joinMatrix || !c.placeMatrix) {
        fprintf(stderr, "PLIMSATcl Error allocating matrix workspaces.\n");
        return 1;
    }
    const std::vector<std::string> &ids = c.ids;
    // Both directions and the diagonal are read, so D(a,b) and D(b,a) may differ: three
    // identifiers take nine reads.
    for (int j = 0; j < c.idCount; j++)
        for (int k = 0; k < c.idCount; k++) {
            c.joinMatrix[j][k] = defJoin;
            readElement(c.interp, c.joinVar, nameOf(ids, j), nameOf(ids, k), TCL_GLOBAL_ONLY, warn,
                        &c.joinMatrix[j][k]);
        }
    for (int k = 0; k < c.idCount; k++)
        for (int l = 0; l < c.locCount; l++) {
            c.placeMatrix[k][l] = defPlace;
            // Flags of 0 look the placement array up in the scope the command was called from,
            // while the join array above is looked up among the globals.
            readElement(c.interp, c.placeVar, nameOf(ids, k), nameOf(c.locs, l), 0, warn, &c.placeMatrix[k][l]);
        }
    return 0;
}

}  // namespace

int plimsaTcl(ClientData, Tcl_Interp *interp, int argc, const char *const *argv) {
    PlimsaCall call;
    call.interp = interp;
    int nCount = 0, validCount = 0;
    float defJoin = 0.0f, defPlace = 0.0f;
    std::string idList, locList;
    intArgD(argc, argv, "-nc", &nCount);
    // Whether the flag was given is kept apart from its value, so that an explicit 0 is refused
    // below and not taken for the default.
    const bool validGiven = intArgD(argc, argv, "-validCount", &validCount) != 0;
    fltArgD(argc, argv, "-defJoin", &defJoin);
    fltArgD(argc, argv, "-defPlace", &defPlace);
    fltArgD(argc, argv, "-scoreOffset", &call.scoreOffset);
    // The presence of the flag decides, not the text: an empty -idList means no identifiers and
    // ends in the error below instead of falling back to -nc.
    const bool haveIds = flagLoc(argc, argv, "-idList") != 0, haveLocs = flagLoc(argc, argv, "-locList") != 0;
    textFlag(argc, argv, "-idList", &idList);
    textFlag(argc, argv, "-locList", &locList);
    textFlag(argc, argv, "-showProc", &call.showProc);
    textFlag(argc, argv, "-placeArray", &call.placeVar);
    textFlag(argc, argv, "-joinArray", &call.joinVar);
    textFlag(argc, argv, "-nodeArray", &call.nodeVar);
    const bool warn = flagLoc(argc, argv, "-warn") && !flagLoc(argc, argv, "-nowarn");
    Tcl_ResetResult(interp);

    // Answered before the counts are checked, so that -help works without any identifiers.
    // plimsaInitParam sees the same flag and prints its own part first.
    if (flagLoc(argc, argv, "-help")) {
        PlimsaParams params;
        PlimsaResult result;
        plimsaInitParam(argc, argv, nCount, &params, &result, interp);
        for (const char *line : kTclHelp) fprintf(stderr, "%s", line);
        return TCL_OK;
    }
    call.ids = tokens(idList.c_str());
    call.locs = tokens(locList.c_str());
    call.idCount = haveIds ? static_cast<int>(call.ids.size()) : nCount;
    call.locCount = haveLocs ? static_cast<int>(call.locs.size()) : call.idCount;
    if (!haveLocs) call.locs.clear();
    // Placement values exist for the locations only.
    call.validCount = validGiven ? std::min(validCount, call.locCount) : call.locCount;
    // The search puts n nodes on n positions, and fill sizes its matrices on the same assumption,
    // so unequal counts cannot go on.
    if (call.idCount <= 0 || call.locCount <= 0 || call.validCount <= 0 || call.idCount != call.locCount) {
        fprintf(stderr, "PLIMSATcl Error: missing/mismatched IDs or Locations.\n");
        return TCL_ERROR;
    }
    const int n = call.idCount;
    PlimsaParams params;
    PlimsaResult result;
    if (plimsaInitParam(argc, argv, n, &params, &result, interp) != 0) {
        fprintf(stderr, "PLIMSATcl initializing optimization.\n");
        return TCL_ERROR;
    }
    if (fill(call, defJoin, defPlace, warn) != 0) return TCL_ERROR;

    // Declared after call and so destroyed before it: activeCall never points at a call that is
    // already gone.
    const ActiveCall active(&call);
    const int status = plimsa(n, &result, &params, getPairScore, getPathScore, plimsaGenPerm, showPathScore);
    if (status != 0) {
        fprintf(stderr, "PLIMSATcl Error optimizing path.");
        plimsaFree(n, &result, &params);
        return TCL_ERROR;
    }
    // The list has n + 1 elements, the identifiers in path order and then the score.
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int i = 0; i < n; i++) {
        const std::string id = nameOf(call.ids, result.bestPaths[0][i]);
        Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(id.c_str(), -1));
    }
    char score[64];
    snprintf(score, sizeof score, "%f", double(result.bestScore));
    Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(score, -1));
    Tcl_SetObjResult(interp, list);
    // Has to follow the loop and the score text, which still read the result.
    plimsaFree(n, &result, &params);
    return TCL_OK;
}

}  // namespace vl
