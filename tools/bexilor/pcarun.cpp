/*
 * Extracts components one at a time from the loaded values, which are overwritten on the way.
 * runPca scales the data, fixes the number of components, then in each turn calls pcaFactor,
 * measures and tests what is left, and writes the residual and component files. Score and loading
 * files follow the loop, because the number to keep is known only then. One buffer, unscaled,
 * holds in turn the original data, the residual and the component, so the order of these steps
 * matters.
 */
#include "pcarun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/nmrio.h"
#include "numeric/pca.h"
#include "numeric/vstats.h"

namespace vl::bexilor {

namespace {

const char *modeName(int mode) {
    switch (mode) {
    case 1: return "First Vector.\n";
    case 2: return "Maximum Value.\n";
    case 3: return "Maximum Variance.\n";
    case 4: return "Average Vector.\n";
    case 5: return "Projection.\n";
    default: return "Unknown.\n";
    }
}

struct Stats {
    float variance = 0, max = 0, chi2 = 1, pChi = 0;
};

// chi2 is the sum of squares per point in units of the noise variance: 100 points with a sum of
// 400 and noise 2 give 1. Zero noise reports 1 rather than dividing by zero.
Stats statsOf(const std::vector<float> &v, float noise) {
    Stats s;
    float mean = 0, sumSq = 0, min = 0;
    const int n = static_cast<int>(v.size());
    getMeanEtc(v.data(), n, &mean, &s.variance, &sumSq, &min, &s.max);
    fitTest(n, 0, &s.pChi, sumSq, noise);
    s.chi2 = noise == 0.0f ? 1.0f : sumSq / (n * noise * noise);
    return s;
}

// The three output headers made from the data's header.
struct OutputHeaders {
    float score[FDATASIZE], load[FDATASIZE], res[FDATASIZE];
};

// The outputs are files of their own, so words that describe the input's stream and plane range
// must not be carried over.
void clearStreamWords(float *h) {
    for (int loc : {FDSLICECOUNT, FDSCALEFLAG, FDPIPEFLAG, FDFIRSTPLANE, FDLASTPLANE, FDPIPECOUNT}) h[loc] = 0;
}

void makeHeaders(const PcaData &d, int m, int l, int nComp, OutputHeaders *out) {
    const float *h = d.header;
    copyHdr(out->score, h);
    copyHdr(out->load, h);
    copyHdr(out->res, h);
    for (float *o : {out->score, out->load, out->res}) clearStreamWords(o);
    float *s = out->score, *ld = out->load, *r = out->res;
    const float transposed = h[FDTRANSPOSED] != 0 ? 0.0f : 1.0f;
    if (!d.threeD) {
        setParm(s, NDSIZE, 1, m);
        setParm(s, NDSIZE, 2, nComp);
        setParm(s, NDQUADFLAG, 1, 1);
        setParm(s, NDQUADFLAG, 2, 1);
        s[FDQUADFLAG] = 1;
        s[FDDIMCOUNT] = 2;
        s[FDFILECOUNT] = 1;
        setParm(ld, NDSIZE, 1, l);
        setParm(ld, NDSIZE, 2, nComp);
        // Loadings run along the input's Y, so the axis order is swapped and the transposed flag
        // is inverted with it.
        ld[FDTRANSPOSED] = transposed;
        ld[FDDIMORDER1] = h[FDDIMORDER2];
        ld[FDDIMORDER2] = h[FDDIMORDER1];
        ld[FDDIMCOUNT] = 2;
        ld[FDFILECOUNT] = 1;
    } else {
        setParm(s, NDSIZE, 1, d.nx);
        // Planes of one row give a 2D score file with components as rows. Otherwise each
        // component's scores form an nx by ny plane, and the component number is the third axis.
        if (d.ny == 1) {
            setParm(s, NDSIZE, 2, nComp);
            setParm(s, NDAPOD, 2, nComp);
            setParm(s, NDSIZE, 3, 1);
            s[FDDIMCOUNT] = 2;
            setParmStr(s, NDLABEL, "PCA", 2);
        } else {
            setParm(s, NDSIZE, 2, d.ny);
            setParm(s, NDSIZE, 3, nComp);
            s[FDDIMCOUNT] = 3;
            s[FDCUBEFLAG] = 0;
            setParmStr(s, NDLABEL, "PCA", 3);
        }
        setParm(s, NDQUADFLAG, 1, 1);
        setParm(s, NDQUADFLAG, 2, 1);
        s[FDQUADFLAG] = 1;
        s[FDFILECOUNT] = 1;
        ld[FDTRANSPOSED] = transposed;
        setParm(ld, NDSIZE, 1, l);
        setParm(ld, NDSIZE, 2, nComp);
        setParm(ld, NDAPOD, 2, nComp);
        ld[FDDIMCOUNT] = 2;
        ld[FDFILECOUNT] = 1;
        ld[FDDIMORDER1] = h[FDDIMORDER3];
        ld[FDDIMORDER3] = h[FDDIMORDER1];
        if (d.ny == 1) setParmStr(ld, NDLABEL, "ID", 1);
        setParmStr(ld, NDLABEL, "PCA", 2);
        setParm(r, NDSIZE, 1, d.nx);
        setParm(r, NDSIZE, 2, d.ny);
    }
    // In residual and component files the third axis is the component number, with one file for
    // each step.
    for (int code : {NDSIZE, NDAPOD, NDSW}) setParm(r, code, 3, nComp);
    setParm(r, NDOBS, 3, 1);
    setParm(r, NDORIG, 3, 0);
    setParm(r, NDFTFLAG, 3, 0);
    setParm(r, NDQUADFLAG, 3, 1);
    setParmStr(r, NDLABEL, "PCA", 3);
    r[FDDIMCOUNT] = 3;
    r[FDFILECOUNT] = nComp;
}

// A new file holding the header and nx by ny values; 0 or non-zero.
int writeFile(const std::string &name, const float *h, const float *values, int nx, int ny) {
    if (dataCreate(name.c_str()) != 0 || wrFDATA(name.c_str(), h) != 0) return 1;
    return wrNMRi64(values, name.c_str(), 1, nx, 1, ny);
}

// Without exactly one number field the name is returned as it is, so all components then share one
// file name.
std::string withNumber(const std::string &tmpl, int n) {
    char name[1024];
    if (getFmtCount(tmpl.c_str()) != 1 || planeName(name, sizeof name, tmpl.c_str(), n, 0) != 0) return tmpl;
    return name;
}

class Report {
public:
    Report(const PcaOptions &o, int rankEstimate) : o_(o), rank_(rankEstimate) {}

