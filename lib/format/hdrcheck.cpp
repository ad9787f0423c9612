/*
 * Decides whether a header's size, count and order words agree with one another, and words the
 * reason when they don't. The check runs in two passes: the words as read come first, then a
 * repaired copy in which fixfdata has filled the gaps. Later steps build on earlier ones, since
 * casts, array indexes and products rely on the ranges already tested. The first failing word ends
 * the check, and its text goes back through the caller's buffer to be returned or printed.
 */
#include "format/hdrcheck.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"

namespace vl {

namespace {

constexpr int64_t SLICE_COUNT_PART = 16777216;

// Pairs a location with its name so that a message can cite both.
struct Word {
    const char *name;
    int loc;
};

constexpr Word DIM_COUNT{"FDDIMCOUNT", FDDIMCOUNT};
// In X, Y, Z, A order, so index k here matches size[k] in repairedProblem.
constexpr Word SIZES[4] = {
    {"FDSIZE", FDSIZE}, {"FDSPECNUM", FDSPECNUM}, {"FDF3SIZE", FDF3SIZE}, {"FDF4SIZE", FDF4SIZE}};
constexpr Word ORDER[4] = {{"FDDIMORDER1", FDDIMORDER1},
                           {"FDDIMORDER2", FDDIMORDER2},
                           {"FDDIMORDER3", FDDIMORDER3},
                           {"FDDIMORDER4", FDDIMORDER4}};
constexpr Word QUAD{"FDQUADFLAG", FDQUADFLAG};
constexpr Word COUNT_LOW{"FDSLICECOUNT0", FDSLICECOUNT0};
constexpr Word COUNT_HIGH{"FDSLICECOUNT1", FDSLICECOUNT1};
constexpr Word FIRST_PLANE{"FDFIRSTPLANE", FDFIRSTPLANE};
constexpr Word LAST_PLANE{"FDLASTPLANE", FDLASTPLANE};

// The finite test is needed because trunc leaves infinity unchanged, so infinity would otherwise
// pass as whole.
bool whole(float v) { return std::isfinite(v) && v == std::trunc(v); }

// The reason text: the word, where it is, its value and what it should be.
const char *say(char *text, int length, const Word &w, float value, const char *should) {
    std::snprintf(text, static_cast<size_t>(length), "header word %s (location %d) is %g; %s", w.name, w.loc,
                  static_cast<double>(value), should);
    return text;
}

// a * b, or -1 when it leaves the int64 range or either is negative.
int64_t product(int64_t a, int64_t b) {
    // A -1 passes through nested calls because a negative factor gives -1 again, so callers test
    // just the final result.
    int64_t v = 0;
    if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &v)) return -1;
    return v;
}

// Words that the repair would take for missing or fill over: checked as read.
const char *rawProblem(const float *hdr, char *text, int length) {
    const float dims = hdr[FDDIMCOUNT];
    // A count between -1 and 1, both excluded, passes here because fixfdata replaces it with 1 or
    // 2, depending on FDSPECNUM.
    if (!std::isfinite(dims) || (std::fabs(dims) >= 1.0f && (!whole(dims) || dims < 1.0f || dims > 4.0f)))
        return say(text, length, DIM_COUNT, dims, "a dimension count is 1 to 4");
    const float x = hdr[FDSIZE];
    // Zero is refused here, unlike for the other sizes, because fixfdata never fills in FDSIZE.
    if (!whole(x) || x < 1.0f || x > static_cast<float>(MAX_VECTOR_POINTS)) {
        char should[96];
        std::snprintf(should, sizeof should, "the X size is a whole count of 1 to %lld points",
                      static_cast<long long>(MAX_VECTOR_POINTS));
        return say(text, length, SIZES[0], x, should);
    }
    for (int k = 1; k < 4; k++) {
        const float v = hdr[SIZES[k].loc];
        // Negative and NaN sizes must be caught now: fixfdata would turn both into 1 and hide
        // them. Zero passes and becomes 1.
        if (!whole(v) || v < 0.0f || v > static_cast<float>(INT_MAX))
            return say(text, length, SIZES[k], v, "a size is a whole count of points");
    }
    return nullptr;
}

