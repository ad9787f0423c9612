// Building the parameter list of a peak from the table's columns, and the
// bounds of the fitter's command line.
#include "tools/lineshape/simparms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "format/wrtable.h"

namespace vl {

// Builds the parameter list of a peak, ties each parameter to its table column, and sets the
// bounds. The calls run in order: getParmNames fills the name templates, getSimParms picks names
// by profile type, and parmLimArgs replaces default bounds from the command line. Names, formats,
// columns and limits are parallel lists sharing one index, in the order phases, couplings, axis
// parameters, height. getSimParms also records in the model's filters which phases are fitted.
int getParmNames(ParmNames &n) {
    n.pos = {"X_AXIS", "%7.3f", "%7.4f"};
    n.width = {"XW", "%6.3f", "%7.4f"};
    n.freq = {"X_FREQ", "%9.5f", "%9.6f"};
    n.damp = {"X_DAMP", "%9.5f", "%9.6f"};
    n.a = {"X_A", "%+9.2e", "%9.2e"};
    n.b = {"X_B", "%+9.2e", "%9.2e"};
    static const char *const couplings[4] = {"J1", "J2", "J3", "J4"};
    for (int i = 0; i < 4; ++i) n.j[i] = {couplings[i], "%6.3f", "%6.4f"};
    n.p0 = {"X_P0", "%6.1f", "%4.1f"};
    n.p1 = {"X_P1", "%6.1f", "%4.1f"};
    n.hi = {"HEIGHT", "%+9.2e", "%9.2e"};
    n.axisName = "XYZABC";
    n.clustName = "CLUSTID";
    n.indexName = "INDEX";
    n.explName = "EXPL";
    n.rmsName = "RMS";
    n.troubName = "TROUBLE";
    n.volName = "VOL";
    return 0;
}

// An axis index outside the letter string gives '?' instead of reading past its end.
char axisLetter(const ParmNames &names, int d) {
    return d >= 0 && d < static_cast<int>(names.axisName.size()) ? names.axisName[d] : '?';
}

// Overwrites the first character, so a template must begin with its axis placeholder: "X_AXIS"
// with 'Y' gives "Y_AXIS", and "XW" gives "YW".
std::string axisParmName(const std::string &templ, char axisLetter) {
    std::string name = templ;
    if (!name.empty()) name[0] = axisLetter;
    return name;
}

namespace {

// Extends the three lists together so that one index serves them all; the column is added later,
// in the same order, by getSimParms.
void append(ParmList &list, const std::string &name, const ParmTemplate &t) {
    list.parmNames.push_back(name);
    list.parmFmts.push_back(t.format);
    list.errFmts.push_back(t.errFormat);
}

// The numbered names X_A1 .. X_An of an axis.
void appendNumbered(ParmList &list, const ParmTemplate &t, char letter, int count, std::string *key) {
    // The key ends as the last name made: "X_A" with letter 'Y' and count 2 appends Y_A1 and Y_A2
    // and leaves Y_A2. A count below 1 appends nothing and leaves the key alone.
    for (int i = 1; i <= count; ++i) {
        const std::string name = axisParmName(t.name + std::to_string(i), letter);
        append(list, name, t);
        *key = name;
    }
}

}  // namespace

// Gives 0, or 1 after a message, in which case the list may be partly filled. Two axes of GAUSS1D
// and EXP1A1D without phases or couplings give X_AXIS, XW, Y_A, HEIGHT.
int getSimParms(const ParmNames &names, LineshapeModel &model, int multType, ParmUser user, const MacroAxis *macros,
                const TabVarInfo *vars, int nVars, ParmList &list, int *clip, int *keyColumns) {
    list = ParmList{};
    const int n = model.dimCount;
    auto letter = [&](int d) { return axisLetter(names, d); };
    for (int d = 0; d < n; ++d) {
        FiltInfo &f = model.filtList[d];
        const std::string p0 = axisParmName(names.p0.name, letter(d));
        const std::string p1 = axisParmName(names.p1.name, letter(d));
        // A phase is fitted exactly when the table has its column. The phases of all axes come
        // first, so columns X_P0, Y_P0 and Y_P1 take indices 0, 1 and 2.
        f.fitP0 = getTabVar(vars, nVars, p0.c_str()) >= 0;
        if (f.fitP0) append(list, p0, names.p0);
        f.fitP1 = getTabVar(vars, nVars, p1.c_str()) >= 0;
        if (f.fitP1) append(list, p1, names.p1);
    }
    const int couplings = multCouplingCount(multType);
    if (couplings < 0) {
        std::printf("Sarvinet Error: unknown multiplet %d\n", multType);
        return 1;
    }
    // The names come from an array of four, so a multiplet type must not ask for more than four
    // couplings.
    for (int i = 0; i < couplings; ++i) append(list, names.j[i].name, names.j[i]);

    std::string keys[MAXDIM];
    for (int d = 0; d < n; ++d) {
        const char c = letter(d);
        std::string &key = keys[d];
        // With 0, clipRegND takes the whole axis; the cases that set 1 limit the region to the
        // peak's box.
        clip[d] = 0;
        switch (model.modelList[d]) {
        case PROF_GAUSS1D:
        case PROF_LORENTZ1D:
        case PROF_TIME1D:
        case PROF_GTIME1D:
            key = axisParmName(names.pos.name, c);
            append(list, key, names.pos);
            append(list, axisParmName(names.width.name, c), names.width);
            clip[d] = 1;
            break;
        case PROF_DSIN1D:
        case PROF_DCOS1D:
            key = axisParmName(names.freq.name, c);
            append(list, key, names.freq);
            append(list, axisParmName(names.damp.name, c), names.damp);
            break;
        case PROF_SIN1D:
        case PROF_COS1D:
            key = axisParmName(names.freq.name, c);
            append(list, key, names.freq);
            break;
        case PROF_EXP1A1D:
        case PROF_GAUSS1A1D:
            key = axisParmName(names.a.name, c);
            append(list, key, names.a);
            break;
        case PROF_EXP2A1D:
        case PROF_EXP2AB1D:
            // This leaves the key at the second amplitude, so the next line sets it back to the
            // first. For EXP2AB1D the order is A1, A2, B.
            appendNumbered(list, names.a, c, 2, &key);
            key = axisParmName(names.a.name + "1", c);
            if (model.modelList[d] == PROF_EXP2AB1D) append(list, axisParmName(names.b.name, c), names.b);
            break;
        case PROF_MACRO1D:
            // For another user, or without macros, the axis adds no parameter; its key stays empty
            // and its key column becomes -1.
            if (user == ParmUser::Fitter && macros) {
                appendNumbered(list, names.a, c, macros[d].parmCount, &key);
                clip[d] = macros[d].clip;
            }
            break;
        // One parameter fewer than the axis has points: size 5 gives A1 to A4, with A4 as the key.
        // The model's sizes must therefore be filled in before this call.
        case PROF_SCALE1D: appendNumbered(list, names.a, c, model.sizeList[d] - 1, &key); break;
        case PROF_CTIME1D:
            key = axisParmName(names.pos.name, c);
            append(list, key, names.pos);
            clip[d] = 1;
            break;
        // The position serves as the key but is not a parameter, so a missing column gives -1 here
        // instead of an error.
        case PROF_NULL1D:
            key = axisParmName(names.pos.name, c);
            clip[d] = 1;
            break;
        default: std::printf("Sarvinet Error: unknown profile type.\n"); return 1;
        }
        // The lists and the peak's parameter block have room for a fixed
        // number of parameters.
        if (list.parmCount() + 1 > MAX_PARMS) {
            std::printf("Sarvinet Error: more than %d peak parameters.\n", MAX_PARMS);
            return 1;
        }
    }
    // The height goes last, in the place that the + 1 in the loop's limit check kept free.
    append(list, names.hi.name, names.hi);
    // Any parameter without a column ends the call; on success parmList[i] is the column of
    // parmNames[i].
    for (const std::string &name : list.parmNames) {
        const int col = getTabVar(vars, nVars, name.c_str());
        if (col < 0) {
            std::printf("Sarvinet Error finding variable %s\n", name.c_str());
            return 1;
        }
        list.parmList.push_back(col);
    }
    for (int d = 0; d < n; ++d) keyColumns[d] = keys[d].empty() ? -1 : getTabVar(vars, nVars, keys[d].c_str());
    const size_t count = list.parmNames.size();
    list.limA1.assign(count, 0.0f);
    list.limA2.assign(count, 0.0f);
    // These defaults are wide enough to leave a parameter effectively free until parmLimArgs
    // narrows them.
    list.limB1.assign(count, -1e17f);
    list.limB2.assign(count, 1e17f);
    return 0;
}

namespace {

// The exact, case-sensitive name is sought from the end, so the later of two equal names is found.
int findParm(const ParmList &list, const char *name) {
    for (int i = list.parmCount() - 1; i >= 0; --i)
        if (list.parmNames[i] == name) return i;
    return -1;
}

// One group flag: words in groups of `width` (name and values) up to the
// next flag or the end of the line.
int readGroups(int argc, char **argv, const char *flag, int width, const char *missing, ParmList &list,
               int *constrained, bool store, void (*apply)(ParmList &, int, const float *)) {
    int words = 0;
    const char *const *w = ptrListArg(argc, argv, flag, &words);
    if (!w) return 0;
    *constrained = 1;
    // Words must fill whole groups: with width 3, six words make two groups and five are refused.
    // The constrained mark is already set by then, even if the flag has no words.
    if (words % width != 0) {
        std::printf("Sarvinet Error: %s needs groups of %d words.\n", flag, width);
        return 1;
    }
    for (int i = 0; i < words; i += width) {
        const int parm = findParm(list, w[i]);
        if (parm < 0) {
            // The message is itself the printf format and must hold exactly one %s for the name.
            std::printf(missing, w[i]);
            return 1;
        }
        // Room for two values limits width to 3, the name included.
        float values[2] = {0.0f, 0.0f};
        for (int k = 1; k < width; ++k) values[k - 1] = static_cast<float>(std::atof(w[i + k]));
        // With store false, names and group sizes are still checked but the limits stay as they
        // were.
        if (store) apply(list, parm, values);
    }
    return 0;
}

}  // namespace

// Needs the names from getSimParms. The limits return to their defaults first, so nothing carries
// over from an earlier call.
int parmLimArgs(int argc, char **argv, ParmList &list, int *constrained, bool store) {
    *constrained = 0;
    const size_t count = list.parmNames.size();
    list.limA1.assign(count, 0.0f);
    list.limA2.assign(count, 0.0f);
    list.limB1.assign(count, -1e17f);
    list.limB2.assign(count, 1e17f);
    // The flags are applied in this order, so a later one overrides an earlier one for the same
    // parameter, and the first failure skips the rest.
    if (readGroups(argc, argv, "-delta", 2, "Sarvinet Error finding delta %s.\n", list, constrained, store,
                   [](ParmList &l, int p, const float *v) {
                       // "-delta X_AXIS 1.5" stores factors of 1 with offsets -1.5 and 1.5;
                       // -delta2 gives the two offsets separately.
                       l.limA1[p] = l.limA2[p] = 1.0f;
                       l.limB1[p] = -v[0];
                       l.limB2[p] = v[0];
                   }) ||
        readGroups(argc, argv, "-delta2", 3, "Sarvinet Error finding delta %s.\n", list, constrained, store,
                   [](ParmList &l, int p, const float *v) {
                       l.limA1[p] = l.limA2[p] = 1.0f;
                       l.limB1[p] = v[0];
                       l.limB2[p] = v[1];
                   }) ||
        readGroups(argc, argv, "-limit", 3, "Sarvinet Error finding limit %s.\n", list, constrained, store,
                   [](ParmList &l, int p, const float *v) {
                       // The factors are cleared again because a -delta for the same parameter may
                       // have set them to 1.
                       l.limA1[p] = l.limA2[p] = 0.0f;
                       l.limB1[p] = v[0];
                       l.limB2[p] = v[1];
                   }))
        return 1;
    return 0;
}

}  // namespace vl