    // Component 0 stands for the data before any extraction and also brings out the heading, so it
    // has to be the first row.
    void row(int comp, int iter, const Stats &s, float explained, int verdict) const {
        if (!o_.verbose) return;
        if (comp == 0) {
            printf("# Threshold: %g Noise: %g Rank: %d Residual Test: %s.\n", double(o_.tester.threshold),
                   double(o_.tester.noise), rank_, testName(o_.tester.test));
            printf("# Centered: %s Scaled: %s.\n", o_.centre ? "Yes" : "No", o_.scale ? "Yes" : "No");
            printf("# Iterations Min: %d Max: %d Convergence Tolerance: %.3e\n", o_.itMin, o_.itMax,
                   double(o_.tolerance));
            printf("# Starting Point Mode: %s", modeName(o_.startMode));
            printf("\nVARS   COMP ITER VAR    MAX    CHI2    PCHI     EXPL    SIG\n");
            printf("FORMAT %%3d  %%3d  %%8e    %%8e    %%8.3f   %%7.3f    %%7.2f   %%s\n\n");
        }
        // "U" means that no test was chosen. With a test but no rank estimate, runPca passes 1 and
        // the row shows "Y".
        const char *sig = o_.tester.test == TestNone ? "U" : verdict ? "Y" : "N";
        printf(" %3d %3d %8e %8e %8.3f %7.3f %7.2f %s\n", comp, iter, double(s.variance), double(s.max), double(s.chi2),
               double(s.pChi), double(explained), sig);
        fflush(stdout);
    }

private:
    const PcaOptions &o_;
    int rank_;
};

}  // namespace

int runPca(const PcaOptions &opt, PcaData &d) {
    // sigRes stores its reference in the tester, so a copy is needed to leave the caller's options
    // unchanged.
    PcaOptions o = opt;
    // Variable j is the run of m values from x[j * m]: a row of a 2D region or a whole plane of a
    // series.
    const int m = d.threeD ? d.nx * d.ny : d.nx, l = d.threeD ? d.nz : d.ny;
    std::vector<float> &x = d.values;
    std::vector<float> unscaled, means, scales, scoreWork;
    try {
        unscaled = x;
        means.assign(l, 0.0f);
        scales.assign(l, 0.0f);
        scoreWork.assign(m, 0.0f);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "%s Error allocating memory.\n", "PCA");
        return 1;
    }
    // Taken before scaling, so the variance is in the same units as the unscaled residuals it is
    // compared with below.
    const Stats data = statsOf(x, o.tester.noise);
    pcaScale(x.data(), m, l, means.data(), scales.data(), o.centre, o.scale);

