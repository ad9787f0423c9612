/*
 * Writes drawing operations as a PostScript document: lines, points, shapes, text, axes and images
 * go out as short commands built on procedures defined near its start. psSetInfo comes first,
 * since it binds the settings records and allocates the level colours; psPlotOpen then writes the
 * header, procedures and page scale, and psPlotClose ends the page. psSetSpecColors must run on
 * the open plot before contour levels are drawn, as it defines their procedures. A process-wide
 * cache of colour, width, dash and position keeps unchanged pen state from being written again.
 * PostScript applies pen state when a path is stroked, so pending lines are stroked before a
 * change.
 */
#include "graphics/plotroi.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dataio.h"
#include "core/memory.h"
#include "core/version.h"
#include "graphics/drawaxis.h"
#include "graphics/gencolor.h"
#include "graphics/graphroi.h"
#include "graphics/rgbhsv.h"

namespace vl {

namespace {

// Length of the three colour lists, and so the upper bound for the contour levels that get a
// colour procedure.
constexpr int kLevelCount = 256;
// Number of segments or points gathered in one path before it is stroked; PostScript interpreters
// may limit the size of a path.
constexpr int kLongPath = 512;
constexpr int kTextBuffer = 1024;
// Dash lengths are in inches and are multiplied by the page's units per inch when written: at 128
// units per inch a dash is 3 units long and the gap 4.
constexpr float kDashOn = 0.0234375f;
constexpr float kDashOff = 0.03125f;

// The writer's binding to the drawing records and its pen-state cache. One
// PostScript document is open at a time in a process, so the cache is
// process-wide.
DrawState *drawP = nullptr;
PageSetup *pageP = nullptr;
ContourSettings *contP = nullptr;
AxisSettings *axisP = nullptr;
ColorSettings *colorP = nullptr;
PeakSettings *peakP = nullptr;

// Red, green and blue of each contour level as fractions from 0 to 1, indexed by level with the
// minus levels first. psSetInfo allocates them once and they stay for the life of the process.
float *redList = nullptr;
float *greenList = nullptr;
float *blueList = nullptr;

// A plot is open from a successful psPlotOpen to psPlotClose; until then no
// operation writes, even though the page's stream defaults to standard output.
bool plotOpen = false;

// currentFG holds a colour id and currentColor a contour level. Both stand for the one PostScript
// colour, so setting either puts the other back to -1; otherwise a later request could match a
// stale entry and write nothing.
int currentFG = -1;
int currentColor = -1;
float currentLW = -1;
// 0 means no dash pattern is known, 1 solid and 2 dashed. resetCache leaves it alone; psPlotOpen
// clears it itself.
float currentType = 0;
// Last position in page units. psILineTo uses it to pick its line up again after a colour change
// has ended the path.
int currentPX = 0, currentPY = 0;
int psPlotID = 0;

int vecCount = 0, contCount = 0, pntCount = 0, pnt2Count = 0;
char escapeBuffer[kTextBuffer];

// Does not check pageP or the stream, so callers test isOpen first.
FILE *out() { return pageP->out; }

void put(const char *format, ...) __attribute__((format(printf, 1, 2)));
void put(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(out(), format, args);
    va_end(args);
}

void line(const char *text) {
    fputs(text, out());
    fputc('\n', out());
}

bool onScreen() { return drawP && drawP->target == kDrawScreen; }
bool isOpen() { return plotOpen && pageP && pageP->out; }
float units() { return pageP->unitsPerInch; }
// Page height in page units, the value y coordinates are flipped against.
float pageH() { return pageP->pageHeight * pageP->unitsPerInch; }
// Page coordinates are ints: held to their range, nan as 0.
int rounded(float v) {
    const double r = static_cast<double>(v) + 0.5;
    return std::isnan(r) ? 0 : static_cast<int>(std::clamp(r, -1.0e9, 1.0e9));
}
int wx(float x) { return rounded(x); }
// Drawing y grows downwards and PostScript y upwards, so y is subtracted from the page height: on
// a page 1100 units high, y = 100 becomes 1000.
int wy(float y) { return rounded(pageH() - y); }

bool isStdName(const char *name) { return !strcasecmp(name, "stdout") || !strcasecmp(name, "stderr"); }

// The colour database is used when it has entries, otherwise the built-in table. resolve and
// reduceID both ask here, so they work from the same table and size.
const ColorEntry *colorTable(int *count) {
    if (colorP && colorP->colorDB && colorP->colorDBCount > 0) {
        *count = colorP->colorDBCount;
        return colorP->colorDB;
    }
    *count = kBuiltinColors;
    return defColorDBase;
}

void resolve(int id, float *r, float *g, float *b) {
    int count;
    const ColorEntry *table = colorTable(&count);
    resolveColorID(id, table, count, r, g, b);
}

// Ids that name table entries are taken modulo the table size.
int reduceID(int id) {
    // Negative ids mean no colour and ids from kRGBColorBase up are not table entries, so both
    // pass through unchanged. With a 14-entry table, id 16 becomes 2.
    if (id < 0 || id >= kRGBColorBase) return id;
    int count;
    colorTable(&count);
    return id % count;
}

// Sets values that no valid request equals, so the next colour or width is written out even if it
// is the one used last. Needed whenever a new stream starts, because the cache describes only what
// the current document has been told.
void resetCache() {
    currentFG = currentColor = -1;
    currentLW = -1;
    currentPX = currentPY = 0;
}

// Counts the caller's own kind of element and strokes after the 513th. The stroke empties the
// path, which does no harm here because the V and P procedures each begin with their own moveto.
void longPath(int *counter) {
    if (++*counter > kLongPath) {
        line("stroke");
        *counter = 0;
    }
}

void writeFontProcs() {
    const float u = units();
    const PageSetup &p = *pageP;
    struct FontRow {
        const char *fontLine;
        const char *setLine;
        bool symbol, big;
    };
    // Each row gives a font definition and the procedure that selects it. The names form the
    // pattern psPlotText2 puts together: F or SymbolF, then 1 for small or 2 for big, then B for
    // bold.
    static constexpr FontRow rows[] = {
        {"/Font1   {/%s findfont [%f 0 0 %f 0 0] makefont} def", "/F1      {Font1 setfont /hi %f def} def", false,
         false},
        {"/Font1B  {/%s-Bold findfont [%f 0 0 %f 0 0] makefont} def", "/F1B     {Font1B setfont /hi %f def} def", false,
         false},
        {"/SymbolFont1  {/%s findfont [%f 0 0 %f 0 0] makefont} def",
         "/SymbolF1     {SymbolFont1 setfont /hi %f def} def", true, false},
        {"/SymbolFont1B {/%s-Bold findfont [%f 0 0 %f 0 0] makefont} def",
         "/SymbolF1B    {SymbolFont1B setfont /hi %f def} def", true, false},
        {"/Font2  {/%s findfont [%f 0 0 %f 0 0] makefont} def", "/F2     {Font2 setfont /hi %f def} def", false, true},
        {"/Font2B {/%s-Bold findfont [%f 0 0 %f 0 0] makefont} def", "/F2B    {Font2B setfont /hi %f def} def", false,
         true},
        {"/SymbolFont2  {/%s findfont [%f 0 0 %f 0 0] makefont} def",
         "/SymbolF2     {SymbolFont2 setfont /hi %f def} def", true, true},
        {"/SymbolFont2B {/%s-Bold findfont [%f 0 0 %f 0 0] makefont} def",
         "/SymbolF2B    {SymbolFont2B setfont /hi %f def} def", true, true},
    };
    for (const FontRow &row : rows) {
        const float w = (row.big ? p.bigCharWidth : p.smallCharWidth) * u;
        const float h = (row.big ? p.bigCharHeight : p.smallCharHeight) * u;
        fprintf(out(), row.fontLine, row.symbol ? "Symbol" : p.fontName, w, h);
        fputc('\n', out());
        // Selecting a font also sets hi from the character width; the box procedures take hi as
        // the text height when they size a box.
        fprintf(out(), row.setLine, w);
        fputs("\n\n", out());
    }
}

void writeLines(std::initializer_list<const char *> lines) {
    for (const char *text : lines) line(text);
}

void writeTextProcs() {
    // left, center and right leave the string on the stack and set off, the horizontal shift
    // applied before it is shown. For a string 40 units wide off is 0, -20 or -40.
    writeLines({"/left   {", "         /off 0.0 def", "        } def", ""});
    writeLines({"/center {", "         dup", "         stringwidth pop 2.0 div neg", "         /off exch def",
                "        } def", ""});
    writeLines({"/right  {", "          dup", "          stringwidth pop neg", "          /off exch def",
                "        } def", ""});
    writeLines({"/rset   {/rval exch def} def", ""});
    // jshow and jshowr return to the starting point after showing the string. jshowr turns the
    // axes by rval inside gsave and grestore, so the rotation ends with that string.
    writeLines({"/jshow  {", "         currentpoint", "         /y0 exch def", "         /x0 exch def",
                "         off 0 rmoveto show", "         x0 y0 moveto", "        } def", ""});
    writeLines({"/jshowr  {", "          currentpoint", "          /y0 exch def", "          /x0 exch def",
                "          gsave", "            x0 y0 translate rval rotate", "            off 0 rmoveto show",
                "          grestore", "          x0 y0 moveto", "         } def", ""});
}

// The colour lines of the box procedures, which save and restore the
// current colour in the page's colour model; extra leading blanks for the
// rotated forms.
void colourSave(const char *indent) {
    // The new colour already lies on the stack when a box procedure runs. The current colour is
    // pushed above it and stored off again, blue first because it is on top, which leaves the new
    // colour as the operands of the final set operator. So bgbox takes three numbers in colour
    // mode and one otherwise, and colorMode must stay the same while the plot is open.
    if (pageP->colorMode == kPaperColor) {
        for (const char *text : {"currentrgbcolor", "/ib exch def", "/ig exch def", "/ir exch def", "setrgbcolor"})
            put("%s        %s\n", indent, text);
    } else {
        for (const char *text : {"/gr currentgray def", "setgray"}) put("%s        %s\n", indent, text);
    }
}

void colourRestore(const char *indent) {
    put("%s        %s\n", indent, pageP->colorMode == kPaperColor ? "ir ig ib setrgbcolor" : "gr setgray");
}

// The boxes reach a third of hi beyond the text on every side: with hi = 9 and a string 40 wide,
// dd is 3 and the box is 46 by 15. All four procedures keep the string on the stack and end with a
// moveto to the text origin, since the show procedure that follows needs both. The forms ending in
// r draw in axes rotated by rval.
void writeBoxProcs() {
    writeLines({"/bgbox {", "        currentpoint", "        /y0 exch def", "        /x0 exch def"});
    colourSave("");
    writeLines({"        dup", "        stringwidth pop hi", "        /dy exch def", "        /dx exch def",
                "        /dd dy 3.0 div def", "        newpath", "          x0 dd sub off add y0 dd sub moveto",
                "          dx dd add dd add 0 rlineto", "          0 dy dd add dd add rlineto",
                "          dx dd add dd add neg 0 rlineto", "          0 dy dd add dd add neg rlineto",
                "        closepath", "        fill"});
    colourRestore("");
    writeLines({"        x0 y0 moveto", "       } def", ""});

    writeLines({"/bgboxr {", "         currentpoint", "         /y0 exch def", "         /x0 exch def"});
    colourSave(" ");
    writeLines({"         dup", "         stringwidth pop hi", "         /dy exch def", "         /dx exch def",
                "         /dd dy 3.0 div def", "         gsave", "         x0 y0 translate rval rotate",
                "         newpath", "           0 dd sub off add 0 dd sub moveto",
                "           dx dd add dd add 0 rlineto", "           0 dy dd add dd add rlineto",
                "           dx dd add dd add neg 0 rlineto", "           0 dy dd add dd add neg rlineto",
                "         closepath", "         fill", "         grestore"});
    colourRestore(" ");
    writeLines({"        x0 y0 moveto", "       } def", ""});

    writeLines({"/fgbox {", "        currentpoint", "        /y0 exch def", "        /x0 exch def", "        dup",
                "        stringwidth pop hi ", "        /dy exch def", "        /dx exch def",
                "        /dd dy 3.0 div def", "        newpath", "          x0 dd sub off add y0 dd sub moveto",
                "          dx dd add dd add 0 rlineto", "          0 dy dd add dd add rlineto",
                "          dx dd add dd add neg 0 rlineto", "          0 dy dd add dd add neg rlineto",
                "        closepath", "        x0 y0 moveto", "       } def", ""});

    writeLines({"/fgboxr {",
                "         currentpoint",
                "         /y0 exch def",
                "         /x0 exch def",
                "         dup",
                "         stringwidth pop hi ",
                "         /dy exch def",
                "         /dx exch def",
                "         /dd dy 3.0 div def",
                "         gsave",
                "         x0 y0 translate rval rotate",
                "         newpath",
                "           0 dd sub off add 0 dd sub moveto",
                "           dx dd add dd add 0 rlineto",
                "           0 dy dd add dd add rlineto",
                "           dx dd add dd add neg 0 rlineto",
                "           0 dy dd add dd add neg rlineto",
                "         closepath stroke",
                "         grestore",
                "         x0 y0 moveto",
                "        } def",
                ""});
}

void writeProlog() {
    const float u = units();
    line("/M     {moveto} def");
    line("/L     {lineto} def");
    // V takes both points in one go: moveto uses the pair on top of the stack, which is the second
    // point, and lineto then draws to the first.
    line("/V     {moveto lineto} def");
    // A point is a short diagonal stroke, one 72nd of an inch along each axis.
    put("/P     {moveto %g %g rlineto} def\n", u / 72, u / 72);
    // The last two operands go to scale and the other five to arc, so an ellipse is a circle drawn
    // in stretched axes. gsave and grestore keep that stretch, and the newpath, away from the
    // page's own path.
    line("/CIR   {gsave newpath scale arc closepath stroke grestore} def");
    line("");
    line("/FCIR  {gsave newpath scale arc closepath fill stroke grestore} def");
    line("");
    writeFontProcs();
    writeTextProcs();
    writeBoxProcs();
}

void writeHeader(int argc, char **argv) {
    const PageSetup &p = *pageP;
    const float u = units();
    line("%!PS-Adobe-2.0 EPSF-2.0");
    if (p.tray != 0) put("statusdict begin %d setpapertray end\n", p.tray);
    // Everything after the first -text argument is written here, ahead of the title line;
    // psPlotWrite starts a new line at each further -text.
    for (int i = 0; i < argc; i++)
        if (argv[i] && !strcmp(argv[i], "-text")) {
            psPlotWrite(argc, argv, i + 1);
            break;
        }
    put("%%%%Title: %s\n", p.plotName);
    put("%%%%Creator: Vorlund System %s %s\n", VORLUND_VERSION, VORLUND_REVISION);
    // The box is in 72nds of an inch, and orientation 1 swaps the sides because the page is
    // turned. A page 8.5 wide and 11 high gives 612 by 792, or 792 by 612 when turned.
    const float bw = p.orientation == 1 ? p.pageHeight : p.pageWidth;
    const float bh = p.orientation == 1 ? p.pageWidth : p.pageHeight;
    put("%%%%BoundingBox: 0 0 %d %d\n", rounded(72 * bw), rounded(72 * bh));
    line("%%Pages: 1");
    put("%%%%DocumentFonts: %s Symbol\n", p.fontName);
    line("%%EndComments");
    line("%%EndProlog");
    line("");
    line("%%Page: 1 1");
    line("");
    put("%% -- Page Dimensions: %.2f x %.2f inches as %.0f x %.0f pixels.\n", p.pageWidth, p.pageHeight,
        p.pageWidth * u, p.pageHeight * u);
    line("");
    // Room for up to 256 level procedures beside the font, text and box names; PostScript Level 1
    // dictionaries cannot grow. The end written by psPlotClose matches this begin.
    line("400 dict begin");
    line("");
}

void writePageSetup() {
    const float u = units();
    // After this scale one unit is one page pixel: at 100 units per inch the factor is 0.72, so
    // 100 units make 72 points, or one inch.
    put("%f %f scale\n", 72 / u, 72 / u);
    if (pageP->orientation == 1) {
        // Moving the origin right by the page height before turning brings the rotated page back
        // onto the sheet; without the shift it would lie left of the origin.
        put("%f %f translate\n", pageH(), 0.0);
        line("90 rotate");
    } else {
        put("%f %f translate\n", -pageP->pageX1 * u, pageP->pageY1 * u);
    }
    line("newpath");
}

// ramp holds the hue, saturation and value of the first level, followed by those of the last. Hues
// 0 to 240 over five levels step by 60, so level 2 gets 120.
void fillRamp(int first, int count, const float *ramp, int divisorCount) {
    // A ramp of one level divides by 1 instead of 0 and gets the starting colour.
    const float divisor = divisorCount > 1 ? static_cast<float>(divisorCount - 1) : 1.0f;
    for (int i = 0; i < count; i++) {
        const float h = ramp[0] + i * (ramp[3] - ramp[0]) / divisor;
        const float s = ramp[1] + i * (ramp[4] - ramp[1]) / divisor;
        const float v = ramp[2] + i * (ramp[5] - ramp[2]) / divisor;
        unsigned short r, g, b;
        hsv2rgb(&r, &g, &b, h, s, v);
        // hsv2rgb returns 16-bit components; dividing by 65536 brings them into the range from 0
        // to just under 1.
        redList[first + i] = r / 65536.0f;
        greenList[first + i] = g / 65536.0f;
        blueList[first + i] = b / 65536.0f;
    }
}

void fillColour(int first, int count, int id) {
    float r, g, b;
    resolve(id, &r, &g, &b);
    for (int i = first; i < first + count; i++) redList[i] = r, greenList[i] = g, blueList[i] = b;
}

void writeLevelProcs(int total) {
    const float u = units();
    line("");
    // Each C procedure strokes the pending path before it sets its colour, so lines already
    // gathered keep the earlier level's colour. Outside colour mode a level becomes the mean of
    // its three components.
    for (int l = 0; l < total; l++) {
        if (pageP->colorMode == kPaperColor)
            put("/C%d {stroke newpath %.3f %.3f %.3f setrgbcolor} def\n", l, redList[l], greenList[l], blueList[l]);
        else
            put("/C%d {stroke newpath %f setgray} def\n", l, (redList[l] + greenList[l] + blueList[l]) / 3);
    }
    line("");
    // Contour widths are given in points and converted to page units, as psSetLinewidth does.
    put("/W1 {stroke newpath %f setlinewidth} def\n", pageP->plusContourWidth * u / 72);
    put("/W2 {stroke newpath %f setlinewidth} def\n", pageP->minusContourWidth * u / 72);
    line("");
    line("/D1 {[]      0 setdash} def");
    put("/D2 {[%f %f] 0 setdash} def\n", kDashOn * u, kDashOff * u);
    line("");
}

void selectLevel(int level) {
    // Negative levels, and the level already in force, write nothing. The C procedure named below
    // exists only after psSetSpecColors has run on the open plot.
    if (onScreen() || !isOpen() || level < 0 || level == currentColor) return;
    put("C%d\n", level);
    currentColor = level;
    currentFG = -1;
}

}  // namespace

// The records stay the caller's: only pointers are kept, so later changes to the settings take
// effect at once and the records must outlive the writer's use of them. The colour lists are
// allocated on the first call; after a failure, which returns 1, another call tries again for just
// the missing ones.
int psSetInfo(DrawState *draw, PageSetup *page, ContourSettings *cont, AxisSettings *axis, ColorSettings *color,
              PeakSettings *peak) {
    drawP = draw, pageP = page, contP = cont, axisP = axis, colorP = color, peakP = peak;
    if (redList && greenList && blueList) return 0;
    if (!redList) redList = fltMalloc64("rgb", kLevelCount);
    if (!greenList) greenList = fltMalloc64("rgb", kLevelCount);
    if (!blueList) blueList = fltMalloc64("rgb", kLevelCount);
    if (!redList || !greenList || !blueList) {
        fprintf(stderr, "PostScript Error allocating RGB lists.\n");
        return 1;
    }
    return 0;
}

int psPlotOpen(int argc, char **argv, int append) {
    // Counts every attempt to open, including appends and attempts that fail.
    psPlotID++;
    resetCache();
    currentType = 0;
    // Levels start out dark gray until psSetSpecColors gives them their colours.
    if (redList && greenList && blueList)
        for (int i = 0; i < kLevelCount; i++) redList[i] = greenList[i] = blueList[i] = 0.2f;
    if (!pageP) return 1;
    // A plot still open is closed without showpage or trailer, so its page is left unfinished.
    if (plotOpen) psPlotClose(1);

    const char *name = pageP->plotName;
    FILE *stream = nullptr;
    if (!strcasecmp(name, "stdout")) {
        stream = stdout;
    } else if (!strcasecmp(name, "stderr")) {
        stream = stderr;
    } else if (append) {
        // Appending writes no header or procedures: the commands that follow rely on definitions
        // already in the file. The cache was reset above, so pen state is written afresh.
        stream = fopen(name, "a+");
        if (stream) fseek(stream, 0, SEEK_END);
    } else if (dataCreate(name) == 0) {
        stream = fopen(name, "w");
    }
    pageP->out = stream;
    if (!stream) return 1;
    // Must be set before the header is written, since psPlotWrite and psSetLinewidth do nothing
    // while isOpen is false.
    plotOpen = true;
    if (append) return 0;

    writeHeader(argc, argv);
    writeProlog();
    writePageSetup();
    if (!onScreen()) psSetLinewidth(pageP->thinLineWidth);
    return 0;
}

int psPlotWrite(int argc, char **argv, int first) {
    if (!isOpen()) return 0;
    bool newline = true;
    // The option is looked for first, so it suppresses the closing newline wherever it stands in
    // the list.
    for (int i = first; i < argc; i++)
        if (!strcasecmp(argv[i], "-nonewline")) newline = false;
    for (int i = first; i < argc; i++) {
        if (!strcasecmp(argv[i], "-nonewline")) continue;
        // Each -text becomes a line break: the arguments a, -text, b give "a " on one line and "b"
        // on the next.
        if (!strcasecmp(argv[i], "-text")) {
            fputc('\n', out());
            continue;
        }
        fputs(argv[i], out());
        if (i < argc - 1) fputc(' ', out());
    }
    if (newline) fputc('\n', out());
    return 0;
}

int psComment(const char *text) {
    if (isOpen()) put("%% %s\n", text);
    return 0;
}

// The text goes out exactly as given, with no newline added. Pen changes made by it are not seen
// by the cache.
int psInsert(const char *text) {
    if (isOpen()) fputs(text, out());
    return 0;
}

int psGetPlotID() { return psPlotID; }

int psPlotClose(int onlyFlag) {
    if (!isOpen()) return 0;
    // A zero onlyFlag finishes the page: the last path is stroked, the page shown and the
    // dictionary closed. Any other value just closes the stream and leaves the document open for a
    // later append.
    if (!onlyFlag) writeLines({"stroke", "showpage", "", "end", "%%Trailer"});
    fflush(out());
    // Standard streams are flushed but stay open, since the rest of the process may still use
    // them.
    if (out() != stdout && out() != stderr) fclose(out());
    pageP->out = nullptr;
    plotOpen = false;
    resetCache();
    return 0;
}

int psPlotSend() {
    if (!pageP || isStdName(pageP->plotName)) return 0;
    // The file name goes to the shell as one single-quoted argument.
    std::string quoted = "'";
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char *c = pageP->plotName; *c; c++) quoted += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    quoted += "'";
    char command[1024];
    // snprintf returns the length the whole command needs, so 1024 or more means it was cut; such
    // a command is refused, not run in part. The final ampersand lets the shell return without
    // waiting for the print command.
    const int length = snprintf(command, sizeof command, "%s %s &", pageP->plotCommand, quoted.c_str());
    if (length < 0 || length >= static_cast<int>(sizeof command)) {
        fprintf(stderr, "PostScript Error: print command too long.\n");
        return 1;
    }
    if (system(command)) { /* the print command's status is not reported */
    }
    return 0;
}