// The vectors that follow the header, as a reader counts them.
int64_t vectorCount(const float *hdr, int64_t y, int64_t z, int64_t a, bool planeLimits, int64_t headerCount) {
    if (hdr[FDPIPEFLAG] != 0.0f) return planeLimits ? headerCount : product(product(y, z), a);
    if (hdr[FDCUBEFLAG] != 0.0f) return planeLimits ? headerCount : product(y, z);
    return y;
}

// Expects a header that passed rawProblem and then fixfdata, so the sizes are whole, at least 1
// and fit an int64.
const char *repairedProblem(const float *hdr, int64_t dataBytes, char *text, int length) {
    const int dims = truncWord(hdr[FDDIMCOUNT]);
    bool seen[5] = {};
    for (const Word &w : ORDER) {
        const float v = hdr[w.loc];
        // The range test comes before the lookup, which keeps the index within 1 to 4. An order of
        // 2, 1, 2, 4 fails at its third word.
        if (!whole(v) || v < 1.0f || v > 4.0f || seen[static_cast<int>(v)])
            return say(text, length, w, v, "the dimension order is a permutation of 1, 2, 3 and 4");
        seen[static_cast<int>(v)] = true;
    }

    int64_t size[4];
    // Sizes beyond the dimension count are taken as 1, so a 2D header with a leftover FDF3SIZE of
    // 64 still counts one plane.
    for (int k = 0; k < 4; k++) size[k] = k < dims ? static_cast<int64_t>(hdr[SIZES[k].loc]) : 1;
    const int64_t planes = product(size[2], size[3]);
    if (planes < 0 || planes > MAX_PLANE_COUNT) {
        char should[96];
        std::snprintf(should, sizeof should, "Z x A is %lld planes, more than %lld",
                      static_cast<long long>(product(size[2], size[3])), static_cast<long long>(MAX_PLANE_COUNT));
        return say(text, length, SIZES[dims >= 4 ? 3 : 2], hdr[SIZES[dims >= 4 ? 3 : 2].loc], should);
    }

    const float quad = hdr[FDQUADFLAG];
    if (quad != 0.0f && quad != 1.0f) return say(text, length, QUAD, quad, "it is 1 for real and 0 for complex data");
    // Real X with complex Y is the one mix that neither test below decides; FDQUADFLAG may then be
    // 0 or 1.
    const bool complexX = getQuad(hdr, NDQUADFLAG, 1) == 2;
    const bool complexY = getQuad(hdr, NDQUADFLAG, 2) == 2;
    if (complexX && quad == 1.0f)
        return say(text, length, QUAD, quad, "it is 0 (complex vectors) when the X axis is complex");
    if (!complexX && !complexY && quad != 1.0f)
        return say(text, length, QUAD, quad, "it is 1 (real vectors) when the X and Y axes are real");

    const float first = hdr[FDFIRSTPLANE], last = hdr[FDLASTPLANE];
    if (!whole(first) || first < 0.0f) return say(text, length, FIRST_PLANE, first, "a plane number is whole");
    if (!whole(last) || last < 0.0f) return say(text, length, LAST_PLANE, last, "a plane number is whole");
    // Both words zero means no range. A range with just one of them set fails the next test.
    const bool planeLimits = first != 0.0f || last != 0.0f;
    int64_t headerCount = 0;
    if (planeLimits) {
        if (first < 1.0f || last < first)
            return say(text, length, LAST_PLANE, last, "a plane range runs from FDFIRSTPLANE (1 or more) up");
        const float low = hdr[FDSLICECOUNT0], high = hdr[FDSLICECOUNT1];
        if (!whole(low) || low < -1.0f || low > static_cast<float>(SLICE_COUNT_PART))
            return say(text, length, COUNT_LOW, low, "the vector count's low part is 0 to 16777216");
        if (!whole(high) || high < 0.0f || high > static_cast<float>(SLICE_COUNT_PART))
            return say(text, length, COUNT_HIGH, high, "the vector count's high part is 0 to 16777216");
        headerCount = getFDATASliceCount64(hdr);
        const int64_t all = product(product(size[1], size[2]), size[3]);
        // A count of -1 is let through and handled below. Otherwise the limit is Y x Z x A: 128 x
        // 16 x 1 allows at most 2048 vectors.
        if (headerCount != -1 && (headerCount < 1 || all < 0 || headerCount > all)) {
            char should[128];
            std::snprintf(should, sizeof should,
                          "a plane range (FDFIRSTPLANE %g, FDLASTPLANE %g) needs a vector count of 1 to %lld",
                          static_cast<double>(first), static_cast<double>(last), static_cast<long long>(all));
            return say(text, length, COUNT_LOW, low, should);
        }
    }

    // Status-byte streams carry no count: their length is their own.
    int64_t vectors = vectorCount(hdr, size[1], size[2], size[3], planeLimits, headerCount);
    // One vector stands in for the unknown count, because -1 would make the product below look
    // like an overflow.
    if (headerCount == -1) vectors = 1;
    // Four bytes per float, with two floats per complex point: 1024 complex points in 128 vectors
    // give 1048576 bytes.
    const int64_t bytes = product(product(product(size[0], quad == 1.0f ? 1 : 2), vectors), 4);
    if (bytes < 0 || bytes > MAX_DATA_BYTES) {
        char should[96];
        std::snprintf(should, sizeof should, "the sizes describe more than %lld bytes of data",
                      static_cast<long long>(MAX_DATA_BYTES));
        return say(text, length, SIZES[dims >= 2 ? 1 : 0], hdr[SIZES[dims >= 2 ? 1 : 0].loc], should);
    }
    // A file longer than described passes; a negative dataBytes skips the comparison.
    if (dataBytes >= 0 && bytes > dataBytes) {
        char should[128];
        std::snprintf(should, sizeof should, "the sizes describe %lld bytes of data, the file holds %lld",
                      static_cast<long long>(bytes), static_cast<long long>(dataBytes));
        return say(text, length, SIZES[dims >= 2 ? 1 : 0], hdr[SIZES[dims >= 2 ? 1 : 0].loc], should);
    }
    return nullptr;
}

}  // namespace

