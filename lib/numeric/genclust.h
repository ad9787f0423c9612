// Peak clustering: peaks whose boxes (position +- half a width in every
// dimension) overlap, directly or through the growing box of their cluster,
// form one cluster.  The table is a float matrix of nPeaks rows of step
// values; cols gives each dimension's column (0-based).
#pragma once

namespace vl {

// Cluster number (1..count, in table order of each cluster's first member)
// and member count per peak; returns the number of clusters (0 on failure).
int genclust(const float *table, int step, int nPeaks, const int *cols, int nDims, const float *widths, float nullValue,
             int *clusterIds, int *memberCounts);

// The same with every argument by address and 1-based column numbers.
int f7genclust_(const float *table, const int *step, const int *nPeaks, const int *cols, const int *nDims,
                const float *widths, int *clusterIds, int *memberCounts, const float *nullValue);

int overlap(const float *upper1, const float *lower1, const float *upper2, const float *lower2, int nDims,
            float nullValue);
int setLimits(float *upper1, float *lower1, float *upper2, float *lower2, int nDims, float nullValue);

// The largest value of the ID column, truncated (0 when none exceeds 0).
int getClustCount(const float *table, int step, int nRows, int column);

// Members of one cluster: their row indices and the region +- a full width
// around them; returns the number of members.
int getClust(const float *table, int step, int nRows, int idColumn, int clusterId, const int *cols, const float *widths,
             int nDims, float *lower, float *upper, int *rows);

}  // namespace vl
