// Image commands: neighbourhood filters against numpy with the edge rule
// (before the first row or column read at the absolute index, past the last
// wrapped to the start), hole and plateau windows of cos-square ramps placed
// in points and ppm, and surface elements against their half-height widths.
#include <gtest/gtest.h>

#include "format/fdatap.h"
#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// The helper at() carries the edge rule: with 5 rows, row -1 is read at 1, row -2 at 2, and row 5
// at 0. hood() collects the window around one element, and filt() applies a function to it at each
// position. In lowmed a window of 15 values gives the index 16 // 2 - 1 = 7, the eighth smallest.
// The amax check picks the value of largest magnitude but keeps its sign.
const char *const kImageChecks = R"py(
import numpy as np
f = lambda n: np.fromfile(n, '<f4').astype(np.float64)
def at(i, n):
    return -i if i < 0 else (i - n if i >= n else i)
def hood(img, r, c, dy, dx):
    ny, nx = img.shape
    return np.array([[img[at(r + a, ny), at(c + b, nx)] for b in range(-dx, dx + 1)] for a in range(-dy, dy + 1)])
def filt(img, dy, dx, fn):
    return np.array([[fn(hood(img, r, c, dy, dx)) for c in range(img.shape[1])] for r in range(img.shape[0])])
img = f('img.bin').reshape(5, 7)
k9 = np.array([1, -0.5, 2, 0, 1, 0, -1, 0.25, 3]).reshape(3, 3)
k15 = np.arange(15, dtype=float).reshape(3, 5) / 10
lowmed = lambda h: np.sort(h.ravel())[(h.size + 1) // 2 - 1]
checks = [
    ('conv', filt(img, 1, 1, np.sum), 'conv.bin'),
    ('kern', filt(img, 1, 1, lambda h: np.sum(h * k9)), 'kern.bin'),
    ('kern 5x3', filt(img, 1, 2, lambda h: np.sum(h * k15)), 'kern15.bin'),
    ('max wins', filt(img, 1, 1, np.max), 'max.bin'),
    ('median', filt(img, 2, 1, lowmed), 'median.bin'),
    ('range', filt(img, 1, 1, np.ptp), 'range.bin'),
    ('amax', filt(img, 1, 1, lambda h: h.ravel()[np.argmax(np.abs(h.ravel()))]), 'amax.bin'),
    ('source kept', img, 'img2.bin'),
]
for name, want, fname in checks:
    got = f(fname).reshape(5, 7)
    print(name, 'OK' if np.allclose(got, want, atol=1e-4) else 'FAIL\n%r\n%r' % (got, want))
)py";

TEST(Image, FiltersAgainstNumpy) {
    TempDir dir;
    // The window reaches one element each way unless -dx or -dy says otherwise. Where two filters
    // are named, -max is expected to win over -min and -range over -avg. For kern15, -dx 2 makes
    // the window 5 x 3, so it takes 15 kernel values. The last call has no -dest and filters in
    // place; the average of a constant must be that constant.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set img [sysMalloc 35 float]
for {set k 0} {$k < 35} {incr k} { setPtrVal $img $k [expr {round(10 * sin(1.3 * $k + 0.2))}] }
save img.bin $img 35
set out [zeros 35]
foreach {name flags} {
    conv {-conv} max {-min -max} median {-median -dy 2} range {-range -avg} amax {-amax}
    kern {-kern 1 -0.5 2 0 1 0 -1 0.25 3} kern15 {-dx 2 -kern 0 .1 .2 .3 .4 .5 .6 .7 .8 .9 1 1.1 1.2 1.3 1.4}
} {
    vImage -src $img -dest $out -xSize 7 -ySize 5 {*}$flags
    save $name.bin $out 35
}
save img2.bin $img 35
set c [sysMalloc 35 float]
vsSet $c 2.5 35
vImage -src $c -xSize 7 -ySize 5 -avg
puts "[vMin $c 35] [vMax $c 35]"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "2.500000e+00 2.500000e+00\n");
    const auto py = runPython(dir, kImageChecks);
    ASSERT_EQ(py.status, 0) << py.err;
    for (const auto &line : lines(py.out)) EXPECT_TRUE(contains(line, " OK")) << py.out;
    // Counting the verdicts makes a lost check fail, since the loop above would accept fewer
    // lines.
    EXPECT_EQ(lines(py.out).size(), 8u) << py.out;
}

TEST(Image, FilterRefusals) {
    TempDir dir;
    // The refused calls are, in turn, a kernel of 8 values for a 3 x 3 window, no source, an
    // unreadable destination, a window too wide for the image, and an empty axis. With -dx 3 and 3
    // columns, the edge rule would read index -3 at column 3, past the last column 2.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set p [zeros 9]
foreach command {
    {vImage -src $p -xSize 3 -ySize 3 -kern 1 1 1 1 1 1 1 1} {vImage -xSize 3 -ySize 3} {vImage -src $p -dest bad}
    {vImage -src $p -xSize 3 -ySize 3 -dx 3} {vImage -src $p -xSize 0 -ySize 3}
} {
    puts "[catch $command] [lindex $command 0]"
}
puts <[vImage -help]>
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"1 vImage", "1 vImage", "1 vImage", "1 vImage", "1 vImage", "<>"}));
    EXPECT_TRUE(contains(r.err, "vImage Error: -kern requires 9 values.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vImage Error: Bad or Missing -src or -dest Options.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vImage Error initializing image structure.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vImage: Image Processing Utilities.\n")) << r.err;
    EXPECT_TRUE(contains(r.err, " -kern kList   List of Kernel Values.\n")) << r.err;
}

