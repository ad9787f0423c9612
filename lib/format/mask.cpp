/*
 * Turns a float matrix of one to four dimensions into a 0/1 mask, reshapes it with 3 x 3 filters
 * and numbers the connected groups of ones, all in place. Every step works on one shared state, so
 * an init call has to come first and work on two matrices must not overlap. Thresholding writes
 * the ones that the filters and labelling calls expect. Labelling first turns ones into -1, then a
 * scan looks for the next -1 and, beyond 1D, a flood fill spreads its number to the neighbours.
 */
#include "format/mask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/memory.h"

namespace vl {

namespace {

// A visit that brings the depth up to this value takes no point.
constexpr int64_t DEPTH_LIMIT = 1048576;
// Highest label that spreads to marked points. Labels live in the float matrix, and float holds
// every integer only up to here: 16777217 would be stored as 16777216.
constexpr float MAX_REGION = 16777216.0f;

struct MaskState {
    // Borrowed from the caller: it is rewritten in place and never freed here.
    float *matrix = nullptr;
    int dims = 0;
    int64_t size[4] = {1, 1, 1, 1};  // x, y, z, a
    int64_t total = 0;
    int x1 = 0, y1 = 0;
    int verbose = 0;
    // Visits now open. It must be back at its starting value when a fill ends, or later regions
    // would meet the limit too early.
    int64_t depth = 0;
    int64_t maxDepth = 0;  // greatest depth in this process, never reset
    int64_t count = 0;
    int64_t box[4] = {0, 0, 0, 0};  // lowest and highest x, lowest and highest y
};

MaskState state;

int init(float *matrix, int dims, const int64_t (&extent)[4], int x1, int y1, int verbose) {
    state.matrix = matrix;
    state.dims = dims;
    // An axis without points makes the total 0, and the scans over the matrix then do nothing.
    state.total = 1;
    for (int i = 0; i < 4; ++i) {
        state.size[i] = extent[i];
        state.total *= extent[i];
    }
    state.x1 = x1;
    state.y1 = y1;
    state.verbose = verbose;
    return 0;
}

// Marks every point whose value truncates to 1 and returns how many.
int64_t markPoints() {
    int64_t marked = 0;
    for (int64_t i = 0; i < state.total; ++i) {
        float &v = state.matrix[i];
        // NaN is tested first because converting it to an integer is undefined. Truncation accepts
        // 1.0 up to just below 2.0. The mark is negative so that label 1, written later, cannot be
        // taken for a point still waiting.
        if (!std::isnan(v) && static_cast<int64_t>(v) == 1) {
            v = -1.0f;
            ++marked;
        }
    }
    return marked;
}

bool isMarked(float v) { return !std::isnan(v) && static_cast<int64_t>(v) == -1; }

struct Offset {
    int dx, dy, dz, da;
};

// Diagonal steps are included, so points that touch only at a corner belong to one region.
std::vector<Offset> offsets2D() {
    return {{-1, -1, 0, 0}, {1, 1, 0, 0}, {-1, 1, 0, 0}, {1, -1, 0, 0},
            {0, -1, 0, 0},  {0, 1, 0, 0}, {-1, 0, 0, 0}, {1, 0, 0, 0}};
}

// The nine X-Y pairs of a 3D or 4D layer; the centre only when the layer
// is not the point's own.
void addLayer(std::vector<Offset> &out, int dz, int da) {
    static const int pairs[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto &p : pairs) {
        if (p[0] == 0 && p[1] == 0 && dz == 0 && da == 0) continue;
        out.push_back({p[0], p[1], dz, da});
    }
}

// Three layers of nine pairs, less the point itself, give 26 neighbours.
std::vector<Offset> offsets3D() {
    std::vector<Offset> out;
    for (int dz = -1; dz <= 1; ++dz) addLayer(out, dz, 0);
    return out;
}

// Nine layers of nine pairs, less the point itself, give 80 neighbours.
std::vector<Offset> offsets4D() {
    std::vector<Offset> out;
    for (int da = -1; da <= 1; ++da)
        for (int dz = -1; dz <= 1; ++dz) addLayer(out, dz, da);
    return out;
}

// Depth-first flood fill of one region, with the pending steps on a stack
// of its own so that big regions cannot overflow the call stack. Returns 1
// when the depth limit stopped the whole region (abortOnLimit), else 0.
int fillRegion(int64_t start, float number, const std::vector<Offset> &offsets, bool startIsVisit, bool abortOnLimit) {
    // A taken point and the index of the offset to try next, where the fill resumes once the
    // points reached from here are done.
    struct Frame {
        int64_t point;
        size_t next;
    };
    std::vector<Frame> stack;
    float *m = state.matrix;
    const int64_t sx = state.size[0], sy = state.size[1], sz = state.size[2], sa = state.size[3];
    bool limitHit = false;

    // Numbering removes the mark, so no later visit can take the point again; this is what makes
    // the fill end.
    auto take = [&](int64_t p) {
        m[p] = number;
        ++state.count;
        const int64_t x = p % sx, y = (p / sx) % sy;
        state.box[0] = std::min(state.box[0], x);
        state.box[1] = std::max(state.box[1], x);
        state.box[2] = std::min(state.box[2], y);
        state.box[3] = std::max(state.box[3], y);
        stack.push_back({p, 0});
    };
    // Opens one depth for the tried point. A taken point keeps it until its frame is popped, a
    // rejected one gives it back at once, so rejected neighbours count towards maxDepth too.
    auto visit = [&](int64_t p, bool inside) {
        ++state.depth;
        state.maxDepth = std::max(state.maxDepth, state.depth);
        if (state.depth >= DEPTH_LIMIT) {
            if (state.verbose) std::fprintf(stderr, "PkROI: Recursion limit reached.\n");
            // Without abortOnLimit the fill goes on from the other stacked points. A marked point
            // refused here stays marked, and the caller's scan, which has not passed it yet, can
            // still start a region there.
            limitHit = true;
        } else if (inside && number <= MAX_REGION && isMarked(m[p])) {
            take(p);
            return;
        }
        --state.depth;
    };

    const int64_t sx0 = start % sx, sy0 = (start / sx) % sy;
    state.box[0] = state.box[1] = sx0;
    state.box[2] = state.box[3] = sy0;
    if (startIsVisit) {
        visit(start, true);
    } else {
        // The scan numbers this point itself: it is no visit and holds no depth.
        m[start] = number;
        state.count = 1;
        stack.push_back({start, 0});
    }
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next == offsets.size()) {
            // A start numbered without a visit opened no depth, so its frame, the last one on the
            // stack, gives none back.
            if (startIsVisit || stack.size() > 1) --state.depth;
            stack.pop_back();
            continue;
        }
        // Offset and point are copied out before the visit, whose push_back may move the stack and
        // leave top dangling.
        const Offset o = offsets[top.next++];
        const int64_t p = top.point;
        // Coordinates are checked axis by axis because a bare index would run on into the next
        // row: with sx = 4, point 3 plus 1 is index 4, which is x = 0, y = 1.
        const int64_t x = p % sx + o.dx, y = (p / sx) % sy + o.dy;
        const int64_t z = (p / (sx * sy)) % sz + o.dz, a = p / (sx * sy * sz) + o.da;
        const bool inside = x >= 0 && x < sx && y >= 0 && y < sy && z >= 0 && z < sz && a >= 0 && a < sa;
        // With sizes 4, 3, 2 the point x = 1, y = 2, z = 1, a = 0 has index ((0 * 2 + 1) * 3 + 2)
        // * 4 + 1 = 21. A step outside still counts as a visit, but its index 0 is not read.
        visit(inside ? ((a * sz + z) * sy + y) * sx + x : 0, inside);
        if (limitHit && abortOnLimit) {
            // The refused visit has already given back its own depth, which leaves one per stacked
            // frame. This count is right only if the start was a visit too.
            state.depth -= static_cast<int64_t>(stack.size());
            return 1;
        }
    }
    return 0;
}

}  // namespace

