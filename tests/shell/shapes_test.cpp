// Binning in place against numpy (bins past the last row or column take
// their points from the first ones), labels of connected regions, pair-distance histograms in 2D and 3D
// against numpy, and discs and balls counted point by point.
#include <gtest/gtest.h>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// Each bin replaces the data in place, and the result is the new total followed by the new sizes.
// In the first case the bins are {1, 2, 5, 6} and {3, 4, 7, 8}, with sums 14 and 22. Four columns
// in bins of three round up to two bins, the second wrapping round. When two modes are given the
// later one counts: -sum -max yields 3 and 4 for the first row, not sums. For the 6 x 5 matrix
// each mode leaves 3 x 3 = 9 values.
TEST(Shapes, BinningInPlace) {
    TempDir dir;
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set p [vec {1 2 3 4 5 6 7 8}]
puts "[vBin -ptr $p -xSize 4 -ySize 2 -xBinSize 2 -yBinSize 2 -sum] [vShow $p 2]"
set p [vec {1 2 3 4 5 6 7 8}]
puts "[vBin -ptr $p -xSize 4 -ySize 2 -xBinSize 3 -first] [vShow $p 4]"
set p [vec {1 2 3 4 5 6 7 8}]
puts "[vBin -ptr $p -xSize 4 -ySize 2 -xBinSize 3 -sum -max] [vShow $p 4]"
set m [sysMalloc 30 float]
for {set k 0} {$k < 30} {incr k} { setPtrVal $m $k [expr {round(10 * sin(1.7 * $k))}] }
save m.bin $m 30
foreach mode {sum avg rms min max minAbs maxAbs amin amax median stdDev variance range first last} {
    set p [load m.bin 30]
    set r [vBin -ptr $p -xSize 6 -ySize 5 -xBinSize 2 -yBinSize 2 -$mode]
    save $mode.bin $p 9
}
puts $r
puts "[catch {vBin -xSize 4} message] {$message} [vBin -ptr $p -xSize 0] [vBin -ptr $p -xSize 2 -ySize 0 -xBinSize 9]"
puts <[vBin -help]>
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "2 2 1 1 1 1.400000e+01 2.200000e+01",
        // Columns {0, 1, 2} and {3, 0, 1} of each row.
        "4 2 2 1 1 1.000000e+00 4.000000e+00 5.000000e+00 8.000000e+00",
        "4 2 2 1 1 3.000000e+00 4.000000e+00 7.000000e+00 8.000000e+00",
        "9 3 3 1 1",
        "1 {0 0 0 0 0} 0 0 0 0 0 1 1 1 1 1",
        "<>",
    };
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_TRUE(contains(r.err, "vBin Error: Bad or Missing -ptr Option.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vBin: Reduce Data Size by Binning.\n")) << r.err;
    EXPECT_TRUE(contains(r.err, " 2. Return Value: totalSize newXSize newYSize ...\n")) << r.err;
    // bins yields the bins with x running fastest and the points of each row by row, which matters
    // for first and last: the bottom bins take row 4 and then row 0. The median of four points is
    // the second smallest, index (4 + 1) // 2 - 1 = 1, not the mean of the middle two. stdDev
    // divides by n - 1 but variance by n, so one is not the square root of the other.
    const auto py = runPython(dir, R"py(
import numpy as np
m = np.fromfile('m.bin', '<f4').astype(np.float64).reshape(5, 6)
def bins():
    for by in range(3):
        rows = [(2 * by + i) % 5 for i in range(2)]
        for bx in range(3):
            yield m[np.ix_(rows, [2 * bx, 2 * bx + 1])].ravel()
signed = lambda b, pick: b[pick(np.abs(b))]
modes = {
    'sum': np.sum, 'avg': np.mean, 'rms': lambda b: np.sqrt(np.mean(b * b)), 'min': np.min, 'max': np.max,
    'minAbs': lambda b: np.min(np.abs(b)), 'maxAbs': lambda b: np.max(np.abs(b)),
    'amin': lambda b: signed(b, np.argmin), 'amax': lambda b: signed(b, np.argmax),
    'median': lambda b: np.sort(b)[(len(b) + 1) // 2 - 1], 'stdDev': lambda b: np.std(b, ddof=1),
    'variance': np.var, 'range': np.ptp, 'first': lambda b: b[0], 'last': lambda b: b[-1],
}
bad = [name for name, fn in modes.items()
       if not np.allclose(np.fromfile(name + '.bin', '<f4'), [fn(b) for b in bins()], atol=1e-5)]
print('OK' if not bad else 'FAIL %s' % bad)
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "OK\n");
}

