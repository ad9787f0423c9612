// Preparing the output header of a pipeline stage: stale values, stage
// count, the -select region, the title, the function's own update, the
// data-type adjustments, client partitions and -fdata overrides.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/cmndargs.h"
#include "format/buildhdr.h"
#include "format/fdatap.h"
#include "format/hdrcheck.h"
#include "format/specunit.h"
#include "pipeline/dazovozad.h"
#include "pipeline/nmraux.h"

namespace vl {

namespace {

constexpr int TITLE_LENGTH = 60;
constexpr int HEADER_WORDS = 512;

void clearStaleValues(float *fdata) {
    setParm(fdata, FDSCALEFLAG, 0, 0.0);
    for (int code : {FDLASTBLOCK, FDCONTBLOCK, FDBASEBLOCK, FDPEAKBLOCK, FDBMAPBLOCK, FDHISTBLOCK, FD1DBLOCK})
        setParm(fdata, code, 0, 0.0);
}

// A limit as a point of its axis, not folded into the axis: a region that
// reaches beyond the data is cut below by 1 and above by the data's end.
int regionLimit(const DataInfo *d, int axis, const char *text) {
    constexpr int UNBOUNDED = 2;
    return static_cast<int>(std::lround(spec2rPnt2(d->fdata, axis + 1, text, UNBOUNDED)));
}

// The region's limits, pairs for Y, then Z, then A; a bad list only warns
// and switches the region off.
void readSelectRegion(DataInfo *d) {
    const int at = flagLoc(d->argCount, d->argList, "-select");
    if (!at) return;
    const int end = nextFlag(d->argCount, d->argList, at);
    const int words = end - at - 1;
    for (int i = at + 1; i < end; i++) getNthArg(d->argCount, d->argList, i);

    if (words % 2 != 0) {
        fprintf(stderr, "Vorlund Warning: bad arguments");
        fprintf(stderr, " for -select option.\n");
        d->selectMode = 0;
        return;
    }
    for (int pair = 0; pair < words / 2; pair++) {
        const int axis = pair + 1;
        if (axis > d->dimCount - 1) {
            fprintf(stderr, "Vorlund Warning: too many arguments");
            fprintf(stderr, " for -select option.\n");
            d->selectMode = 0;
            return;
        }
        int lo = regionLimit(d, axis, d->argList[at + 1 + 2 * pair]);
        int hi = regionLimit(d, axis, d->argList[at + 2 + 2 * pair]);
        if (lo < 1) lo = 1;
        if (hi < 1) {
            hi = 1;
            if (lo > 1) {
                hi = lo;
                lo = 1;
            }
        }
        if (hi < lo) {
            const int t = lo;
            lo = hi;
            hi = t;
        }
        d->selectLo[axis] = lo;
        d->selectHi[axis] = hi;
    }
}

void scaleVectorCount(DataInfo *d, double factor) {
    if (!d->varCount) setFDATASliceCount64(d->fdata, static_cast<int64_t>(getFDATASliceCount64(d->fdata) * factor));
}

// The stream that follows must match the header: dropping or doubling the
// Y rows needs a second axis, and dropping every second row needs pairs.
int checkRowAdjustment(const DataInfo *d, const char *flag, bool needsEvenRows) {
    if (d->dimCount < 2) {
        fprintf(stderr, "Vorlund Error: %s needs data of two or more dimensions.\n", flag);
        return 1;
    }
    if (needsEvenRows && d->ySize % 2 != 0) {
        fprintf(stderr, "Vorlund Error: %s needs an even Y size, not %d.\n", flag, d->ySize);
        return 1;
    }
    return 0;
}

int adjustDataType(DataInfo *d) {
    float *fdata = d->fdata;
    const int qx = getQuad(fdata, NDQUADFLAG, 1);
    const int qy = getQuad(fdata, NDQUADFLAG, 2);
    const int phase2D = getParmI(fdata, FD2DPHASE, 0);
    const bool hyper = qx == 2 && qy == 2;
    const bool real = qx == 1 && qy == 1;

    if (d->diFlag) {
        if (hyper)
            d->dtFlag = 1;
        else
            d->xiFlag = 1;
    }
    if (d->dtFlag) {
        if (real) {
            fprintf(stderr, "Vorlund Warning: -dt On Real Data.");
            fprintf(stderr, " Consider -xi or -di instead.\n");
        } else if (!hyper) {
            fprintf(stderr, "Vorlund Warning: -dt On Complex Data.");
            fprintf(stderr, " Consider -xi or -di instead.\n");
        }
        if (checkRowAdjustment(d, "-dt", true)) return 1;
        scaleVectorCount(d, 0.5);
        setParm(fdata, NDSIZE, 2, d->ySize * 0.5);
        setParm(fdata, NDQUADFLAG, 1, 1.0);
        d->outQuadState = 1;
        // Y keeps its imaginary part: the real parts of X of a row pair are
        // written one after the other, which is one complex vector whose
        // imaginary part is that of Y, so the vectors are complex. A
        // transpose then gives complex Y vectors, and the Y transform sees
        // both parts of Y: one peak per signal.
        if (getQuad(fdata, NDQUADFLAG, 2) == 2) {
            setParm(fdata, FDQUADFLAG, 0, 0.0);
            d->dtFlag = DT_PAIR_ROWS;
        } else {
            d->dtFlag = DT_DROP_ROWS;
        }
    }
    if (d->xiFlag) {
        if (hyper && (phase2D == 2 || phase2D == 3)) {
            fprintf(stderr, "Vorlund Warning:");
            fprintf(stderr, " -xi on Hypercomplex Data.");
            fprintf(stderr, " Consider -dt or -di instead.\n");
        }
        setParm(fdata, FDQUADFLAG, 0, 1.0);
        setParm(fdata, NDQUADFLAG, 1, 1.0);
        d->outQuadState = 1;
    }
    if (d->acFlag && !hyper) {
        if (real)
            d->aiFlag = 1;
        else
            d->adFlag = 1;
    }
    if (d->adFlag) {
        if (hyper) {
            fprintf(stderr, "Vorlund Warning:");
            fprintf(stderr, " -ad on Hypercomplex Data.");
            fprintf(stderr, " Consider -ai or -ac instead.\n");
        } else if (real) {
            fprintf(stderr, "Vorlund Warning: -ad on Real Data.\n");
            fprintf(stderr, " Consider -ai or -ac instead.\n");
        }
        if (checkRowAdjustment(d, "-ad", false)) return 1;
        setParm(fdata, FDQUADFLAG, 0, 0.0);
        setParm(fdata, NDQUADFLAG, 1, 0.0);
        setParm(fdata, NDQUADFLAG, 2, 0.0);
        setParm(fdata, NDSIZE, 2, 2.0 * d->ySize);
        scaleVectorCount(d, 2.0);
        d->outQuadState = 2;
    }
    if (d->aiFlag) {
        setParm(fdata, FDQUADFLAG, 0, 0.0);
        setParm(fdata, NDQUADFLAG, 1, 0.0);
        d->outQuadState = 2;
    }
    if (getQuad(fdata, NDQUADFLAG, 1) == 1 && getQuad(fdata, NDQUADFLAG, 2) == 1) setParm(fdata, FDQUADFLAG, 0, 1.0);
    return 0;
}

int setPartitions(DataInfo *d) {
    float total = 0.0f;
    for (int i = 0; i < d->serverCount; i++) total += d->servers[i].speed;
    int64_t assigned = 0;
    for (int i = 0; i < d->serverCount; i++) {
        ServerInfo &s = d->servers[i];
        s.partition = static_cast<int>(s.speed * static_cast<float>(d->sliceCount) / total);
        assigned += s.partition;
    }
    d->servers[0].partition += static_cast<int>(d->sliceCount - assigned);
    if (d->servers[0].partition < 0) {
        fprintf(stderr, "Vorlund Error adjusting partitions.\n");
        return 1;
    }
    return 0;
}

// Location/value pairs; a location outside the header is refused rather
// than written over memory beyond it.
int applyFdataPairs(DataInfo *d) {
    const int at = flagLoc(d->argCount, d->argList, "-fdata");
    if (!at) return 0;
    const int end = nextFlag(d->argCount, d->argList, at);
    if ((end - at - 1) % 2 != 0) {
        fprintf(stderr, "Vorlund Error: -fdata needs location and value pairs.\n");
        return 1;
    }
    for (int i = at + 1; i + 1 < end; i += 2) {
        const char *locText = getNthArg(d->argCount, d->argList, i);
        const char *valueText = getNthArg(d->argCount, d->argList, i + 1);
        const int loc = atoi(locText);
        if (loc < 1 || loc > HEADER_WORDS) {
            fprintf(stderr, "Vorlund Error: -fdata location %s is outside the header (1 to %d).\n", locText,
                    HEADER_WORDS);
            return 1;
        }
        const float old = d->fdata[loc - 1];
        d->fdata[loc - 1] = static_cast<float>(atof(valueText));
        if (d->verboseLevel) fprintf(stderr, "FDATA[%d] %f --> %f\n", loc, old, d->fdata[loc - 1]);
    }
    return 0;
}

// Working in place, the output is written into the file that is still being
// read: it must never get ahead of the reading.
int checkInPlace(const DataInfo *d) {
    if (!d->inPlace || !d->outName || !d->inName) return 0;
    const int64_t inFloats = int64_t{d->xSize} * d->quadState;
    const int64_t outFloats = int64_t{d->outSize} * d->outQuadState;
    if (outFloats > inFloats || d->adFlag) {
        fprintf(stderr, "Vorlund Error: -inPlace output would overtake the input in %s.\n", d->outName);
        return 1;
    }
    return 0;
}

}  // namespace

int updateHeader(FuncInfo *funcInfo, DataInfo *d) {
    float *fdata = d->fdata;
    clearStaleValues(fdata);

    if (d->inName)
        setParm(fdata, FDPIPECOUNT, 0, flagLoc(d->argCount, d->argList, "-fn") ? 1.0 : 0.0);
    else
        setParm(fdata, FDPIPECOUNT, 0, getParm(fdata, FDPIPECOUNT, 0) + 1.0);

    readSelectRegion(d);
    fdTxtD(d->argCount, d->argList, "-title", TITLE_LENGTH, fdata + FDTITLE);

    if (!funcInfo->module) return 1;
    d->sliceCode = CODE_INIT;
    // A position or width flag in units the axis does not know has been
    // reported by its reader; the function must not go on in other units.
    const int unitErrors = specUnitErrors;
    if (int status = funcInfo->module(d)) return status;
    if (specUnitErrors != unitErrors) return 1;
    // A stage of a THREAD child sees only its share of each plane's rows.
    if (d->threadCount > 0 && !d->canDistribute) {
        fprintf(stderr, "Vorlund Error: %s needs whole planes; it cannot run in a THREAD pipeline.\n", d->fnName);
        return 1;
    }

    if (d->outSize > d->maxSize) d->maxSize = d->outSize;
    if (d->xSize > d->maxSize) d->maxSize = d->xSize;

    if (d->outName) {
        setParm(fdata, FDPIPECOUNT, 0, 0.0);
        if (d->dimCount <= 2) setParm(fdata, FDPIPEFLAG, 0, 0.0);
    }

    if (adjustDataType(d)) return 1;
    // The next stage reads the output header as any header: a function's
    // update or a data-type flag that leaves no point in a vector, or words
    // no data can fit, ends this stage rather than the next. (-fdata sets
    // what it is told: the user's word stands.)
    const char *fn = d->fnName ? d->fnName : "NULL";
    if (d->outSize < 1 || checkHdrWords(fdata, "Vorlund")) {
        if (d->outSize < 1) fprintf(stderr, "Vorlund Error: %s leaves %d points per vector.\n", fn, d->outSize);
        fprintf(stderr, "Vorlund Error: %s makes an output header that no data can fit.\n", fn);
        return 1;
    }
    if (d->serverMode == 1 && d->serverCount > 0) {
        if (!clientDistributes(d))
            for (int i = 0; i < d->serverCount; i++) d->servers[i].partition = 0;
        else if (setPartitions(d))
            return 1;
    }
    if (applyFdataPairs(d)) return 1;
    if (checkInPlace(d)) return 1;

    flagLoc(d->argCount, d->argList, "-checkArgs");
    if (!flagLoc(d->argCount, d->argList, "-nocheckArgs")) checkArgs(d->allArgCount, d->argList);
    return 0;
}

}  // namespace vl
