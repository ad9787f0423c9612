/*
 * Converts colours between red, green, blue and hue, saturation, value, and offers both directions
 * to Tcl scripts. Conversions to HSV turn their input into fractions and meet in fracToHSV.
 * Conversions from HSV go through hsv2rgb, which ends in toShort for 16-bit components; the
 * hexadecimal form is then reduced to bytes. No state is kept between calls, but
 * registerColorCommands has to run on an interpreter before its scripts can use the commands.
 */
#include "graphics/rgbhsv.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vl {

namespace {

// Held to 0..1; NaN counts as 0.
float clamp01(float v) { return !(v > 0) ? 0 : (v > 1 ? 1 : v); }

// Adding 0.5 makes the truncating cast round to nearest: 0.5 becomes 32768. A fraction of 1 gives
// 65535.5, which truncates to 65535 and still fits 16 bits.
unsigned short toShort(float fraction) { return static_cast<unsigned short>(clamp01(fraction) * 65535.0f + 0.5f); }

// Hue, saturation and value of red, green and blue fractions.
void fracToHSV(float r, float g, float b, float *h, float *s, float *v) {
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    *v = mx;
    *h = *s = 0;
    // Black has no saturation or hue, and going on would divide by zero.
    if (mx == 0) return;
    const float d = mx - mn;
    *s = d / mx;
    // For a grey, d is 0 and the divisions by d below must not be reached.
    if (*s == 0) return;
    const float rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
    float h6;
    // The largest component picks the third of the circle, counted in sixths. Pure blue has rc =
    // gc = 1 and bc = 0, so h6 is 4 and the hue 0.667. Red 1, green 0, blue 0.5 gives h6 = -0.5,
    // which wraps to 5.5 and a hue of 0.917.
    if (r == mx)
        h6 = bc - gc;
    else if (g == mx)
        h6 = 2 + rc - bc;
    else
        h6 = 4 + gc - rc;
    *h = (h6 < 0 ? h6 + 6 : h6) / 6;
}

// One hexadecimal pair: 0 when it does not begin with a digit, reading
// stops at the first other character.
int hexPair(const char *p) {
    int value = 0;
    // The terminating null is no hex digit, so the loop cannot run past the end of a short string.
    // "4g" gives 4, not 64.
    for (int i = 0; i < 2 && isxdigit(static_cast<unsigned char>(p[i])); i++) {
        const char c = static_cast<char>(tolower(static_cast<unsigned char>(p[i])));
        value = value * 16 + (isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
    }
    return value;
}

int rgb2hsvCmnd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const int n = argc - 1;
    // The count is tested first, so argv[1] is not read when there is no argument. "-help" and
    // wrong counts reach the usage text, which still returns TCL_OK.
    if ((n == 1 || n == 3) && strcmp(argv[1], "-help") != 0) {
        float h, s, v;
        if (n == 1) {
            rgbhex2hsv(argv[1], &h, &s, &v);
        } else {
            // The low 8 bits of the number become the high byte of the component: 255 gives 65280,
            // and 256 wraps to 0.
            auto component = [](const char *word) { return static_cast<unsigned short>((atoi(word) << 8) & 0xFFFF); };
            rgb2hsv(component(argv[1]), component(argv[2]), component(argv[3]), &h, &s, &v);
        }
        char text[96];
        snprintf(text, sizeof text, "%.3f %.3f %.3f", h, s, v);
        // TCL_VOLATILE makes Tcl copy the text, which is needed because the buffer lives on this
        // function's stack.
        Tcl_SetResult(interp, text, TCL_VOLATILE);
        return TCL_OK;
    }
    fprintf(stderr, "Return an HSV triplet from an #ffffff format RGB color or RGB triplet:\n");
    fprintf(stderr, " %s red green blue\n", argv[0]);
    fprintf(stderr, " %s #rgbHexCode\n", argv[0]);
    return TCL_OK;
}

int hsv2rgbCmnd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    if (argc < 4) {
        fprintf(stderr, "Return #ffffff or 8-bit integer triplet format RGB color:\n");
        fprintf(stderr, " %s hue saturation value [-int]\n", argv[0]);
        return TCL_OK;
    }
    // Numbers that no float holds (nan, inf, 1e308) are no colour.
    double hsv[3];
    for (int i = 0; i < 3; i++) {
        hsv[i] = atof(argv[i + 1]);
        // Tested while still a double, since converting a value outside the float range is
        // undefined. atof turns a word that is no number into 0, which passes.
        if (!std::isfinite(hsv[i]) || std::fabs(hsv[i]) > FLT_MAX) {
            fprintf(stderr, "%s Error: %s is not a usable number.\n", argv[0], argv[i + 1]);
            return TCL_ERROR;
        }
    }
    const float h = static_cast<float>(hsv[0]);
    const float s = static_cast<float>(hsv[1]);
    const float v = static_cast<float>(hsv[2]);
    bool asInt = false;
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "-int")) asInt = true;
    char text[64];
    if (asInt) {
        unsigned short r, g, b;
        hsv2rgb(&r, &g, &b, h, s, v);
        snprintf(text, sizeof text, "%d %d %d", r >> 8, g >> 8, b >> 8);
    } else {
        hsv2rgbhex(text, h, s, v);
    }
    Tcl_SetResult(interp, text, TCL_VOLATILE);
    return TCL_OK;
}

}  // namespace

