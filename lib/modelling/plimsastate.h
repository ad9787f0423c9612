// Process-wide state of the optimiser that outlives a run: the previous
// initial path of plimsaGenPerm, which a path-initialising callback (it has
// no context) has to find between calls.
#pragma once

namespace vl {

// Makes the next initial path start again from the identity.
void plimsaResetProcessState();

}  // namespace vl
