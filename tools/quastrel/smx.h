// Copies between a submatrix-ordered array and a dense matrix. Multi-
// dimensional spectrometer data are often stored as equal blocks of a few
// points per axis (submatrices), the blocks one after another with axis 1
// fastest and the points inside a block with axis 1 fastest; the stored array
// may be padded to whole blocks. A dense matrix has axis 1 fastest.
#pragma once

#include <cstdint>

namespace vl {

constexpr int SMX_MAX_DIM = 8;

// Result codes of smxInit and the copies.
enum SmxStatus {
    SMX_OK = 0,
    SMX_BAD_DIMS = 1,      // axis count outside 1 to 8
    SMX_BAD_SIZE = 2,      // a size, an edge or the word size below 1
    SMX_MAT_REGION = 3,    // matrix region outside the matrix
    SMX_SMX_REGION = 4,    // submatrix region outside the stored array
    SMX_NOT_WHOLE = 5,     // stored size not a whole number of submatrices
    SMX_REGION_SIZES = 6,  // regions of different lengths
    SMX_TOO_LARGE = 7,     // byte offsets beyond 64 bits
};

// The geometry of one copy; every offset is in bytes and 64 bits wide.
struct SmxGeometry {
    int dimCount = 0;
    int wordSize = 0;
    int64_t smxSize[SMX_MAX_DIM] = {};
    int64_t smxEdge[SMX_MAX_DIM] = {};
    int64_t smxJump[SMX_MAX_DIM] = {};
    int64_t smxX1[SMX_MAX_DIM] = {};
    int64_t smxXN[SMX_MAX_DIM] = {};
    int64_t matSize[SMX_MAX_DIM] = {};
    int64_t matJump[SMX_MAX_DIM] = {};
    int64_t matX1[SMX_MAX_DIM] = {};
    int64_t matXN[SMX_MAX_DIM] = {};
    int64_t blockJump[SMX_MAX_DIM] = {};
    int64_t smxBlocks[SMX_MAX_DIM] = {};
    int64_t smxBytes = 0;  // bytes of the whole stored array
    int64_t matBytes = 0;  // bytes of the whole matrix
};

// Validates the geometry and fills `g`. A null matX1 or smxX1 means 1 on
// every axis, a null matXN means matSize and a null smxXN smxSize; a region
// given with its ends reversed is put in increasing order. An SmxStatus.
int smxInit(SmxGeometry &g, const int *matSize, const int *matX1, const int *matXN, const int *smxSize,
            const int *smxX1, const int *smxXN, const int *smxEdge, int wordSize, int dimCount);

// Byte offset of the 1-based point `loc` in the stored array and in the matrix.
int64_t getSMXLoc(const SmxGeometry &g, const int64_t *loc);
int64_t getMatLoc(const SmxGeometry &g, const int64_t *loc);

// Copies the region of the stored array into the region of the matrix, or
// back; nothing is copied when the geometry is refused. An SmxStatus. The
// buffers must hold the whole stored array and matrix of the geometry.
int smx2matrix(const char *smx, char *mat, const int *matSize, const int *matX1, const int *matXN, const int *smxSize,
               const int *smxX1, const int *smxXN, const int *smxEdge, int wordSize, int dimCount);
int matrix2smx(const char *mat, char *smx, const int *matSize, const int *matX1, const int *matXN, const int *smxSize,
               const int *smxX1, const int *smxXN, const int *smxEdge, int wordSize, int dimCount);

}  // namespace vl
