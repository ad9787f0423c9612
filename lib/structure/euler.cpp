/*
 * Converts between rotation matrices, angle triples and the five order-matrix coefficients. A
 * matrix becomes angles by proposing candidates from the arcsines of three of its elements and
 * keeping those that rebuild it, with an arctangent route when none does. Trial angles are in
 * radians and are turned into degrees once for the caller. The tensor routines rotate a diagonal
 * tensor and pack it into coefficients, which saupeMatrix unpacks.
 */
#include "structure/euler.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "molecule/pdb.h"

namespace vl {

namespace {

// Keeps rounding from pushing an arcsine out of its domain. It is tied to kSmallCos: an r[6] of 1
// is clamped to 0.99999, whose angle has cosine 0.0045, below 0.005, so the branches that avoid
// dividing by the cosine are taken.
constexpr double kClamp = 0.99999;
constexpr double kSmallCos = 0.005;
constexpr double kTolerance = 5e-4;

double clamp1(double x) { return std::clamp(x, -kClamp, kClamp); }

double wrap180(double a) {
    while (a < -180.0) a += 360.0;
    while (a > 180.0) a -= 360.0;
    return a;
}

struct Solutions {
    float *psi, *theta, *phi;
    int n = 0;
    void add(double x, double y, double z) {
        // Two thetas with up to four candidates each fill the eight slots exactly.
        if (n >= kEulerMaxSolutions) return;
        psi[n] = static_cast<float>(x);
        theta[n] = static_cast<float>(y);
        phi[n] = static_cast<float>(z);
        n++;
    }
};

// Appends the solutions with this theta; false when the tested branch found
// nothing at all, so that the caller falls back to the single solution.
bool addGroup(const float *r, double theta, Solutions &out) {
    const double c = std::cos(theta);
    // Here psi and phi turn about the same axis, so phi is set to 0. The entry is added without
    // eulerTest.
    if (std::fabs(c) <= kSmallCos) {
        const double psi = std::acos(clamp1(r[2]));
        out.add(theta > 0 ? psi : -psi, theta, 0.0);
        return true;
    }
    const double psiA = std::asin(clamp1(r[7] / c)), phiA = std::asin(clamp1(r[3] / c));
    // An arcsine cannot tell an angle from pi minus that angle, so both readings of psi and phi
    // are tried.
    const double cands[4][2] = {
        {psiA, phiA}, {kEulerPi - psiA, phiA}, {psiA, kEulerPi - phiA}, {kEulerPi - psiA, kEulerPi - phiA}};
    for (const auto &cand : cands)
        if (eulerTest(r, cand[0], theta, cand[1])) out.add(cand[0], theta, cand[1]);
    // The count spans both thetas, because rot2euler passes the same Solutions twice.
    return out.n > 0;
}

}  // namespace

void eulerMatrix(double psi, double theta, double phi, float *r) {
    const double sx = std::sin(psi), cx = std::cos(psi), sy = std::sin(theta), cy = std::cos(theta), sz = std::sin(phi),
                 cz = std::cos(phi);
    const double m[9] = {cy * cz,
                         sx * sy * cz - cx * sz,
                         cx * sy * cz + sx * sz,
                         cy * sz,
                         sx * sy * sz + cx * cz,
                         cx * sy * sz - sx * cz,
                         -sy,
                         sx * cy,
                         cx * cy};
    for (int i = 0; i < 9; i++) r[i] = static_cast<float>(m[i]);
}

int eulerTest(const float *r, double psi, double theta, double phi) {
    float m[9];
    eulerMatrix(psi, theta, phi, m);
    // Elements 3, 6 and 7 are not compared; they are the ones rot2euler and addGroup derive the
    // angles from.
    for (const int i : {0, 1, 2, 4, 5, 8})
        if (std::fabs(m[i] - r[i]) > kTolerance) return 0;
    return 1;
}

int rot2euler1(const float *r, float *psi, float *theta, float *phi) {
    const double t = -std::asin(clamp1(r[6])), c = std::cos(t);
    double x, z;
    if (std::fabs(c) > kSmallCos) {
        x = std::atan2(r[7] / c, r[8] / c);
        z = std::atan2(r[3] / c, r[0] / c);
    } else {
        x = 0.0;
        // With psi held at 0, r[1] is -sin(phi) and r[4] is cos(phi), hence the minus.
        z = -std::atan2(r[1], r[4]);
    }
    *psi = static_cast<float>(x * kDegPerRad);
    *theta = static_cast<float>(t * kDegPerRad);
    *phi = static_cast<float>(z * kDegPerRad);
    return 1;
}

int rot2euler(const float *r, float *psi, float *theta, float *phi) {
    std::fill_n(psi, kEulerMaxSolutions, 0.0f);
    std::fill_n(theta, kEulerMaxSolutions, 0.0f);
    std::fill_n(phi, kEulerMaxSolutions, 0.0f);
    Solutions s{psi, theta, phi};
    // Both thetas have the same sine, so both fit r[6]; their cosines have opposite signs.
    const double theta1 = -std::asin(clamp1(r[6])), theta2 = kEulerPi - theta1;
    addGroup(r, theta1, s);
    if (!addGroup(r, theta2, s)) {
        // A 90 degree turn about X lands here: r[7] = 1 clamps to 89.74 degrees, whose cosine
        // misses r[8] = 0 by more than the tolerance. This route already writes degrees, so it
        // must return before the conversion below.
        rot2euler1(r, psi, theta, phi);
        return 1;
    }
    for (int i = 0; i < s.n; i++) {
        psi[i] = static_cast<float>(wrap180(psi[i] * kDegPerRad));
        theta[i] = static_cast<float>(wrap180(theta[i] * kDegPerRad));
        phi[i] = static_cast<float>(wrap180(phi[i] * kDegPerRad));
    }
    // The order is by sum of squared angles: the identity yields (0, 0, 0) ahead of a triple with
    // 180 in magnitude on each axis.
    const auto size = [&](int i) { return psi[i] * psi[i] + theta[i] * theta[i] + phi[i] * phi[i]; };
    for (int i = 0; i < s.n; i++)
        for (int j = i + 1; j < s.n; j++)
            if (size(i) > size(j)) {
                std::swap(psi[i], psi[j]);
                std::swap(theta[i], theta[j]);
                std::swap(phi[i], phi[j]);
            }
    return s.n;
}

int euler2euler(float *psi, float *theta, float *phi, double psi1, double theta1, double phi1, double psi2,
                double theta2, double phi2) {
    Matrix4x4 m;
    m4x4SetIdentity(&m);
    // Undoing Rz·Ry·Rx takes -phi first, then -theta, then -psi, so each axis needs its own call.
    m4x4AppendRotation(&m, 0, 0, -phi1);
    m4x4AppendRotation(&m, 0, -theta1, 0);
    m4x4AppendRotation(&m, -psi1, 0, 0);
    m4x4AppendRotation(&m, psi2, theta2, phi2);
    // rot2euler fills eight slots per angle, while the caller's pointers receive only the first.
    float r[9], x[kEulerMaxSolutions], y[kEulerMaxSolutions], z[kEulerMaxSolutions];
    m3x3CopyFrom4x4(r, &m);
    const int n = rot2euler(r, x, y, z);
    *psi = x[0];
    *theta = y[0];
    *phi = z[0];
    return n;
}

int euler2saupe2(float *saupe, double psi, double theta, double phi, double psiAdd, double thetaAdd, double phiAdd,
                 double da, double dr) {
    pdb3dReset();
    pdb3dAppendRotation0(psi, theta, phi);
    if (psiAdd != 0.0 || thetaAdd != 0.0 || phiAdd != 0.0) pdb3dAppendRotation0(psiAdd, thetaAdd, phiAdd);
    float r[9];
    pdb3dGet3x3(r);
    // The diagonal sums to zero: da = 10 and dr = 2 give -7, -13 and 20. Unrotated, the first two
    // coefficients are then 20 and 6.
    const double p[3] = {-da + 1.5 * dr, -da - 1.5 * dr, 2.0 * da};
    double s[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            double sum = 0.0;
            for (int k = 0; k < 3; k++) sum += r[3 * k + i] * p[k] * r[3 * k + j];
            s[3 * i + j] = sum;
        }
    saupe[0] = static_cast<float>(s[8]);
    saupe[1] = static_cast<float>(s[0] - s[4]);
    saupe[2] = static_cast<float>(s[1]);
    saupe[3] = static_cast<float>(s[2]);
    saupe[4] = static_cast<float>(s[5]);
    return 0;
}

int euler2saupe(float *saupe, double psi, double theta, double phi, double da, double dr) {
    return euler2saupe2(saupe, psi, theta, phi, 0.0, 0.0, 0.0, da, dr);
}

// Rebuilds the two diagonal terms that were not stored from the zero trace: coefficients 20 and 6
// give -0.5 * 14 = -7 and -0.5 * 26 = -13.
void saupeMatrix(const float *c, float *s) {
    s[0] = -0.5f * (c[0] - c[1]);
    s[4] = -0.5f * (c[0] + c[1]);
    s[8] = c[0];
    s[1] = s[3] = c[2];
    s[2] = s[6] = c[3];
    s[5] = s[7] = c[4];
}

}  // namespace vl
