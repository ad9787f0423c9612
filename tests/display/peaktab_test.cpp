// The display's peak table at the data level: peaks inserted, deleted,
// relabelled and restored by canvas pixels on a small spectrum made here,
// the written table and its back-up compared byte by byte with tables
// written out by hand; reading tables of the picker's column set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture.h"
#include "display/peaktab.h"
#include "format/fdatap.h"
#include "scriptenv.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vl::lumsket;
using namespace vltest;

namespace {

// A display showing a 16 by 8 real spectrum made here, with the data area
// from pixel 0 to 150 across and 0 to 70 down: point x lies at pixel
// 10 (x - 1), row y at pixel 70 - 10 (y - 1).
struct PeakDisplay {
    DisplayVars vars;
    ViewState view;
    SliceTable slices;
    SliceGeometry geometry{0, 150, 0, 70, 0.0f, 0.1f};
    std::string edited;  // the text the canvas editor was started with
    std::array<int, 2> editedAt{-1, -1};
    int labelDraws = 0, labelErases = 0;
    float noise = 0;  // the display core's noise estimate of any plane
    DisplayPeaks peaks{vars, view, slices, geometry, hooks()};

    PeakHooks hooks() {
        PeakHooks h;
        h.pkDraw2 = [this](int erase, int, int) { (erase ? labelErases : labelDraws)++; };
        h.findNoise = [this](const float *, int, int, int, float *out) {
            *out = noise;
            return 0;
        };
        h.getCanvasText = [this](int x, int y, const std::string &text) {
            edited = text;
            editedAt = {x, y};
        };
        return h;
    }

    // Loads the spectrum (written in the working directory).
    PeakDisplay() {
        Shape shape;
        shape.x = 16;
        shape.y = 8;
        shape.stream = false;
        std::vector<float> hdr = makeHeader(shape);
        setAxisWord(hdr, AxisWord::SW, 1, 1600);
        setAxisWord(hdr, AxisWord::OBS, 1, 400);
        setAxisWord(hdr, AxisWord::ORIG, 1, 400);
        setAxisWord(hdr, AxisWord::SW, 2, 800);
        setAxisWord(hdr, AxisWord::OBS, 2, 400);
        setAxisWord(hdr, AxisWord::ORIG, 2, 0);
        for (int axis : {1, 2}) setAxisWord(hdr, AxisWord::FTFLAG, axis, 1);
        std::vector<float> data(16 * 8, 0.0f);
        data[(3 - 1) * 16 + 5 - 1] = 100;
        data[(6 - 1) * 16 + 12 - 1] = -50;
        writeVl("s.ft2", hdr, data);
        vars.fileName = "s.ft2";
        vars.pkTabName = "t.tab";
        EXPECT_EQ(set_up_data(vars, view), 0);
        peaks.set_peak_popup();
        peaks.noiseRMS = 2;
        peaks.items.noiseVal = "50";
    }

