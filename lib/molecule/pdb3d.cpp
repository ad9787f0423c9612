// 4x4 affine matrices: the shared current matrix that rigid-body work builds
// step by step and applies to atoms or coordinate arrays, and the same
// algebra on matrices that callers own.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "molecule/pdb.h"

namespace vl {

namespace {

// The current transform. Process-wide by design: a transform is built by one
// command (or by a bond rotation) and applied by the next, and the engine's
// commands hand it on between calls; there is no stack of saved matrices.
struct TransformState {
    Matrix4x4 current{};  // all zeros until the first reset
    // Lets pdb3dResetFirst act once per process; a plain pdb3dReset does not set it.
    bool firstResetDone = false;
};

// A function-local static is constructed on first use, so the matrix is available even to code
// that runs during static initialisation. Access to it is not locked.
TransformState &transformState() {
    static TransformState state;
    return state;
}

Matrix4x4 &current() { return transformState().current; }

// Differs from pi by about 4e-9, which is below the resolution of the float matrix entries it ends
// up in.
constexpr double kPi = 3.14159265;

void sinCos(double degrees, float *s, float *c) {
    // The angle is narrowed to float first, while the sine and cosine are taken in double. A
    // quarter turn gives a cosine near 1.8e-9 rather than an exact 0, so do not compare entries
    // for equality.
    const double radians = static_cast<float>(degrees) * kPi / 180.0;
    *s = static_cast<float>(std::sin(radians));
    *c = static_cast<float>(std::cos(radians));
}

Matrix4x4 identity() {
    Matrix4x4 m;
    m4x4SetIdentity(&m);
    return m;
}

Matrix4x4 translation(double dx, double dy, double dz) {
    Matrix4x4 m = identity();
    m.m[3] = static_cast<float>(dx);
    m.m[7] = static_cast<float>(dy);
    m.m[11] = static_cast<float>(dz);
    return m;
}

// A positive angle turns y towards z: 90 degrees takes (0, 1, 0) to (0, 0, 1).
Matrix4x4 rotationX(double a) {
    float s, c;
    sinCos(a, &s, &c);
    Matrix4x4 m = identity();
    m.m[5] = c;
    m.m[6] = -s;
    m.m[9] = s;
    m.m[10] = c;
    return m;
}

// The signs sit the other way round from the X and Z matrices because a positive turn about y
// carries z towards x: 90 degrees takes (0, 0, 1) to (1, 0, 0).
Matrix4x4 rotationY(double a) {
    float s, c;
    sinCos(a, &s, &c);
    Matrix4x4 m = identity();
    m.m[0] = c;
    m.m[2] = s;
    m.m[8] = -s;
    m.m[10] = c;
    return m;
}

// A positive angle turns x towards y: 90 degrees takes (1, 0, 0) to (0, 1, 0).
Matrix4x4 rotationZ(double a) {
    float s, c;
    sinCos(a, &s, &c);
    Matrix4x4 m = identity();
    m.m[0] = c;
    m.m[1] = -s;
    m.m[4] = s;
    m.m[5] = c;
    return m;
}

// current = step · current
void append(const Matrix4x4 &step) { m4x4Mult(&step, &current()); }

// Moves the centre to the origin, rotates there and moves it back; the order matters because each
// append acts after the earlier ones. With centre (1, 0, 0) and 90 degrees about z, the point (2,
// 0, 0) goes to (1, 0, 0), then (0, 1, 0), then (1, 1, 0).
void appendAbout(double cx, double cy, double cz, const Matrix4x4 &rotation) {
    append(translation(-static_cast<float>(cx), -static_cast<float>(cy), -static_cast<float>(cz)));
    append(rotation);
    append(translation(cx, cy, cz));
}

// Uses the upper three rows without a perspective divide, so the matrix must be affine, with a
// last row of 0 0 0 1.
void transformPoint(const Matrix4x4 &t, float *x, float *y, float *z) {
    const float *m = t.m;
    // The old values are saved because x is overwritten before y and z are computed from it.
    const float px = *x, py = *y, pz = *z;
    *x = m[0] * px + m[1] * py + m[2] * pz + m[3];
    *y = m[4] * px + m[5] * py + m[6] * pz + m[7];
    *z = m[8] * px + m[9] * py + m[10] * pz + m[11];
}

}  // namespace

int m4x4SetIdentity(Matrix4x4 *m) {
    m4x4SetZero(m);
    m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
    return 0;
}

int m4x4SetZero(Matrix4x4 *m) {
    for (float &v : m->m) v = 0.0f;
    return 0;
}

int m4x4Copy(Matrix4x4 *dst, const Matrix4x4 *src) {
    *dst = *src;
    return 0;
}

// dst and src must be different matrices: in place, an element would be overwritten before its
// mirror partner had read it.
int m4x4Transpose(Matrix4x4 *dst, const Matrix4x4 *src) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) dst->m[4 * r + c] = src->m[4 * c + r];
    return 0;
}

