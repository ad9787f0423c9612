/*
 * Cuts a float matrix into blocks and stores rows in a file through a slot cache. SetBlockSize
 * picks the geometry, open_file has DimDataset derive offsets and masks before the header and zero
 * blocks go out, and nvSetup prepares the shifts for nvWrite, so the calls must come in that
 * order. nvWrite finds a block in blockTable or has RWBlk read it; RWBlk gets its slot from
 * takeSlot, which calls RWBlk back to save an evicted block. Closing does not save cached blocks,
 * so nvWriteBuffers has to run first.
 */
#include "nvblock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace vl {

namespace {

constexpr int TARGET_POINTS = 4096;

int roundLog2(double value) { return static_cast<int>(std::floor(std::log2(value) + 0.5)); }

// Gives the next power of two, so 300 becomes 512, and counts an empty dimension as one point.
// SetBlockSize checks the size limit first, which keeps the doubling within an int.
int paddedSizeOf(int size) {
    if (size <= 0) return 1;
    if (size <= 2) return size;
    int padded = 4;
    while (padded < size) padded *= 2;
    return padded;
}

void putInt(unsigned char *at, int32_t value) { std::memcpy(at, &value, 4); }
void putFloat(unsigned char *at, float value) { std::memcpy(at, &value, 4); }

bool seekTo(std::FILE *file, int64_t position) { return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0; }

int64_t gridBlockCount(const DATASET &ds) {
    int64_t count = 1;
    for (int d = 0; d < ds.nDim; d++) count *= ds.gridBlocks[d];
    return count;
}

}  // namespace

DATASET::~DATASET() {
    if (file) std::fclose(file);
}

std::unique_ptr<DATASET> Make_Dataset(const char *dirName, const char *fileName) {
    if (!dirName || !fileName || std::strlen(dirName) > 127 || std::strlen(fileName) > 127) return nullptr;
    std::unique_ptr<DATASET> ds(new (std::nothrow) DATASET);
    if (!ds) return nullptr;
    std::strcpy(ds->dirName, dirName);
    std::strcpy(ds->fileName, fileName);
    return ds;
}

// Starts from one power-of-two block count for all dimensions and corrects it twice towards 4096
// points a block. For 512 x 256, g is 32, its square root truncates to 5 and nb becomes 4; blocks
// of 128 x 64 hold 8192 points, so X goes to 8 blocks and the second pass finds 64 x 64 = 4096.
int SetBlockSize(DATASET &ds) {
    const int n = ds.nDim < 1 ? 1 : (ds.nDim > 4 ? 4 : ds.nDim);
    int64_t points = 1;
    for (int d = 0; d < n; d++) {
        if (ds.size[d] > NV_MAX_DIM_SIZE) {
            std::fprintf(stderr, "Dimension size too large !!! \n");
            return 1;
        }
        ds.paddedSize[d] = paddedSizeOf(ds.size[d]);
        points *= ds.paddedSize[d];
    }
    // Blocks of about 4096 points cannot make a grid of more than 2^24
    // blocks out of more points than this; refusing here keeps the target
    // grid a 32-bit count.
    if (points / TARGET_POINTS > 16 * NV_MAX_GRID_BLOCKS) {
        std::fprintf(stderr, "File too large !!! \n");
        return 1;
    }

    const int g = static_cast<int>(points / TARGET_POINTS);
    int nb = 1;
    if (g > 0) {
        const int e = static_cast<int>(std::exp(std::log(static_cast<double>(g)) / n));
        if (e > 0) nb = std::max(1, static_cast<int>(std::lround(std::pow(2.0, roundLog2(e)))));
    }
    int blocks[4];
    for (int d = 0; d < n; d++) blocks[d] = nb;

    // Both indices are picked before a count changes, and ties go to the lower dimension. When
    // they name the same one, setting 2 and halving cancel out: 32 x 32 points start at 1 x 1
    // blocks, X drops to 0, becomes 2 and returns to 1.
    for (int pass = 0; pass < 2; pass++) {
        int64_t q = 1;
        int largest = 0, smallest = 0;
        for (int d = 0; d < n; d++) {
            q *= ds.paddedSize[d] / blocks[d];
            if (blocks[d] > blocks[largest]) largest = d;
            if (blocks[d] < blocks[smallest]) smallest = d;
        }
        if (q > TARGET_POINTS)
            blocks[largest] *= 2;
        else if (q < TARGET_POINTS)
            blocks[largest] /= 2;
        if (blocks[smallest] <= 1) {
            blocks[smallest] = 2;
            blocks[largest] /= 2;
        }
        // A block count of 0, or one above the padded size, would leave a
        // block of no points: such a dimension keeps whole blocks.
        for (int d = 0; d < n; d++) blocks[d] = std::clamp(blocks[d], 1, ds.paddedSize[d]);
    }
    int64_t grid = 1;
    for (int d = 0; d < n; d++) {
        ds.blockSize[d] = ds.paddedSize[d] / blocks[d];
        grid *= blocks[d];
    }
    if (grid > NV_MAX_GRID_BLOCKS) {
        std::fprintf(stderr, "File too large !!! \n");
        return 1;
    }
    return 0;
}

