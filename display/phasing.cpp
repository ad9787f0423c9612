/*
 * Turns the labels and keys of the phasing and colour sliders into pointers to their settings, and
 * slider positions into new values. A range field's label leads phaseRange to the integer behind
 * it and phaseRangeSlider to the slider end that it limits. phaseFromSlider changes nothing itself
 * and hands back the new pair, while slide_parse writes through rampSetting's pointer and then has
 * the colours remade.
 */
#include "display/phasing.h"

#include "display/lumdraw.h"
#include "display/lumvars.h"

namespace vl::lumsket {

int *phaseRange(PhaseRanges &r, const std::string &label) {
    // The order must match PHASE_RANGE_LABELS, as one index pairs label and member.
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
    // A count of zero or less divides by 1.
    const float count = static_cast<float>(n > 0 ? n : 1);
    if (key == "P0 Coarse") return std::pair{static_cast<float>(value) + static_cast<float>(s.p0Fine) / 10.0f, p1};
    if (key == "P0 Fine") return std::pair{static_cast<float>(s.p0Coarse) + static_cast<float>(value) / 10.0f, p1};
    if (key != "P1 Coarse" && key != "P1 Fine") return std::nullopt;
    // The phase at the pivot stays where it was.
    const float atPivot = p0 + static_cast<float>(pivot - 1) * p1 / count;
    const int coarse = key == "P1 Coarse" ? value : s.p1Coarse, fine = key == "P1 Fine" ? value : s.p1Fine;
    const float newP1 = static_cast<float>(coarse) + static_cast<float>(fine) / 10.0f;
    // With P0 10, P1 20, pivot 51 and 100 points the pivot phase is 20; P1 moved to 40 gives P0 =
    // 20 - 50 * 40 / 100 = 0.
    return std::pair{atPivot + static_cast<float>(1 - pivot) * newP1 / count, newP1};
}

float *rampSetting(DisplayVars &v, const std::string &key) {
    // The length is tested first, so that key[4] exists when it is read.
    if (key.size() != 5 || (key[0] != '+' && key[0] != '-') || (key[4] != '1' && key[4] != '2')) return nullptr;
    HsvRamp &r = key[0] == '+' ? v.plusRamp : v.minusRamp;
    const bool origin = key[4] == '1';
    const std::string what = key.substr(1, 3);
    if (what == "Hue") return origin ? &r.hue1 : &r.hue2;
    if (what == "Sat") return origin ? &r.sat1 : &r.sat2;
    if (what == "Val") return origin ? &r.val1 : &r.val2;
    return nullptr;
}

int slide_parse(DrawContext &c, const std::string &label, const std::string &key, int value) {
    if (!c.vars || (label != "Hue:" && label != "Sat:" && label != "Val:")) return 0;
    float *setting = rampSetting(*c.vars, key);
    if (!setting) return 0;
    *setting = static_cast<float>(value) / 100.0f;
    // The colours need the server; without it the first drawing makes them.
    if (c.display && c.gc)
        set_up_color2d(c);
    else
        c.no2DColorTable = 1;
    return 0;
}

}  // namespace vl::lumsket