    static int pixelX(double x) { return static_cast<int>(std::lround(10 * (x - 1))); }
    static int pixelY(double y) { return static_cast<int>(std::lround(70 - 10 * (y - 1))); }
};

const char *const TABLE_HEAD =
    "VARS   INDEX X_AXIS Y_AXIS DX DY X_PPM Y_PPM X_HZ Y_HZ XW YW XW_HZ YW_HZ X1 X3 Y1 Y3 HEIGHT DHEIGHT VOL PCHI2"
    " TYPE ASS CLUSTID MEMCNT\n"
    "FORMAT %5d %9.3f %9.3f %6.3f %6.3f %8.3f %8.3f %9.3f %9.3f %7.3f %7.3f %8.3f %8.3f %4d %4d %4d %4d %+e %+e"
    " %+e %.5f %d %s %4d %4d\n"
    "\n"
    "NULLVALUE -666\n"
    "NULLSTRING *\n"
    "\n";

TEST(PeakTable, InsertDeleteRelabelAndRestoreWithTheTableAndItsBackUpByteByByte) {
    TempDir dir;
    InDir in(dir.path());
    PeakDisplay d;
    auto &p = d.peaks;
    // The first insertion starts the display's own table with unit widths
    // and half regions; a second peak apart from it starts a cluster of its
    // own, a third overlapping the first joins the first's.
    ASSERT_EQ(p.pkInsert(PeakDisplay::pixelX(5), PeakDisplay::pixelY(3), 1), 0);
    ASSERT_EQ(p.pkInsert(PeakDisplay::pixelX(12), PeakDisplay::pixelY(6), 1), 0);
    ASSERT_EQ(p.pkInsert(PeakDisplay::pixelX(6), PeakDisplay::pixelY(4), 1), 0);
    EXPECT_EQ(p.table.count, 3);
    EXPECT_EQ(p.table.maxCount, PK_GROWTH);
    EXPECT_EQ(d.labelDraws, 3);
    // The second peak goes: a click next to it finds it, not the others.
    ASSERT_EQ(p.pkDelete(PeakDisplay::pixelX(11), PeakDisplay::pixelY(7), 1), 0);

    StreamCapture err;
    ASSERT_EQ(p.pkWrite(1), 0);
    EXPECT_TRUE(has(err.text(), "Saved 2 peaks in t.tab\n"));
    // Hz at point p: ORIG + SW (size - p) / size; ppm = Hz / OBS; one point
    // wide is SW / size Hz. PCHI2 is exp(-h^2 / 50^2).
    const std::string first = std::string(TABLE_HEAD) +
                              "    1     5.000     3.000  1.000  1.000    3.750    1.250  1500.000   500.000   1.000"
                              "   1.000  100.000  100.000    3    6    1    4 +1.000000e+02 +2.000000e+00 +0.000000e+00"
                              " 0.01832 1 None    1    2\n"
                              "    3     6.000     4.000  1.000  1.000    3.500    1.000  1400.000   400.000   1.000"
                              "   1.000  100.000  100.000    4    7    2    5 +0.000000e+00 +2.000000e+00 +0.000000e+00"
                              " 1.00000 1 None    1    2\n";
    EXPECT_EQ(readText("t.tab"), first);
    EXPECT_FALSE(std::filesystem::exists("t.tab.old"));

    // Relabel the third peak's assignment through the canvas editor: the
    // editor starts at the label's pixel with the cell's first word.
    d.peaks.items.labVal = "ASS";
    ASSERT_EQ(p.pkModify(PeakDisplay::pixelX(6), PeakDisplay::pixelY(4)), 0);
    EXPECT_EQ(d.edited, "None");
    EXPECT_EQ(d.editedAt,
              (std::array<int, 2>{static_cast<int>(5 * 151 / 16.0f), static_cast<int>(70 - 3 * 71 / 8.0f)}));
    ASSERT_EQ(p.pkModify2("HN.12"), 0);
    // A peak the picker called noise is restored without the editor.
    const int type = p.table.column("TYPE");
    p.table.row(0)[type] = 2;
    d.edited.clear();
    ASSERT_EQ(p.pkModify(PeakDisplay::pixelX(5), PeakDisplay::pixelY(3)), 0);
    EXPECT_EQ(d.edited, "");
    EXPECT_EQ(p.table.row(0)[type], 1);

    StreamCapture again;
    ASSERT_EQ(p.pkWrite(1), 0);
    EXPECT_TRUE(has(again.text(), "Saved 2 peaks in t.tab  Backup: t.tab.old\n"));
    EXPECT_EQ(readText("t.tab.old"), first);
    std::string second = first;
    second.replace(second.rfind("None"), 4, "HN.12");
    EXPECT_EQ(readText("t.tab"), second);
    // Deleted rows stay in memory until the table is read again.
    EXPECT_EQ(p.table.count, 3);
    EXPECT_EQ(p.table.row(1)[p.table.idLoc], -2);
}

TEST(PeakTable, NearestPeakTiesDeletionsAndNoTable) {
    TempDir dir;
    InDir in(dir.path());
    PeakDisplay d;
    auto &p = d.peaks;
    EXPECT_EQ(p.pkFindByLoc(5, 3, 0, 0), -1);
    EXPECT_EQ(p.pkModify(0, 0), -1);
    writeText("t.tab",
              "REMARK from the picker\nDATA X_AXIS 1H 1 16\n\n"
              "VARS INDEX X_AXIS Y_AXIS TYPE\nFORMAT %5d %9.3f %9.3f %d\n\n"
              "1 4.0 3.0 1\n2 6.0 3.0 1\n3 6.0 6.0 1\n");
    ASSERT_EQ(p.pkRead(0), 0);
    EXPECT_EQ(p.table.dimCount, 2);
    EXPECT_EQ(p.items.labMenu, (std::vector<std::string>{"INDEX", "X_AXIS", "Y_AXIS", "TYPE"}));
    // Point 5 lies as far from the first peak as from the second: the
    // earlier row wins. Deleting the same place twice takes both in turn.
    EXPECT_EQ(p.pkFindByLoc(5, 3, 0, 0), 0);
    p.pkDelete(PeakDisplay::pixelX(5), PeakDisplay::pixelY(3), 0);
    EXPECT_EQ(p.pkFindByLoc(5, 3, 0, 0), 1);
    p.pkDelete(PeakDisplay::pixelX(5), PeakDisplay::pixelY(3), 0);
    EXPECT_EQ(p.pkFindByLoc(5, 3, 0, 0), 2);
    // Insertions after reading number on from the largest INDEX of all rows.
    p.pkFindAvg();
    EXPECT_EQ(p.table.maxIndex, 3);
    p.pkWrite(0);
    EXPECT_EQ(readText("t.tab"),
              "VARS   INDEX X_AXIS Y_AXIS TYPE\nFORMAT %5d %9.3f %9.3f %d\n\nNULLVALUE -666\nNULLSTRING *\n\n"
              "    3     6.000     6.000 1\n");
}

TEST(PeakTable, ReadingTablesOfTheirColumnSets) {
    TempDir dir;
    InDir in(dir.path());
    PeakDisplay d;
    auto &p = d.peaks;
    struct Case {
        const char *vars;
        int status, dims;
        const char *message;
    };
    const Case cases[] = {
        {"INDEX X_AXIS", 0, 1, ""},
        {"INDEX X_AXIS Y_AXIS Z_AXIS A_AXIS", 0, 4, ""},
        {"INDEX X_AXIS Z_AXIS", 0, 0, ""},
        {"X_AXIS Y_AXIS", 1, 0, "Peak Table error: missing INDEX."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vars);
        const int columns = static_cast<int>(std::count(c.vars, c.vars + strlen(c.vars), ' ')) + 1;
        std::string data;
        for (int k = 0; k < columns; k++) data += (k ? " " : "") + std::to_string(k + 1);
        writeText("t.tab", std::string("VARS ") + c.vars + "\n\n" + data + "\n");
        StreamCapture err;
        EXPECT_EQ(p.pkRead(0), c.status);
        EXPECT_EQ(p.table.dimCount, c.dims);
        EXPECT_TRUE(has(err.text(), c.message));
    }
    // A plane template names the table of plane 1; a missing file is an
    // error that names the template.
    d.vars.pkTabName = "tab/p%03d.tab";
    std::filesystem::create_directory("tab");
    writeText("tab/p001.tab", "VARS INDEX X_AXIS\n\n7 2.5\n");
    ASSERT_EQ(p.pkRead(0), 0);
    EXPECT_EQ(p.table.count, 1);
    // At start-up the table of -tab is read with the pop-up made; "none"
    // in any case reads nothing and makes no pop-up.
    for (const char *name : {"NoNe", "tab/p%03d.tab"}) {
        d.vars.pkTabNameInit = name;
        DisplayPeaks start(d.vars, d.view, d.slices, d.geometry);
        start.set_up_pk();
        EXPECT_EQ(start.items.exists, name[0] == 't');
        EXPECT_EQ(start.table.count, name[0] == 't' ? 1 : 0);
    }
    EXPECT_EQ(d.vars.pkTabName, "tab/p%03d.tab");
    d.vars.pkTabName = "gone.tab";
    StreamCapture err;
    EXPECT_NE(p.pkRead(0), 0);
    EXPECT_TRUE(has(err.text(), "Error reading table gone.tab"));
    EXPECT_EQ(p.table.maxCount, 0);
}

TEST(PeakTable, LabelTextsWithTheirFormatsPlaneSidesAndNonPeaks) {
    TempDir dir;
    InDir in(dir.path());
    PeakDisplay d;
    auto &p = d.peaks;
    d.vars.pkTabName = "t.tab";
    writeText("t.tab",
              "VARS INDEX X_AXIS TYPE ASS HEIGHT\nFORMAT %5d %9.3f %d %s %+e\n\n"
              "    1    10.000 1 HN.5 +1.500000e+02\n    2    11.500 2 CA -3.000000e+01\n");
    ASSERT_EQ(p.pkRead(0), 0);
    struct Case {
        const char *column;
        int row, z, a;
        const char *text;
    };
    const Case cases[] = {
        {"INDEX", 0, 0, 0, "1"},       {"INDEX", 0, 1, 0, "<1"},  {"INDEX", 0, -2, 0, ">1"},
        {"INDEX", 0, 0, 1, "1<"},      {"INDEX", 0, 0, -1, "1>"}, {"INDEX", 0, 1, -1, "<1>"},
        {"X_AXIS", 0, 0, 0, "10.000"}, {"ASS", 0, 0, 0, "HN.5"},  {"HEIGHT", 0, 0, 0, "+1.500000e+02"},
        {"INDEX", 1, 0, 0, "*"},       {"ASS", 1, 1, 0, "*"},     {"TYPE", 1, 0, 0, "2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p.labelText(c.row, p.table.column(c.column), c.z, c.a), c.text) << c.column << " " << c.row;
    // Without a TYPE column every row is a true peak.
    writeText("t.tab", "VARS INDEX X_AXIS\nFORMAT %5d %9.3f\n\n1 10\n2 11\n");
    ASSERT_EQ(p.pkRead(0), 0);
    EXPECT_EQ(p.labelText(1, p.table.column("INDEX"), 0, 0), "2");
}

TEST(PeakTable, WriteThatFailsLeavesTheOldTable) {
    TempDir dir;
    InDir in(dir.path());
    PeakDisplay d;
    d.peaks.pkInsert(PeakDisplay::pixelX(5), PeakDisplay::pixelY(3), 0);
    d.vars.pkTabName = "no such dir/t.tab";
    StreamCapture err;
    EXPECT_NE(d.peaks.pkWrite(1), 0);
    EXPECT_TRUE(has(err.text(), "Error writing table no such dir/t.tab"));
    // An existing table whose replacement cannot be written keeps its name.
    d.vars.pkTabName = "t.tab";
    writeText("t.tab", "old\n");
    const int type = d.peaks.table.column("TYPE");
    d.peaks.table.vars[type].format[1] = 'q';  // a format no row can be printed with
    StreamCapture err2;
    EXPECT_NE(d.peaks.pkWrite(1), 0);
    EXPECT_EQ(readText("t.tab"), "old\n");
    EXPECT_FALSE(std::filesystem::exists("t.tab.old"));
}

TEST(PeakTable, DetectionValuesFromTheDataOnShow) {
    TempDir dir;
    InDir in(dir.path());
    PeakDisplay d;
    auto &p = d.peaks;
    d.vars.firstHi = 40;
    d.vars.levelFactor = 1.5f;
    p.items.levVal = 3;
    p.noiseRMS = 0;
    p.setPeakVals();
    EXPECT_EQ(p.items.plusVal, "90");
    EXPECT_EQ(p.items.minusVal, "-90");
    EXPECT_EQ(p.items.dimVal, 2);
    EXPECT_EQ(p.noiseRMS, 1);  // no noise found counts as 1
    EXPECT_EQ(p.items.noiseVal, "1");
    // New data give a new estimate; the same data do not.
    d.noise = 3.5f;
    p.setPeakNoise();
    EXPECT_EQ(p.items.noiseVal, "1");
    d.view.dataCount++;
    p.setPeakNoise();
    EXPECT_EQ(p.items.noiseVal, "3.5");
    // Time-domain sizes of 4 points zero filled to 64: c = 8, +/-2 points,
    // a tolerance of 8; X is the acquired axis.
    float *h = d.view.fdata.data();
    for (int axis : {1, 2}) {
        vl::setParm(h, vl::NDTDSIZE, axis, 4);
        vl::setParm(h, vl::NDFTSIZE, axis, 64);
    }
    vl::setParmStr(h, vl::NDLABEL, "15N", 2);
    d.view.dataCount++;
    p.setPeakVals();
    EXPECT_EQ(p.items.ddVal, (std::array<int, 4>{2, 2, 1, 1}));
    EXPECT_EQ(p.items.tolVal, (std::array<std::string, 4>{"8.00", "8.00", "2.00", "2.00"}));
    EXPECT_EQ(p.items.adjVal, (std::array<std::string, 4>{"1.20", "1.80", "1.80", "1.80"}));
    EXPECT_EQ(p.items.lwVal, (std::array<std::string, 4>{"15.00", "0.00", "5.00", "5.00"}));
    EXPECT_EQ(p.items.memText, "Current settings require 2.6 Mb of memory.");
    // Pieces of 1024 by 1024 points: four more megabytes.
    p.items.incVal = {1024, 1024, 0, 0};
    p.setPeakMem();
    EXPECT_EQ(p.items.memText, "Current settings require 6.6 Mb of memory.");
}

TEST(PeakTable, ScatterOfTwoSlicesAndClassificationFiles) {
    TempDir dir, bin;
    InDir in(dir.path());
    PeakDisplay d;
    auto &p = d.peaks;
    std::vector<ScatterLine> scatter;
    EXPECT_EQ(p.scatterLines(scatter), 1);
    StreamCapture err;
    EXPECT_EQ(p.testMVA(), 1);
    EXPECT_TRUE(has(err.text(), "Error: two consistant 1D slices are required."));
    const float a[4] = {0, 2, 4, 1}, b[4] = {10, 30, 20, 30};
    allocSlice(d.slices.list[0], a, nullptr, 4, 1, 1, 0, 0, 4, 1, 3, 0, 0, 0, 1, -1, "a");
    allocSlice(d.slices.list[1], b, nullptr, 4, 1, 1, 0, 0, 4, 1, 4, 0, 0, 0, 1, -1, "b");
    d.slices.count = 2;
    // Points 1 to 3 of slice 0 against the same points of slice 1.
    ASSERT_EQ(p.scatterLines(scatter), 0);
    ASSERT_EQ(scatter.size(), 2u);
    EXPECT_EQ(scatter[0].x1, 0);
    EXPECT_EQ(scatter[0].y1, 70);
    EXPECT_EQ(scatter[0].x2, 75);
    EXPECT_EQ(scatter[0].y2, 0);
    EXPECT_EQ(scatter[1].x2, 150);
    EXPECT_EQ(scatter[1].y2, 35);

    // Classification needs 3D data: slots 1 and 2 (Z traces of the Z size)
    // are saved as class001.dat and class002.dat, slot 0 (X) is not.
    EXPECT_EQ(p.classify1D(1), 0);
    EXPECT_FALSE(std::filesystem::exists("class001.dat"));
    d.view.dimCount = 3;
    d.view.zSize = 4;
    d.slices.list[0].axis = 1;
    d.slices.list[1].axis = 3;
    allocSlice(d.slices.list[2], a, nullptr, 4, 3, 1, 0, 0, 4, 1, 4, 0, 0, 0, 1, -1, "c");
    d.slices.count = 3;
    writeRecorder(bin.path().string(), "classdist.com", dir.path().string());
    PathFirst path({bin.path().string()});
    d.vars.execName = "env";
    d.vars.textDir = bin.path().string();
    d.view.inName = "./my data;x.ft3";
    StreamCapture err2;
    ASSERT_EQ(p.classify1D(1), 0);
    // The script is named by its place in the text directory.
    EXPECT_TRUE(has(err2.text(), "env " + bin.path().string() + "/classdist.com './my data;x.ft3' class%03d.dat 2\n"));
    EXPECT_EQ(readVl("class001.dat").data, std::vector<float>(b, b + 4));
    EXPECT_EQ(readVl("class002.dat").data, std::vector<float>(a, a + 4));
    EXPECT_FALSE(std::filesystem::exists("class003.dat"));
    // The script runs in the background.
    for (int i = 0; i < 1000 && !std::filesystem::exists("classdist.com.args"); i++) usleep(10000);
    EXPECT_EQ(lines(readText("classdist.com.args")),
              (std::vector<std::string>{"./my data;x.ft3", "class%03d.dat", "2"}));
}

}  // namespace
