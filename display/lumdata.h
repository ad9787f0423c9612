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
// A name that begins with "!" is a command whose output is the data: it is
// inName as it stands.
int setFullName(DisplayVars &v, ViewState &view);
bool isCommandName(const std::string &name);

// Reads the data named by the settings at their Z and A planes.
int set_up_data(DisplayVars &v, ViewState &view);
int set_up_data2(DisplayVars &v, ViewState &view);

// Floats from the start of the file to the plane on show.
long long planeOffset(const ViewState &view, int zPlane, int aPlane);

}  // namespace vl::lumsket

namespace vl::lumsket {

// The vector through point (x, y) of every Z plane, or every A plane, read
// value by value from the data files: real values into work1, and for a
// complex axis the values of the even planes into work2. 1 with a notice
// when the data have no such axis to browse, else 0; a failed read keeps
// the values read before it.
int getZVec(DisplayVars &v, ViewState &view, int x, int y, std::vector<float> &work1, std::vector<float> &work2);
int getAVec(DisplayVars &v, ViewState &view, int x, int y, std::vector<float> &work1, std::vector<float> &work2);

// Whether level index i (negative levels first) is a positive level.
int isPlusCont(const DisplayVars &v, int level);

// The zoom region: first and last X point, then first and last Y point.
using ZoomRegion = std::array<int, 4>;
inline ZoomRegion zoomRegion(const ViewState &view) { return {view.izX1, view.izX3, view.izY1, view.izY3}; }

// The zoom region in points: 0 or less wraps to the last point, beyond
// the last to 1, each pair ordered.
int setZoomReg(const DisplayVars &v, ViewState &view, int x1, int x3, int y1, int y3);

// The Display Limits fields: first and last point of the horizontal and
// vertical screen axes, the Z and A planes, the unit choice of each
// ("Pts", "Hz", "ppm", "%", "WN", "cm", "mm", "mic", "nm", "WL-nm", "sec",
// "user" from 0), and the title.
struct LimitFields {
    std::string h1, h3, v1, v3, z, a;
    std::array<int, 4> unit = {2, 2, 2, 2};  // H, V, Z, A
    std::string title;
};
extern const std::array<const char *, 12> limitUnitNames;
int setLimitVals(const DisplayVars &v, const ViewState &view, LimitFields &fields);
int getLimitVals(DisplayVars &v, ViewState &view, const LimitFields &fields);

// A word for the shell: unchanged when plain, else in single quotes, so
// that names from users and files stay one word.
std::string shellWord(const std::string &word);

// The command line that extracts the plane of a mode (1 HZ, 2 VZ, 3 HA,
// 4 VA, 5 ZA) into "ext.dat"; empty when the mode has none for the data.
std::string ext2dCommand(const DisplayVars &v, const ViewState &view, int mode);

// Runs the extraction and reads "ext.dat" in place of the data; 0 when there
// is nothing to do, else the command's result (or the read's failure).
int set_up_ext2d(DisplayVars &v, ViewState &view, int mode);

// Moves the Z plane to the plane of largest absolute value of a 3D plane
// series in the frequency domain; 0.
int updateZPlaneLoc(DisplayVars &v, ViewState &view, const std::string &nameTemplate);

// The header of the time-domain data that processing starts from.
struct FidState {
    std::array<float, 512> fdataFID{};
    int fidDimCount = 0;
    std::array<int, 4> sizes = {1, 1, 1, 1};  // X, Y, Z, A
    std::array<int, 4> quads = {1, 1, 1, 1};
    int scriptFIDValid = 0;
    int calls = 0;
};
int set_fid_name(DisplayVars &v, FidState &fid, const std::string &nameTemplate);
int set_up_fid(DisplayVars &v, FidState &fid);

}  // namespace vl::lumsket
