#include "shell/bintcl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "format/mask.h"
#include "numeric/vutil.h"
#include "shell/vecargs.h"

namespace vl::shell {

namespace {

int vecLabel(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) return usage(interp, w.name(), {"%s vecPtr xSize [ySize ...]"});
    float *data = handleAddress(w.arg(1));
    if (!data) return fail("%s Error: Bad or Missing Source Pointer.", w.name());
    const int dims = std::min(w.count() - 1, 4);
    int size[4] = {1, 1, 1, 1};
    for (int d = 0; d < dims; d++) {
        size[d] = atoi(w.arg(d + 2));
        if (size[d] < 1) return fail("%s Error: sizes must be positive.", w.name());
    }
    switch (dims) {
    case 1: maskInit1D(data, 1, size[0], 0); break;
    case 2: maskInit2D(data, 1, size[0], 1, size[1], 0); break;
    case 3: maskInit3D(data, 1, size[0], 1, size[1], 1, size[2], 0); break;
    default: maskInit4D(data, 1, size[0], 1, size[1], 1, size[2], 1, size[3], 0); break;
    }
    int64_t set = 0, regions = 0;
    if (maskGen64(&set, -0.5, 0.5) != 0) return fail("%s Error Generating Mask.", w.name());
    if (maskLabel64(&regions, 0) != 0) return fail("%s Error Labeling Mask.", w.name());
    setResultF(interp, "%ld", static_cast<long>(regions));
    return TCL_OK;
}

int vecPairDistro(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 4)
        return usage(
            interp, w.name(),
            {"Pair Distribution Function for 2D or 3D Binarized Data:", " %s destPtr srcPtr xSize ySize",
             " %s destPtr srcPtr xSize ySize zSize", "2D Destination should be at least 2 + sqrt( xSize^2 + ySize^2 ).",
             "3D Destination should be at least 2 + sqrt( xSize^2 + ySize^2 + zSize^2."});
    float *dest = handleAddress(w.arg(1));
    if (!dest) return fail("%s Error: Bad or Missing Destination Pointer.", w.name());
    const float *src = handleAddress(w.arg(2));
    if (!src) return fail("%s Error: Bad or Missing Source Pointer.", w.name());
    if (w.count() > 5) return fail("%s Error: Bad Argument Count.", w.name());

    const int nx = atoi(w.arg(3)), ny = atoi(w.arg(4));
    const int status =
        w.count() == 5 ? vPairDistro3D(dest, src, nx, ny, atoi(w.arg(5))) : vPairDistro2D(dest, src, nx, ny);
    if (status < 0) return fail("%s Error %d.", w.name(), status);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// Sets every element of an nx x ny x nz matrix within rad of the centre
// (0-based) to the value, visiting only the box around the centre.
void fillBall(float *data, const int64_t size[3], const double centre[3], float rad, float value) {
    int64_t lo[3], hi[3];
    const double reach = std::fabs(rad) + 2.0;
    for (int a = 0; a < 3; a++) {
        lo[a] = static_cast<int64_t>(std::clamp(std::floor(centre[a] - reach), 0.0, double(size[a])));
        hi[a] = static_cast<int64_t>(std::clamp(std::ceil(centre[a] + reach), -1.0, double(size[a] - 1)));
    }
    const float limit = rad * rad;
    for (int64_t z = lo[2]; z <= hi[2]; z++) {
        for (int64_t y = lo[1]; y <= hi[1]; y++) {
            for (int64_t x = lo[0]; x <= hi[0]; x++) {
                const float dx = static_cast<float>(x - centre[0]), dy = static_cast<float>(y - centre[1]),
                            dz = static_cast<float>(z - centre[2]);
                if (dx * dx + dy * dy + dz * dz <= limit) data[(z * size[1] + y) * size[0] + x] = value;
            }
        }
    }
}

// vCircle2D (2) and vSphere3D (3): the mode is the dimension count.
int vecBall(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const int dims = modeOf(mode);
    if (dims == 2 && w.count() < 6) return usage(interp, w.name(), {"%s vecPtr xSize ySize rad x0 y0 [val]"});
    if (dims == 3 && w.count() < 8) return usage(interp, w.name(), {"%s vecPtr xSize ySize zSize rad x0 y0 z0 [val]"});
    float *data = handleAddress(w.arg(1));
    if (!data) return fail("%s Error: Bad or Missing Source Pointer.", w.name());

    int64_t size[3] = {1, 1, 1};
    double centre[3] = {0, 0, 0};
    for (int a = 0; a < dims; a++) {
        size[a] = atoi(w.arg(2 + a));
        centre[a] = static_cast<float>(atof(w.arg(3 + dims + a))) - 1.0;
    }
    const float rad = static_cast<float>(atof(w.arg(2 + dims)));
    const char *valueWord = w.arg(3 + 2 * dims);
    const float value = valueWord ? static_cast<float>(atof(valueWord)) : 1.0f;
    if (!std::isfinite(rad) || !std::all_of(centre, centre + 3, [](double c) { return std::isfinite(c); }))
        return fail("%s Error: the radius and centre must be finite numbers.", w.name());
    Tcl_ResetResult(interp);
    if (size[0] < 1 || size[1] < 1 || size[2] < 1) return TCL_OK;
    fillBall(data, size, centre, rad, value);
    return TCL_OK;
}

}  // namespace

const CmndEntry binCmndList[] = {
    {"vLabel", vecLabel, 0}, {"vPairDistro", vecPairDistro, 0}, {"vCircle2D", vecBall, 2}, {"vSphere3D", vecBall, 3},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
