// Surface-exposed atoms by a grid probe, and the dynSurface command.
#include "structure/surface.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <span>
#include <vector>

#include "core/cmndargs.h"
#include "structure/vantix.h"

namespace vl {

namespace {

constexpr double kFourPi = 12.5663706;

bool isWater(const PdbAtom &a) {
    for (const char *name : {"HOH", "WAT", "H2O"})
        if (strcasecmp(a.atomName, name) == 0) return true;
    return false;
}

struct SurfaceParams {
    double probe, tol, value, cube, step, adj;
};

// A counted atom with the squared radii of its three tests.
struct SurfAtom {
    PdbAtom *atom;
    double x, y, z;
    double radius;
    double volume2, overlap2, contact2, reach2;
    float share;  // area per contact point
    double area;  // summed here, kept in the occupancy at the end
};

// The atoms that take part, with the radius each is given, and the box and
// radius range that the index covers.
struct Counted {
    std::vector<SurfAtom> atoms;
    double box[6];
    double rMin, rMax;
};

bool finite(double x, double y, double z, double r) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(r);
}

bool refuseAtom(const PdbAtom &a, int entry) {
    fprintf(stderr, "PDBSurface Error: atom %d (%d %s %s) has a position or radius that is not finite.\n", entry,
            a.resNum, a.resName, a.atomName);
    return false;
}

// The selected non-water atoms and the area per probe point of each, read
// without changing the molecule; false after a message when an atom that
// the box takes in is not at a finite place.
bool countAtoms(const PdbMolecule *m, const SurfaceParams &p, Counted &c) {
    const PdbAtom &first = m->atoms[0];
    c.rMin = c.rMax = getPDBVDWRadius(&first);
    if (!finite(first.x, first.y, first.z, c.rMin)) return refuseAtom(first, 0);
    c.box[0] = c.box[1] = first.x, c.box[2] = c.box[3] = first.y, c.box[4] = c.box[5] = first.z;
    for (int i = 0; i < m->atomCount; i++) {
        PdbAtom &a = m->atoms[i];
        if (isWater(a) || !a.selection) continue;
        const double r = a.radius != 0.0f ? a.radius : getPDBVDWRadius(&a);
        if (!finite(a.x, a.y, a.z, r)) return refuseAtom(a, i);
        const double outer = r + p.probe + p.tol, inner = r + p.probe;
        const double shell = kFourPi / 3.0 * (outer * outer * outer - inner * inner * inner);
        const double k = std::floor(2.0 * outer / p.step), span = 2.0 * outer - p.step;
        const double expected = shell * k * k * k / (span * span * span);
        const float share = static_cast<float>(expected == 0.0 ? 1.0 : kFourPi * r * r * p.adj / expected);
        const double volume = 1.115 * r + p.tol, overlap = r + p.probe - p.tol;
        c.atoms.push_back({&a, a.x, a.y, a.z, r, volume * volume, overlap * overlap, outer * outer,
                           std::max({volume * volume, overlap * overlap, outer * outer}), share, 0.0});
        c.box[0] = std::min<double>(c.box[0], a.x), c.box[1] = std::max<double>(c.box[1], a.x);
        c.box[2] = std::min<double>(c.box[2], a.y), c.box[3] = std::max<double>(c.box[3], a.y);
        c.box[4] = std::min<double>(c.box[4], a.z), c.box[5] = std::max<double>(c.box[5], a.z);
        c.rMin = std::min(c.rMin, r), c.rMax = std::max(c.rMax, r);
    }
    return true;
}

// Deselects the water, resets the counted atoms and gives them their
// radius, mass and area per probe point.
void markAtoms(PdbMolecule *m, const std::vector<SurfAtom> &atoms, int keep, float *mass) {
    for (int i = 0; i < m->atomCount; i++)
        if (isWater(m->atoms[i])) m->atoms[i].selection = 0;
    for (const SurfAtom &s : atoms) {
        PdbAtom &a = *s.atom;
        if (!keep) a.tempFactor = 0.0f;
        a.radius = static_cast<float>(s.radius);
        if (a.mass == 0.0f) a.mass = getPDBAtomMass(&a);
        *mass += a.mass;
        a.occupancy = 0.0f;
        a.charge = s.share;
    }
}

// The layout of the cube index: the margin, the low and high limits and
// the number of cubes along each axis and in all, the number m of
// sub-point steps to either side of a cube's centre in the inside test,
// and the work of the call in probe tests, per atom and in all. Counts
// stay doubles until they are known to fit.
struct GridShape {
    double margin;
    double low[3], high[3], n[3];
    double cubes;
    double m;
    double atomTests, tests;
    double listedMost;
};

// The cost of building the index, in probe tests, of each cube an atom
// visits (twice: to count the lists, then to fill them) and of each cube
// of the index (its arrays, inside test and visit in the probe loop).
constexpr double kVisitTests = 8;
constexpr double kCubeTests = 20;

GridShape gridShape(const Counted &c, const SurfaceParams &p) {
    GridShape g{};
    g.margin = 2.1 * std::max({c.rMax + 2.1 * p.tol, p.probe + 2.1 * p.tol, 1.8 * p.cube});
    double visits = 1;
    for (int d = 0; d < 3; d++) {
        g.low[d] = c.box[2 * d] - g.margin;
        g.high[d] = c.box[2 * d + 1] + g.margin;
        g.n[d] = std::floor((g.high[d] - g.low[d]) / p.cube) + 1;
        visits *= std::min(g.n[d], 2.0 * g.margin / p.cube + 4.0);
    }
    g.cubes = g.n[0] * g.n[1] * g.n[2];
    g.m = std::max(1.0, std::floor(p.cube / c.rMin));
    // Each atom is listed in the cubes whose centres lie within the margin,
    // about 4/3 pi (margin / cube)^3 of them, and tested at each of their
    // probe points, k^3 a cube with k points along its edge (at least the
    // one at its corner): the tests of each atom. The whole call adds the
    // cubes of a box a little wider that each atom visits while the index
    // is built, and walks the points of each cube that lists atoms once
    // more: those cubes lie in the atoms' box widened by the margin, with
    // its edges and corners rounded.
    const double k = std::max(1.0, std::ceil(p.cube / p.step - 0.5)), points = k * k * k;
    const double near = kFourPi / 3.0 * std::pow(g.margin / p.cube, 3.0);
    const double a = c.box[1] - c.box[0], b = c.box[3] - c.box[2], e = c.box[5] - c.box[4], r = g.margin;
    const double rounded =
        a * b * e + 2.0 * r * (a * b + b * e + e * a) + kFourPi / 4.0 * r * r * (a + b + e) + kFourPi / 3.0 * r * r * r;
    const double atoms = static_cast<double>(c.atoms.size());
    const double listing = std::min({g.cubes, atoms * near, rounded / std::pow(p.cube, 3.0)});
    g.atomTests = near * points;
    g.tests = atoms * (g.atomTests + kVisitTests * visits) + listing * points + kCubeTests * g.cubes;
    // Every cube centre within the margin of an atom has its own cube
    // within half a diagonal more.
    g.listedMost = atoms * kFourPi / 3.0 * std::pow(g.margin / p.cube + std::sqrt(3.0) / 2.0, 3.0);
    return g;
}

enum class Excess { none, cubes, edgeSteps, insideSteps, work };

Excess excess(const GridShape &g, const SurfaceParams &p) {
    if (!(g.cubes <= kSurfaceMaxCubes)) return Excess::cubes;
    if (!(p.cube / p.step <= kSurfaceMaxEdgeSteps)) return Excess::edgeSteps;
    if (!(g.m <= kSurfaceMaxEdgeSteps)) return Excess::insideSteps;
    if (!(g.tests <= kSurfaceMaxTests) && !(g.atomTests <= kSurfaceMaxAtomTests)) return Excess::work;
    return Excess::none;
}

// Sizes that a refusal names keep within every limit, the one on the atoms
// the index lists as well: that is known only once the index is counted,
// so here a bound on it is kept within.
bool suggestible(const Counted &c, const SurfaceParams &p) {
    const GridShape g = gridShape(c, p);
    return excess(g, p) == Excess::none && g.listedMost <= kSurfaceMaxListed;
}

enum class Fit { yes, larger, never };

// The smallest size of two significant digits from `least` on that
// try(size) takes, divided by an exact power of ten as a size typed is
// read; 0 when try gives up on it first.
template <class Try>
double twoDigitSize(double least, Try attempt) {
    if (!std::isfinite(least) || !(least > 0.0)) return 0.0;
    int scale = static_cast<int>(std::floor(std::log10(least))) - 1;
    double digits = std::ceil(least / std::pow(10.0, scale));
    for (int tries = 0; tries < 1000; tries++, digits++) {
        if (digits >= 100) digits = 10, scale++;
        const double size = scale < 0 ? digits / std::pow(10.0, -scale) : digits * std::pow(10.0, scale);
        if (!(size <= std::numeric_limits<float>::max())) return 0.0;
        switch (attempt(static_cast<float>(size))) {
        case Fit::yes: return size;
        case Fit::never: return 0.0;
        case Fit::larger: break;
        }
    }
    return 0.0;
}

// The smallest probe step of two significant digits, larger than the one
// asked for, that keeps the index and its probe work within every limit
// with the other sizes as given; 0 when none does before a cube holds a
// single probe point. No step that puts too many along a cube's edge is
// tried.
double fittingStep(const Counted &c, const SurfaceParams &p) {
    return twoDigitSize(std::max(p.step, p.cube / kSurfaceMaxEdgeSteps), [&](float step) {
        SurfaceParams q = p;
        q.step = step;
        if (suggestible(c, q)) return Fit::yes;
        return p.cube / step - 0.5 <= 1.0 ? Fit::never : Fit::larger;
    });
}

// The smallest cube edge of two significant digits, from `least` on, that
// keeps within every limit with the probe step asked for or else with the
// smallest larger step that does; edge 0 when none does before a cube's
// edge holds too many inside-test steps.
struct Fitting {
    double cube, step;
};

Fitting fittingCube(const Counted &c, const SurfaceParams &p, double least) {
    double step = 0.0;
    const double edge = twoDigitSize(least, [&](float edge) {
        SurfaceParams q = p;
        q.cube = edge;
        const GridShape g = gridShape(c, q);
        if (!(g.m <= kSurfaceMaxEdgeSteps)) return Fit::never;  // it only grows with the edge
        if (!(g.cubes <= kSurfaceMaxCubes)) return Fit::larger;
        step = suggestible(c, q) ? p.step : fittingStep(c, q);
        return step != 0.0 ? Fit::yes : Fit::larger;
    });
    return {edge, step};
}

// Ends a refusal with the sizes that fit: a larger step alone where one
// does and the cube edge may stay, else the smallest edge from `least` on
// with the step it needs.
void tellFitting(const Counted &c, const SurfaceParams &p, double least, bool stepAlone) {
    if (const double step = stepAlone ? fittingStep(c, p) : 0.0) {
        fprintf(stderr, "; -step %g fits.\n", step);
        return;
    }
    const Fitting fit = fittingCube(c, p, least);
    if (fit.cube == 0.0)
        fprintf(stderr, ".\n");
    else if (fit.step == p.step)
        fprintf(stderr, "; -cube %g fits.\n", fit.cube);
    else
        fprintf(stderr, "; -cube %g -step %g fits.\n", fit.cube, fit.step);
}

// The index and its probe grid stay within the limits; false after a
// message naming the sizes that reach beyond them and, where they can be
// found, sizes that fit.
bool gridFits(const GridShape &g, const Counted &c, const SurfaceParams &p) {
    switch (excess(g, p)) {
    case Excess::none: return true;
    case Excess::cubes:
        fprintf(stderr,
                "PDBSurface Error: the index needs %.10g x %.10g x %.10g cubes (cube %g, margin %g), more than %.0f",
                g.n[0], g.n[1], g.n[2], p.cube, g.margin, kSurfaceMaxCubes);
        // Along each axis an edge n times as long leaves more than 1/n of
        // the cubes beyond the first, so that no shorter edge fits.
        tellFitting(c, p, p.cube * std::cbrt((g.n[0] - 1) * (g.n[1] - 1) * (g.n[2] - 1) / kSurfaceMaxCubes), false);
        break;
    case Excess::edgeSteps:
        fprintf(stderr, "PDBSurface Error: cube %g and step %g make more than %d probe steps along a cube's edge.\n",
                p.cube, p.step, kSurfaceMaxEdgeSteps);
        break;
    case Excess::insideSteps:
        fprintf(stderr,
                "PDBSurface Error: cube %g and the smallest radius %g make more than %d inside-test steps along a "
                "cube's edge.\n",
                p.cube, c.rMin, kSurfaceMaxEdgeSteps);
        break;
    case Excess::work:
        fprintf(stderr,
                "PDBSurface Error: cube %g, step %g and margin %g need %.4g probe tests per atom, more than %.0f, "
                "and %.4g in all, more than %.0f",
                p.cube, p.step, g.margin, g.atomTests, kSurfaceMaxAtomTests, g.tests, kSurfaceMaxTests);
        tellFitting(c, p, p.cube, true);
        break;
    }
    return false;
}

// The cube index: per cube the counted atoms near its centre, in the
// order counted; a cube that lies wholly inside the first of them keeps no
// list, and all of its probe points are volume points.
struct SurfIndex {
    int n[3];
    double low[3];
    // Cube c lists listed[start[c]] up to listed[start[c + 1]].
    std::vector<uint32_t> start;
    std::vector<int> listed;
    std::vector<char> inside;
    std::vector<std::vector<double>> axis[3];  // probe coordinates of each cube along each axis
    size_t at(int ix, int iy, int iz) const { return (static_cast<size_t>(ix) * n[1] + iy) * n[2] + iz; }
    std::span<const int> list(size_t c) const { return {listed.data() + start[c], listed.data() + start[c + 1]}; }
};

static_assert(kSurfaceMaxListed < 4294967296.0, "list offsets are 32-bit");

// Calls take(cube, atom) for every cube whose centre lies within the margin
// of a counted atom, atom by atom in the order counted. Each atom visits
// only the cubes around it (one more to either side than the margin
// reaches, so that rounding loses none), so the work grows with the atoms
// and not with atoms times cubes; the test is the one each cube would make
// of each atom, so the lists are the same.
template <class Take>
void nearCubes(const SurfIndex &index, const std::vector<SurfAtom> &atoms, double cube, double margin, Take take) {
    const double margin2 = margin * margin;
    for (size_t k = 0; k < atoms.size(); k++) {
        const SurfAtom &a = atoms[k];
        const double pos[3] = {a.x, a.y, a.z};
        int from[3], to[3];
        for (int d = 0; d < 3; d++) {
            const double first = std::floor((pos[d] - margin - index.low[d]) / cube - 0.5) - 1.0;
            const double last = std::ceil((pos[d] + margin - index.low[d]) / cube - 0.5) + 1.0;
            from[d] = static_cast<int>(std::max(0.0, first));
            to[d] = static_cast<int>(std::min(index.n[d] - 1.0, last));
        }
        for (int ix = from[0]; ix <= to[0]; ix++) {
            const double dx = index.low[0] + (ix + 0.5) * cube - a.x;
            for (int iy = from[1]; iy <= to[1]; iy++) {
                const double dy = index.low[1] + (iy + 0.5) * cube - a.y, dxy2 = dx * dx + dy * dy;
                for (int iz = from[2]; iz <= to[2]; iz++) {
                    const double dz = index.low[2] + (iz + 0.5) * cube - a.z;
                    if (dxy2 + dz * dz <= margin2) take(index.at(ix, iy, iz), static_cast<int>(k));
                }
            }
        }
    }
}

bool buildIndex(SurfIndex &index, const std::vector<SurfAtom> &atoms, const SurfaceParams &p, const GridShape &g,
                double rMin, int verbose) {
    const char axisName[3] = {'X', 'Y', 'Z'};
    for (int d = 0; d < 3; d++) {
        index.low[d] = g.low[d];
        index.n[d] = static_cast<int>(g.n[d]);
        if (verbose >= 1) {
            if (d == 0) fprintf(stderr, "\n");
            fprintf(stderr, "%c Limits: % 6.2f % 6.2f   %c Cubes: %3d\n", axisName[d], index.low[d], g.high[d],
                    axisName[d], index.n[d]);
        }
        index.axis[d].resize(index.n[d]);
        for (int i = 0; i < index.n[d]; i++) {
            const double corner = index.low[d] + i * p.cube, upper = corner + p.cube;
            const double limit = i == index.n[d] - 1 ? upper : upper - p.step / 2.0;
            for (int j = 0; corner + j * p.step < limit; j++) index.axis[d][i].push_back(corner + j * p.step);
        }
    }
    // First the length and first atom of each cube's list; the lists of
    // the cubes that keep one are filled in when their total is known to
    // be within the limit, so that the lists of inside cubes are never
    // held and a refusal comes before their memory is taken.
    const size_t cubes = static_cast<size_t>(index.n[0]) * index.n[1] * index.n[2];
    std::vector<int> first;
    try {
        index.start.assign(cubes + 1, 0);
        index.inside.assign(cubes, 0);
        first.assign(cubes, -1);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "PDBSurface Error Allocating Memory(%s).\n", "nearList");
        return false;
    }
    nearCubes(index, atoms, p.cube, g.margin, [&](size_t c, int k) {
        index.start[c]++;
        if (first[c] < 0) first[c] = k;
    });
    // Sub-points span the whole cube (its corners at least), so that a
    // cube counts as inside an atom only when all of it is.
    const int m = static_cast<int>(g.m);
    const double s = p.cube / (m + 1), rMin2 = rMin * rMin;
    size_t unused = 0, listed = 0;
    for (int ix = 0; ix < index.n[0]; ix++) {
        for (int iy = 0; iy < index.n[1]; iy++)
            for (int iz = 0; iz < index.n[2]; iz++) {
                const double q[3] = {index.low[0] + (ix + 0.5) * p.cube, index.low[1] + (iy + 0.5) * p.cube,
                                     index.low[2] + (iz + 0.5) * p.cube};
                const size_t c = index.at(ix, iy, iz);
                bool outside = false;
                if (first[c] >= 0) {
                    const SurfAtom &a = atoms[first[c]];
                    for (int i = -m; i <= m && !outside; i++)
                        for (int j = -m; j <= m && !outside; j++)
                            for (int l = -m; l <= m && !outside; l++) {
                                const double dx = q[0] + i * s - a.x, dy = q[1] + j * s - a.y, dz = q[2] + l * s - a.z;
                                outside = dx * dx + dy * dy + dz * dz > rMin2;
                            }
                }
                if (outside) {
                    listed += index.start[c];
                    if (listed > kSurfaceMaxListed) {
                        fprintf(stderr, "PDBSurface Error: the index lists more than %.0f atoms in all.\n",
                                kSurfaceMaxListed);
                        return false;
                    }
                } else {
                    index.inside[c] = first[c] >= 0;
                    index.start[c] = 0;
                    unused++;
                }
            }
        if (verbose >= 2) fprintf(stderr, "%sBuilding Index: %6.2f%%\r", ix ? "" : "\n", 100.0 * (ix + 1) / index.n[0]);
    }
    if (verbose >= 1) fprintf(stderr, "\nUnused Cubes:   %6.2f%%\n", 100.0 * unused / cubes);
    first = std::vector<int>{};
    // Each list's start, moved on past each atom filled in; moved back a
    // cube after.
    uint32_t total = 0;
    for (size_t c = 0; c < cubes; c++) {
        const uint32_t length = index.start[c];
        index.start[c] = total;
        total += length;
    }
    try {
        index.listed.resize(total);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "PDBSurface Error Allocating Memory(%s).\n", "nearList[ix][iy][iz]");
        return false;
    }
    nearCubes(index, atoms, p.cube, g.margin, [&](size_t c, int k) {
        if (!index.inside[c]) index.listed[index.start[c]++] = k;
    });
    for (size_t c = cubes; c > 0; c--) index.start[c] = index.start[c - 1];
    index.start[0] = 0;
    return true;
}

