// Records that belong to one processing-function instance: at most one of
// each type, made on first use and destroyed with the owner (or by clear).
// The interpreter shell keeps several instances of one function alive in one
// process, and WFT runs other modules inside its own instance, so a module's
// options and work objects live here and never in file-level variables.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace vl {

class InstanceRecords {
public:
    InstanceRecords() = default;
    InstanceRecords(InstanceRecords &&) noexcept = default;
    InstanceRecords &operator=(InstanceRecords &&other) noexcept {
        if (this != &other) {
            clear();
            slots_ = std::move(other.slots_);
        }
        return *this;
    }
    ~InstanceRecords() { clear(); }

    // The record of type T, value-initialised when there is none yet.
    template <class T>
    T &get() {
        for (const Slot &s : slots_)
            if (s.key == &keyOf<T>) return *static_cast<T *>(s.value);
        return make<T>();
    }

    // A new record of type T in place of any earlier one.
    template <class T>
    T &renew() {
        for (auto it = slots_.begin(); it != slots_.end(); ++it)
            if (it->key == &keyOf<T>) {
                slots_.erase(it);
                break;
            }
        return make<T>();
    }

    bool empty() const { return slots_.empty(); }

    // Destroys every record, the newest first.
    void clear() {
        while (!slots_.empty()) slots_.pop_back();
    }

private:
    struct Holder {
        virtual ~Holder() = default;
    };
    template <class T>
    struct Typed final : Holder {
        T value{};
    };
    struct Slot {
        const void *key;
        std::unique_ptr<Holder> holder;
        void *value;
    };
    // One address per type: the key of its slot.
    template <class T>
    static constexpr char keyOf = 0;

    template <class T>
    T &make() {
        auto holder = std::make_unique<Typed<T>>();
        T *value = &holder->value;
        slots_.push_back(Slot{&keyOf<T>, std::move(holder), value});
        return *value;
    }

    std::vector<Slot> slots_;
};

}  // namespace vl
