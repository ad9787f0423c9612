// Small molecules written as PDB text for the engine's tests, and the
// brannel run that every test uses.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "shellrun.h"

namespace structtest {

struct Atom {
    const char *name;
    const char *res;
    int resNum;
    double x, y, z;
};

// ATOM records in fixed columns, chain A, ended by END.
inline std::string pdbText(const std::vector<Atom> &atoms) {
    std::string text;
    int serial = 1;
    for (const Atom &a : atoms) {
        char line[128];
        snprintf(line, sizeof line, "ATOM  %5d  %-3s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00\n", serial++, a.name,
                 a.res, a.resNum, a.x, a.y, a.z);
        text += line;
    }
    return text + "END\n";
}

inline void writeFile(const vltest::TempDir &dir, const std::string &name, const std::string &text) {
    std::ofstream(dir.file(name)) << text;
}

}  // namespace structtest
