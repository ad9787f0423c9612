/*
 * Moves the atoms of a molecule through time, with the whole state kept in the atoms: current,
 * previous and older forces and velocities. A run starts with -init, which draws velocities and
 * seeds the history; each later call expects a fresh energy gradient in the force fields and
 * advances one step. A step flips the gradient into a force, updates and rescales the velocities,
 * moves the positions, shifts the history and clears the forces. The command then publishes
 * kinetic energy and temperature in the Tcl energy array.
 */
#include "structure/dynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/cmndargs.h"
#include "numeric/reorder.h"
#include "structure/vantix.h"

namespace vl {

namespace {

// These constants and the time unit belong together: with energy in kcal/mol, the internal time
// unit makes mass times velocity squared come out in kcal/mol without a conversion factor.
constexpr double kBoltzmann = 0.00198719;       // kcal/mol per K
constexpr double kThreeBoltzmann = 0.00596157;  // temperature from kinetic energy
constexpr double kTimeUnit = 0.04888821;        // ps per internal time unit

// An atom read without a mass takes its element's mass, so that the
// updates never divide by zero and the kinetic energy counts every atom
// that moves.
void ensureMasses(PdbMolecule *m) {
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        if (a.mass == 0.0f) a.mass = getPDBAtomMass(&a);
        if (a.mass == 0.0f) a.mass = 1.0f;
    }
}

}  // namespace

// A force is the negative gradient, stored in place. Call it once per gradient, since a second
// call would turn the forces back.
int dynEnergyGrad2Force(PdbMolecule *m) {
    for (int i = 0; m && i < m->atomCount; i++)
        for (double &f : m->atoms[i].force) f = -f;
    return 0;
}

int dynSetZeroForces(PdbMolecule *m) {
    for (int i = 0; m && i < m->atomCount; i++)
        for (double &f : m->atoms[i].force) f = 0;
    return 0;
}

// Draws each velocity component from a Gaussian of width sqrt(kT/m), the Maxwell-Boltzmann
// distribution. For mass 12 at 300 K that is sqrt(0.596157/12), about 0.223 internal units. Being
// random, the resulting temperature is only near the one requested. Zero or less stops all atoms.
int dynSetTemperature(PdbMolecule *m, double temperature) {
    if (!m) return 0;
    const float t = static_cast<float>(temperature);
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        if (t <= 0) {
            a.vel[0] = a.vel[1] = a.vel[2] = 0;
            continue;
        }
        double sigma2 = a.mass == 0.0f ? 1.0 : std::fabs(kBoltzmann * t / a.mass);
        const double sigma = std::sqrt(sigma2);
        for (double &v : a.vel) v = gaussRandD() * sigma;
    }
    return 0;
}

// The integrator looks two steps back, and a new run has no past. Both history slots are filled
// with the current values, as if force and velocity had been constant. The sign flip has to come
// before the copy, or gradients would enter the history as forces.
int dynCleanStartMolecularDynamics(PdbMolecule *m, double temperature) {
    if (!m) return 0;
    dynEnergyGrad2Force(m);
    dynSetTemperature(m, temperature);
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        for (int k = 0; k < 3; k++) {
            a.forcePrev[k] = a.forceOlder[k] = a.force[k];
            a.velPrev[k] = a.velOlder[k] = a.vel[k];
        }
    }
    return dynSetZeroForces(m);
}

double dynGetKineticEnergy(const PdbMolecule *m) {
    double ke = 0;
    for (int i = 0; m && i < m->atomCount; i++) {
        const PdbAtom &a = m->atoms[i];
        ke += 0.5 * a.mass * (a.vel[0] * a.vel[0] + a.vel[1] * a.vel[1] + a.vel[2] * a.vel[2]);
    }
    return ke;
}

double dynGetTemperature(const PdbMolecule *m) {
    if (!m || m->atomCount <= 0) return 0;
    return 2 * dynGetKineticEnergy(m) / (m->atomCount * kThreeBoltzmann);
}

// Subtracts the plain mean velocity, each atom counting equally: velocities of 1 and 3 along an
// axis become -1 and 1.
int dynRemoveCenterOfMassMotion(PdbMolecule *m) {
    if (!m || m->atomCount <= 0) return 0;
    double u[3] = {0, 0, 0};
    for (int i = 0; i < m->atomCount; i++)
        for (int k = 0; k < 3; k++) u[k] += m->atoms[i].vel[k];
    for (double &c : u) c /= m->atomCount;
    for (int i = 0; i < m->atomCount; i++)
        for (int k = 0; k < 3; k++) m->atoms[i].vel[k] -= u[k];
    return 0;
}

