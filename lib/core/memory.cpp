#include "core/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include <sys/mman.h>

namespace vl {

namespace {

int64_t bytesUsed = 0;
int64_t bytesReused = 0;
int verboseAlloc = 0;

constexpr int64_t ptrBytes = sizeof(void *);
const char *const ptrTag = "mat2ptr";

void failureLine() { std::fputs("Memory allocation failure.\n", stderr); }

// Every live block by its start, with its size in bytes: the tally can tell
// a caller whether an address lies inside memory that it handed out. Owners
// that are themselves static may give their blocks back after the list has
// gone at the process's end; from then on nothing is recorded.
//
// Most blocks start above the blocks recorded before them, but for a few
// large ones the system maps on their own (the allocator takes fresh memory
// upwards), or where a block given back started: those go into an array in
// the order of their starts, and a released one is only marked there, so
// that neither costs an allocation of its own. The few others are kept in a
// tree beside it. Marked entries are dropped, and the tree merged into the
// array, once they make up half of it.
class BlockList {
    struct Block {
        uintptr_t start;
        int64_t bytes;
    };

    // A growing array of blocks in memory mapped for it alone, grown by
    // remapping: it never leaves holes among the blocks of the ordinary
    // allocator (which fresh blocks would fill below the array's end), and
    // a grown array is not copied.
    class BlockArray {
    public:
        BlockArray() = default;
        BlockArray(const BlockArray &) = delete;
        BlockArray &operator=(const BlockArray &) = delete;
        ~BlockArray() {
            if (data_) munmap(data_, capacity_ * sizeof(Block));
        }

        size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        Block *begin() const { return data_; }
        Block *end() const { return data_ + size_; }
        Block &operator[](size_t i) const { return data_[i]; }
        Block &back() const { return data_[size_ - 1]; }

        // Room for n blocks; false when memory is short.
        bool reserve(size_t n) {
            if (n <= capacity_) return true;
            const size_t grown = std::max(n, capacity_ ? 2 * capacity_ : size_t{4096});
            void *moved = data_ ? mremap(data_, capacity_ * sizeof(Block), grown * sizeof(Block), MREMAP_MAYMOVE)
                                : mmap(nullptr, grown * sizeof(Block), PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (moved == MAP_FAILED) return false;
            data_ = static_cast<Block *>(moved);
            capacity_ = grown;
            return true;
        }
        bool insert(size_t i, Block b) {
            if (!reserve(size_ + 1)) return false;
            std::memmove(begin() + i + 1, begin() + i, (size_ - i) * sizeof(Block));
            data_[i] = b;
            ++size_;
            return true;
        }
        void setSize(size_t n) { size_ = n; }

    private:
        Block *data_ = nullptr;
        size_t size_ = 0, capacity_ = 0;
    };

public:
    void record(uintptr_t start, int64_t bytes) {
        size_t i = ordered_.size();
        const size_t limit = i > kNearEnd ? i - kNearEnd : 0;
        while (i > limit && ordered_[i - 1].start > start) --i;
        if (i > 0 && ordered_[i - 1].start == start) {
            revive(ordered_[i - 1], bytes);
            return;
        }
        if ((i == 0 || ordered_[i - 1].start < start) && ordered_.insert(i, Block{start, bytes})) return;
        if (Block *at = find(start); at != ordered_.end()) {
            revive(*at, bytes);
            return;
        }
        others_[start] = bytes;
        if (others_.size() > kTidyMin && others_.size() > ordered_.size() - released_) tidy();
    }

    void forget(uintptr_t start) {
        // Blocks are often given back in the order they were taken: the
        // entry after the last one released is tried first.
        Block *at = hint_ < ordered_.size() && ordered_[hint_].start == start ? &ordered_[hint_] : find(start);
        if (at != ordered_.end()) hint_ = static_cast<size_t>(at - ordered_.begin()) + 1;
        if (at != ordered_.end() && at->bytes != kReleased) {
            at->bytes = kReleased;
            if (++released_ > kTidyMin && 2 * released_ > ordered_.size()) tidy();
            return;
        }
        others_.erase(start);
    }

