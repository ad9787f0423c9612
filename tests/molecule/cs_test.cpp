// Shift surfaces and shift tables: a surface directory written by hand (grids
// whose values are their cell numbers), random-coil and homology tables, the
// linking of rows and residues, predictions, statistics, writing and the
// phi/psi scan checked against cell counts worked out by hand.
#include "molecule/cs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "format/fdatap.h"
#include "pdbfixture.h"
#include "shellrun.h"
#include "surffixture.h"

namespace {

using namespace vl;
using moltest::kPeptide;
using moltest::kShifts;
using moltest::Molecule;

// Every test here starts from a freshly loaded set of surfaces and ends by freeing it. The set is
// process-wide: surfList and the lookups take no handle to it, so a test that loaded or freed
// surfaces itself would disturb the fixture.
class Surfaces : public testing::Test {
protected:
    void SetUp() override {
        moltest::writeSurfaceDir(dir_);
        surfNull();
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so
        // surfFree must cope with a load that did not succeed.
        ASSERT_EQ(surfRead(dir_.path().c_str(), "rc.tab", "homo.tab", 0), 0);
    }
    void TearDown() override { surfFree(); }

    // Hands back a filled table that the caller must release with csTabFree. The read is checked
    // with EXPECT because gtest's ASSERT macros return void and cannot stand in a function that
    // returns a value.
    ShiftTable readTable(const std::string &text) {
        ShiftTable t;
        csTabNull(&t);
        const std::string path = dir_.file("shifts.tab");
        vltest::writeText(path, text);
        EXPECT_EQ(readCS(path.c_str(), &t), 0);
        return t;
    }

