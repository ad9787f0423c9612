// The parameter listing and the header dump of wexmoran.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/inquire.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "format/testsize.h"
#include "wexmoran.h"

namespace vl {

namespace {

// Prints one header as text, either as summary lines followed by a table with one column per axis,
// or as a dump of its raw words. printListing reads the dimension count once and calls the line
// printers in page order; they fetch values through parm, parmI and parmStr and change nothing in
// the report. Table rows go through row, which begins with a newline and leaves its own line open,
// so printAxisTable has to close the last one itself.
constexpr char AXIS_LETTERS[] = "XYZA";
constexpr int MAX_AXES = 4;  // axes beyond the fourth carry no parameters

// Dimension 0, the default, goes with values of the whole file; the ND codes are passed with an
// axis number that starts at 1.
float parm(const HeaderReport &r, int code, int dim = 0) { return getParm(r.hdr, code, dim); }

int parmI(const HeaderReport &r, int code, int dim = 0) { return getParmI(r.hdr, code, dim); }

std::string parmStr(const HeaderReport &r, int code, int dim = 0) { return getParmStr(r.hdr, code, dim); }

// " %s" with a size as a whole number, as a large number, or "Unknown".
void printSize(const char *format, const FileSize &size) {
    // The %s in the format gets an empty text here, so this prints just the label, such as "BYTES:
    // ". The value follows in the form that the status calls for.
    std::printf(format, "");
    if (size.status == 0)
        std::printf("%s", GetNMRIntStr(size.byteCount));
    else if (size.status == 1)
        std::printf("%.0lf", size.bytes);
    else
        std::printf("Unknown");
}

// Ignores case, so an axis labelled "ir" counts too. The answer decides the scaling and the unit
// of the third and fourth axes in the image layout.
bool isIR(const HeaderReport &r, int dim) { return strcasecmp(parmStr(r, NDLABEL, dim).c_str(), "IR") == 0; }

void printFirstLine(const HeaderReport &r, int dims) {
    std::printf("%s%s: %s DIM: %d", r.prefix.c_str(), r.fmtCount > 0 ? "TEMPLATE" : "FILE", r.name.c_str(), dims);
    if (parmI(r, FDNUSDIM) != 0) std::printf(" NUSDIM: %d", parmI(r, FDNUSDIM));
    std::printf(" QUAD: %s", parmStr(r, FDQUADFLAG).c_str());
    // For a one-dimensional file a zero mode is shown as None instead of the text that parmStr has
    // for it.
    if (dims == 1 && parmI(r, FD2DPHASE) == 0)
        std::printf(" 2DMODE: None");
    else
        std::printf(" 2DMODE: %s", parmStr(r, FD2DPHASE).c_str());
    std::printf(" %s\n", parmStr(r, FDTRANSPOSED).c_str());
}

// Puts the size found on disk beside the size worked out from the header, so that a mismatch shows
// up at once. TOTAL appears only for a template, where the header stands for more than one file.
void printSizeLine(const HeaderReport &r) {
    FileSize size;
    getFileBytes(r.path.c_str(), &size);
    std::printf("%s", r.prefix.c_str());
    printSize("BYTES: %s", size);
    FileSize predicted;
    getNMRBytes(r.hdr, 0, &predicted);
    printSize(" PRED: %s", predicted);
    if (r.fmtCount > 0) {
        FileSize total;
        getNMRBytes(r.hdr, 1, &total);
        printSize(" TOTAL: %s", total);
    }
    std::printf(" MIN: %g MAX: %g VALID: %d", parm(r, FDMIN), parm(r, FDMAX), parmI(r, FDSCALEFLAG));
    if (parm(r, FDSCALE) != 0) std::printf(" SCALE: %.5e", parm(r, FDSCALE));
    std::printf("\n");
}

void printShapeLine(const HeaderReport &r, int dims) {
    std::printf("%sORDER:", r.prefix.c_str());
    // Adding i to the first code relies on the four order codes being consecutive.
    for (int i = 0; i < dims && i < 4; i++) std::printf(" %d", parmI(r, FDDIMORDER1 + i));
    const int pipe = parmI(r, FDPIPEFLAG), cube = parmI(r, FDCUBEFLAG), f = r.fmtCount;
    std::printf(" PIPE: %d CUBE: %d FILES: %d", pipe, cube, parmI(r, FDFILECOUNT));

    const int x = parmI(r, NDSIZE, 1);
    // An axis with size 0 would print as a factor of 0, so the second to fourth sizes are raised
    // to at least 1. The first is shown as stored.
    const int y = std::max(1, parmI(r, NDSIZE, 2));
    const int z = std::max(1, parmI(r, NDSIZE, 3));
    const int a = parmI(r, NDSIZE, 4) > 0 ? parmI(r, NDSIZE, 4) : 1;
    // This becomes the last factor of the shape: a 2D header of 512 by 256 prints 512x256x1 if the
    // flag is 1, and 512x256x2 for other flag values.
    const int q = parmI(r, FDQUADFLAG) == 1 ? 1 : 2;
    if (dims == 1) {
        std::printf(" %dx%d", x, q);
    } else if (dims == 2) {
        std::printf(" %dx%dx%d", x, y, q);
    } else if (dims == 3) {
        // A stream or a template with one number covers the whole 3D data, so z is shown;
        // otherwise the file is described as a single plane.
        if (pipe || f == 1)
            std::printf(" %dx%dx%dx%d%s", x, y, z, q, pipe ? " 3D Stream" : " Plane Series");
        else
            std::printf(" %dx%dx%d 2D Plane", x, y, q);
    } else if (dims == 4) {
        if (pipe || f > 0) {
            // The order of the tests matters: a stream wins over the template count, and the count
            // over the cube flag. The last two texts are reached only with a count of 3 or more,
            // because this branch needs a stream or a count above 0.
            const char *kind = pipe     ? " 4D Stream"
                               : f == 1 ? " Cube Series"
                               : f == 2 ? " Plane Series"
                               : cube   ? " 3D Cube"
                                        : " 2D Plane";
            std::printf(" %dx%dx%dx%dx%d%s", x, y, z, a, q, kind);
        } else if (cube) {
            std::printf(" %dx%dx%dx%d 3D Cube", x, y, z, q);
        } else {
            std::printf(" %dx%dx%d 2D Plane", x, y, q);
        }
    }
    if (parm(r, FDTAU) != 0) std::printf(" TAU: %g", parm(r, FDTAU));
    if (r.swapped) std::printf(" Swapped");
    std::printf("\n");
}

void printExtraLines(const HeaderReport &r) {
    const char *p = r.prefix.c_str();
    // One nonzero value is enough to print both, so a first plane of 0 still shows beside a last
    // plane of 15.
    if (parmI(r, FDFIRSTPLANE) != 0 || parmI(r, FDLASTPLANE) != 0)
        std::printf("%sFIRST PLANE: %d LAST PLANE: %d SLICE COUNT: %ld\n", p, parmI(r, FDFIRSTPLANE),
                    parmI(r, FDLASTPLANE), static_cast<long>(getFDATASliceCount64(r.hdr)));
    if (parmI(r, FDTHREADCOUNT) != 0 || parmI(r, FDTHREADID) != 0)
        std::printf("%sTHREAD COUNT: %d THREAD ID: %d\n", p, parmI(r, FDTHREADCOUNT), parmI(r, FDTHREADID));
    if (!r.verbose) return;

    bool first = true;
    // The items that are present share one line: the first is preceded by the line prefix, each
    // later one by a space.
    auto item = [&](const std::string &text) {
        std::printf("%s%s", first ? p : " ", text.c_str());
        first = false;
    };
    char text[2048];
    const int month = parmI(r, FDMONTH), day = parmI(r, FDDAY), year = parmI(r, FDYEAR);
    // The date is left out unless month, day and year are all nonzero.
    if (month && day && year) {
        int hours = parmI(r, FDHOURS);
        std::snprintf(text, sizeof text, "CONVERTED: %d/%d/%d %d:%02d %s", month, day, year,
                      hours > 12 ? hours - 12 : hours, parmI(r, FDMINS), hours < 12 ? "AM" : "PM");
        item(text);
    }
    if (parmI(r, FDSCANS) != 0) {
        std::snprintf(text, sizeof text, "SCANS: %d", parmI(r, FDSCANS));
        item(text);
    }
    if (parm(r, FDTEMPERATURE) != 0) {
        std::snprintf(text, sizeof text, "T: %.1f", parm(r, FDTEMPERATURE));
        item(text);
    }
    if (parm(r, FDID) != 0) {
        std::snprintf(text, sizeof text, "ID: %.0f", parm(r, FDID));
        item(text);
    }
    std::string title = parmStr(r, FDTITLE), comment = parmStr(r, FDCOMMENT);
    // Title and comment are joined as strings and bypass the text buffer, so its size does not cut
    // them.
    if (!title.empty()) item("TITLE: " + title);
    if (!comment.empty()) item("COMMENT: " + comment);
    std::printf("\n");
}

// One row of the axis table: its label, then one cell per axis.
void row(const HeaderReport &r, int axes, const char *label, const std::function<void(int)> &cell) {
    std::printf("\n%s%-11s", r.prefix.c_str(), label);
    for (int d = 1; d <= axes; d++) cell(d);
}

// The caller's format must hold exactly one floating-point conversion. Large magnitudes switch to
// exponent form to stay near the column width: 1234567 needs 14 characters with %12f, but
// 1.234567e+06 needs 12.
void wideFloat(float v, const char *narrow) {
    if (std::fabs(v) > 900000)
        std::printf(" %12e", v);
    else
        std::printf(narrow, v);
}

// The caller decides what counts as none, because the rule differs by row: 0 for the sizes,
// anything below 1 for the extraction limits.
void countOrNone(int v, bool none) {
    if (none)
        std::printf(" %12s", "None");
    else
        std::printf(" %12d", v);
}

// Four spaces and nine digits' room make 13 characters, the same as a cell printed with a space
// and %12d, so mixed rows stay aligned.
void fixed(float v) { std::printf("    % 9.3f", v); }

void printAxisTable(const HeaderReport &r, int dims) {
    // Two dimensions with an FDNUSDIM of 3 give three columns. The cap also keeps the index into
    // AXIS_LETTERS within its four letters.
    int axes = std::max(dims, parmI(r, FDNUSDIM));
    if (axes > MAX_AXES) axes = MAX_AXES;
    const char *p = r.prefix.c_str();
    // This mode selects the image layout: a WIDTH row replaces the frequency rows here, and the
    // first and last positions further down get units of their own.
    const bool image = parmI(r, FD2DPHASE) == 3;

    std::printf("%s\n", p);
    std::printf("%s%10s", p, " ");
    for (int d = 1; d <= axes; d++) std::printf("     %c%-7s ", AXIS_LETTERS[d - 1], "-Axis");
    std::printf("\n%s\n", p);

    row(r, axes, "DATA SIZE:", [&](int d) { std::printf(" %12d", parmI(r, NDSIZE, d)); });
    row(r, axes, "APOD SIZE:", [&](int d) { std::printf(" %12d", parmI(r, NDAPOD, d)); });
    if (image) {
        row(r, axes, "WIDTH:", [&](int d) {
            float sw = parm(r, NDSW, d);
            // Only the third and fourth axes are rescaled, and only if labelled IR; the same
            // condition selects the unit WN for their first and last positions.
            if (d >= 3 && isIR(r, d)) sw /= 2.99792e10f;
            wideFloat(sw, " %12.3f");
        });
    } else {
        row(r, axes, "SW Hz:", [&](int d) { wideFloat(parm(r, NDSW, d), " %12f"); });
        if (r.verbose) {
            // Hz divided by MHz gives ppm: 6000 Hz at 600 MHz prints 10.000. A zero frequency
            // prints 0 instead of dividing by it.
            row(r, axes, "SW PPM:", [&](int d) {
                float obs = parm(r, NDOBS, d);
                fixed(obs == 0 ? 0 : parm(r, NDSW, d) / obs);
            });
            row(r, axes, "Hz/POINT:", [&](int d) {
                float size = parm(r, NDSIZE, d);
                std::printf(" %12.3f", size == 0 ? 0 : parm(r, NDSW, d) / size);
            });
            // Points divided by the width in Hz give seconds: 1024 points at 8000 Hz print
            // 0.128000. A zero width prints 0.
            row(r, axes, "AQTIME SEC:", [&](int d) {
                float sw = parm(r, NDSW, d);
                std::printf(" %12f", sw == 0 ? 0 : parm(r, NDAPOD, d) / sw);
            });
        }
        row(r, axes, "OBS MHz:", [&](int d) { std::printf(" %12f", parm(r, NDOBS, d)); });
        row(r, axes, "ORIG Hz:", [&](int d) { wideFloat(parm(r, NDORIG, d), " %12f"); });
    }
    row(r, axes, "DOMAIN:", [&](int d) { std::printf(" %12s", parmStr(r, NDFTFLAG, d).c_str()); });
    row(r, axes, "MODE:", [&](int d) { std::printf(" %12s", parmStr(r, NDQUADFLAG, d).c_str()); });
    row(r, axes, "NAME:", [&](int d) { std::printf(" %12s", parmStr(r, NDLABEL, d).c_str()); });
    // The short table ends here and must close its last row itself, as the full one does at the
    // end.
    if (!r.verbose) {
        std::printf("\n%s\n", p);
        return;
    }

    row(r, axes, "APOD NAME:", [&](int d) { std::printf(" %12s", parmStr(r, NDAPODCODE, d).c_str()); });
    // The offset is added to the stored value before printing. Only C1 has one, so a stored -0.5
    // appears there as 0.500.
    struct ApodRow {
        const char *label;
        int code;
        float offset;
    };
    const ApodRow apodRows[] = {{"APOD Q1:", NDAPODQ1, 0}, {"APOD Q2:", NDAPODQ2, 0}, {"APOD Q3:", NDAPODQ3, 0},
                                {"LB:", NDLB, 0},          {"GB:", NDGB, 0},          {"GOFF:", NDGOFF, 0},
                                {"C1:", NDC1, 1}};
    for (const ApodRow &a : apodRows) {
        row(r, axes, a.label, [&](int d) {
            // Without an apodization code on the axis its parameters mean nothing, so None is
            // shown even if numbers are stored.
            if (parmI(r, NDAPODCODE, d) != 0)
                fixed(parm(r, a.code, d) + a.offset);
            else
                std::printf(" %12s", "None");
        });
    }
    row(r, axes, "TD SIZE:", [&](int d) { countOrNone(parmI(r, NDTDSIZE, d), parmI(r, NDTDSIZE, d) == 0); });
    // The sign tells two meanings apart: 2 prints as 2x, -1024 prints as the plain size 1024, and
    // 0 prints None. The x takes up one column, hence the width of 11.
    row(r, axes, "ZF SIZE:", [&](int d) {
        int zf = parmI(r, NDZF, d);
        if (zf > 0)
            std::printf(" %11dx", zf);
        else
            countOrNone(-zf, zf == 0);
    });
    row(r, axes, "FT SIZE:", [&](int d) { countOrNone(parmI(r, NDFTSIZE, d), parmI(r, NDFTSIZE, d) == 0); });
    row(r, axes, "P0:", [&](int d) { fixed(parm(r, NDP0, d)); });
    row(r, axes, "P1:", [&](int d) { fixed(parm(r, NDP1, d)); });
    row(r, axes, "EXT X1:", [&](int d) { countOrNone(parmI(r, NDX1, d), parmI(r, NDX1, d) < 1); });
    row(r, axes, "EXT XN:", [&](int d) { countOrNone(parmI(r, NDXN, d), parmI(r, NDXN, d) < 1); });
    const float *hdr = r.hdr;
    if (image) {
        // In an image the first two axes are lengths in mm, and the later ones are WN or ppm
        // depending on their label.
        auto unit = [&](int d) { return d <= 2 ? "mm" : (isIR(r, d) ? "WN" : "ppm"); };
        row(r, axes, "FIRST:", [&](int d) { fixed(iPnt2spec(hdr, d, 1, unit(d))); });
        // Points are numbered from 1, so the last one has the number of the axis size, not one
        // less.
        row(r, axes, "LAST:", [&](int d) { fixed(iPnt2spec(hdr, d, parmI(r, NDSIZE, d), unit(d))); });
    } else {
        row(r, axes, "PPM FIRST:", [&](int d) { fixed(iPnt2spec(hdr, d, 1, "ppm")); });
        row(r, axes, "PPM LAST:", [&](int d) { fixed(iPnt2spec(hdr, d, parmI(r, NDSIZE, d), "ppm")); });
        row(r, axes, "PPM OFFSET:", [&](int d) { fixed(parm(r, NDOFFPPM, d)); });
        row(r, axes, "PPM CAR:", [&](int d) { fixed(parm(r, NDCAR, d)); });
    }
    row(r, axes, "CENTER:", [&](int d) {
        int center = parmI(r, NDCENTER, d);
        // A stored -666 is shown as 0; other values appear unchanged.
        std::printf(" %12d", center == -666 ? 0 : center);
    });
    std::printf("\n%s\n", p);
}

}  // namespace

void printListing(const HeaderReport &r) {
    const int dims = parmI(r, FDDIMCOUNT);
    printFirstLine(r, dims);
    printSizeLine(r);
    printShapeLine(r, dims);
    printExtraLines(r);
    printAxisTable(r, dims);
}

void printDump(const HeaderReport &r) {
    const char *p = r.prefix.c_str();
    std::printf("%sFDATA Values for %s:\n", p, r.path.c_str());
    for (int w = 0; w < 512; w++) {
        const char *name = nullptr;
        // The name is reset for each word, so a location that the list does not name shows a blank
        // rather than the name before it.
        if (getNameByVal(&name, fdataLocList, w) == 0 || !name) name = " ";
        std::printf("%s   %3d. % 18.6f %s\n", p, w, r.hdr[w], name);
    }
    std::printf("%s\n", p);
}

}  // namespace vl