    // The live block with the greatest start at or below an address.
    bool below(uintptr_t address, uintptr_t &start, int64_t &bytes) const {
        bool found = false;
        auto at = std::upper_bound(ordered_.begin(), ordered_.end(), address,
                                   [](uintptr_t s, const Block &b) { return s < b.start; });
        while (at != ordered_.begin()) {
            --at;
            if (at->bytes == kReleased) continue;
            start = at->start;
            bytes = at->bytes;
            found = true;
            break;
        }
        auto next = others_.upper_bound(address);
        if (next != others_.begin() && (!found || std::prev(next)->first > start)) {
            start = std::prev(next)->first;
            bytes = std::prev(next)->second;
            found = true;
        }
        return found;
    }

private:
    static constexpr int64_t kReleased = -1;
    static constexpr size_t kTidyMin = 4096;
    static constexpr size_t kNearEnd = 64;

    // The entry of the array that starts at an address, live or marked.
    Block *find(uintptr_t start) {
        auto at = std::lower_bound(ordered_.begin(), ordered_.end(), start,
                                   [](const Block &b, uintptr_t s) { return b.start < s; });
        return at != ordered_.end() && at->start == start ? at : ordered_.end();
    }

    // A marked entry taken again by a new block at the same start.
    void revive(Block &b, int64_t bytes) {
        if (b.bytes == kReleased) --released_;
        b.bytes = bytes;
    }

    // Drops the marked entries and merges the tree in, in place: from the
    // back, so that no entry is overwritten before it has moved.
    void tidy() {
        size_t live = 0;
        for (const Block &b : ordered_)
            if (b.bytes != kReleased) ordered_[live++] = b;
        ordered_.setSize(live);
        released_ = 0;
        if (others_.empty() || !ordered_.reserve(live + others_.size())) return;
        size_t from = live, to = live + others_.size();
        ordered_.setSize(to);
        for (auto other = others_.rbegin(); other != others_.rend();) {
            if (from > 0 && ordered_[from - 1].start > other->first) {
                ordered_[--to] = ordered_[--from];
            } else {
                ordered_[--to] = Block{other->first, other->second};
                ++other;
            }
        }
        others_.clear();
    }