// Returns 1 only when a new colour was written, which also means the path was stroked and
// restarted; psILineTo depends on that to know it must move again. Negative ids change nothing.
int psSetFG(int id) {
    if (onScreen() || !isOpen() || id < 0) return 0;
    float r, g, b;
    resolve(id, &r, &g, &b);
    const int resolved = reduceID(id);
    if (resolved == currentFG) return 0;
    line("stroke");
    switch (pageP->colorMode) {
    // In black and white every colour except white prints black, so coloured lines stay visible on
    // paper.
    case kPaperBW: put("%f setgray\n", resolved == kWhite ? 1.0 : 0.0); break;
    case kPaperGray: put("%f setgray\n", (r + g + b) / 3); break;
    default: put("%f %f %f setrgbcolor\n", r, g, b); break;
    }
    line("newpath");
    currentFG = resolved;
    currentColor = -1;
    return 1;
}

int psSetSpecFG(int level) {
    selectLevel(level);
    return 0;
}

// Forgets both cached colours first, so that colour 0 is written even if it was already in force.
int psResetColors() {
    currentFG = currentColor = -1;
    if (!onScreen()) psSetFG(0);
    return 0;
}

int psSetSpecColors() {
    if (!contP || !colorP || !redList || !greenList || !blueList) return 0;
    // The lists hold 256 levels; larger counts are cut to fit.
    const int n = std::min(std::max(contP->minusCount, 0), kLevelCount);
    const int p = std::min(std::max(contP->plusCount, 0), kLevelCount - n);
    if (colorP->minusColor >= 0) fillColour(0, n, colorP->minusColor);
    if (colorP->plusColor >= 0) fillColour(n, p, colorP->plusColor);
    // Scheme 4 gives each sign its own ramp unless a fixed colour was chosen for it, scheme 3 runs
    // one ramp over both and replaces the fixed colours, and scheme 1 makes every level black.
    // Other schemes keep the fixed fills made above.
    switch (colorP->scheme) {
    case 4:
        if (colorP->minusColor < 0) fillRamp(0, n, colorP->minusRamp, n);
        if (colorP->plusColor < 0) fillRamp(n, p, colorP->plusRamp, p);
        break;
    case 3: fillRamp(0, n + p, colorP->plusRamp, n + p); break;
    case 1:
        for (int i = 0; i < n + p; i++) redList[i] = greenList[i] = blueList[i] = 0;
        break;
    default: break;
    }
    // In the pixmap and scatter modes the first level after the minus ones takes the background
    // colour. This comes after the schemes so that it overrides them.
    if ((contP->drawMode == kDrawPixmap || contP->drawMode == kDrawScatter) && colorP->background >= 0 &&
        n < kLevelCount)
        fillColour(n, 1, colorP->background);
    if (!onScreen() && isOpen()) writeLevelProcs(n + p);
    return 0;
}

