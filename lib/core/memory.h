// Tallied memory: every block is taken under a tag and a count and given back
// with the byte count it was taken with, so that the process keeps running
// totals (and, when the trace is on, one line per allocation and release).
#pragma once

#include <cstdint>

namespace vl {

// Trace switch and reports.
int setAlloc(int on);
int getMemUsed(long *inUse, long *reused);
int showAlloc();
int ShowCurrentAlloc64(const char *kind, const char *tag, const void *block, int64_t bytes);

// The live block of the tally that holds an address (its first byte up to,
// not including, its end; a block of no bytes holds its own address only):
// where it starts, its size, and the bytes from the address to its end.
// Blocks are known from their allocation until their release through this
// layer; false for any other address.
struct TallyBlock {
    const void *start = nullptr;
    int64_t bytes = 0;
    int64_t bytesLeft = 0;
};
bool tallyBlockOf(const void *address, TallyBlock *found);

// Allocators: (tag, element count) -> new block, or nullptr after a message.
float *fltMalloc64(const char *tag, int64_t count);
int *intMalloc64(const char *tag, int64_t count);
int64_t *n64Malloc(const char *tag, int64_t count);
double *dFltMalloc64(const char *tag, int64_t count);
int64_t *dIntMalloc64(const char *tag, int64_t count);
char *charMalloc64(const char *tag, int64_t count);
void *voidMalloc64(const char *tag, int64_t count);
void *voidMallocNull64(const char *tag, int64_t count);
char *strDup(const char *text);
char *strDup2(const char *tag, const char *text);
// The first `length` characters of a text (none of them a terminator; the
// text need not end there), copied as strDup2 copies a whole one and given
// back with strFree.
char *strDupN(const char *tag, const char *text, int64_t length);

// A zeroed block for large work memory that is walked across rather than
// along (a transpose's plane): from a few megabytes on it lies on huge pages
// where the system offers them, so that a strided walk does not miss the
// address cache at every step. Given back only with unAllocLarge64.
void *voidMallocLarge64(const char *tag, int64_t bytes);
void unAllocLarge64(const char *tag, void *block, int64_t bytes);

// Releases: the byte count is the one the block was allocated with.
void unAlloc64(const char *tag, void *block, int64_t bytes);
void unAllocS64(const char *tag, void *block, int64_t bytes);
int strFree(char *text);
int freeStrList(char **list, int n);

// Re-allocators: (tag, old block or nullptr, new count, old count).
int *intReMalloc64(const char *tag, int *old, int64_t newCount, int64_t oldCount);
float *fltReMalloc64(const char *tag, float *old, int64_t newCount, int64_t oldCount);
char *charReMalloc64(const char *tag, char *old, int64_t newCount, int64_t oldCount);
void *voidReMalloc64(const char *tag, void *old, int64_t newCount, int64_t oldCount);

// Matrices (one data block plus row pointers) and row-pointer arrays over a
// caller's block; pointer arrays are tallied under "mat2ptr".
float **MatMalloc64(const char *tag, int64_t rowLength, int64_t rows);
double **MatMallocD64(const char *tag, int64_t rowLength, int64_t rows);
float **Mat2Ptr64(float *block, int64_t step, int64_t rows);
double **Mat2PtrD64(double *block, int64_t step, int64_t rows);
float **Mat2PtrZ64(float *block, int64_t step, int64_t firstColumn, int64_t firstRow, int64_t lastRow);
float ***Mat2Ptr3D64(float *block, int64_t step, int64_t rows, int64_t planes);
float ****Mat2Ptr4D64(float *block, int64_t step, int64_t rows, int64_t planes, int64_t cubes);

int MatFree64(float **matrix, int64_t rowLength, int64_t rows);
int MatFreeD64(double **matrix, int64_t rowLength, int64_t rows);
int MatPtrFree3D64(float ***planeArray, int64_t step, int64_t rows, int64_t planes);
int MatPtrFree4D64(float ****cubeArray, int64_t step, int64_t rows, int64_t planes, int64_t cubes);

// An owned block from the tallied allocator, given back when its owner goes
// (scope end, a state record's destruction, a move-assignment). Work buffers
// of modules, engines and tools hold their memory this way, so that no code
// path recomputes a byte count to free a block.
template <typename T>
class TalliedBuffer {
public:
    TalliedBuffer() = default;
    TalliedBuffer(const char *tag, int64_t count) { allocate(tag, count); }
    ~TalliedBuffer() { release(); }
    TalliedBuffer(const TalliedBuffer &) = delete;
    TalliedBuffer &operator=(const TalliedBuffer &) = delete;
    TalliedBuffer(TalliedBuffer &&other) noexcept { take(other); }
    TalliedBuffer &operator=(TalliedBuffer &&other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }

    // Takes `count` zeroed elements under `tag`; false when memory is short
    // (the allocator has printed its message).
    bool allocate(const char *tag, int64_t count) { return take(tag, count, false); }

    // The same as a large block (voidMallocLarge64).
    bool allocateLarge(const char *tag, int64_t count) { return take(tag, count, true); }

    void release() {
        if (data_ && large_)
            unAllocLarge64(tag_, data_, count_ * static_cast<int64_t>(sizeof(T)));
        else if (data_)
            unAlloc64(tag_, data_, count_ * static_cast<int64_t>(sizeof(T)));
        data_ = nullptr;
        count_ = 0;
    }

    // Gives the block up without freeing it: the caller owns it from now on
    // and frees it with unAlloc64 under the same tag and byte count.
    T *detach() {
        T *block = data_;
        data_ = nullptr;
        count_ = 0;
        return block;
    }

    T *get() const { return data_; }
    int64_t size() const { return count_; }
    const char *tag() const { return tag_; }
    T &operator[](int64_t i) const { return data_[i]; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    bool take(const char *tag, int64_t count, bool large) {
        release();
        tag_ = tag;
        large_ = large;
        count_ = count > 0 ? count : 1;
        const int64_t bytes = count_ * static_cast<int64_t>(sizeof(T));
        data_ = static_cast<T *>(large ? voidMallocLarge64(tag_, bytes) : voidMallocNull64(tag_, bytes));
        if (!data_) count_ = 0;
        return data_ != nullptr;
    }

    void take(TalliedBuffer &other) {
        tag_ = other.tag_;
        data_ = other.data_;
        count_ = other.count_;
        large_ = other.large_;
        other.data_ = nullptr;
        other.count_ = 0;
    }

    const char *tag_ = "";
    T *data_ = nullptr;
    int64_t count_ = 0;
    bool large_ = false;
};

}  // namespace vl
