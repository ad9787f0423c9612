#include "display/phasing.h"

namespace vl::lumsket {

int *phaseRange(PhaseRanges &r, const std::string &label) {
    int *const members[8] = {&r.p0CoarseMin,  &r.p0CoarseMax,  &r.p1CoarseMin,  &r.p1CoarseMax,
                             &r.p0FineMin10x, &r.p0FineMax10x, &r.p1FineMin10x, &r.p1FineMax10x};
    for (int i = 0; i < 8; i++)
        if (label == PHASE_RANGE_LABELS[i]) return members[i];
    return nullptr;
}

std::pair<std::string, std::string> phaseRangeSlider(const std::string &label) {
    // "P0 Coarse Min:" -> the slider "P0 Coarse", its minimum.
    const bool fine = label.find("Fine") != std::string::npos;
    const bool max = label.find("Max") != std::string::npos;
    return {label.substr(0, 2) + (fine ? " Fine" : " Coarse"), max ? "-to" : "-from"};
}

std::optional<std::pair<float, float>> phaseFromSlider(const std::string &key, int value, const PhaseSliders &s,
                                                       float p0, float p1, int pivot, int n) {
    const float count = static_cast<float>(n > 0 ? n : 1);
    if (key == "P0 Coarse") return std::pair{static_cast<float>(value) + static_cast<float>(s.p0Fine) / 10.0f, p1};
    if (key == "P0 Fine") return std::pair{static_cast<float>(s.p0Coarse) + static_cast<float>(value) / 10.0f, p1};
    if (key != "P1 Coarse" && key != "P1 Fine") return std::nullopt;
    // The phase at the pivot stays where it was.
    const float atPivot = p0 + static_cast<float>(pivot - 1) * p1 / count;
    const int coarse = key == "P1 Coarse" ? value : s.p1Coarse, fine = key == "P1 Fine" ? value : s.p1Fine;
    const float newP1 = static_cast<float>(coarse) + static_cast<float>(fine) / 10.0f;
    return std::pair{atPivot + static_cast<float>(1 - pivot) * newP1 / count, newP1};
}

}  // namespace vl::lumsket