int getPSColors(XColor *cells, int count) {
    for (int i = 0; i < count; i++) {
        cells[i].pixel = i;
        // Cells beyond the lists, or asked for before psSetInfo has allocated them, come back
        // black. The pixel number is simply the level.
        const bool known = i < kLevelCount && redList && greenList && blueList;
        cells[i].red = known ? static_cast<unsigned short>(redList[i] * 65535) : 0;
        cells[i].green = known ? static_cast<unsigned short>(greenList[i] * 65535) : 0;
        cells[i].blue = known ? static_cast<unsigned short>(blueList[i] * 65535) : 0;
    }
    return 0;
}

int psSetLinewidth(float width) {
    if (onScreen() || !isOpen()) return 0;
    // The width is in points: 1 at 144 units per inch is written as 2. The pending path is stroked
    // first so that it keeps its old width.
    if (width != currentLW && width >= 0) put("stroke newpath %f setlinewidth\n", width * units() / 72);
    currentLW = width;
    return 0;
}

// Type 1 is solid and any other nonzero type is dashed. Type 0 writes nothing and just forgets the
// pattern, so the next request for 1 or 2 is written.
int psSetLinetype(int type) {
    if (onScreen() || !isOpen() || type == currentType) return 0;
    if (type == 1) {
        line("stroke newpath");
        line("[] 0 setdash");
    } else if (type != 0) {
        line("stroke newpath");
        put("[%f %f] 0 setdash\n", kDashOn * units(), kDashOff * units());
    }
    currentType = static_cast<float>(type);
    return 0;
}

