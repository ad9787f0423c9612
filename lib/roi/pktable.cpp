// The peak table: the header lines, the column and format lines, and one row
// per peak, with positions and widths converted to ppm and Hz through the
// table header.
#include <algorithm>
#include <cstdio>
#include <string>

#include "format/fdatap.h"
#include "format/specunit.h"
#include "roi/pkroi.h"

namespace vl {

namespace {

// The float conversions of the table, by the three precisions.
struct Conversions {
    std::string position, posError, ppm, hz, width, widthHz;
};

// Makes a printf conversion with a leading blank as column separator: width 9 and 3 decimals give
// " %9.3f". The same string serves the FORMAT line and the rows.
std::string floatConversion(int width, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, " %%%d.%df", width, decimals);
    return text;
}

// A negative count of decimals would make no conversion at all.
Conversions conversions(const PeakSettings *s) {
    // The field widths grow with the decimals, so the room before the point stays the same. A
    // point precision of 3 gives 9.3 for positions, 6.3 for errors and 7.3 for widths. The values
    // below fill the struct by position, so their order must follow its members.
    const int p = std::max(s->ptsPrec, 0), m = std::max(s->ppmPrec, 0), h = std::max(s->hzPrec, 0);
    return {floatConversion(p + 6, p), floatConversion(p + 3, p), floatConversion(m + 5, m),
            floatConversion(h + 6, h), floatConversion(p + 4, p), floatConversion(h + 5, h)};
}

// Prints one float through a conversion made at run time.
void putFloat(std::FILE *out, const std::string &conversion, double value) {
    // The string must hold exactly one floating-point conversion, since one double is all that is
    // passed.
    std::fprintf(out, conversion.c_str(), value);
}

// The pattern must take exactly one character, the axis letter; it is printed once per dimension
// to give one column name per axis.
void axisList(std::FILE *out, int n, const char *pattern) {
    for (int k = 0; k < n; ++k) std::fprintf(out, pattern, getAxisCharU(k));
}

}  // namespace

