// wexmoran: what its listing needs to know about one file.
#pragma once

#include <string>

namespace vl {

struct HeaderReport {
    std::string prefix;  // at the start of the listing's lines
    std::string name;    // the command-line word (file name or template)
    std::string path;    // the file read: the name filled with 1 and 1
    float hdr[512] = {};
    int swapped = 0;
    int fmtCount = 0;
    bool verbose = false;
};

// Prints the parameter listing and the axis table.
void printListing(const HeaderReport &r);

// Prints all 512 header words with their names.
void printDump(const HeaderReport &r);

}  // namespace vl
