/*
 * Builds a data header from command-line options. Default labels and dimension order go in first,
 * parseHdr then reads the options over them, and the rest is derived from the result: acquisition
 * settings, file count, and the transform size, centre, origin and time-domain size of each axis.
 * The order matters because these steps read values stored by earlier ones, and parseHdr2 runs
 * last on the filled header. A failed parse or a bad quad type returns 1 and leaves the header
 * partly built.
 */
#include "format/buildhdr.h"

#include <cstdio>
#include <string>

#include "core/cmndargs.h"
#include "core/qcast.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/parsehdr.h"

namespace vl {

namespace {

bool given(int argc, const char *const *argv, const std::string &flag) {
    return flagLoc(argc, argv, flag.c_str()) != 0;
}

// dim counts from 1 and must stay within 1 to 4: dim 2 with "FD" gives "-yFD".
std::string axisFlag(int dim, const char *suffix) { return std::string("-") + "xyza"[dim - 1] + suffix; }

}  // namespace

int PlorimetTime(float *hdr) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    getTime(&month, &day, &year, &hour, &minute, &second);
    hdr[FDMONTH] = static_cast<float>(month);
    hdr[FDDAY] = static_cast<float>(day);
    hdr[FDYEAR] = static_cast<float>(year);
    hdr[FDHOURS] = static_cast<float>(hour);
    hdr[FDMINS] = static_cast<float>(minute);
    hdr[FDSECS] = static_cast<float>(second);
    return 0;
}

int fdTxtD(int argc, const char *const *argv, const char *flag, int length, float *area) {
    char text[1024];
    if (strArgD(argc, argv, flag, text)) txt2Flt(text, area, length);
    return 0;
}

