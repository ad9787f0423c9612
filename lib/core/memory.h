// Tallied memory: every block is taken under a tag and a count and given back
// with the byte count it was taken with, so that the process keeps running
// totals (and, when the trace is on, one line per allocation and release).
#pragma once

#include <cstdint>

namespace vl {

// Trace switch and reports.
int setAlloc(int on);
int getMemUsed(long *inUse, long *reused);
int showAlloc();
int ShowCurrentAlloc64(const char *kind, const char *tag, const void *block, int64_t bytes);

// Allocators: (tag, element count) -> new block, or nullptr after a message.
float *fltMalloc64(const char *tag, int64_t count);
int *intMalloc64(const char *tag, int64_t count);
int64_t *n64Malloc(const char *tag, int64_t count);
double *dFltMalloc64(const char *tag, int64_t count);
int64_t *dIntMalloc64(const char *tag, int64_t count);
char *charMalloc64(const char *tag, int64_t count);
void *voidMalloc64(const char *tag, int64_t count);
void *voidMallocNull64(const char *tag, int64_t count);
char *strDup(const char *text);
char *strDup2(const char *tag, const char *text);

// Releases: the byte count is the one the block was allocated with.
void unAlloc64(const char *tag, void *block, int64_t bytes);
void unAllocS64(const char *tag, void *block, int64_t bytes);
int strFree(char *text);
int freeStrList(char **list, int n);

// Re-allocators: (tag, old block or nullptr, new count, old count).
int *intReMalloc64(const char *tag, int *old, int64_t newCount, int64_t oldCount);
float *fltReMalloc64(const char *tag, float *old, int64_t newCount, int64_t oldCount);
char *charReMalloc64(const char *tag, char *old, int64_t newCount, int64_t oldCount);
void *voidReMalloc64(const char *tag, void *old, int64_t newCount, int64_t oldCount);

// Matrices (one data block plus row pointers) and row-pointer arrays over a
// caller's block; pointer arrays are tallied under "mat2ptr".
float **MatMalloc64(const char *tag, int64_t rowLength, int64_t rows);
double **MatMallocD64(const char *tag, int64_t rowLength, int64_t rows);
float **Mat2Ptr64(float *block, int64_t step, int64_t rows);
double **Mat2PtrD64(double *block, int64_t step, int64_t rows);
float **Mat2PtrZ64(float *block, int64_t step, int64_t firstColumn, int64_t firstRow, int64_t lastRow);
float ***Mat2Ptr3D64(float *block, int64_t step, int64_t rows, int64_t planes);
float ****Mat2Ptr4D64(float *block, int64_t step, int64_t rows, int64_t planes, int64_t cubes);

int MatFree64(float **matrix, int64_t rowLength, int64_t rows);
int MatFreeD64(double **matrix, int64_t rowLength, int64_t rows);
int MatPtrFree3D64(float ***planeArray, int64_t step, int64_t rows, int64_t planes);
int MatPtrFree4D64(float ****cubeArray, int64_t step, int64_t rows, int64_t planes, int64_t cubes);

}  // namespace vl
