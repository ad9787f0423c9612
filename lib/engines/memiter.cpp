// The maximum entropy iteration: the map F is updated from the gradients of
// its entropy and of the chi-square between the data and the mock data that
// F predicts, with a Lagrange multiplier that follows the ratio of the two
// gradients; the map of lowest chi-square is the result. At report level 3
// every iterate and its chi-square gradient go to log files, which end as
// data files with headers set by the header tool.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio.h"
#include "engines/memnd.h"
#include "numeric/vstats.h"
#include "numeric/vutil.h"

extern char **environ;

namespace vl {

namespace {

constexpr int kMaxPath = 1024;

// A log row or file of one iteration; log errors are reported and the
// iteration goes on.
void memNDSave64(const MemNDInfo *r, const float *values, int64_t n, const char *tag) {
    // One dimension keeps all iterates in a single file, one row each; two dimensions get a
    // numbered file for each iteration. Other dimensions are not logged.
    char name[kMaxPath];
    if (r->ndim == 1)
        snprintf(name, sizeof name, "mem%d_%s.dat", r->memCount, tag);
    else if (r->ndim == 2)
        snprintf(name, sizeof name, "dat/mem%d_%s%03d.dat", r->memCount, tag, r->iteration);
    else
        return;
    // A run starts its log afresh: rows of an earlier, longer run would
    // otherwise stay behind the new ones.
    const bool first = r->ndim == 2 || r->iteration == 1;
    int fd = 0;
    if (dataOpen(name, &fd, first ? DATA_CREATE : DATA_CREATE_READWRITE)) {
        fprintf(stderr, "MEM Error opening log file %s\n", name);
        return;
    }
    const char *failure = nullptr;
    // hdrSize counts 4-byte words, and the rows follow the header without gaps. With a header of
    // 512 words and 1000 points, iteration 3 starts at byte 4 * (2000 + 512) = 10048. The chain
    // ends at the first failing step, so at most one message is printed.
    if (first && r->hdrSize > 0 && DataWrite(fd, r->hdr, int64_t{r->hdrSize} * 4))
        failure = "MEM Error saving header in %s\n";
    else if (r->ndim == 1 && DataPos(fd, 4 * (n * (r->iteration - 1) + r->hdrSize)))
        failure = "MEM Error positioning in %s\n";
    else if (DataWrite(fd, values, n * 4))
        failure = "MEM Error saving data in %s\n";
    if (failure) fprintf(stderr, failure, name);
    dataClose(fd);
}

// Runs the header tool on a log file, without a shell, its output kept out
// of the data stream on standard output. Its status is not examined.
void setHeader(const std::vector<std::string> &words) {
    // The argument pointers borrow the strings in words, which must stay unchanged until the
    // process has been spawned.
    std::vector<char *> argv;
    for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child becomes a copy of descriptor 2, so the tool's output joins the
    // messages on standard error.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // A signal can interrupt the wait, which is then resumed. Waiting also reaps the child, so
        // a long series of files leaves no zombies behind.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    } else {
        fprintf(stderr, "MEM Error running %s for %s\n", argv[0], argv[1]);
    }
    posix_spawn_file_actions_destroy(&actions);
}

void memNDUpdate(const MemNDInfo *r) {
    const std::string rows = std::to_string(r->iteration - 1);
    char name[kMaxPath];
    if (r->ndim == 1) {
        for (const char *tag : {"F", "dC"}) {
            snprintf(name, sizeof name, "mem%d_%s.dat", r->memCount, tag);
            fprintf(stderr, "MEM Report: Updating %s\n", name);
            setHeader({"plorimet", name, "-xMODE", "Real", "-yMODE", "Real", "-xFT", "Freq", "-yFT", "Time", "-aqMODE",
                       "Real", "-xN", std::to_string(r->fSize[0]), "-yN", rows, "-ndim", "2"});
        }
    } else if (r->ndim == 2) {
        // The doubled percent sign prints the name pattern itself, one line for the whole series.
        fprintf(stderr, "MEM Report: Updating dat/mem%d_F%%03d.dat\n", r->memCount);
        fprintf(stderr, "MEM Report: Updating dat/mem%d_dC%%03d.dat\n", r->memCount);
        for (int j = 1; j <= r->iteration - 1; j++) {
            for (const char *tag : {"F", "dC"}) {
                snprintf(name, sizeof name, "dat/mem%d_%s%03d.dat", r->memCount, tag, j);
                setHeader({"plorimet", name,
                           "-xMODE",   "Real",
                           "-yMODE",   "Real",
                           "-zMODE",   "Real",
                           "-aqMODE",  "Real",
                           "-xFT",     "Freq",
                           "-yFT",     "Freq",
                           "-zFT",     "Freq",
                           "-ndim",    "3",
                           "-zORIG",   "0.0",
                           "-zSW",     "1.0",
                           "-zOBS",    "1.0",
                           "-xN",      std::to_string(r->fSize[0]),
                           "-yN",      std::to_string(r->fSize[1]),
                           "-zN",      rows,
                           "-zT",      rows});
            }
        }
    }
}

// The component pointers of one buffer set.
struct Components {
    // Holds borrowed pointers: the record keeps ownership, and reallocating a buffer while a Run
    // exists would leave them dangling. Entries from count upward stay null.
    float *p[MEM_MAXCOMP] = {};
    Components(TalliedBuffer<float> *buffers, int count) {
        for (int k = 0; k < count; k++) p[k] = buffers[k].get();
    }
    operator float * const *() const { return p; }
    float *operator[](int k) const { return p[k]; }
};

// One reconstruction: the record's buffers under their roles.
class Run {
public:
    // Nothing is copied here, so the record must outlive the run and keep its buffers in place.
    // Window pointers may be null; convolve and estimateNoise test for that.
    explicit Run(MemNDInfo &r)
        : r_(r), d_(r.dataBuf, r.compCount), m_(r.workBuf, r.compCount), g_(r.chiGrad, r.compCount) {
        for (int i = 0; i < r.ndim; i++) {
            fwdFT_[i].dft = r.fwdFT[i].get();
            invFT_[i].dft = r.invFT[i].get();
            fwdPhase_[i].phase = &r.fwdPhase[i];
            invPhase_[i].phase = &r.invPhase[i];
            hilb_[i].hilb = &r.hilb[i];
            apod_[i] = r.apodWin[i].get();
            deco_[i] = r.decoWin[i].get();
            conv_[i] = r.convWin[i].get();
        }
    }

