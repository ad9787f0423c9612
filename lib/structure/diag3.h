// Eigen decomposition of a symmetric 3x3 matrix and the two orders in which
// the tensor code wants its eigenvalues. Matrices are nine floats, row order.
#pragma once

namespace vl {

// Cyclic Jacobi; eigenvectors are the columns of vectors (a proper rotation).
// 0 on success, 1 without convergence (outputs unchanged).
int diag3By3(const float *matrix, float *values, float *vectors);

// Ascending by absolute value, negating each column moved down so that the
// frame stays right-handed, then transposed: the rows become the vectors.
int eigsrt3By3NegRevTP(float *values, float *vectors);

// Descending by absolute value, columns exchanged with their values.
int eigsrt3By3(float *values, float *vectors);

}  // namespace vl