// Numbers the blocks twice: file offsets count the blocks the real sizes need, grid offsets the
// padded grid. With 300 x 300 points in 64 x 64 blocks there are 5 file and 8 grid blocks per
// dimension, so a step in Y is 5 blocks in the file and 8 in the grid.
int DimDataset(DATASET &ds) {
    int64_t elements = 1, fileOffset = 1, gridOffset = 1, pointProduct = 1;
    for (int d = 0; d < ds.nDim; d++) {
        const int bs = ds.blockSize[d];
        ds.fileBlocks[d] = (ds.size[d] + bs - 1) / bs;
        if (ds.fileBlocks[d] < 1) ds.fileBlocks[d] = 1;
        ds.gridBlocks[d] = ds.paddedSize[d] / bs;
        ds.blockMask[d] = bs - 1;
        ds.fileBlockOffset[d] = static_cast<int>(fileOffset);
        ds.gridBlockOffset[d] = static_cast<int>(gridOffset);
        // From Y on this is a shift count, log2 of the block's points in the lower dimensions: 6
        // for Y after 64 X points. nvWrite does not use the X entry.
        ds.pointOffset[d] = d == 0 ? 1 : roundLog2(static_cast<double>(pointProduct));
        fileOffset *= ds.fileBlocks[d];
        gridOffset *= ds.gridBlocks[d];
        pointProduct *= bs;
        elements *= bs;
    }
    ds.blockElements = static_cast<int>(elements);
    ds.blockTable.assign(static_cast<size_t>(gridBlockCount(ds)), -1);
    return 0;
}

// Sets the header sizes that RWBlk and nvWrite need to place data, so it runs before either.
int HeaderWriteNV(DATASET &ds) {
    ds.fileHeaderSize = NV_HEADER_BYTES;
    ds.blockHeaderSize = 0;
    std::printf("Header size %d\n", ds.fileHeaderSize);
    unsigned char fhead[NV_HEADER_BYTES] = {};
    putInt(fhead + 0, NV_MAGIC);
    putInt(fhead + 12, ds.fileHeaderSize);
    putInt(fhead + 16, ds.blockHeaderSize);
    putInt(fhead + 20, ds.blockElements);
    putInt(fhead + 24, ds.nDim);
    for (int d = 0; d < ds.nDim; d++) {
        unsigned char *rec = fhead + 1024 + 128 * d;
        putInt(rec + 0, ds.size[d]);
        putInt(rec + 4, ds.blockSize[d]);
        putInt(rec + 8, ds.gridBlocks[d]);
        putInt(rec + 12, ds.gridBlockOffset[d]);
        putInt(rec + 16, ds.blockMask[d]);
        putInt(rec + 20, ds.pointOffset[d]);
        putFloat(rec + 24, ds.sf[d]);
        putFloat(rec + 28, ds.sw[d]);
        putFloat(rec + 32, ds.refPoint[d]);
        putFloat(rec + 36, ds.ref[d]);
        putInt(rec + 40, ds.refUnits[d]);
        std::memcpy(rec + 52, ds.label[d], 15);
    }
    if (std::fwrite(fhead, 1, sizeof fhead, ds.file) != sizeof fhead) {
        std::fprintf(stderr, "Could not write header\n");
        return 1;
    }
    return 0;
}

int DatasetDumpPar(const DATASET &ds) {
    std::fprintf(stderr, "%d %d %d\n", ds.fileHeaderSize, ds.blockHeaderSize, ds.nDim);
    for (int d = 0; d < ds.nDim; d++) {
        std::fprintf(stderr, "%5d %5d %3d %3d %3d %4d", ds.size[d], ds.paddedSize[d], ds.blockSize[d], ds.fileBlocks[d],
                     ds.gridBlocks[d], ds.fileBlockOffset[d]);
        std::fprintf(stderr, " %4d %3d", ds.blockMask[d], ds.pointOffset[d]);
        std::fprintf(stderr, "%7.2f %8.2f %7.2f %7.2f %s \n", ds.sf[d], ds.sw[d], ds.ref[d], ds.refPoint[d],
                     ds.label[d]);
    }
    return 0;
}