    int reconstruct();

private:
    int64_t n() const { return r_.tTotal; }
    int64_t m() const { return r_.fTotal; }
    void trans(const Components &c, const MemAxisOps *ops, int op) { ndTrans(c, ops, r_.fSize, r_.ndim, op, &r_); }
    void copyAll(const Components &from, const Components &to, int64_t count) {
        for (int k = 0; k < r_.compCount; k++) std::memcpy(to[k], from[k], sizeof(float) * count);
    }
    // A spectrum in the first mock component back to time-domain data in
    // the layout of `sizes`, for every component.
    void spectrumToTime(bool withPhase, const int *sizes) {
        // This runs the steps of gradientToSpectrum backwards. The Hilbert transform comes first
        // because only the first component holds the spectrum, and the phase and Fourier steps
        // need the others filled. Undoing the zero fill comes last, when the points are in time
        // order again.
        trans(m_, hilb_, MEM_HT);
        if (withPhase) trans(m_, invPhase_, MEM_PHASE);
        trans(m_, invFT_, MEM_FT);
        ndInvZF(m_, sizes, r_.fSize, r_.ndim);
    }
    void convolve(const Components &c);
    void mockData(bool withPhase);
    void gradientToSpectrum();
    float estimateNoise();
    void adjustFirstPoints();
    void entropyOfMap(float *map);
    float threshold(float chiN) const;
    void updateLambda();

