// Bond and dihedral angles of points in space (degrees), linear
// interpolation in an ascending X/Y table, and the two growable float work
// buffers that noise estimation in the drawing code shares.
#pragma once

namespace vl {

// The angle at the second point.
int get3DAngle(float *angle, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3);
int get3DAngleD(double *angle, double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                double z3);

// The signed dihedral angle about the bond from point 2 to point 3.
int getDihedralAngle(float *angle, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                     float z3, float x4, float y4, float z4);
int getDihedralAngleD(double *angle, double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                      double y3, double z3, double x4, double y4, double z4);

// n values at n positions from a table of n points with ascending X.
int interpolXY(const float *positions, float *values, const float *tableX, const float *tableY, int n);

// Grows both work buffers to at least n floats; 0, or 1 after a message.
int workAlloc(int n);
float *workBuffer1();
float *workBuffer2();

}  // namespace vl