// Weak coupling to a heat bath. The step is divided by tau, which is at least one step, so a
// control factor of 1 or less jumps straight to the target. With a factor of 10, 250 K current and
// 300 K target, lambda is sqrt(1 + 0.1 * 0.2), about 1.01. A current temperature of zero leaves
// the velocities as they are, since no factor could raise them.
int dynScaleVelocitiesToTemp(PdbMolecule *m, double h, double tempControl, double current, double target) {
    if (!m) return 0;
    double lambda = 1;
    if (m->atomCount > 0 && current != 0) {
        const double tau = std::max(h, tempControl * h);
        lambda = std::sqrt(std::fabs(1 + (h / tau) * (target / current - 1)));
    }
    for (int i = 0; i < m->atomCount; i++)
        for (double &v : m->atoms[i].vel) v *= lambda;
    return 0;
}

int dynIterateMolecularDynamics(PdbMolecule *m, int center, double temperature, double tempControl, double timeStep) {
    if (!m) return 0;
    ensureMasses(m);
    // The time step is in femtoseconds; 1 fs becomes about 0.02045 internal units.
    const double h = timeStep / kTimeUnit / 1000;
    dynEnergyGrad2Force(m);
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        if (a.fixed) continue;
        // Beeman velocity update: the weights 2, 5 and -1 add up to 6, so a constant force gives
        // the usual h * F / m. It needs the new force, which is why the velocity for the present
        // positions is completed only now.
        for (int k = 0; k < 3; k++)
            a.vel[k] += (h / 6) * (2 * a.force[k] + 5 * a.forcePrev[k] - a.forceOlder[k]) / a.mass;
    }
    // Drift is removed before the temperature is measured, so that it is not counted as heat. Both
    // come before the move, which uses the corrected velocities.
    if (center) dynRemoveCenterOfMassMotion(m);
    dynScaleVelocitiesToTemp(m, h, tempControl, dynGetTemperature(m), temperature);
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        if (a.fixed) continue;
        float *pos[3] = {&a.x, &a.y, &a.z};
        for (int k = 0; k < 3; k++)
            *pos[k] =
                static_cast<float>(*pos[k] + a.vel[k] * h + (h * h / 6) * (4 * a.force[k] - a.forcePrev[k]) / a.mass);
    }
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        for (int k = 0; k < 3; k++) {
            // The older slot must be filled before the previous one is overwritten; in the other
            // order both would hold the current value.
            a.forceOlder[k] = a.forcePrev[k];
            a.forcePrev[k] = a.force[k];
            a.velOlder[k] = a.velPrev[k];
            a.velPrev[k] = a.vel[k];
        }
    }
    return dynSetZeroForces(m);
}

int dynDynamics(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        fprintf(stderr, "%s: Initiate or Continue Dynamics.\n", argv[0]);
        fputs(
            " -src         pdbSrc     Source of Structure.\n"
            " -init                   Initialize Dynamics.\n"
            " -final                  Final Dynamics Step.\n"
            " -temp        temp [500] Dynamics Temperature.\n"
            " -tempControl tc   [1]   Temperature Control Factor.\n"
            " -timeStep    step [1]   Time Step.\n"
            "Center of Mass Motion and Rotation:\n"
            " -center                 Remove Motion (Default).\n"
            " -nocenter               Leave Motion Unaltered.\n",
            stderr);
        return TCL_OK;
    }
    args.verbLevel();
    args.has("-center");
    const int center = !args.has("-nocenter");
    float temp = 500, tempControl = 1, timeStep = 1;
    fltArgD(argc, argv, "-temp", &temp);
    fltArgD(argc, argv, "-tempControl", &tempControl);
    fltArgD(argc, argv, "-timeStep", &timeStep);
    PdbMolecule *mol = dynFind<PdbMolecule>(args.value("-src"), DynObjType::molecule);
    // Needed before -init as well, because the width of the velocity distribution depends on the
    // mass.
    if (mol) ensureMasses(mol);
    // -init wins over -final. With -final alone nothing moves and the call just reports the
    // present state.
    if (args.has("-init"))
        dynCleanStartMolecularDynamics(mol, temp);
    else if (!args.has("-final"))
        dynIterateMolecularDynamics(mol, center, temp, tempControl, timeStep);
    const float ke = static_cast<float>(dynGetKineticEnergy(mol));
    const float t = static_cast<float>(dynGetTemperature(mol));
    const float dt = t - temp;
    char text[1024];
    auto set = [&](const char *name, float value) {
        snprintf(text, sizeof text, "%f", value);
        Tcl_SetVar(interp, name, text, TCL_GLOBAL_ONLY);
    };
    set("energy(kineticEnergy)", ke);
    set("energy(temperature)", t);
    set("energy(dtemperature)", dt);
    // text still holds the last value formatted, so the command's result is the temperature
    // difference. Reordering the three set calls would change it.
    Tcl_SetResult(interp, text, TCL_VOLATILE);
    return TCL_OK;
}

}  // namespace vl