int psNewPath() {
    if (!onScreen() && isOpen()) writeLines({"stroke", "newpath"});
    return 0;
}

int psClosePath() {
    if (!onScreen() && isOpen()) writeLines({"closepath", "stroke"});
    return 0;
}

int psStroke() {
    if (isOpen()) line("stroke");
    return 0;
}

int psPlotVec(int colour, float x1, float y1, float x2, float y2) {
    if (!isOpen() || colour < 0) return 0;
    psSetFG(colour);
    put("%d %d %d %d V\n", wx(x1), wy(y1), wx(x2), wy(y2));
    longPath(&vecCount);
    currentPX = wx(x2), currentPY = wy(y2);
    return 0;
}

// Draws one contour segment, writing level colour, width and dash only where they differ from the
// cache. Each of those procedures strokes the pending path itself, so segments of equal style
// collect in one path.
int psContVec(int level, float x1, float y1, float x2, float y2) {
    if (!isOpen() || level < 0) return 0;
    const bool plus = isPlusROICont(level);
    const int scheme = colorP ? colorP->scheme : 0;
    const int minusCount = contP ? contP->minusCount : 0;
    // Scheme 2 uses two colours in all: every plus contour takes the first plus level, which is
    // minusCount, and every minus contour takes level 0. Scheme 1 uses level 0 for both signs.
    if (scheme == 2 && plus) {
        if (minusCount >= 0) selectLevel(minusCount);
    } else if (scheme == 2 || scheme == 1) {
        selectLevel(0);
    } else {
        selectLevel(level);
    }
    const float width = plus ? pageP->plusContourWidth : pageP->minusContourWidth;
    if (width != currentLW) {
        put("W%d\n", plus ? 1 : 2);
        currentLW = width;
    }
    const int mode = contP ? contP->dashMode : 0;
    // dashMode 1 dashes the plus contours, 2 the minus ones and 3 both; other values leave them
    // all solid.
    const bool dashed = mode == 3 || (mode == 2 && !plus) || (mode == 1 && plus);
    const float type = dashed ? 2.0f : 1.0f;
    if (type != currentType) {
        put("D%d\n", dashed ? 2 : 1);
        currentType = type;
    }
    put("%d %d %d %d V\n", wx(x1), wy(y1), wx(x2), wy(y2));
    // Strokes after the 513th segment, the same point at which longPath does.
    if (contCount++ >= kLongPath) {
        line("stroke");
        contCount = 0;
    }
    currentPX = wx(x2), currentPY = wy(y2);
    return 0;
}