int buildHdr(int argc, const char *const *argv, float *hdr) {
    PlorimetNull(hdr);
    int verbose = 0, pipeFlag = 0, cubeFlag = 0, fileCount = 0;
    logArgD(argc, argv, "-verb", &verbose);
    flagLoc(argc, argv, "-xyz");
    flagLoc(argc, argv, "-noxyz");
    logArgD(argc, argv, "-cube", &cubeFlag);
    flagLoc(argc, argv, "-pipe");
    intArgD(argc, argv, "-pipeFlag", &pipeFlag);
    intArgD(argc, argv, "-cubeFlag", &cubeFlag);
    const bool hasFileCount = intArgD(argc, argv, "-fileCount", &fileCount) != 0;

    txt2Flt("X", hdr + FDF2LABEL, 8);
    txt2Flt("Y", hdr + FDF1LABEL, 8);
    txt2Flt("Z", hdr + FDF3LABEL, 8);
    txt2Flt("A", hdr + FDF4LABEL, 8);
    hdr[FDDIMORDER1] = 2;
    hdr[FDDIMORDER2] = 1;
    hdr[FDDIMORDER3] = 3;
    hdr[FDDIMORDER4] = 4;

    if (parseHdr(argc, argv, hdr) != 0) return 1;
    fixfdata(hdr);

    // Echo/anti-echo and the like are complex once converted.
    for (int dim = 2; dim <= 4; ++dim) {
        const int q = getParmI(hdr, NDQUADFLAG, dim);
        if (q == 3 || q == 4) setParm(hdr, NDQUADFLAG, dim, 0);
    }

    const int dimCount = truncWord(hdr[FDDIMCOUNT]);
    // An x-axis option also supplies the matching acquisition value, unless that value has an
    // option of its own on the command line.
    if (given(argc, argv, "-xMODE") && !given(argc, argv, "-aqMODE")) hdr[FDQUADFLAG] = getParm(hdr, NDQUADFLAG, 1);
    if (given(argc, argv, "-xT") && !given(argc, argv, "-aqN")) hdr[FDREALSIZE] = getParm(hdr, NDAPOD, 1);
    if (given(argc, argv, "-yMODE") && !given(argc, argv, "-aq2D"))
        hdr[FD2DPHASE] = dimCount < 2 || getQuad(hdr, NDQUADFLAG, 2) == 1 ? 1.0f : 2.0f;

    int size[5] = {0, 0, 0, 0, 0};
    // Sizes are taken before the switch below halves a complex x size, so the axis loop still sees
    // the full count: x = 1024 is stored as 512, and its transform size is also 1024 / 2 = 512.
    // Axes past dimCount count as 1, which keeps the file count product right for 3D data.
    for (int dim = 1; dim <= 4; ++dim) size[dim] = dim > dimCount ? 1 : getParmI(hdr, NDSIZE, dim);
    const int x = size[1];

    switch (truncWord(hdr[FDQUADFLAG])) {
    case 0: setParm(hdr, NDSIZE, 1, x / 2); break;
    case 1: break;
    case 2:
        setParm(hdr, NDQUADFLAG, 1, 1);
        hdr[FDQUADFLAG] = 1.0f;
        break;
    default: std::fprintf(stderr, "BuildHdr Error:\n bad quad type %d.\n", truncWord(hdr[FDQUADFLAG])); return 1;
    }

    hdr[FDPIPEFLAG] = static_cast<float>(pipeFlag);
    // An explicit count wins, even 0. Otherwise piped data or fewer than three dimensions mean one
    // file, and larger data one per plane: z = 64 and a = 32 give 2048, or 64 for 4D with cubeFlag
    // set.
    if (hasFileCount)
        hdr[FDFILECOUNT] = static_cast<float>(fileCount);
    else if (pipeFlag != 0 || dimCount < 3)
        hdr[FDFILECOUNT] = 1.0f;
    else
        hdr[FDFILECOUNT] = static_cast<float>(dimCount == 4 && cubeFlag ? size[3] : size[3] * size[4]);

    for (int dim = 1; dim <= 4; ++dim) {
        const int axisSize = size[dim];
        int ftSize = axisSize / 2;
        // Halving a single point would give a transform size of 0.
        if (axisSize >= -1 && axisSize <= 1) ftSize = 1;
        int zeroFill = 0;
        int fdGiven = 0;
        if (intArgD(argc, argv, axisFlag(dim, "FD").c_str(), &fdGiven)) {
            ftSize = fdGiven;
            zeroFill = -fdGiven;
        }
        setParm(hdr, NDFTSIZE, dim, ftSize);

        int center = ftSize / 2 + 1;
        float mid = 0.0f;
        if (fltArgD(argc, argv, axisFlag(dim, "MID").c_str(), &mid))
            setParm(hdr, NDCENTER, dim, mid);
        else
            setParm(hdr, NDCENTER, dim, center);
        if (!given(argc, argv, axisFlag(dim, "ZFP"))) setParm(hdr, NDZF, dim, zeroFill);

        if (!given(argc, argv, axisFlag(dim, "ORIG"))) {
            // The origin is the position of the last point, counted from the carrier in steps of
            // sw / ftSize. With obs 500, car 4.8, sw 5120, size 512 and centre 257 it is 2400 -
            // 255 * 10 = -150. The centre is read back from the header so that a MID option takes
            // effect here.
            const double centre = getParm(hdr, NDCENTER, dim);
            const double sw = getParm(hdr, NDSW, dim);
            // An FD option of 0 would otherwise divide by zero.
            const double denom = ftSize == 0 ? 1.0 : ftSize;
            setParm(hdr, NDORIG, dim,
                    getParm(hdr, NDOBS, dim) * getParm(hdr, NDCAR, dim) - (ftSize - centre) * sw / denom);
        }
        int tdSize = 0;
        if (!intArgD(argc, argv, axisFlag(dim, "TD").c_str(), &tdSize)) tdSize = getParmI(hdr, NDAPOD, dim);
        setParm(hdr, NDTDSIZE, dim, tdSize);
    }

    parseHdr2(argc, argv, hdr);

    if (verbose) {
        std::fprintf(stderr, "\nBuild Vorlund Header.\n%dD Sizes: ", dimCount);
        for (int dim = 1; dim <= dimCount && dim <= 4; ++dim) {
            // A complex x size was halved above, so the report doubles it again; the other axes
            // were never halved.
            const int n = getParmI(hdr, NDSIZE, dim);
            if (getParm(hdr, NDQUADFLAG, dim) != 0.0f)
                std::fprintf(stderr, "(%d Real)", n);
            else
                std::fprintf(stderr, "(%d Real+Imag)", dim == 1 ? 2 * n : n);
        }
        std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }
    return 0;
}

}  // namespace vl
