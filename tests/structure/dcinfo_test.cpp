// Coupling-table rows from scripts: dynGetInfo -dc lists them (all fields,
// only the residual, or only the count, filtered by residue range, chain
// and segment) and dynSetInfo changes the rows whose atom names match.
#include <gtest/gtest.h>

#include <string>

#include "dcfixture.h"
#include "enginefixture.h"

using shelltest::lines;
using shelltest::numbers;
using shelltest::runScript;
using structtest::writeFile;

namespace {

const char *kTable =
    "VARS RESID_I RESNAME_I ATOMNAME_I CHAINNAME_I RESID_J RESNAME_J ATOMNAME_J CHAINNAME_J D W DD FC\n"
    "FORMAT %d %s %s %s %d %s %s %s %f %f %f %f\n"
    "1 ALA H B 1 ALA N B 5.0 1.0 1.0 1.0\n"
    "2 ALA N A 2 ALA H A -3.0 0.5 2.0 1.0\n"
    "3 ALA CA A 3 ALA C A 1.5 1.0 1.0 3.0\n";

class DcInfo : public testing::Test {
protected:
    void SetUp() override {
        std::vector<structtest::Atom> atoms;
        for (int i = 1; i <= 3; i++) {
            const double x = 4.0 * i;
            atoms.push_back({"N", "ALA", i, x, 0.0, 0.0});
            atoms.push_back({"H", "ALA", i, x - 0.6, 0.8, 0.0});
            atoms.push_back({"CA", "ALA", i, x + 1.0, 0.5, 0.2});
            atoms.push_back({"C", "ALA", i, x + 1.3, 0.9, 1.6});
        }
        writeFile(dir_, "p.pdb", structtest::pdbText(atoms));
        writeFile(dir_, "dc.tab", kTable);
    }
    vltest::RunResult run(const std::string &body) {
        return runScript(dir_, "set t [dynRead -dc -in dc.tab]\n" + body);
    }
    vltest::TempDir dir_;
};

TEST_F(DcInfo, RowsAsListElementsFilteredByRangeChainAndSegment) {
    const auto r =
        run("puts [dynGetInfo -dc $t -brief]\n"
            "puts [llength [dynGetInfo -dc $t]]\n"
            "puts [lindex [dynGetInfo -dc $t] 1]\n"
            "puts [llength [dynGetInfo -dc $t -r1 2 -rN 3]]\n"
            "puts [llength [dynGetInfo -dc $t -rN 2 -r1 3]]\n"
            "puts [llength [dynGetInfo -dc $t -chain B]]\n"
            "puts [llength [dynGetInfo -dc $t -chain b -seg X]]\n"
            "puts [dynGetInfo -dc $t -res 2 -dcDiff]\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 8u) << r.out;
    EXPECT_EQ(out[0], "3");
    EXPECT_EQ(out[1], "3");
    // Residue, names, chain and segment of each end; D_OBS, D (none yet), DI,
    // W, DD and FC as read. A segment the table does not name shows None.
    char expected[256];
    snprintf(expected, sizeof expected,
             "2 ALA N A None 2 ALA H A None -3.000000 9999.000000 %f 0.500000 2.000000 1.000000",
             static_cast<float>(dctest::kAmideDI));
    EXPECT_EQ(out[2], expected);
    EXPECT_EQ(out[3], "2");
    EXPECT_EQ(out[4], "2");  // the range is put in order
    EXPECT_EQ(out[5], "1");
    EXPECT_EQ(out[6], "1");  // chains compare without case; rows name no segment
    EXPECT_EQ(out[7], "-10002.000000");
}

TEST_F(DcInfo, SetInfoChangesTheRowsWhoseAtomNamesMatch) {
    const auto r =
        run("set m [dynRead -in p.pdb]\n"
            "puts [dynSetInfo -dc $t -w 2]\n"
            "puts [dynSetInfo -dc $t -atomNameI h -atomNameJ N -dd 0.25 -fc 4]\n"
            "puts [dynSetInfo -dc $t -atomName C* -atomNameJ c -di -1000]\n"
            "puts [dynSetInfo -dc $t -atomNameI O]\n"
            "puts [dynSetInfo -w 7]\n"
            "foreach row [dynGetInfo -dc $t] {puts [lrange $row 12 15]}\n"
            "puts [lindex [dynEval -src $m -dc $t -r1 3 -rN 3 -saupe 1e-3 0 0 0 0] 2]\n"
            "puts [lindex [dynGetInfo -dc $t -res 3] 0 11]\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 10u) << r.out;
    EXPECT_EQ(out[0], "3");
    EXPECT_EQ(out[1], "2");  // H-N and N-H both match the pair of patterns
    EXPECT_EQ(out[2], "1");
    EXPECT_EQ(out[3], "0");
    EXPECT_EQ(out[4], "");
    char first[128];
    snprintf(first, sizeof first, "%f 2.000000 0.250000 4.000000", static_cast<float>(dctest::kAmideDI));
    EXPECT_EQ(out[5], first);
    EXPECT_EQ(numbers(out[6]).at(1), 2);
    EXPECT_EQ(out[7], "-1000.000000 2.000000 1.000000 3.000000");
    // The DI set by hand stays: the coupling of the CA-C row comes from it,
    // not from the distance of its atoms: |DI| S1 (3 cos^2 - 1) / 2.
    EXPECT_EQ(out[8], "1");
    const double z2 = 1.4 * 1.4 / (0.3 * 0.3 + 0.4 * 0.4 + 1.4 * 1.4);
    EXPECT_NEAR(numbers(out[9]).at(0), 1000 * 1e-3 * (3 * z2 - 1) / 2, 1e-4);
}

}  // namespace
