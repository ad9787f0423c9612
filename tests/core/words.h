// An argument vector as a program receives it, for the argument tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace coretest {

class Words {
public:
    Words(std::initializer_list<std::string> words) : words_(words) { point(); }
    explicit Words(std::vector<std::string> words) : words_(std::move(words)) { point(); }
    int argc() const { return static_cast<int>(words_.size()); }
    const char *const *argv() const { return pointers_.data(); }
    std::string &operator[](size_t i) { return words_[i]; }
    // Points the vector at the words again after one of them was changed.
    void point() {
        pointers_.clear();
        for (const auto &w : words_) pointers_.push_back(w.c_str());
        pointers_.push_back(nullptr);
    }

private:
    std::vector<std::string> words_;
    std::vector<const char *> pointers_;
};

}  // namespace coretest