    vltest::TempDir dir_;
};

TEST_F(Surfaces, LoadingOrderCellsAndTables) {
    // The order checked here matters beyond this test: later tests name surfaces by index, 2 for
    // CA.ALA and 4 for ALA.
    ASSERT_EQ(surfCount(), 6);
    const ShiftSurface *list = surfList();
    EXPECT_STREQ(list[0].name, "HA.prev");
    EXPECT_EQ(list[0].context, -1);
    EXPECT_STREQ(list[1].name, "HA.next");
    EXPECT_STREQ(list[2].name, "CA.ALA");
    EXPECT_STREQ(list[3].name, "CA.GLY");
    EXPECT_EQ(list[3].type, surfShift);
    EXPECT_STREQ(list[4].name, "ALA");
    EXPECT_EQ(list[4].type, surfConf);
    EXPECT_EQ(list[4].normCount, 100);
    EXPECT_STREQ(list[5].name, "zero");
    EXPECT_FLOAT_EQ(list[2].mean, 0.5f);  // the deviation grid was read last
    EXPECT_FLOAT_EQ(list[2].defaultDev, 0.8f);

    float value, density, deviation;
    const struct {
        float phi, psi;
        int cell;
    } cells[] = {{-180, -180, 0}, {-200, -180, 0}, {180, -180, 3}, {-90, 0, 9}, {179, 180, 15}, {0, -91, 2}};
    // The grid is 4 x 4 with cells of 90 degrees, numbered phi column + 4 * psi row: (-90, 0) is
    // column 1, row 2, so 1 + 4 * 2 = 9. Angles outside the range are clamped, not wrapped: -200
    // stays in column 0, whereas wrapping to 160 would give column 3. Likewise 180 belongs to the
    // last column.
    for (const auto &c : cells) {
        EXPECT_EQ(getSurfVal(&list[2], c.phi, c.psi, &value, &density, &deviation), c.cell) << c.phi << " " << c.psi;
        EXPECT_EQ(value, static_cast<float>(c.cell));
        EXPECT_EQ(density, 10.0f);
    }
    // A missing angle also returns 0, the same as a real hit in cell 0, so only the value
    // kSurfNoValue tells the two apart.
    EXPECT_EQ(getSurfVal(&list[2], 9999, 0, &value, &density, &deviation), 0);
    EXPECT_EQ(value, kSurfNoValue);

    float shift = 0;
    EXPECT_EQ(getRandCoilShift("A", "A", "None", "G", "None", "CA", 1, &shift), 1);
    EXPECT_NEAR(shift, 52.6, 1e-4);
    // The previous residue "<" selects a different entry from "A", 52.8 instead of 52.6. The table
    // test below relies on it for its first row.
    EXPECT_EQ(getRandCoilShift("A", "<", "None", "G", "None", "CA", 1, &shift), 1);
    EXPECT_NEAR(shift, 52.8, 1e-4);
    EXPECT_EQ(getRandCoilShift("S", "A", "None", "G", "None", "CA", 1, &shift), 0);
    EXPECT_GT(shift, 900.0f);
    EXPECT_EQ(getHomoVal("GLY", "GLY", &value), 1);
    EXPECT_EQ(value, 6.0f);
    EXPECT_EQ(getHomoVal("ALA", "TRP", &value), 0);
    EXPECT_EQ(value, kSurfNoValue);
}

TEST_F(Surfaces, ShiftTablesPredictFromTheSurfaces) {
    // The tally is compared again at the end. The molecule lives in an inner block so that its
    // destructor has run by then, and csTabFree accounts for the table.
    const long before = moltest::tallyInUse();
    ShiftTable t = readTable(kShifts);
    ASSERT_EQ(t.rowCount, 6);
    EXPECT_EQ(t.rows[0].obs, 53.0f);  // CS_OBS wins over SHIFT
    EXPECT_STREQ(t.rows[0].resName1, "A");
    EXPECT_EQ(t.rows[0].predAtom, 1);
    EXPECT_EQ(t.rows[5].predAtom, 1);
    EXPECT_EQ(t.firstRes, 1);
    EXPECT_EQ(t.lastRes, 3);
    // Partners point at each other inside the table's own row array, so they are valid only as
    // long as that array stays in place.
    EXPECT_EQ(t.rows[3].partner, &t.rows[4]);
    EXPECT_EQ(t.rows[4].partner, &t.rows[3]);
    EXPECT_NEAR(t.rows[0].randomCoil, 52.8, 1e-4);  // residue 0 is "<"
    EXPECT_NEAR(t.rows[2].randomCoil, 45.1, 1e-4);
    EXPECT_EQ(t.rows[0].surface, &surfList()[2]);
    EXPECT_EQ(t.rows[1].surface, &surfList()[0]);  // HA.prev before HA.next
    EXPECT_EQ(t.rows[5].surface, nullptr);
    EXPECT_EQ(t.seqInfo->count, 3);
    EXPECT_EQ(t.workLength, 6 * 7);

    {
        Molecule m;
        ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
        EXPECT_EQ(m->residues[0].surface, &surfList()[4]);  // ALA's conformation surface
        // The angles are computed before residue 2's psi is overwritten by hand; in the other
        // order the computed psi would replace the 100 that the expected cell depends on.
        updatePhiPsi(m.get(), 1, 3);
        EXPECT_EQ(mapCSResInfo(m.get(), &t, 0), 6);

        // Residue 2 at phi 60, psi 100: cell 2 + 4 * 3 = 14 of CA.GLY.
        findRes(m.get(), 2, "A", "PROT")->psi = 100;
        EXPECT_EQ(buildCS(m.get(), &t, 0, 0, 0), 2);
        EXPECT_NEAR(t.rows[0].pred, 52.8, 1e-4);  // no phi at residue 1: random coil alone
        // With no phi there is no cell to look up, and sigma equals CA.ALA's defaultDev of 0.8.
        EXPECT_EQ(t.rows[0].sigma, 0.8f);
        EXPECT_NEAR(t.rows[2].pred, 45.1 + 14, 1e-4);
        EXPECT_EQ(t.rows[2].sigma, 0.5f);
        EXPECT_EQ(t.rows[2].mapped, 1);
        EXPECT_EQ(t.rows[5].mapped, 0);

        float rms, chi2, wchi2;
        int count;
        // Two rows have predictions: 53 - 52.8 = 0.2 and 60 - 59.1 = 0.9. Chi2 is a sum, not a
        // mean: (0.2 / 0.8)^2 = 0.0625 plus (0.9 / 0.5)^2 = 3.24.
        EXPECT_EQ(getStatCS(t.rows, t.rowCount, &rms, &chi2, &wchi2, &count, 0), 6);
        EXPECT_EQ(count, 2);
        EXPECT_NEAR(rms, std::sqrt((0.2 * 0.2 + 0.9 * 0.9) / 2), 1e-4);
        EXPECT_NEAR(chi2, 0.0625 + 3.24, 1e-3);

        const std::string out = dir_.file("out.tab");
        writeCS(out.c_str(), &t, nullptr, 0, 1);
        const auto lines = shelltest::lines(vltest::readText(out));
        ASSERT_GE(lines.size(), 18u);
        EXPECT_EQ(lines[0], "REMARK VANTIX Chemical Shift Simulation.");
        EXPECT_EQ(lines[2], "DATA N     2");
        EXPECT_EQ(lines[3], "DATA RMS   0.652");
        EXPECT_EQ(lines[7], "DATA FIRST_RESID 1");
        EXPECT_EQ(lines[9], "DATA SEQUENCE AGS");
        EXPECT_EQ(lines[11], "VARS    RESID RESNAME ATOMNAME CS_OBS SHIFT RC_SHIFT CS_DIFF SIGMA W");
        EXPECT_EQ(lines[14], "    1  ALA   CA    53.000    52.800    52.800     0.200     0.800 1.00");
        // Row 5 has no surface and is still written, with 9999.000 in the columns that have no
        // value.
        EXPECT_EQ(lines[19], "    3  SER   CB    60.000  9999.000  9999.000  9999.000  9999.000 1.00");

        EXPECT_EQ(selectCS(t.rows, t.rowCount, 2, 2), 3);
        const int skip[] = {2};
        EXPECT_EQ(skipCS(t.rows, t.rowCount, skip, 1, 3), 0);
        // The last argument is the count to start from: an empty skip list returns it unchanged,
        // while skipping residue 2 after selecting only that residue takes 3 down to 0.
        EXPECT_EQ(skipCS(t.rows, t.rowCount, nullptr, 0, 7), 7);
    }
    csTabFree(&t);
    EXPECT_EQ(moltest::tallyInUse(), before);
}

TEST_F(Surfaces, ClippedStatistics) {
    ShiftRow row;
    resetCS(&row, 1);
    row.active = 1;
    row.obs = 20;
    row.pred = 10;
    row.sigma = 0.5f;
    float rms, chi2, wchi2;
    int count;
    // The limit is in units of sigma. The difference of 10 is 20 sigma, cut to 2, so chi2 is 2^2 =
    // 4 and rms is 2 * 0.5 = 1. A limit of 0 turns clipping off, giving 20^2 = 400 below.
    getStatCS(&row, 1, &rms, &chi2, &wchi2, &count, 2);
    EXPECT_FLOAT_EQ(rms, 1.0f);
    EXPECT_FLOAT_EQ(chi2, 4.0f);
    getStatCS(&row, 1, &rms, &chi2, &wchi2, &count, 0);
    EXPECT_FLOAT_EQ(chi2, 400.0f);
}

TEST_F(Surfaces, ConformationScores) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    PdbResidue *ala = findRes(m.get(), 1, "A", "PROT");
    ASSERT_NE(ala->surface, nullptr);
    ala->phi = -180;
    ala->psi = -180;  // cell 0 holds 0
    updatePDBSurf(m.get(), 1, 1);
    EXPECT_EQ(ala->score, 0.0f);
    // Phi 0 with psi still -180 is column 2, row 0: cell 2.
    ala->phi = 0;
    updatePDBSurf(m.get(), 1, 1);
    EXPECT_FLOAT_EQ(ala->score, 2.0f);  // 100 / 50
}

