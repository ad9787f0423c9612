// The geometry of the kernels and the distance, coordinate, angle, torsion,
// J-coupling, hydrogen-bond and radius-of-gyration kernels.
#include "structure/kernel.h"

#include <algorithm>
#include <cmath>

#include "molecule/pdbtab.h"
#include "structure/vec3.h"

namespace vl {

using kernel::addGradient;
using kernel::kDegToRad;
using kernel::kFloor;
using kernel::kRadToDeg;
using kernel::wrap;

namespace kernel {

double wrap(double radians) {
    if (radians > kWrapHigh) return radians - kFullTurn;
    if (radians < kWrapLow) return radians + kFullTurn;
    return radians;
}

int torsionDegenerate(const PdbAtom *i, const PdbAtom *j, const PdbAtom *k, const PdbAtom *l) {
    return !dynDistCheck(i, j) || !dynDistCheck(j, k) || !dynDistCheck(k, l) || !dynAngleCheck(i, j, k) ||
           !dynAngleCheck(j, k, l);
}

}  // namespace kernel

namespace {

void addGradient(PdbAtom *a, const Vec3 &g) { kernel::addGradient(a, g.x, g.y, g.z); }

// The gradient of the angle at J with respect to I and K (J takes minus
// their sum); false when a bond is degenerate.
struct AngleGeometry {
    double theta;
    Vec3 dI, dK;
};

AngleGeometry angleGeometry(const PdbAtom *i, const PdbAtom *j, const PdbAtom *k) {
    const Vec3 a = position(i) - position(j), b = position(k) - position(j);
    const double la = std::sqrt(std::max(dot(a, a), kFloor)), lb = std::sqrt(std::max(dot(b, b), kFloor));
    const Vec3 ua = a * (1 / la), ub = b * (1 / lb);
    const double c = std::clamp(dot(ua, ub), -1.0, 1.0);
    const double s = std::max(std::sqrt(std::max(1 - c * c, 0.0)), kFloor);
    return {std::acos(c), (ua * c - ub) * (1 / (la * s)), (ub * c - ua) * (1 / (lb * s))};
}

void applyAngleGradient(const AngleGeometry &g, double dEdTheta, PdbAtom *i, PdbAtom *j, PdbAtom *k) {
    addGradient(i, g.dI * dEdTheta);
    addGradient(k, g.dK * dEdTheta);
    addGradient(j, (g.dI + g.dK) * -dEdTheta);
}

// A flat-bottom window [lo, hi] in degrees around an angle in radians: the
// centre and half-width wrapped once, the violation against the nearer edge.
// A value exactly on an edge counts as violated with zero violation.
struct Window {
    double delta, violation;
    bool inside;
};

Window windowOf(double angle, double lo, double hi) {
    const double h = (hi - lo) / 2;
    const double centre = wrap((lo + h) * kDegToRad);
    const double half = wrap(std::fabs(h) * kDegToRad);
    const double delta = wrap(angle - centre);
    if (std::fabs(delta) < half) return {delta, 0, true};
    const double bound = wrap(delta >= 0 ? centre + half : centre - half);
    return {delta, wrap(angle - bound), false};
}

}  // namespace

// ---------------------------------------------------------------- geometry

int dynDistCheck(const PdbAtom *a, const PdbAtom *b) {
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return dx * dx + dy * dy + dz * dz >= kernel::kShortestBond2 ? 1 : 0;
}

int dynAngleCheck(const PdbAtom *a, const PdbAtom *b, const PdbAtom *c) {
    const float ux = a->x - b->x, uy = a->y - b->y, uz = a->z - b->z;
    const float vx = b->x - c->x, vy = b->y - c->y, vz = b->z - c->z;
    const float uu = std::max(ux * ux + uy * uy + uz * uz, 1e-4f);
    const float vv = std::max(vx * vx + vy * vy + vz * vz, 1e-4f);
    const float cosine = std::fabs(ux * vx + uy * vy + uz * vz) / std::sqrt(uu * vv);
    return cosine <= kernel::kCollinear ? 1 : 0;
}

double dynTorsionAngle(const PdbAtom *i, const PdbAtom *j, const PdbAtom *k, const PdbAtom *l) {
    if (!i || !j || !k || !l) return 0;
    const Vec3 u = position(i) - position(j), v = position(j) - position(k), w = position(k) - position(l);
    const Vec3 a = cross(u, v), b = cross(v, w);
    const double aa = std::max(dot(a, a), kFloor), bb = std::max(dot(b, b), kFloor);
    const double phi = std::acos(std::clamp(dot(a, b) / std::sqrt(aa * bb), -1.0, 1.0));
    return dot(b, cross(v, a)) < 0 ? phi : -phi;
}

// The derivative of the dihedral is taken in the form that needs no division
// by sin or cos of the angle (only the two cross-product norms, floored), so
// it is smooth through 0 and 180 degrees.
void dynApplyTorsionForces(double dEdPhi, PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l) {
    if (!i || !j || !k || !l) return;
    const Vec3 f = position(i) - position(j), g = position(j) - position(k), h = position(l) - position(k);
    const Vec3 a = cross(f, g), b = cross(h, g);
    const double aa = std::max(dot(a, a), kFloor), bb = std::max(dot(b, b), kFloor);
    const double lg = std::sqrt(std::max(dot(g, g), kFloor));
    const Vec3 dI = a * (-lg / aa), dL = b * (lg / bb);
    const Vec3 sa = a * (dot(f, g) / (aa * lg)), sb = b * (dot(h, g) / (bb * lg));
    const Vec3 dJ = dI * -1.0 + sa - sb, dK = dL * -1.0 - sa + sb;
    addGradient(i, dI * dEdPhi);
    addGradient(j, dJ * dEdPhi);
    addGradient(k, dK * dEdPhi);
    addGradient(l, dL * dEdPhi);
}

double dynPhaseCorrectedTorsion(const PdbAtom *i, const PdbAtom *j, const PdbAtom *k, const PdbAtom *l, double phase1,
                                double phase2) {
    double phi = dynTorsionAngle(i, j, k, l);
    if (phi < phase1) phi += phase2;
    if (phi > kernel::kFullTurn) phi -= kernel::kFullTurn;
    if (phi < 0) phi += kernel::kFullTurn;
    return phi;
}

double dynNormalizedTorsion(double x, double range) {
    if (x > range / 2) return x - range;
    if (x < -range / 2) return x + range;
    return x;
}

// ---------------------------------------------------------------- distances

int dynBondEnergy(PdbAtom *i, PdbAtom *j, TermResult *out, double d0, double fc) {
    *out = TermResult{};
    if (!i || !j) return 0;
    const Vec3 r = position(i) - position(j);
    const double d = std::sqrt(dot(r, r));
    const double v = d - d0;
    out->energy = fc * v * v;
    out->deviation = v;
    out->value = d;
    const double k = 2 * fc * v * (d == 0 ? 1.0 : 1.0 / d);
    addGradient(i, r * k);
    addGradient(j, r * -k);
    return 0;
}

int dynDistEnergy(PdbAtom *i, PdbAtom *j, TermResult *out, double d0, double fc) {
    return dynBondEnergy(i, j, out, d0, fc);
}

namespace {

double flatBottom(double d, double lo, double hi) { return d > hi ? d - hi : d < lo ? d - lo : 0.0; }

}  // namespace

int dynDSEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l, TermResult *out, double lo, double hi, double fc) {
    *out = TermResult{};
    if (!i || !j || !k || !l) return 0;
    const Vec3 a = position(i) - position(j), b = position(k) - position(l);
    const double da = std::sqrt(dot(a, a)), db = std::sqrt(dot(b, b));
    const double v = flatBottom(da - db, lo, hi);
    out->energy = fc * v * v;
    out->deviation = v;
    out->value = da - db;
    // A pair of coincident atoms has no direction: its unit vector is taken
    // as the plain difference, as for a single distance.
    const double ka = 2 * fc * v * (da == 0 ? 1.0 : 1.0 / da), kb = 2 * fc * v * (db == 0 ? 1.0 : 1.0 / db);
    addGradient(i, a * ka);
    addGradient(j, a * -ka);
    addGradient(k, b * -kb);
    addGradient(l, b * kb);
    return 0;
}

