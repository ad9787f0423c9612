/*
 * Builds one box per peak, centred on its position, and merges boxes until no further overlap is
 * found. overlap decides whether two boxes meet, and setLimits then gives both the enclosing box,
 * so genclust can grow a cluster by comparing its seed with the other peaks. f7genclust_ converts
 * its arguments and calls genclust. getClustCount and getClust work later on a table that already
 * holds cluster numbers in a column, and share no state with the clustering.
 */
#include "numeric/genclust.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/memory.h"

namespace vl {

// Two boxes overlap unless some dimension separates them. The comparisons are strict, so touching
// edges count: [1, 3] and [3, 5] overlap. A null lower bound on either side gives 0, which keeps a
// peak with a missing coordinate in a cluster of its own. With no dimensions the result is 1.
int overlap(const float *upper1, const float *lower1, const float *upper2, const float *lower2, int nDims,
            float nullValue) {
    for (int d = 0; d < nDims; ++d) {
        if (lower1[d] == nullValue || lower2[d] == nullValue) return 0;
        if (lower1[d] < lower2[d] && lower2[d] > upper1[d]) return 0;
        if (lower1[d] > lower2[d] && lower1[d] > upper2[d]) return 0;
    }
    return 1;
}

// Writes the union into both boxes, not just the first. genclust calls this only after overlap
// returned 1, so neither box has a null bound at that point.
int setLimits(float *upper1, float *lower1, float *upper2, float *lower2, int nDims, float nullValue) {
    for (int d = 0; d < nDims; ++d) {
        if (lower1[d] == nullValue && lower2[d] == nullValue) continue;
        float lo = std::min(lower1[d], lower2[d]), hi = std::max(upper1[d], upper2[d]);
        lower1[d] = lower2[d] = lo;
        upper1[d] = upper2[d] = hi;
    }
    return 0;
}

int genclust(const float *table, int step, int nPeaks, const int *cols, int nDims, const float *widths, float nullValue,
             int *clusterIds, int *memberCounts) {
    // An empty table gives 0 like a failed allocation does, and the output arrays are left
    // untouched in both cases.
    if (nPeaks < 1) return 0;
    const char *tag = "clust";
    const int dims = std::max(nDims, 0);
    const int64_t boxSize = static_cast<int64_t>(nPeaks) * dims;
    TalliedBuffer<float> upperArea, lowerArea;
    TalliedBuffer<int> tallyArea;
    if (!upperArea.allocate(tag, boxSize)) {
        std::fprintf(stderr, "GenClust error: allocating upper bounds.\n");
        return 0;
    }
    if (!lowerArea.allocate(tag, boxSize)) {
        std::fprintf(stderr, "GenClust error: allocating lower bounds.\n");
        return 0;
    }
    if (!tallyArea.allocate(tag, nPeaks)) {
        std::fprintf(stderr, "GenClust error: allocating tally.\n");
        return 0;
    }
    float *upper = upperArea.get(), *lower = lowerArea.get();
    int *tally = tallyArea.get();

    auto up = [&](int p) { return upper + static_cast<int64_t>(p) * dims; };
    auto lo = [&](int p) { return lower + static_cast<int64_t>(p) * dims; };
    for (int p = 0; p < nPeaks; ++p) {
        clusterIds[p] = 0;
        memberCounts[p] = 0;
        for (int d = 0; d < dims; ++d) {
            float pos = table[static_cast<int64_t>(p) * step + cols[d]];
            if (pos == nullValue) {
                up(p)[d] = lo(p)[d] = nullValue;
            } else {
                // The width is the full extent of the box: position 10 with width 4 gives 8 to 12.
                double half = 0.5 * widths[d];
                up(p)[d] = static_cast<float>(pos + half);
                lo(p)[d] = static_cast<float>(pos - half);
            }
        }
    }

    int opened = 0;
    for (int seed = 0; seed < nPeaks; ++seed) {
        if (clusterIds[seed] != 0) continue;
        clusterIds[seed] = ++opened;
        bool grew = true;
        // The seed's box grows during a pass, so a peak rejected earlier may fit now, and passes
        // repeat until one adds nothing. With width 2 and positions 0, 3 and 1.5, the first pass
        // skips 3 and takes 1.5, growing the box to [-1, 2.5]; the second pass then takes 3.
        while (grew) {
            grew = false;
            for (int p = 0; p < nPeaks; ++p) {
                // Only the seed's own members are skipped. A peak of an earlier cluster can still
                // be taken over, which may leave that cluster's number without members.
                if (clusterIds[p] == clusterIds[seed]) continue;
                if (overlap(up(seed), lo(seed), up(p), lo(p), nDims, nullValue)) {
                    setLimits(up(seed), lo(seed), up(p), lo(p), dims, nullValue);
                    clusterIds[p] = clusterIds[seed];
                    grew = true;
                }
            }
        }
    }

    // Renumber the clusters that kept members, in table order.
    std::vector<int> newId(opened + 1, 0);
    // newId holds 0 for a number not met yet. Numbers 2, 2, 3 become 1, 1, 2, so the result has no
    // gaps even where a cluster was absorbed.
    int count = 0;
    for (int p = 0; p < nPeaks; ++p) tally[p] = 0;
    for (int p = 0; p < nPeaks; ++p) {
        if (newId[clusterIds[p]] == 0) newId[clusterIds[p]] = ++count;
        clusterIds[p] = newId[clusterIds[p]];
        ++tally[clusterIds[p] - 1];
    }
    for (int p = 0; p < nPeaks; ++p) memberCounts[p] = tally[clusterIds[p] - 1];
    return count;
}

int f7genclust_(const float *table, const int *step, const int *nPeaks, const int *cols, const int *nDims,
                const float *widths, int *clusterIds, int *memberCounts, const float *nullValue) {
    const int dims = std::max(*nDims, 0);
    TalliedBuffer<int> zeroBased;
    if (!zeroBased.allocate("f77clust", dims)) {
        std::fprintf(stderr, "F7GENCLUST Error: memory allocation.\n");
        return 0;
    }
    // The shift goes into a copy, so the caller's column array keeps its 1-based numbers.
    for (int d = 0; d < dims; ++d) zeroBased[d] = cols[d] - 1;
    return genclust(table, *step, *nPeaks, zeroBased.get(), *nDims, widths, *nullValue, clusterIds, memberCounts);
}

// This equals the number of clusters only if the column holds the gapless numbering that genclust
// produces.
int getClustCount(const float *table, int step, int nRows, int column) {
    float most = 0.0f;
    for (int r = 0; r < nRows; ++r) most = std::max(most, table[static_cast<int64_t>(r) * step + column]);
    return static_cast<int>(most);
}

// rows must have room for every matching row, up to nRows entries.
int getClust(const float *table, int step, int nRows, int idColumn, int clusterId, const int *cols, const float *widths,
             int nDims, float *lower, float *upper, int *rows) {
    for (int d = 0; d < nDims; ++d) {
        // The limits start inverted so that the first member replaces both. Without members they
        // stay at 1e17 and -1e17, so check the returned count before using the region.
        lower[d] = 1e17f;
        upper[d] = -1e17f;
    }
    int members = 0;
    for (int r = 0; r < nRows; ++r) {
        const float *row = table + static_cast<int64_t>(r) * step;
        if (row[idColumn] != static_cast<float>(clusterId)) continue;
        for (int d = 0; d < nDims; ++d) {
            lower[d] = std::min(lower[d], row[cols[d]] - widths[d]);
            upper[d] = std::max(upper[d], row[cols[d]] + widths[d]);
        }
        rows[members++] = r;
    }
    return members;
}

}  // namespace vl
