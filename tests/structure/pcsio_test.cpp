// Pseudo-contact-shift tables through brannel: reading the centres of the
// header, showing them, setting one centre's tensor, and the report table
// with its statistics, read back equal.
#include <gtest/gtest.h>

#include "pcsfixture.h"

using shelltest::runScript;
using structtest::writeFile;

namespace {

// Two centres: the first in lower case without segment or scale (the metal
// of the molecule), the second with both (absent from the molecule).
const char *const kTable =
    "REMARK two centres\n"
    "DATA SEQUENCE AAA\n"
    "data paramagnetic 100 CU CU\n"
    "DATA PARAMAGNETIC 901 ZN ZN PROT 2.5\n"
    "VARS RESID RESNAME ATOMNAME CS_OBS SIGMA W GAMMA\n"
    "FORMAT %4d %4s %4s %8.3f %8.3f %5.2f %8.3f\n"
    "   1 ALA H   1.250 0.100 1.00 1.000\n"
    "   2 ALA H  -0.750 0.200 0.50 -2.700\n"
    "   3 ALA H   0.125 0.000 2.00 1.000\n";

// Reads the file as one string with its line breaks kept, so two written tables can be compared
// byte for byte. A file that cannot be opened gives an empty string rather than an error, which is
// why a.tab is checked for content as well as for equality.
std::string readFile(const vltest::TempDir &dir, const std::string &name) {
    std::ifstream in(dir.file(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Follows one table through read, write, read and write again. The second generation must equal
// the first, which shows that the written form loses nothing the reader needs.
TEST(PcsTables, CentresAreReadShownAndWrittenBackUnchanged) {
    vltest::TempDir dir;
    // Three protons, at 6, 8.667 and 11.333 Angstrom from the metal, become residues 1 to 3 and
    // match the three rows of kTable. The metal is residue 100, and no atom has residue number
    // 901.
    writeFile(dir, "m.pdb", pcstest::pdb(pcstest::protons(3)));
    writeFile(dir, "p.tab", kTable);
    // The same -rem text goes into all three outputs, since a differing remark would break the
    // equality checks. The table is also read once with -cs to show that this route ends in the
    // same -pcs output.
    const auto r = runScript(dir,
                             "dynInit -fast\n"
                             "set m [dynRead -in m.pdb]\n"
                             "set p [dynRead -pcs -in p.tab -src $m]\n"
                             "puts [dynGetInfo -pcs $p]\n"
                             "dynWrite -pcs $p -out a.tab -rem again -verb\n"
                             "set q [dynRead -pcs -in a.tab -src $m]\n"
                             "puts [dynGetInfo -pcs $q]\n"
                             "dynWrite -pcs $q -out b.tab -rem again -verb\n"
                             "set c [dynRead -cs -in p.tab -src $m]\n"
                             "dynWrite -pcs $c -out c.tab -rem again -verb\n"
                             "puts [dynGetInfo -pcs 12345]\n");
    EXPECT_RAN(r);
    // The blank after the second CU stands before an empty segment name. The last, empty entry is
    // the answer for 12345, which is not a table handle.
    const std::vector<std::string> expected = {"2 {100 CU CU } {901 ZN ZN PROT}", "2 {100 CU CU } {901 ZN ZN PROT}",
                                               ""};
    EXPECT_EQ(shelltest::lines(r.out), expected);
    // Only the absent metal is reported, once per read.
    EXPECT_TRUE(shelltest::contains(r.err,
                                    "VANTIX Warning: No Atom Map for PCS 2 (PDB ResID 901):\n"
                                    "   ResID:  901 ResName:   ZN AtomName:   ZN Seg: PROT Chain:     \n"));
    EXPECT_FALSE(shelltest::contains(r.err, "No Atom Map for PCS 1"));

    const std::string a = readFile(dir, "a.tab");
    // The lower-case header line comes back in upper case, with None for its absent segment and 1
    // for its absent scale. Reading None again must give an empty segment, as the second line of
    // the expected output shows.
    EXPECT_TRUE(shelltest::contains(a,
                                    "DATA PARAMAGNETIC 100 CU   CU   None 1.000000e+00\n"
                                    "DATA PARAMAGNETIC 901 ZN   ZN   PROT 2.500000e+00\n"));
    EXPECT_TRUE(shelltest::contains(a, "DATA SEQUENCE AAA"));
    EXPECT_EQ(readFile(dir, "b.tab"), a);
    EXPECT_EQ(readFile(dir, "c.tab"), a);
}

// Observed and predicted shifts read from the table: SIGMA 0 and 9999 count
// as 1, rows lacking either shift stay out of the statistics and show 9999
// as their difference.
TEST(PcsTables, ReportStatisticsAndColumns) {
    vltest::TempDir dir;
    writeFile(dir, "p.tab",
              "DATA PARAMAGNETIC 100 CU CU\n"
              "VARS RESID RESNAME ATOMNAME CS_OBS CS_PRED SIGMA\n"
              "FORMAT %4d %4s %4s %8.3f %8.3f %8.3f\n"
              "   1 ALA H 1.0 0.5 0.0\n"
              "   2 ALA H 2.0 2.6 9999\n"
              "   3 ALA H 3.0 2.0 2.0\n"
              "   4 ALA H 9999 1.5 1.0\n"
              "   5 ALA H 5.0 9999 1.0\n");
    // No molecule is read here: the statistics need only the two shift columns.
    const auto r = runScript(dir,
                             "set p [dynRead -pcs -in p.tab]\n"
                             "dynWrite -pcs $p -verb\n"
                             "dynWrite -pcs $p -out short.tab\n");
    EXPECT_RAN(r);
    const std::vector<std::string> lines = shelltest::lines(r.out);
    // Rows 1 to 3 count, with differences 0.5, -0.6 and 1.0. RMS ignores SIGMA: sqrt((0.25 + 0.36
    // + 1) / 3) = 0.733. Chi2 divides by SIGMA squared: 0.25 + 0.36 + 1/4 = 0.860.
    const std::vector<std::string> head = {"REMARK VANTIX Pseudo-Contact Shift Simulation.",
                                           "",
                                           "DATA N     3",
                                           "DATA RMS   0.733",
                                           "DATA Chi2  0.860",
                                           "",
                                           "DATA PARAMAGNETIC 100 CU   CU   None 1.000000e+00",
                                           "",
                                           "DATA TENSOR_MODE SVD",
                                           ""};
    // Must stop the test on failure, because the next statement takes head.size() lines from the
    // output and would run past its end.
    ASSERT_GE(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
    EXPECT_TRUE(shelltest::contains(r.out,
                                    "VARS    RESID RESNAME ATOMNAME CS_OBS SHIFT CS_DIFF SIGMA W GAMMA\n"
                                    "FORMAT  %4d %4s %4s %9.3f %9.3f %9.3f %9.3f %.2f %e\n\n"));
    // SIGMA is printed as it was read, 0 and 9999, although both count as 1 in Chi2. The
    // difference is observed minus predicted, and the absent W and GAMMA columns are filled with
    // 1.
    EXPECT_TRUE(shelltest::contains(r.out,
                                    "    1  ALA    H     1.000     0.500     0.500     0.000 1.00 1.000000e+00\n"
                                    "    2  ALA    H     2.000     2.600    -0.600  9999.000 1.00"));
    EXPECT_TRUE(shelltest::contains(r.out, "    4  ALA    H  9999.000     1.500  9999.000     1.000 1.00"));
    EXPECT_TRUE(shelltest::contains(r.out, "    5  ALA    H     5.000  9999.000  9999.000     1.000 1.00"));
    const std::string shortText = readFile(dir, "short.tab");
    // Without -verb the observed shift and the difference are left out, and SHIFT holds the
    // predicted value.
    EXPECT_TRUE(shelltest::contains(shortText,
                                    "VARS    RESID RESNAME ATOMNAME SHIFT SIGMA W GAMMA\n"
                                    "FORMAT  %4d %4s %4s %9.3f %9.3f %.2f %e\n\n"
                                    "    1  ALA    H    0.500     0.000 1.00 1.000000e+00\n"));
}

TEST(PcsTables, SetTensorChangesOneCentre) {
    vltest::TempDir dir;
    writeFile(dir, "p.tab", kTable);
    // The table has two centres, so tensor 3 and the handle 12345 name nothing. The script has to
    // carry on past both for the final write to appear.
    const auto r = runScript(dir,
                             "set p [dynRead -pcs -in p.tab]\n"
                             "dynSetTensor -pcs $p -tensor 2 -fixed -da 3e3 -dr 1e3\n"
                             "dynSetTensor -pcs $p -tensor 3 -fixed -da 7\n"
                             "dynSetTensor -pcs 12345 -tensor 1 -fixed -da 7\n"
                             "dynWrite -pcs $p\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(shelltest::contains(r.out, "DATA TENSOR_MODE SVD FIXED\n"));
    // Centre 1 still shows the values it has when none are set, so neither the change to centre 2
    // nor the unmatched 7 reached it.
    EXPECT_TRUE(shelltest::contains(r.out,
                                    "DATA PCS_DADR 1  1.0000e-04  1.0000e-05\n"
                                    "DATA PCS_DADR 2  3.0000e+03  1.0000e+03\n"));
}

}  // namespace
