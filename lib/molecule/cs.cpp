// Conformation surfaces of residues. No surfaces are loaded until the
// structure engine reads them at its start-up; until then a residue has none.
#include "molecule/pdb.h"

namespace vl {

int setPhiPsiSurf(PdbResidue *residues, int count, int) {
    if (!residues) return 0;
    for (int r = 0; r < count; r++) residues[r].surface = nullptr;
    return 0;
}

}  // namespace vl
