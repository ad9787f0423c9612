// The fit of one cluster: normalise the region, fit the free parameters of
// all its peaks together, estimate their errors and write the results back
// into the table.
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "numeric/gammafn.h"
#include "numeric/nlsopt.h"
#include "numeric/vstats.h"
#include "tools/ferrovat/ferrovat.h"

namespace vl {

namespace {

// The solver's residual callback carries no user data: the cluster being
// fitted is reached through this pointer, which is set only while nlsOpt
// runs.
struct ActiveFit {
    // Gives the callback the bounds, fixed flags and parameter blocks of the cluster, and receives
    // its trouble flag and its counts of errors and evaluations.
    Ferrovat *run;
    // Borrowed from a local vector of fitRegND, so it is valid only for the duration of that call.
    const std::vector<float> *region;  // the normalised region
    float dataMax;                     // its largest magnitude
};
// One pointer serves the whole process, so two fits must not be nested or run side by side.
ActiveFit *activeFit = nullptr;

// Computes data minus model at n points. p holds the free parameters alone, peak after peak, in
// the order in which fitRegND filled its start vector; the two walks must stay alike.
void getResND(int n, int, const float *p, float *residuals) {
    Ferrovat &r = *activeFit->run;
    const std::vector<float> &data = *activeFit->region;
    for (int i = 0; i < n; ++i) residuals[i] = data[i];
    const int count = r.parms.parmCount();
    for (int k = 0; k < r.peakCount; ++k) {
        float *block = r.fullParmArray.data() + static_cast<size_t>(k) * count;
        // Fixed parameters keep the value that fitRegND stored from the table, and p moves on for
        // free ones only: with flags 0, 1, 0 the block takes p[0] into place 0 and p[1] into place
        // 2.
        for (int j = 0; j < count; ++j)
            if (!r.fixFlags[j]) block[j] = *p++;
        // The height is the last parameter of a block. Passing it negated makes the added model a
        // subtraction from the data already in residuals.
        if (addModelND(r.model, -block[count - 1], residuals, r.ixLower, r.ixUpper, block, r.opt.multType) != 0) {
            // The callback returns nothing, so a failure is noted in the run and the loop goes on.
            // It is counted per peak and evaluation, so one cluster can add several errors.
            std::printf("Ferrovat Error adding model.\n");
            r.troubleFlag = 1;
            ++r.errorCount;
        }
    }
    // Points that are weak in the data get a residual of zero and so do not steer the fit: with a
    // factor of 0.1 and a dataMax of 1, a point of 0.05 is left out. The test looks at the data
    // and not at the model, so the same points drop out in every evaluation.
    if (r.opt.truncFactor > 0) {
        const float limit = r.opt.truncFactor * activeFit->dataMax;
        for (int i = 0; i < n; ++i)
            if (std::fabs(data[i]) < limit) residuals[i] = 0.0f;
    }
    ++r.evalCount;
}

// Vectors the solver returns, given back under its tag.
struct NlsVector {
    float *data = nullptr;
    // The solver hands back bare pointers, so the caller must set the element count; the
    // destructor turns it into the byte count that unAlloc64 is given.
    int64_t count = 0;
    ~NlsVector() {
        if (data) unAlloc64("nls", data, count * static_cast<int64_t>(sizeof(float)));
    }
};

void printErrorHeader(const Ferrovat &r) {
    const ParmList &pl = r.parms;
    std::printf("\n");
    std::printf("REMARK FERROVAT: Nonlinear Spectral Modeling, Vorlund %s %s\n", kVersion, kRevision);
    std::printf("REMARK Error Estimates for table %s\n", r.opt.outName.c_str());
    std::printf("\n");
    std::printf("DATA CONFID_LIMITS %.2f\n", r.opt.confidence);
    std::printf("DATA NOISE_RMS     %.4e\n", r.opt.noiseRMS);
    std::printf("\n");
    std::printf("VARS   %s %s", r.names.indexName.c_str(), r.names.clustName.c_str());
    for (const std::string &name : pl.parmNames) std::printf(" %s", name.c_str());
    // The VARS and FORMAT lines have to name the same columns, in the same order, as the rows
    // printed at the end of fitRegND; useNormTest adds PCHI2 and PNORM in all three places.
    std::printf(r.opt.useNormTest ? " EXPL RMS PCHI2 PNORM TROUBLE\n" : " EXPL RMS TROUBLE\n");
    std::printf("FORMAT %%5d %%4d");
    for (const std::string &format : pl.errFmts) std::printf(" %s", format.c_str());
    std::printf(r.opt.useNormTest ? " %%3.0f %%6e %%5.3f %%7.5f %%d\n" : " %%3.0f %%6e %%d\n");
}

// Prints a value with a format of the parameter list; the formats are the
// program's own, each a single float conversion.
void printValue(const std::string &format, double value) { std::printf(format.c_str(), value); }

}  // namespace

// Needs the cluster's peakList, bounds and dataMatrix in place and at least one peak, since
// peakList[0] is read. It returns 1 only before the table is written; a fit that ends with
// troubleFlag set still writes its results and returns 0.
int fitRegND(Ferrovat &r) {
    const int count = r.parms.parmCount();
    const int n = r.dataLength();
    // The flags are summed, so they must be 0 or 1. They hold for every peak alike: 7 parameters
    // with 2 fixed and 3 peaks leave 15 free ones.
    int nFixed = 0;
    for (int f : r.fixFlags) nFixed += f;
    const int nFree = (count - nFixed) * r.peakCount;
    float *region = r.dataMatrix.get();

    float s = 0.0f;
    for (int i = 0; i < n; ++i) s = std::max(s, std::fabs(region[i]));
    // An all-zero region would otherwise be divided by zero below.
    if (s == 0.0f) s = 1.0f;
    std::vector<float> data(region, region + n);
    float dataMax = 0.0f;
    for (float &v : data) {
        v /= s;
        dataMax = std::max(dataMax, std::fabs(v));
    }
    // A negative option asks for a limit that grows with the problem, so 15 free parameters give
    // 60 iterations and 75 evaluations; an explicit 0 is kept as 0.
    const int iterLimit = r.opt.maxIter >= 0 ? r.opt.maxIter : 4 * nFree;
    const int evalLimit = r.opt.maxEval >= 0 ? r.opt.maxEval : 5 * nFree;
    if (!r.errorHeaderShown) {
        printErrorHeader(r);
        r.errorHeaderShown = true;
    }

    auto failed = [&r](const char *message) {
        std::printf("%s", message);
        std::printf("Ferrovat Error fitting data.\n");
        r.troubleFlag = 1;
        ++r.errorCount;
        return 1;
    };
    std::vector<float> start, lower, upper, dev;
    // Reserving the full size here confines a memory failure to this block, because the push_back
    // calls below then need no new storage.
    try {
        start.reserve(nFree);
        lower.reserve(nFree);
        upper.reserve(nFree);
    } catch (const std::bad_alloc &) {
        return failed("Ferrovat Error allocating guess parameters.\n");
    }
    try {
        // The value stays at -1 unless the solver returns a covariance and there are more points
        // than nParmOut.
        dev.assign(nFree, -1.0f);
        r.fullParmArray.assign(static_cast<size_t>(count) * r.peakCount, 0.0f);
    } catch (const std::bad_alloc &) {
        return failed("Ferrovat Error allocating deviations.\n");
    }

    const ParmList &pl = r.parms;
    const int clusterId = static_cast<int>(r.table.row(r.peakList[0])[r.clustLoc]);
    for (int k = 0; k < r.peakCount; ++k) {
        const float *row = r.table.row(r.peakList[k]);
        for (int j = 0; j < count; ++j) {
            // Of the parameters only the height follows the scale of the data, so it alone is
            // divided by s: a height of 200 in a region whose largest magnitude is 400 starts at
            // 0.5.
            const bool height = j == count - 1;
            const float raw = row[pl.parmList[j]];
            const float p = height ? raw / s : raw;
            r.fullParmArray[static_cast<size_t>(k) * count + j] = p;
            // The skip comes after the value went into fullParmArray, where getResND expects to
            // find the fixed parameters.
            if (r.fixFlags[j]) continue;
            start.push_back(p);
            // The bounds of the height are taken on the table's value and
            // brought to the region's scale with it.
            float lo = pl.limA1[j] * raw + pl.limB1[j], hi = pl.limA2[j] * raw + pl.limB2[j];
            if (height) {
                lo /= s;
                hi /= s;
            }
            lower.push_back(lo);
            upper.push_back(hi);
        }
    }

    // These two describe the current cluster and start afresh, while errorCount goes on adding up
    // over the run.
    r.troubleFlag = 0;
    r.evalCount = 0;
    NlsVector solution, residuals, covariance;
    int nParmOut = 0;
    ActiveFit active{&r, &data, dataMax};
    activeFit = &active;
    solution.data = nlsOpt(getResND, n, nFree, start.data(), lower.data(), upper.data(), r.opt.tolerance,
                           r.opt.goodDigits, iterLimit, evalLimit, 1, &residuals.data, &covariance.data, &nParmOut,
                           &r.troubleFlag, r.opt.warnOff ? 0 : 1);
    // Cleared at once, since it points to a local variable of this function.
    activeFit = nullptr;
    solution.count = nFree;
    residuals.count = n;
    covariance.count = static_cast<int64_t>(nFree) * nFree;
    // A trouble status is counted but does not end the fit; only a missing solution or missing
    // residuals do. A missing covariance merely costs the error estimates.
    if (r.troubleFlag != 0) ++r.errorCount;
    if (!solution.data || !residuals.data) return failed("Ferrovat Error: Null solution from NLSOPT.\n");

    float nd = 0.0f, nr = 0.0f;
    getNorm64(data.data(), n, &nd);
    getNorm64(residuals.data, n, &nr);
    // Both norms are used as sums of squares, so they return to the table's scale by the square of
    // s: with s at 10, a value of 0.02 becomes 2.
    nd *= s * s;
    nr *= s * s;
    float expl = 0.0f;
    // A zero norm cannot be divided by, and residuals larger than the data would give a negative
    // percentage, so expl stays 0 and the cluster is flagged. Otherwise norms of 200 and 10 give
    // 95 percent.
    if (nd == 0.0f || nd < nr) {
        ++r.errorCount;
        r.troubleFlag = 1;
        s = 1.0f;
    } else {
        expl = (1.0f - nr / nd) * 100.0f;
    }
    const float rms = std::sqrt(nr / n);

    if (covariance.data) {
        const int freedom = n - nParmOut;
        if (freedom <= 0) {
            std::printf("Ferrovat Error: solution with null rank.\n");
        } else {
            const float t = itdist(r.opt.confidence, freedom);
            // The noise variance on the normalised scale: a noise of 2 with s at 100 gives 0.0004.
            const double k = static_cast<double>(r.opt.noiseRMS) * r.opt.noiseRMS / (static_cast<double>(s) * s);
            if (r.opt.covar) {
                std::printf("\n");
                std::printf("DATA REGION_%d_SCALE         %.5e\n", clusterId, s);
                std::printf("DATA COVAR_%d_SCALE          %.5e\n", clusterId, k);
                std::printf("DATA CONFID_%d_SCALE         %.4f\n", clusterId, t);
                std::printf("\n");
                std::printf("DATA REGION_%d_PEAK_COUNT    %d\n", clusterId, r.peakCount);
                std::printf("DATA REGION_%d_PARM_COUNT    %d\n", clusterId, nFree);
                std::printf("\n");
                for (int i = 0; i < nFree; ++i) {
                    std::printf("DATA COVAR_MATRIX_%d_%03d", clusterId, i + 1);
                    for (int j = 0; j < nFree; ++j) std::printf(" % .4e", covariance.data[i * nFree + j]);
                    std::printf("\n");
                }
                std::printf("\n");
            }
            // The diagonal element i sits at i * nFree + i, so 3 free parameters use elements 0, 4
            // and 8. With t at 2, an element of 25 and k at 0.0004 the limit is 2 * sqrt(0.01) =
            // 0.2.
            for (int i = 0; i < nFree; ++i)
                dev[i] = static_cast<float>(t * std::sqrt(std::fabs(covariance.data[i * nFree + i] * k)));
        }
    }

    // These stay 0, and are written as 0, when the normality test is off or no noise level was
    // given.
    float pnorm = 0.0f, pchi2 = 0.0f, chi = 0.0f;
    if (r.opt.useNormTest) normTest(residuals.data, n, 0, &chi, &pnorm);
    if (r.opt.noiseRMS != 0.0f) fitTest(n, nParmOut, &pchi2, nr, r.opt.noiseRMS);

    const float *fit = solution.data;
    for (int k = 0; k < r.peakCount; ++k) {
        float *row = r.table.row(r.peakList[k]);
        for (int j = 0; j < count; ++j) {
            // The solution has no entry for a fixed parameter, so fit must not move here, and the
            // table keeps its value.
            if (r.fixFlags[j]) continue;
            const float value = *fit++;
            row[pl.parmList[j]] = j == count - 1 ? value * s : value;
        }
        // Every peak of the cluster gets the same figures, as they were fitted together; a
        // location of -1 means that the table lacks the column.
        if (r.troubLoc >= 0) row[r.troubLoc] = static_cast<float>(r.troubleFlag);
        if (r.rmsLoc >= 0) row[r.rmsLoc] = rms;
        if (r.explLoc >= 0) row[r.explLoc] = expl;
        if (r.normLoc >= 0) row[r.normLoc] = pnorm;
        if (r.chiLoc >= 0) row[r.chiLoc] = pchi2;
    }

    const float *d = dev.data();
    for (int k = 0; k < r.peakCount; ++k) {
        const float *row = r.table.row(r.peakList[k]);
        std::printf("%5d %4d ", static_cast<int>(row[r.indexLoc]), static_cast<int>(row[r.clustLoc]));
        for (int j = 0; j < count; ++j) {
            // d runs over the free parameters in the same order as the solution; a fixed one is
            // reported with an error of 0.
            float e = r.fixFlags[j] ? 0.0f : *d++;
            if (j == count - 1 && !r.fixFlags[j] && iterLimit > 0) e *= s;
            std::printf(" ");
            printValue(pl.errFmts[j], e);
        }
        std::printf(" %3.0f %6e", expl, rms);
        if (r.opt.useNormTest) std::printf(" %5.3f %7.5f ", pchi2, pnorm);
        std::printf(" %d\n", r.troubleFlag);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace vl