    const bool estimate = o.rank || o.nc < 1;
    int rank = -1, significant = 0;
    if (estimate) {
        // This call has to come before getPkRank, which overwrites the array, and it stores the
        // reference that later explained variance tests need.
        significant = o.tester.sigRes(unscaled.data(), static_cast<int>(unscaled.size()), 0);
        if (getPkRank(unscaled.data(), &rank, m, l, o.tester) != 0) {
            fprintf(stderr, "PCA Error Estimating Rank.\n");
            return 1;
        }
    }
    const int wanted = o.nc >= 1 ? o.nc : rank;
    // An automatic count with rank 3 and 2 extra components asks for 5; with 100 objects and 4
    // variables it is cut to 4. The result is at least 1.
    const int nComp = std::min(std::max(std::min(std::max(wanted + o.extra, 1), m), 1), l);
    std::vector<float> scores, loads;
    try {
        scores.assign(int64_t{m} * nComp, 0.0f);
        loads.assign(int64_t{l} * nComp, 0.0f);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "%s Error allocating memory.\n", "PCA");
        return 1;
    }
    OutputHeaders hdr;
    makeHeaders(d, m, l, nComp, &hdr);

    const Report report(o, rank);
    report.row(0, 0, data, 0.0f, estimate ? significant : 1);
    float previous = data.variance;
    int verdict = 1;
    for (int h = 1; h <= nComp; h++) {
        float *t = scores.data() + int64_t{h - 1} * m, *p = loads.data() + int64_t{h - 1} * l;
        const int iter =
            pcaFactor(x.data(), t, p, scoreWork.data(), m, l, o.tolerance, o.itMin, o.itMax, o.startMode, o.verbose);
        // x must stay scaled for the next pcaFactor call, so the scaling is undone on a copy.
        std::copy(x.begin(), x.end(), unscaled.begin());
        pcaUnscale(unscaled.data(), m, l, means.data(), scales.data(), o.centre, o.scale);
        const Stats s = statsOf(unscaled, o.tester.noise);
        if (estimate) {
            verdict = o.tester.sigRes(unscaled.data(), static_cast<int>(unscaled.size()), 1);
            // The count starts with the verdict on the data and grows with each residual that
            // still passes. If the data and the first residual pass but the second and third fail,
            // it stays at 2; with no extras the loop goes on at h = 2 and breaks at h = 3, before
            // a row or file for that component.
            significant += verdict;
            if (!verdict && h > significant + o.extra) break;
        }
        // The share of the original variance that this component removes: a drop from 20 to 10
        // with 50 at the start is 20 percent. Zero variance counts as fully explained.
        const float explained = data.variance == 0.0f ? 100.0f : (previous - s.variance) / data.variance * 100.0f;
        previous = s.variance;
        report.row(h, iter, s, explained, verdict);
        if (!o.resTemplate.empty() &&
            writeFile(withNumber(o.resTemplate, h), hdr.res, unscaled.data(), d.nx, d.ny) != 0) {
            fprintf(stderr, "PCA Error saving to template %s\n", o.resTemplate.c_str());
            return 1;
        }
        // The residual has been tested and written by now, so its buffer can take the component.
        std::fill(unscaled.begin(), unscaled.end(), 0.0f);
        pcaRecon(unscaled.data(), t, p, m, l);
        pcaUnscale(unscaled.data(), m, l, means.data(), scales.data(), o.centre, o.scale);
        if (!o.pcaTemplate.empty() &&
            writeFile(withNumber(o.pcaTemplate, h), hdr.res, unscaled.data(), d.nx, d.ny) != 0) {
            fprintf(stderr, "PCA Error saving to template %s\n", o.pcaTemplate.c_str());
            return 1;
        }
    }

    // With 2 significant components, 1 extra and nComp = 5, the estimate keeps 3. The next line
    // keeps at least one, so the files are never empty.
    int final = estimate ? std::min(significant + o.extra, nComp) : nComp;
    final = std::min(std::min(std::max(final, 1), m), l);
    if (!d.threeD) {
        setParm(hdr.score, NDSIZE, 2, final);
        setParm(hdr.load, NDSIZE, 2, final);
    }
    if (estimate && o.verbose) printf("# PCA Rank Estimate: %d\n", final);
    if (!o.scoreName.empty()) {
        // Here all scores fit one file with a row for each component. Planes of several rows
        // instead need a separate nx by ny file for each component.
        if (!d.threeD || d.ny == 1) {
            if (writeFile(o.scoreName, hdr.score, scores.data(), m, final) != 0) {
                fprintf(stderr, "PCA Error saving to score file %s\n", o.scoreName.c_str());
                return 1;
            }
        } else {
            for (int j = 1; j <= nComp; j++) {
                const std::string name = withNumber(o.scoreName, j);
                if (writeFile(name, hdr.score, scores.data() + int64_t{j - 1} * m, d.nx, d.ny) != 0) {
                    fprintf(stderr, "PCA Error saving to score file %s\n", name.c_str());
                    return 1;
                }
            }
        }
    }
    if (!o.loadName.empty() && writeFile(o.loadName, hdr.load, loads.data(), l, final) != 0) {
        fprintf(stderr, "PCA Error saving to loading file %s\n", o.loadName.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vl::bexilor
