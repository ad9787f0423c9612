#!/usr/bin/python3
"""dynSurface's estimate of a call's work against the time the call takes.

brannel's dynSurface refuses sizes whose work, counted in probe tests, is
beyond both of its limits: 2e9 tests for the whole call (a few seconds), and
4e6 tests for each atom (so that molecules of any size are taken at the
default sizes, which need about 3e5). This runs a grid of sizes on molecules
of 4 to 50,025 atoms and prints, for each call, the two figures as the
library works them out (checked against those of each refusal), and the CPU
time of the call itself, or "refused": the time of a run less that of a run
that only reads the molecule, best of VL_BENCH_RUNS. A refused call is timed
again with the sizes its message says fit. With a second build (one from
before the limit, say), its times are printed beside, so that the seconds
per test can be seen on calls the first build refuses.

The molecules are ideal alpha helices of 23 residues (N, CA, C, O and CB;
100 degrees and 1.5 A a residue), set side by side 10 A apart and in layers
40 A apart for the larger ones, and a 4-atom ALA fragment.

    bench/surface_work.py [build-dir] [other-build-dir]

Environment: VL_BENCH_RUNS (best of, default 3), VL_BENCH_LARGE=1 adds the
20,125- and 50,025-atom molecules at the default sizes (tens of seconds),
VL_BENCH_OTHER_MOST (default 3e10): the second build runs no call of more
tests than this (a minute or more).
"""
import math
import os
import re
import resource
import struct
import subprocess
import sys
import tempfile

builds = sys.argv[1:3] or ["build"]
brannels = [os.path.abspath(os.path.join(b, "bin", "brannel")) for b in builds]
for b in brannels:
    if not os.access(b, os.X_OK):
        sys.exit(f"no brannel at {b}")
runs = int(os.environ.get("VL_BENCH_RUNS", "3"))
other_most = float(os.environ.get("VL_BENCH_OTHER_MOST", "3e10"))
large = os.environ.get("VL_BENCH_LARGE") == "1"

