// An argument vector as a program receives it.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vltest {

class Args {
public:
    Args(std::initializer_list<std::string> words) : words_(words) { point(); }
    explicit Args(std::vector<std::string> words) : words_(std::move(words)) { point(); }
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

}  // namespace vltest
