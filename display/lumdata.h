// Reading data into the display: the input name, the header, the kind of
// data, the plane on show and the zoom region.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "display/lumvars.h"

namespace vl::lumsket {

struct ViewState {
    std::string inName;
    std::string prevInName = "None";
    std::string prevFileName, prevDirName;
    std::array<float, 512> fdata{};
    int dimCount = 0, effectiveDimCount = 0, fmtCount = 0;
    int pipeFlag = 0, cubeFlag = 0;
    int size = 0, specnum = 0, zSize = 1, aSize = 1;
    int quadState = 1;
    std::array<int, 4> axisQuad = {1, 1, 1, 1};
    int transposed = 0;
    int swapped = 0;
    std::vector<float> matrix;  // specnum rows of size reals (then size imaginaries)
    float minVal = 0, maxVal = 0;
    int currentPlane = 1;
    int izX1 = 0, izX3 = 0, izY1 = 0, izY3 = 0;
    int xgCount = 0, ygCount = 0;
    int currentXLoc = 1, currentYLoc = 1, currentDim = 1;
    std::array<float, 4> ppmFirst{}, ppmLast{};
    std::string kindText;
    int dataExists = 0, newDataFile = 1, dataCount = 0;

    // Remembered between reads.
    int lastTransposed = 0, lastSize = 0, lastSpecnum = 0;
    bool firstRead = true;
};

// The status line: kind, name and details, the name losing its beginning
// when the three do not fit in room characters.
std::string set_up_msg(const std::string &kind, const std::string &name, const std::string &details, int room);

// inName from fileName and dirName; an absolute fileName sets dirName "/".
int setFullName(DisplayVars &v, ViewState &view);

// Reads the data named by the settings at their Z and A planes.
int set_up_data(DisplayVars &v, ViewState &view);
int set_up_data2(DisplayVars &v, ViewState &view);

// Floats from the start of the file to the plane on show.
long long planeOffset(const ViewState &view, int zPlane, int aPlane);

}  // namespace vl::lumsket
