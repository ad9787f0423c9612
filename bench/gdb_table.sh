#!/usr/bin/env bash
# brannel's table database on a large table (10^6 rows, about 30 MB of
# text), side by side with the text tools doing the same work:
#
#   select  gdbRead, gdbSelect by an M-language condition, gdbWrite of the
#           selection: the whole brannel run against awk making the same
#           selection of the file; and the peak memory of that run against
#           the size of the file;
#   sort    gdbSort by two keys (the table already in memory) against the
#           whole run of `sort -s` with the same keys on the file; and the
#           whole brannel run (reading, sorting, writing) against it.
#
# Each round runs the two sides of a figure one after the other (which goes
# first alternates); a figure is the median over the rounds of the ratio
# within a round, so that both sides see the same machine load. The outputs
# must be the same rows in the same order.
#
#   bench/gdb_table.sh [build-dir]
#
# Environment: VL_BENCH_RUNS (rounds, default 5), VL_BENCH_ROWS (default
# 1000000).
set -euo pipefail

build=${1:-build}
brannel=$(cd "$build/bin" && pwd)/brannel
[ -x "$brannel" ] || { echo "no brannel in $build/bin" >&2; exit 1; }

runs=${VL_BENCH_RUNS:-5}
rows=${VL_BENCH_ROWS:-1000000}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlgdbtab.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ID, X in [0, 10), Y in tenths up to 4.9 (many ties), a name, and V unique.
awk -v n="$rows" 'BEGIN {
    srand(7)
    print "VARS   ID X Y NAME V"
    print "FORMAT %d %.4f %.1f %s %.1f"
    print ""
    for (i = 1; i <= n; i++)
        printf "%d %.4f %.1f n%d %.1f\n", i, rand() * 10, int(rand() * 50) / 10, int(rand() * 1000), (i * 7919 % 1000003) / 10
}' > "$work/t.tab"

cat > "$work/select.tcl" <<'TCL'
set t [gdbRead table -in [lindex $argv 0]]
set s [gdbSelect -from $t -cond {X > 5 && Y < 2.5} -new]
gdbWrite $s [lindex $argv 1] -notext
TCL
# The sort's own time, in seconds, on standard output.
cat > "$work/sort.tcl" <<'TCL'
set t [gdbRead table -in [lindex $argv 0]]
set start [clock microseconds]
gdbSort [gdbFind $t Y] <[gdbFind $t V]
puts [expr {([clock microseconds] - $start) / 1e6}]
gdbWrite $t [lindex $argv 1] -notext
TCL

/usr/bin/python3 - "$work" "$runs" "$rows" "$brannel" <<'PY'
import os, statistics, sys, time

work, runs, rows, brannel = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
env = dict(os.environ, LC_ALL="C")
table = f"{work}/t.tab"

def run(words, out):
    """Wall time in s and peak resident memory in bytes of one run."""
    t0 = time.perf_counter()
    pid = os.posix_spawn(words[0], words, env, file_actions=[(os.POSIX_SPAWN_OPEN, 1, out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)])
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit(f"{words[0]} failed")
    return time.perf_counter() - t0, usage.ru_maxrss * 1024

select = ([brannel, f"{work}/select.tcl", table, f"{work}/gdb_select.out"], "/dev/null")
awk = (["/usr/bin/awk", "NR > 3 && $2 > 5 && $3 < 2.5", table], f"{work}/awk.out")
gsort = ([brannel, f"{work}/sort.tcl", table, f"{work}/gdb_sort.out"], f"{work}/sort.time")
tsort = (["/bin/sh", "-c", f"tail -n +4 '{table}' | sort -s -k3,3g -k5,5gr"], f"{work}/sort.out")

figures = {"select": [], "sort": [], "sort run": []}
memory = []
times = {"brannel select": [], "awk": [], "brannel sort": [], "gdbSort": [], "sort -s": []}
for r in range(runs):
    pairs = [("select", select, awk), ("sort", gsort, tsort)]
    for name, ours, theirs in pairs:
        order = [ours, theirs] if r % 2 == 0 else [theirs, ours]
        result = {id(c): run(*c) for c in order}
        t_ours, peak = result[id(ours)]
        t_theirs, _ = result[id(theirs)]
        if name == "select":
            memory.append(peak)
            times["brannel select"].append(t_ours)
            times["awk"].append(t_theirs)
        else:
            times["brannel sort"].append(t_ours)
            figures["sort run"].append(t_ours / t_theirs)
            with open(f"{work}/sort.time") as f:
                t_ours = float(f.read())
            times["gdbSort"].append(t_ours)
            times["sort -s"].append(t_theirs)
        figures[name].append(t_ours / t_theirs)

def body(path, skip):
    with open(path) as f:
        return f.read().split("\n", skip)[-1] if skip else f.read()

same_select = body(f"{work}/gdb_select.out", 3) == body(f"{work}/awk.out", 0)
same_sort = body(f"{work}/gdb_sort.out", 3) == body(f"{work}/sort.out", 0)
size = os.path.getsize(table)
print(f"selection: {'same rows as' if same_select else 'DIFFERENT rows from'} awk; "
      f"sort: {'same order as' if same_sort else 'DIFFERENT order from'} sort -s")
print(f"{rows} rows, {size / 1e6:.1f} MB of text, {runs} rounds; medians")
for name in times:
    print(f"  {name:16} {statistics.median(times[name]):8.3f} s")
print(f"read+select+write / awk:  {statistics.median(figures['select']):6.2f}")
print(f"gdbSort / sort -s:        {statistics.median(figures['sort']):6.2f}")
print(f"brannel sort run / sort -s: {statistics.median(figures['sort run']):4.2f}")
print(f"peak memory / text size:  {statistics.median(memory) / size:6.2f}  ({statistics.median(memory) / 2**20:.0f} MiB)")
PY
