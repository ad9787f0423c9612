/*
 * Draws plot axes through callbacks that draw a line, write a text and measure a text. drawAxis
 * picks a step that leaves room for the labels, walks the multiples of it, and places tics,
 * labels, grid lines and last the title, which needs the label positions found on the way. drawTic
 * marks a single value with the same helpers, and the tilted forms share tiltedAxis. A ManualAxis
 * record can override range, step, format and title; drawAxisNull resets it and drawAxisParse then
 * fills in the fields a specification text names.
 */
#include "graphics/drawaxis.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cellprint.h"
#include "format/specunit.h"

namespace vl {

namespace {

// Counts the terminator, so titles are cut to 32 characters; the tic label formats use the same
// size.
constexpr int kTitleSize = 33;
constexpr int kLabelSize = 64;

// One axis call: the side, its callbacks and geometry.
struct Axis {
    char side;  // 'b', 'l', 'r' or 't'
    // The first argument is 0 for tic marks and 1 for grid lines.
    AxisVecFn vec;
    AxisTextFn text;
    TextSizeFn size;
    // The area that holds tics and labels. Marks start at ay2 for the bottom, ay1 for the top, ax2
    // for the left and ax1 for the right side, and grow away from there.
    float ax1, ay1, ax2, ay2;
    float bx1, by1, bx2, by2;
    float ticSize;
    bool horizontal() const { return side == 'b' || side == 't'; }
    // Signed: it is negative when the coordinates fall from the first corner to the second, and
    // the mapping of world values relies on that sign.
    float extent() const { return horizontal() ? ax2 - ax1 : ay2 - ay1; }
    float origin() const { return horizontal() ? ax1 : ay1; }
};

struct Measure {
    float w, h, c;
    int n;
};

Measure measure(const Axis &axis, const char *text, int big) {
    Measure m{0, 0, 0, static_cast<int>(strlen(text))};
    axis.size(text, &m.w, &m.h, big);
    // The width per character, with one spare character in the divisor, so an empty text does not
    // divide by 0. A 9 character text 50 wide gives 5.
    m.c = m.w / (m.n + 1);
    return m;
}

void formatValue(char *out, const char *format, float v) {
    printInCell(out, kLabelSize, format, static_cast<double>(v));
}

// As a tic format this word turns tics and labels off; as a label it gives an empty title.
bool isNone(const char *text) { return !strcasecmp(text, "None"); }

// Copies a text into a fixed field, cut to fit.
void copyText(char *out, size_t size, const char *text) {
    const size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

// A tic label format from a manual axis must hold exactly one conversion of a
// float (e, f, g), so that a specification text cannot make the label
// printing read or write what is not there.
bool isFloatFormat(const char *format) {
    int conversions = 0;
    for (const char *c = format; *c; c++) {
        if (*c != '%') continue;
        // A doubled percent sign prints one and takes no argument, so both characters are passed
        // over and not counted.
        if (c[1] == '%') {
            c++;
            continue;
        }
        c++;
        c += strspn(c, "-+ #0");
        c += strspn(c, "0123456789");
        if (*c == '.') c++, c += strspn(c, "0123456789");
        // The end of the text is tested first because strchr also finds the terminator. A star or
        // a length letter is refused here too, so "%*f" and "%lf" fail while "%6.2f ppm" passes.
        if (!*c || !strchr("eEfFgG", *c)) return false;
        conversions++;
    }
    return conversions == 1;
}

void applyManualFormat(char *format, size_t size, const ManualAxis *manual) {
    // A format that fails the test is ignored and the automatic one stays in place.
    if (!manual || !manual->formatSet || !(isNone(manual->format) || isFloatFormat(manual->format))) return;
    // Its width and precision are held to a label.
    std::string held = manual->format;
    holdCellFields(held, kLabelSize - 1);
    copyText(format, size, held.c_str());
}

// The far edge of the bottom axis area lies below or above its axis line.
float bottomDirection(const Axis &a) { return a.ay1 > a.ay2 ? 1.0f : -1.0f; }

// Tracks the extreme label positions, which place the side titles.
struct LabelSpan {
    // The side titles start from leftmost or rightmost and the bottom title from lastBaseline, so
    // these must be settled before drawTitle runs.
    float leftmost, rightmost, lastBaseline;
};

// One major tic with its label and grid line at position pos (along the axis).
// The label is measured itself unless a sample measure is given.
void majorTic(const Axis &a, float pos, const char *label, bool tics, bool grid, LabelSpan *span,
              const Measure *sample = nullptr) {
    const float T = a.ticSize;
    // drawTic passes the measure of a padded sample, so there the placement follows the sample and
    // not the label itself.
    const Measure m = sample ? *sample : measure(a, label, 0);
    switch (a.side) {
    case 'b': {
        const float d = bottomDirection(a);
        if (tics) {
            a.vec(0, pos, a.ay2 + d * T, pos, a.ay2 + d * (T + m.h / 2));
            // Both the tic and the label move from ay2 towards ay1. With ay1 100, ay2 80, a tic
            // size of 2 and a label height of 10, the tic runs from 82 to 87 and the baseline is
            // at 100.
            const float baseline = a.ay2 + 2 * d * m.h;
            a.text(label, 0, pos - m.w / 2, baseline);
            span->lastBaseline = baseline;
        }
        if (grid) a.vec(1, pos, a.by2 + T, pos, a.by1 - T);
        break;
    }
    case 't':
        if (tics) {
            a.vec(0, pos, a.ay1 - T, pos, a.ay1 - T - m.h / 2);
            a.text(label, 0, pos - m.w / 2, a.ay1 - m.h - T);
            span->lastBaseline = a.ay1 - m.h - T;
        }
        if (grid) a.vec(1, pos, a.by2 + T, pos, a.by1 - T);
        break;
    case 'l': {
        if (tics) {
            a.vec(0, a.ax2 - T, pos, a.ax2 - T - m.c, pos);
            // Labels are right-aligned: whatever its width, a label ends two characters plus the
            // tic size before ax2. The tic takes up one of those characters and the other stays as
            // a gap.
            const float x = a.ax2 - m.w - 2 * m.c - T;
            // The half height that centres the text on the tic changes sign with the direction in
            // which y grows.
            a.text(label, 0, x, a.ay1 < a.ay2 ? pos - m.h / 2 : pos + m.h / 2);
            span->leftmost = std::min(span->leftmost, x);
        }
        if (grid) a.vec(1, a.bx1 + T, pos, a.bx2 - T, pos);
        break;
    }
    // Takes 'r' and also any letter that is not one of the other three sides.
    default:
        if (tics) {
            a.vec(0, a.ax1 + T, pos, a.ax1 + T + m.c, pos);
            const float x = a.ax1 + 2 * m.c + T;
            a.text(label, 0, x, a.ay1 < a.ay2 ? pos - m.h / 2 : pos + m.h / 2);
            span->rightmost = std::max(span->rightmost, x + m.w);
        }
        if (grid) a.vec(1, a.bx1 + T, pos, a.bx2 - T, pos);
        break;
    }
}

// The fifth mark is longer, to show the middle of nine. With a label height of 10 on a horizontal
// axis, a major tic is 5 long, the fifth 4 and the others 2.5.
void minorTic(const Axis &a, float pos, bool fifth, float h, float c) {
    const float T = a.ticSize;
    switch (a.side) {
    case 'b': {
        const float d = bottomDirection(a);
        a.vec(0, pos, a.ay2 + d * T, pos, a.ay2 + d * (T + (fifth ? h / 2.5f : h / 4)));
        break;
    }
    case 't': a.vec(0, pos, a.ay1 - T, pos, a.ay1 - T - (fifth ? h / 2.5f : h / 4)); break;
    case 'l': a.vec(0, a.ax2 - T, pos, a.ax2 - T - (fifth ? 3 * c / 4 : c / 2), pos); break;
    default: a.vec(0, a.ax1 + T, pos, a.ax1 + T + (fifth ? 3 * c / 4 : c / 2), pos); break;
    }
}

// Stacks the characters of a title vertically, centred on the axis middle.
void stackedTitle(const Axis &a, const char *title, float x, float H, int big) {
    const int n = static_cast<int>(strlen(title));
    const float middle = (a.ay1 + a.ay2) / 2;
    // Four characters of height 10 around a middle of 100 go to 90, 100, 110 and 120, the first
    // one at the smallest y.
    float y = middle - n * H / 2 + H;
    for (int i = 0; i < n; i++, y += H) {
        const char one[2] = {title[i], '\0'};
        a.text(one, big, x, y);
    }
}

// The title of a side axis written as horizontal words, one per line.
void wordTitle(const Axis &a, const char *title, float x, float H, int big) {
    std::string words[kTitleSize];
    int count = 0;
    char copy[kTitleSize];
    // strtok_r writes into the text it splits, so it works on a copy.
    snprintf(copy, sizeof copy, "%s", title);
    for (char *save = nullptr, *w = strtok_r(copy, " \t", &save); w && count < kTitleSize;
         w = strtok_r(nullptr, " \t", &save))
        words[count++] = w;
    const float s = a.ay1 > a.ay2 ? -1.0f : 1.0f;
    float y = (a.ay1 + a.ay2 + s * count * H / 2) / 2;
    for (int i = 0; i < count; i++, y += H) a.text(words[i].c_str(), big, x, y);
}

size_t longestWord(const char *title) {
    size_t longest = 0, run = 0;
    for (const char *c = title;; c++) {
        // The terminator counts as a separator, so the last word is included: "Proton shift" gives
        // 6. The separators must match those wordTitle splits at.
        if (*c == '\0' || *c == ' ' || *c == '\t') {
            longest = std::max(longest, run);
            run = 0;
            if (!*c) break;
        } else {
            run++;
        }
    }
    return longest;
}

// W and H arrive already scaled. Bottom and top titles depend on tics being drawn, while left and
// right titles appear without them as well.
void drawTitle(const Axis &a, const char *title, float W, float H, const LabelSpan &span, bool tics, bool horizWords,
               int big, float topLabelH) {
    if (!title[0]) return;
    const float T = a.ticSize;
    const float perChar = W / (strlen(title) + 1);
    switch (a.side) {
    case 'b':
        if (tics) a.text(title, big, (a.ax1 + a.ax2 - W) / 2, span.lastBaseline + bottomDirection(a) * (1.25f * H + T));
        break;
    case 't':
        if (tics)
            a.text(title, big, (a.ax1 + a.ax2 - W) / 2,
                   a.ay2 < a.ay1 ? a.ay1 - 2 * topLabelH - 0.5f * H - T : a.ay1 - 2.5f * H - T);
        break;
    case 'l':
        // Words are written left to right, so on the left side the start moves back by the longest
        // word plus one character to keep clear of the labels. On the right they run away from the
        // axis and need no such allowance.
        if (horizWords)
            wordTitle(a, title, span.leftmost - (longestWord(title) + 1) * perChar, H, big);
        else
            stackedTitle(a, title, span.leftmost - 3 * perChar - T, H, big);
        break;
    default:
        if (horizWords)
            wordTitle(a, title, span.rightmost + 3 * perChar, H, big);
        else
            stackedTitle(a, title, span.rightmost + 3 * perChar + T, H, big);
        break;
    }
}

// The nice step, minor tic count and label format of an axis. A raw step
// that is no number, infinite or 0 has no nice step; without one (or when
// it overflows) the step is half the range, else half the start, and when
// neither is a finite number other than 0 the step is 0: no tics.
struct Scale {
    // A step of 0 means that no tic has a place; ticIndices tests for it.
    float step;
    int minor;
    char format[kTitleSize];
};

// Rounds the raw step to 1, 2, 5 or 10 times a power of ten and derives the minor count and the
// decimals from the result. A raw step of 70 has mantissa 7 and power 1, which becomes 1 and 2, so
// the step is 100 with 9 minor tics.
Scale niceScale(float rawStep, bool manualStep, float range, float start) {
    Scale s{};
    snprintf(s.format, sizeof s.format, "%%.0f");
    if (std::isfinite(rawStep) && rawStep != 0) {
        // The power of ten of a finite float lies within +-46.
        int p = static_cast<int>(std::log10(std::fabs(rawStep)));
        float m = std::fabs(rawStep) / std::pow(10.0f, static_cast<float>(p));
        // The cast cuts towards zero, so below 1 the power can come out one too high. For 0.035
        // the power is -1 and m is 0.35, corrected to 3.5 and -2; the step is then 0.05 with 4
        // minor tics and two decimals.
        if (m < 1) m *= 10, p -= 1;
        float mantissa = m;
        switch (static_cast<int>(m)) {
        case 0:
        case 1: mantissa = 1, s.minor = 9; break;
        case 2: mantissa = 2, s.minor = 1; break;
        case 3:
        case 4: mantissa = 5, s.minor = 4; break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: mantissa = 1, p += 1, s.minor = 9; break;
        default: s.minor = 0; break;
        }
        // Must follow the switch, which can raise p by one.
        if (p < -4 || p >= 5)
            snprintf(s.format, sizeof s.format, "%%5.3e");
        else if (p < 0)
            snprintf(s.format, sizeof s.format, "%%.%df", -p);
        // A manual step is kept exactly, sign included, and takes just its minor count and format
        // from the rounding. An automatic step is positive even when the range falls.
        s.step = manualStep ? rawStep : mantissa * std::pow(10.0f, static_cast<float>(p));
    }
    for (const float step : {s.step, range / 2, start / 2})
        if (std::isfinite(step) && step != 0) {
            s.step = step;
            return s;
        }
    s.step = 0;
    return s;
}

// The indices of the tics at the two ends, each end over the step taken
// towards zero; false when the tics have no places: no step, ends that are
// no numbers or whose distance is none, or more steps from zero than a
// count of tics may hold.
bool ticIndices(float start, float end, float step, int &first, int &last) {
    constexpr float limit = 1e9f;
    // The difference is not finite when either end is infinite or no number, so one test covers
    // both ends.
    if (step == 0 || !std::isfinite(end - start)) return false;
    const float a = start / step, b = end / step;
    // Written as a negated "less than" so that a quotient that is no number fails too. The limit
    // keeps the casts within int and leaves room for the steps the callers add at both ends.
    if (!(std::fabs(a) < limit && std::fabs(b) < limit)) return false;
    // A range from 0.3 to 10.7 with step 2 gives 0 and 5.
    first = static_cast<int>(a), last = static_cast<int>(b);
    return true;
}

// How many labels fit along an axis `extent` long, from a quotient of
// lengths that may be no number (a text measured as 0 wide): no more than
// one a unit of length, and 0 for no number.
int fitCount(float quotient, float extent) {
    const float most = std::min(std::fabs(extent), 1e6f);
    // The negated comparisons catch values that are no number, which must not reach the cast. An
    // infinite quotient passes and is cut to the extent: text of height 0 on an axis 200 long
    // gives 200.
    if (!(quotient >= 0) || !(most >= 0)) return 0;
    return static_cast<int>(std::min(quotient, most));
}

// Minor tics between two major ones that a specification may ask for.
constexpr int kMostMinorTics = 1000;

// A null or empty side means the bottom axis.
char sideLetter(const char *side) { return side && side[0] ? static_cast<char>(tolower(side[0])) : 'b'; }

void copyTitle(char *out, const char *title, const ManualAxis *manual) {
    // A manual label wins even when it is empty, which is how a title is suppressed.
    copyText(out, kTitleSize, manual && manual->labelSet ? manual->label : (title ? title : ""));
}

}  // namespace

int drawAxis(const char *side, const char *title, AxisVecFn vec, AxisTextFn text, AxisTextFn textBold, TextSizeFn size,
             float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2, float ticSize,
             float widthScale, float heightScale, float worldStart, float worldEnd, int ticsFlag, int gridFlag,
             ManualAxis *manual) {
    char titleText[kTitleSize];
    copyTitle(titleText, title, manual);
    // Both ends are replaced together, so a record that sets one of them must hold a usable value
    // for the other.
    if (manual && manual->originSet) worldStart = manual->origin, worldEnd = manual->end;
    const bool manualStep = manual && manual->stepSet && manual->step != 0;
    if (manualStep) {
        const bool up = worldEnd >= worldStart;
        // Gives the step the sign of the range, and writes it back into the caller's record.
        manual->step = up ? std::fabs(manual->step) : -std::fabs(manual->step);
    }
    Axis a{sideLetter(side),
           vec,
           manual && manual->boldFlag ? textBold : text,
           size,
           ax1,
           ay1,
           ax2,
           ay2,
           bx1,
           by1,
           bx2,
           by2,
           ticSize};

    // Equal ends would make the mapping divide by 0.
    const float range = worldEnd == worldStart ? 1.0f : worldEnd - worldStart;
    char sample[kLabelSize];
    // The end with the larger magnitude stands for the widest label, with a sign and padding: -200
    // to 50 measures "__-200_".
    snprintf(sample, sizeof sample, "__%+g_",
             static_cast<double>(std::fabs(worldStart) > std::fabs(worldEnd) ? worldStart : worldEnd));
    Measure sm = measure(a, sample, 0);
    const float along = a.horizontal() ? ax2 - ax1 : ay2 - ay1;
    // Counts whole label widths along a horizontal axis but three label heights for each label on
    // a vertical one: 300 long with height 10 gives 10 labels.
    const int fits = fitCount(a.horizontal() ? std::fabs(along / sm.w) : std::fabs(along / (3 * sm.h)), along);
    // Caps the steps the main loop visits, so that a tiny manual step cannot keep it running. The
    // same vertical axis of 300 allows 62.
    const int bound = fitCount(a.horizontal() ? std::fabs(along / sm.c) : std::fabs(along / sm.h), along) * 2 + 2;
    const float rawStep = manualStep ? manual->step : range / std::max(static_cast<float>(fits), 1.0f);
    Scale s = niceScale(rawStep, manualStep, range, worldStart);
    // Has to come after niceScale, whose format it replaces, and before the test for "None" below.
    applyManualFormat(s.format, sizeof s.format, manual);
    int first = 0, last = 0;
    const bool stepped = ticIndices(worldStart, worldEnd, s.step, first, last);
    const bool tics = stepped && ticsFlag && !isNone(s.format);

    // The index rises when range and step have the same sign and falls otherwise, so the walk goes
    // from worldStart towards worldEnd.
    const int direction = (range < 0) == (s.step > 0) ? -1 : 1;
    // The indices were cut towards zero and the loop leaves out last, so both ends are widened by
    // one. For 0.3 to 10.7 with step 2 the loop runs from -1 to 5; the major tic at 0 is off the
    // axis, but its minor tics can still fall on it.
    first -= direction, last += direction;
    if (manualStep) first -= 5 * direction, last += 5 * direction;
    // Without a step no tic and no grid line has a place.
    if (!stepped) last = first;

    char label[kLabelSize];
    formatValue(label, s.format, worldEnd);
    Measure em = measure(a, label, 0);
    if (s.minor == 9) {
        // Compares the label size with the distance between two major tics; when they are close,
        // nine minor tics are reduced to one.
        const bool crowded = a.horizontal() ? 1.5f * em.w > std::fabs((ax2 - ax1) * s.step / range)
                                            : 2.5f * em.h > std::fabs((ay2 - ay1) * s.step / range);
        if (crowded) s.minor = 1;
    }
    // Comes last, so a requested count overrides the crowding rule. 0 removes the minor tics and a
    // negative count is ignored.
    if (manual && manual->ticSet && manual->ticCount >= 0) s.minor = std::min(manual->ticCount, kMostMinorTics);

    const float extent = a.extent(), originPos = a.origin();
    const float lo = std::min(originPos, originPos + extent), hi = std::max(originPos, originPos + extent);
    // Also holds for falling ranges: from 10 to 0 on an axis that starts at 0 and is 100 long, the
    // value 7 gives -3 * 100 / -10 = 30.
    auto position = [&](float v) { return (v - worldStart) * extent / range + originPos; };
    // These starting values place the title when no label is drawn.
    LabelSpan span{a.horizontal() ? ax1 : ax2 - ticSize, a.horizontal() ? ax2 : ax1 + ticSize, a.ay2};
    if (a.side == 'b') span.lastBaseline = a.ay2 + 2 * bottomDirection(a) * em.h;
    int visited = 0;
    for (int k = first; k != last && visited < bound; k += direction, visited++) {
        // Multiplying the index, rather than adding up steps, keeps rounding errors from growing
        // along the axis.
        const float v = k * s.step;
        const float pos = position(v);
        formatValue(label, s.format, v);
        Measure lm = measure(a, label, 0);
        if (pos >= lo && pos <= hi && (tics || gridFlag)) majorTic(a, pos, label, tics, gridFlag, &span);
        if (!tics) continue;
        for (int j = 1; j <= s.minor; j++) {
            // Minor tics lie above v in value whichever way the axis runs: step 10 with 4 of them
            // puts 22, 24, 26 and 28 after 20. Each has its own range test, since it may be on the
            // axis when its major tic is not.
            const float mp = position(v + j * std::fabs(s.step) / (s.minor + 1));
            if (mp >= lo && mp <= hi) minorTic(a, mp, j == 5, lm.h, lm.c);
        }
    }
    float W = 0, H = 0;
    size(titleText, &W, &H, 1);
    W *= widthScale, H *= heightScale;
    drawTitle(a, titleText, W, H, span, tics, manual && manual->horizLabelFlag, 1, em.h);
    return 0;
}

int drawTic(const char *side, const char *title, AxisVecFn vec, AxisTextFn text, AxisTextFn textBold, TextSizeFn size,
            float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2, float widthScale,
            float heightScale, float worldStart, float worldEnd, float ticValue, int ticsFlag, int gridFlag,
            ManualAxis *manual) {
    char titleText[kTitleSize];
    copyTitle(titleText, title, manual);
    if (manual && manual->originSet) worldStart = manual->origin, worldEnd = manual->end;
    Axis a{sideLetter(side),
           vec,
           manual && manual->boldFlag ? textBold : text,
           size,
           ax1,
           ay1,
           ax2,
           ay2,
           bx1,
           by1,
           bx2,
           by2,
           0};
    const float range = worldEnd == worldStart ? 1.0f : worldEnd - worldStart;
    char format[kTitleSize];
    const float mag = std::fabs(ticValue);
    // 250000 prints in exponent form, 2500 with two decimals and 12.5 with three.
    snprintf(format, sizeof format, "%s", mag > 99999 ? "%e" : (mag > 999 ? "%.2f" : "%.3f"));
    applyManualFormat(format, sizeof format, manual);
    const bool tics = ticsFlag && !isNone(format);
    char label[kLabelSize], sample[kLabelSize];
    formatValue(label, format, ticValue);
    snprintf(sample, sizeof sample, " %+g ", static_cast<double>(ticValue));
    const Measure lm = measure(a, sample, 0);
    LabelSpan span{a.horizontal() ? ax1 : ax2, a.horizontal() ? ax2 : ax1, a.ay2 + 2 * bottomDirection(a) * lm.h};
    // There is no range test here, so the mark lies on the axis just when ticValue is between the
    // two ends.
    const float pos = (ticValue - worldStart) * a.extent() / range + a.origin();
    if (tics || gridFlag) majorTic(a, pos, label, tics, gridFlag, &span, &lm);
    float W = 0, H = 0;
    size(titleText, &W, &H, 0);
    W *= widthScale, H *= heightScale;
    // Horizontal words are used on the right side alone; a left title is stacked even when the
    // flag is set.
    const bool words = manual && manual->horizLabelFlag && a.side == 'r';
    drawTitle(a, titleText, W, H, span, tics, words, 0, lm.h);
    return 0;
}

namespace {

// The tilted forms: the axis runs along the diagonal from (ax1, ay1) to
// (ax2, ay2); the world value sets y and each mark shifts in x with y.
int tiltedAxis(const char *side, const char *title, AxisVecFn vec, AxisTextFn text, TextSizeFn size, int ticsFlag,
               float ax1, float ay1, float ax2, float ay2, float heightScale, float worldStart, float worldEnd,
               int gridFlag, ManualAxis *manual, const float *singleTic, float bx1, float bx2) {
    char titleText[kTitleSize];
    copyTitle(titleText, title, manual);
    if (manual && manual->originSet) worldStart = manual->origin, worldEnd = manual->end;
    const char s = sideLetter(side);
    const float toRight = s == 'b' || s == 'r' ? 1.0f : -1.0f;
    const float range = worldEnd == worldStart ? 1.0f : worldEnd - worldStart;
    // A diagonal without height would otherwise divide by 0 in xOf.
    const float dy = ay2 - ay1 == 0 ? 1.0f : ay2 - ay1;
    auto yOf = [&](float v) { return (v - worldStart) * (ay2 - ay1) / range + ay1; };
    // Follows the diagonal: from (0, 0) to (20, 100), a y of 50 gives an x of 10.
    auto xOf = [&](float y) { return ax1 + (y - ay1) * (ax2 - ax1) / dy; };
    char sample[kLabelSize];
    snprintf(sample, sizeof sample, "__%+g_",
             static_cast<double>(std::fabs(worldStart) > std::fabs(worldEnd) ? worldStart : worldEnd));
    float w = 0, h = 0;
    size(sample, &w, &h, 0);
    const float c = w / (strlen(sample) + 1);
    Scale sc{};
    std::vector<float> values;
    // drawTicTilt passes a value here and drawAxisTilt passes null. With a value the list holds
    // that one entry and sc.minor stays 0.
    if (singleTic) {
        const float mag = std::fabs(*singleTic);
        snprintf(sc.format, sizeof sc.format, "%s", mag > 99999 ? "%e" : (mag > 999 ? "%.2f" : "%.3f"));
        values.push_back(*singleTic);
    } else {
        const bool manualStep = manual && manual->stepSet && manual->step != 0;
        const int fits = fitCount(std::fabs((ay2 - ay1) / (3 * h)), ay2 - ay1);
        const float raw = manualStep ? manual->step : range / std::max(static_cast<float>(fits), 1.0f);
        sc = niceScale(raw, manualStep, range, worldStart);
        const int bound = fitCount(std::fabs((ay2 - ay1) / h), ay2 - ay1) * 2 + 2;
        // The manual step keeps the sign it was given, unlike in drawAxis, so the direction has to
        // allow for either sign.
        const int direction = (range < 0) == (sc.step > 0) ? -1 : 1;
        int first = 0, last = 0;
        if (ticIndices(worldStart, worldEnd, sc.step, first, last)) {
            first -= direction, last += direction;
            for (int k = first, n = 0; k != last && n < bound; k += direction, n++) values.push_back(k * sc.step);
        }
    }
    applyManualFormat(sc.format, sizeof sc.format, manual);
    const bool tics = ticsFlag && !isNone(sc.format);
    const float lo = std::min(ay1, ay2), hi = std::max(ay1, ay2);
    float labelEdge = xOf(ay1);
    for (float v : values) {
        const float y = yOf(v);
        // Skips the minor tics of this value as well, so those that follow a major tic off the
        // axis are not drawn.
        if (y < lo || y > hi) continue;
        const float x = xOf(y);
        if (tics) {
            char label[kLabelSize];
            formatValue(label, sc.format, v);
            float lw = 0, lh = 0;
            size(label, &lw, &lh, 0);
            vec(0, x, y, x + toRight * c, y);
            const float lx = toRight > 0 ? x + 2 * c : x - 2 * c - lw;
            text(label, 0, lx, y + lh / 2);
            // Keeps the outermost label edge, from which the title takes its distance.
            labelEdge = toRight > 0 ? std::max(labelEdge, lx + lw) : std::min(labelEdge, lx);
            for (int j = 1; !singleTic && j <= sc.minor; j++) {
                const float my = yOf(v + j * std::fabs(sc.step) / (sc.minor + 1));
                if (my >= lo && my <= hi) vec(0, xOf(my), my, xOf(my) + toRight * (j == 5 ? 3 * c / 4 : c / 2), my);
            }
        }
        // Does not depend on tics, so a grid can be drawn without labels.
        if (gridFlag) vec(1, bx1, y, bx2, y);
    }
    if (!tics || !titleText[0]) return 0;
    float W = 0, H = 0;
    size(titleText, &W, &H, 1);
    H *= heightScale;
    const int n = static_cast<int>(strlen(titleText));
    const float perChar = W / (n + 1);
    float y = (ay1 + ay2) / 2 - n * H / 2 + H;
    // Characters go out last to first while y grows, so the title reads from high y to low y, and
    // each one shifts in x with the diagonal.
    for (int i = n - 1; i >= 0; i--, y += H) {
        const char one[2] = {titleText[i], '\0'};
        text(one, 1, xOf(y) + (labelEdge - xOf(ay1)) + toRight * 3 * perChar, y);
    }
    return 0;
}

}  // namespace

// The two unnamed values are the y bounds of the grid area; grid lines here run across in x and do
// not need them.
int drawAxisTilt(const char *side, const char *title, AxisVecFn vec, AxisTextFn text, TextSizeFn size, int ticsFlag,
                 float ax1, float ay1, float ax2, float ay2, float bx1, float, float bx2, float, float heightScale,
                 float worldStart, float worldEnd, int gridFlag, ManualAxis *manual) {
    return tiltedAxis(side, title, vec, text, size, ticsFlag, ax1, ay1, ax2, ay2, heightScale, worldStart, worldEnd,
                      gridFlag, manual, nullptr, bx1, bx2);
}

int drawTicTilt(const char *side, const char *title, AxisVecFn vec, AxisTextFn text, TextSizeFn size, int ticsFlag,
                float ax1, float ay1, float ax2, float ay2, float bx1, float, float bx2, float, float heightScale,
                float worldStart, float worldEnd, float ticValue, int gridFlag, ManualAxis *manual) {
    return tiltedAxis(side, title, vec, text, size, ticsFlag, ax1, ay1, ax2, ay2, heightScale, worldStart, worldEnd,
                      gridFlag, manual, &ticValue, bx1, bx2);
}

int drawAxisNull(ManualAxis *manual) {
    *manual = ManualAxis{};
    // Call this before drawAxisParse, which leaves the field of a key missing from its text as it
    // was.
    manual->units = -1;
    return 0;
}

namespace {

// The value of a key=value item: the text after the key up to the next comma.
bool keyValue(const char *text, const char *key, char *value, size_t size) {
    // The key is found anywhere in the text and must include its equals sign, which keeps "lab="
    // from matching "labhoriz=". For "orig=1.5,end=9" the key "orig=" gives "1.5".
    const char *at = strstr(text, key);
    if (!at) return false;
    at += strlen(key);
    size_t n = strcspn(at, ",");
    if (n >= size) n = size - 1;
    memcpy(value, at, n);
    value[n] = '\0';
    return true;
}

// Only the first character counts, so "True", "yes" and "1" hold. An empty value is ruled out
// first because strchr would match its terminator.
bool isTrue(const char *value) { return value[0] && strchr("TtYy1", value[0]); }

}  // namespace

int drawAxisParse(const char *text, ManualAxis *manual) {
    char value[256];
    if (keyValue(text, "labhoriz=", value, sizeof value)) manual->horizLabelFlag = isTrue(value);
    if (keyValue(text, "bold=", value, sizeof value)) manual->boldFlag = isTrue(value);
    if (keyValue(text, "orig=", value, sizeof value))
        manual->origin = static_cast<float>(atof(value)), manual->originSet = 1;
    if (keyValue(text, "end=", value, sizeof value))
        manual->end = static_cast<float>(atof(value)), manual->originSet = 1;
    if (keyValue(text, "step=", value, sizeof value))
        manual->step = static_cast<float>(atof(value)), manual->stepSet = 1;
    if (keyValue(text, "units=", value, sizeof value)) manual->units = getSpecUnits(value), manual->unitsSet = 1;
    if (keyValue(text, "tic=", value, sizeof value)) manual->ticCount = atoi(value), manual->ticSet = 1;
    // Passes the size of the record's field, not of the buffer, so the value is already cut to
    // what the record can hold; that size must not exceed the buffer.
    if (keyValue(text, "lab=", value, sizeof manual->label)) {
        copyText(manual->label, sizeof manual->label, isNone(value) ? "" : value);
        manual->labelSet = 1;
    }
    // The text is stored unchecked and is tested by applyManualFormat when an axis is drawn. It
    // cannot contain a comma, which ends the value.
    if (keyValue(text, "fmt=", value, sizeof manual->format)) {
        copyText(manual->format, sizeof manual->format, value);
        manual->formatSet = 1;
    }
    return 0;
}

}  // namespace vl
