/*
 * Moves tensor parameters between a DTensor and the flat float vector a fit works on. openParams
 * lists the open parameters and extractOpenParams reads them back, so both must walk psi, theta,
 * phi, Da and then Rh or Dr in the same order. The remaining functions place an estimate, chain
 * rotations, bind atoms to coordinate buffers and draw random values.
 */
#include "structure/tensorfit.h"

#include <algorithm>
#include <cstdlib>

namespace vl {

namespace {

bool open(float lower, float upper) { return lower != upper; }

}  // namespace

std::vector<OpenParam> openParams(const DTensor &t) {
    std::vector<OpenParam> out;
    const auto add = [&](TensorPart part, float value, float lower, float upper) {
        if (open(lower, upper)) out.push_back({part, value, lower, upper});
    };
    add(TensorPart::psi, t.psi, t.psiMin, t.psiMax);
    add(TensorPart::theta, t.theta, t.thetaMin, t.thetaMax);
    add(TensorPart::phi, t.phi, t.phiMin, t.phiMax);
    add(TensorPart::da, t.da, t.daMin, t.daMax);
    if (t.rhMode)
        add(TensorPart::rh, t.rh, t.rhMin, t.rhMax);
    else
        add(TensorPart::dr, t.dr, t.drMin, t.drMax);
    return out;
}

int extractOpenParams(DTensor &t, const float *p, int i) {
    if (open(t.psiMin, t.psiMax)) t.psi = p[i++];
    if (open(t.thetaMin, t.thetaMax)) t.theta = p[i++];
    if (open(t.phiMin, t.phiMax)) t.phi = p[i++];
    if (open(t.daMin, t.daMax)) t.da = p[i++];
    if (t.rhMode) {
        if (open(t.rhMin, t.rhMax)) t.rh = p[i++];
        // Dr is recomputed even when Rh is closed, because Da may just have changed: Da 10 with Rh
        // 0.3 gives Dr 3.
        t.dr = t.da * t.rh;
    } else if (open(t.drMin, t.drMax)) {
        t.dr = p[i++];
    }
    return i;
}

void applyTensorEstimate(DTensor &t, float da, float dr, float psi, float theta, float phi) {
    if (open(t.daMin, t.daMax)) t.da = da;
    if (t.rhMode) {
        // A zero estimated Da gives Rh 0 instead of a division by zero.
        if (open(t.rhMin, t.rhMax)) t.rh = da == 0.0f ? 0.0f : dr / da;
    } else if (open(t.drMin, t.drMax)) {
        t.dr = dr;
    }
    if (open(t.psiMin, t.psiMax)) t.psi = psi;
    if (open(t.thetaMin, t.thetaMax)) t.theta = theta;
    if (open(t.phiMin, t.phiMax)) t.phi = phi;
}

void appendReferenceLink(DTensor &t, const DTensor &ref) {
    t.relative[0] = ref.psiRef, t.relative[1] = ref.thetaRef, t.relative[2] = ref.phiRef;
    pdb3dAppendRotation0(ref.psi, ref.theta, ref.phi);
    // The reference angles are taken back one at a time, negated, phi first and psi last;
    // rotations do not commute, so the calls must keep this order.
    pdb3dAppendRotation0(0, 0, -ref.phiRef);
    pdb3dAppendRotation0(0, -ref.thetaRef, 0);
    pdb3dAppendRotation0(-ref.psiRef, 0, 0);
    pdb3dAppendRotation0(t.psiRef, t.thetaRef, t.phiRef);
}

bool bindSelectedAtoms(PdbMolecule *m, std::vector<float> &aligned, std::vector<float> &working, size_t &next,
                       int &count) {
    for (int a = 0; a < m->atomCount; a++) {
        PdbAtom &atom = m->atoms[a];
        if (!atom.selection) continue;
        if (next + 3 > aligned.size() || next + 3 > working.size()) return false;
        aligned[next] = atom.x, aligned[next + 1] = atom.y, aligned[next + 2] = atom.z;
        // The atom points into the vector's storage, so growing `working` later would leave aux
        // dangling.
        atom.aux = working.data() + next;
        next += 3;
        count++;
    }
    return true;
}

float randomBetween(float lower, float upper) {
    // The divisor is 2^31, so a draw of 2^30 between 2 and 6 gives 4; the clamp catches float
    // rounding and accepts swapped bounds.
    const float v = lower + (upper - lower) * static_cast<float>(random() / 2147483648.0);
    return std::clamp(v, std::min(lower, upper), std::max(lower, upper));
}

}  // namespace vl
