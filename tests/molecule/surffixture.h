// A phi/psi surface directory written by hand: shift surfaces whose values
// are their cell numbers, a conformation surface, the zero surface of the
// scan, and random-coil and homology tables; and a shift table over the
// test peptide.
#pragma once

#include <string>
#include <vector>

#include "format/fdatap.h"
#include "molecule/cs.h"
#include "shellrun.h"

namespace moltest {

// A surface file: the header of an nx by ny grid over -180..180 in phi and psi
// and the grid's values.
inline void writeSurface(const std::string &path, int nx, int ny, const std::vector<float> &values, float noise = 0,
                         float tau = 0, float norm = 0) {
    std::vector<float> h = shelltest::baseHeader(2);
    h[vl::FDSIZE] = static_cast<float>(nx);
    h[vl::FDSPECNUM] = static_cast<float>(ny);
    h[vl::FDUSER1] = -180;
    h[vl::FDUSER2] = 180;
    h[vl::FDUSER3] = -180;
    h[vl::FDUSER4] = 180;
    h[vl::FDUSER5] = norm;
    h[vl::FDNOISE] = noise;
    h[vl::FDTAU] = tau;
    h.insert(h.end(), values.begin(), values.end());
    vltest::writeBytes(path, vltest::floatBytes(h));
}

inline std::vector<float> cellNumbers(int n) {
    std::vector<float> v(n);
    for (int i = 0; i < n; i++) v[i] = static_cast<float>(i);
    return v;
}

// A shift surface of 4 x 4 cells: value = cell number, density 10 against a
// threshold of 5, deviation 0.5, default deviation 0.8.
inline void writeShiftSurface(const vltest::TempDir &dir, const std::string &name) {
    writeSurface(dir.file(name + ".dat"), 4, 4, cellNumbers(16), 0.8f, 5);
    writeSurface(dir.file(name + ".d.dat"), 4, 4, std::vector<float>(16, 10.0f), 0.8f, 5);
    writeSurface(dir.file(name + ".q.dat"), 4, 4, std::vector<float>(16, 0.5f), 0.8f, 5);
}

// The whole directory: CA of ALA and GLY, HA before and after, ALA's
// conformation surface, the zero surface, "rc.tab" and "homo.tab".
inline void writeSurfaceDir(const vltest::TempDir &dir) {
    writeShiftSurface(dir, "CA.ALA");
    writeShiftSurface(dir, "CA.GLY");
    writeShiftSurface(dir, "HA.prev");
    writeShiftSurface(dir, "HA.next");
    std::vector<float> conf(16, 50.0f);
    conf[0] = 0.0f;
    writeSurface(dir.file("ALA.dat"), 4, 4, conf, 0, 0, 100);
    writeSurface(dir.file("zero.dat"), vl::kPhiPsiScanSize, vl::kPhiPsiScanSize,
                 std::vector<float>(vl::kPhiPsiScanSize * vl::kPhiPsiScanSize, 0.0f));
    vltest::writeText(dir.file("rc.tab"),
                      "VARS RESNAME ATOMNAME TYPE OFFSET SHIFT\n"
                      "FORMAT %s %s %s %d %f\n"
                      "A CA RC 0 52.5\n"
                      "G CA RC 0 45.0\n"
                      "A CA ADJ -1 0.1\n"
                      "< CA ADJ -1 0.3\n");
    vltest::writeText(dir.file("homo.tab"),
                      "VARS RESNAME ALA GLY\n"
                      "FORMAT %s %f %f\n"
                      "ALA 4 0\n"
                      "GLY 0 6\n");
}

// Shifts of the peptide of pdbfixture.h.
inline const char *kShifts =
    "DATA FIRST_RESID 1\n"
    "DATA SEQUENCE AGS\n"
    "VARS   RESID RESNAME ATOMNAME CS_OBS SHIFT\n"
    "FORMAT %4d %4s %4s %8.3f %8.3f\n"
    "   1 ALA CA   53.000 0.0\n"
    "   1 ALA HA    4.300 0.0\n"
    "   2 GLY CA   60.000 0.0\n"
    "   2 GLY HA2   4.000 0.0\n"
    "   2 GLY HA3   3.900 0.0\n"
    "   3 SER CB   60.000 0.0\n";

}  // namespace moltest
