// Three-component double vectors for the kernels' geometry.
#pragma once

#include "molecule/pdb.h"

namespace vl {

// A plain aggregate without default values: `Vec3 v;` leaves the components unset, while braces
// fill x, y, z in order.
struct Vec3 {
    double x, y, z;
};

inline Vec3 operator+(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them gives (0,0,-1).
inline Vec3 cross(const Vec3 &a, const Vec3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 position(const PdbAtom *a) { return {a->x, a->y, a->z}; }

}  // namespace vl