int psPlotPnt(int colour, float x, float y) {
    if (!isOpen() || colour < 0) return 0;
    psSetFG(colour);
    put("%d %d P\n", wx(x), wy(y));
    longPath(&pntCount);
    currentPX = wx(x), currentPY = wy(y);
    return 0;
}

int psPlotPnt2(int level, float x, float y) {
    if (!isOpen() || level < 0) return 0;
    const int scheme = colorP ? colorP->scheme : 0;
    // The two-colour scheme uses the plus and minus colour ids directly, unlike psContVec, which
    // goes through level procedures. A scheme of 2 implies that colorP is set.
    if (scheme == 2)
        psSetFG(isPlusROICont(level) ? colorP->plusColor : colorP->minusColor);
    else if (scheme == 1)
        psSetFG(0);
    else
        selectLevel(level);
    put("%d %d P\n", wx(x), wy(y));
    longPath(&pnt2Count);
    currentPX = wx(x), currentPY = wy(y);
    return 0;
}

int psPlotRec(int colour, float x1, float y1, float x2, float y2) {
    if (!isOpen() || colour < 0) return 0;
    psSetFG(colour);
    const int X1 = wx(x1), Y1 = wy(y1), X2 = wx(x2), Y2 = wy(y2);
    put("%d %d M\n%d %d L\n%d %d L\n%d %d L\n", X1, Y1, X1, Y2, X2, Y2, X2, Y1);
    writeLines({"closepath", "fill", "stroke"});
    currentPX = X2, currentPY = Y2;
    return 0;
}

