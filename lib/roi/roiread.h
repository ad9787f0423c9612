// Extraction of regions of interest from data files, plane series and
// memory: the readROI options and limits, reading and projecting the region,
// alignment, the ROI header, and resampling one ROI onto another's grid.
#pragma once

#include "roi/roi.h"

namespace vl {

// Reads the readROI options into the ROI record of its id and prepares the
// extraction; 0, or 1 with a message.
int getParmReadROI(int argc, const char *const *argv, char *message);
int showParmReadROI(const ROIRecord *roi);

// Reads the prepared region into the ROI's matrix, aligns it and rewrites
// its header; 0, or non-zero with a message.
int readROI(ROIRecord *roi, char *message);
int rdROIData(const ROIRecord *roi, float *work, int z, int a, int zCount, char *message);
int alignROI(ROIRecord *roi);
int updateROI(ROIRecord *roi);

// The resampleROI command.
int resampleROI(int argc, const char *const *argv, char *message);

}  // namespace vl