int dynACEnergy(PdbAtom *atom, const float *target, TermResult *out, double lo, double hi, double fc) {
    *out = TermResult{};
    if (!atom || !target) return 0;
    const Vec3 r = position(atom) - Vec3{target[0], target[1], target[2]};
    const double d = std::sqrt(dot(r, r));
    const double v = flatBottom(d, lo, hi);
    out->energy = fc * v * v;
    out->deviation = out->violation = v;
    out->difference = out->value = d;
    out->status = v == 0 ? statusOk : statusViolated;
    addGradient(atom, r * (2 * fc * v * (d == 0 ? 1.0 : 1.0 / d)));
    return 0;
}

// ---------------------------------------------------------------- angles

int dynAngleEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, TermResult *out, double angle, double fc) {
    *out = TermResult{};
    if (!i || !j || !k || !dynDistCheck(i, j) || !dynDistCheck(j, k)) return 1;
    const AngleGeometry g = angleGeometry(i, j, k);
    const double v = g.theta - angle * kDegToRad;
    out->energy = fc * v * v;
    out->deviation = out->difference = out->violation = kRadToDeg * v;
    out->value = kRadToDeg * g.theta;
    applyAngleGradient(g, 2 * fc * v, i, j, k);
    return 0;
}

int dynUserAngleEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, TermResult *out, double lo, double hi, double fc) {
    *out = TermResult{};
    if (!i || !j || !k || !dynDistCheck(i, j) || !dynDistCheck(j, k)) return 1;
    const AngleGeometry g = angleGeometry(i, j, k);
    const Window w = windowOf(g.theta, lo, hi);
    const double v = w.violation;
    out->status = w.inside ? statusOk : statusViolated;
    out->energy = fc * v * v;
    out->deviation = out->violation = kRadToDeg * v;
    out->difference = kRadToDeg * w.delta;
    out->value = kRadToDeg * g.theta;
    if (v != 0) applyAngleGradient(g, 2 * fc * v, i, j, k);
    return 0;
}

int dynImproperEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l, TermResult *out, double angle, double fc) {
    *out = TermResult{};
    if (!i || !j || !k || !l || kernel::torsionDegenerate(i, j, k, l)) return 1;
    const double phi = dynTorsionAngle(i, j, k, l);
    const double v = wrap(phi - angle * kDegToRad);
    dynApplyTorsionForces(2 * fc * v, i, j, k, l);
    out->energy = fc * v * v;
    out->deviation = out->difference = out->violation = kRadToDeg * v;
    out->value = kRadToDeg * phi;
    return 0;
}

int dynTorsionEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l, TermResult *out, double lo, double hi, double fc) {
    *out = TermResult{};
    if (!i || !j || !k || !l || kernel::torsionDegenerate(i, j, k, l)) return 1;
    const double phi = dynTorsionAngle(i, j, k, l);
    const Window w = windowOf(phi, lo, hi);
    const double v = w.violation;
    if (v != 0) dynApplyTorsionForces(2 * fc * v, i, j, k, l);
    out->status = w.inside ? statusOk : statusViolated;
    out->energy = fc * v * v;
    out->deviation = out->violation = kRadToDeg * v;
    out->difference = kRadToDeg * w.delta;
    out->value = kRadToDeg * phi;
    return 0;
}

// With the absolute flag the deviation compares magnitudes; its derivative
// then carries the sign of the computed coupling, so that the force stays
// the gradient of the energy also where the Karplus curve is negative.
int dynJEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l, TermResult *out, double a, double b, double c,
               double phase, double observedJ, int absFlag, double fc) {
    *out = TermResult{};
    out->angle = kernel::kNoAngle;
    if (!i || !j || !k || !l || kernel::torsionDegenerate(i, j, k, l)) return 1;
    const double phi = dynTorsionAngle(i, j, k, l);
    const double theta = phi + phase * kDegToRad;
    const double cosine = std::cos(theta), sine = std::sin(theta);
    const double jc = a * cosine * cosine + b * cosine + c;
    const double v = absFlag ? std::fabs(jc) - std::fabs(observedJ) : jc - observedJ;
    const double sign = absFlag && jc < 0 ? -1.0 : 1.0;
    dynApplyTorsionForces(2 * fc * v * sign * (-2 * a * cosine * sine - b * sine), i, j, k, l);
    out->energy = fc * v * v;
    out->deviation = out->difference = out->violation = v;
    out->value = jc;
    out->angle = phi;
    return 0;
}