int psPlotDiamond(int colour, int fill, float x1, float y1, float x2, float y2) {
    if (!isOpen() || colour < 0) return 0;
    psSetFG(colour);
    line("newpath");
    const float h = pageH();
    // The corners are the midpoints of the box's sides, joined left, top, right, bottom when y1 is
    // the upper edge. Halves are taken before rounding, so a box of odd size does not gain a
    // second rounding.
    const int xm = rounded((x1 + x2) / 2), ym = rounded(((h - y1) + (h - y2)) / 2);
    const int X1 = wx(x1), X2 = wx(x2), Y1 = wy(y1), Y2 = wy(y2);
    put("%d %d M\n%d %d L\n%d %d L\n%d %d L\n", X1, ym, xm, Y1, X2, ym, xm, Y2);
    line("closepath");
    if (fill) line("fill");
    line("stroke");
    currentPX = X1, currentPY = ym;
    return 0;
}

int psPlotCir(int colour, int fill, float x1, float y1, float x2, float y2) {
    if (!isOpen() || colour < 0) return 0;
    psSetFG(colour);
    const float xs = std::min(x1, x2), xl = std::max(x1, x2), ys = std::min(y1, y2), yl = std::max(y1, y2);
    const float rx = (xl - xs) / 2, ry = (yl - ys) / 2;
    const float cx = (xs + xl) / 2, cy = (ys + yl) / 2, yc = pageH() - cy;
    // arc runs in axes whose y is stretched by sy = ry / rx, so the centre's y is first multiplied
    // by the inverse, sx. With rx = 20, ry = 10 and yc = 300, sy is 0.5 and the centre is written
    // at 600, which scales back to 300.
    const float sx = ry == 0 ? 1 : rx / ry, sy = rx == 0 ? 1 : ry / rx;
    put("%d %d %d 0 360 1.0 %.5f %s\n", rounded(cx), rounded(sx * yc), rounded(rx), sy, fill ? "FCIR" : "CIR");
    currentPX = rounded(cx), currentPY = rounded(yc);
    return 0;
}

// Puts a backslash before parentheses and backslashes, which would otherwise end or alter a
// PostScript string: f(x) becomes f\(x\). The result lives in one shared buffer and lasts until
// the next call; a null text gives an empty string.
const char *psText(const char *text) {
    int n = 0;
    for (const char *c = text ? text : ""; *c; c++) {
        const bool special = *c == '(' || *c == ')' || *c == '\\';
        // A text whose escaped form does not fit is cut at a whole character.
        if (n + (special ? 2 : 1) > kTextBuffer - 1) break;
        if (special) escapeBuffer[n++] = '\\';
        escapeBuffer[n++] = *c;
    }
    escapeBuffer[n] = '\0';
    return escapeBuffer;
}

