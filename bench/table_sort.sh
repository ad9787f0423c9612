#!/usr/bin/env bash
# Reading a text table whose name column holds a new name on every row:
# bilvosta sorting a table by its fifth column, side by side with
# `sort -s -k5,5n` on the same file, at a quarter of the rows and at all of
# them. Both keep rows of equal keys in file order, so the rows must come out
# in the same order.
#
# Each round runs the two programs one after the other (which goes first
# alternates); a figure is the median over the rounds of the ratio within a
# round, so that both sides of a ratio see the same machine load. The growth
# figure is the median ratio of bilvosta's time on all the rows to its time on
# a quarter of them, taken the same way.
#
#   bench/table_sort.sh [build-dir]
#
# Environment: VL_BENCH_RUNS (rounds, default 7), VL_BENCH_ROWS (default
# 100000).
set -euo pipefail

build=${1:-build}
bilvosta=$(cd "$build/bin" && pwd)/bilvosta
[ -x "$bilvosta" ] || { echo "no bilvosta in $build/bin" >&2; exit 1; }

runs=${VL_BENCH_RUNS:-7}
rows=${VL_BENCH_ROWS:-100000}

work=$(mktemp -d "${TMPDIR:-/tmp}/vltabsort.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ID, X, Y, a name met once, and V with many ties (whole numbers, exact as
# floats).
table() {
    awk -v n="$1" 'BEGIN {
        srand(11)
        print "VARS   ID X Y NAME V"
        print "FORMAT %d %.4f %.1f %s %d"
        print ""
        for (i = 1; i <= n; i++)
            printf "%d %.4f %.1f name%07d %d\n", i, rand() * 10, int(rand() * 50) / 10, (i * 7919) % 1000003, int(rand() * 1000)
    }'
}
table "$((rows / 4))" > "$work/quarter.tab"
table "$rows" > "$work/all.tab"

/usr/bin/python3 - "$work" "$runs" "$rows" "$bilvosta" <<'PY'
import os, statistics, subprocess, sys, time

work, runs, rows, bilvosta = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
env = dict(os.environ, LC_ALL="C")

def bil(name):
    return [bilvosta, f"{work}/{name}.tab", f"{work}/{name}.bil", "4"]

def srt(name):
    return ["sh", "-c", f"tail -n +4 '{work}/{name}.tab' | sort -s -k5,5n > '{work}/{name}.srt'"]

def timed(command):
    t0 = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=env)
    return time.perf_counter() - t0

def ids(path, skip):
    with open(path) as f:
        return [line.split()[0] for line in f if line.strip() and not skip(line)]

ratios = {"quarter": [], "all": []}
growth = []
times = {"quarter": [], "all": [], "quarter sort": [], "all sort": []}
for r in range(runs):
    b = {}
    for name in ("quarter", "all"):
        pair = [("bil", bil(name)), ("srt", srt(name))]
        if r % 2:
            pair.reverse()
        t = {key: timed(command) for key, command in pair}
        ratios[name].append(t["bil"] / t["srt"])
        times[name].append(t["bil"])
        times[name + " sort"].append(t["srt"])
        b[name] = t["bil"]
    growth.append(b["all"] / b["quarter"])

for name in ("quarter", "all"):
    data = lambda line: line.split()[0].isdigit()
    same = ids(f"{work}/{name}.bil", lambda line: not data(line)) == ids(f"{work}/{name}.srt", lambda line: False)
    print(f"{name}: bilvosta's order is {'the same as' if same else 'DIFFERENT from'} sort -s")

print(f"{rows} rows (and {rows // 4}), {rows} distinct names, {runs} rounds; wall time in s, medians")
print(f"{'rows':>8} {'bilvosta':>9} {'sort -s':>9} {'bil/sort':>9}")
for name, n in (("quarter", rows // 4), ("all", rows)):
    print(f"{n:8d} {statistics.median(times[name]):9.3f} {statistics.median(times[name + ' sort']):9.3f}"
          f" {statistics.median(ratios[name]):9.2f}")
print(f"bilvosta, 4x the rows: {statistics.median(growth):.2f}x the time")
PY
