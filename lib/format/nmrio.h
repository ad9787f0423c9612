// Spectrum regions of 1D to 4D data in single files and plane series, plane
// file templates, series truncation and the rescan of the scale values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl {

int rdNMRi64(float *buffer, const char *path, int64_t x1, int64_t nx, int64_t y1, int64_t ny);
int rdNMRiU64(float *buffer, int fd, int64_t x1, int64_t nx, int64_t y1, int64_t ny, const float *hdr);
int rdNMRiZ(float *buffer, const char *path, int x1, int nx, int y1, int ny);
int rdNMRiZU(float *buffer, int fd, int x1, int nx, int y1, int ny, const float *hdr);
int rdNMRi3D(float *buffer, char *const *names, int nZ, int x1, int nx, int y1, int ny, int z1, int nz);
int rdNMRi4D(float *buffer, char *const *names, int nZ, int nA, int x1, int nx, int y1, int ny, int z1, int nz, int a1,
             int na);

int wrNMRi64(const float *buffer, const char *path, int64_t x1, int64_t nx, int64_t y1, int64_t ny);
int wrNMRiU64(const float *buffer, int fd, int64_t x1, int64_t nx, int64_t y1, int64_t ny, const float *hdr);
int wrNMRi3D(const float *buffer, char *const *names, int nZ, int x1, int nx, int y1, int ny, int z1, int nz);
int wrNMRi4D(const float *buffer, char *const *names, int nZ, int nA, int x1, int nx, int y1, int ny, int z1, int nz,
             int a1, int na);

int truncNMR(const char *nameTemplate, int verbose);
int getNMRMinMax64(const float *data, int64_t n, int64_t rows, int step, float *hdr);
int Vastrelo2(const char *path, int realFlag, int imagFlag, int updateFlag, float *minimum, float *maximum);
int Vastrelo(const char *path);
int Vastrelo3D(char *const *names, int count);

// Plane-file templates: the number of conversions, and the one- and
// two-field forms.
int getFmtCount(const char *text);
int isZFmt(const char *text);
int isAZFmt(const char *text);

// Prints a plane-file template with the plane numbers: the first conversion
// takes first, the second takes second. A template whose conversions are not
// all plain integer conversions, or that holds more than two, is refused
// with a message and 1, so that a file name can never make the formatting
// read or write memory.
int planeName(char *out, size_t size, const char *nameTemplate, long first, long second);

}  // namespace vl