// A 16 x 12 header whose X axis runs from 15 ppm at point 1 to 0 ppm at
// point 16 (point k at 16 - k ppm).
std::vector<float> windowHeader() {
    std::vector<float> h = baseHeader(2);
    h[vl::FDSIZE] = 16;
    h[vl::FDSPECNUM] = 12;
    // 1600 Hz over 16 points is 100 Hz a point, which at 100 MHz is 1 ppm. The positions in the
    // test can thus be worked out in the head.
    h[vl::FDF2SW] = 1600;
    h[vl::FDF2OBS] = 100;
    h[vl::FDF2ORIG] = 0;
    h[vl::FDF2FTFLAG] = 1;
    // Y has the same scale: 1200 Hz / 12 rows = 100 Hz, or 1 ppm a row.
    h[vl::FDF1SW] = 1200;
    h[vl::FDF1OBS] = 100;
    h[vl::FDF1FTFLAG] = 1;
    return h;
}

TEST(Image, HoleAndPlateauWindows) {
    TempDir dir;
    vltest::writeBytes(dir.file("hdr.bin"), vltest::floatBytes(windowHeader()));
    // Without positions the ramps are expected at the quarter marks: 1, 4, 12, 16 in X and 1, 3,
    // 9, 12 in Y. In the placed window 4ppm means point 16 - 4 = 12, and equal positions such as
    // -y1 1 -y2 1 leave that edge without a ramp. The first refused call puts -x4 12 outside 8
    // columns, the second has no header, and the third has a misspelt unit.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set h [load hdr.bin 512]
set src [sysMalloc 192 float]
for {set k 0} {$k < 192} {incr k} { setPtrVal $src $k [expr {1 + 0.1 * ($k % 13)}] }
save src.bin $src 192
set out [zeros 192]
vHole -src $src -dest $out -fdata $h -xSize 16 -ySize 12
save hole.bin $out 192
vPlateau -src $src -dest $out -fdata $h -xSize 16 -ySize 12
save plateau.bin $out 192
vPlateau -src $src -dest $out -fdata $h -xSize 16 -ySize 12 -x1 2 -x2 7 -x3 4ppm -x4 14 -y1 1 -y2 1 -y3 12 -y4 12
save placed.bin $out 192
puts [catch {vHole -src $src -fdata $h -xSize 8 -ySize 12 -x4 12}]
puts [catch {vHole -src $src -xSize 8 -ySize 12}]
puts [catch {vPlateau -src $src -dest $out -fdata $h -xSize 16 -ySize 12 -x3 4ppmm}]
puts <[vPlateau -help]>
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"1", "1", "1", "<>"}));
    EXPECT_TRUE(contains(r.err, "SpecUnit Error: bad units.\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "vPlateau Error: bad units in a ramp position.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vHole Error: ramp positions must lie inside the 8 x 12 matrix.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vHole Error: Bad or Missing -src -dest -fdata Options.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vPlateau: 2D Plateau with cos-square ramps.\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "Location in X-Axis (Hz ppm pts %):\n")) << r.err;
    // An upward ramp of 4 points has the angles 0, 60, 120 and 180 degrees, the weights 0, 0.25,
    // 0.75 and 1, and after squaring 0, 0.0625, 0.5625 and 1. The casts to float32 round angle and
    // weight to single precision. A ramp of one point is skipped, as n - 1 would be a division by
    // zero. The last check makes sure that the window has both a flat top and a zero corner, so
    // the comparisons cover both.
    const auto py = runPython(dir, R"py(
import numpy as np
f = lambda n: np.fromfile(n, '<f4').astype(np.float64)
def ramp(n, up):
    i = np.arange(n)
    th = (i * 3.14159265 / (n - 1)).astype(np.float32).astype(np.float64)
    w = ((np.cos(th) - 1) * -0.5 if up else (np.cos(th) + 1) * 0.5).astype(np.float32).astype(np.float64)
    w = np.where(w < 1e-12, 0, np.minimum(w, 1))
    return w * w
def window(size, p1, p2, p3, p4):
    w = np.ones(size)
    w[:p1 - 1] = 0
    if p2 - p1 + 1 >= 2: w[p1 - 1:p2] *= ramp(p2 - p1 + 1, True)
    if p4 - p3 + 1 >= 2: w[p3 - 1:p4] *= ramp(p4 - p3 + 1, False)
    w[p4:] = 0
    return w
src = f('src.bin').reshape(12, 16)
w = np.outer(window(12, 1, 3, 9, 12), window(16, 1, 4, 12, 16))
placed = np.outer(window(12, 1, 1, 12, 12), window(16, 2, 7, 12, 14))
print(np.allclose(f('hole.bin').reshape(12, 16), (1 - w) * src, atol=1e-6),
      np.allclose(f('plateau.bin').reshape(12, 16), w * src, atol=1e-6),
      np.allclose(f('placed.bin').reshape(12, 16), placed * src, atol=1e-6),
      w[6, 8] == 1 and w[0, 0] == 0)
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "True True True True\n");
}