TEST_F(Surfaces, AlignmentScoresOnTheSurfacesAndTheHomologyTable) {
    Molecule m1, m2;
    ASSERT_EQ(m1.read(moltest::joinLines(kPeptide)), 0);
    ASSERT_EQ(m2.read(moltest::joinLines(kPeptide)), 0);
    PdbResidue *b = findRes(m2.get(), 1, "A", "PROT");
    float mean, lastScore, least;
    int count;
    // ALA's conformation surface holds 50 (its maximum) but 0 in cell 0.
    b->phi = b->psi = 0;
    getStatSurf(m1.get(), m2.get(), 1, 3, "A", "PROT", 1, 0, "A", "PROT", 0, &mean, &lastScore, &least, &count);
    // Only one of the three residue pairs counts, ALA being the one with a conformation surface,
    // so the mean is also that residue's score.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(least, 50.0f);
    b->phi = b->psi = -180;
    getStatSurf(m1.get(), m2.get(), 1, 3, "A", "PROT", 1, 0, "A", "PROT", 0, &mean, &lastScore, &least, &count);
    // Cell 0 holds 0, yet the score stays finite at ln 50, about 3.91.
    EXPECT_NEAR(mean, std::log(50.0), 1e-5);
    EXPECT_EQ(findRes(m1.get(), 1, "A", "PROT")->score, mean);

    float rms, lastValue;
    getStatHomo(m1.get(), m2.get(), 1, 2, "A", "PROT", 1, 0, "A", "PROT", 0, &rms, &lastValue, &count);
    EXPECT_EQ(count, 2);  // ALA/ALA 4, GLY/GLY 6
    EXPECT_EQ(lastValue, 6.0f);
    EXPECT_NEAR(rms, std::sqrt((16.0 + 36.0) / 2), 1e-5);
    // The homology score is read back from the second molecule, the surface score above from the
    // first.
    EXPECT_EQ(findRes(m2.get(), 2, "A", "PROT")->score, 6.0f);
}