// Squared distance of a point from an atom, or -1 when one axis alone
// already puts it beyond the atom's widest test.
double distance2(const double *pt, const SurfAtom &a) {
    const double dx = pt[0] - a.x, dx2 = dx * dx;
    if (dx2 > a.reach2) return -1.0;
    const double dy = pt[1] - a.y, dxy2 = dx2 + dy * dy;
    if (dxy2 > a.reach2) return -1.0;
    const double dz = pt[2] - a.z, d2 = dxy2 + dz * dz;
    return d2 > a.reach2 ? -1.0 : d2;
}

// Tests every probe point of the listed cubes; the number of volume points.
long probePoints(const SurfIndex &index, std::vector<SurfAtom> &atoms, const SurfaceParams &p, int verbose) {
    long volume = 0;
    const size_t cubes = index.inside.size();
    size_t visited = 0;
    for (int ix = 0; ix < index.n[0]; ix++)
        for (int iy = 0; iy < index.n[1]; iy++)
            for (int iz = 0; iz < index.n[2]; iz++) {
                const size_t c = index.at(ix, iy, iz);
                const auto &xs = index.axis[0][ix], &ys = index.axis[1][iy], &zs = index.axis[2][iz];
                visited++;
                if (verbose >= 2) fprintf(stderr, "Testing Points: %6.2f%%\r", 100.0 * visited / cubes);
                if (index.inside[c]) volume += static_cast<long>(xs.size() * ys.size() * zs.size());
                const std::span<const int> list = index.list(c);
                if (list.empty()) continue;
                for (double x : xs)
                    for (double y : ys)
                        for (double z : zs) {
                            const double pt[3] = {x, y, z};
                            bool inVolume = false, overlap = false;
                            for (int k : list) {
                                const double d2 = distance2(pt, atoms[k]);
                                if (d2 < 0.0) continue;
                                inVolume = inVolume || d2 <= atoms[k].volume2;
                                if (d2 <= atoms[k].overlap2) {
                                    overlap = true;
                                    if (inVolume) break;
                                }
                            }
                            if (inVolume) volume++;
                            if (overlap) continue;
                            for (int k : list) {
                                const double d2 = distance2(pt, atoms[k]);
                                if (d2 < 0.0 || d2 > atoms[k].contact2) continue;
                                atoms[k].atom->tempFactor = static_cast<float>(p.value);
                                atoms[k].area += atoms[k].share;
                            }
                        }
            }
    if (verbose >= 2) fprintf(stderr, "\n");
    return volume;
}

