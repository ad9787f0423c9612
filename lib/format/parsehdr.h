// Header flags shared by the converters, simulators, header tools and the
// shell: applying them to a header, and raw -fdata location/value pairs.
#pragma once

#include "core/namelist.h"

namespace vl {

extern const KeywordList modeList[];            // acquisition modes to quadrature flags
extern const KeywordList altList[];             // acquisition modes to sign adjustment codes
extern const KeywordList aq2DList[];            // 2D acquisition codes
extern const KeywordList ftList[];              // time or frequency domain
extern const KeywordList ftDomList[];           // spectral or spatial domain
extern const KeywordList acqMethList[];         // Fourier or direct acquisition
extern const KeywordList *const unitLabelList;  // axis unit codes

int parseHdr(int argc, const char *const *argv, float *hdr);
int parseHdr2(int argc, const char *const *argv, float *hdr);

}  // namespace vl
