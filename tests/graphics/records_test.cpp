// The drawing records' initialisers: defaults, what each keeps between
// commands, and the hooks through which a program supplies its back end and
// the root cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/textdir.h"
#include "graphics/gencolor.h"
#include "graphics/graphroi.h"
#include "graphics/roivars.h"

namespace vl {
namespace {

// Fixed metrics, 6 by 10 for a small character and 9 by 15 for a big one, make the sizes checked
// below independent of installed fonts.
int fakeTextSize(const char *text, float *w, float *h, int big) {
    *w = static_cast<float>(strlen(text)) * (big ? 9 : 6);
    *h = big ? 15 : 10;
    return 0;
}
// Reports a box of 100 by 50 pixels as x1, x2, y1, y2 with inclusive ends. The callback table is
// emptied first, so textSize is the one entry that can be called.
int fakeDrawInfo(int box[4], int drawable[4], float *, DrawCallbacks *ops, unsigned long long **) {
    const int b[4] = {0, 99, 0, 49};
    memcpy(box, b, sizeof b);
    memcpy(drawable, b, sizeof b);
    *ops = DrawCallbacks{};
    ops->textSize = fakeTextSize;
    return 0;
}
int noOp(int) { return 0; }
int noMask(unsigned long) { return 0; }
// Kept at file level so that the test can read the box the hook received and choose the result it
// returns.
int rootCellBox[4];
int rootCellResult = 0;
int addRootCell(const int box[4]) {
    memcpy(rootCellBox, box, sizeof rootCellBox);
    return rootCellResult;
}

TEST(Records, DrawStateFromTheInstalledBackEndAndRootCell) {
    // Starts from the X11 table and replaces the entries for drawing information, mode and plane
    // mask, so initDrawInfo runs without a display.
    ScreenBackEnd backEnd = x11BackEnd();
    backEnd.getDrawInfo = fakeDrawInfo;
    backEnd.setDrawMode = noOp;
    backEnd.setPlaneMask = noMask;
    setScreenBackEnd(backEnd);
    setRoiHooks({addRootCell, nullptr});
    DrawState *draw;
    getDrawInfoPtr(&draw);
    char message[128] = "";
    rootCellResult = 0;
    ASSERT_EQ(initDrawInfo(draw, message), 0);
    EXPECT_EQ(std::vector<int>(draw->currentBox, draw->currentBox + 4), (std::vector<int>{0, 99, 0, 49}));
    EXPECT_EQ(std::vector<int>(rootCellBox, rootCellBox + 4), (std::vector<int>{0, 99, 0, 49}));
    EXPECT_EQ(draw->smallCharWidth, 6);
    EXPECT_EQ(draw->bigCharHeight, 15);
    // The stack limits match the y range of the box, 0 to 49.
    EXPECT_EQ(draw->stackLimits[0], 0);
    EXPECT_EQ(draw->stackLimits[1], 49);
    // A plot open elsewhere keeps the page as the target.
    draw->target = kDrawPage;
    // Values unlike the defaults, so the checks show that initGraphInfo resets these three and
    // leaves the target alone.
    draw->clipFlag = 0, draw->thickness = 0, draw->xOffset = 3;
    ASSERT_EQ(initGraphInfo(draw), 0);
    EXPECT_EQ(draw->target, kDrawPage);
    EXPECT_EQ(draw->clipFlag, 1);
    EXPECT_EQ(draw->thickness, 1);
    EXPECT_EQ(draw->xOffset, 0);
    // A nonzero result from the hook must make initDrawInfo fail and put its text in the caller's
    // buffer.
    rootCellResult = 1;
    EXPECT_EQ(initDrawInfo(draw, message), 1);
    EXPECT_STREQ(message, "Error Finding/Adding Root Cell 0.");
    // Both settings are global to the process, so later tests would otherwise meet the fakes.
    setRoiHooks({nullptr, nullptr});
    setScreenBackEnd(x11BackEnd());
}

TEST(Records, WriteSettingsKeepOffsetAndStep) {
    WriteSettings *write;
    getWriteInfoPtr(&write);
    initWriteInfo(write);
    // Changed after a first initialisation, so the second one shows which fields it keeps and
    // which it resets.
    write->offset = 5, write->step = 2, write->appendFlag = 1;
    snprintf(write->outName, sizeof write->outName, "out.tab");
    initWriteInfo(write);
    EXPECT_EQ(write->offset, 5);
    EXPECT_EQ(write->step, 2);
    EXPECT_EQ(write->appendFlag, 0);
    EXPECT_STREQ(write->outName, "");
}

TEST(Records, PeakListSurvivesUnlessCleared) {
    PeakSettings *peak;
    getPeakInfoPtr(&peak);
    initPkInfo(peak, 1);
    int list = 0;
    // The tolerance is not part of the list: with a flag of 0 it goes back to 2 while the pointer
    // and the count stay.
    peak->peakList = &list, peak->peakCount = 5, peak->peakDimCount = 2, peak->tolerance[3] = 9;
    initPkInfo(peak, 0);
    EXPECT_EQ(peak->peakList, &list);
    EXPECT_EQ(peak->peakCount, 5);
    EXPECT_EQ(peak->tolerance[3], 2.0f);
    EXPECT_EQ(peak->minusThreshold, -1e17f);
    initPkInfo(peak, 1);
    EXPECT_EQ(peak->peakCount, 0);
    EXPECT_EQ(peak->peakDimCount, 0);
}

TEST(Records, PageDefaultsAndColourSchemesByTarget) {
    PageSetup *page;
    DrawState *draw;
    ColorSettings *color;
    getPlotInfoPtr(&page), getDrawInfoPtr(&draw), getColorInfoPtr(&color);
    ASSERT_EQ(initPageInfo(page), 0);
    initPlotCharSize(page), initPlotInfo(page);
    EXPECT_EQ(page->orientation, 1);
    EXPECT_EQ(page->pageWidth, 11.0f);
    EXPECT_EQ(page->pageHeight, 8.5f);
    // The right edge lies 0.125 inch inside the page width of 11.
    EXPECT_EQ(page->pageX3, 10.875f);
    EXPECT_EQ(page->paperCode, -1);
    EXPECT_EQ(page->unitsPerInch, 720.0f);
    EXPECT_STREQ(page->plotName, "roi.ps");
    EXPECT_EQ(page->minusContourWidth, 1.0f);

    // The graph mode is global, so it is saved here, set to 0 for known colours and put back after
    // the colour checks.
    const int graphMode = getROIGraphMode();
    setROIGraphMode(0);
    draw->target = kDrawPage;
    page->colorMode = kPaperGray;
    initColorInfo(color, draw, page);
    EXPECT_EQ(color->scheme, 1);
    EXPECT_EQ(color->plusColor, 0);
    EXPECT_EQ(color->axisShadow, -1);
    // Gray paper gave scheme 1 with single colours. Colour paper gives scheme 4, where a
    // minusColor of -1 leaves the choice to the ramp.
    page->colorMode = kPaperColor;
    initColorInfo(color, draw, page);
    EXPECT_EQ(color->scheme, 4);
    EXPECT_EQ(color->minusColor, -1);
    draw->target = kDrawScreen;
    initColorInfo(color, draw, page);
    EXPECT_EQ(color->foreground, 3);
    EXPECT_EQ(color->gridColor, 10);
    EXPECT_EQ(color->plusRamp[0], 0.5f);
    EXPECT_EQ(color->minusRamp[2], 0.8f);
    setROIGraphMode(graphMode);

    AxisSettings *axis;
    ManualAxis *manual;
    getAxisInfoPtr(&axis), getDrawAxisInfoPtr(&manual);
    // Made nonzero first, so that the zeros below prove a reset. The manual records form an array,
    // and element 3 must be reached too.
    manual[3].stepSet = 1, axis->mode[2] = 1;
    initAxisInfo(axis, manual);
    EXPECT_EQ(manual[3].stepSet, 0);
    EXPECT_EQ(manual[3].units, -1);
    EXPECT_EQ(axis->mode[2], 0);
}

TEST(Records, ShippedColourNamesStartWithTheBuiltInColours) {
    const std::string dir = std::string(getenv("VL_BIN") ? getenv("VL_BIN") : "") + "/../share/vorlund/text";
    ColorEntry *table = nullptr;
    int count = 0;
    ASSERT_EQ(rdColors(&table, &count, (dir + "/rgb.txt").c_str()), 0);
    // More entries than built-in colours are needed, which also keeps the indexes of the loop
    // below inside the table.
    ASSERT_GT(count, kBuiltinColors);
    for (int i = 0; i < kBuiltinColors; i++) {
        EXPECT_STREQ(table[i].name, defColorNames[i]);
        // Components stored in 255 steps can be off by half a step, 0.5 / 255 or about 0.002; the
        // 1e-6 allows for float rounding.
        EXPECT_NEAR(table[i].red, defColorDBase[i].red, 0.5 / 255 + 1e-6) << i;
        EXPECT_NEAR(table[i].green, defColorDBase[i].green, 0.5 / 255 + 1e-6) << i;
        EXPECT_NEAR(table[i].blue, defColorDBase[i].blue, 0.5 / 255 + 1e-6) << i;
    }
    // Compares each pair of names once, since a lookup by name could not tell two equal entries
    // apart.
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++) EXPECT_STRNE(table[i].name, table[j].name);
    freeColors(table, count);
}

}  // namespace
}  // namespace vl
