// Orientations as three rotation angles: psi about X, theta about Y and phi
// about Z, in degrees, composed as Rz(phi)·Ry(theta)·Rx(psi) on column
// vectors. Conversions between angles, rotation matrices and the five
// order-matrix coefficients c1 to c5.
#pragma once

namespace vl {

constexpr int kEulerMaxSolutions = 8;
constexpr double kEulerPi = 3.14159265;
constexpr double kDegPerRad = 57.29577957855229;

// The rotation matrix of the angles (radians), nine floats in row order.
void eulerMatrix(double psi, double theta, double phi, float *r);

// 1 when the angles (radians) reproduce the matrix to 5e-4.
int eulerTest(const float *r, double psi, double theta, double phi);

// Every solution of a rotation matrix, smallest rotation first; the count.
int rot2euler(const float *r, float *psi, float *theta, float *phi);
int rot2euler1(const float *r, float *psi, float *theta, float *phi);

// The rotation from orientation 1 to orientation 2: its first solution and
// the solution count.
int euler2euler(float *psi, float *theta, float *phi, double psi1, double theta1, double phi1, double psi2,
                double theta2, double phi2);

// The order-matrix coefficients of a tensor (Da, Dr) turned by the angles,
// then by the additional angles when any is non-zero. They use the molecule
// library's current transform as scratch and leave the rotation in it.
int euler2saupe(float *saupe, double psi, double theta, double phi, double da, double dr);
int euler2saupe2(float *saupe, double psi, double theta, double phi, double psiAdd, double thetaAdd, double phiAdd,
                 double da, double dr);

// The symmetric order matrix of five coefficients, nine floats row order.
void saupeMatrix(const float *c, float *s);

}  // namespace vl