// Continues from the stream position HeaderWriteNV left. Each block has to exist at full length,
// because RWBlk reads a block before its first change and treats a short read as failure.
int WriteEmptyFile(DATASET &ds) {
    int64_t count = 1;
    for (int d = 0; d < ds.nDim; d++) count *= ds.fileBlocks[d];
    std::vector<float> zeros;
    try {
        zeros.assign(static_cast<size_t>(ds.blockElements), 0.0f);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "Error allocating memory for buffer\n");
        return 1;
    }
    for (int64_t b = 0; b < count; b++) {
        if (std::fwrite(zeros.data(), sizeof(float), zeros.size(), ds.file) != zeros.size()) {
            std::fprintf(stderr, "Could not write block %d\n", static_cast<int>(b));
            return 1;
        }
    }
    if (std::fflush(ds.file) != 0) {
        std::fprintf(stderr, "Could not write block %d\n", static_cast<int>(count - 1));
        return 1;
    }
    return 0;
}

int open_file(DATASET &ds) {
    if (ds.isOpen == 1) {
        ds.status = 1;
        return 1;
    }
    // An absolute output name is honoured as it stands.
    const std::string path =
        ds.fileName[0] == '/' ? std::string(ds.fileName) : std::string(ds.dirName) + "/" + ds.fileName;
    // Two names of 127 characters and the slash make 255, so names that Make_Dataset accepted can
    // still be refused here.
    if (path.size() > 254) {
        std::fprintf(stderr, "Could not open file %s (name longer than 254 characters) \n", path.c_str());
        ds.status = -1;
        return 1;
    }
    ds.file = std::fopen(path.c_str(), "w+");
    if (!ds.file) {
        std::fprintf(stderr, "Could not open file %s \n", path.c_str());
        ds.status = -1;
        return 1;
    }
    ds.isOpen = 1;
    DimDataset(ds);
    // The comma expression records the failure and returns 1; the stream stays open until
    // nvCloseFile or the destructor.
    if (HeaderWriteNV(ds)) return ds.status = -1, 1;
    DatasetDumpPar(ds);
    if (WriteEmptyFile(ds)) return ds.status = -1, 1;
    return 0;
}

// Needs the block sizes and grid offsets from DimDataset, since zero has no logarithm. Slots start
// without memory; with 4096-point blocks a full default cache takes 4096 * 4096 * 4 bytes, 64 MiB.
int nvSetup(DATASET &ds) {
    if (ds.nDim < 2 || ds.nDim > 4) return 0;
    for (int d = 0; d < ds.nDim; d++) {
        ds.msize[d] = roundLog2(ds.blockSize[d]);
        ds.offb[d] = roundLog2(ds.gridBlockOffset[d]);
    }
    ds.cache.assign(static_cast<size_t>(ds.cacheSlots), DATASET::Slot{});
    ds.nextSlot = 0;
    return 0;
}

namespace {
// Declared ahead because RWBlk and takeSlot call each other. The recursion stops after one level:
// the write branch of RWBlk takes no slot.
int takeSlot(int count, DATASET &ds, int64_t gridIndex);
}  // namespace

