// Decomposition into outer products and the reconstruction from them: the
// component totals, the headers that describe each family of vectors, a
// cube of known rank rebuilt from its components, single components, and
// the refusals.
#include <gtest/gtest.h>

#include "format/fdatap.h"
#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// Describes data with x fastest: the F2 label belongs to X, F1 to Y and F3 to Z. The three labels
// differ so that a result header shows which axis it was taken from.
std::vector<float> cubeHeader(int dims, int nx, int ny, int nz) {
    std::vector<float> h = baseHeader(dims);
    h[vl::FDSIZE] = float(nx);
    h[vl::FDSPECNUM] = float(ny);
    h[vl::FDF3SIZE] = float(nz);
    // Set for the cube alone. The vector headers are expected with the flag at 0 even when the
    // cube's is 1, while the rebuilt cube's header has it at 1.
    h[vl::FDPIPEFLAG] = dims == 3 ? 1.0f : 0.0f;
    putText(h, vl::FDF2LABEL, "HN");
    putText(h, vl::FDF1LABEL, "N15");
    putText(h, vl::FDF3LABEL, "C13");
    return h;
}

// A cube of two separate positive components (x fastest), and a plane of
// one.
const char *const kMakeCube = R"py(
import numpy as np
def vectors(n, c):
    t = np.arange(n)
    return np.exp(-0.5 * ((t - n * (0.25 + 0.5 * c)) / (0.06 * n + 0.5))**2)
nx, ny, nz = 24, 12, 8
cube = sum((1.5 - c) * np.einsum('k,j,i->kji', vectors(nz, c), vectors(ny, 1 - c), vectors(nx, c)) for c in range(2))
cube.astype('<f4').tofile('cube.bin')
plane = 2.5 * np.outer(vectors(ny, 0), vectors(nx, 1))
plane.astype('<f4').tofile('plane.bin')
)py";

// Puts the dimension count, the first two sizes, the first two labels and the pipe flag on one
// line, so a single string comparison covers the whole layout of a header.
const char *const kHeaderProcs = R"tcl(
proc hdrInfo {h} {
    return [list [getParm $h FDDIMCOUNT NULL] [getParm $h NDSIZE 1] [getParm $h NDSIZE 2] [getParmStr $h NDLABEL 1] \
        [getParmStr $h NDLABEL 2] [getParm $h FDPIPEFLAG NULL]]
}
)tcl";

