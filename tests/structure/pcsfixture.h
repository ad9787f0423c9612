// Synthetic pseudo-contact-shift data: protons spread around a metal atom,
// shifts made by the closed form of a known tensor in its principal frame,
// and the PDB text and shift table that carry them.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dcfixture.h"
#include "enginefixture.h"

namespace pcstest {

constexpr double kShiftFactor = 1.0 / (12.0 * M_PI);
constexpr double kMethylShare = 0.309107;

// The metal sits at this position as atom CU of residue 100.
constexpr std::array<double, 3> kMetal = {3.25, -1.75, 2.5};

// A tensor in its principal frame, turned by the angles (degrees).
struct Tensor {
    double da, dr, psi, theta, phi;
};

// The five order-matrix values of the tensor in the molecule frame:
// S = R' diag(-Da + 1.5 Dr, -Da - 1.5 Dr, 2 Da) R.
inline std::array<double, 5> saupeOf(const Tensor &t) {
    const dctest::M3 r = dctest::rotation(t.psi, t.theta, t.phi);
    const double p[3] = {-t.da + 1.5 * t.dr, -t.da - 1.5 * t.dr, 2 * t.da};
    double s[9] = {};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++) s[3 * i + j] += r[3 * k + i] * p[k] * r[3 * k + j];
    return {s[8], s[0] - s[4], s[1], s[2], s[5]};
}

// The shift of a nucleus at p from a metal at c: |gamma scale|/(12 pi r^3) ·
// (Da(3z² - 1) + 1.5 Dr(x² - y²)), (x, y, z) the unit vector in the tensor
// frame.
inline double closedForm(const Tensor &t, const std::array<double, 3> &p, const std::array<double, 3> &c,
                         double gamma = 1.0, double scale = 1.0) {
    const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const dctest::M3 m = dctest::rotation(t.psi, t.theta, t.phi);
    double u[3];
    for (int i = 0; i < 3; i++) u[i] = (m[3 * i] * d[0] + m[3 * i + 1] * d[1] + m[3 * i + 2] * d[2]) / r;
    return std::fabs(gamma * scale) * kShiftFactor / (r * r * r) *
           (t.da * (3 * u[2] * u[2] - 1) + 1.5 * t.dr * (u[0] * u[0] - u[1] * u[1]));
}

// Coordinates as the PDB file keeps them (three decimals).
inline std::array<double, 3> rounded(const std::array<double, 3> &p) {
    std::array<double, 3> q;
    for (int i = 0; i < 3; i++) q[i] = std::round(p[i] * 1000.0) / 1000.0;
    return q;
}

// Amide protons of residues 1..n around the metal, at distances from 6 to
// 14 Angstrom along directions spread over the sphere.
inline std::vector<std::array<double, 3>> protons(int n) {
    std::vector<std::array<double, 3>> out;
    const auto dirs = dctest::directions(n);
    for (int k = 0; k < n; k++) {
        const double r = 6.0 + 8.0 * ((k * 7) % n) / n;
        out.push_back(rounded({kMetal[0] + r * dirs[k][0], kMetal[1] + r * dirs[k][1], kMetal[2] + r * dirs[k][2]}));
    }
    return out;
}

// The molecule: one ALA per proton (atom H), the metal, and optionally extra
// atoms (such as a methyl group) before the metal.
inline std::string pdb(const std::vector<std::array<double, 3>> &h, const std::vector<structtest::Atom> &extra = {}) {
    std::vector<structtest::Atom> atoms;
    for (size_t k = 0; k < h.size(); k++)
        atoms.push_back({"H", "ALA", static_cast<int>(k) + 1, h[k][0], h[k][1], h[k][2]});
    atoms.insert(atoms.end(), extra.begin(), extra.end());
    atoms.push_back({"CU", "CU", 100, kMetal[0], kMetal[1], kMetal[2]});
    return structtest::pdbText(atoms);
}

struct Row {
    int res;
    const char *atom;
    double shift, sigma;
};

// A shift table with one centre line per given text.
inline std::string table(const std::vector<Row> &rows, const std::vector<std::string> &centres = {"100 CU CU"}) {
    std::string text = "REMARK synthetic pseudo-contact shifts\n";
    for (const std::string &c : centres) text += "DATA PARAMAGNETIC " + c + "\n";
    text += "VARS RESID RESNAME ATOMNAME CS_OBS SIGMA\nFORMAT %4d %4s %4s %14.8f %8.4f\n";
    for (const Row &r : rows) {
        char line[128];
        snprintf(line, sizeof line, "%4d %4s %4s %14.8f %8.4f\n", r.res, "ALA", r.atom, r.shift, r.sigma);
        text += line;
    }
    return text;
}

}  // namespace pcstest