void reportCounts(const PdbMolecule *m, const std::vector<SurfAtom> &atoms, int accessible) {
    int residues = 0, exposed = 0;
    for (int r = 0; r < m->resCount; r++) {
        const PdbResidue &res = m->residues[r];
        bool counted = false, open = false;
        for (const SurfAtom &a : atoms)
            if (a.atom->res == &res) {
                counted = true;
                open = open || a.atom->occupancy != 0.0f;
            }
        residues += counted;
        exposed += open;
    }
    const auto percent = [](int part, int whole) { return whole ? 100.0 * part / whole : 0.0; };
    fprintf(stderr, "\n");
    fprintf(stderr, "Total Atoms:    %5d  Accessible: %5d %6.2f%%\n", static_cast<int>(atoms.size()), accessible,
            percent(accessible, static_cast<int>(atoms.size())));
    fprintf(stderr, "Total Residues: %5d  Accessible: %5d %6.2f%%\n", residues, exposed, percent(exposed, residues));
}

}  // namespace

int pdbSurface(float *mass, float *area, float *volume, PdbMolecule *m, int keep, int verbose, float probe, float tol,
               float value, float cube, float step, float adj) {
    *mass = *area = *volume = 0.0f;
    if (!m || m->atomCount < 1 || !m->atoms || probe <= 0.0f || tol <= 0.0f || cube <= 0.0f || step <= 0.0f) return 0;
    if (!std::isfinite(probe) || !std::isfinite(tol) || !std::isfinite(cube) || !std::isfinite(step)) {
        fprintf(stderr, "PDBSurface Error: probe %g, tol %g, cube %g and step %g must be finite.\n", probe, tol, cube,
                step);
        return -1;
    }
    const SurfaceParams p{probe, tol, value, cube, step, adj};
    Counted counted;
    if (!countAtoms(m, p, counted)) return -1;
    // The index is laid out and built before the atoms are touched, so that
    // a refused grid leaves the molecule as it was.
    SurfIndex index;
    if (!counted.atoms.empty()) {
        const GridShape grid = gridShape(counted, p);
        if (!gridFits(grid, counted, p) || !buildIndex(index, counted.atoms, p, grid, counted.rMin, verbose)) return -1;
    }
    markAtoms(m, counted.atoms, keep, mass);
    if (counted.atoms.empty()) return 0;
    std::vector<SurfAtom> &atoms = counted.atoms;
    const long points = probePoints(index, atoms, p, verbose);
    index = SurfIndex{};
    double total = 0.0;
    int accessible = 0;
    for (const SurfAtom &a : atoms) {
        a.atom->occupancy = static_cast<float>(a.area);
        total += a.area;
        accessible += a.area != 0.0;
    }
    *area = static_cast<float>(total);
    *volume = static_cast<float>(points * p.step * p.step * p.step);
    if (verbose >= 1) reportCounts(m, atoms, accessible);
    return accessible;
}