// ---------------------------------------------------------------- others

// A flat-bottom well on the electrostatic energy of the donor and acceptor
// pairs: fc v^2 for an energy v outside its bounds, and the gradient of
// exactly that, so a violation always costs energy and the force restores
// the bounds. A pair closer than the floor has a constant term and no
// gradient. No energy term uses this kernel.
int dynHBondEnergy(PdbAtom *a1, PdbAtom *a2, PdbAtom *a3, PdbAtom *a4, TermResult *out, double qa, double qd, double lo,
                   double hi, double fc) {
    *out = TermResult{};
    if (!a1 || !a2 || !a3 || !a4) return 0;
    struct Pair {
        PdbAtom *p, *q;
        double sign;
    };
    const Pair pairs[4] = {{a1, a3, 1}, {a2, a4, 1}, {a2, a3, -1}, {a1, a4, -1}};
    double sum = 0;
    for (const Pair &pq : pairs) {
        const Vec3 r = position(pq.p) - position(pq.q);
        sum += pq.sign / std::sqrt(std::max(dot(r, r), kFloor));
    }
    const double factor = kernel::kHBondFactor * qa * qd;
    const double e = factor * sum;
    const double lower = std::min(lo, hi), upper = std::max(lo, hi);
    const double v = e < lower ? lower - e : e > upper ? upper - e : 0.0;
    out->energy = fc * v * v;
    out->deviation = out->difference = out->violation = v;
    out->value = e;
    out->status = v != 0 ? statusViolated : statusOk;
    if (v == 0) return 0;
    // dE/dr = 2 fc v dv/dr with dv/dr = -factor d(sum)/dr, and
    // d(1/|p - q|)/dp = -(p - q)/|p - q|^3.
    for (const Pair &pq : pairs) {
        const Vec3 r = position(pq.p) - position(pq.q);
        const double r2 = dot(r, r);
        if (r2 < kFloor) continue;
        const Vec3 g = r * (2 * fc * v * factor * pq.sign / (r2 * std::sqrt(r2)));
        addGradient(pq.p, g);
        addGradient(pq.q, g * -1.0);
    }
    return 0;
}

int dynRadGyrEnergy(double sizeScale, double fcScale, RadGyrRow *const *rows, int n, TermResult *out) {
    *out = TermResult{};
    if (n <= 0 || !rows) return 0;
    const double target = sizeScale * rows[0]->target, k = fcScale * rows[0]->fc;
    Vec3 c{0, 0, 0};
    for (int m = 0; m < n; m++)
        if (rows[m]->atom[0]) c = c + position(rows[m]->atom[0]);
    c = c * (1.0 / n);
    double sum = 0;
    for (int m = 0; m < n; m++)
        if (rows[m]->atom[0]) {
            const Vec3 r = position(rows[m]->atom[0]) - c;
            sum += dot(r, r);
        }
    const double rg = std::sqrt(sum / n);
    const double v = rg - target;
    out->energy = k * v * v;
    out->deviation = out->violation = v;
    out->value = rg;
    // All atoms on one point have no radius to pull along: no gradient.
    if (rg == 0) return 0;
    for (int m = 0; m < n; m++)
        if (PdbAtom *a = rows[m]->atom[0]) addGradient(a, (position(a) - c) * (2 * k * v / (n * rg)));
    return 0;
}

int removeForcesAlongVector(double vx, double vy, double vz, float *fx, float *fy, float *fz) {
    const float x = static_cast<float>(vx), y = static_cast<float>(vy), z = static_cast<float>(vz);
    const float vv = x * x + y * y + z * z;
    if (vv == 0.0f) return 0;
    const float s = (*fx * x + *fy * y + *fz * z) / vv;
    *fx -= x * s;
    *fy -= y * s;
    *fz -= z * s;
    return 0;
}

}  // namespace vl