TEST_F(Surfaces, ScanFindsTheCellThatExplainsTheShift) {
    ShiftTable t = readTable(kShifts);
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    // Links the table's rows to the molecule's residues before the scan uses both.
    mapCSResInfo(m.get(), &t, 0);
    float phi, psi, rms, percent;
    // Residue 2: CA observed 60, random coil 45.1, so 14.9 is wanted: cell 15
    // (phi and psi both from 90 to 180) misses by 0.1 = 0.2 sigma; scanned
    // first at phi 180, psi 90. Good points (|z| < 2): cell 15, and cell 14
    // (0.9 off: 1.8 sigma) with phi from 0 to 89: 91 x 91 + 90 x 91.
    const std::string name = dir_.file("scan%03d.dat");
    EXPECT_EQ(scanPDBShifts(m.get(), &t, 2, &phi, &psi, &rms, 0, &percent, name.c_str(), 0), 1);
    EXPECT_EQ(phi, 180.0f);
    EXPECT_EQ(psi, 90.0f);
    EXPECT_NEAR(rms, 0.2, 1e-4);
    // The scan visits 361 x 361 points, one per degree with both ends included. The good ones
    // number 91 * 181 = 16471 of 130321, about 12.64 percent.
    EXPECT_NEAR(percent, 91.0 * 181.0 * 100.0 / (361.0 * 361.0), 1e-4);
    // The residue number fills the template, giving scan002.dat: a 2048-byte header, then one
    // 4-byte value per point.
    EXPECT_EQ(std::filesystem::file_size(dir_.file("scan002.dat")), 2048u + 361u * 361u * 4u);

    testing::internal::CaptureStderr();
    // The template may hold only a number conversion; %s is rejected with a message.
    scanPDBShifts(m.get(), &t, 2, &phi, &psi, &rms, 0, &percent, "bad%s.dat", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "NMR I/O Error: Bad Conversion in File Name Template bad%s.dat\n");
    testing::internal::CaptureStderr();
    scanPDBShifts(m.get(), &t, 2, &phi, &psi, &rms, 0, &percent, "no-number.dat", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CS Scan Error: bad score map name no-number.dat\n");
    // Residue 7 is in neither the peptide nor the table, so the scan reports 0.
    EXPECT_EQ(scanPDBShifts(m.get(), &t, 7, &phi, &psi, &rms, 0, &percent, nullptr, 0), 0);
    csTabFree(&t);
}

}  // namespace
