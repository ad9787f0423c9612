// Conversions between red, green and blue (16-bit components) and hue,
// saturation and value (hue in turns, all 0 to 1), and the two Tcl commands
// "rgb2hsv" and "hsv2rgb" that give them to scripts.
#pragma once

#include <tcl.h>

namespace vl {

int rgb2hsv(unsigned short red, unsigned short green, unsigned short blue, float *hue, float *sat, float *val);
int rgbhex2hsv(const char *text, float *hue, float *sat, float *val);
int hsv2rgb(unsigned short *red, unsigned short *green, unsigned short *blue, float hue, float sat, float val);
int pctToRGB(unsigned short *red, unsigned short *green, unsigned short *blue, float redFrac, float greenFrac,
             float blueFrac);
int hsv2rgbhex(char *buffer, float hue, float sat, float val);

// Registers "rgb2hsv" and "hsv2rgb".
int registerColorCommands(Tcl_Interp *interp);

}  // namespace vl
