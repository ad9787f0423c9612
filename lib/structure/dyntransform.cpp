// Rigid-body moves of molecules or selections: dynTransform composes the
// process-wide current transform step by step and applies it on request;
// dynTranslate and dynRotate move atoms at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/token.h"
#include "structure/euler.h"
#include "structure/vantix.h"

namespace vl {

// Words are gathered first and copied only once their number is known, so a list of the wrong
// length leaves the matrix untouched. Nine values fill just the upper-left 3x3 block: the caller
// must have set the last row and column, which is why the callers here start from the identity.
int getMatrix4x4(Matrix4x4 *matrix, const char *text) {
    std::vector<float> values;
    const char *p = text ? text : "";
    char *end = nullptr;
    while (*p) {
        const float v = strtof(p, &end);
        if (end == p) {
            // A word that is not a number still counts as one.
            while (*p && *p != ' ' && *p != '\t') p++;
            while (*p == ' ' || *p == '\t') p++;
            // The zero holds the word's place, so the values after it keep their positions and the
            // length test below still sees the number of words written.
            values.push_back(0);
            continue;
        }
        values.push_back(v);
        p = end;
        while (*p == ' ' || *p == '\t' || *p == '\n') p++;
    }
    // Rows are four apart in the target but three apart in the text: value 5 (row 1, column 2)
    // lands in m[6].
    if (values.size() == 9) {
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) matrix->m[4 * r + c] = values[3 * r + c];
        return 9;
    }
    if (values.size() == 16) {
        for (int i = 0; i < 16; i++) matrix->m[i] = values[i];
        return 16;
    }
    // Zero is the failure value that callers test. It covers empty and null text as well as a
    // wrong number of values.
    return 0;
}

namespace {

// The value reaches dynTransform as the command's client data, so one function serves three
// commands. A value outside these three composes and applies nothing in the switch.
enum TransformMode : int { modeTransform = 1, modeTranslate = 2, modeRotate = 3 };

// Help goes to stderr and returns TCL_OK, so a script that asks for it is not stopped. The last
// three options are listed for modeTransform alone.
int transformUsage(const char *name, int mode) {
    fprintf(stderr, "%s: 3D Translation and Rotation:\n", name);
    fputs(
        " -src    pdbPtr  Molecule.\n"
        " -id     id      Selection ID [1].\n"
        " -minID  id      First Selection ID [1].\n"
        " -maxID  id      Last Selection ID [1].\n"
        " -all            Select All Atoms First.\n"
        " -tx -ty -tz     Translation [0.0].\n"
        " -rx -ry -rz     Rotation About X, Y, Z [0.0].\n"
        " -psi -theta -phi Rotation About X, Y, Z [0.0].\n"
        " -inv            Inverse Transform.\n"
        " -center         Center Selection at Origin.\n"
        " -verb           Return Current Matrix.\n",
        stderr);
    if (mode == modeTransform)
        fputs(
            " -reset          Start From Identity.\n"
            " -apply          Apply Current Transform.\n"
            " -m     {matrix} 3x3 or 4x4 Matrix to Compose.\n",
            stderr);
    return TCL_OK;
}

}  // namespace

