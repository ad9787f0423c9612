// Coupling tables through brannel: dynRead -dc and -dcList, dynWrite -dc,
// dynSetTensor.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dcfixture.h"
#include "enginefixture.h"

using shelltest::runScript;
using structtest::writeFile;

namespace {

// A file that cannot be opened gives an empty string here, so a table that brannel failed to write
// shows up as a failed text expectation in the calling test.
std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Four amide groups and a coupling table of one coupling each.
void writeAmides(const vltest::TempDir &dir) {
    writeFile(dir, "m.pdb", dctest::amidePdb(dctest::directions(4)));
    // The second value, -7.25, is the one the written table is checked for, in the row of residue
    // 2.
    writeFile(dir, "dc.tab", dctest::dcTable({3.5, -7.25, 12.0, 950.0}));
}

// Counts words separated by white space, which for a plain Tcl list of handles is its length.
int words(const std::string &text) {
    std::istringstream in(text);
    int n = 0;
    for (std::string w; in >> w;) n++;
    return n;
}

TEST(DynDipolar, ReadMapAndWriteACouplingTable) {
    vltest::TempDir dir;
    writeAmides(dir);
    // Standard output must hold just the three puts lines in this order, because they are read
    // back by position; the -verb reports are looked for on standard error.
    const auto r = runScript(dir,
                             "set m [dynRead -in m.pdb]\n"
                             "set d [dynRead -dc -in dc.tab -src $m -verb -prefix {DC: }]\n"
                             "dynWrite -dc $d -out out.tab -verb 1\n"
                             "puts [dynRead -dcList -in {dc.tab dc.tab dc.tab}]\n"
                             "puts [dynRead -dcList -in dc.tab]\n"
                             "puts \"<[dynRead -dc]>\"\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The text given with -prefix opens the report line, trailing space included.
    EXPECT_TRUE(vltest::has(r.err, "DC: dc.tab, 4 Couplings, Residues 1 to 4.")) << r.err;
    std::istringstream lines(r.out);
    std::string list3, list1, none;
    std::getline(lines, list3);
    std::getline(lines, list1);
    std::getline(lines, none);
    // The result has one word more than the number of tables: three names give 4 words, one name
    // gives 2.
    EXPECT_EQ(words(list3), 4) << list3;
    EXPECT_EQ(words(list1), 2) << list1;
    // Without -in the read returns an empty result and raises no error; the angle brackets make
    // the empty string visible.
    EXPECT_EQ(none, "<>");

    const std::string text = readFile(dir.file("out.tab"));
    EXPECT_TRUE(vltest::has(text, "DATA TENSOR_MODE SVD (Order Matrix Method)"));
    // Not yet evaluated: every D is 9999, so no coupling has both values.
    EXPECT_TRUE(vltest::has(text, "DATA N         0\n"));
    // The cast rounds the constant to float before it is formatted, so that its digits agree with
    // a value held in single precision.
    char line[200];
    snprintf(line, sizeof line, "    2  ALA    H    2  ALA    N % 9.2f % 9.4f % 9.4f % 9.4f 1.000 1.000\n",
             static_cast<float>(dctest::kAmideDI), -7.25, 9999.0, 9999.0);
    EXPECT_TRUE(vltest::has(text, line)) << text;
}

TEST(DynDipolar, ListOfMoreThanThirtyTwoTablesReadsNothing) {
    vltest::TempDir dir;
    writeFile(dir, "dc.tab", dctest::dcTable({1.0}));
    std::string names;
    // The same file is named 33 times, so one table on disk is enough and only the length of the
    // list is put to the test.
    for (int i = 0; i < 33; i++) names += "dc.tab ";
    const auto r = runScript(dir, "puts [catch {dynRead -dcList -in {" + names + "}}]\nexit\n");
    EXPECT_TRUE(vltest::has(r.out, "1")) << r.out;
    EXPECT_TRUE(vltest::has(r.err, "DC Table List")) << r.err;
}

// Tables d and e come from the same file and molecule; e is left alone and serves as the control
// for the change made to d.
TEST(DynDipolar, SetTensorChangesTheTableTensorOnly) {
    vltest::TempDir dir;
    writeAmides(dir);
    const auto r = runScript(dir,
                             "set m [dynRead -in m.pdb]\n"
                             "set d [dynRead -dc -in dc.tab -src $m]\n"
                             "set e [dynRead -dc -in dc.tab -src $m]\n"
                             "puts <[dynSetTensor -dc $d -fixed -rx 15 -ry -20 -rz 100]>\n"
                             // Handles that name no table, a molecule among them: nothing happens.
                             "puts <[dynSetTensor -dc $m -fixed]><[dynSetTensor -dc 0x1234 -fixed]><[dynSetTensor "
                             "-fixed]>\n"
                             "dynWrite -dc $d -out d.tab\n"
                             "dynWrite -dc $e -out e.tab\n"
                             "dynSetTensor -help\n"
                             // A -pcs handle that names no shift table does nothing.
                             "puts [catch {dynSetTensor -pcs $d -tensor 1 -fixed}]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The four empty results are the valid call and the three without a usable table; the 0 is
    // catch reporting that the -pcs call raised no error.
    EXPECT_EQ(r.out, "<>\n<><><>\n0\n");
    const std::string changed = readFile(dir.file("d.tab")), other = readFile(dir.file("e.tab"));
    EXPECT_TRUE(vltest::has(changed, "DATA TENSOR_MODE FIXED (Fixed Da and Dr, Fixed Rotations)")) << changed;
    // The angles from -rx, -ry and -rz come back in the order x, y, z with two decimals.
    EXPECT_TRUE(vltest::has(changed, "DATA ROT_XYZ    15.00   -20.00   100.00\n")) << changed;
    EXPECT_TRUE(vltest::has(other, "DATA TENSOR_MODE SVD (Order Matrix Method)")) << other;
    EXPECT_TRUE(vltest::has(r.err, "dynSetTensor: Set Tensor Reference Info:\nAlignment Tensor Specification Methods:"))
        << r.err;
}

}  // namespace
