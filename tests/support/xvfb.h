// A private X server for one test.
#pragma once

#include <string>

namespace vltest {

// An X server of its own for one test, on a display number it picks itself;
// stopped when the object goes.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    const std::string &display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
};

}  // namespace vltest