// The work runs in a fixed order: read the options, set the selection, compose the current
// transform, move the atoms, centre them, then report. The Tcl result is the count from the apply
// call, preceded by the 16 matrix values under "-verb". Without a molecule the transform is still
// composed and the count stays 0.
int dynTransform(ClientData modeData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    const int mode = static_cast<int>(reinterpret_cast<intptr_t>(modeData));
    Tcl_ResetResult(interp);
    if (args.has("-help")) return transformUsage(argv[0], mode);
    pdb3dResetFirst();

    PdbMolecule *mol = dynGetFirstPDB(args);
    int minID = 1, maxID = 1;
    // "-id" sets both ends of the range, and the two flags read after it can then move one end:
    // "-id 3 -maxID 5" gives 3 to 5.
    if (intArgD(argc, argv, "-id", &minID)) maxID = minID;
    intArgD(argc, argv, "-minID", &minID);
    intArgD(argc, argv, "-maxID", &maxID);
    // A single end can leave the range upside down: "-minID 4" alone gives 4 to 1, which is turned
    // into 1 to 4.
    if (minID > maxID) std::swap(minID, maxID);
    float t[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
    bool anyT = false, anyR = false;
    const char *tFlags[3] = {"-tx", "-ty", "-tz"};
    const char *rFlags[3] = {"-rx", "-ry", "-rz"}, *eFlags[3] = {"-psi", "-theta", "-phi"};
    // Two flag names share each angle slot. The "-psi" family is read second, so it decides when
    // both are given. The any flags record that an option was present, not that its value differs
    // from zero.
    for (int k = 0; k < 3; k++) {
        anyT |= fltArgD(argc, argv, tFlags[k], &t[k]) != 0;
        anyR |= fltArgD(argc, argv, rFlags[k], &rot[k]) != 0;
        anyR |= fltArgD(argc, argv, eFlags[k], &rot[k]) != 0;
    }
    const bool inv = args.has("-inv");
    const bool center = args.has("-center") && !args.has("-nocenter");
    const bool verbose = args.has("-verb") && !args.has("-noverb");

    Matrix4x4 given;
    // A nine-value list fills only the rotation block, so the rest must already be that of an
    // identity.
    m4x4SetIdentity(&given);
    bool haveMatrix = false;
    const int mLoc = flagLoc(argc, argv, "-m");
    if (mLoc && argc - mLoc - 1 >= 2) {
        if (!getMatrix4x4(&given, argv[mLoc + 1])) {
            fprintf(stderr, "VANTIX Transform Error: -m must have 9 or 16 values.\n");
            return TCL_ERROR;
        }
        haveMatrix = true;
    }
    // Marks the atoms with minID, which lies inside the range used by the apply calls below. It
    // must follow the swap above and precede the moves, and it overwrites the selection the
    // molecule had.
    if (args.has("-all") && mol) pdbSetSelection(mol, minID);

    // Undoing a rotation takes the negated angles in reverse order, hence three separate appends,
    // one axis at a time. For angles 10, 20, 30 the inverse appends -30 about Z, then -20 about Y,
    // then -10 about X. One call with three negated angles would keep the forward order and not
    // undo the rotation.
    auto composeRotation = [&]() {
        if (!inv) {
            pdb3dAppendRotation0(rot[0], rot[1], rot[2]);
        } else {
            pdb3dAppendRotation0(0, 0, -rot[2]);
            pdb3dAppendRotation0(0, -rot[1], 0);
            pdb3dAppendRotation0(-rot[0], 0, 0);
        }
    };
    int count = 0;
    switch (mode) {
    case modeTransform: {
        // Without "-reset" the composition continues from what earlier calls left in the
        // process-wide transform. The reset has to come first, or it would discard the matrix just
        // appended.
        if (args.has("-reset")) pdb3dReset();
        if (haveMatrix) pdb3dAppendTransform(&given);
        // Forward is translation then rotation, and the inverse swaps the two steps as well as the
        // signs. With the same order in both branches, a forward call followed by its inverse
        // would not return to the start.
        if (!inv) {
            if (anyT) pdb3dAppendTranslation(t[0], t[1], t[2]);
            if (anyR) composeRotation();
        } else {
            if (anyR) composeRotation();
            if (anyT) pdb3dAppendTranslation(-t[0], -t[1], -t[2]);
        }
        // Without "-apply" the call only adds to the current transform, so several calls can build
        // up one move before any atom is touched.
        if (args.has("-apply") && !args.has("-noapply") && mol) count = pdb3dApplyTransform(mol, minID, maxID);
        break;
    }
    case modeTranslate: {
        // The reset drops whatever dynTransform had composed. The current transform then holds
        // just this shift, which is what "-verb" prints, while the atoms are moved by the same
        // numbers directly.
        pdb3dReset();
        const double s = inv ? -1.0 : 1.0;
        pdb3dAppendTranslation(s * t[0], s * t[1], s * t[2]);
        if (mol) count = pdb3dApplyTranslation(mol, minID, maxID, s * t[0], s * t[1], s * t[2]);
        break;
    }
    case modeRotate:
        // As with translation, the rotation replaces the earlier composition, so the apply call
        // below moves the atoms by this rotation alone.
        pdb3dReset();
        composeRotation();
        if (mol) count = pdb3dApplyTransform(mol, minID, maxID);
        break;
    default: break;
    }
    // Centring comes after the move because the centre is measured on the new coordinates. Its
    // shift is applied by itself: applying the whole current transform again would repeat the move
    // already made. Appending it as well keeps the reported matrix in step with the atoms.
    if (center && mol) {
        float cx = 0, cy = 0, cz = 0;
        getPDBCenter(mol, &cx, &cy, &cz, minID);
        pdb3dAppendTranslation(-cx, -cy, -cz);
        pdb3dApplyTranslation(mol, minID, maxID, -cx, -cy, -cz);
    }
    char text[64];
    std::string out;
    if (verbose) {
        Matrix4x4 current;
        pdb3dCopyCurrentMatrix(&current);
        for (int i = 0; i < 16; i++) {
            snprintf(text, sizeof text, i ? " %f" : "%f", current.m[i]);
            out += text;
        }
        // Under "-verb" the count is the seventeenth word, so its format carries the separating
        // space.
        snprintf(text, sizeof text, " %d", count);
    } else {
        snprintf(text, sizeof text, "%d", count);
    }
    out += text;
    // TCL_VOLATILE makes Tcl copy the text, which is needed because the string ends with this
    // function.
    Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
    return TCL_OK;
}

// Composes the same process-wide transform as dynTransform but has no molecule, so no atom moves
// here. A later dynTransform call with "-apply" can use what was built. The result stays empty
// unless "-verb" asks for the matrix.
int coordTransform(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help"))
        fputs(
            "3D Translation and Rotation:\n"
            " -reset            Reset Previous Transform Matrix.\n"
            " -rx rx      [0.0] X-Axis Rotation (also: -psi).\n"
            " -ry ry      [0.0] Y-Axis Rotation (also: -theta).\n"
            " -rz rz      [0.0] Z-Axis Rotation (also: -phi).\n"
            " -tx tx      [0.0] X-Axis Translation.\n"
            " -ty ty      [0.0] Y-Axis Translation.\n"
            " -tz tz      [0.0] Z-Axis Translation.\n"
            " -center           Translate to Center.\n"
            " -inv              Inverse Transform.\n"
            " -verb             Return Transform Matrix.\n",
            stderr);
    pdb3dResetFirst();
    float t[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
    bool anyT = false, anyR = false;
    const char *tFlags[3] = {"-tx", "-ty", "-tz"};
    const char *rFlags[3] = {"-rx", "-ry", "-rz"}, *eFlags[3] = {"-psi", "-theta", "-phi"};
    for (int k = 0; k < 3; k++) {
        anyT |= fltArgD(argc, argv, tFlags[k], &t[k]) != 0;
        anyR |= fltArgD(argc, argv, rFlags[k], &rot[k]) != 0;
        anyR |= fltArgD(argc, argv, eFlags[k], &rot[k]) != 0;
    }
    args.has("--");
    // Centring needs a molecule, which this command has none of: a zero
    // translation, accepted for symmetry with the molecule transforms.
    args.has("-center");
    args.has("-nocenter");
    Matrix4x4 given;
    m4x4SetIdentity(&given);
    bool haveMatrix = false;
    const int mLoc = flagLoc(argc, argv, "-m");
    if (mLoc && argc - mLoc - 1 >= 2) {
        if (!getMatrix4x4(&given, argv[mLoc + 1])) {
            fprintf(stderr, "VANTIX Transform Error: -m must have 9 or 16 values.\n");
            return TCL_ERROR;
        }
        haveMatrix = true;
    }
    // The order is reset, matrix, then angles and shifts, so "-reset" with "-m" alone leaves
    // exactly the given matrix. A "-no" form cancels its option wherever it stands among the
    // words.
    if (args.has("-reset") && !args.has("-noreset")) pdb3dReset();
    if (haveMatrix) pdb3dAppendTransform(&given);
    if (!(args.has("-inv") && !args.has("-noinv"))) {
        if (anyT) pdb3dAppendTranslation(t[0], t[1], t[2]);
        if (anyR) pdb3dAppendRotation0(rot[0], rot[1], rot[2]);
    } else {
        // The same reversed, negated sequence as composeRotation in dynTransform. The two must
        // stay alike for both commands to mean the same by "-inv".
        if (anyR) {
            pdb3dAppendRotation0(0, 0, -rot[2]);
            pdb3dAppendRotation0(0, -rot[1], 0);
            pdb3dAppendRotation0(-rot[0], 0, 0);
        }
        if (anyT) pdb3dAppendTranslation(-t[0], -t[1], -t[2]);
    }
    // Here the result is the 16 values alone, with no atom count after them.
    if (args.has("-verb") && !args.has("-noverb")) {
        Matrix4x4 current;
        pdb3dGet4x4(&current);
        std::string out;
        char text[64];
        for (int i = 0; i < 16; i++) {
            snprintf(text, sizeof text, i ? " %f" : "%f", current.m[i]);
            out += text;
        }
        Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
    }
    return TCL_OK;
}

namespace {

// Every angle triple that reproduces the rotation of a 3x3 or 4x4 matrix text.
int dynRot2Euler(Tcl_Interp *interp, const char *text) {
    Matrix4x4 m;
    m4x4SetIdentity(&m);
    if (!getMatrix4x4(&m, text)) {
        fprintf(stderr, "DYN Euler Error: rotation matrix should have 9 or 16 values.\n");
        return TCL_ERROR;
    }
    float r[9], psi[kEulerMaxSolutions], theta[kEulerMaxSolutions], phi[kEulerMaxSolutions];
    // Only the rotation block is used, so the last row and column of a 16-value matrix have no
    // effect on the angles.
    m3x3CopyFrom4x4(r, &m);
    const int n = rot2euler(r, psi, theta, phi);
    char word[96];
    // The number of solutions leads the result, followed by three angles for each, so two
    // solutions make seven words.
    snprintf(word, sizeof word, "%d", n);
    std::string out = word;
    for (int i = 0; i < n; i++) {
        snprintf(word, sizeof word, " %.2f %.2f %.2f", psi[i], theta[i], phi[i]);
        out += word;
    }
    Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
    return TCL_OK;
}

// Fills the array as it goes, so its contents count only when the return is true: a bad third word
// leaves the first two already written. Tokens are numbered from 1, the array from 0.
bool threeAngles(const char *text, double *a) {
    if (cntToken(text) != 3) return false;
    for (int i = 0; i < 3; i++) {
        a[i] = getTokenR(i + 1, text);
        if (badToken) return false;
    }
    return true;
}

// The rotation that takes orientation A onto orientation B, as angles.
int dynEuler2Euler(Tcl_Interp *interp, const char *textA, const char *textB) {
    double a[3], b[3];
    if (!threeAngles(textA, a) || !threeAngles(textB, b)) {
        fprintf(stderr, "DYN Euler Error: euler list should have 3 values.\n");
        return TCL_ERROR;
    }
    float psi = 0, theta = 0, phi = 0;
    // Finding no solution is not an error: the script gets TCL_OK and the empty result that
    // dynEuler set at its start.
    if (euler2euler(&psi, &theta, &phi, a[0], a[1], a[2], b[0], b[1], b[2]) < 1) return TCL_OK;
    char out[96];
    snprintf(out, sizeof out, "%.2f %.2f %.2f", psi, theta, phi);
    Tcl_SetResult(interp, out, TCL_VOLATILE);
    return TCL_OK;
}

}  // namespace

// The number of words picks the job: one list is a rotation matrix, two are angle triples. Each
// list must therefore be a single Tcl word, such as {1 0 0 0 1 0 0 0 1}. More than two arguments
// do nothing and return an empty result.
int dynEuler(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    Tcl_ResetResult(interp);
    if (argc == 2 && strcmp(argv[1], "-help") != 0) return dynRot2Euler(interp, argv[1]);
    if (argc == 3) return dynEuler2Euler(interp, argv[1], argv[2]);
    if (argc == 1 || (argc == 2 && !strcmp(argv[1], "-help"))) {
        fprintf(stderr, "Return Euler Solutions for Rotation Matrix:\n %s rotMatrixList\n", argv[0]);
        fprintf(stderr, "Return Mapping of Euler Rotation B Onto A:\n %s eulerAnglesA eulerAnglesB\n", argv[0]);
    }
    return TCL_OK;
}

}  // namespace vl
