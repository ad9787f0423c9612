// The data of an analysis: a region of a 2D spectrum, of a plane series or
// of a list of 1D or 2D files, or a whole real stream on standard input,
// read plane by plane, X fastest.
#pragma once

#include <string>
#include <vector>

#include "format/fdatap.h"

namespace vl::bexilor {

struct PcaInput {
    std::vector<std::string> names;  // empty: standard input
    std::string maskName;
    int limits[6] = {};  // x1 x3 y1 y3 z1 z3 as given; 0 means the full range
};

struct PcaData {
    float header[FDATASIZE] = {};
    bool threeD = false;
    int size[3] = {1, 1, 1};
    int lo[3] = {1, 1, 1}, hi[3] = {1, 1, 1};  // region, 1-based, inclusive
    int nx = 1, ny = 1, nz = 1;
    std::vector<float> values;  // nz planes of ny rows of nx
    std::string label;          // the input's name in the report
};

// 0, or 1 after the message.
int readPcaData(const PcaInput &in, PcaData *d);

}  // namespace vl::bexilor
