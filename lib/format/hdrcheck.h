// The words of a header that a reader sizes its work from, checked before
// anything is allocated or looped over: a header comes from a stream or a
// file, that is from outside, and its sizes and counts are claims.
#pragma once

#include <cstdint>

namespace vl {

// Points of one vector (each part): 2^24, the largest count that the
// header's float words hold exactly for every size below it (as they hold
// the vector count's parts). Larger vectors are no NMR data (a zero-filled
// 1D has a few million points), and the per-point tables that functions
// build before any data arrive (transform, phase and window tables) stay
// below a few hundred megabytes.
inline constexpr int64_t MAX_VECTOR_POINTS = int64_t{1} << 24;

// Planes of a 3D or 4D data set (Z x A): one name or file each for a series,
// listed before any data are read; a million is far beyond any experiment
// (a 4D of 128 x 128 planes has 16384) and takes a second to list.
inline constexpr int64_t MAX_PLANE_COUNT = int64_t{1} << 20;

// Bytes of data that a header may describe.
inline constexpr int64_t MAX_DATA_BYTES = int64_t{1} << 60;

// Checks a header as read, before its defaults are filled in (a size below
// one point is a missing value, which the repair fills in, but a negative
// one is refused): the dimension count 1 to 4, the dimension order a
// permutation of 1 to 4, every size a whole count (X at most
// MAX_VECTOR_POINTS), the plane count at most MAX_PLANE_COUNT, the vector
// count of a plane range within the data set, FDQUADFLAG 0 or 1 and in
// step with the quadrature of X and Y (complex X means complex vectors,
// real X and Y real vectors), and the bytes the header describes within
// MAX_DATA_BYTES and, for a file of `dataBytes` bytes after its header
// (-1: a stream), within the file.
//
// A null header passes (it is the upstream's report of its own failure).
// 0 when the header can be trusted; else 1 after one message on standard
// error, "<prog> Error: header word NAME (location N) ...".
int checkHdrWords(const float *hdr, const char *prog, int64_t dataBytes = -1);

// The same check without a message: the reason, or null when the header
// passes.
const char *hdrWordsProblem(const float *hdr, int64_t dataBytes, char *text, int length);

// Bytes of data that follow the header of a file of `fileBytes` bytes for
// checkHdrWords: the size less the header, -1 when not known (negative).
int64_t dataBytesOfFile(int64_t fileBytes);

}  // namespace vl
