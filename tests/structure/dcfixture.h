// Synthetic coupling data for the tensor tests: amide bonds spread over the
// sphere, couplings from a known tensor by the closed form in its principal
// frame, and a fixture that reads them into a table bound to the molecule.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "pdbfixture.h"
#include "structure/dipolar.h"
#include "testutil.h"

namespace dctest {

using M3 = std::array<double, 9>;

// Rz(phi)·Ry(theta)·Rx(psi) written out, degrees.
inline M3 rotation(double psi, double theta, double phi) {
    const double d = M_PI / 180.0, sx = std::sin(psi * d), cx = std::cos(psi * d), sy = std::sin(theta * d),
                 cy = std::cos(theta * d), sz = std::sin(phi * d), cz = std::cos(phi * d);
    return {cy * cz,
            sx * sy * cz - cx * sz,
            cx * sy * cz + sx * sz,
            cy * sz,
            sx * sy * sz + cx * cz,
            cx * sy * sz - sx * cz,
            -sy,
            sx * cy,
            cx * cy};
}

// The amide DI for the standard 1.041 Angstrom bond, from the constants.
const double kAmideDI = 3.356809e-12 * 2.675198e8 * -2.7116e7 / (1.041 * 1.041 * 1.041);

struct Tensor {
    double da, dr, psi, theta, phi;
};

// D = |DI|·(Da(3z²-1) + 1.5·Dr(x²-y²)) with (x, y, z) the bond in the tensor frame.
inline double closedForm(const Tensor &t, const double *v) {
    const M3 r = rotation(t.psi, t.theta, t.phi);
    double p[3];
    for (int i = 0; i < 3; i++) p[i] = r[3 * i] * v[0] + r[3 * i + 1] * v[1] + r[3 * i + 2] * v[2];
    return std::fabs(kAmideDI) * (t.da * (3 * p[2] * p[2] - 1) + 1.5 * t.dr * (p[0] * p[0] - p[1] * p[1]));
}

// Bond directions spread over the sphere (a golden-angle spiral).
inline std::vector<std::array<double, 3>> directions(int n) {
    std::vector<std::array<double, 3>> v;
    for (int k = 0; k < n; k++) {
        const double z = 1.0 - (2.0 * k + 1.0) / n, r = std::sqrt(1 - z * z), a = k * 2.39996323;
        v.push_back({r * std::cos(a), r * std::sin(a), z});
    }
    return v;
}

inline std::string pdbLine(int serial, const char *atom, int res, double x, double y, double z, const char *element) {
    char line[100];
    snprintf(line, sizeof line, "ATOM  %5d  %-3s ALA A%4d    %8.3f%8.3f%8.3f  1.00 10.00      PROT %-2s", serial, atom,
             res, x, y, z, element);
    return line;
}

// One N-H pair per residue, H placed 20 Angstrom along the bond direction so
// that the three decimals of the file do not blur the direction; the amide DI
// comes from the standard bond length, not from this distance.
inline std::string amidePdb(const std::vector<std::array<double, 3>> &dirs) {
    std::string text;
    int serial = 1;
    for (size_t k = 0; k < dirs.size(); k++) {
        const double nx = 30.0 * k, ny = 0.5 * k, nz = -1.0 * k;
        text += pdbLine(serial++, "N", k + 1, nx, ny, nz, "N") + "\n";
        text +=
            pdbLine(serial++, "H", k + 1, nx - 20.0 * dirs[k][0], ny - 20.0 * dirs[k][1], nz - 20.0 * dirs[k][2], "H") +
            "\n";
    }
    return text;
}

// A coupling table file with one H/N row per residue.
inline std::string dcTable(const std::vector<double> &d) {
    std::string text =
        "VARS   RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D DD W\n"
        "FORMAT %4d %4s %4s %4d %4s %4s %9.3f %.3f %.3f\n\n";
    char line[200];
    for (size_t k = 0; k < d.size(); k++) {
        snprintf(line, sizeof line, "%4zu ALA H %4zu ALA N %9.4f 1.000 1.000\n", k + 1, k + 1, d[k]);
        text += line;
    }
    return text;
}

class DcFit : public testing::Test {
protected:
    void SetUp() override { vl::dTabNull(&table); }
    void TearDown() override { vl::dTabFree(&table); }

    // Makes the molecule and table, binds and fits; the coupling count.
    int fit(const Tensor &t, int n, double noise) {
        const auto dirs = directions(n);
        std::vector<double> d;
        for (int k = 0; k < n; k++) {
            // Deterministic noise of zero mean and amplitude `noise`.
            const double e = noise * std::sin(12.9898 * (k + 1)) * std::sqrt(2.0);
            d.push_back(closedForm(t, dirs[k].data()) + e);
        }
        expected = d;
        EXPECT_EQ(mol.read(amidePdb(dirs)), 0);
        const std::string path = mol.dir().file("dc.tab");
        vltest::writeText(path, dcTable(d));
        EXPECT_EQ(vl::readDC(path.c_str(), &table, 0), 0);
        EXPECT_EQ(vl::mapDCInfo(mol.get(), &table, 0, 1), n);
        EXPECT_EQ(vl::buildDC(mol.get(), &table, 0, 0, nullptr, 0, 1), n);
        return vl::fitDSVD(1, &table);
    }

    // Binds the table for a fit without evaluating it.
    void prepare(const Tensor &t, int n, double noise) {
        fit(t, n, noise);
        vl::dTensorNull(&table.tensor, 0);
        for (vl::DcRow &r : table.rows) r.d = vl::kDcNone;
    }

    moltest::Molecule mol;
    vl::DcTable table;
    std::vector<double> expected;
};

}  // namespace dctest
