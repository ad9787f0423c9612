// A buffer taken from the tallied allocator and given back at scope end.
#pragma once

#include <cstdint>

#include "core/memory.h"

namespace vl {

template <typename T>
class TalliedBuffer {
public:
    TalliedBuffer() = default;
    TalliedBuffer(const char *tag, int64_t count) { allocate(tag, count); }
    ~TalliedBuffer() { release(); }
    TalliedBuffer(const TalliedBuffer &) = delete;
    TalliedBuffer &operator=(const TalliedBuffer &) = delete;

    // Takes `count` zeroed elements under `tag`; false when memory is short
    // (the allocator has printed its message).
    bool allocate(const char *tag, int64_t count) {
        release();
        tag_ = tag;
        count_ = count > 0 ? count : 1;
        data_ = static_cast<T *>(voidMallocNull64(tag_, count_ * static_cast<int64_t>(sizeof(T))));
        if (!data_) count_ = 0;
        return data_ != nullptr;
    }

    void release() {
        if (data_) unAlloc64(tag_, data_, count_ * static_cast<int64_t>(sizeof(T)));
        data_ = nullptr;
        count_ = 0;
    }

    T *get() const { return data_; }
    int64_t size() const { return count_; }
    T &operator[](int64_t i) const { return data_[i]; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    const char *tag_ = "";
    T *data_ = nullptr;
    int64_t count_ = 0;
};

}  // namespace vl