    BlockArray ordered_;
    size_t released_ = 0;
    size_t hint_ = 0;
    std::map<uintptr_t, int64_t> others_;
};

bool blockListGone = false;

struct BlockListOwner {
    BlockList list;
    ~BlockListOwner() { blockListGone = true; }
};

BlockList *liveBlocks() {
    static BlockListOwner owner;
    return blockListGone ? nullptr : &owner.list;
}

// Blocks go by their addresses: the memory itself is never looked at.
void recordBlock(uintptr_t block, int64_t bytes) {
    if (BlockList *blocks = liveBlocks(); block && blocks) blocks->record(block, bytes);
}

void forgetBlock(uintptr_t block) {
    if (BlockList *blocks = liveBlocks(); block && blocks) blocks->forget(block);
}

// The byte count of a request; negative or overflowing requests come back as
// -1 so that they fail without reaching malloc.
int64_t requestBytes(int64_t count, int64_t elementBytes) {
    int64_t bytes = 0;
    if (count < 0 || __builtin_mul_overflow(count, elementBytes, &bytes)) return -1;
    return bytes;
}

void traceAlloc(const char *kind, const char *tag, const void *block, int64_t bytes) {
    std::fprintf(stderr, "\n_MEM %s Name: %s Alloc: %p Add: %ld Now: %ld\n", kind, tag, block, static_cast<long>(bytes),
                 static_cast<long>(bytesUsed));
}

// Counts the bytes before asking the system, so that a refused request stays
// visible in the totals.
void *tallyAlloc(const char *kind, const char *tag, int64_t count, int64_t elementBytes, bool zeroFill = false) {
    const int64_t bytes = requestBytes(count, elementBytes);
    void *block = nullptr;
    if (bytes >= 0) {
        bytesUsed += bytes;
        // calloc leaves the fresh pages of a large block untouched (they
        // are zero already): memory that a header claims costs nothing until
        // data arrive to fill it.
        block = zeroFill ? std::calloc(static_cast<size_t>(bytes > 0 ? bytes : 1), 1)
                         : std::malloc(static_cast<size_t>(bytes));
    }
    recordBlock(reinterpret_cast<uintptr_t>(block), bytes);
    if (verboseAlloc) traceAlloc(kind, tag, block, bytes);
    if (!block) failureLine();
    return block;
}

void *tallyReAlloc(const char *kind, const char *tag, void *old, int64_t newCount, int64_t oldCount,
                   int64_t elementBytes) {
    const int64_t newBytes = requestBytes(newCount, elementBytes);
    const int64_t oldBytes = old ? requestBytes(oldCount, elementBytes) : 0;
    if (newBytes >= 0) bytesUsed += newBytes - oldBytes;
    bytesReused += oldBytes;
    if (verboseAlloc) std::fprintf(stderr, "\n_MEM %s Name: %s Free: %p", kind, tag, old);

    // realloc() to zero bytes would free the old block while reporting
    // failure; ask for one byte instead so the old block stays the caller's.
    void *block = nullptr;
    const auto oldBlock = reinterpret_cast<uintptr_t>(old);
    if (newBytes >= 0) {
        const size_t request = newBytes > 0 ? static_cast<size_t>(newBytes) : 1;
        block = old ? std::realloc(old, request) : std::malloc(request);
    }
    if (block) {
        forgetBlock(oldBlock);
        recordBlock(reinterpret_cast<uintptr_t>(block), newBytes);
    }
    if (verboseAlloc)
        std::fprintf(stderr, " Alloc: %p Add: %ld Delete: %ld Now: %ld\n", block, static_cast<long>(newBytes),
                     static_cast<long>(oldBytes), static_cast<long>(bytesUsed));
    if (!block) failureLine();
    return block;
}

void untally(const char *tag, const void *block, int64_t bytes) {
    if (block) bytesUsed -= bytes;
    forgetBlock(reinterpret_cast<uintptr_t>(block));
    if (verboseAlloc)
        std::fprintf(stderr, "\n_MEM %s Name: %s Free: %p Delete: %ld Now: %ld Reused: %ld\n",
                     block ? "DEALLOC" : "NOOP_AL", tag, block, static_cast<long>(bytes), static_cast<long>(bytesUsed),
                     static_cast<long>(bytesReused));
}

// Large blocks are mapped on their own, aligned to and rounded up to the huge
// page size; smaller ones come from the ordinary allocator.
constexpr int64_t hugePageBytes = 2 * 1024 * 1024;
constexpr int64_t largeBlockBytes = 4 * hugePageBytes;

int64_t mappedBytes(int64_t bytes) { return (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes; }

void *mapHugeBlock(int64_t bytes) {
    const size_t length = static_cast<size_t>(mappedBytes(bytes));
    // One huge page more than needed, so that an aligned start lies inside.
    void *mapped = mmap(nullptr, length + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + length + hugePageBytes;
    if (end > aligned + length) munmap(reinterpret_cast<void *>(aligned + length), end - aligned - length);
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

char *copyText(const char *tag, const char *text, int64_t length) {
    auto *copy = static_cast<char *>(tallyAlloc("CHR_ALLOC", tag, length + 1, 1));
    if (!copy) {
        failureLine();
        return nullptr;
    }
    // An empty text may come without any storage behind it (an empty
    // string_view): there is nothing to copy, and memcpy must not be given
    // its null address.
    if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    return copy;
}

template <typename T>
T **pointerArray(int64_t count) {
    return static_cast<T **>(tallyAlloc("VOI_ALLOC", ptrTag, count, ptrBytes));
}

template <typename T>
T **rowPointers(T *block, int64_t step, int64_t rows) {
    T **rowArray = pointerArray<T>(rows);
    if (!rowArray) return nullptr;
    for (int64_t i = 0; i < rows; i++) rowArray[i] = block + i * step;
    return rowArray;
}

template <typename T>
T **matrixAlloc(const char *kind, const char *tag, int64_t rowLength, int64_t rows) {
    const int64_t count = requestBytes(rowLength, rows);
    auto *data = static_cast<T *>(tallyAlloc(kind, tag, count, sizeof(T)));
    if (!data) return nullptr;
    T **rowArray = rowPointers(data, rowLength, rows);
    if (!rowArray) {
        failureLine();
        unAlloc64(tag, data, requestBytes(count, sizeof(T)));
        return nullptr;
    }
    return rowArray;
}

template <typename T>
int matrixFree(T **matrix, int64_t rowLength, int64_t rows) {
    if (!matrix) return 0;
    unAlloc64("matFree", matrix[0], rowLength * rows * static_cast<int64_t>(sizeof(T)));
    unAlloc64("matFree", matrix, rows * ptrBytes);
    return 0;
}

}  // namespace

int setAlloc(int on) {
    verboseAlloc = on;
    return verboseAlloc;
}

int getMemUsed(long *inUse, long *reused) {
    if (inUse) *inUse = bytesUsed;
    if (reused) *reused = bytesReused;
    return 0;
}

int showAlloc() {
    std::fprintf(stderr, "REMARK Memory Allocation Status. Reused: %ld In Use: %ld\n", static_cast<long>(bytesReused),
                 static_cast<long>(bytesUsed));
    return 0;
}

bool tallyBlockOf(const void *address, TallyBlock *found) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    const BlockList *blocks = liveBlocks();
    uintptr_t start = 0;
    int64_t bytes = 0;
    if (!address || !blocks || !blocks->below(at, start, bytes)) return false;
    const uint64_t offset = at - start;
    if (offset != 0 && offset >= static_cast<uint64_t>(bytes)) return false;
    if (found) {
        found->start = reinterpret_cast<const void *>(start);
        found->bytes = bytes;
        found->bytesLeft = bytes - static_cast<int64_t>(offset);
    }
    return true;
}

int ShowCurrentAlloc64(const char *kind, const char *tag, const void *block, int64_t bytes) {
    traceAlloc(kind, tag, block, bytes);
    return 0;
}

float *fltMalloc64(const char *tag, int64_t count) {
    return static_cast<float *>(tallyAlloc("FLT_ALLOC", tag, count, 4));
}

int *intMalloc64(const char *tag, int64_t count) { return static_cast<int *>(tallyAlloc("INT_ALLOC", tag, count, 4)); }

int64_t *n64Malloc(const char *tag, int64_t count) {
    return static_cast<int64_t *>(tallyAlloc("NMRINT_ALLOC", tag, count, 8));
}

double *dFltMalloc64(const char *tag, int64_t count) {
    return static_cast<double *>(tallyAlloc("DBL_ALLOC", tag, count, 8));
}

int64_t *dIntMalloc64(const char *tag, int64_t count) {
    return static_cast<int64_t *>(tallyAlloc("LNG_ALLOC", tag, count, 8));
}

char *charMalloc64(const char *tag, int64_t count) {
    return static_cast<char *>(tallyAlloc("CHR_ALLOC", tag, count, 1));
}

void *voidMalloc64(const char *tag, int64_t count) { return tallyAlloc("VOI_ALLOC", tag, count, 1); }

void *voidMallocNull64(const char *tag, int64_t count) { return tallyAlloc("VOI_ALLOC", tag, count, 1, true); }

void *voidMallocLarge64(const char *tag, int64_t bytes) {
    if (bytes < largeBlockBytes) return voidMallocNull64(tag, bytes);
    bytesUsed += bytes;
    void *block = mapHugeBlock(bytes);
    recordBlock(reinterpret_cast<uintptr_t>(block), bytes);
    if (verboseAlloc) traceAlloc("VOI_ALLOC", tag, block, bytes);
    if (!block) failureLine();
    return block;
}

void unAllocLarge64(const char *tag, void *block, int64_t bytes) {
    if (bytes < largeBlockBytes) {
        unAlloc64(tag, block, bytes);
        return;
    }
    untally(tag, block, bytes);
    if (block) munmap(block, static_cast<size_t>(mappedBytes(bytes)));
}

char *strDup(const char *text) { return copyText("strDup", text, static_cast<int64_t>(std::strlen(text))); }

char *strDup2(const char *tag, const char *text) {
    return copyText(tag, text, static_cast<int64_t>(std::strlen(text)));
}

char *strDupN(const char *tag, const char *text, int64_t length) { return copyText(tag, text, length); }

void unAlloc64(const char *tag, void *block, int64_t bytes) {
    untally(tag, block, bytes);
    std::free(block);
}

void unAllocS64(const char *tag, void *block, int64_t bytes) {
    if (block && bytes > 0) unAlloc64(tag, block, bytes);
}

int strFree(char *text) {
    if (text) unAlloc64("strDup", text, static_cast<int64_t>(std::strlen(text)) + 1);
    return 0;
}

int freeStrList(char **list, int n) {
    if (!list || n <= 0 || !list[0]) return 0;
    for (int i = 0; i < n; i++) {
        strFree(list[i]);
        list[i] = nullptr;
    }
    unAlloc64("strDup", list, (static_cast<int64_t>(n) + 1) * ptrBytes);
    return 0;
}

int *intReMalloc64(const char *tag, int *old, int64_t newCount, int64_t oldCount) {
    return static_cast<int *>(tallyReAlloc("INT_RE_AL", tag, old, newCount, oldCount, 4));
}

float *fltReMalloc64(const char *tag, float *old, int64_t newCount, int64_t oldCount) {
    return static_cast<float *>(tallyReAlloc("FLT_RE_AL", tag, old, newCount, oldCount, 4));
}

char *charReMalloc64(const char *tag, char *old, int64_t newCount, int64_t oldCount) {
    return static_cast<char *>(tallyReAlloc("CHR_RE_AL", tag, old, newCount, oldCount, 1));
}

void *voidReMalloc64(const char *tag, void *old, int64_t newCount, int64_t oldCount) {
    return tallyReAlloc("CHR_RE_AL", tag, old, newCount, oldCount, 1);
}

float **MatMalloc64(const char *tag, int64_t rowLength, int64_t rows) {
    return matrixAlloc<float>("FLT_ALLOC", tag, rowLength, rows);
}

double **MatMallocD64(const char *tag, int64_t rowLength, int64_t rows) {
    return matrixAlloc<double>("DBL_ALLOC", tag, rowLength, rows);
}

float **Mat2Ptr64(float *block, int64_t step, int64_t rows) { return rowPointers(block, step, rows); }

double **Mat2PtrD64(double *block, int64_t step, int64_t rows) { return rowPointers(block, step, rows); }

float **Mat2PtrZ64(float *block, int64_t step, int64_t firstColumn, int64_t firstRow, int64_t lastRow) {
    return rowPointers(block + (firstRow - 1) * step + (firstColumn - 1), step, lastRow - firstRow + 1);
}

// On a failure part-way the arrays built so far are released again, so that a
// caller who only tests for nullptr leaves the totals where they were.
float ***Mat2Ptr3D64(float *block, int64_t step, int64_t rows, int64_t planes) {
    float ***planeArray = pointerArray<float *>(planes);
    if (!planeArray) return nullptr;
    for (int64_t p = 0; p < planes; p++) {
        planeArray[p] = rowPointers(block + p * rows * step, step, rows);
        if (!planeArray[p]) {
            for (int64_t q = 0; q < p; q++) unAlloc64(ptrTag, planeArray[q], rows * ptrBytes);
            unAlloc64(ptrTag, planeArray, planes * ptrBytes);
            return nullptr;
        }
    }
    return planeArray;
}

float ****Mat2Ptr4D64(float *block, int64_t step, int64_t rows, int64_t planes, int64_t cubes) {
    float ****cubeArray = pointerArray<float **>(cubes);
    if (!cubeArray) return nullptr;
    for (int64_t c = 0; c < cubes; c++) {
        cubeArray[c] = Mat2Ptr3D64(block + c * planes * rows * step, step, rows, planes);
        if (!cubeArray[c]) {
            // The release stops at this first empty entry.
            MatPtrFree4D64(cubeArray, step, rows, planes, cubes);
            return nullptr;
        }
    }
    return cubeArray;
}

int MatFree64(float **matrix, int64_t rowLength, int64_t rows) { return matrixFree(matrix, rowLength, rows); }

int MatFreeD64(double **matrix, int64_t rowLength, int64_t rows) { return matrixFree(matrix, rowLength, rows); }

int MatPtrFree3D64(float ***planeArray, int64_t /*step*/, int64_t rows, int64_t planes) {
    if (!planeArray) return 0;
    for (int64_t p = 0; p < planes; p++) unAlloc64(ptrTag, planeArray[p], rows * ptrBytes);
    unAlloc64(ptrTag, planeArray, planes * ptrBytes);
    return 0;
}

int MatPtrFree4D64(float ****cubeArray, int64_t /*step*/, int64_t rows, int64_t planes, int64_t cubes) {
    if (!cubeArray) return 0;
    for (int64_t c = 0; c < cubes && cubeArray[c]; c++) {
        float ***planeArray = cubeArray[c];
        for (int64_t p = 0; p < planes && planeArray[p]; p++) unAlloc64(ptrTag, planeArray[p], rows * ptrBytes);
        unAlloc64(ptrTag, planeArray, planes * ptrBytes);
    }
    unAlloc64(ptrTag, cubeArray, cubes * ptrBytes);
    return 0;
}

}  // namespace vl