int rgb2hsv(unsigned short red, unsigned short green, unsigned short blue, float *hue, float *sat, float *val) {
    fracToHSV(red / 65535.0f, green / 65535.0f, blue / 65535.0f, hue, sat, val);
    return 0;
}

// Null or text shorter than seven characters leaves all three results 0, and the return value is 0
// either way. "#ff0000" gives hue 0, saturation 1, value 1.
int rgbhex2hsv(const char *text, float *hue, float *sat, float *val) {
    *hue = *sat = *val = 0;
    if (!text || strlen(text) < 7) return 0;
    const char *p = text[0] == '#' ? text + 1 : text;
    const float r = hexPair(p) / 255.0f, g = hexPair(p + 2) / 255.0f, b = hexPair(p + 4) / 255.0f;
    fracToHSV(r, g, b, hue, sat, val);
    return 0;
}

int pctToRGB(unsigned short *red, unsigned short *green, unsigned short *blue, float redFrac, float greenFrac,
             float blueFrac) {
    *red = toShort(redFrac);
    *green = toShort(greenFrac);
    *blue = toShort(blueFrac);
    return 0;
}

int hsv2rgb(unsigned short *red, unsigned short *green, unsigned short *blue, float hue, float sat, float val) {
    // Without saturation the hue does not matter, so it is not even looked at here.
    if (sat == 0) {
        const unsigned short grey = toShort(val);
        *red = *green = *blue = grey;
        return 0;
    }
    // A hue that is no finite number has no place on the circle: red.
    if (!std::isfinite(hue)) hue = 0;
    // Brings any finite hue into one turn: -0.25 becomes 0.75 and 1 becomes 0. A tiny negative hue
    // can round up to exactly 1, which the next line sends back to 0.
    float wrapped = hue - std::floor(hue);
    if (wrapped >= 1) wrapped = 0;
    const float x = wrapped * 6;
    int sector = static_cast<int>(x);
    // Bounds the row index, as order has just six rows.
    if (sector > 5) sector = 5;
    const float f = x - sector;
    const float s = clamp01(sat), v = clamp01(val);
    const float p = clamp01((1 - s) * v);
    const float q = clamp01((1 - s * f) * v);
    const float t = clamp01((1 - (1 - f) * s) * v);
    // Each row names the sources of red, green and blue for one sector. With hue 0.25 and full
    // saturation and value, x is 1.5, so sector 1 and f 0.5; p is 0 and q is 0.5, and row {2, 0,
    // 1} gives 0.5, 1, 0.
    static constexpr int order[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    const float value[4] = {v, p, q, t};  // indexed by order: 0 v, 1 p, 2 q, 3 t
    return pctToRGB(red, green, blue, value[order[sector][0]], value[order[sector][1]], value[order[sector][2]]);
}

// Writes seven characters and a null, so buffer needs at least 8 bytes. The return value packs the
// same bytes, red highest: pure red returns 16711680.
int hsv2rgbhex(char *buffer, float hue, float sat, float val) {
    unsigned short r, g, b;
    hsv2rgb(&r, &g, &b, hue, sat, val);
    auto toByte = [](unsigned short c) {
        // The cast truncates, so 65535 gives 255 and 32768 gives 127.
        const int byte = static_cast<int>(c * 255.0 / 65535.0);
        return byte < 0 ? 0 : (byte > 255 ? 255 : byte);
    };
    const int rb = toByte(r), gb = toByte(g), bb = toByte(b);
    snprintf(buffer, 8, "#%02x%02x%02x", rb, gb, bb);
    return rb * 65536 + gb * 256 + bb;
}

int registerColorCommands(Tcl_Interp *interp) {
    Tcl_CreateCommand(interp, "rgb2hsv", rgb2hsvCmnd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "hsv2rgb", hsv2rgbCmnd, nullptr, nullptr);
    return 0;
}

}  // namespace vl