int m4x4CopyFrom3x3(Matrix4x4 *m, const float *r) {
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) m->m[4 * row + col] = r[3 * row + col];
    return 0;
}

int m3x3CopyFrom4x4(float *r, const Matrix4x4 *m) {
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) r[3 * row + col] = m->m[4 * row + col];
    return 0;
}

int m4x4Mult(const Matrix4x4 *a, Matrix4x4 *b) {
    // Built in a temporary because b is both factor and result; writing into b directly would
    // spoil elements still needed for later rows. It also allows a and b to be the same matrix.
    Matrix4x4 product;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a->m[4 * r + k] * b->m[4 * k + c];
            product.m[4 * r + c] = sum;
        }
    *b = product;
    return 0;
}

int m4x4AppendTranslation(Matrix4x4 *m, double dx, double dy, double dz) {
    const Matrix4x4 t = translation(dx, dy, dz);
    return m4x4Mult(&t, m);
}

int m4x4AppendRotation(Matrix4x4 *m, double ax, double ay, double az) {
    // Turns about x, then y, then z, giving Rz · Ry · Rx. The order changes the result: with
    // angles (90, 0, 90) the point (0, 1, 0) ends at (0, 0, 1), whereas z before x would send it
    // to (-1, 0, 0).
    const Matrix4x4 rx = rotationX(ax), ry = rotationY(ay), rz = rotationZ(az);
    m4x4Mult(&rx, m);
    m4x4Mult(&ry, m);
    m4x4Mult(&rz, m);
    return 0;
}

int pdb3dReset() {
    m4x4SetIdentity(&current());
    return 0;
}

int pdb3dResetFirst() {
    // Returns 1 for the call that did the reset and 0 afterwards, so later callers do not wipe a
    // transform that is being built.
    if (transformState().firstResetDone) return 0;
    transformState().firstResetDone = true;
    pdb3dReset();
    return 1;
}

Matrix4x4 *pdb3dGetCurrentMatrix() { return &current(); }

int pdb3dCopyCurrentMatrix(Matrix4x4 *out) { return m4x4Copy(out, &current()); }
int pdb3dGet4x4(Matrix4x4 *out) { return m4x4Copy(out, &current()); }
int pdb3dGet3x3(float *r) { return m3x3CopyFrom4x4(r, &current()); }

int pdb3dShow() {
    fprintf(stderr, "\n");
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) fprintf(stderr, " %9.4f", static_cast<double>(current().m[4 * r + c]));
        fprintf(stderr, "\n");
    }
    fprintf(stderr, "\n");
    return 0;
}

int pdb3dAppendTransform(const Matrix4x4 *m) {
    if (m) append(*m);
    return 0;
}

int pdb3dAppendTranslation(double dx, double dy, double dz) {
    append(translation(dx, dy, dz));
    return 0;
}

int pdb3dAppendScale(double sx, double sy, double sz, double cx, double cy, double cz) {
    Matrix4x4 s = identity();
    const float fsx = static_cast<float>(sx), fsy = static_cast<float>(sy), fsz = static_cast<float>(sz);
    s.m[0] = fsx;
    s.m[5] = fsy;
    s.m[10] = fsz;
    // The offset c · (1 - s) keeps the centre in place. With centre 10 and factor 2 it is -10, so
    // 10 maps to 10 and 12 maps to 14, twice as far away.
    s.m[3] = static_cast<float>(cx) * (1.0f - fsx);
    s.m[7] = static_cast<float>(cy) * (1.0f - fsy);
    s.m[11] = static_cast<float>(cz) * (1.0f - fsz);
    append(s);
    return 0;
}

int pdb3dAppendRotation0(double ax, double ay, double az) { return m4x4AppendRotation(&current(), ax, ay, az); }

int pdb3dAppendXRotation0(double a) {
    append(rotationX(a));
    return 0;
}

int pdb3dAppendYRotation0(double a) {
    append(rotationY(a));
    return 0;
}

int pdb3dAppendZRotation0(double a) {
    append(rotationZ(a));
    return 0;
}