float *RWBlk(DATASET &ds, int64_t gridIndex, int write) {
    if (gridIndex < 0 || gridIndex >= static_cast<int64_t>(ds.blockTable.size())) {
        std::fprintf(stderr, "Invalid block %ld\n", static_cast<long>(gridIndex));
        return nullptr;
    }
    // Splits the grid index into block coordinates, highest dimension first, and rebuilds it with
    // the file offsets. With 8 grid and 5 file blocks in X, index 19 is Y 2, X 3 and becomes file
    // block 2 * 5 + 3 = 13, at byte 2048 + 13 * 16384 = 215040 for 4096-point blocks.
    int64_t rest = gridIndex, fileBlock = 0;
    for (int d = ds.nDim - 1; d >= 0; d--) {
        fileBlock += rest / ds.gridBlockOffset[d] * ds.fileBlockOffset[d];
        rest %= ds.gridBlockOffset[d];
    }
    const int64_t position =
        ds.fileHeaderSize + (fileBlock + 1) * ds.blockHeaderSize + fileBlock * ds.blockElements * int64_t{4};
    const size_t n = static_cast<size_t>(ds.blockElements);

    if (write) {
        const int slot = ds.blockTable[static_cast<size_t>(gridIndex)];
        if (slot < 0) return nullptr;
        float *data = ds.cache[static_cast<size_t>(slot)].data.data();
        if (!seekTo(ds.file, position)) {
            std::fprintf(stderr, "Error Seeking block %ld offset %ld blkelems %d\n", static_cast<long>(fileBlock),
                         static_cast<long>(position), ds.blockElements);
            return nullptr;
        }
        if (std::fwrite(data, sizeof(float), n, ds.file) != n) {
            std::fprintf(stderr, "Error writing data to block %ld\n", static_cast<long>(fileBlock));
            return nullptr;
        }
        return data;
    }

    // Comes before the seek, because writing back the evicted block moves the file position.
    const int index = takeSlot(ds.blockElements, ds, gridIndex);
    if (index < 0) return nullptr;
    DATASET::Slot &slot = ds.cache[static_cast<size_t>(index)];
    float *data = slot.data.data();
    // Needed even at the right position: a C update stream may not go from writing to reading
    // without repositioning or a flush.
    if (!seekTo(ds.file, position)) {
        std::fprintf(stderr, "Error Seeking block %ld offset %ld blkelems %d\n", static_cast<long>(fileBlock),
                     static_cast<long>(position), ds.blockElements);
        slot.gridIndex = -1;
        return nullptr;
    }
    if (std::fread(data, sizeof(float), n, ds.file) != n) {
        std::fprintf(stderr, "Error reading data from block %ld\n", static_cast<long>(fileBlock));
        // The slot holds no block: nothing of it may reach the file.
        slot.gridIndex = -1;
        return nullptr;
    }
    // Entered only after a full read, so nvWrite cannot find a block whose contents never arrived.
    ds.blockTable[static_cast<size_t>(gridIndex)] = index;
    return data;
}

namespace {

// The slot taken for a block, or -1 after a message.
int takeSlot(int count, DATASET &ds, int64_t gridIndex) {
    if (gridIndex >= NV_MAX_GRID_BLOCKS) {
        std::fprintf(stderr, "File too large !!! \n");
        return -1;
    }
    if (gridIndex < 0) {
        std::fprintf(stderr, "Invalid Block # %ld !!! \n", static_cast<long>(gridIndex));
        return -1;
    }
    if (ds.cache.empty()) ds.cache.assign(static_cast<size_t>(ds.cacheSlots), DATASET::Slot{});
    const int index = ds.nextSlot;
    DATASET::Slot &slot = ds.cache[static_cast<size_t>(index)];
    if (slot.gridIndex >= 0) {
        // The block leaves the cache only once it is in the file.
        if (!RWBlk(ds, slot.gridIndex, 1)) return -1;
        // Cleared only after the write-back, since the write branch of RWBlk finds the slot
        // through this entry.
        ds.blockTable[static_cast<size_t>(slot.gridIndex)] = -1;
        slot.gridIndex = -1;
    }
    // The slot is already marked free, so a failed allocation leaves no table entry pointing at it
    // and nextSlot stays put.
    try {
        slot.data.assign(static_cast<size_t>(count), 0.0f);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "Error allocating memory for buffer\n");
        return -1;
    }
    slot.gridIndex = gridIndex;
    ds.nextSlot = (index + 1) % ds.cacheSlots;
    return index;
}

}  // namespace

float *getbuff(int count, DATASET &ds, int64_t gridIndex) {
    const int index = takeSlot(count, ds, gridIndex);
    return index < 0 ? nullptr : ds.cache[static_cast<size_t>(index)].data.data();
}

// Discards without writing back, so call nvWriteBuffers first to keep changes. Clearing the table
// entries makes the next access read the file again.
int zerobuff(DATASET &ds) {
    for (DATASET::Slot &slot : ds.cache) {
        if (slot.gridIndex >= 0 && slot.gridIndex < static_cast<int64_t>(ds.blockTable.size()))
            ds.blockTable[static_cast<size_t>(slot.gridIndex)] = -1;
        slot.data.clear();
        slot.data.shrink_to_fit();
        slot.gridIndex = -1;
    }
    ds.nextSlot = 0;
    return 0;
}

