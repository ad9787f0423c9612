// One principal component analysis of the data read for it: the report,
// the rank estimate and the residual, component, score and loading files.
#pragma once

#include <string>

#include "pcainput.h"
#include "restest.h"

namespace vl::bexilor {

struct PcaOptions {
    int nc = 4, itMin = 0, itMax = 50, extra = 0, startMode = 1;
    float tolerance = 1e-6f;
    bool verbose = true, centre = false, scale = false, rank = false;
    ResidualTester tester;
    std::string pcaTemplate, resTemplate, scoreName, loadName;
};

// 0, or 1 after the message.
int runPca(const PcaOptions &o, PcaData &d);

}  // namespace vl::bexilor