int pdb3dAppendRotation1(double cx, double cy, double cz, double a, double b) {
    // About y by a, then about x by b, both through the centre.
    append(translation(-static_cast<float>(cx), -static_cast<float>(cy), -static_cast<float>(cz)));
    append(rotationY(a));
    append(rotationX(b));
    append(translation(cx, cy, cz));
    return 0;
}

int pdb3dAppendXRotation1(double cx, double cy, double cz, double a) {
    appendAbout(cx, cy, cz, rotationX(a));
    return 0;
}

int pdb3dAppendYRotation1(double cx, double cy, double cz, double a) {
    appendAbout(cx, cy, cz, rotationY(a));
    return 0;
}

int pdb3dAppendZRotation1(double cx, double cy, double cz, double a) {
    appendAbout(cx, cy, cz, rotationZ(a));
    return 0;
}

int pdb3dAppendRotation2(double x1, double y1, double z1, double x2, double y2, double z2, double a) {
    const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1), fz1 = static_cast<float>(z1);
    const float dx = static_cast<float>(x2) - fx1, dy = static_cast<float>(y2) - fy1, dz = static_cast<float>(z2) - fz1;
    const double u =
        std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz);
    // Coinciding points define no axis. The current matrix stays as it was, and the division by u
    // below is avoided.
    if (u == 0.0) return 0;
    // Dividing by 360 instead of 180 gives half the angle in radians, as a rotation quaternion
    // requires.
    const double h = static_cast<float>(a) * kPi / 360.0;
    const float s = static_cast<float>(std::sin(h)), c = static_cast<float>(std::cos(h));
    // A unit quaternion: w is the cosine of the half angle and (x, y, z) the unit axis scaled by
    // its sine.
    const double w = c, x = s * dx / u, y = s * dy / u, z = s * dz / u;
    Matrix4x4 r = identity();
    // The standard matrix of a unit quaternion. For 90 degrees about z, w and z are both about
    // 0.7071, so the first row becomes 0, -1, 0, the same as rotationZ gives.
    const double rows[9] = {1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z,     2 * x * z + 2 * w * y,
                            2 * x * y + 2 * w * z,     1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x,
                            2 * x * z - 2 * w * y,     2 * y * z + 2 * w * x,     1 - 2 * x * x - 2 * y * y};
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) r.m[4 * row + col] = static_cast<float>(rows[3 * row + col]);
    // The matrix so far turns about an axis through the origin; shifting by the first point places
    // it on the actual line. Any other point of that line would serve equally.
    appendAbout(fx1, fy1, fz1, r);
    return 0;
}

int pdb3dApplyTransform(PdbMolecule *m, int low, int high) {
    if (!m || !m->atoms) return 0;
    int n = 0;
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        // Both limits are inclusive. The matrix is not reset after the loop, so a second call
        // moves the same atoms again.
        if (a.selection < low || a.selection > high) continue;
        transformPoint(current(), &a.x, &a.y, &a.z);
        n++;
    }
    return n;
}

int pdb3dApplyTranslation(PdbMolecule *m, int low, int high, double dx, double dy, double dz) {
    if (!m || !m->atoms) return 0;
    if (dx == 0.0 && dy == 0.0 && dz == 0.0) return m->atomCount;
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy), fz = static_cast<float>(dz);
    int n = 0;
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        if (a.selection < low || a.selection > high) continue;
        // Adds the shift straight to the atoms and leaves the current matrix out of it, so a
        // transform under construction is not disturbed.
        a.x += fx;
        a.y += fy;
        a.z += fz;
        n++;
    }
    return n;
}

int pdb3dCoordTransform(float *xyz, int n) {
    if (!xyz || n <= 0) return 0;
    // xyz holds 3 floats per point, so n counts points and not floats.
    for (int i = 0; i < n; i++) transformPoint(current(), &xyz[3 * i], &xyz[3 * i + 1], &xyz[3 * i + 2]);
    return 0;
}

int pdb3dCoordTranslation(float *xyz, int n, double dx, double dy, double dz) {
    if (!xyz || n <= 0) return 0;
    for (int i = 0; i < n; i++) {
        xyz[3 * i] += static_cast<float>(dx);
        xyz[3 * i + 1] += static_cast<float>(dy);
        xyz[3 * i + 2] += static_cast<float>(dz);
    }
    return 0;
}

int pdb3dXYZTransform(float *x, float *y, float *z) {
    transformPoint(current(), x, y, z);
    return 0;
}

}  // namespace vl