FOUR_PI = 12.5663706
RADIUS = {"C": 1.70, "H": 1.20, "N": 1.55, "O": 1.52, "P": 1.80, "S": 1.80}
FIRST_RESIDUE = [("N", 1.360, -0.744, -0.860), ("CA", 2.300, 0.000, 0.000), ("C", 1.409, 0.778, 0.890),
                 ("O", 1.348, 1.131, 2.100), ("CB", 3.250, -0.573, -0.600)]


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def helices(count, atoms=None):
    """count helices of 23 residues, cut to `atoms` atoms."""
    side = max(1, math.ceil(math.sqrt(count)))
    out = []
    for h in range(count):
        ox, oy, oz = 10.0 * (h % side), 10.0 * (h // side % side), 40.0 * (h // (side * side))
        for i in range(23):
            c, s = math.cos(math.radians(100 * i)), math.sin(math.radians(100 * i))
            for name, x, y, z in FIRST_RESIDUE:
                out.append((name, 23 * h + i + 1, ox + c * x - s * y, oy + s * x + c * y, oz + z + 1.5 * i))
    return out[:atoms] if atoms else out


FRAGMENT = [("N", 1, 0.0, 1.35, 0.1), ("CA", 1, 0.0, 0.0, 0.0), ("C", 1, 1.45, -0.45, -0.15),
            ("O", 1, 1.9, -1.1, 0.8)]


def pdb_text(atoms):
    lines = [f"ATOM  {k + 1:5d}  {name:<3s} ALA A{res % 10000:4d}    {x:8.3f}{y:8.3f}{z:8.3f}  1.00  0.00"
             for k, (name, res, x, y, z) in enumerate(atoms)]
    return "\n".join(lines) + "\nEND\n"


def estimate(atoms, r=1.4, tol=0.1, step=0.1, cube=1.0):
    """The work as dynSurface works it out before it builds its index: probe
    tests per atom and in all (lib/structure/surface.cpp, gridShape)."""
    r, tol, step, cube = f32(r), f32(tol), f32(step), f32(cube)
    xyz = [(f32(round(x, 3)), f32(round(y, 3)), f32(round(z, 3))) for _, _, x, y, z in atoms]
    rmax = max(RADIUS.get(a[0][0], 2.0) for a in atoms)
    margin = 2.1 * max(f32(rmax) + 2.1 * tol, r + 2.1 * tol, 1.8 * cube)
    visits, cubes, dims = 1.0, 1.0, []
    for d in range(3):
        lo, hi = min(p[d] for p in xyz), max(p[d] for p in xyz)
        dims.append(hi - lo)
        n = math.floor(((hi + margin) - (lo - margin)) / cube) + 1
        cubes *= n
        visits *= min(n, 2 * margin / cube + 4)
    points = max(1.0, math.ceil(cube / step - 0.5)) ** 3
    near = FOUR_PI / 3 * (margin / cube) ** 3
    a, b, e = dims
    rounded = (a * b * e + 2 * margin * (a * b + b * e + e * a) + FOUR_PI / 4 * margin ** 2 * (a + b + e) +
               FOUR_PI / 3 * margin ** 3)
    listing = min(cubes, len(atoms) * near, rounded / cube ** 3)
    per_atom = near * points
    return per_atom, len(atoms) * (per_atom + 8 * visits) + listing * points + 20 * cubes


READ = "set m [dynRead -in [lindex $argv 0]]\n"
SURFACE = READ + """set rc [catch {dynSurface -src $m {*}[lrange $argv 1 end]} r]
puts "status $rc: $r"
"""


def cpu_seconds(brannel, work, script, words):
    """Best CPU time of brannel over the runs, and its last output."""
    best, out = math.inf, ""
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        done = subprocess.run([brannel, "-notk", script, *words], cwd=work, capture_output=True, text=True,
                              env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        best = min(best, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
        out = done.stdout + done.stderr
    return best, out


def call(brannel, work, mol, sizes):
    """(seconds of the call or None when refused, message)."""
    read, _ = cpu_seconds(brannel, work, "read.tcl", [mol])
    seconds, out = cpu_seconds(brannel, work, "surface.tcl", [mol, *sizes.split()])
    if "status 0:" in out:
        return max(0.0, seconds - read), ""
    errors = [line for line in out.splitlines() if "Error" in line]
    return None, errors[0] if errors else out.strip()


def timed(seconds, total):
    """Seconds and nanoseconds per test, the latter where there is time
    enough to tell."""
    if seconds is None:
        return f"{'refused':>7} {'':>7}"
    per_test = f"{1e9 * seconds / total:7.2f}" if seconds >= 0.05 else f"{'':>7}"
    return f"{seconds:7.2f} {per_test}"


def report(work, molecules, name, words):
    """Prints one call's row; the sizes its refusal says fit, or None. A
    row whose figures differ from the refusal's raises."""
    kw = dict(zip([w[1:] for w in words.split()[::2]], map(float, words.split()[1::2])))
    per_atom, total = estimate(molecules[name], **kw)
    seconds, message = call(brannels[0], work, name + ".pdb", words)
    row = f"{name:>6} {words or 'defaults':<26} {per_atom:9.3g} {total:9.3g} {timed(seconds, total)}"
    if len(brannels) > 1:
        other = call(brannels[1], work, name + ".pdb", words)[0] if total <= other_most else "skipped"
        row += f" {other:>8}" if other == "skipped" else f" {timed(other, total)}"
    print(row, flush=True)
    if seconds is not None:
        return None
    print(f"{'':>8}{message}")
    figures = re.search(r"need (\S+) probe tests per atom, more than \d+, and (\S+) in all", message)
    if figures and (abs(float(figures[1]) / per_atom - 1) > 1e-3 or abs(float(figures[2]) / total - 1) > 1e-3):
        raise SystemExit(f"the figures worked out here for {name} atoms {words} differ from the library's")
    fit = re.search(r"; (-(?:cube|step) .*) fits\.", message)
    return merge(words, fit[1]) if fit else None


def merge(words, fit):
    """words with the sizes named in fit put in."""
    sizes = dict(zip(words.split()[::2], words.split()[1::2]))
    sizes.update(zip(fit.split()[::2], fit.split()[1::2]))
    return " ".join(f"{k} {v}" for k, v in sizes.items())


def main():
    molecules = {"4": FRAGMENT, "115": helices(1), "300": helices(3, 300), "5175": helices(45)}
    cases = [
        ("4", ["", "-step 0.04", "-step 0.02", "-r 5", "-r 10", "-tol 2", "-tol 5", "-tol 10", "-tol 20",
               "-cube 3", "-cube 10", "-r 4 -tol 1", "-cube 0.1 -step 0.1"]),
        ("115", ["", "-step 0.05", "-step 0.03", "-step 0.02", "-r 5", "-r 10", "-tol 1.5", "-tol 2", "-tol 5",
                 "-cube 3", "-cube 5", "-cube 10", "-cube 0.1 -step 0.1"]),
        ("300", ["", "-step 0.03", "-r 5", "-r 10", "-tol 1.5", "-tol 2", "-cube 3", "-cube 0.15 -step 0.15"]),
        ("5175", ["", "-r 2", "-r 3", "-tol 0.5", "-tol 1", "-step 0.07", "-cube 0.3 -step 0.3", "-r 10"]),
    ]
    if large:
        molecules["20125"] = helices(175)
        molecules["50025"] = helices(435)
        cases += [("20125", ["", "-r 2"]), ("50025", [""])]
    with tempfile.TemporaryDirectory() as work:
        for script, text in (("read.tcl", READ), ("surface.tcl", SURFACE)):
            with open(os.path.join(work, script), "w") as f:
                f.write(text)
        for name, atoms in molecules.items():
            with open(os.path.join(work, name + ".pdb"), "w") as f:
                f.write(pdb_text(atoms))
        header = f"{'atoms':>6} {'sizes':<26} {'per atom':>9} {'in all':>9} {'s':>7} {'ns/test':>7}"
        print(header + (f" {'other s':>8} {'ns/test':>7}" if len(brannels) > 1 else ""))
        for name, sizeList in cases:
            for words in sizeList:
                while words is not None:
                    words = report(work, molecules, name, words)


main()