// The labels overwrite the data and the number of regions is returned. The sign does not matter
// but the size does: -0.7 and -2 get labels, while 0.4 counts as background and becomes 0. In the
// 5 x 4 case the corner pair at (0, 0) and (1, 1) is region 1, the two points in the last column
// region 2, the two 3s region 3 and the -2 region 4. Data of zeros alone gives 0 regions.
TEST(Shapes, LabelsNumberTheRegionsInScanOrder) {
    TempDir dir;
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set p [vec {0 1 1 0 -0.7}]
puts "[vLabel $p 5] [vShow $p 5]"
# 2D, 5 x 4: the diagonal pair joins through a corner.
set q [vec {1 0 0 0 1  0 1 0 0 1  0 0 0 0 0  0.4 3 3 0 -2}]
puts "[vLabel $q 5 4] [vShow $q 20]"
set z [zeros 8]
puts [vLabel $z 2 2 2]
puts "[catch {vLabel bad 3}] [catch {vLabel $p 0}] <[vLabel $p]>"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out << r.err;
    EXPECT_EQ(out[0], "2 0.000000e+00 1.000000e+00 1.000000e+00 0.000000e+00 2.000000e+00");
    EXPECT_EQ(out[1],
              "4 1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 2.000000e+00 0.000000e+00 "
              "1.000000e+00 0.000000e+00 0.000000e+00 2.000000e+00 0.000000e+00 0.000000e+00 "
              "0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 3.000000e+00 3.000000e+00 "
              "0.000000e+00 4.000000e+00");
    EXPECT_EQ(out[2], "0");
    EXPECT_EQ(out[3], "1 1 <>");
    EXPECT_TRUE(contains(r.err, "vLabel Error: Bad or Missing Source Pointer.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vLabel vecPtr xSize [ySize ...]")) << r.err;
}

// The same 30 points serve as 6 x 5 and as 5 x 3 x 2. The histograms start at -1, so bins that the
// command must leave alone can be told from cleared ones: 6 x 5 clears int(sqrt(61)) + 1 = 8 of
// the 12, and 5 x 3 x 2 clears int(sqrt(38)) + 1 = 7.
TEST(Shapes, PairDistributionsAgainstNumpy) {
    TempDir dir;
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set small [vec {1 0 1}]
set h [vec {9 9 9 9 9}]
vPairDistro $h $small 3 1
puts [vShow $h 5]
set m [sysMalloc 30 float]
for {set k 0} {$k < 30} {incr k} { setPtrVal $m $k [expr {sin(2.1 * $k) > 0.3 ? 1 : 0}] }
save m.bin $m 30
set h2 [vec [lrepeat 12 -1]]
vPairDistro $h2 $m 6 5
save h2.bin $h2 12
set h3 [vec [lrepeat 12 -1]]
vPairDistro $h3 $m 5 3 2
save h3.bin $h3 12
foreach command {{vPairDistro bad $m 2 2} {vPairDistro $h3 bad 2 2} {vPairDistro $h3 $m 2 2 2 2}} {
    puts -nonewline "[catch $command] "
}
puts <[vPairDistro $h3 $m 2]>
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out << r.err;
    // Bins 0 .. floor(sqrt(10)) = 3 cleared: each point with itself in bin 0,
    // the pair at distance 2 in bin 2; bin 4 keeps its 9.
    EXPECT_EQ(out[0], "2.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00 9.000000e+00");
    EXPECT_EQ(out[1], "1 1 1 <>");
    EXPECT_TRUE(contains(r.err, "vPairDistro Error: Bad or Missing Destination Pointer.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vPairDistro Error: Bad or Missing Source Pointer.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vPairDistro Error: Bad Argument Count.")) << r.err;
    EXPECT_TRUE(contains(r.err, "3D Destination should be at least 2 + sqrt( xSize^2 + ySize^2 + zSize^2.\n")) << r.err;
    // The shape is reversed because x runs fastest in the buffer. Starting j at i counts each pair
    // once and each point with itself, so bin 0 holds the number of points. Distances are rounded
    // to the nearest bin: a diagonal neighbour at 1.41 goes to bin 1.
    const auto py = runPython(dir, R"py(
import numpy as np
m = np.fromfile('m.bin', '<f4')
def hist(shape):
    pts = np.argwhere(m.reshape(shape[::-1]) > 0)
    bins = int(np.sqrt(sum(s * s for s in shape))) + 1
    h = np.zeros(12)
    h[:bins] = 0
    h[bins:] = -1
    for i in range(len(pts)):
        for j in range(i, len(pts)):
            h[int(np.sqrt(np.sum((pts[i] - pts[j])**2)) + 0.5)] += 1
    return h
print(np.array_equal(np.fromfile('h2.bin', '<f4'), hist((6, 5))), np.array_equal(np.fromfile('h3.bin', '<f4'), hist((5, 3, 2))))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "True True\n");
}

