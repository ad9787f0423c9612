/*
 * Copies a rectangular region between block-ordered storage and a dense matrix, in either
 * direction. Both public copies go through one helper, which has smxInit check the arguments and
 * derive the byte strides, then walks the region recursively from the highest axis down. At axis 1
 * the two offset functions turn 1-based positions into byte offsets for memcpy. The strides must
 * therefore be filled before any offset is asked for.
 */
#include "tools/quastrel/smx.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vl {

namespace {

// On overflow the product is still stored, wrapped, so callers must give up on false. The output
// may be one of the inputs, since both are passed by value.
bool mulOk(int64_t a, int64_t b, int64_t *out) { return !__builtin_mul_overflow(a, b, out); }

enum class Direction { ToMatrix, ToSmx };

// One copy: walks the source region axis by axis, the innermost axis in runs
// that stay inside one submatrix, where both layouts are contiguous.
struct Copier {
    const SmxGeometry &g;
    const char *from;
    char *to;
    Direction dir;
    // Current 1-based position in each layout. Each recursion level sets its own axis, so all
    // higher axes are already fixed when axis 0 computes offsets.
    int64_t smxLoc[SMX_MAX_DIM] = {};
    int64_t matLoc[SMX_MAX_DIM] = {};

    void run(int axis) {
        const int64_t first = g.smxX1[axis], last = g.smxXN[axis];
        // Constant because smxInit has made both regions equally long: stored 1..4 against matrix
        // 3..6 gives 2.
        const int64_t shift = g.matX1[axis] - g.smxX1[axis];
        if (axis > 0) {
            for (int64_t p = first; p <= last; p++) {
                smxLoc[axis] = p;
                matLoc[axis] = p + shift;
                run(axis - 1);
            }
            return;
        }
        for (int64_t p = first; p <= last;) {
            // Points left in the current submatrix, counting p itself. With edge 4 and region 3..9
            // the runs are 2, 4 and 1 points, starting at 3, 5 and 9. The count is at least 1, so
            // the loop advances.
            const int64_t inEdge = g.smxEdge[0] - (p - 1) % g.smxEdge[0];
            const int64_t count = std::min(inEdge, last - p + 1);
            smxLoc[0] = p;
            matLoc[0] = p + shift;
            const int64_t s = getSMXLoc(g, smxLoc), m = getMatLoc(g, matLoc);
            const int64_t bytes = count * g.wordSize;
            if (dir == Direction::ToMatrix)
                std::memcpy(to + m, from + s, bytes);
            else
                std::memcpy(to + s, from + m, bytes);
            p += count;
        }
    }
};

int copy(Direction dir, const char *from, char *to, const int *matSize, const int *matX1, const int *matXN,
         const int *smxSize, const int *smxX1, const int *smxXN, const int *smxEdge, int wordSize, int dimCount) {
    SmxGeometry g;
    int status = smxInit(g, matSize, matX1, matXN, smxSize, smxX1, smxXN, smxEdge, wordSize, dimCount);
    if (status != SMX_OK) return status;
    Copier copier{g, from, to, dir};
    copier.run(g.dimCount - 1);
    return SMX_OK;
}

}  // namespace