// Bounds are inclusive: x1 = 10 and xn = 19 give 10 points.
int maskInit1D(float *matrix, int x1, int xn, int verbose) {
    return init(matrix, 1, {xn - x1 + 1, 1, 1, 1}, x1, 0, verbose);
}

int maskInit2D(float *matrix, int x1, int xn, int y1, int yn, int verbose) {
    return init(matrix, 2, {xn - x1 + 1, yn - y1 + 1, 1, 1}, x1, y1, verbose);
}

// Only x1 and y1 are kept as origins; the Z bounds serve for the extent alone.
int maskInit3D(float *matrix, int x1, int xn, int y1, int yn, int z1, int zn, int verbose) {
    return init(matrix, 3, {xn - x1 + 1, yn - y1 + 1, zn - z1 + 1, 1}, x1, y1, verbose);
}

int maskInit4D(float *matrix, int x1, int xn, int y1, int yn, int z1, int zn, int a1, int an, int verbose) {
    return init(matrix, 4, {xn - x1 + 1, yn - y1 + 1, zn - z1 + 1, an - a1 + 1}, x1, y1, verbose);
}

int maskGen64(int64_t *counter, double lo, double hi) {
    if (state.matrix == nullptr || state.total < 1) return 0;
    const float low = static_cast<float>(lo), high = static_cast<float>(hi);
    for (int64_t i = 0; i < state.total; ++i) {
        float &v = state.matrix[i];
        v = (!std::isnan(v) && (v > high || v < low)) ? 1.0f : 0.0f;
        if (v == 1.0f) ++*counter;
    }
    return 0;
}

