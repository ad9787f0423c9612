/*
 * Turns the panel's settings into command-line options for a processing script. Settings are read
 * with fallbacks for missing or blank items, compared with their defaults, and mostly added only
 * where they differ. The X axis has rules of its own that depend on whether its label in the FID
 * header marks it as HN.
 */
#include "display/procscript.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

#include "format/fdatap.h"

namespace vl::lumsket {

namespace {

std::string textOr(const TextItem &item, const char *fallback) {
    return item && item->find_first_not_of(" \t") != std::string::npos ? *item : fallback;
}

bool isAuto(const std::string &text) { return strcasecmp(text.c_str(), "Auto") == 0; }

double valueOf(const std::string &text) { return isAuto(text) ? 0.0 : atof(text.c_str()); }

// Text that would make the option longer than 1199 characters is cut off there.
std::string format(const char *pattern, char letter, const std::string &text) {
    char line[1200];
    snprintf(line, sizeof line, pattern, letter, text.c_str());
    return line;
}

std::string formatI(const char *pattern, char letter, int value) {
    char line[64];
    snprintf(line, sizeof line, pattern, letter, value);
    return line;
}

}  // namespace

// Each option starts with a blank, so the result can be appended directly to a command. Without a
// panel it is empty.
std::string axisProcParms(const ProcPanel &p, const float *fidHdr, int dimCount, int ftScript, int nusScript) {
    if (!p.exists) return "";
    const std::string label = fidHdr ? getParmStr(fidHdr, NDLABEL, 1) : "";
    // Matches HN at the first or second character, as in "HN" or "1HN", in capitals only. Without
    // a header the axis counts as not HN.
    const bool hn = label.compare(0, 2, "HN") == 0 || (label.size() > 1 && label.compare(1, 2, "HN") == 0);
    std::string out;

    const int sol = p.xSol.value_or(0);
    if (sol == 2) out += " -xSOL POLY,time";
    if (hn && sol == 3) out += " -xSOL NULL";
    if (!hn && sol == 1) out += " -xSOL SOL";
    for (const auto &[item, name] : {std::pair{&p.xExtX1, "EXTX1"}, std::pair{&p.xExtXN, "EXTXN"}}) {
        const std::string region = textOr(*item, "");
        if (!region.empty() && strcasecmp(region.c_str(), "Default") != 0)
            out += std::string(" -x") + name + " " + region;
    }

    int lpAxes = 0;
    // Kept within 0 to 4, the number of entries in p.axis.
    const int axes = dimCount < 4 ? (dimCount < 0 ? 0 : dimCount) : 4;
    for (int i = 0; i < axes; i++) {
        const AxisItems &a = p.axis[static_cast<size_t>(i)];
        const char c = "xyza"[i];
        const std::string q1 = textOr(a.q1, "0.5"), q2 = textOr(a.q2, "0.95");
        const std::string elb = textOr(a.elb, "0.0"), glb = textOr(a.glb, "0.0"), goff = textOr(a.goff, "0.0");
        const std::string p0 = textOr(a.p0, "0.0"), p1 = textOr(a.p1, "0.0");
        const int q3 = a.q3.value_or(i == 0 ? 2 : 1), zf = a.zf.value_or(1), za = a.zfAuto.value_or(1);
        // X never gets FTARG or LP options, whatever its items hold.
        const int ft = i > 0 ? a.ft.value_or(0) : 0, lp = i > 0 ? a.lpFlag.value_or(0) : 0;
        const int lpMode = i > 0 ? a.lpMode.value_or(0) : 0, lpOrder = i > 0 ? a.lpOrder.value_or(0) : 0;

        // Compared as numbers, so "0.50" adds nothing, while "0.45" is passed on as typed.
        if (std::fabs(atof(q1.c_str()) - 0.5) > 1e-5) out += format(" -%cQ1 %s", c, q1);
        if (std::fabs(atof(q2.c_str()) - 0.95) > 1e-5) out += format(" -%cQ2 %s", c, q2);
        if (q3 != (i == 0 ? 2 : 1)) out += formatI(" -%cQ3 %d", c, q3);
        if (atof(elb.c_str()) != 0) out += format(" -%cELB %s", c, elb);
        if (atof(glb.c_str()) != 0) {
            out += format(" -%cGLB %s", c, glb);
            if (atof(goff.c_str()) != 0) out += format(" -%cGOFF %s", c, goff);
        }
        // zf 2 with auto gives "zf=2,auto"; zf 1 without auto gives "zf=1"; only zf 1 with auto is
        // left out.
        if (zf != 1 || za != 1) out += formatI(za ? " -%cZFARG zf=%d,auto" : " -%cZFARG zf=%d", c, zf);
        if (ftScript == 1 && lp && lpOrder > 0) {
            const char *mode = lpMode == 1 ? "f" : lpMode == 2 ? "b" : "fb";
            // Mode 3 depends on P1: 175 is within 10 of 180 and gives ps90-180, while 0 or Auto
            // gives ps0-0.
            if (lpMode == 3) mode = std::fabs(valueOf(p1) - 180) < 10 ? "ps90-180" : "ps0-0";
            char line[64];
            snprintf(line, sizeof line, " -%cLP %s,ord=%d", c, mode, lpOrder);
            out += line;
            lpAxes++;
        }
        if (ft == 1) out += format(" -%cFTARG neg", c, "");
        if (ft == 2) out += format(" -%cFTARG alt", c, "");
        if (ft == 3) out += format(" -%cFTARG neg,alt", c, "");
        // A nonzero P1 brings P0 along even at zero: P0 0.0 with P1 180 writes both, P0 90 with P1
        // 0.0 writes P0 alone.
        if (valueOf(p0) != 0 || valueOf(p1) != 0 || isAuto(p0)) out += format(" -%cP0 %s", c, p0);
        if (valueOf(p1) != 0 || isAuto(p1)) out += format(" -%cP1 %s", c, p1);
        if (i == 0) {
            // The item is a list position, one above the polynomial order: 3 gives ord=2. For HN,
            // 0 writes NULL and 5 writes nothing; for other labels 0 writes nothing.
            const int b = a.base.value_or(0);
            const char *s = nusScript == 1 ? "_FINAL" : "";
            char line[64] = "";
            if (hn && b == 0)
                snprintf(line, sizeof line, " -xBASEARG%s NULL", s);
            else if ((hn && b >= 1 && b <= 4) || (!hn && b > 0))
                snprintf(line, sizeof line, " -xBASEARG%s POLY,auto,ord=%d", s, b - 1);
            out += line;
        }
    }
    // The y flag counts here even when ftScript is not 1 and no LP option was written. With three
    // axes, prediction in z alone adds no -inv, in y alone it does.
    const bool yLP = dimCount > 1 && p.axis[1].lpFlag.value_or(0) != 0;
    if (dimCount > 2 && (lpAxes > 1 || yLP)) out += " -inv";
    return out;
}

int appendAxisProcParms(FILE *stream, const ProcPanel &panel, const float *fidHdr, int dimCount, int ftScript,
                        int nusScript) {
    // Adds no line break, so the stream stays on the same line.
    fputs(axisProcParms(panel, fidHdr, dimCount, ftScript, nusScript).c_str(), stream);
    return 0;
}

}  // namespace vl::lumsket