    MemNDInfo &r_;
    // d_ holds the input data and finally the result. m_ holds the mock data but also serves as
    // scratch space for the noise, the baseline and the output, so its contents do not survive
    // those steps. g_ holds a time-domain gradient after ndChi and a spectrum after
    // gradientToSpectrum.
    Components d_, m_, g_;
    MemAxisOps fwdFT_[MEM_MAXDIM], invFT_[MEM_MAXDIM], fwdPhase_[MEM_MAXDIM], invPhase_[MEM_MAXDIM], hilb_[MEM_MAXDIM];
    const float *apod_[MEM_MAXDIM] = {}, *deco_[MEM_MAXDIM] = {}, *conv_[MEM_MAXDIM] = {};
};

// Multiplying in the time domain convolves the spectrum. If the first window spans all dimensions,
// it is applied point by point as one array; otherwise each axis has its own window. The mock data
// and the gradient both pass through here, as the gradient of a windowed model needs the same
// factor again.
void Run::convolve(const Components &c) {
    if (r_.ndim <= 0) return;
    if (conv_[0] && r_.convDims[0] == r_.ndim) {
        for (int k = 0; k < r_.compCount; k++) vvMult64(c[k], conv_[0], r_.convLen[0]);
        return;
    }
    ndWindow2(c, conv_, r_.convLen, r_.ndim, MEM_MULT, &r_);
}

// Works on a copy of the map, since the transforms overwrite their input. The result is cut back
// to the size of the measured data, so that it can be compared with d_ point by point.
void Run::mockData(bool withPhase) {
    std::memcpy(m_[0], r_.fMap.get(), sizeof(float) * m());
    spectrumToTime(withPhase, r_.tSize);
    convolve(m_);
}

// Expects the time-domain gradient that ndChi has just left in g_, and brings it to the size and
// order of the map, so that g_[0][i] belongs to map point i. A second call without a new ndChi
// would transform a spectrum again.
void Run::gradientToSpectrum() {
    convolve(g_);
    ndZF(g_, &r_, r_.fSize, r_.ndim);
    trans(g_, fwdFT_, MEM_FT);
    trans(g_, fwdPhase_, MEM_PHASE);
}

// The data are copied to m_ and transformed there, so d_ stays as it was. The noise is then read
// from the spectrum of the windowed copy.
float Run::estimateNoise() {
    copyAll(d_, m_, n());
    ndWindow2(m_, apod_, r_.apodLen, r_.ndim, MEM_MULT, &r_);
    ndZF(m_, &r_, r_.fSize, r_.ndim);
    trans(m_, fwdFT_, MEM_FT);
    trans(m_, fwdPhase_, MEM_PHASE);
    float noise = 0.0f;
    getNoise64(m_[0], m_[1], m(), 4, 1, &noise, 0.33f);
    // The window's mean value scales the noise of the windowed data.
    float w = 1.0f;
    for (int i = 0; i < r_.ndim; i++)
        if (apod_[i] && r_.apodLen[i] > 0) w *= vSum64(apod_[i], r_.apodLen[i]) / static_cast<float>(r_.apodLen[i]);
    // With window means of 0.5 and 0.8, w is 0.4, and a measured noise of 2 gives q = 5. A zero w
    // or a zero q is replaced by 1, so there is no division by zero here.
    float q = w == 0.0f ? 1.0f : noise / w;
    if (q == 0.0f) q = 1.0f;
    return q * r_.cLim * 0.25f;
}

void Run::adjustFirstPoints() {
    int64_t len[MEM_MAXDIM] = {1, 1, 1, 1};
    for (int i = 0; i < r_.ndim; i++) len[i] = r_.tSize[i];
    for (int d = 0; d < r_.ndim; d++) {
        if (!r_.adjFirst[d]) continue;
        // Points with index 0 along d: runs of `step` points, `block` apart.
        int64_t step = 1;
        // For sizes 4 by 3, axis 0 has step 1 and block 4, which halves points 0, 4 and 8; axis 1
        // has step 4 and block 12, which halves points 0 to 3. If both axes are adjusted, point 0
        // is halved twice and ends at a quarter.
        for (int i = 0; i < d; i++) step *= len[i];
        const int64_t block = step * len[d];
        for (int k = 0; k < r_.compCount; k++)
            for (int64_t b = 0; b < n(); b += block) vsMult64(d_[k] + b, step, 0.5f);
    }
}

// Sets the entropy and its gradient with the same form and scale, which must agree for the
// gradient to belong to the value. Form 1 takes magnitudes, so negative map points count; form 0
// passes over them.
void Run::entropyOfMap(float *map) {
    const int form = r_.memMode == 1 ? 1 : 0;
    r_.entropy = entropy64(map, m(), form, r_.eScale);
    dEntropy64(map, r_.sGrad.get(), m(), form, r_.eScale);
}

float Run::threshold(float chiN) const {
    if (r_.updateMode != 3 && r_.tLimit > chiN) return 0.0f;
    const float t = vMaxAbs64(g_[0], m());
    return r_.updateMode == 3 ? t : t * r_.tScale;
}

void Run::updateLambda() {
    const float *s = r_.sGrad.get(), *c = g_[0];
    const float p = vvDot64(s, s, m()), q = vvDot64(c, s, m()), cc = vvDot64(c, c, m());
    // h is the ratio of the entropy gradient's norm to that of chi-square. The target works out to
    // the same ratio: p = 4, q = 1 and cc = 1 give h = 2 and target (4 + 2) / (2 + 1) = 2. The
    // denominator vanishes when the gradients are exactly opposed, and 1 is used then.
    const float h = cc == 0.0f ? 1.0f : std::sqrt(std::fabs(p / cc));
    const float denominator = h * cc + q;
    const float target = denominator == 0.0f ? 1.0f : (p + h * q) / denominator;
    // With step 0.1, a lambda of 1 and a target of 2 give 1.1; a step of 0 freezes lambda.
    r_.lambda = (1.0f - r_.step) * r_.lambda + r_.step * target;
}

// Prepares the data, takes a first step from a flat map, then iterates. Each pass measures the
// current map before changing it, so chi-square, entropy and zStat describe the map that may be
// kept as best. The result replaces the input in the data buffers, so another run needs its data
// loaded again.
int Run::reconstruct() {
    MemNDInfo &r = r_;
    const int64_t N = n(), M = m();
    float *F = r.fMap.get();
    // Input given as a spectrum is M values in the first component and is turned into time-domain
    // data for all components. First-point scaling applies to time-domain input alone.
    if (r.freqIn > 0) {
        std::memcpy(m_[0], d_[0], sizeof(float) * M);
        spectrumToTime(true, r.tSize);
        copyAll(m_, d_, N);
    } else {
        adjustFirstPoints();
    }
    // A sigma of 0 asks for an estimate. It has to be made before the scaling and the window
    // division below, both of which change the noise.
    const float sigma = r.sigma == 0.0f ? estimateNoise() : r.sigma;
    r.sigmaSq = sigma * sigma;
    r.targetVar = r.cScale != 0.0f ? r.cScale * r.cScale : r.sigmaSq;
    if (r.cScale != 0.0f) {
        // With cScale 2 and sigma 0.5 the data are multiplied by 4, which brings their noise to 2
        // and matches the target variance of 4. The finished map is multiplied by sigma / cScale =
        // 0.25 to undo this.
        const float scale = sigma == 0.0f ? 1.0f : r.cScale / sigma;
        for (int k = 0; k < r.compCount; k++) vsMult64(d_[k], N, scale);
    }
    ndWindow2(d_, deco_, r.decoLen, r.ndim, MEM_DIV, &r);

    r.aVal = vMaxAbs64(d_[0], N);
    // Mode 3 builds its map by adding to zero, while the other modes start from a flat level equal
    // to the largest data value.
    std::fill(F, F + M, r.updateMode == 3 ? 0.0f : r.aVal);
    mockData(false);
    ndChi(d_, m_, g_, &r, r.ndim, deco_, r.targetVar, &r.chi);
    gradientToSpectrum();
    entropyOfMap(F);
    r.lambda = r.lambMin;
    float chiN = r.chi / static_cast<float>(N);
    r.thresh = threshold(chiN);
    memSpecN64(g_[0], F, M, r.updateMode, r.aVal, r.lambda, r.alpha, r.targetVar, r.thresh, r.tScale, r.x0, chiN,
               r.report);
    // Gives the result a defined map even if no later chi-square falls below this one.
    std::memcpy(r.fBest.get(), F, sizeof(float) * M);
    r.bestChi = r.chi;
    r.bestEntropy = r.entropy;
    r.bestZ = 0.0f;

    // The counter lives in the record because the log writer takes its row position and file names
    // from it.
    for (r.iteration = 1; r.iteration <= r.itMax; r.iteration++) {
        // Clipping precedes the mock data, so chi-square is measured on the clipped map. Mode 1
        // limits positive points, mode 2 negative ones, and other non-zero modes both; the last
        // case needs clipMin no greater than clipMax.
        if (r.clipMode == 1) {
            for (int64_t i = 0; i < M; i++)
                if (F[i] > 0.0f && F[i] > r.clipMax) F[i] = r.clipMax;
        } else if (r.clipMode == 2) {
            for (int64_t i = 0; i < M; i++)
                if (F[i] < 0.0f && F[i] < r.clipMin) F[i] = r.clipMin;
        } else if (r.clipMode != 0) {
            for (int64_t i = 0; i < M; i++) F[i] = std::clamp(F[i], r.clipMin, r.clipMax);
        }
        mockData(true);
        if (r.tsMode == 2) {
            // The factor s fits the mock data to the data. The mock data depend linearly on the
            // map, so scaling both by s keeps them consistent without new transforms. The null
            // pointer leaves aVal untouched.
            const float s = ndAVal(d_, m_, &r, r.ndim, nullptr);
            vsMult64(F, M, s);
            for (int k = 0; k < r.compCount; k++) vsMult64(m_[k], N, s);
        }
        ndChi(d_, m_, g_, &r, r.ndim, deco_, r.targetVar, &r.chi);
        chiN = r.chi / static_cast<float>(N);
        gradientToSpectrum();
        if (r.report >= 3) {
            memNDSave64(&r, F, M, "F");
            memNDSave64(&r, g_[0], M, "dC");
        }
        const float *G0 = g_[0];
        // Signed maps are split into two non-negative ones, each with its own entropy: a value of
        // -3 becomes 0 in fPos and 3 in fNeg. The gradient is split in the same way.
        if (r.memMode == 2) {
            float *fPos = r.fPos.get(), *fNeg = r.fNeg.get(), *cPos = r.cPos.get(), *cNeg = r.cNeg.get();
            for (int64_t i = 0; i < M; i++) {
                fPos[i] = std::max(F[i], 0.0f);
                fNeg[i] = std::max(-F[i], 0.0f);
                cPos[i] = std::max(G0[i], 0.0f);
                cNeg[i] = std::max(-G0[i], 0.0f);
            }
            r.entropyPos = entropy64(fPos, M, 0, r.eScale);
            r.entropyNeg = entropy64(fNeg, M, 0, r.eScale);
            dEntropy64(fPos, r.sGradPos.get(), M, 0, r.eScale);
            dEntropy64(fNeg, r.sGradNeg.get(), M, 0, r.eScale);
            float *sGrad = r.sGrad.get();
            // A point is non-zero in at most one part, and dEntropy64 gives 0 for zeros, so the
            // sum merges the two gradients without mixing them.
            for (int64_t i = 0; i < M; i++) sGrad[i] = r.sGradPos[i] + r.sGradNeg[i];
            r.entropy = r.entropyPos + r.entropyNeg;
        } else {
            entropyOfMap(F);
        }
        const float norms = vNorm64(r.sGrad.get(), M) * vNorm64(G0, M);
        // This is the absolute cosine of the angle between the two gradients: 1 when they are
        // parallel or opposed, 0 when they are perpendicular. A vanishing gradient counts as 1.
        r.zStat = norms == 0.0f ? 1.0f : std::fabs(vvDot64(G0, r.sGrad.get(), M)) / norms;
        // A chi-square that is no longer a number has diverged as surely
        // as one that rose; comparisons with it are all false.
        const bool rose = !(r.chi <= r.prevChi);
        // Counts rises in a row, and one fall resets it. The first iteration is left out because
        // prevChi is still the 0 set by memND, against which a positive chi-square would look like
        // a rise.
        r.divCount = r.iteration >= 2 && rose ? r.divCount + 1 : 0;
        if (r.report >= 2)
            fprintf(stderr, "| %3d. Chi/N: %8.2f A: %.3e S: % .3e La: %6.3f Z: %5.3f  |\n", r.iteration,
                    static_cast<double>(chiN), static_cast<double>(r.aVal), static_cast<double>(r.entropy),
                    static_cast<double>(r.lambda), static_cast<double>(r.zStat));
        // A chi-square that is not a number fails this test, so a diverged map does not replace a
        // good one.
        if (r.bestChi > r.chi) {
            std::memcpy(r.fBest.get(), F, sizeof(float) * M);
            r.bestChi = r.chi;
            r.bestEntropy = r.entropy;
            r.bestZ = r.zStat;
        }
        if (r.targetVar == 0.0f) r.cLim = 1.0f;
        r.prevChi = r.chi;
        // Before itMin nothing ends the loop, not even divergence. The order of the tests decides
        // which reason is reported when several hold, and userStop is called when none of the
        // earlier ones do. Leaving here skips the update below, so the map keeps the values just
        // measured.
        if (r.iteration >= r.itMin) {
            int reason = MEM_STOP_NONE;
            if (r.zStat > r.zLim)
                reason = MEM_STOP_CONV;
            else if (r.cLim * static_cast<float>(N) > r.chi)
                reason = MEM_STOP_CHI2;
            else if (r.divCount > r.divMax)
                reason = MEM_STOP_DIV;
            else if (r.iteration == r.itMax)
                reason = MEM_STOP_MAXIT;
            else if (r.userStop && r.userStop())
                reason = MEM_STOP_USER;
            if (reason != MEM_STOP_NONE) {
                r.stopReason = reason;
                break;
            }
        }
        r.stopReason = MEM_STOP_NONE;
        // The level, the multiplier and the threshold are refreshed before the map, since
        // memSpecN64 reads all three. Each is computed from the gradients and mock data of the map
        // about to be replaced.
        ndAVal(d_, m_, &r, r.ndim, &r.aVal);
        updateLambda();
        r.thresh = threshold(chiN);
        if (r.memMode == 2) {
            memSpecN64(r.cPos.get(), r.fPos.get(), M, r.updateMode, r.aVal, r.lambda, r.alpha, r.targetVar, r.thresh,
                       r.tScale, r.x0, chiN, r.report);
            memSpecN64(r.cNeg.get(), r.fNeg.get(), M, r.updateMode, r.aVal, r.lambda, r.alpha, r.targetVar, r.thresh,
                       r.tScale, r.x0, chiN, r.report);
            for (int64_t i = 0; i < M; i++) F[i] = r.fPos[i] - r.fNeg[i];
        } else {
            memSpecN64(G0, F, M, r.updateMode, r.aVal, r.lambda, r.alpha, r.targetVar, r.thresh, r.tScale, r.x0, chiN,
                       r.report);
        }
    }

    float *best = r.fBest.get();
    if (r.cScale != 0.0f) vsMult64(best, M, sigma / r.cScale);
    if (r.zeroCorr) {
        // The baseline is estimated on a copy in m_, so fBest itself changes by the subtracted
        // constant and nothing else.
        std::memcpy(m_[0], best, sizeof(float) * M);
        float base = 0.0f;
        getBase64(m_[0], M, &base, 0.33f);
        vsAdd64(best, M, -base);
    }
    // Spectral output is M values in the first component. Time-domain output fills every component
    // with oTotal points, in the layout of oSize, which may differ from that of the input.
    if (r.freqOut == 1) {
        std::memcpy(d_[0], best, sizeof(float) * M);
    } else {
        std::memcpy(m_[0], best, sizeof(float) * M);
        spectrumToTime(true, r.oSize);
        copyAll(m_, d_, r.oTotal);
    }
    if (r.report >= 3) memNDUpdate(&r);
    // Chi-square, entropy and zStat printed here belong to the best map, whereas the iteration
    // number and A are those at the end of the loop.
    if (r.report != 0)
        fprintf(stderr, "%3d. It: %3d A: %.3e C/N: %7.2f S: % .2e RMS: %.1e Z: %5.3f %s\n", r.memCount, r.iteration,
                static_cast<double>(r.aVal), static_cast<double>(r.bestChi / static_cast<float>(N)),
                static_cast<double>(r.bestEntropy), std::sqrt(std::fabs(static_cast<double>(r.sigmaSq))),
                static_cast<double>(r.bestZ), memTestName[r.stopReason]);
    return 0;
}

}  // namespace