// Expects rows packed at size[0] floats each. A failure part-way leaves what was already stored in
// the cache. One-dimensional data ignore the row arguments.
int nvWrite(DATASET &ds, const float *rows, int, int firstY, int z, int a, int rowCount) {
    if (ds.nDim == 1) {
        if (!seekTo(ds.file, ds.fileHeaderSize)) {
            std::fprintf(stderr, "NV Error Seeking to Offset %ld\n", static_cast<long>(ds.fileHeaderSize));
            return 1;
        }
        const size_t n = static_cast<size_t>(ds.size[0]);
        if (std::fwrite(rows, sizeof(float), n, ds.file) != n) {
            std::fprintf(stderr, "NV Error Writing %d 1D Data Points.\n", ds.size[0]);
            return 1;
        }
        return 0;
    }
    if (ds.nDim < 2 || ds.nDim > 4) return 0;
    // Points outside the sizes have no block in the file.
    const bool inside = firstY >= 0 && rowCount >= 0 && firstY + rowCount <= ds.size[1] &&
                        (ds.nDim < 3 || (z >= 0 && z < ds.size[2])) && (ds.nDim < 4 || (a >= 0 && a < ds.size[3]));
    if (!inside) {
        std::fprintf(stderr, "NV Error: rows %d to %d of plane %d %d lie outside the data.\n", firstY,
                     firstY + rowCount - 1, z, a);
        return 1;
    }
    const int nx = ds.size[0];
    const int blockX = ds.blockSize[0];
    for (int r = 0; r < rowCount; r++) {
        const int y = firstY + r;
        const float *row = rows + static_cast<int64_t>(r) * nx;
        // High bits of a coordinate pick the grid block, low bits the place inside it. With
        // 64-point blocks on an 8 x 8 grid, y = 130 gives base (130 >> 6) << 3 = 16 and offset
        // (130 & 63) << 6 = 128; x = 200 then lands in block 19 at element 8 + 128 = 136.
        int64_t base = (static_cast<int64_t>(y) >> ds.msize[1]) << ds.offb[1];
        int64_t offset = static_cast<int64_t>(y & ds.blockMask[1]) << ds.pointOffset[1];
        if (ds.nDim >= 3) {
            base += (static_cast<int64_t>(z) >> ds.msize[2]) << ds.offb[2];
            offset += static_cast<int64_t>(z & ds.blockMask[2]) << ds.pointOffset[2];
        }
        if (ds.nDim >= 4) {
            base += (static_cast<int64_t>(a) >> ds.msize[3]) << ds.offb[3];
            offset += static_cast<int64_t>(a & ds.blockMask[3]) << ds.pointOffset[3];
        }
        // One block at a time along the row: the run of X points it holds.
        for (int x0 = 0; x0 < nx; x0 += blockX) {
            const int64_t gridIndex = base + (x0 >> ds.msize[0]);
            const int slot = ds.blockTable[static_cast<size_t>(gridIndex)];
            float *block = slot >= 0 ? ds.cache[static_cast<size_t>(slot)].data.data() : RWBlk(ds, gridIndex, 0);
            if (!block) return 1;
            // The last run stops at the real width: for 300 points in 64-point blocks it covers
            // 256 to 299, and the padding stays untouched.
            const int end = std::min(nx, x0 + blockX);
            for (int x = x0; x < end; x++) block[(x & ds.blockMask[0]) + offset] = row[x];
        }
    }
    return 0;
}

int nvWriteBuffers(DATASET &ds) {
    if (ds.nDim < 2) return 0;
    int status = 0;
    // Nothing records which blocks changed, so each loaded block is rewritten. The loop carries on
    // past a failure to save the others, and the blocks stay cached.
    for (const DATASET::Slot &slot : ds.cache)
        if (slot.gridIndex >= 0 && !slot.data.empty() && !RWBlk(ds, slot.gridIndex, 1)) status = 1;
    if (ds.file && std::fflush(ds.file) != 0) {
        std::fprintf(stderr, "Error writing data to file %s\n", ds.fileName);
        status = 1;
    }
    return status;
}

int nvCloseFile(DATASET &ds) {
    if (!ds.file) return 0;
    const int status = std::fclose(ds.file) == 0 ? 0 : 1;
    // Cleared even when fclose fails, because the stream is gone either way and the destructor
    // would close it again.
    ds.file = nullptr;
    ds.isOpen = 0;
    if (status) std::fprintf(stderr, "Error closing file %s\n", ds.fileName);
    return status;
}

}  // namespace vl