int psPlotText2(const char *text, int big, int colour, int background, int justification, int box, float x, float y,
                float rotation, int bold) {
    if (!isOpen()) return 0;
    const char *extra = roiExtraOptions();
    const PageSetup &p = *pageP;
    const float u = units(), yp = pageH() - y;
    // Text whose anchor lies outside the page area is dropped whole; text that starts inside may
    // still run past the edge.
    if (x < p.pageX1 * u || x > p.pageX3 * u || yp < p.pageY1 * u || yp > p.pageY3 * u) return 0;
    if (colour < 0 && background < 0) return 0;
    // Reduced before use, because the black and white test below compares the id with kWhite.
    colour = reduceID(colour);
    background = reduceID(background);
    psSetFG(colour);
    // Strokes what is pending, then sets the current point that the text procedures read.
    put("stroke newpath %d %d M\n", rounded(x), rounded(yp));

    // The extra options, not an argument, select the Symbol font.
    const bool symbol = strstr(extra, "symbol") != nullptr;
    std::string font = symbol ? "SymbolF" : "F";
    font += big ? "2" : "1";
    if (bold) font += "B";
    const char *suffix = rotation != 0 ? "r" : "";
    char rotationPart[64] = "";
    if (rotation != 0) snprintf(rotationPart, sizeof rotationPart, "%g rset", rotation);
    const char *justify = justification == 4 ? "center" : (justification == 2 ? "right" : "left");
    char backgroundPart[128] = "";
    // The number of values before bgbox must match the form colourSave gave it: three in colour
    // mode, one gray otherwise.
    if (background >= 0) {
        float r, g, b;
        resolve(background, &r, &g, &b);
        if (p.colorMode == kPaperBW)
            snprintf(backgroundPart, sizeof backgroundPart, "%f bgbox%s", background == kWhite ? 1.0 : 0.0, suffix);
        else if (p.colorMode == kPaperGray)
            snprintf(backgroundPart, sizeof backgroundPart, "%f bgbox%s", (r + g + b) / 3, suffix);
        else
            snprintf(backgroundPart, sizeof backgroundPart, "%f %f %f bgbox%s", r, g, b, suffix);
    }
    char boxPart[16] = "";
    if (box && colour >= 0) snprintf(boxPart, sizeof boxPart, "fgbox%s", suffix);
    char showPart[16];
    // With no text colour the string is popped unshown, which keeps the stack level while its
    // background box is still drawn.
    snprintf(showPart, sizeof showPart, colour >= 0 ? "jshow%s" : "pop", suffix);
    // The order matters: the font sets hi and makes stringwidth right, the rotation and
    // justification set rval and off, the background is painted under the frame and text, and the
    // last word consumes the string.
    put("%s (%s) %s %s %s %s %s\n", font.c_str(), psText(text), rotationPart, justify, backgroundPart, boxPart,
        showPart);
    return 0;
}

int psPlotText(const char *text, int big, int colour, int background, int justification, int box, float x, float y,
               float rotation) {
    return psPlotText2(text, big, colour, background, justification, box, x, y, rotation, 0);
}

int psPlotTextB(const char *text, int big, int colour, int background, int justification, int box, float x, float y,
                float rotation) {
    return psPlotText2(text, big, colour, background, justification, box, x, y, rotation, 1);
}

// An estimate from the number of characters, not from font metrics, so it is the same for every
// text of equal length and font size.
int psGetTextSize(const char *text, float *width, float *height, int big) {
    const float cw = big ? pageP->bigCharWidth : pageP->smallCharWidth;
    const float ch = big ? pageP->bigCharHeight : pageP->smallCharHeight;
    *width = cw * (cw / ch) * units() * static_cast<float>(strlen(text)) * 0.7f;
    *height = cw * units() * 0.8f;
    return 0;
}

// Each axis line is stroked at once, because grid lines are dashed for themselves alone: the
// pattern is set before the line and put back to solid after it.
int psPlotAxisVec(int grid, float x1, float y1, float x2, float y2) {
    if (!isOpen()) return 0;
    psSetFG(grid ? colorP->gridColor : colorP->axisColor);
    line("stroke");
    if (!onScreen()) {
        psSetLinewidth(grid ? pageP->gridLineWidth : pageP->ticLineWidth);
        if (grid && currentType != 2) {
            line("stroke newpath");
            put("[%f %f] 0 setdash\n", kDashOn * units(), kDashOff * units());
            currentType = 2;
        }
    }
    put("newpath %d %d %d %d V stroke\n", wx(x1), wy(y1), wx(x2), wy(y2));
    if (grid && !onScreen() && currentType != 1) {
        line("stroke newpath");
        line("[] 0 setdash");
        currentType = 1;
    }
    currentPX = wx(x2), currentPY = wy(y2);
    return 0;
}

int psPlotAxisTxt(const char *text, int big, float x, float y) {
    psPlotText2(text, big, colorP->axisColor, -1, 1, 0, x, y, 0, 0);
    currentPX = rounded(x), currentPY = rounded(y);
    return 0;
}

int psPlotAxisTxtB(const char *text, int big, float x, float y) {
    psPlotText2(text, big, colorP->axisColor, -1, 1, 0, x, y, 0, 1);
    currentPX = rounded(x), currentPY = rounded(y);
    return 0;
}

