/*
 * Gathers named parameter values into DeltaParms and turns them, with the decoded file header,
 * into the Vorlund header, the filter delay and a Tcl summary. storeDeltaParm takes one record at
 * a time; deltaSetDelay then settles the delay and the correction switch, and deltaSetFDATA builds
 * the header from both. Sweep width and origin are worked out from an axis's units at each call,
 * with the gathered values as fallback. deltaShowTCL has to follow deltaSetFDATA, because it
 * prints the obs, car and pOrig values left in DeltaRun and reads the labels back from the header.
 */
#include "tools/quastrel/deltaparm.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/cmndargs.h"
#include "core/memory.h"
#include "core/text2argv.h"
#include "core/textdir.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/parsehdr.h"
#include "numeric/reorder.h"

namespace vl {

namespace {

// Both strings are indexed by axis from 0, so 1 is Y and 3 is A. Upper case matches parameter
// names and macro files; lower case serves header flags, Tcl names and label suffixes.
constexpr char AXIS_UPPER[] = "XYZABCDEF";
constexpr char AXIS_LOWER[] = "xyzabcdef";

// Values of DeltaUnit::type that the code acts on. An axis with a different type is neither time
// nor frequency here and takes the fallback branches.
enum UnitCode { UNIT_CELSIUS = 4, UNIT_HZ = 13, UNIT_PPM = 26, UNIT_SEC = 28 };

// An empty unit list gives a shared default unit, so callers can read type, scale and power
// without a check. Otherwise the reference points into rec and is good only while its unit list is
// unchanged.
const DeltaUnit &firstUnit(const DeltaParmRecord &rec) {
    static const DeltaUnit none;
    const auto &units = rec.items[DPV_Units].units;
    return units.empty() ? none : units[0];
}

// A value in a unit: the scale s multiplies by 10^(-3s), and a power other
// than 0 and 1 raises the value to it.
double inUnit(double value, const DeltaUnit &u) {
    // Scaling comes before the power, so the prefix is raised too: 5 with scale 1 and power -1
    // becomes 0.005 and then 200.
    value *= std::pow(10.0, -3.0 * u.scale);
    if (u.power != 0 && u.power != 1) value = std::pow(value, u.power);
    return value;
}

// Up to eight whitespace-separated integers of a text; gives how many.
int readNumbers(const std::string &text, int *out) {
    std::istringstream in(text);
    int n = 0;
    // Every slot is cleared first, so a shorter record leaves no numbers from an earlier one. A
    // word that is not a number is stored as 0 and still counts.
    for (int i = 0; i < DELTA_MAX_DIM; i++) out[i] = 0;
    std::string word;
    while (n < DELTA_MAX_DIM && in >> word) out[n++] = std::atoi(word.c_str());
    return n;
}

// Power 0 is taken as the plain unit, like power 1, in step with inUnit.
bool p01(const DeltaUnit &u) { return u.power == 0 || u.power == 1; }

// Tries the header's base frequency, then the gathered _FREQ value, then 1. The result is never 0,
// so callers can divide by it.
float axisObs(const DeltaRun &run, int axis) {
    float obs = static_cast<float>(run.file.d(DH_BaseFreq, axis));
    if (obs == 0.0f) obs = run.parms.pObs[axis];
    return obs == 0.0f ? 1.0f : obs;
}

// Whitespace becomes an underscore so that a title stays one word. The cast keeps isspace defined
// for bytes above 127.
std::string titleOf(const DeltaRun &run, int axis) {
    std::string t = run.file.text(DH_DataAxisTitles, axis);
    for (char &c : t)
        if (std::isspace(static_cast<unsigned char>(c))) c = '_';
    return t;
}

bool sameText(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string axisLabel(const DeltaRun &run, int axis) {
    std::string labelText = titleOf(run, axis);
    // A proton X axis is called HN when a later axis is titled as nitrogen. These comparisons are
    // case-sensitive, unlike the duplicate test below.
    if (axis == 0 && (labelText == "1H" || labelText == "H1")) {
        for (int k = 1; k < run.dimCount; k++) {
            std::string other = titleOf(run, k);
            if (other == "15N" || other == "N15") labelText = "HN";
        }
    }
    // Comparing with the raw titles, not finished labels, gives each duplicate its own suffix: 13C
    // on both Y and Z becomes 13Cy and 13Cz. The break keeps it to one suffix when several axes
    // match.
    for (int k = 0; k < run.dimCount; k++) {
        if (k != axis && sameText(labelText, titleOf(run, k))) {
            labelText += AXIS_LOWER[axis];
            break;
        }
    }
    return labelText;
}

// The header flags stored in the file's "Vorlund_Info" record.
int applyInfoFlags(const DeltaRun &run, float *hdr) {
    int argc = 0;
    char **argv = nullptr;
    // The stored text is split like a command line, with the first word in the program name's
    // place, so parseHdr can treat it as real arguments. The status is held until the split words
    // are freed.
    if (str2argvC("quastrel", run.parms.infoText.c_str(), &argc, &argv)) return 1;
    int status = parseHdr(argc, argv, hdr);
    str2argvFree(argc, argv);
    return status;
}

// The reshuffling macros of axes in the Rance-Kay mode, whose quad codes
// become those of plain complex axes.
void listMacros(float *hdr, DeltaRun &run) {
    run.macros.clear();
    for (int k = 1; k < run.dimCount; k++) {
        // X is left out, and quad code 4 selects the axis; Y then gives delta_ranceY.M. The code
        // is read from the header, so it may have been set by Vorlund_Info or by the command line.
        if (getParmI(hdr, NDQUADFLAG, k + 1) != 4) continue;
        run.macros.push_back(std::string("delta_rance") + AXIS_UPPER[k] + ".M");
        if (run.verbose) {
            std::fprintf(stderr, "Output Macro: %s/%s\n", nmrTextDir().c_str(), run.macros.back().c_str());
        }
        setParm(hdr, NDQUADFLAG, k + 1, 0.0f);
    }
}

}  // namespace

// Compares the name, ignoring case, with the fixed names first and then with each axis's _OFFSET,
// _SWEEP and _FREQ. A record without a name counts as not recognised.
int storeDeltaParm(DeltaParms &parms, const DeltaParmRecord &rec, bool verbose) {
    const auto &names = rec.items[DPV_Name].text;
    if (names.empty()) return 0;
    const char *name = names[0].c_str();
    const DeltaValue &v = rec.value;
    if (!strcasecmp(name, "Vorlund_Info")) {
        if (verbose) std::fprintf(stderr, "Extracting Vorlund_Info: %s\n", v.text.c_str());
        parms.infoText = v.text;
        parms.hasInfo = true;
        return 1;
    }
    if (!strcasecmp(name, "TEMP_GET")) {
        parms.pTemperature = static_cast<float>(v.dbl);
        // Celsius is shifted by a whole 273, so 25 is stored as 298; a value in a different unit
        // is kept as it is.
        if (firstUnit(rec).type == UNIT_CELSIUS) parms.pTemperature += 273.0f;
        return 1;
    }
    if (!strcasecmp(name, "TRANSITION_RATIO")) {
        parms.trVal = static_cast<float>(v.dbl);
        return 1;
    }
    // Counts as recognised but stores nothing; the delay is worked out from ORDERS and FACTORS.
    if (!strcasecmp(name, "DIGITAL_FILTER")) return 1;
    if (!strcasecmp(name, "ORDERS")) {
        parms.orderCount = readNumbers(v.text, parms.dfOrders);
        return 1;
    }
    if (!strcasecmp(name, "FACTORS")) {
        parms.factorCount = readNumbers(v.text, parms.dfFactors);
        return 1;
    }
    // A missing unit scale counts as 0, which leaves the value alone.
    const int64_t unitScale = rec.items[DPV_UnitScale].ints.empty() ? 0 : rec.items[DPV_UnitScale].ints[0];
    for (int k = 0; k < DELTA_MAX_DIM; k++) {
        const std::string axis(1, AXIS_UPPER[k]);
        if (!strcasecmp(name, (axis + "_OFFSET").c_str())) {
            parms.pCar[k] = static_cast<float>(v.dbl);
            return 1;
        }
        const bool sweep = !strcasecmp(name, (axis + "_SWEEP").c_str());
        const bool freq = !strcasecmp(name, (axis + "_FREQ").c_str());
        if (!sweep && !freq) continue;
        // The unit's prefix and power are applied first, then Hz to MHz for a frequency, then the
        // record's own power of ten. A _FREQ of 600 with scale -2 becomes 6e8 and is stored as
        // 600.
        double value = inUnit(v.dbl, firstUnit(rec));
        if (freq) value *= 1e-6;
        if (unitScale != 0) value *= std::pow(10.0, static_cast<double>(unitScale));
        (sweep ? parms.pSW : parms.pObs)[k] = static_cast<float>(value);
        return 1;
    }
    return 0;
}

// Each stage adds its order less 1, divided by the product of the factors from that stage to the
// last but one. Half the sum over the last factor is the delay. With ORDERS "2 5 9" and FACTORS "2
// 4", the terms are 4/2 and 8/1, the sum is 10, and the delay is 5/4 = 1.25 points.
float deltaFilterDelay(const DeltaParms &parms) {
    // readNumbers stores at most DELTA_MAX_DIM numbers, so the check below also keeps dfOrders[i +
    // 1] inside its array.
    const int stages = parms.dfOrders[0];
    // Only stages whose order and factor the file gave count.
    if (stages < 1 || stages >= parms.orderCount || stages > parms.factorCount) return 0.0f;
    const int *f = parms.dfFactors;
    float sum = 0.0f;
    for (int i = 0; i < stages; i++) {
        float product = 1.0f;
        for (int j = i; j <= stages - 2; j++) product *= static_cast<float>(f[j]);
        // A factor of 0 would otherwise divide by zero, so the term is then taken undivided.
        if (product == 0.0f) product = 1.0f;
        sum += static_cast<float>(parms.dfOrders[i + 1] - 1) / product;
    }
    float delay = 0.5f * sum;
    if (f[stages - 1] != 0) delay /= static_cast<float>(f[stages - 1]);
    return delay;
}

void deltaSetDelay(DeltaRun &run) {
    // Axis types 3, 4 and 5 take the stages' delay. With a different type dfVal keeps the value it
    // already had.
    const int64_t xType = run.file.i(DH_DataAxisType, 0);
    if (run.realOnly)
        run.parms.dfVal = 0.0f;
    else if (xType == 3 || xType == 4 || xType == 5)
        run.parms.dfVal = deltaFilterDelay(run.parms);
    // strcasecmp gives nonzero when the texts differ, so a text other than "Auto" replaces the
    // file's value, even with -realOnly.
    if (strcasecmp(run.dfValText.c_str(), "Auto"))
        run.parms.dfVal = static_cast<float>(std::atof(run.dfValText.c_str()));
    if (strcasecmp(run.trValText.c_str(), "Auto"))
        run.parms.trVal = static_cast<float>(std::atof(run.trValText.c_str()));
    // Tested last, so that a -dfVal of 0 turns the correction off as well.
    if (run.parms.dfVal == 0.0f) run.dfOn = false;
}

// The power decides the domain: Hz or ppm to the power -1 is time, and so are plain seconds, while
// seconds to the power -1 count as frequency in getDeltaSW.
bool deltaIsTimeAxis(const DeltaFileHeader &file, int axis) {
    const DeltaUnit &u = file.unit(DH_DataUnits, axis);
    return ((u.type == UNIT_HZ || u.type == UNIT_PPM) && u.power == -1) || (u.type == UNIT_SEC && p01(u));
}

// A frequency axis takes its width from the distance between its limits, so 10 to 0 ppm at 500 MHz
// gives 5000 Hz. A time axis prefers the gathered sweep width and otherwise divides the intervals
// by the duration.
float getDeltaSW(const DeltaRun &run, int axis) {
    const DeltaUnit &u = run.file.unit(DH_DataUnits, axis);
    // This is the number of intervals, one less than the points: indices 0 to 1023 give 1023, and
    // over 0.1023 s that is a width of 10000 Hz.
    const float n = static_cast<float>(run.file.i(DH_DataOffsetStop, axis) - run.file.i(DH_DataOffsetStart, axis));
    const float start = static_cast<float>(inUnit(run.file.d(DH_DataAxisStart, axis), u));
    const float stop = static_cast<float>(inUnit(run.file.d(DH_DataAxisStop, axis), u));
    const float d = start - stop;
    const float w = std::fabs(d);
    const float pSW = run.parms.pSW[axis];
    float sw = 0.0f;
    if ((u.type == UNIT_HZ && p01(u)) || (u.type == UNIT_SEC && u.power == -1))
        sw = w;
    else if (u.type == UNIT_PPM && p01(u))
        sw = w * axisObs(run, axis);
    else if (deltaIsTimeAxis(run.file, axis))
        sw = pSW != 0.0f ? pSW : (d == 0.0f ? n : n / w);
    else
        sw = pSW;
    // The fallbacks run from the gathered width to the interval count to 1, so the result is never
    // 0.
    if (sw == 0.0f) sw = pSW;
    if (sw == 0.0f) sw = n;
    if (sw == 0.0f) sw = 1.0f;
    return sw;
}

// On a time axis this only hands back run.pOrig, which deltaSetFDATA must have filled for that
// axis before the call.
float getDeltaOrig(const DeltaRun &run, int axis) {
    const DeltaUnit &u = run.file.unit(DH_DataUnits, axis);
    const float stop = static_cast<float>(inUnit(run.file.d(DH_DataAxisStop, axis), u));
    const float sw = getDeltaSW(run, axis);
    const float n = static_cast<float>(run.outSize[axis] ? run.outSize[axis] : 1);
    // The origin lies half a point above the lower limit: a stop of 0 with 5000 Hz over 1000
    // points gives 2.5 Hz.
    if ((u.type == UNIT_HZ && p01(u)) || (u.type == UNIT_SEC && u.power == -1)) return stop + 0.5f * sw / n;
    if (u.type == UNIT_PPM && p01(u)) return stop * axisObs(run, axis) + 0.5f * sw / n;
    if (deltaIsTimeAxis(run.file, axis)) return run.pOrig[axis];
    return 0.0f;
}

// Values are laid down in layers, each able to override the one before: the file's values, the
// flags stored in Vorlund_Info, then the command line. Origins are put back afterwards, and the
// macros are listed from the final quad codes. deltaSetDelay and the filter set-up must have run,
// since dfOn, dfVal and dfSize are used here.
int deltaSetFDATA(int argc, char **argv, float *hdr, DeltaRun &run) {
    for (float &o : run.pOrig) o = 0.0f;
    fixfdata(hdr);
    const int dims = run.dimCount;
    const int64_t xType = run.file.i(DH_DataAxisType, 0), yType = run.file.i(DH_DataAxisType, 1);

    int phase2D = 0;
    // The same choice that deltaShowTCL prints: 2 is States, 1 is TPPI and 0 is Magnitude.
    if (dims >= 2) phase2D = (run.quadSize[0] == 2 && run.quadSize[1] == 2) ? 2 : ((xType != 4 || yType == 2) ? 1 : 0);
    const int xQuad = run.realOnly ? 1 : (run.quadSize[0] == 2 ? 0 : 1);

    setParm(hdr, FDDIMCOUNT, 0, dims);
    setParm(hdr, FDQUADFLAG, 0, xQuad);
    setParm(hdr, FD2DPHASE, 0, phase2D);
    // The delay is recorded only when it stays in the data; once the conversion removes it,
    // processing must not remove it again.
    if (!run.dfOn) {
        setParm(hdr, FDDMXVAL, 0, run.parms.dfVal);
        setParm(hdr, FDDELTATR, 0, run.parms.trVal);
    }

    const int64_t planes = run.realOnly ? int64_t{run.outSize[2]} * run.outSize[3]
                                        : int64_t{run.outSize[2]} * run.quadSize[2] * run.outSize[3] * run.quadSize[3];
    // One- and two-dimensional output and templates count the planes as files. A 3D or 4D stream
    // is a single file with the pipe flag set.
    if (dims < 3 || run.isTemplate) {
        setParm(hdr, FDFILECOUNT, 0, static_cast<double>(planes));
        setParm(hdr, FDPIPEFLAG, 0, 0.0);
    } else {
        setParm(hdr, FDFILECOUNT, 0, 1.0);
        setParm(hdr, FDPIPEFLAG, 0, 1.0);
    }

    float orig[DELTA_MAX_DIM] = {};
    for (int k = 0; k < dims; k++) {
        const int dim = k + 1;
        setParmStr(hdr, NDLABEL, axisLabel(run, k).c_str(), dim);

        const bool complex = !run.realOnly && run.quadSize[k] == 2;
        const int s = complex && k == 0 ? run.dfSize : run.outSize[k];
        // For a complex axis other than X the size counts words, two for each point; for X it
        // counts the points to be written, which the filter set-up may have changed.
        const int size = complex ? (k == 0 ? run.dfSize : 2 * run.outSize[k]) : run.outSize[k];
        const bool time = deltaIsTimeAxis(run.file, k);
        // A time axis is described by the size it will have after zero filling and transform: 1000
        // points give n = 2048, half = 1024 and a centre at 1025.
        const int64_t n = time ? nextPower264(2 * int64_t{s}) : s;
        const int64_t half = n / 2;
        const int td = time ? s : s / 2;

        const float sw = getDeltaSW(run, k);
        const float obs = axisObs(run, k);
        // The zero point is a fraction of the sweep width: 5000 Hz times 0.47 over 500 MHz gives a
        // carrier of 4.7 ppm.
        const float car = time ? sw * static_cast<float>(run.file.d(DH_ZeroPoint, k)) / obs : run.parms.pCar[k];
        run.obs[k] = obs;
        run.car[k] = car;
        // Steps from the carrier at the centre down to the last point. With 4.7 ppm at 500 MHz,
        // 5000 Hz and n = 2048, this is 2350 - 1023 * 5000 / 2048, about -147.56 Hz.
        run.pOrig[k] = obs * car - static_cast<float>(n - (half + 1)) * sw / static_cast<float>(n);
        // Must follow the line above, because a time axis gets its origin from pOrig.
        orig[k] = getDeltaOrig(run, k);

        if (k == 0) setParm(hdr, FDREALSIZE, 0, td);
        setParm(hdr, NDSIZE, dim, size);
        setParm(hdr, NDAPOD, dim, td);
        setParm(hdr, NDTDSIZE, dim, td);
        setParm(hdr, NDFTFLAG, dim, time ? 0 : 1);
        setParm(hdr, NDQUADFLAG, dim, complex ? 0 : 1);
        setParm(hdr, NDSW, dim, sw);
        setParm(hdr, NDOBS, dim, obs);
        setParm(hdr, NDCENTER, dim, half + 1);
        setParm(hdr, NDCAR, dim, car);
        setParm(hdr, NDORIG, dim, orig[k]);
    }

    // Stored flags are applied before the command line so that the user's flags win. Bad stored
    // flags only warn, and the conversion goes on.
    if (run.parms.hasInfo && applyInfoFlags(run, hdr))
        std::fprintf(stderr, "Delta Warning: bad header flags in Vorlund_Info: %s\n", run.parms.infoText.c_str());
    if (!run.noHdr) parseHdr(argc, argv, hdr);

    // The file's origins are written again over what the two parses left, unless the command line
    // itself names the flag, such as -xORIG. An origin given in Vorlund_Info therefore does not
    // last.
    for (int k = 0; k < dims; k++) {
        const std::string flag = std::string("-") + AXIS_LOWER[k] + "ORIG";
        if (!flagLoc(argc, argv, flag.c_str())) setParm(hdr, NDORIG, k + 1, orig[k]);
    }
    // A header size of 2048 words is halved to points and shifted by the difference between
    // written and acquired points: with dfSize 1024 and outSize 1000 it becomes 24 + 1024 = 1048.
    // The time size is already in points and is only shifted.
    if (run.quadSize[0] == 2 && !run.realOnly && !run.noHdr) {
        if (flagLoc(argc, argv, "-xN"))
            setParm(hdr, NDSIZE, 1, (static_cast<double>(run.dfSize) - run.outSize[0]) + getParmI(hdr, NDSIZE, 1) / 2);
        if (flagLoc(argc, argv, "-xT"))
            setParm(hdr, NDAPOD, 1, static_cast<double>(getParmI(hdr, NDAPOD, 1)) - run.outSize[0] + run.dfSize);
    }
    listMacros(hdr, run);
    return 0;
}

// Line breaks and tabs become letter escapes, because Tcl reads a backslash before a real newline
// as a line continuation. Characters special to Tcl get a backslash in front; the rest pass
// unchanged.
std::string tclEscape(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\':
        case '"':
        case '$':
        case '[':
        case ']':
        case '{':
        case '}':
        case ';':
        case ' ':
            out += '\\';
            out += c;
            break;
        default: out += c; break;
        }
    }
    return out;
}