// Centres count from 1 while the locations and indices printed count from 0. The value defaults to
// 1, so the sum is the number of points set. A centre far off the grid sets nothing and is not an
// error.
TEST(Shapes, DiscsAndBalls) {
    TempDir dir;
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set p [zeros 35]
vCircle2D $p 7 5 0 3 2
puts "[vSum $p 35] [vMaxLoc $p 35]"
set p [zeros 35]
vCircle2D $p 7 5 2.2 1 1 4
puts [vSum $p 35]
set p [zeros 35]
vCircle2D $p 7 5 1.5 -10 -10
puts [vSum $p 35]
set b [zeros 125]
vSphere3D $b 5 5 5 1 3 3 3
puts "[vSum $b 125] [getPtrVal $b 62] [getPtrVal $b 61] [getPtrVal $b 56]"
set b [zeros 125]
vSphere3D $b 5 5 5 1.8 1 1 1 2
puts [vSum $b 125]
puts "[catch {vCircle2D bad 7 5 1 1 1}] [catch {vSphere3D $b 5 5 5 nan 1 1 1}] <[vCircle2D $p 1 1 1 1]> <[vSphere3D $b 1 1 1 1 1 1]>"
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        // rad 0 at (3, 2): only element (2, 1), index 1 * 7 + 2.
        "1.000000e+00 9",
        // rad 2.2 at a corner: the quarter disc x^2 + y^2 <= 4.84, 6 points, value 4.
        "2.400000e+01",
        "0.000000e+00",
        // rad 1: the centre (2, 2, 2) at 62 and its six face neighbours.
        "7.000000e+00 1.000000 1.000000 0.000000",
        // rad 1.8 at a corner: x^2 + y^2 + z^2 <= 3.24 in the octant, 8 points, value 2.
        "1.600000e+01",
        "1 1 <> <>",
    };
    // In the ball of radius 1, index 61 is the x neighbour of the centre, and 56 = 2 * 25 + 1 * 5
    // + 1 is one step away in both x and y, at distance 1.41, so it stays 0. A pointer that is bad
    // or a radius of nan raises an error, whereas a call with too few arguments returns an empty
    // string.
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_TRUE(contains(r.err, "vCircle2D Error: Bad or Missing Source Pointer.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vCircle2D vecPtr xSize ySize rad x0 y0 [val]\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "vSphere3D vecPtr xSize ySize zSize rad x0 y0 z0 [val]\n")) << r.err;
}

}  // namespace
