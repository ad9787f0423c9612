// Noise level of a spectrum in a data file: the median of the robust noise
// estimates of a band of rows (all rows below 128, otherwise the rows from a
// quarter to three eighths of the Y axis).
#pragma once

namespace vl {

// 0 with *noise set; the reader's status on a read failure, 1 when memory is
// short. The process-wide byte-swap flag is the same afterwards as before.
int estNoise(const char *path, float *noise);

}  // namespace vl
