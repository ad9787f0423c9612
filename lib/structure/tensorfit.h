// What the tensor fits of couplings and of pseudo-contact shifts share: the
// parameters of a tensor that a fit varies, taking them back from a
// parameter vector, placing an estimate on them, and random start values.
#pragma once

#include <vector>

#include "structure/dipolar.h"

namespace vl {

// A parameter is open when its lower and upper limits differ.
enum class TensorPart : int { psi, theta, phi, da, rh, dr };
struct OpenParam {
    TensorPart part;
    float value, lower, upper;
};

// The open parameters in fit order: X, Y, Z angle, Da, then Rh in
// rhombicity mode or else Dr.
std::vector<OpenParam> openParams(const DTensor &t);

// Takes the open parameters from p[i] on (Dr = Da·Rh in rhombicity mode);
// the next index.
int extractOpenParams(DTensor &t, const float *p, int i);

// Places estimated magnitudes and angles on the open parameters.
void applyTensorEstimate(DTensor &t, float da, float dr, float psi, float theta, float phi);

// Appends to the current transform the link that ties a tensor's frame to
// the reference tensor's fitted frame through both reference orientations,
// and keeps the reference's orientation as the tensor's relative angles.
void appendReferenceLink(DTensor &t, const DTensor &ref);

// Copies the molecule's selected atoms into the aligned coordinates from
// index `next` on, pointing each atom at its triple of the working
// coordinates, and counts them; false when they do not fit.
bool bindSelectedAtoms(PdbMolecule *m, std::vector<float> &aligned, std::vector<float> &working, size_t &next,
                       int &count);

// A value drawn evenly between the bounds from the process's generator.
float randomBetween(float lower, float upper);

}  // namespace vl
