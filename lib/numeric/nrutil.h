// Arrays indexed from a chosen lower bound (usually 1), double complex
// arithmetic and the LU matrix inverse shared by the fitting code.
//
// Vectors and matrices are tallied under "nr"; each is released with the same
// bounds it was allocated with.  An allocation failure here is fatal: the
// family reports "Utility Error: ..." and ends the process with status 1.
#pragma once

#include <cstdint>

namespace vl {

float *vector(int lo, int hi);
float *vector64(int64_t lo, int64_t hi);
int *ivector(int lo, int hi);
int *ivector64(int64_t lo, int64_t hi);
int64_t *n64vector(int64_t lo, int64_t hi);
double *dvector(int lo, int hi);

float **matrix(int rlo, int rhi, int clo, int chi);
float **matrix64(int64_t rlo, int64_t rhi, int64_t clo, int64_t chi);
double **dmatrix(int rlo, int rhi, int clo, int chi);
int **imatrix(int rlo, int rhi, int clo, int chi);
float **convert_matrix(float *block, int rlo, int rhi, int clo, int chi);

void free_vector(float *v, int lo, int hi);
void free_vector64(float *v, int64_t lo, int64_t hi);
void free_ivector(int *v, int lo, int hi);
void free_ivector64(int *v, int64_t lo, int64_t hi);
void free_n64vector(int64_t *v, int64_t lo, int64_t hi);
void free_dvector(double *v, int lo, int hi);

void free_matrix(float **m, int rlo, int rhi, int clo, int chi);
void free_matrix64(float **m, int64_t rlo, int64_t rhi, int64_t clo, int64_t chi);
void free_dmatrix(double **m, int rlo, int rhi, int clo, int chi);
void free_imatrix(int **m, int rlo, int rhi, int clo, int chi);
void free_convert_matrix(float **m, int rlo, int rhi);
void free_submatrix(float **m, int rlo, int rhi);

void ivectorSet(int *v, int lo, int hi, int value);
void dvectorSet(double *v, int lo, int hi, double value);
void dmatrixSet(double **m, int rlo, int rhi, int clo, int chi, double value);

// Reports "Utility Error: <text>" and "Aborting." and ends the process (status 1).
[[noreturn]] void nrerror(const char *text);

struct DComplex {
    double r;
    double i;
};

DComplex Cadd_d(DComplex a, DComplex b);
DComplex Csub_d(DComplex a, DComplex b);
DComplex Cmul_d(DComplex a, DComplex b);
DComplex Complex_d(double re, double im);
DComplex Conjg_d(DComplex z);
DComplex Cdiv_d(DComplex a, DComplex b);
double Cabs_d(DComplex z);
DComplex Csqrt_d(DComplex z);
DComplex RCmul_d(double x, DComplex a);

// Inverse of the row-major n x n matrix src into dst.  0: done; 1: src has an
// all-zero column (dst zeros); 2: src is singular (a zero pivot was met; dst
// then holds the inverse with that pivot replaced by 1e-20, which is not to
// be trusted).  The work arrays are kept between calls.
int matInv64(int64_t n, const float *src, float *dst);
int matInvFree64();

}  // namespace vl
