// The phi/psi surfaces: loading a surface directory with its random-coil and
// homology tables, cell look-ups, linking shift rows and residues to their
// surfaces, conformation scores and the phi/psi scan of observed shifts.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "format/wrtable.h"
#include "molecule/cs.h"
#include "numeric/vstats.h"

namespace vl {

namespace {

// The loaded surfaces with the random-coil and homology tables. Process-wide
// by design: the structure engine loads the surface directory once at its
// start-up and every shift table and molecule of the process links into it.
struct SurfaceState {
    // Holds count slots; surfRead keeps the last one for the zero surface, so a search over the
    // list has to test the type of each entry.
    ShiftSurface *list = nullptr;
    int count = 0;
    int shiftCount = 0;
    int confCount = 0;
    HSymTable *randCoil = nullptr;
    HSymTable *homology = nullptr;
    float header[FDATASIZE] = {};  // of the last surface file read; the writer reuses it
};

// The function-local static is built on the first call, and the returned reference lets the
// loaders, look-ups and surfFree share one state.
SurfaceState &surfaces() {
    static SurfaceState state;
    return state;
}

constexpr const char *kGridTag = "CS";

const char *const kAtoms[] = {"HA", "HA2", "HA3", "CA", "CB", "C", "N", "HN"};
// Order matters: the look-ups ignore case and take the first match, so CYS and HIS win over cys
// and his when both files are loaded.
const char *const kResidues[] = {"ALA", "ARG", "ASN", "ASP", "CYS", "cys", "GLN", "GLU", "GLY", "HIS", "his", "ILE",
                                 "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL", "xPRO"};
// The suffix goes into the file name and the number into ShiftSurface::context: -1 for .prev, 1
// for .next and 0 for a plain name.
const struct {
    const char *suffix;
    int context;
} kContexts[] = {{".prev", -1}, {".next", 1}, {"", 0}};

// The format may use up to four %s conversions; arguments it does not use are ignored. Results
// longer than 4095 characters are cut by snprintf.
std::string format(const char *fmt, const char *a, const char *b = "", const char *c = "", const char *d = "") {
    char text[4096];
    snprintf(text, sizeof text, fmt, a, b, c, d);
    return text;
}

// One factor is widened before the multiplication, so the product is formed in 64 bits and cannot
// overflow an int.
int64_t gridSize(const ShiftSurface &s) { return static_cast<int64_t>(s.nx) * s.ny; }

// The size must match the one allocated, so callers pass gridSize of the same surface. Clearing
// the pointer makes a second call do nothing.
void freeGrid(float **grid, int64_t n) {
    if (*grid) unAlloc64(kGridTag, *grid, n * static_cast<int64_t>(sizeof(float)));
    *grid = nullptr;
}

// The cell of (phi, psi) by the nearest-cell rule, clamped to the grid.
int cellOf(const ShiftSurface &s, float phi, float psi) {
    // A grid of 361 points over -180 to 180 gives a scale of 361/360. Phi 0 becomes 180.5 and is
    // cut to cell 180, while phi 180 lands at the upper edge, which the clamp below holds at cell
    // 360. The caller must rule out grids with nx or ny below 1, because clamping would then yield
    // -1.
    const float sx = static_cast<float>(s.nx) / (s.phiMax - s.phiMin);
    const float sy = static_cast<float>(s.ny) / (s.psiMax - s.psiMin);
    int i = static_cast<int>((phi - s.phiMin) * sx);
    int j = static_cast<int>((psi - s.psiMin) * sy);
    if (i < 0) i = 0;
    if (i >= s.nx) i = s.nx - 1;
    if (j < 0) j = 0;
    if (j >= s.ny) j = s.ny - 1;
    // Phi varies fastest in the stored grid; findBestCSPhiPsi builds its map index in the same
    // layout.
    return i + s.nx * j;
}

// Null becomes an empty string. The cast to unsigned char is needed because toupper is undefined
// for negative char values.
std::string upper(const char *text) {
    std::string out = text ? text : "";
    for (char &c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
}

// Visits every surface file of a directory in loading order.
template <typename Shift, typename Conf>
int forEachSurface(Shift shift, Conf conf) {
    // For each context the residue files come first, such as CA.ALA.prev, then the atom-only ones,
    // such as CA.prev. That offers 3 * (23 * 8 + 8) = 576 shift names, followed by 23 conformation
    // names. A nonzero result from either callback stops the walk and makes it return 1.
    for (const auto &context : kContexts) {
        for (const char *res : kResidues)
            for (const char *atom : kAtoms) {
                const std::string name = format("%s.%s%s", atom, res, context.suffix);
                if (shift(name, context.context) != 0) return 1;
            }
        for (const char *atom : kAtoms) {
            const std::string name = format("%s%s", atom, context.suffix);
            if (shift(name, context.context) != 0) return 1;
        }
    }
    // Conformation surfaces carry a bare residue name and no context, so they are visited once,
    // after the shift surfaces.
    for (const char *res : kResidues)
        if (conf(std::string(res)) != 0) return 1;
    return 0;
}

}  // namespace

ShiftSurface *surfList() { return surfaces().list; }
// The slot reserved for the zero surface is included, so after a load this is one more than the
// number of shift and conformation files found.
int surfCount() { return surfaces().count; }
bool homologyTableLoaded() { return surfaces().homology != nullptr; }

// Drops the pointers without releasing anything. For loaded surfaces surfFree is the way in; it
// frees the memory and then calls this.
int surfNull() {
    SurfaceState &st = surfaces();
    st.list = nullptr;
    st.count = st.shiftCount = st.confCount = 0;
    st.randCoil = st.homology = nullptr;
    return 0;
}

int surfNull2(ShiftSurface *s) {
    if (s) *s = ShiftSurface{};
    return 0;
}

// Returns a grid that the caller must store and later free, or null after a message. Each
// successful call overwrites the record's size, ranges, statistics and threshold. After surfReadCS
// these therefore come from the deviation file, the last of its three.
float *surfRead2D(const char *path, const char *name, ShiftSurface *s, int type) {
    const int autoSwap = getAutoSwapFlag(), byteSwap = getByteSwapFlag();
    // The surface is read with automatic swapping on and forced swapping off. Both flags are
    // global, so the caller's settings were saved first.
    setAutoSwapFlag(1);
    setByteSwapFlag(0);
    // Passes its argument through, so that each return below puts the swap flags back in the same
    // statement.
    const auto restore = [&](float *result) {
        setAutoSwapFlag(autoSwap);
        setByteSwapFlag(byteSwap);
        return result;
    };
    if (getPDBVerb()) fprintf(stderr, "VANTIX Reading surface %s\n", path);
    s->type = 0;
    int fd = -1;
    if (dataOpen(path, &fd, 1) != 0) {
        fprintf(stderr, "CS Error opening Phi/Psi Surface %s\n", path);
        return restore(nullptr);
    }
    // The header is read into the shared state rather than a local buffer because surfWrite2D
    // later writes it in front of a score map.
    float *hdr = surfaces().header;
    int swapped = 0;
    if (readHdr(fd, hdr, &swapped) != 0) {
        fprintf(stderr, "CS Error reading header in Phi/Psi Surface %s\n", path);
        dataClose(fd);
        return restore(nullptr);
    }
    fixfdata(hdr);
    const int nx = static_cast<int>(getParm(hdr, NDSIZE, 1)), ny = static_cast<int>(getParm(hdr, NDSIZE, 2));
    // Formed in 64 bits so the size test below sees the true product. A 361 by 361 grid gives
    // 130321 points, and the limit of 2^28 points equals 1 GiB of floats.
    const int64_t n = static_cast<int64_t>(nx) * ny;
    // A grid of a plausible size only: the header is outside input.
    float *grid = nx > 0 && ny > 0 && n <= (int64_t{1} << 28) ? fltMalloc64(kGridTag, n) : nullptr;
    // A refused size and a failed allocation both arrive here with a null grid, so they share one
    // message.
    if (!grid) {
        fprintf(stderr, "CS Error allocating Phi/Psi Surface %s\n", name);
        dataClose(fd);
        return restore(nullptr);
    }
    if (DataRead(fd, grid, n * static_cast<int64_t>(sizeof(float))) != 0) {
        fprintf(stderr, "CS Error reading data in Phi/Psi Surface %s\n", name);
        unAlloc64(kGridTag, grid, n * static_cast<int64_t>(sizeof(float)));
        dataClose(fd);
        return restore(nullptr);
    }
    getMin64(grid, n, &s->min);
    getMax64(grid, n, &s->max);
    getAvg64(grid, n, &s->mean);
    // One deviation for the whole surface; findBestCSPhiPsi uses it in place of the deviation grid
    // when devFlag is set.
    s->defaultDev = getParm(hdr, FDNOISE, 0);
    pdbStrNull(s->name);
    pdbStrCpy(s->name, name);
    s->nx = nx;
    s->ny = ny;
    s->phiMin = getParm(hdr, FDUSER1, 0);
    s->phiMax = getParm(hdr, FDUSER2, 0);
    s->psiMin = getParm(hdr, FDUSER3, 0);
    s->psiMax = getParm(hdr, FDUSER4, 0);
    // The numerator of the residue score in updatePDBSurf.
    s->normCount = static_cast<int>(getParm(hdr, FDUSER5, 0));
    // The density a cell needs before findBestCSPhiPsi lets this surface score it.
    s->threshold = getParm(hdr, FDTAU, 0);
    // Set last, so a record whose read failed keeps type 0 from the start of the function.
    s->type = type;
    dataClose(fd);
    return restore(grid);
}

// All three files are required. On a failure the grids already stored stay in the record, where
// surfFree finds them, so nothing is released here.
int surfReadCS(const char *dir, const char *name, ShiftSurface *s) {
    const struct {
        const char *format;
        float *ShiftSurface::*grid;
        const char *message;
    } files[] = {{"%s/%s.dat", &ShiftSurface::value, "VANTIX Error reading shift surface %s\n"},
                 {"%s/%s.d.dat", &ShiftSurface::density, "VANTIX Error reading density surface %s\n"},
                 {"%s/%s.q.dat", &ShiftSurface::deviation, "VANTIX Error reading dev surface %s\n"}};
    for (const auto &f : files) {
        const std::string path = format(f.format, dir, name);
        float *grid = surfRead2D(path.c_str(), name, s, surfShift);
        if (!grid) {
            fprintf(stderr, f.message, path.c_str());
            return 1;
        }
        s->*f.grid = grid;
    }
    return 0;
}

namespace {

// The store callback returns 0 on success, 1 for an error it has already reported and 2 when the
// symbol table could not be created, which prints createError. The matrix and its column data are
// freed right after the callback, so it must not keep pointers into them.
int readKeyedTable(const char *path, const char *createError, int (*store)(const float *, int, int, TabVarInfo *)) {
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    const int status = rdTable(path, &matrix, &nVars, &nRows, &vars, kRestraintNullValue);
    if (status != 0) return status;
    const int result = store(matrix, nVars, nRows, vars);
    if (result == 2) fputs(createError, stderr);
    freeTab(matrix, vars, nVars, nRows);
    return result == 0 ? 0 : 1;
}

// A text column stores in the matrix an index into the column's textList. Columns of another type,
// indices out of range and null entries give an empty string instead of a bad access.
const char *textCell(const TabVarInfo *vars, int column, const float *row) {
    const TabVarInfo &v = vars[column];
    const int code = static_cast<int>(row[column]);
    if (v.type != TAB_TEXT || code < 0 || code >= v.textCount || !v.textList[code]) return "";
    return v.textList[code];
}

}  // namespace

// Each row becomes one entry keyed by residue, atom, type and offset, for example "ALA,CA,RC,0".
// getRandCoilShift builds the same key, so the two formats must change together.
int surfReadRC(const char *path) {
    return readKeyedTable(
        path, "CSURF Error creating secondary shift table.\n",
        [](const float *matrix, int nVars, int nRows, TabVarInfo *vars) {
            const int res = getTabVar(vars, nVars, "RESNAME"), atom = getTabVar(vars, nVars, "ATOMNAME"),
                      shift = getTabVar(vars, nVars, "SHIFT"), type = getTabVar(vars, nVars, "TYPE"),
                      offset = getTabVar(vars, nVars, "OFFSET");
            if (res < 0 || atom < 0) {
                fprintf(stderr, "VANTIX RC Error: missing RESNAME/ATOMNAME.\n");
                return 1;
            }
            if (shift < 0 || type < 0 || offset < 0) {
                fprintf(stderr, "VANTIX RC Error: missing SHIFT/TYPE/OFFSET.\n");
                return 1;
            }
            // A reference to the shared pointer, so a new table is kept in the state. An existing
            // table is reused, and a second file adds to it.
            HSymTable *&table = surfaces().randCoil;
            if (!table) table = hSymTabAlloc(0);
            if (!table) return 2;
            for (int r = 0; r < nRows; r++) {
                const float *row = matrix + static_cast<int64_t>(r) * nVars;
                char key[kPdbKeySize];
                snprintf(key, sizeof key, "%s,%s,%s,%d", textCell(vars, res, row), textCell(vars, atom, row),
                         textCell(vars, type, row), static_cast<int>(row[offset]));
                hSetSymFlt(key, row[shift], table);
            }
            return 0;
        });
}

// Turns a residue-by-residue matrix into entries keyed "row,column". The order of the two names
// counts: getHomoVal must pass the row name first.
int surfReadHomo(const char *path) {
    return readKeyedTable(path, "HOMO Error creating homology table.\n",
                          [](const float *matrix, int nVars, int nRows, TabVarInfo *vars) {
                              const int res = getTabVar(vars, nVars, "RESNAME");
                              if (res < 0) {
                                  fprintf(stderr, "HOMO Error: missing RESNAME.\n");
                                  return 1;
                              }
                              HSymTable *&table = surfaces().homology;
                              if (!table) table = hSymTabAlloc(0);
                              if (!table) return 2;
                              for (int r = 0; r < nRows; r++) {
                                  const float *row = matrix + static_cast<int64_t>(r) * nVars;
                                  const char *rowName = textCell(vars, res, row);
                                  // A row whose name cell repeats the column title holds no values
                                  // and is left out.
                                  if (strcmp(rowName, "RESNAME") == 0) continue;
                                  for (int c = 0; c < nVars; c++) {
                                      if (c == res || strcmp(vars[c].name, "RESNAME") == 0) continue;
                                      char key[kPdbKeySize];
                                      snprintf(key, sizeof key, "%s,%s", rowName, vars[c].name);
                                      hSetSymFlt(key, row[c], table);
                                  }
                              }
                              return 0;
                          });
}

// Two passes over the same names: the first counts the files, the second fills the list. It
// replaces st.list without releasing an older one, so a reload needs surfFree first. After a
// failure it returns 1 and leaves the partial load for surfFree.
int surfRead(const char *dir, const char *rcName, const char *homoName, int verbose) {
    SurfaceState &st = surfaces();
    int count = 0;
    // Tests the main .dat file alone; missing density or deviation files show up later as a read
    // error in surfReadCS.
    const auto exists = [dir](const std::string &name) {
        return fileExists(format("%s/%s.dat", dir, name.c_str()).c_str()) != 0;
    };
    forEachSurface(
        [&](const std::string &name, int) {
            if (exists(name)) count++;
            return 0;
        },
        [&](const std::string &name) {
            if (exists(name)) count++;
            return 0;
        });
    // With 40 files found, 41 slots are allocated, and slot 40 is left for the zero surface.
    st.list = static_cast<ShiftSurface *>(voidMalloc64("dyn", static_cast<int64_t>(count + 1) * sizeof(ShiftSurface)));
    if (!st.list) {
        fprintf(stderr, "VANTIX Error Allocating Surface List.\n");
        return 1;
    }
    // The memory comes back raw. Clearing each slot before any file is read lets surfFree run over
    // a partly filled list.
    for (int i = 0; i <= count; i++) surfNull2(&st.list[i]);
    st.count = count + 1;
    int at = 0;
    const int status = forEachSurface(
        [&](const std::string &name, int context) {
            // The bound protects the zero slot if files appear in the directory between the two
            // passes.
            if (!exists(name) || at >= count) return 0;
            if (verbose) fprintf(stderr, "VANTIX Surface: %s\n", format("%s/%s.dat", dir, name.c_str()).c_str());
            ShiftSurface &s = st.list[at++];
            if (surfReadCS(dir, name.c_str(), &s) != 0) return 1;
            s.context = context;
            st.shiftCount++;
            return 0;
        },
        [&](const std::string &name) {
            if (!exists(name) || at >= count) return 0;
            const std::string path = format("%s/%s.dat", dir, name.c_str());
            if (verbose) fprintf(stderr, "VANTIX Surface: %s\n", path.c_str());
            ShiftSurface &s = st.list[at++];
            // A conformation surface has a value grid alone; its density and deviation stay unset,
            // and getSurfVal reports 0 for them.
            s.value = surfRead2D(path.c_str(), name.c_str(), &s, surfConf);
            if (!s.value) {
                fprintf(stderr, "DYN Error reading conformation surface %s\n", path.c_str());
                return 1;
            }
            st.confCount++;
            return 0;
        });
    if (status != 0) return 1;
    // Read after the other surfaces, so the shared header then belongs to this grid and suits the
    // maps written from it. The file is optional: without it the slot stays empty and
    // findBestCSPhiPsi refuses to scan.
    const std::string zero = format("%s/zero.dat", dir);
    if (fileExists(zero.c_str())) {
        ShiftSurface &s = st.list[count];
        s.value = surfRead2D(zero.c_str(), "zero", &s, surfZero);
        if (!s.value) {
            fprintf(stderr, "DYN Error reading null surface %s\n", zero.c_str());
            return 1;
        }
    }
    // A null name or "None" in any case skips the table. Both tables are looked for inside the
    // surface directory.
    if (rcName && strcasecmp(rcName, "None") != 0) {
        const std::string path = format("%s/%s", dir, rcName);
        if (surfReadRC(path.c_str()) != 0) {
            fprintf(stderr, "CS Error reading random coil table %s\n", path.c_str());
            return 1;
        }
    }
    if (homoName && strcasecmp(homoName, "None") != 0) {
        const std::string path = format("%s/%s", dir, homoName);
        if (surfReadHomo(path.c_str()) != 0) {
            fprintf(stderr, "CS Error reading homology table %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// Writes the shared header of the last surface read, not one made from s, so s should have the
// size that header describes. Failures are reported on stderr alone; the result is 0 in each case.
int surfWrite2D(const char *path, const ShiftSurface *s) {
    if (getPDBVerb()) fprintf(stderr, "VANTIX Writing surface %s\n", path);
    int fd = -1;
    if (dataOpen(path, &fd, 4) != 0) {
        fprintf(stderr, "CS Error opening Phi/Psi Surface %s\n", path);
        return 0;
    }
    // The chained tests skip the data once the header has failed, and the file is closed either
    // way.
    if (DataWrite(fd, surfaces().header, FDATASIZE * static_cast<int64_t>(sizeof(float))) != 0)
        fprintf(stderr, "CS Error writing header to Phi/Psi Surface %s\n", path);
    else if (s->value && DataWrite(fd, s->value, gridSize(*s) * static_cast<int64_t>(sizeof(float))) != 0)
        fprintf(stderr, "CS Error writing data to Phi/Psi Surface %s\n", path);
    dataClose(fd);
    return 0;
}

int getSurfVal(const ShiftSurface *s, float phi, float psi, float *value, float *density, float *deviation) {
    *value = kSurfNoValue;
    *density = 0.0f;
    *deviation = 0.0f;
    // Angles above 999 count as undefined. The result 0 is also a valid cell index, so callers
    // should judge by *value, which stays kSurfNoValue here.
    if (!s || phi > 999.0f || psi > 999.0f || s->nx < 1 || s->ny < 1) return 0;
    const int cell = cellOf(*s, phi, psi);
    if (s->value) *value = s->value[cell];
    if (s->density) *density = s->density[cell];
    if (s->deviation) *deviation = s->deviation[cell];
    return cell;
}

int getHomoVal(const char *name1, const char *name2, float *value) {
    *value = kSurfNoValue;
    if (!surfaces().homology) return 0;
    char key[kPdbKeySize];
    snprintf(key, sizeof key, "%s,%s", name1 ? name1 : "", name2 ? name2 : "");
    return hGetSymFlt(key, surfaces().homology, value);
}

// Takes the base entry of type RC and adds each ADJ entry found for the residue and its neighbours
// up to two places away. A base of 52.5 with adjustments of 0.1 and -0.2 gives 52.4. The return
// value reflects the base look-up alone.
int getRandCoilShift(const char *res, const char *resM1, const char *resM2, const char *resP1, const char *resP2,
                     const char *atom, int glyFlag, float *shift) {
    *shift = kShiftUnset;
    HSymTable *table = surfaces().randCoil;
    if (!table) return 0;
    const char *atomName = atom ? atom : "";
    // Unless glyFlag is set, HA1 of glycine is looked up as HA3. This has to precede the look-ups,
    // since the lambda builds its key from atomName.
    if (!glyFlag && res && (strcasecmp(res, "G") == 0 || strcasecmp(res, "GLY") == 0) &&
        strcasecmp(atomName, "HA1") == 0)
        atomName = "HA3";
    char key[kPdbKeySize];
    const auto lookUp = [&](const char *name, const char *type, int offset, float *value) {
        snprintf(key, sizeof key, "%s,%s,%s,%d", name ? name : "", atomName, type, offset);
        return hGetSymFlt(key, table, value);
    };
    const int found = lookUp(res, "RC", 0, shift);
    const struct {
        const char *name;
        int offset;
    } corrections[] = {{res, 0}, {resM2, -2}, {resM1, -1}, {resP1, 1}, {resP2, 2}};
    // The offset is part of the key, so the same residue type can have different corrections
    // before and after the atom's residue.
    for (const auto &c : corrections) {
        float adj = 0.0f;
        if (lookUp(c.name, "ADJ", c.offset, &adj)) *shift += adj;
    }
    return found;
}

// Returns the index of the linked surface, or -1 for a null row, an atom isPredCS rejects or no
// match. The old link is cleared first, so a failed search does not leave a stale one.
int getCSSurface(const char *nextName, ShiftRow *row) {
    if (!row) return -1;
    row->surface = nullptr;
    std::string atom = upper(row->atomName);
    const std::string res = upper(row->resName3);
    if (!isPredCS(res.c_str(), atom.c_str())) return -1;
    const std::string next = upper(getResName3(nextName));
    // The two glycine protons are told apart by shift: with 4.1 and 3.8 observed, the row at 4.1
    // uses HA2 and the other HA3. Equal shifts leave the atom name as it was.
    if (res == "GLY" && atom.rfind("HA", 0) == 0 && row->partner) {
        if (row->obs > row->partner->obs)
            atom = "HA2";
        else if (row->obs < row->partner->obs)
            atom = "HA3";
    }
    // A residue followed by proline uses the shared xPRO surfaces instead of its own; glycine is
    // exempt.
    const std::string part = next == "PRO" && res != "GLY" ? "xPRO" : res;
    const std::string names[] = {format("%s.%s%s", atom.c_str(), part.c_str(), ".prev"),
                                 format("%s.%s%s", atom.c_str(), part.c_str(), ".next"),
                                 format("%s.%s%s", atom.c_str(), part.c_str(), ""),
                                 format("%s%s", atom.c_str(), ".prev"),
                                 format("%s%s", atom.c_str(), ".next"),
                                 format("%s%s", atom.c_str(), "")};
    const SurfaceState &st = surfaces();
    // The names form the outer loop, so their order decides which surface wins and not the order
    // of loading. For CA of ALA, CA.ALA.prev is tried first and plain CA last.
    for (const std::string &name : names)
        for (int i = 0; i < st.count; i++)
            if (st.list[i].type == surfShift && strcasecmp(st.list[i].name, name.c_str()) == 0) {
                // Points into the shared list, so the link holds until surfFree.
                row->surface = &st.list[i];
                return i;
            }
    return -1;
}

// Links each residue to the conformation surface of its name. Residues without atoms, or with no
// matching surface, end up with a null link.
int setPhiPsiSurf(PdbResidue *residues, int count, int preProFlag) {
    if (!residues) return 0;
    const SurfaceState &st = surfaces();
    for (int r = 0; r < count; r++) {
        PdbResidue &res = residues[r];
        res.surface = nullptr;
        if (res.atomCount < 1) continue;
        const char *name = res.resName;
        // The next array entry decides, without a check that its number follows on. If no xPRO
        // surface is loaded the residue stays unlinked, because its own name is not tried
        // afterwards.
        if (preProFlag && r + 1 < count && strcasecmp(name, "PRO") != 0 && strcasecmp(name, "GLY") != 0 &&
            strcasecmp(residues[r + 1].resName, "PRO") == 0)
            name = "xPRO";
        for (int i = 0; i < st.count; i++)
            if (st.list[i].type == surfConf && strcasecmp(st.list[i].name, name) == 0) {
                res.surface = &st.list[i];
                break;
            }
    }
    return 0;
}

// Covers residues first to last inclusive; those outside the range or without a surface keep their
// old score.
int updatePDBSurf(PdbMolecule *m, int first, int last) {
    if (!m) return 0;
    for (int r = 0; r < m->resCount; r++) {
        PdbResidue &res = m->residues[r];
        if (res.resNum < first || res.resNum > last || !res.surface) continue;
        float value = kSurfNoValue, density = 0, deviation = 0;
        if (res.phi <= 999.0f && res.psi <= 999.0f)
            getSurfVal(res.surface, res.phi, res.psi, &value, &density, &deviation);
        // The score rises as the surface value falls: with normCount 1000, a value of 250 scores 4
        // and a value of 50 scores 20. A value of 0 is given score 0 to avoid dividing by it.
        res.score = value == 0.0f ? 0.0f : static_cast<float>(res.surface->normCount) / value;
    }
    return 0;
}

// Grids go before the list that holds their pointers and sizes. Shift rows and residues linked
// earlier still point into the freed list and must be linked again before use.
int surfFree() {
    SurfaceState &st = surfaces();
    for (int i = 0; i < st.count; i++) {
        ShiftSurface &s = st.list[i];
        const int64_t n = gridSize(s);
        freeGrid(&s.value, n);
        freeGrid(&s.density, n);
        freeGrid(&s.deviation, n);
    }
    if (st.list) unAlloc64("dyn", st.list, static_cast<int64_t>(st.count) * sizeof(ShiftSurface));
    hSymTabFree(st.randCoil);
    hSymTabFree(st.homology);
    return surfNull();
}

namespace {

// Upper limit for the deviation of an atom in the scan. HN has its own entry and so does not fall
// to the 1.14 of other names starting with H; names not covered get 3.0.
float sigmaCap(const char *atom) {
    const struct {
        const char *name;
        float cap;
    } caps[] = {{"N", 11.85f}, {"C", 4.35f}, {"CB", 4.02f}, {"CA", 3.69f}, {"HN", 2.25f}};
    for (const auto &c : caps)
        if (strcmp(atom, c.name) == 0) return c.cap;
    return atom[0] == 'H' ? 1.14f : 3.0f;
}

constexpr int kScanRows = 7;
// Starting value for the search of the smallest rms, and also the rms reported when no cell could
// be scored.
constexpr double kNoRms = 1e17;

}  // namespace

// Tries each whole degree of phi and psi and keeps the cell where the residue's observed shifts
// fit their surfaces best. The zero surface serves as the score map, so its grid is overwritten by
// each scan. Returns the number of shifts used, which can be positive even if no cell qualified;
// phi is then kShiftUnset.
int findBestCSPhiPsi(PdbMolecule *, ShiftTable *t, int resNum, float *phi, float *psi, float *rms, float clip,
                     float *percent, const char *nameTemplate, int devFlag) {
    *phi = *psi = *rms = *percent = kShiftUnset;
    SurfaceState &st = surfaces();
    if (!t || st.count < 1) return 0;
    if (!st.list) {
        fprintf(stderr, "CS Scan Error: no zero surface.\n");
        return 0;
    }
    ShiftSurface &zero = st.list[st.count - 1];
    // The map is indexed directly by degree, without the clamping of cellOf, so the grid must have
    // exactly this size.
    if (zero.nx != kPhiPsiScanSize || zero.ny != kPhiPsiScanSize || !zero.value) {
        fprintf(stderr, "CS Scan Error: zero surface is not 361x361 points.\n");
        return 0;
    }
    const int64_t points = gridSize(zero);
    // Scores are means of squares and cannot be negative, so -1 marks the cells that were not
    // scored.
    for (int64_t k = 0; k < points; k++) zero.value[k] = -1.0f;

    const ShiftRow *rows[kScanRows];
    float caps[kScanRows];
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        const ShiftRow &r = t->rows[i];
        // Needs a linked residue and surface, and shifts not above 900, which are treated as
        // unset.
        if (r.resNum != resNum || !r.res || !r.surface || r.obs > 900.0f || r.randomCoil > 900.0f) continue;
        if (n == kScanRows) {
            fprintf(stderr, "VANTIX Shift Count Too Large, Residue %d.\n", resNum);
            continue;
        }
        caps[n] = sigmaCap(r.atomName);
        rows[n++] = &r;
    }
    if (n == 0) {
        for (int64_t k = 0; k < points; k++) zero.value[k] = 0.0f;
        return 0;
    }

    double best = kNoRms, bestSquare = 0, largest = 0;
    int bestPhi = 0, bestPsi = 0, good = 0;
    bool found = false;
    long terms = 0;
    // Phi runs downwards and psi upwards. Since a new best must be strictly smaller, equal cells
    // resolve to the higher phi, then the lower psi.
    for (int ph = 180; ph >= -180; ph--)
        for (int ps = -180; ps <= 180; ps++) {
            double sum = 0;
            int count = 0, inside = 0;
            for (int k = 0; k < n; k++) {
                const ShiftRow &r = *rows[k];
                float v, density, s;
                // Where the residue has a conformation surface, cells with a value below 10 are
                // ruled out: skipping the row keeps count below n.
                if (r.res->surface && r.res->surface->value) {
                    getSurfVal(r.res->surface, static_cast<float>(ph), static_cast<float>(ps), &v, &density, &s);
                    if (v < 10.0f) continue;
                }
                getSurfVal(r.surface, static_cast<float>(ph), static_cast<float>(ps), &v, &density, &s);
                if (density < r.surface->threshold) continue;
                if (devFlag) s = r.surface->defaultDev;
                // Replaces a zero deviation before the division below; the cap for the atom type
                // is applied after this.
                if (s == 0.0f) s = 1.0f;
                if (s > caps[k]) s = caps[k];
                // Compares the observed secondary shift with the surface. Observed 56.0, random
                // coil 52.5 and surface 3.0 leave 0.5; with a deviation of 1.0 this adds 0.25 to
                // the sum.
                float d = r.obs - r.randomCoil - v;
                // Limits the weight of one outlier; clip 0 turns this off. With clip 2 and s 1.5,
                // a difference of 5 is cut to 3, so z is 2 and adds 4.
                if (clip != 0.0f) {
                    const float limit = clip * s;
                    if (d > limit) d = limit;
                    if (d < -limit) d = -limit;
                }
                const float z = d / s;
                sum += static_cast<double>(z) * z;
                count++;
                if (std::fabs(z) < 2.0f) inside++;
                terms++;
            }
            // A cell is scored when each of the n shifts contributed, so the means of different
            // cells rest on the same set of shifts.
            if (count != n) continue;
            const double mean = sum / n;
            // Psi selects the row and phi the column: phi -60 and psi -45 give 135 * 361 + 120 =
            // 48855.
            zero.value[(ps + 180) * kPhiPsiScanSize + (ph + 180)] = static_cast<float>(mean);
            if (inside == n) good++;
            if (std::sqrt(mean) < best) {
                best = std::sqrt(mean);
                bestSquare = mean;
                bestPhi = ph;
                bestPsi = ps;
                found = true;
            }
            if (mean > largest) largest = mean;
        }
    // Turns the map over so that the best fit is the highest point: with a largest mean of 9, a
    // cell of mean 1 becomes 8. Unscored cells become 0, like the worst scored one.
    if (terms != 0) {
        for (int64_t k = 0; k < points; k++)
            zero.value[k] = zero.value[k] >= 0.0f ? static_cast<float>(largest - zero.value[k]) : 0.0f;
        *percent = static_cast<float>(good * 100.0 / static_cast<double>(terms));
    }
    *phi = found ? static_cast<float>(bestPhi) : kShiftUnset;
    *psi = found ? static_cast<float>(bestPsi) : kShiftUnset;
    *rms = found ? static_cast<float>(std::sqrt(bestSquare)) : static_cast<float>(kNoRms);
    if (!found) *percent = 0.0f;
    // The template is the caller's text: the name is made only from one
    // integer conversion, so that no other conversion reads an argument.
    char path[4096];
    // A null template writes no map, and a rejected one costs just the map; the angles and rms are
    // already set.
    if (nameTemplate && !isZFmt(nameTemplate))
        fprintf(stderr, "CS Scan Error: bad score map name %s\n", nameTemplate);
    else if (nameTemplate && planeName(path, sizeof path, nameTemplate, resNum, resNum) == 0)
        surfWrite2D(path, &zero);
    return n;
}

// Runs the scan when the residue exists in the molecule's default chain and segment; otherwise
// returns 0 with phi and psi unset.
int scanPDBShifts(PdbMolecule *m, ShiftTable *t, int resNum, float *phi, float *psi, float *rms, float clip,
                  float *percent, const char *nameTemplate, int devFlag) {
    *phi = *psi = kShiftUnset;
    *rms = static_cast<float>(kNoRms);
    if (!m || !findRes(m, resNum, m->defChain, m->defSeg)) return 0;
    return findBestCSPhiPsi(m, t, resNum, phi, psi, rms, clip, percent, nameTemplate, devFlag);
}

}  // namespace vl