// Writes everything above the first row, so it has to run after detection, marking and clustering
// have settled the peak list: the counts are taken from the list as it stands. The result is 0
// whatever the stream reports.
int pkHeader(std::FILE *out, const PeakSettings *s, const PkRegion *region, const float *tableHdr) {
    const int n = s->peakDimCount;
    std::fprintf(out, "REMARK ROI %dD Peak Detection System, File: %s\n", n, region->inName ? region->inName : "");
    std::fprintf(out, "REMARK Detection Levels: %g and %g\n", s->minusThreshold, s->plusThreshold);
    std::fprintf(out, "REMARK Detection:");
    for (int k = 0; k < n; ++k) std::fprintf(out, " %c(+/-%d)", getAxisCharU(k), s->extremumHalfWidth[k]);
    std::fprintf(out, "\nREMARK Interpolation:");
    for (int k = 0; k < n; ++k) std::fprintf(out, " %c(+/-%d)", getAxisCharU(k), s->estimateHalfWidth[k]);
    // Decides between the word None and the list of adjusted axes that follows on the same line.
    bool anyAdjust = false;
    for (int k = 0; k < n; ++k) anyAdjust = anyAdjust || s->lineAdjust[k];
    std::fprintf(out, "\nREMARK Noise: %g, Chi2-Threshold: %e, Local Adjustment: %s", s->noiseScale,
                 s->noiseProbability, anyAdjust ? "" : "None");
    for (int k = 0; k < n; ++k)
        if (s->lineAdjust[k]) std::fprintf(out, " %c", getAxisCharU(k));
    std::fprintf(out, "\nREMARK Position Tolerances:");
    for (int k = 0; k < n; ++k) std::fprintf(out, " %c(%.1f)", getAxisCharU(k), s->tolerance[k]);
    std::fprintf(out, "\n");
    if (s->sincFlag) {
        std::fprintf(out, "REMARK Sinc Detect %s", "ON,");
        std::fprintf(out, " Height Adjustments:");
        for (int k = 0; k < n; ++k) std::fprintf(out, " %c(%.3f)", getAxisCharU(k), s->heightAdjust[k]);
        std::fprintf(out, "\nREMARK Sinc Detect Linewidths:");
        for (int k = 0; k < n; ++k) std::fprintf(out, " %c(%.1fHz)", getAxisCharU(k), s->lineWidth[k]);
        std::fprintf(out, "\n");
    } else {
        std::fprintf(out, "REMARK Sinc Detect %s", "OFF\n");
    }

    // The cluster figure is the highest cluster id, which equals the number of clusters when ids
    // run from 1 without gaps. Every type other than PK_TYPE_PEAK counts as questionable, so 10
    // peaks with 2 marked as sinc give 8 good and 2 questionable.
    int good = 0, clusters = 0, largest = 0;
    for (int p = 0; p < s->peakCount; ++p) {
        const PeakRecord &peak = pkPeaks(s)[p];
        if (peak.type == PK_TYPE_PEAK) ++good;
        clusters = std::max(clusters, peak.clusterId);
        largest = std::max(largest, peak.memberCount);
    }
    std::fprintf(out, "REMARK Total Peaks: %d, Good Peaks: %d, Questionable Peaks: %d\n", s->peakCount, good,
                 s->peakCount - good);
    std::fprintf(out, "REMARK Clusters: %d, Max Cluster Size: %d\n", clusters, largest);
    std::fprintf(out,
                 s->parentFlag ? "REMARK Parent Spectral Axis Limits:\n\n" : "REMARK ROI Spectral Axis Limits:\n\n");

    for (int k = 0; k < n; ++k) {
        // The printed limits and the ppm values can use different point scales. An ROI over points
        // 101 to 164 prints 101 and 164, while its ppm limits are taken at points 1 and 64 of the
        // table header. For the parent both run from 1 to the axis size.
        int first = 1, last = 1, lastPoint = 1;
        if (s->parentFlag) {
            last = lastPoint = getParmI(tableHdr, NDSIZE, k + 1);
        } else {
            // axisIndex holds 1-based source axes, and first and last are indexed by source axis,
            // whereas size goes by the region's own axis k. An index out of range leaves both
            // limits at 1.
            const int src = region->axisIndex[k] - 1;
            if (src >= 0 && src < PK_MAX_DIM) {
                first = region->first[src];
                last = region->last[src];
            }
            lastPoint = region->size[k];
        }
        const std::string label = getParmStr(region->header, NDLABEL, k + 1);
        std::fprintf(out, "DATA  %c_AXIS %-8s %5d %5d %8.3fppm %8.3fppm\n", getAxisCharU(k), label.c_str(), first, last,
                     iPnt2spec(tableHdr, k + 1, 1, "ppm"), iPnt2spec(tableHdr, k + 1, lastPoint, "ppm"));
    }
    std::fprintf(out, "\n");

    // The names here, the conversions of the FORMAT line and the fields of pkShow must keep the
    // same order; a new column has to go into all three. Two dimensions give 25 columns: the
    // index, 16 axis columns and 8 closing ones.
    std::fprintf(out, "VARS   INDEX");
    axisList(out, n, " %c_AXIS");
    axisList(out, n, " D%c");
    axisList(out, n, " %c_PPM");
    axisList(out, n, " %c_HZ");
    axisList(out, n, " %cW");
    axisList(out, n, " %cW_HZ");
    for (int k = 0; k < n; ++k) std::fprintf(out, " %c1 %c3", getAxisCharU(k), getAxisCharU(k));
    std::fprintf(out, " HEIGHT DHEIGHT VOL PCHI2 TYPE ASS CLUSTID MEMCNT\n");

    const Conversions c = conversions(s);
    std::fprintf(out, "FORMAT %%5d");
    // Goes group by group, with all axes of one quantity before the next quantity. fputs writes
    // the conversions literally, where fprintf would try to fill them in.
    for (const std::string *group : {&c.position, &c.posError, &c.ppm, &c.hz, &c.width, &c.widthHz})
        for (int k = 0; k < n; ++k) std::fputs(group->c_str(), out);
    for (int k = 0; k < n; ++k) std::fprintf(out, " %%4d %%4d");
    std::fprintf(out, " %%+e %%+e %%+e %%.5f %%d %%s %%4d %%4d\n\n");
    return 0;
}

// Prints one row in the column order announced by pkHeader. It needs the same settings and table
// header as that call, or the precisions and the ppm scale would not match the lines above.
int pkShow(const PeakSettings *s, std::FILE *out, const float *tableHdr, const PeakRecord *peak, int n) {
    const Conversions c = conversions(s);
    std::fprintf(out, "%4d", peak->index);
    for (int k = 0; k < n; ++k) putFloat(out, c.position, peak->position[k]);
    for (int k = 0; k < n; ++k) putFloat(out, c.posError, peak->posError[k]);
    for (int k = 0; k < n; ++k) putFloat(out, c.ppm, rPnt2spec(tableHdr, k + 1, "ppm", peak->position[k]));
    for (int k = 0; k < n; ++k) putFloat(out, c.hz, rPnt2spec(tableHdr, k + 1, "Hz", peak->position[k]));
    for (int k = 0; k < n; ++k) putFloat(out, c.width, peak->width[k]);
    // A width is a difference between points, so it has its own conversion instead of the one for
    // positions, in which the axis origin takes part.
    for (int k = 0; k < n; ++k) putFloat(out, c.widthHz, rPnt2specWidth(tableHdr, k + 1, "Hz", peak->width[k]));
    for (int k = 0; k < n; ++k) std::fprintf(out, " %4d %4d", peak->lower[k], peak->upper[k]);
    // The ASS column gets a fixed word, because an empty field would shift the later columns for a
    // reader that splits at blanks.
    std::fprintf(out, " % e % e % e %.5f %d %s %4d %4d\n", peak->height, peak->heightError, peak->volume, peak->pChi2,
                 peak->type, "None", peak->clusterId, peak->memberCount);
    return 0;
}

}  // namespace vl
