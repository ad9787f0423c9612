// A private X server for one test.
#pragma once

#include <string>
#include <vector>

namespace vltest {

// An X server of its own for one test, on a display number it picks itself;
// stopped when the object goes.
class Xvfb {
public:
    // The server's own options may be added ("-ac", "-screen" "0" "640x480x8").
    explicit Xvfb(const std::vector<std::string> &options = {});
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
