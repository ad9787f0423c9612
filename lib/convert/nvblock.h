// The NMRView block file writer. An NMRView file is a 2048-byte header and
// then the data cut into equal rectangular blocks (4096 points whenever the
// sizes allow), X fastest inside a block and block after block in the file;
// every word is in this machine's byte order. One-dimensional data follow the
// header unblocked.
//
// Points reach the file through a round-robin cache of blocks: a block is
// read from the file on its first touch, filled in memory and written back
// when its slot is taken for another block or when the caller flushes. In
// memory the blocks lie on a power-of-two grid, so that shifts and masks
// address a point; the file holds only the blocks the real sizes need.
//
// Every operation reports its failure and returns it; none ends the
// process. A block that could not be read is never written through, and a
// block whose write-back fails fails the call that evicted or flushed it.
//
//   std::unique_ptr<DATASET> ds = Make_Dataset(".", "out.nv");
//   ds->nDim = 2; ds->size[0] = 512; ds->size[1] = 256; ...
//   SetBlockSize(*ds); open_file(*ds); nvSetup(*ds);
//   nvWrite(*ds, rows, 0, firstRow, z, a, rowCount) ...
//   nvWriteBuffers(*ds); nvCloseFile(*ds);
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace vl {

constexpr int NV_HEADER_BYTES = 2048;
constexpr int NV_MAGIC = 0x3418abcd;
constexpr int NV_MAX_DIM_SIZE = 524288;
constexpr int64_t NV_MAX_GRID_BLOCKS = 16777216;
constexpr int NV_CACHE_SLOTS = 4096;

// One output file: its sizes and axis values, its block geometry, the open
// stream and the cache of blocks on their way to it.
struct DATASET {
    char fileName[128] = "";
    char dirName[128] = "";
    int nDim = 0;

    int size[4] = {};
    int paddedSize[4] = {};
    int blockSize[4] = {};
    int fileBlocks[4] = {};
    int gridBlocks[4] = {};
    int fileBlockOffset[4] = {};
    int gridBlockOffset[4] = {};
    int blockMask[4] = {};
    int pointOffset[4] = {};

    float sf[4] = {600.0f, 600.0f, 600.0f, 600.0f};
    float sw[4] = {7000.0f, 7000.0f, 7000.0f, 7000.0f};
    float refPoint[4] = {-99000.0f, -99000.0f, -99000.0f, -99000.0f};
    float ref[4] = {4.73f, 4.73f, 4.73f, 4.73f};
    int refUnits[4] = {3, 3, 3, 3};
    char label[4][16] = {};

    int blockElements = 0;
    int fileHeaderSize = 0;
    int blockHeaderSize = 0;
    int isOpen = 0;
    std::FILE *file = nullptr;
    int status = 0;  // 1: opening refused (already open); -1: opening failed

    // Block addressing: log2 of the block sizes and of the grid block
    // offsets, set by nvSetup.
    int msize[4] = {};
    int offb[4] = {};

    // The cache. blockTable holds, per grid block, the slot of its cached
    // copy or -1. Slots are taken in turn; `cacheSlots` stays at its default
    // outside tests of the eviction path.
    struct Slot {
        std::vector<float> data;
        int64_t gridIndex = -1;
    };
    std::vector<int> blockTable;
    std::vector<Slot> cache;
    int cacheSlots = NV_CACHE_SLOTS;
    int nextSlot = 0;

    ~DATASET();
};

// A new dataset with the default axis values, or nullptr when a name does not
// fit its field (127 characters).
std::unique_ptr<DATASET> Make_Dataset(const char *dirName, const char *fileName);

// Chooses the padded sizes and block sizes; 0, or 1 after a message when a
// dimension is larger than the format's limit or the grid would be too large.
int SetBlockSize(DATASET &ds);

// Creates (or empties) the file, writes the header and the zero blocks;
// 0, or 1 with `status` set.
int open_file(DATASET &ds);

int DimDataset(DATASET &ds);
int HeaderWriteNV(DATASET &ds);
int DatasetDumpPar(const DATASET &ds);
int WriteEmptyFile(DATASET &ds);

int nvSetup(DATASET &ds);

// Stores `rowCount` X rows from `rows` as rows firstY.. of plane (z, a);
// 0, or 1 after a message (a block that could not be read or evicted).
int nvWrite(DATASET &ds, const float *rows, int spare, int firstY, int z, int a, int rowCount);

// Writes every cached block back; 0, or 1 when any write failed.
int nvWriteBuffers(DATASET &ds);

// Closes the file; 0, or 1 when the close failed (data not on disk).
int nvCloseFile(DATASET &ds);

// The cached copy of a block: read from the file into a slot (write = 0),
// or written back from its slot (write != 0); nullptr after a message.
float *RWBlk(DATASET &ds, int64_t gridIndex, int write);

// Takes the next cache slot for a block, writing back the block it held;
// nullptr after a message.
float *getbuff(int count, DATASET &ds, int64_t gridIndex);

// Empties every cache slot; 0.
int zerobuff(DATASET &ds);

}  // namespace vl