// The raw check must precede the repair, which overwrites some of the words it tests. The repair
// works on a local copy, so the caller's header stays as read. A non-null result points into
// `text` and lasts as long as that buffer.
const char *hdrWordsProblem(const float *hdr, int64_t dataBytes, char *text, int length) {
    if (isNullHdr(hdr)) return nullptr;
    if (const char *why = rawProblem(hdr, text, length)) return why;
    float repaired[FDATASIZE];
    copyHdr(repaired, hdr);
    fixfdata(repaired);
    return repairedProblem(repaired, dataBytes, text, length);
}

int checkHdrWords(const float *hdr, const char *prog, int64_t dataBytes) {
    char text[384];
    const char *why = hdrWordsProblem(hdr, dataBytes, text, sizeof text);
    if (!why) return 0;
    std::fprintf(stderr, "%s Error: %s.\n", prog, why);
    return 1;
}

// A file shorter than the 2048-byte header gives 0, not -1, so it is still compared and fails, as
// a header describes at least one 4-byte point. A file of 10240 bytes gives 8192.
int64_t dataBytesOfFile(int64_t fileBytes) {
    constexpr int64_t HEADER_BYTES = FDATASIZE * 4;
    return fileBytes < 0 ? -1 : fileBytes < HEADER_BYTES ? 0 : fileBytes - HEADER_BYTES;
}

}  // namespace vl
