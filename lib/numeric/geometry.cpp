/*
 * Computes angles from point coordinates, interpolates in a table and owns two work buffers. The
 * public angle functions wrap the templates bondAngle and dihedral, which do the arithmetic in the
 * caller's precision and return degrees. The buffers are state for the whole process: workAlloc
 * must succeed before workBuffer1 and workBuffer2 are used, and the pointers must be fetched again
 * after it grows them.
 */
#include "numeric/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/memory.h"

namespace vl {

namespace {

const double kDegrees = 57.29577957855229;
// An absolute limit on products of lengths, so what counts as degenerate depends on the unit of
// the coordinates.
const double kDegenerate = 1e-4;

template <typename T>
struct Vec {
    T x, y, z;
    Vec operator-(const Vec &o) const { return {x - o.x, y - o.y, z - o.z}; }
    T dot(const Vec &o) const { return x * o.x + y * o.y + z * o.z; }
    Vec cross(const Vec &o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    T length() const { return static_cast<T>(std::sqrt(dot(*this))); }
};

template <typename T>
double bondAngle(Vec<T> p1, Vec<T> p2, Vec<T> p3) {
    // Law of cosines: the cosine at p2 is (c² - a² - b²) / (-2ab). Sides 3, 4 and 5 give d = 0 and
    // therefore 90 degrees.
    T a = (p1 - p2).length(), b = (p2 - p3).length(), c = (p1 - p3).length();
    T d = c * c - (a * a + b * b);
    T e = -2 * a * b;
    if (std::fabs(static_cast<double>(e)) < kDegenerate) return d < 0 ? 180.0 : 0.0;
    // Rounding can push the quotient just past 1 or -1, where acos would return NaN.
    double cosine = std::clamp(static_cast<double>(d / e), -1.0, 1.0);
    return std::acos(cosine) * kDegrees;
}

template <typename T>
double dihedral(Vec<T> p1, Vec<T> p2, Vec<T> p3, Vec<T> p4) {
    Vec<T> b1 = p2 - p1, b2 = p3 - p2, b3 = p4 - p3;
    // u and w are the normals of the planes p1-p2-p3 and p2-p3-p4, and the angle between them is
    // the size of the dihedral.
    Vec<T> u = b1.cross(b2), w = b2.cross(b3);
    Vec<T> m = u.cross(w);
    double lengths = static_cast<double>(u.length()) * w.length();
    // Three points in a line leave a normal near zero length, so there is no angle to divide out;
    // the sign of the dot product picks 0 or 180.
    if (lengths < kDegenerate) return u.dot(w) < 0 ? 180.0 : 0.0;
    double magnitude = std::acos(std::clamp(u.dot(w) / lengths, -1.0, 1.0)) * kDegrees;
    // m lies along b2; the angle is positive when it points the same way.
    auto same = [](T a, T b) { return (a > 0 && b > 0) || (a < 0 && b < 0); };
    // One agreeing component is enough because the vectors are parallel, and zero components are
    // ignored. Points (1,0,0), (0,0,0), (0,0,1), (0,1,1) give m = b2 = (0,0,1), hence +90. If m is
    // exactly zero the negative branch is taken, so a flat 180 comes out as -180.
    bool positive = same(m.x, b2.x) || same(m.y, b2.y) || same(m.z, b2.z);
    return positive ? magnitude : -magnitude;
}

float *buffer1 = nullptr;
float *buffer2 = nullptr;
int capacity = 0;

}  // namespace

int get3DAngle(float *angle, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3) {
    *angle = static_cast<float>(bondAngle<float>({x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}));
    return 0;
}

int get3DAngleD(double *angle, double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                double z3) {
    *angle = bondAngle<double>({x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3});
    return 0;
}

int getDihedralAngle(float *angle, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                     float z3, float x4, float y4, float z4) {
    *angle = static_cast<float>(dihedral<float>({x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}));
    return 0;
}

int getDihedralAngleD(double *angle, double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                      double y3, double z3, double x4, double y4, double z4) {
    *angle = dihedral<double>({x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4});
    return 0;
}

int interpolXY(const float *positions, float *values, const float *tableX, const float *tableY, int n) {
    // k carries over between positions, so ascending positions walk the table once in total. n is
    // both the number of positions and the number of table points.
    int k = 0;
    for (int i = 0; i < n; ++i) {
        float x = positions[i];
        if (x <= tableX[0]) {
            values[i] = tableY[0];
            continue;
        }
        if (x >= tableX[n - 1]) {
            values[i] = tableY[n - 1];
            continue;
        }
        // Positions normally ascend; one that does not restarts the search.
        // A position that compares with nothing (NaN) ends in the last
        // interval rather than past the table.
        if (x < tableX[k]) k = 0;
        while (k < n - 2 && !(tableX[k] <= x && x < tableX[k + 1])) ++k;
        float x0 = tableX[k], x1 = tableX[k + 1];
        // Two points with equal X would divide by zero, so the first one's Y is used. Between (0,
        // 0) and (10, 5), x = 4 gives 2.
        values[i] = x1 == x0 ? tableY[k] : tableY[k] + (tableY[k + 1] - tableY[k]) * (x - x0) / (x1 - x0);
    }
    return 0;
}

int workAlloc(int n) {
    if (n < capacity) return 0;
    float *grown = fltReMalloc64("draw", buffer1, n, capacity);
    if (!grown) {
        std::fprintf(stderr, "Error reallocating work memory 1.\n");
        return 1;
    }
    buffer1 = grown;
    grown = fltReMalloc64("draw", buffer2, n, capacity);
    if (!grown) {
        std::fprintf(stderr, "Error reallocating work memory 2.\n");
        return 1;
    }
    buffer2 = grown;
    // Recorded only once both buffers have grown. If the second one fails, the old capacity stands
    // and the next larger request tries both again.
    capacity = n;
    return 0;
}

float *workBuffer1() { return buffer1; }
float *workBuffer2() { return buffer2; }

}  // namespace vl
