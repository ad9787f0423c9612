// Restraint energy and force kernels: each evaluates one restraint (or one
// atom pair of a coupling) against the current coordinates, fills a
// TermResult and adds the gradient of its energy to every atom's force
// triple, which the energy layer uses as the gradient accumulator. The
// shared geometry (dihedral angle, the torsional derivative, the guards
// against degenerate bonds and angles) lives here too.
#pragma once

#include "molecule/dist.h"
#include "molecule/pdb.h"
#include "molecule/radgyr.h"

namespace vl {

struct DcRow;
struct DtRow;

// One restraint's evaluation. Kernels clear it before filling it.
struct TermResult {
    int status = 0;
    double energy = 0;
    double deviation = 0;   // what the term's RMS figure uses
    double difference = 0;  // offset from a window's centre, the J difference, an AC distance
    double value = 0;       // the current value of the restrained quantity
    double violation = 0;
    double angle = 0;  // J couplings: the torsion angle in radians
};

// The constants as the kernels use them; they are deliberately not the exact
// mathematical values, so that energies agree with stored tables.
namespace kernel {
constexpr double kDegToRad = 0.0174533;
constexpr double kRadToDeg = 57.2958;
constexpr double kWrapHigh = 3.141592653589793;
constexpr double kWrapLow = -3.14159265;
constexpr double kFullTurn = 6.283185307179586;
constexpr float kShortestBond2 = 0.01f;
constexpr float kCollinear = 0.99f;
constexpr double kFloor = 1e-4;
constexpr double kNoeExponent = -0.166667;
constexpr double kHBondFactor = 332;
constexpr double kNoAngle = 99999.0;

// One correction step into [-pi, pi].
double wrap(double radians);

// 1 when the torsion I-J-K-L has a bond shorter than 0.1 A or nearly
// collinear neighbouring bonds.
int torsionDegenerate(const PdbAtom *i, const PdbAtom *j, const PdbAtom *k, const PdbAtom *l);

// The angular factor of a dipolar or pseudo-contact term for the vector
// (x, y, z) and the five order (or tensor) values s, with its gradient
// with respect to (x, y, z); r^2 and r^4 floored at 1e-4 for their inverses.
double angularFactor(double x, double y, double z, const float *s, double grad[3]);

// Adds (gx, gy, gz) to an atom's gradient accumulator.
inline void addGradient(PdbAtom *a, double gx, double gy, double gz) {
    a->force[0] += gx;
    a->force[1] += gy;
    a->force[2] += gz;
}
}  // namespace kernel

// Geometry.
int dynDistCheck(const PdbAtom *a, const PdbAtom *b);
int dynAngleCheck(const PdbAtom *a, const PdbAtom *b, const PdbAtom *c);
double dynTorsionAngle(const PdbAtom *i, const PdbAtom *j, const PdbAtom *k, const PdbAtom *l);
void dynApplyTorsionForces(double dEdPhi, PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l);
double dynPhaseCorrectedTorsion(const PdbAtom *i, const PdbAtom *j, const PdbAtom *k, const PdbAtom *l, double phase1,
                                double phase2);
double dynNormalizedTorsion(double x, double range);

// Distances and coordinates.
int dynBondEnergy(PdbAtom *i, PdbAtom *j, TermResult *out, double d0, double fc);
int dynDistEnergy(PdbAtom *i, PdbAtom *j, TermResult *out, double d0, double fc);
int dynDSEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l, TermResult *out, double lo, double hi, double fc);
int dynACEnergy(PdbAtom *atom, const float *target, TermResult *out, double lo, double hi, double fc);

// Angles and torsions (1 for degenerate geometry, nothing added).
int dynAngleEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, TermResult *out, double angle, double fc);
int dynUserAngleEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, TermResult *out, double lo, double hi, double fc);
int dynImproperEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l, TermResult *out, double angle, double fc);
int dynTorsionEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l, TermResult *out, double lo, double hi, double fc);
int dynJEnergy(PdbAtom *i, PdbAtom *j, PdbAtom *k, PdbAtom *l, TermResult *out, double a, double b, double c,
               double phase, double observedJ, int absFlag, double fc);

// Hydrogen bond of four atoms; no energy term calls it.
int dynHBondEnergy(PdbAtom *a1, PdbAtom *a2, PdbAtom *a3, PdbAtom *a4, TermResult *out, double qa, double qd, double lo,
                   double hi, double fc);

// Radius of gyration of the gathered rows of one restraint ID.
int dynRadGyrEnergy(double sizeScale, double fcScale, RadGyrRow *const *rows, int n, TermResult *out);

// One atom pair (entry i of the row's first list, j of its second) of a
// dipolar coupling row, with the table's five Saupe values.
int dynDCEnergy(double fc, DcRow *row, int i, int j, int nPairs, const float *saupe, int absFlag, TermResult *out);

// NOE groups of complex constraints.
int dynSingleAssignSumNOESquareWellEnergy(double deviation, double fcScale, NoeGroup *group, TermResult *out);
double dynSingleAssignR6NOEDeviation(NoeGroup *group);
int dynSingleAssignR6NOESquareWellEnergy(double deviation, double fcScale, NoeGroup *group, TermResult *out);
int dynMultipleAssignNOEEnergy(NoeConstraint *constraint, TermResult *out, double fcScale);
// The group of a constraint with the smallest absolute deviation (the first
// on ties) and that deviation; -1 when no group qualifies.
int dynChooseNOEGroup(NoeConstraint *constraint, double *deviation);

// The database torsion potential of a row over its first one to four
// torsions.
int dynQuerthalTorsion1DEnergy(DtRow *row, TermResult *out, double fc);
int dynQuerthalTorsion2DEnergy(DtRow *row, TermResult *out, double fc);
int dynQuerthalTorsion3DEnergy(DtRow *row, TermResult *out, double fc);
int dynQuerthalTorsion4DEnergy(DtRow *row, TermResult *out, double fc);

int removeForcesAlongVector(double vx, double vy, double vz, float *fx, float *fy, float *fz);

}  // namespace vl
