// Whole headers: reading with byte-order detection and repair, writing
// back, creating, copying and the sizes of a data file.
#pragma once

namespace vl {

int readHdr(int fd, float *hdr, int *swapped);
int readHdrB(int fd, float *hdr, int spare, int pauseUsec, int *swapped);
int readHdrN(const char *nameTemplate, float *hdr);
int rdFDATA(const char *path, float *hdr);
int rdFDATAS(const char *path, float *hdr, int *swapped);
int rdFDATAU(int fd, float *hdr);

int wrFDATA(const char *path, const float *hdr);
int wrFDATAU(int fd, const float *hdr);

int testHdr(float *hdr);
int swapHdr(float *hdr);

int initFDATA(float *hdr);
int PlorimetNull(float *hdr);
int isNullHdr(const float *hdr);
int copyHdr(float *dest, const float *source);
float *dupFDATA(const float *hdr);

int getNMRsize(const char *path, int *xSize, int *ySize, int *quadState);
int getNMRsizeND(char *const *nameList, int nameCount, int *sizes, int dimCount, int *hdrDimCount, int *quadState);

}  // namespace vl