namespace {

// One pass of a 3 x 3 minimum (erosion) or maximum (dilation) over each X-Y
// plane; neighbours outside the plane are left out.
int filterPass(float *work, bool dilate) {
    const int64_t sx = state.size[0], sy = state.size[1], plane = sx * sy;
    if (state.matrix == nullptr || plane < 1) return 0;
    for (int64_t base = 0; base + plane <= state.total; base += plane) {
        const float *in = state.matrix + base;
        // Writing in place would feed filtered neighbours to later points. The work buffer must
        // hold as many floats as the matrix.
        float *out = work + base;
        for (int64_t y = 0; y < sy; ++y) {
            for (int64_t x = 0; x < sx; ++x) {
                // The window is clipped at the edges, so a plane full of ones keeps its border
                // under erosion. A lone inner one vanishes under erosion and grows to a 3 x 3
                // block under dilation.
                float v = in[y * sx + x];
                for (int64_t j = std::max<int64_t>(y - 1, 0); j <= std::min(y + 1, sy - 1); ++j)
                    for (int64_t i = std::max<int64_t>(x - 1, 0); i <= std::min(x + 1, sx - 1); ++i)
                        v = dilate ? std::max(v, in[j * sx + i]) : std::min(v, in[j * sx + i]);
                out[y * sx + x] = v;
            }
        }
    }
    std::copy(work, work + state.total, state.matrix);
    return 0;
}

}  // namespace

int maskErod(float *work) { return filterPass(work, false); }

int maskDil(float *work) { return filterPass(work, true); }

// Runs one pass per letter, and their order matters: ED removes a lone point for good, while DE
// grows it and shrinks it back. Unknown letters are reported and skipped without changing the
// result.
int maskFilt(const char *filters) {
    if (filters == nullptr || filters[0] == '\0') return 0;
    float *work = fltMalloc64("filt", state.total);
    if (work == nullptr) return 1;
    for (const char *c = filters; *c != '\0'; ++c) {
        if (*c == 'D' || *c == 'd')
            maskDil(work);
        else if (*c == 'E' || *c == 'e')
            maskErod(work);
        else
            std::fprintf(stderr, "MaskFilt Warning: Bad Filter Type %c\n", *c);
    }
    // The allocation took a number of floats, the release takes bytes.
    unAlloc64("filt", work, state.total * static_cast<int64_t>(sizeof(float)));
    return 0;
}

// Treats the whole matrix as one line, whatever dims says, and numbers its runs: marks at 0, 1 and
// 3 become 1, 1 and 2.
int maskLabel1D64(int64_t *regionCount) {
    markPoints();
    *regionCount = 0;
    state.depth = 0;
    bool inRun = false;
    for (int64_t i = 0; i < state.total; ++i) {
        if (isMarked(state.matrix[i])) {
            if (!inRun) ++*regionCount;
            state.matrix[i] = static_cast<float>(*regionCount);
            inRun = true;
        } else {
            inRun = false;
        }
    }
    return 0;
}