int memND(MemNDInfo *record) {
    if (!record) {
        fprintf(stderr, "MEM Error: Null MEM Structure.\n");
        return 1;
    }
    MemNDInfo &r = *record;
    r.divCount = r.iteration = 0;
    r.entropy = r.chi = r.prevChi = r.entropyPos = r.entropyNeg = 0.0f;
    // The run number becomes part of the log file names, so a record reused for several runs
    // writes separate logs.
    r.memCount++;
    return Run(r).reconstruct();
}

// Changes the map in place. Mode 1 moves every point toward an exponential of its gradient, mode 3
// adds to the points with strong positive gradients, and another mode prints an error and leaves
// the map alone.
void memSpecN64(const float *grad, float *map, int64_t n, int mode, float a, float lambda, float alpha, float var,
                float thresh, float tScale, float x0, float chiN, int report) {
    if (mode == 1) {
        const float kappa = var == 0.0f ? 1.0f : static_cast<float>(n) * lambda / var;
        const float e0 = std::exp(x0 - 1.0f);
        if (report >= 4) fprintf(stderr, " %10s %10s %10s %10s %10s %10s\n", "Fold", "Fnew", "A", "dChi", "X", "dF");
        for (int64_t i = 0; i < n; i++) {
            const float f = map[i], c = grad[i];
            const float x = 2.0f * lambda * c;
            float g = a;
            if (std::fabs(c) >= thresh) {
                // Beyond x0 a cubic Taylor polynomial around x0 takes over, which keeps large
                // gradients from overflowing the exponential and joins it smoothly. With x0 = 1
                // and x = 3, d is 2 and g is a * (1 + 2 + 2 + 1.33) = 6.33a, against 7.39a for the
                // exponential.
                if (x <= x0) {
                    g = a * std::exp(x - 1.0f);
                } else {
                    const float d = x - x0;
                    g = a * e0 * (1.0f + d + d * d / 2.0f + d * d * d / 6.0f);
                }
            }
            // Mixes the old value with g, then corrects the mixture by its weight kappa. With f =
            // 2, g = 4, alpha = 0.5 and kappa = 1, j is 3, l is 5 * 3 / 4 = 3.75, and the new
            // value is 3.375. An alpha of 0 leaves the map as it was.
            const float j = alpha * g + (1.0f - alpha) * f;
            const float k = j * kappa + 1.0f;
            const float l = k == 0.0f ? 1.0f : (g * kappa + 1.0f) * j / k;
            map[i] = alpha * l + (1.0f - alpha) * j;
            if (report >= 4)
                fprintf(stderr, " % 10.2f % 10.2f % 10.2f % 10.5f % 10.2f % 10.2f\n", static_cast<double>(f),
                        static_cast<double>(map[i]), static_cast<double>(a), static_cast<double>(c),
                        static_cast<double>(x), static_cast<double>(f - map[i]));
        }
    } else if (mode == 3) {
        const float b = thresh == 0.0f ? 1.0f : thresh;
        const float k = x0 / b;
        const float e = std::exp(b * k - 1.0f);
        // Dividing by e normalises the step: a non-zero thresh makes b * k equal x0, so a point
        // whose gradient equals thresh gains exactly the coefficient times var times b. With var
        // 1, thresh 10 and chiN below 10, that is 9.
        const float factor = e == 0.0f ? 1.0f : (chiN < 10.0f ? 0.9f : alpha) * var * b / e;
        for (int64_t i = 0; i < n; i++)
            if (grad[i] > thresh * tScale) map[i] += factor * std::exp(grad[i] * k - 1.0f);
    } else {
        fprintf(stderr, "MEMND Error: bad MEM mode %d.\n", mode);
    }
}

