// Small molecules for the tests, written by hand in the PDB layout.
#pragma once

#include <string>
#include <vector>

#include "core/memory.h"
#include "molecule/pdb.h"
#include "testutil.h"

namespace moltest {

// Three residues of chain A (ALA 1, GLY 2, SER 3), one of chain B (TYR 1) and
// a water HETATM. Around GLY 2 the backbone is placed so that its phi is 60
// degrees (C1 at (1,0,0), N2 at the origin, CA2 on z, C2 at 60 degrees about
// z) and its psi 180 (N3 straight above C2).
inline const std::vector<std::string> kPeptide = {
    "ATOM      1  N   ALA A   1      -1.000   0.000   0.000  1.00 10.00      PROT N  ",
    "ATOM      2  CA  ALA A   1      -1.000  -1.000   0.000  1.00 10.00      PROT C  ",
    "ATOM      3  C   ALA A   1       1.000   0.000   0.000  1.00 10.00      PROT C  ",
    "ATOM      4  1HB ALA A   1      -2.000  -1.000   1.000  1.00 10.00      PROT H  ",
    "ATOM      5  N   GLY A   2       0.000   0.000   0.000  1.00 10.00      PROT N  ",
    "ATOM      6  CA  GLY A   2       0.000   0.000   1.000  1.00 10.00      PROT C  ",
    "ATOM      7  C   GLY A   2       0.500   0.866   1.000  1.00 10.00      PROT C  ",
    "ATOM      8  HA2 GLY A   2      -0.500   0.500   1.500  1.00 10.00      PROT H  ",
    "ATOM      9  N   SER A   3       0.500   0.866   2.000  1.00 10.00      PROT N  ",
    "ATOM     10  CA  SER A   3       1.000   1.000   3.000  0.50 12.50      PROT C  ",
    "ATOM     11 HG12 SER A   3       2.000   2.000   3.000  1.00 10.00      PROT H  ",
    "ATOM     12  CA  TYR B   1      10.000  10.000  10.000  1.00 20.00      PROT C  ",
    "HETATM   13  O   HOH    10       5.000   5.000   5.000  1.00 30.00       WAT O  ",
};

inline std::string joinLines(const std::vector<std::string> &lines) {
    std::string text;
    for (const auto &line : lines) text += line + "\n";
    return text;
}

// Bytes in use by the tallied allocators.
inline long tallyInUse() {
    long inUse = 0, reused = 0;
    vl::getMemUsed(&inUse, &reused);
    return inUse;
}

// Restores the library switches that a test changes.
class ModeGuard {
public:
    ModeGuard() : saved_(vl::pdbModes()) {}
    ~ModeGuard() { vl::pdbModes() = saved_; }

private:
    vl::PdbLibraryModes saved_;
};

// A molecule read from a file; freed at scope end.
class Molecule {
public:
    Molecule() { vl::pdbNull(&m_); }
    ~Molecule() { vl::pdbFree(&m_); }
    Molecule(const Molecule &) = delete;
    Molecule &operator=(const Molecule &) = delete;

    // Reads the text through a file; the reader's status.
    int read(const std::string &text, vl::PdbSelection *sel = nullptr) {
        const std::string path = dir_.file("in.pdb");
        vltest::writeText(path, text);
        vl::pdbFree(&m_);
        return vl::readPDB(path.c_str(), &m_, sel);
    }

    // Reads with the selection's HETATM option on, so that every record counts.
    int readAll(const std::string &text) {
        vl::PdbSelection sel;
        vl::pdbSelectNull(&sel);
        sel.hetatm = 1;
        return read(text, &sel);
    }

    vl::PdbMolecule *operator->() { return &m_; }
    vl::PdbMolecule *get() { return &m_; }
    const vltest::TempDir &dir() const { return dir_; }

private:
    vltest::TempDir dir_;
    vl::PdbMolecule m_;
};

}  // namespace moltest
