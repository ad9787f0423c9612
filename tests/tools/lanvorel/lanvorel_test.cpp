// lanvorel on files written here: a reference equal to the input gives the
// input back, real or complex, 1D or 2D.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// Runs lanvorel with one file as both input and reference and expects the input back within 1e-4,
// then checks its refusals and help text. A helper builds a header for a given shape with the same
// calibration on both axes, so the axis positions are defined before any file is written. Each
// test works in its own temporary directory, writes its files first, runs the program there and
// then judges exit status, error text and output file.
std::vector<float> calibrated(const Shape &s) {
    auto hdr = makeHeader(s);
    const float obs[2] = {500.0f, 50.0f}, sw[2] = {5000.0f, 1500.0f}, orig[2] = {-400.0f, 2000.0f};
    // Axis numbers start at 1, hence the axis - 1 index: axis 1 gets 500, 5000 and -400, axis 2
    // gets 50, 1500 and 2000. Axis 2 is filled in even for one-row shapes.
    for (int axis = 1; axis <= 2; axis++) {
        setAxisWord(hdr, AxisWord::OBS, axis, obs[axis - 1]);
        setAxisWord(hdr, AxisWord::SW, axis, sw[axis - 1]);
        setAxisWord(hdr, AxisWord::ORIG, axis, orig[axis - 1]);
        setAxisWord(hdr, AxisWord::FTFLAG, axis, 1.0f);
    }
    return hdr;
}

}  // namespace

TEST(Lanvorel, ReferenceEqualToTheInputReproducesIt) {
    struct Case {
        const char *name;
        Shape shape;
        size_t floats;
    };
    // The last number counts floats, not points: 16 complex points take 32, 16 real and 16
    // imaginary.
    const Case cases[] = {
        {"real 1D", {.x = 16, .y = 1, .stream = false}, 16},
        {"complex 1D", {.x = 16, .y = 1, .complexX = true, .stream = false}, 32},
        {"real 2D", {.x = 8, .y = 6, .stream = false}, 48},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto hdr = calibrated(c.shape);
        if (c.shape.y == 1) hdr[DIMCOUNT] = 1;
        std::vector<float> data;
        // Neighbouring values differ by 6 or 7 (-4.5, 2.5, -3.5, ...), so a result shifted by one
        // point cannot pass the 1e-4 tolerance.
        for (size_t i = 0; i < c.floats; i++) data.push_back(static_cast<float>((i * 7) % 13) - 4.5f);
        writeVl(dir.file("in"), hdr, data);
        // Offsets for the Z and A axes must leave 1D and 2D results unchanged.
        RunResult r = runIn(dir, "lanvorel -in in -ref in -out out -zOff 3 -aOff 2");
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = readVl(dir.file("out"));
        // Must stop here on a mismatch, because the loop below indexes the output by the input's
        // length.
        ASSERT_EQ(out.data.size(), data.size());
        for (size_t i = 0; i < data.size(); i++) EXPECT_NEAR(out.data[i], data[i], 1e-4) << i;
        EXPECT_EQ(out.hdr[QUADFLAG], hdr[QUADFLAG]);
        EXPECT_EQ(out.axis(AxisWord::SIZE, 1), c.shape.x);
    }
}

TEST(Lanvorel, MissingNamesAndFiles) {
    TempDir dir;
    writeVl(dir.file("in"), calibrated({.x = 4, .y = 1, .stream = false}), {1, 2, 3, 4});
    // An existing file of zero bytes must be refused with the same "Finding" message as an absent
    // one.
    writeText(dir.file("empty"), "");
    struct Case {
        const char *args;
        const char *message;
    };
    const Case cases[] = {
        {"-ref in -out o", "Lanvorel Error: No Input Data was Specified.\n"},
        {"-in in -ref in", "Lanvorel Error: No Output Data was Specified.\n"},
        {"-in in -out o", "Lanvorel Error: No Reference Data was Specified.\n"},
        {"-in empty -ref in -out o", "Lanvorel Error Finding Input Data empty\n"},
        {"-in in -ref gone -out o", "Lanvorel Error Finding Reference Data gone\n"},
    };
    for (const Case &c : cases) {
        RunResult r = runIn(dir, std::string("lanvorel ") + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.file("o"))) << c.args;
    }

    RunResult help = run("lanvorel -help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err,
              "lanvorel: Resample a Spectrum to Match PPM of a Reference.\n"
              " -in   inName  [None] Vorlund-format Input.\n"
              " -ref  refName [None] Vorlund-format Reference.\n"
              " -out  outName [None] Vorlund-format Output.\n"
              " -xOff xOffset [0.0]  Additional X-Axis Offset, Pts.\n"
              " -yOff yOffset [0.0]  Additional Y-Axis Offset, Pts.\n"
              "Notes:\n"
              " 1. The result will have identical sizes and chemical shift\n"
              "    ranges as the reference spectrum.\n"
              " 2. If the input is complex, the output will be complex.\n"
              " 3. Only 1D and 2D data are currently supported.\n");
}