// Returns the least-squares factor that fits the mock data to the data, summed over 2 to the power
// ndim components, all of which must exist. Mock data of zero give 1.
float ndAVal(float *const *data, float *const *mock, const MemNDInfo *record, int ndim, float *aPtr) {
    float dm = 0.0f, mm = 0.0f;
    for (int k = 0; k < (1 << ndim); k++) {
        dm += vvDot64(data[k], mock[k], record->tTotal);
        mm += vvDot64(mock[k], mock[k], record->tTotal);
    }
    const float a = mm == 0.0f ? 1.0f : dm / mm;
    // Moves the level a tenth of the way toward the fit: a factor of 2 raises it by 10 percent,
    // and 1 leaves it alone.
    if (aPtr) *aPtr *= 0.1f * a + 0.9f;
    return a;
}

// Sums -x log(x / |eScale|), so a point equal to the scale adds 0 and one at half of it adds a
// positive amount. Values not above 0 are skipped, as the logarithm has no value there. An eScale
// of 0 means a scale of 1.
float entropy64(const float *map, int64_t n, int form, float eScale) {
    const double g = eScale == 0.0f ? 1.0 : std::fabs(1.0 / static_cast<double>(eScale));
    float s = 0.0f;
    for (int64_t i = 0; i < n; i++) {
        const double x = form == 1 ? std::fabs(static_cast<double>(map[i])) : static_cast<double>(map[i]);
        if (x > 0.0) s += static_cast<float>(-x * std::log(g * x));
    }
    return s;
}

// The derivative of entropy64's term, so both must treat form, scale and skipped points alike. A
// point equal to the scale gives -1. Zeros give 0 instead of an infinite slope, and in form 1 the
// slope is taken with respect to the magnitude.
void dEntropy64(const float *map, float *grad, int64_t n, int form, float eScale) {
    const double g = eScale == 0.0f ? 1.0 : std::fabs(1.0 / static_cast<double>(eScale));
    for (int64_t i = 0; i < n; i++) {
        const double x = form == 1 ? std::fabs(static_cast<double>(map[i])) : static_cast<double>(map[i]);
        grad[i] = x > 0.0 ? static_cast<float>(-(std::log(g * x) + 1.0)) : 0.0f;
    }
}

}  // namespace vl