TEST(Image, SurfaceElements) {
    TempDir dir;
    // The 361 columns stand for -180 to 180 degrees, so an angle x lies in column x + 180. The
    // position 190 wraps to -170, column 10, and 30 lies in column 210. The fourth surface has no
    // position or width and is flat at -val. The refused calls give 360 columns for 361
    // coordinates, 4 rows for 5, an axis with a single coordinate, and an unreadable handle.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set n [expr {361 * 5}]
set s [zeros $n]
set d [zeros $n]
vSurface -sPtr $s -dPtr $d -xSize 361 -ySize 5 -y1 0 -yn 4 -delta -x0 190 -y0 2 -val 3
puts "[getPtrVal $s [expr {2 * 361 + 10}]] [getPtrVal $d [expr {2 * 361 + 10}]] [vSum $s $n] [vSum $d $n]"
set s [zeros $n]
vSurface -sPtr $s -xSize 361 -ySize 5 -y1 0 -yn 4 -val 2 -x0 30 -y0 2 -xfw 20 -yfw 2
set row [expr {2 * 361 + 210}]
puts "[getPtrVal $s $row] [getPtrVal $s [expr {$row + 10}]] [getPtrVal $s [expr {$row - 10}]] [getPtrVal $s [expr {361 + 210}]]"
set s [zeros $n]
vSurface -sPtr $s -xSize 361 -ySize 5 -y1 0 -yn 4 -exp -delta -x0 -40 -y0 1 -xfw 8 -yfw 0
set row [expr {361 + 140}]
puts "[getPtrVal $s $row] [getPtrVal $s [expr {$row + 4}]] [getPtrVal $s [expr {3 * 361 + 140}]]"
set s [zeros $n]
vSurface -sPtr $s -xSize 361 -ySize 5 -y1 0 -yn 4 -val 0.5
puts "[vMin $s $n] [vMax $s $n]"
set s [zeros $n]
vSurface -sPtr $s -xSize 361 -ySize 5 -y1 0 -yn 4 -x0 178 -y0 2 -xfw 6 -yfw 1
puts "[expr {[getPtrVal $s [expr {2 * 361 + 2}]] > 0.01}] [getPtrVal $s [expr {2 * 361 + 180}]]"
foreach command {
    {vSurface -sPtr $s -xSize 360 -ySize 5 -y1 0 -yn 4} {vSurface -sPtr $s -xSize 361 -ySize 4 -y1 0 -yn 4}
    {vSurface -sPtr $s -xSize 1 -x1 5 -xn 5 -ySize 5 -y1 0 -yn 4 -x0 1e9} {vSurface -sPtr bad -xSize 361 -ySize 5}
} {
    puts -nonewline "[catch $command] "
}
puts "<[vSurface]>"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 6u) << r.out << r.err;
    // The sums equal the single values, so the spike touched one element in each buffer: height 3
    // in the surface and 1 in the delta buffer.
    EXPECT_EQ(numbers(out[0]), (std::vector<double>{3, 1, 3, 1}));
    const auto g = numbers(out[1]);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_NEAR(g[0], 2.0, 1e-6);  // at the element
    EXPECT_NEAR(g[1], 1.0, 1e-6);  // half the full width away: half height
    EXPECT_NEAR(g[2], 1.0, 1e-6);
    EXPECT_NEAR(g[3], 1.0, 1e-6);  // one row off at a width of two rows
    const auto e = numbers(out[2]);
    ASSERT_EQ(e.size(), 3u);
    // The exponential shape is used although -delta is given too, and without -val the height is
    // 1.
    EXPECT_NEAR(e[0], 1.0, 1e-6);
    EXPECT_NEAR(e[1], 0.5, 1e-6);  // exponential: half height at half width
    EXPECT_NEAR(e[2], 1.0, 1e-6);  // zero width: flat along Y
    EXPECT_EQ(out[3], "5.000000e-01 5.000000e-01");
    // Column 2 is -178 degrees, 4 degrees from 178 across the edge but 356 the other way, so a
    // value above 0.01 needs the wrap.
    EXPECT_EQ(out[4].substr(0, 2), "1 ") << out[4];  // wraps round to the far edge
    // The four catch codes were written without line ends, so they share a line with the empty
    // usage result.
    EXPECT_EQ(out[5], "1 1 1 1 <>");
    EXPECT_TRUE(contains(r.err, "vSurface Error: xSize mismatch.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vSurface Error: ySize mismatch.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vSurface Error: each axis needs at least two coordinates.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vSurface: Generate a Phi/Psi Surface Gaussian:\n")) << r.err;
}

}  // namespace
