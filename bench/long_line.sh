#!/usr/bin/env bash
# Reading a text table with one very long data line: brannel's gdbRead of a
# table whose first row holds a text of 8 MB and of 32 MB, side by side with
# `grep -c ''` counting the lines of the same file. Every reader of text
# lines in the suite goes through the same line reader, so its time should
# grow with the line's length and no faster: 4x the length, about 4x the
# time. With a second build directory (an older build, say), its brannel
# runs in the same rounds.
#
# Run it on the sanitizer build (README, Fuzzing) too: its allocator moves
# a block on every re-allocation, as some C libraries do, so that a line
# grown by a fixed step is copied once per step and its time grows with the
# square of its length. VL_BENCH_MB=1 keeps that build's rounds short; its
# leak report at exit is turned off, as it would fail the run.
#
# Each round runs the programs one after the other (which goes first
# rotates); a figure is the median over the rounds of the ratio within a
# round, so that both sides of a ratio see the same machine load. The growth
# figure is the median ratio of a brannel's time on the long line to its
# time on the short one, taken the same way.
#
#   bench/long_line.sh [build-dir] [other-build-dir]
#
# Environment: VL_BENCH_RUNS (rounds, default 5), VL_BENCH_MB (the shorter
# line in MB, default 8).
set -euo pipefail

build=${1:-build}
brannel=$(cd "$build/bin" && pwd)/brannel
[ -x "$brannel" ] || { echo "no brannel in $build/bin" >&2; exit 1; }
other=""
if [ $# -ge 2 ]; then
    other=$(cd "$2/bin" && pwd)/brannel
    [ -x "$other" ] || { echo "no brannel in $2/bin" >&2; exit 1; }
fi

runs=${VL_BENCH_RUNS:-5}
mb=${VL_BENCH_MB:-8}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

work=$(mktemp -d "${TMPDIR:-/tmp}/vllongline.XXXXXX")
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$runs" "$mb" "$brannel" "$other" <<'PY'
import statistics, subprocess, sys, time

work, runs, mb, brannel, other = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
sizes = {"short": mb * 1000000, "long": 4 * mb * 1000000}
for name, n in sizes.items():
    with open(f"{work}/{name}.tab", "w") as f:
        f.write("VARS A B\nFORMAT %d %s\n1 " + "y" * n + "\n2 z\n")
    # Both rows must be read, the one after the long line too.
    with open(f"{work}/{name}.tcl", "w") as f:
        f.write(f"set t [gdbRead table -in {work}/{name}.tab -silent]\n"
                "puts [gdbGetInfo $t -parms entryCount]\nexit 0\n")

programs = {"gdbRead": lambda name: [brannel, "-notk", f"{work}/{name}.tcl"]}
if other:
    programs["other"] = lambda name: [other, "-notk", f"{work}/{name}.tcl"]
programs["grep"] = lambda name: ["grep", "-c", "", f"{work}/{name}.tab"]
readers = [key for key in programs if key != "grep"]

def timed(command):
    t0 = time.perf_counter()
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return time.perf_counter() - t0, out.split()[-1] if out.split() else "nothing"

times = {(key, name): [] for key in programs for name in sizes}
ratios = {(key, name): [] for key in readers for name in sizes}
growth = {key: [] for key in readers}
rows = {}
for r in range(runs):
    for name in sizes:
        order = list(programs)
        order = order[r % len(order):] + order[:r % len(order)]
        t = {}
        for key in order:
            t[key], out = timed(programs[key](name))
            rows[(key, name)] = out
            times[(key, name)].append(t[key])
        for key in readers:
            ratios[(key, name)].append(t[key] / t["grep"])
    for key in readers:
        growth[key].append(times[(key, "long")][-1] / times[(key, "short")][-1])

for key in readers:
    for name in sizes:
        print(f"{key} ({name} line): {rows[(key, name)]} rows read (2 written)")
print(f"one line of {sizes['short'] // 1000000} MB and of {sizes['long'] // 1000000} MB, {runs} rounds;"
      " wall time in s, medians; ratios against grep -c in the same round")
header = f"{'MB':>6}" + "".join(f" {key:>9}" for key in programs) + "".join(f" {key + '/grep':>13}" for key in readers)
print(header)
for name, n in sizes.items():
    line = f"{n // 1000000:6d}" + "".join(f" {statistics.median(times[(key, name)]):9.3f}" for key in programs)
    line += "".join(f" {statistics.median(ratios[(key, name)]):13.2f}" for key in readers)
    print(line)
for key in readers:
    print(f"{key}, 4x the line: {statistics.median(growth[key]):.2f}x the time")
PY
