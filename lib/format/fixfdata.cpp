#include "format/fixfdata.h"

#include "format/fdataio.h"
#include "format/fdatap.h"

namespace vl {

namespace {

// A word whose whole part is 0 is unset. Compared as floats: words such as
// the format constant lie beyond the int range.
bool missing(const float *hdr, int loc) { return hdr[loc] > -1.0f && hdr[loc] < 1.0f; }
// A size below one point is unset; a size too large for an int is kept, so
// that the reader refuses it instead of taking it as 1.
bool missingSize(const float *hdr, int loc) { return !(hdr[loc] >= 1.0f); }

void setOrder(float *hdr, float x, float y, float z, float a) {
    hdr[FDDIMORDER1] = x;
    hdr[FDDIMORDER2] = y;
    hdr[FDDIMORDER3] = z;
    hdr[FDDIMORDER4] = a;
}

}  // namespace

int fixfdata(float *hdr) {
    if (isNullHdr(hdr)) return 1;
    const bool hadDimCount = !missing(hdr, FDDIMCOUNT);

    hdr[FD2DVIRGIN] = 1.0f;
    if (missing(hdr, FDFLTFORMAT)) hdr[FDFLTFORMAT] = IEEECONS;
    if (missing(hdr, FDFLTORDER)) hdr[FDFLTORDER] = ORDERCONS;

    const int sizeAndQuad[3][2] = {{FDSPECNUM, FDF1QUADFLAG}, {FDF3SIZE, FDF3QUADFLAG}, {FDF4SIZE, FDF4QUADFLAG}};
    for (const auto &pair : sizeAndQuad) {
        if (missingSize(hdr, pair[0])) {
            hdr[pair[0]] = 1.0f;
            hdr[pair[1]] = 1.0f;
        }
    }

    if (missing(hdr, FDREALSIZE) && !missing(hdr, FDF2APOD)) hdr[FDREALSIZE] = hdr[FDF2APOD];
    if (missing(hdr, FDF2APOD)) {
        if (missing(hdr, FDREALSIZE)) hdr[FDREALSIZE] = hdr[FDSIZE];
        hdr[FDF2APOD] = hdr[FDREALSIZE];
    }

    if (!hadDimCount) hdr[FDDIMCOUNT] = hdr[FDSPECNUM] < 2.0f ? 1.0f : 2.0f;

    if (missing(hdr, FDDIMORDER1) || missing(hdr, FDDIMORDER2)) {
        if (hdr[FDTRANSPOSED] != 0.0f)
            setOrder(hdr, 1, 2, 3, 4);
        else
            setOrder(hdr, 2, 1, 3, 4);
    } else if (missing(hdr, FDDIMORDER3)) {
        hdr[FDDIMORDER3] = 3.0f;
    }
    if (missing(hdr, FDDIMORDER4)) hdr[FDDIMORDER4] = 4.0f;

    if (missing(hdr, FDFILECOUNT)) hdr[FDFILECOUNT] = hdr[FDF3SIZE] * hdr[FDF4SIZE];

    if (hadDimCount) return 0;

    if (truncWord(hdr[FDQUADFLAG]) == 1) {
        hdr[FDF1QUADFLAG] = 1.0f;
        hdr[FDF2QUADFLAG] = 1.0f;
    }
    if (hdr[FDF2OBS] == 0.0f) hdr[FDF2OBS] = 1.0f;
    if (hdr[FDF1OBS] == 0.0f) hdr[FDF1OBS] = hdr[FDF2OBS];
    if (hdr[FDF2SW] == 0.0f) hdr[FDF2SW] = 1.0f;
    if (hdr[FDF1SW] == 0.0f) hdr[FDF1SW] = hdr[FDF2SW];

    const bool tp = hdr[FDTRANSPOSED] != 0.0f;
    txt2Flt(tp ? "Y" : "X", hdr + FDF2LABEL, 8);
    txt2Flt(tp ? "X" : "Y", hdr + FDF1LABEL, 8);
    txt2Flt("Z", hdr + FDF3LABEL, 8);
    txt2Flt("A", hdr + FDF4LABEL, 8);
    return 0;
}

}  // namespace vl
