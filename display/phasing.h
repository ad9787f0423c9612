// Interactive phasing of the 1D slices: the four phase sliders (P0 and P1,
// each coarse in degrees and fine in tenths of a degree), the P0, P1 and
// pivot fields, and the slider ranges that the "Phasing" window sets.
//
// The phase at point i (1 to N) is P0 + P1 (i - 1) / N. Moving a P1
// slider keeps the phase at the pivot point where it was.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vl::lumsket {

struct DisplayVars;
struct DrawContext;

struct PhaseSliders {
    int p0Coarse = 0, p0Fine = 0, p1Coarse = 0, p1Fine = 0;
};

struct PhaseRanges {
    int p0CoarseMin = -360, p0CoarseMax = 360, p1CoarseMin = -360, p1CoarseMax = 360;
    int p0FineMin10x = -100, p0FineMax10x = 100, p1FineMin10x = -100, p1FineMax10x = 100;
};

// The labels of the range fields in the "Phasing" window, in the order of
// the members of PhaseRanges.
inline constexpr const char *PHASE_RANGE_LABELS[8] = {
    "P0 Coarse Min:",   "P0 Coarse Max:",   "P1 Coarse Min:",   "P1 Coarse Max:",
    "P0 Fine Min 10x:", "P0 Fine Max 10x:", "P1 Fine Min 10x:", "P1 Fine Max 10x:"};

// The range variable of a field's label; null for another label.
int *phaseRange(PhaseRanges &ranges, const std::string &label);
// The slider ("P0 Coarse" ...) whose minimum or maximum the range field
// sets, and which end: "-from" or "-to".
std::pair<std::string, std::string> phaseRangeSlider(const std::string &label);

// The P0 and P1 after the slider with the key ("P0 Coarse", "P0 Fine", "P1
// Coarse", "P1 Fine") moved to value; the other sliders as they stand, P0
// and P1 as their fields hold them, the pivot (1-based) and the point
// count n. None for any other key.
std::optional<std::pair<float, float>> phaseFromSlider(const std::string &key, int value, const PhaseSliders &sliders,
                                                       float p0, float p1, int pivot, int n);

// The ramp end that a colour slider's key names: "+Hue1", "+Sat1", "+Val1"
// (origin) and "+Hue2" ... "+Val2" (end point) of the positive ramp, the
// same with '-' of the negative one; null for any other key.
float *rampSetting(DisplayVars &v, const std::string &key);

// Notify procedure of the colour sliders (values 0 to 100): for a slider
// labelled "Hue:", "Sat:" or "Val:" the ramp end of its key takes value /
// 100 and the contour colours are rebuilt; other labels do nothing. 0.
int slide_parse(DrawContext &c, const std::string &label, const std::string &key, int value);

}  // namespace vl::lumsket