// The label is read from the header, so it shows changes made by header flags; the other axis
// values come from run and do not.
int deltaShowTCL(FILE *out, const float *hdr, const DeltaRun &run) {
    const int dims = run.dimCount;
    std::fprintf(out, "\n#\n# Begin TCL\n\n");
    std::fprintf(out, "set dimCount    %d\n", dims);
    const int64_t xType = run.file.i(DH_DataAxisType, 0), yType = run.file.i(DH_DataAxisType, 1);
    const char *aq2D = "Magnitude";
    if (dims >= 2) {
        if (run.quadSize[0] == 2 && run.quadSize[1] == 2)
            aq2D = "States";
        else if (yType == 2 || xType != 4)
            aq2D = "TPPI";
    }
    std::fprintf(out, "set aq2D        %s\n", aq2D);
    std::fprintf(out, "set temperature %.3f\n\n", run.parms.pTemperature);
    for (int k = 0; k < dims; k++) {
        const char c = AXIS_LOWER[k];
        // N counts words and T counts points, so a complex axis of 1000 points prints 2000 and
        // 1000.
        std::fprintf(out, "set N%c     %d\n", c, run.quadSize[k] * run.outSize[k]);
        std::fprintf(out, "set T%c     %d\n", c, run.outSize[k]);
        std::fprintf(out, "set SW%c    %.3f\n", c, getDeltaSW(run, k));
        std::fprintf(out, "set ORIG%c  %.3f\n", c, getDeltaOrig(run, k));
        std::fprintf(out, "set OBS%c   %.3f\n", c, run.obs[k]);
        std::fprintf(out, "set CAR%c   %.3f\n", c, run.car[k]);
        std::fprintf(out, "set LAB%c   %s\n", c, tclEscape(getParmStr(hdr, NDLABEL, k + 1)).c_str());
        std::fprintf(out, "set MODE%c  %s\n", c, run.quadSize[k] == 1 ? "Real" : "Complex");
        std::fprintf(out, "set FT%c    %s\n", c, deltaIsTimeAxis(run.file, k) ? "Time" : "Freq");
    }
    std::fprintf(out, "\nset dfSize %d\n", run.dfFinalSize);
    std::fprintf(out, "set dfVal  %.6f\n", run.parms.dfVal);
    std::fprintf(out, "set trVal  %e\n\n", run.parms.trVal);
    if (run.parms.hasInfo) std::fprintf(out, "set Vorlund_Info \"%s\"\n\n", tclEscape(run.parms.infoText).c_str());
    std::fprintf(out, "# END TCL\n#\n\n");
    return 0;
}

}  // namespace vl