int dynSurface(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-aSrc") || args.has("-refSrc")) {
        // Process-wide on purpose: the notice appears once per process.
        static bool noticed = false;
        if (!noticed) {
            fprintf(stderr, "VANTIX Notice:\n");
            fprintf(stderr, " The Ramachandran command `dynSurface` is now\n");
            fprintf(stderr, " called `dynRama`; all macros should be changed.\n");
            noticed = true;
        }
        return dynAlign(reinterpret_cast<ClientData>(intptr_t{3}), interp, argc, argv);
    }
    if (args.has("-help")) {
        fprintf(stderr, "%s: Identify Surface-exposed Atoms:\n", argv[0]);
        fputs(
            " -src   pdbSrc     Source PDB.\n"
            " -r     rad  [1.4] Probe Radius.\n"
            " -tol   tol  [0.1] Tolerance of Overlap and Contact.\n"
            " -step  step [0.1] Probe Grid Spacing.\n"
            " -cube  cube [1.0] Index Cube Size.\n"
            " -adj   adj [1.75] Area Calibration Factor.\n"
            " -v     val  [rad] Temperature Factor of Exposed Atoms.\n"
            " -keep             Keep Temperature Factors of Buried Atoms.\n"
            " -noset            Keep Existing Selection.\n"
            " -verb  [level]    Verbose Mode.\n"
            " 0. Returns: mass area volume\n"
            " 1. The contact information will be stored in the\n"
            "    temperature factor entries of the PDB table.\n"
            " 2. This command resets the select ID of all atoms.\n",
            stderr);
        return TCL_OK;
    }
    PdbMolecule *m = dynGetFirstPDB(args);
    if (!m) return TCL_OK;
    float probe = 1.4f, tol = 0.1f, step = 0.1f, cube = 1.0f, adj = 1.75f;
    fltArgD(argc, argv, "-r", &probe);
    float value = probe;
    fltArgD(argc, argv, "-tol", &tol);
    fltArgD(argc, argv, "-step", &step);
    fltArgD(argc, argv, "-cube", &cube);
    fltArgD(argc, argv, "-adj", &adj);
    fltArgD(argc, argv, "-v", &value);
    const int keep = args.has("-keep") ? 1 : 0;
    const int verbose = args.verbLevel();
    // A refused computation leaves the selection as it found it.
    std::vector<int> selection(m->atomCount);
    for (int i = 0; i < m->atomCount; i++) selection[i] = m->atoms[i].selection;
    if (!args.has("-noset")) pdbSetSelection(m, 1);
    float mass = 0, area = 0, volume = 0;
    if (pdbSurface(&mass, &area, &volume, m, keep, verbose, probe, tol, value, cube, step, adj) < 0) {
        for (int i = 0; i < m->atomCount; i++) m->atoms[i].selection = selection[i];
        return TCL_ERROR;
    }
    int marked = 0;
    for (int i = 0; i < m->atomCount; i++) marked += m->atoms[i].tempFactor > 0.0f;
    char text[256];
    snprintf(text, sizeof text, "%.0f %f %f %d", mass, area, volume, marked);
    Tcl_SetResult(interp, text, TCL_VOLATILE);
    return TCL_OK;
}

}  // namespace vl