// Sides 0 to 3 lie in the margin between the data box and the page edge; -2 and -1 span the data
// box itself and pass the opposite tic flags to the axis code. Mode 0 draws nothing, mode 2 goes
// through drawTic and the rest through drawAxis, both drawing by way of the functions passed in.
int plotROIAxis(int side, int mode, int colour, const char *label, ManualAxis *manual, float x1, float x2, float y1,
                float y2, float worldStart, float worldEnd) {
    if (!isOpen() || mode == 0 || colour < 0 || side < -2 || side > 3) return 0;
    const float u = units();
    struct Geometry {
        const char *name;
        float ax1, ax2, ay1, ay2;
        int manualIndex;
        int tics;
    };
    const Geometry sides[] = {
        {"right", x1, x2, y2, y1, kAxisRight, 0},                   // -2
        {"bottom", x1, x2, y2, y1, kAxisBottom, 0},                 // -1
        {"left", pageP->pageX1 * u, x1, y2, y1, kAxisLeft, 1},      // 0
        {"right", x2, pageP->pageX3 * u, y2, y1, kAxisRight, 1},    // 1
        {"bottom", x1, x2, pageP->pageY3 * u, y2, kAxisBottom, 1},  // 2
        {"top", x1, x2, y1, pageP->pageY1 * u, kAxisTop, 1},        // 3
    };
    // The table starts at side -2, so side 0, the left axis, is entry 2. The range check at the
    // top keeps the index within 0 to 5.
    const Geometry &g = sides[side + 2];
    ManualAxis *record = manual ? &manual[g.manualIndex] : nullptr;
    if (mode == 2)
        drawTic(g.name, label, psPlotAxisVec, psPlotAxisTxt, psPlotAxisTxtB, psGetTextSize, g.ax1, g.ay1, g.ax2, g.ay2,
                x1, y2, x2, y1, 1.5f, 1.5f, worldStart, worldEnd, (worldStart + worldEnd) / 2, g.tics, !g.tics, record);
    else
        drawAxis(g.name, label, psPlotAxisVec, psPlotAxisTxt, psPlotAxisTxtB, psGetTextSize, g.ax1, g.ay1, g.ax2, g.ay2,
                 x1, y2, x2, y1, 0, 1.5f, 1.5f, worldStart, worldEnd, g.tics, !g.tics, record);
    return 0;
}

// Takes page units with y already upwards; unlike the float operations, neither this nor psILineTo
// flips y.
int psIMoveTo(int x, int y) {
    if (!isOpen()) return 0;
    put("%d %d M\n", x, y);
    currentPX = x, currentPY = y;
    return 0;
}

int psILineTo(int x, int y, int colour) {
    if (!isOpen() || colour < 0) return 0;
    // A colour change strokes and clears the path, so the pen goes back to the last position
    // before the line goes on.
    if (psSetFG(colour)) put("%d %d M\n", currentPX, currentPY);
    put("%d %d L\n", x, y);
    currentPX = x, currentPY = y;
    return 0;
}

// Draws an nx by ny grid as an 8-bit RGB image, with the level colours looked up in the lists and
// the samples written as hex straight after the image operator. Row 0 lies at the bottom of the
// box, next to y2, and later rows go upwards.
int psPlotImage(const float *values, int nx, int ny, int x1, int y1, int x2, int y2, MapLevelFn levelOf) {
    if (!isOpen() || nx <= 0 || ny <= 0 || !values) return 0;
    writeLines({"", "/origstate save def", "20 dict begin", ""});
    writeLines({"/colorimage where",
                "   { pop }",
                "   {",
                "    /colortogray {",
                "      /rgbdata exch store",
                "      rgbdata length 3 idiv",
                "      /npixls exch store",
                "      /rgbindx 0 store",
                "      /grays npixls string store",
                "      0 1 npixls 1 sub {",
                "        grays exch",
                "        rgbdata rgbindx       get 20 mul % Red",
                "        rgbdata rgbindx 1 add get 32 mul % Green",
                "        rgbdata rgbindx 2 add get 12 mul % Blue",
                "        add add 64 idiv",
                "        put",
                "        /rgbindx rgbindx 3 add store",
                "      } for",
                "      grays",
                "    } bind def",
                "",
                "    /mergeprocs { % def",
                "      dup length",
                "      3 -1 roll",
                "      dup",
                "      length",
                "      dup",
                "      5 1 roll",
                "      3 -1 roll",
                "      add",
                "      array cvx",
                "      dup",
                "      3 -1 roll",
                "      0 exch",
                "      putinterval",
                "      dup",
                "      4 2 roll",
                "      putinterval",
                "    } bind def",
                "",
                "    /colorimage { % def",
                "      pop pop     % remove 'false 3' operands",
                "      {colortogray} mergeprocs",
                "      image",
                "    } bind def",
                "  } ifelse",
                ""});
    put("%f %f translate\n", static_cast<double>(x1), static_cast<double>(pageH() - y2));
    // Makes one sample one unit in each direction, which is why the image matrix can be the
    // identity: 50 columns across 100 units are each 2 units wide.
    put("%f %f scale\n", static_cast<double>(x2 - x1) / nx, static_cast<double>(y2 - y1) / ny);
    line("");
    // Holds one row of three bytes per sample, so each readhexstring call takes exactly one row.
    put("/pix %d string def\n", 3 * nx);
    line("");
    put("%3d %3d 8         %% Image size.\n", nx, ny);
    line("[1 0 0 1 0 0]     % No additional transform.");
    line("{currentfile pix readhexstring pop}");
    line("false 3 colorimage");
    line("");
    for (int r = 0; r < ny; r++) {
        for (int c = 0; c < nx; c++) {
            int l = levelOf(values[static_cast<int64_t>(r) * nx + c]);
            // Levels outside the lists take the nearest end colour, so every sample writes its six
            // hex digits; a missing one would shift all data after it.
            l = l < 0 ? 0 : (l >= kLevelCount ? kLevelCount - 1 : l);
            put("%02x%02x%02x", static_cast<int>(redList[l] * 255), static_cast<int>(greenList[l] * 255),
                static_cast<int>(blueList[l] * 255));
            // Line breaks just keep the lines short; readhexstring skips characters that are not
            // hex digits.
            if ((c + 1) % 12 == 0) fputc('\n', out());
        }
        fputc('\n', out());
    }
    // The image's dictionary must be closed before restore, which fails while a dictionary newer
    // than the save is still on the stack. restore also undoes the translate and scale.
    writeLines({"end", "origstate restore"});
    return 0;
}

}  // namespace vl