int smxInit(SmxGeometry &g, const int *matSize, const int *matX1, const int *matXN, const int *smxSize,
            const int *smxX1, const int *smxXN, const int *smxEdge, int wordSize, int dimCount) {
    g = SmxGeometry{};
    if (dimCount < 1 || dimCount > SMX_MAX_DIM) return SMX_BAD_DIMS;
    if (wordSize < 1) return SMX_BAD_SIZE;
    for (int i = 0; i < dimCount; i++) {
        g.smxSize[i] = smxSize[i];
        g.matSize[i] = matSize[i];
        g.smxEdge[i] = smxEdge[i];
        g.matX1[i] = matX1 ? matX1[i] : 1;
        g.matXN[i] = matXN ? matXN[i] : matSize[i];
        g.smxX1[i] = smxX1 ? smxX1[i] : 1;
        g.smxXN[i] = smxXN ? smxXN[i] : smxSize[i];
        if (g.smxSize[i] < 1 || g.matSize[i] < 1 || g.smxEdge[i] < 1) return SMX_BAD_SIZE;
        // Each region is sorted on its own, so reversed ends never mirror the data.
        if (g.matXN[i] < g.matX1[i]) std::swap(g.matX1[i], g.matXN[i]);
        if (g.smxXN[i] < g.smxX1[i]) std::swap(g.smxX1[i], g.smxXN[i]);
        if (g.matX1[i] < 1 || g.matXN[i] > g.matSize[i]) return SMX_MAT_REGION;
        if (g.smxX1[i] < 1 || g.smxXN[i] > g.smxSize[i]) return SMX_SMX_REGION;
        if (g.smxSize[i] % g.smxEdge[i]) return SMX_NOT_WHOLE;
        if (g.matXN[i] - g.matX1[i] != g.smxXN[i] - g.smxX1[i]) return SMX_REGION_SIZES;
    }
    g.dimCount = dimCount;
    g.wordSize = wordSize;

    // Needed in full before the next loop, because neighbouring blocks along axis 1 lie one whole
    // block apart.
    int64_t block = wordSize;  // bytes of one submatrix
    for (int i = 0; i < dimCount; i++) {
        g.smxBlocks[i] = g.smxSize[i] / g.smxEdge[i];
        if (!mulOk(block, g.smxEdge[i], &block)) return SMX_TOO_LARGE;
    }
    int64_t matJump = wordSize, smxJump = wordSize, blockJump = block;
    for (int i = 0; i < dimCount; i++) {
        g.matJump[i] = matJump;
        g.smxJump[i] = smxJump;
        g.blockJump[i] = blockJump;
        // Each stride is stored before it is multiplied for the next axis. After the last axis the
        // products are the total byte sizes, so checking them also bounds every offset inside the
        // arrays.
        if (!mulOk(matJump, g.matSize[i], &matJump) || !mulOk(smxJump, g.smxEdge[i], &smxJump) ||
            !mulOk(blockJump, g.smxBlocks[i], &blockJump))
            return SMX_TOO_LARGE;
    }
    g.matBytes = matJump;
    g.smxBytes = blockJump;
    return SMX_OK;
}

// Adds, per axis, the whole blocks skipped and the points skipped inside the block. For 4 by 4
// points, edges of 2 and 4-byte words, point (3, 2) gives 16 for one block plus 8 for one row, so
// 24.
int64_t getSMXLoc(const SmxGeometry &g, const int64_t *loc) {
    int64_t offset = 0;
    for (int i = 0; i < g.dimCount; i++)
        offset += ((loc[i] - 1) / g.smxEdge[i]) * g.blockJump[i] + ((loc[i] - 1) % g.smxEdge[i]) * g.smxJump[i];
    return offset;
}

int64_t getMatLoc(const SmxGeometry &g, const int64_t *loc) {
    int64_t offset = 0;
    for (int i = 0; i < g.dimCount; i++) offset += (loc[i] - 1) * g.matJump[i];
    return offset;
}

int smx2matrix(const char *smx, char *mat, const int *matSize, const int *matX1, const int *matXN, const int *smxSize,
               const int *smxX1, const int *smxXN, const int *smxEdge, int wordSize, int dimCount) {
    return copy(Direction::ToMatrix, smx, mat, matSize, matX1, matXN, smxSize, smxX1, smxXN, smxEdge, wordSize,
                dimCount);
}

int matrix2smx(const char *mat, char *smx, const int *matSize, const int *matX1, const int *matXN, const int *smxSize,
               const int *smxX1, const int *smxXN, const int *smxEdge, int wordSize, int dimCount) {
    return copy(Direction::ToSmx, mat, smx, matSize, matX1, matXN, smxSize, smxX1, smxXN, smxEdge, wordSize, dimCount);
}

}  // namespace vl