// The cube goes through decoNMR and back through nimbrate, and numpy then compares the files. The
// cube is a sum of two outer products, so two components are enough to rebuild it closely.
TEST(Deco, ThreeDimensionalCubeRebuiltFromItsComponents) {
    TempDir dir;
    ASSERT_EQ(runPython(dir, kMakeCube).status, 0);
    vltest::writeBytes(dir.file("cube.hdr"), vltest::floatBytes(cubeHeader(3, 24, 12, 8)));
    // Each element of the result is a list of vectors, header and value count; lrange 0 1 passes
    // on just the buffer and header that nimbrate takes. The buffers are saved before the loop at
    // the end frees them. The vector files hold size times components, such as 24 * 2 = 48 values
    // for X.
    const auto r = runScript(dir, std::string(kBufferProcs) + kHeaderProcs + R"tcl(
set n [expr {24 * 12 * 8}]
set data [load cube.bin $n]
set hdr [load cube.hdr 512]
set result [decoNMR -rdata $data -fdata $hdr -nc 2]
puts [llength $result]
foreach element $result {
    lassign $element vectors header total
    puts "$total [hdrInfo $header]"
}
lassign $result xs ys zs
set r [nimbrate -x {*}[lrange $xs 0 1] -y {*}[lrange $ys 0 1] -z {*}[lrange $zs 0 1]]
lassign $r matrix mhdr sizes
puts "$sizes [hdrInfo $mhdr] [getParm $mhdr NDSIZE 3] [getParm $mhdr FDFILECOUNT NULL]"
save rebuilt.bin $matrix $n
set one [nimbrate -x {*}[lrange $xs 0 1] -y {*}[lrange $ys 0 1] -z {*}[lrange $zs 0 1] -c 2]
save second.bin [lindex $one 0] $n
save x.bin [lindex $xs 0] 48
save y.bin [lindex $ys 0] 24
save z.bin [lindex $zs 0] 16
foreach buffer [list $matrix $mhdr {*}[lrange $xs 0 1] {*}[lrange $ys 0 1] {*}[lrange $zs 0 1]] { sysFree $buffer }
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    // One line for the number of families, one for each of the three, and one for the rebuilt
    // cube.
    ASSERT_EQ(out.size(), 5u) << r.out << r.err;
    EXPECT_EQ(out[0], "3");
    // X vectors along X with the components on Y; Y vectors along Y with the
    // components on X; Z vectors along Z with the components on Y.
    EXPECT_EQ(out[1], "48 2.000000 24.000000 2.000000 HN PCA 0.000000");
    EXPECT_EQ(out[2], "24 2.000000 12.000000 2.000000 N15 PCA 0.000000");
    EXPECT_EQ(out[3], "16 2.000000 8.000000 2.000000 C13 PCA 0.000000");
    // The three sizes nimbrate returns come first, then the six header fields, and last the Z size
    // of 8 and a file count of 1.
    EXPECT_EQ(out[4], "24 12 8 3.000000 24.000000 12.000000 HN N15 1.000000 8.000000 1.000000");
    // The full rebuild reports two components and the call with -c 2 reports one, which makes
    // three lines.
    size_t componentLines = 0;
    for (const auto &line : lines(r.err)) componentLines += line.rfind("Nimbrate: Component ", 0) == 0;
    EXPECT_EQ(componentLines, 3u) << r.err;
    EXPECT_TRUE(contains(r.err, "Nimbrate X:   24 Y:   12 Z:    8 NC:    2\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "Nimbrate: Component 2\n")) << r.err;

    // Components run slowest in the vector files, hence reshape(2, size), and index 1 is component
    // 2. The whole rebuild is measured against the original cube, but the single component against
    // the product of decoNMR's own vectors, since that is what nimbrate was given.
    const auto py = runPython(dir, R"py(
import numpy as np
f = lambda n: np.fromfile(n, '<f4').astype(np.float64)
cube, rebuilt = f('cube.bin'), f('rebuilt.bin')
x, y, z = f('x.bin').reshape(2, 24), f('y.bin').reshape(2, 12), f('z.bin').reshape(2, 8)
second = np.einsum('k,j,i->kji', z[1], y[1], x[0 + 1]).ravel()
print(np.linalg.norm(rebuilt - cube) < 1e-3 * np.linalg.norm(cube), np.allclose(f('second.bin'), second, atol=1e-5))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "True True\n");
}

// Without -nc a single component is computed, as the totals of 24 and 12 values show. A plane has
// no Z family, so the result has two elements instead of three.
TEST(Deco, PlaneGivesTwoFamiliesWithHeadersOfTheirOwn) {
    TempDir dir;
    ASSERT_EQ(runPython(dir, kMakeCube).status, 0);
    vltest::writeBytes(dir.file("plane.hdr"), vltest::floatBytes(cubeHeader(2, 24, 12, 1)));
    const auto r = runScript(dir, std::string(kBufferProcs) + kHeaderProcs + R"tcl(
set data [load plane.bin [expr {24 * 12}]]
set hdr [load plane.hdr 512]
set result [decoNMR -rdata $data -fdata $hdr]
puts [llength $result]
lassign $result xs ys
puts "[lindex $xs 2] [hdrInfo [lindex $xs 1]]"
puts "[lindex $ys 2] [hdrInfo [lindex $ys 1]]"
puts [hdrInfo $hdr]
save x.bin [lindex $xs 0] 24
save y.bin [lindex $ys 0] 12
)tcl");
    EXPECT_RAN(r);
    // The last line is the input header printed after the call: it still describes the 24 by 12
    // plane with its own labels, so the vector headers must be separate copies.
    const std::vector<std::string> expected = {
        "2",
        "24 2.000000 24.000000 1.000000 HN PCA 0.000000",
        "12 2.000000 12.000000 1.000000 N15 PCA 0.000000",
        "2.000000 24.000000 12.000000 HN N15 0.000000",
    };
    EXPECT_EQ(lines(r.out), expected);
    // The plane is one outer product, so the Y vector times the X vector has to give it back, with
    // Y as the rows. Numpy does the multiplication because nimbrate refuses a call without -z.
    const auto py = runPython(dir, R"py(
import numpy as np
f = lambda n: np.fromfile(n, '<f4').astype(np.float64)
plane = f('plane.bin').reshape(12, 24)
print(np.linalg.norm(np.outer(f('y.bin'), f('x.bin')) - plane) < 1e-3 * np.linalg.norm(plane))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "True\n");
}

TEST(Deco, Refusals) {
    TempDir dir;
    vltest::writeBytes(dir.file("h1.hdr"), vltest::floatBytes(cubeHeader(1, 8, 1, 1)));
    // The sizes 4 by 3 match the 12 zeros in the script, so the calls that use this header fail
    // for the reason under test and not for a wrong amount of data.
    vltest::writeBytes(dir.file("h2.hdr"), vltest::floatBytes(cubeHeader(2, 4, 3, 1)));
    // The second size of a vector header is its component count. Setting it to 2 in h3 while h2
    // keeps 3 produces the mismatch. The commands are kept in braces, so their variables are
    // filled in only when catch runs them.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set d [zeros 12]
set h1 [load h1.hdr 512]
set h2 [load h2.hdr 512]
set h3 [load h2.hdr 512]
setParm $h3 NDSIZE 2 Y
foreach command {
    {decoNMR -rdata $d -fdata $h1} {decoNMR -rdata $d} {decoNMR -rdata $d -fdata $h2 -nc 0}
    {nimbrate -x $d $h2 -y $d $h3 -z $d $h2} {nimbrate -x $d -y $d $h2 -z $d $h2} {nimbrate -x $d $h2 -y $d bad -z $d $h2}
    {nimbrate -x $d $h2 -y $d $h2}
} {
    puts "[catch $command] [lindex $command 0]"
}
puts "<[decoNMR -help]> [nimbrate -help]"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    // Seven refusals and the line of help results. The count is asserted first because the lines
    // are then read by index.
    ASSERT_EQ(out.size(), 8u) << r.out << r.err;
    for (size_t i = 0; i < 7; i++) EXPECT_EQ(out[i].substr(0, 2), "1 ") << out[i];
    // With -help, decoNMR returns an empty result, but nimbrate keeps its usual three parts: an
    // empty matrix, an empty header and three zero sizes.
    EXPECT_EQ(out[7], "<> {} {} {0 0 0}");
    // The first seven messages follow the order of the refused commands; the -nc 0 call is the one
    // that fails in the decomposition's setup with -3. The last three come from the two help
    // texts.
    for (const char *message :
         {"DecoNMR Error: 2D or 3D data is required.", "decoNMR Error: Bad or Missing rdata/fdata.",
          "decoNMR Error -3 in Decomposition Init.", "Nimbrate Error: Mismatched Component counts.",
          "Nimbrate Error: Bad -x argument.", "Nimbrate Error: Bad -y data or header values.",
          "Nimbrate Error: Bad -z data or header values.", "3D Matrix Decomposition:\n", " {rdata fdata totalSize}\n",
          " -c cList     [1 ...]   Optional Components to Use.\n"})
        EXPECT_TRUE(contains(r.err, message)) << message << "\n" << r.err;
}

}  // namespace