int maskLabel2D64(int64_t *regionCount, int) {
    // Refused before anything is marked, so the matrix and *regionCount stay as they were.
    if (state.dims != 2) return 1;
    markPoints();
    *regionCount = 0;
    state.depth = 0;
    const bool table = state.verbose > 2;
    if (table) std::printf("VARS   REGION IX1  IX3  IY1  IY3 COUNT\nFORMAT %%5d    %%5d  %%5d  %%5d  %%5d %%5d\n\n");
    const std::vector<Offset> offsets = offsets2D();
    for (int64_t i = 0; i < state.total; ++i) {
        if (!isMarked(state.matrix[i])) continue;
        ++*regionCount;
        fillRegion(i, static_cast<float>(*regionCount), offsets, false, false);
        // The box counts from 0 and is shifted by the init origin: with x1 = 10, columns 2 to 5
        // are printed as 12 to 15.
        if (table)
            std::printf("%5ld %5d %5d %5d %5d %5ld\n", static_cast<long>(*regionCount),
                        static_cast<int>(state.x1 + state.box[0]), static_cast<int>(state.x1 + state.box[1]),
                        static_cast<int>(state.y1 + state.box[2]), static_cast<int>(state.y1 + state.box[3]),
                        static_cast<long>(state.count));
    }
    return 0;
}

namespace {

int labelVolume(int64_t *regionCount, const std::vector<Offset> &offsets, bool abortOnLimit) {
    const int64_t marked = markPoints();
    if (state.verbose)
        std::fprintf(stderr, "PkROI: Labeled %ld elements of %ld total.\n", static_cast<long>(marked),
                     static_cast<long>(state.total));
    *regionCount = 0;
    state.depth = 0;
    int result = 0;
    for (int64_t i = 0; i < state.total; ++i) {
        if (!isMarked(state.matrix[i])) continue;
        ++*regionCount;
        // The start is a visit in this mode and adds itself to the count.
        state.count = 0;
        result = fillRegion(i, static_cast<float>(*regionCount), offsets, true, abortOnLimit);
    }
    if (state.verbose) std::fprintf(stderr, "PkROI: Maximum recursion count: %d\n", static_cast<int>(state.maxDepth));
    return result;
}

}  // namespace

// A region that meets the depth limit is filled as far as the depth allows and the result is still
// 0; the 4D call breaks such a region off instead.
int maskLabel3D64(int64_t *regionCount) {
    labelVolume(regionCount, offsets3D(), false);
    return 0;
}

int maskLabel4D64(int64_t *regionCount) { return labelVolume(regionCount, offsets4D(), true); }

// dims is 0 until an init call, so labelling before one returns 1.
int maskLabel64(int64_t *regionCount, int unused) {
    switch (state.dims) {
    case 1: return maskLabel1D64(regionCount);
    case 2: return maskLabel2D64(regionCount, unused);
    case 3: return maskLabel3D64(regionCount);
    case 4: return maskLabel4D64(regionCount);
    default: return 1;
    }
}

// Appends a copy of the record. A null list with both counters 0 first gets room for 512 records,
// and a full one of 512 grows to 1024. If growing fails, the list pointer and both counters keep
// their values. Growing may move the list, so pointers into it should not be kept across calls.
int addMaskReg(MaskRegion **list, int *count, int *capacity, const MaskRegion *record) {
    if (*count >= *capacity) {
        const int64_t grown = int64_t{*capacity} + 512;
        auto bigger =
            static_cast<MaskRegion *>(voidReMalloc64("mask", *list, grown * static_cast<int64_t>(sizeof(MaskRegion)),
                                                     *list ? *capacity * static_cast<int64_t>(sizeof(MaskRegion)) : 0));
        if (bigger == nullptr) {
            std::fprintf(stderr, "MASK Error expanding mask list.\n");
            return 1;
        }
        *list = bigger;
        *capacity = static_cast<int>(grown);
    }
    (*list)[(*count)++] = *record;
    return 0;
}

}  // namespace vl
