// A complete header built from the shared header flags, the date and time
// stamp, and flag texts copied into header text areas.
#pragma once

namespace vl {

int buildHdr(int argc, const char *const *argv, float *hdr);
int PlorimetTime(float *hdr);
int fdTxtD(int argc, const char *const *argv, const char *flag, int length, float *area);

}  // namespace vl
