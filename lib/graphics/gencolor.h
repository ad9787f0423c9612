// Colour ids and the colour database. A ColorID is -1 (no colour), 0 to 13
// (a built-in colour), 14 to 0xFFFFF (an entry of the loaded database, taken
// modulo its size) or 0x100000 + 0xRRGGBB (a direct colour).
#pragma once

namespace vl {

constexpr int kNoColor = -1;
constexpr int kBuiltinColors = 14;
constexpr int kWhite = 13;
constexpr int kRGBColorBase = 0x100000;
constexpr int kRGBColorMax = 0x10FFFFF;

struct ColorEntry {
    float red, green, blue;  // 0 to 1
    unsigned long pixel;
    int index;
    char *name;  // tallied under "strDup"
};

// The 14 built-in colours (black, red, orange, yellow, green, blue, violet,
// cyan, magenta, lightgray, dimgray, gray30, gray20, white) and their names.
extern const ColorEntry defColorDBase[kBuiltinColors];
extern const char *const defColorNames[kBuiltinColors];

int getColorIDFromHex(const char *text);
int getRGBFromColorID(int id, int *red, int *green, int *blue);
int getColorIDFromName(const char *word, const ColorEntry *table, int count);
int colorArgDN(int argc, char **argv, const char *flag, const ColorEntry *table, int count, int *id);
int colorArgD2(int argc, char **argv, const char *flag, const char *const *names, int *id);
int colorArgD(int argc, char **argv, const char *flag, const char *const *names, int *id);
int colorArgDNE(int argc, char **argv, const char *flag, const char *const *names, int *id);
int rdColors(ColorEntry **table, int *count, const char *path);
const ColorEntry *findColor(const char *name, const ColorEntry *table, int count);
int freeColors(ColorEntry *table, int count);

// The red, green and blue (0 to 1) that the page gives a colour id: database
// or built-in entry for ids below 0x100000, the direct value above.
void resolveColorID(int id, const ColorEntry *table, int count, float *red, float *green, float *blue);

}  // namespace vl
