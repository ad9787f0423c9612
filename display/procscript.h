// The per-axis argument list that the generated processing scripts pass to
// the suite's script generators, from the processing panel's settings.
#pragma once

#include <cstdio>
#include <string>

#include "display/procparm.h"

namespace vl::lumsket {

// The arguments for an FID of dimCount axes whose header is fidHdr;
// ftScript 1 adds linear prediction, nusScript 1 names the final baseline.
std::string axisProcParms(const ProcPanel &panel, const float *fidHdr, int dimCount, int ftScript, int nusScript);
int appendAxisProcParms(FILE *stream, const ProcPanel &panel, const float *fidHdr, int dimCount, int ftScript,
                        int nusScript);

}  // namespace vl::lumsket
