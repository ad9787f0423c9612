#!/usr/bin/env bash
# A selection by an M-language condition and a two-key sort of a table of
# 10^5 rows in brannel's table database, side by side with the same work by
# awk and sort(1) on the text file. The results must be the same rows; gdbSort
# keeps rows of equal keys in table order, so sort is told to (-s) as well.
#
# The database times are taken inside the script around gdbSelect and
# gdbSort (the table already in memory); the whole brannel run (start-up,
# reading, the work, writing the result) is timed as well. awk and sort are
# timed whole, reading the file themselves.
#
#   bench/gdb_select.sh [build-dir]
#
# Environment: VL_BENCH_RUNS (best of, default 3), VL_BENCH_ROWS (default
# 100000).
set -euo pipefail

build=${1:-build}
brannel=$(cd "$build/bin" && pwd)/brannel
[ -x "$brannel" ] || { echo "no brannel in $build/bin" >&2; exit 1; }

runs=${VL_BENCH_RUNS:-3}
rows=${VL_BENCH_ROWS:-100000}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlgdb.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ID, X in [0, 10), Y in tenths up to 4.9 (many ties), a name, and V unique.
awk -v n="$rows" 'BEGIN {
    srand(7)
    print "VARS   ID X Y NAME V"
    print "FORMAT %d %.4f %.1f %s %.1f"
    print ""
    for (i = 1; i <= n; i++)
        printf "%d %.4f %.1f n%d %.1f\n", i, rand() * 10, int(rand() * 50) / 10, int(rand() * 1000), (i * 7919 % 100003) / 10
}' > "$work/t.tab"

# One brannel run does one piece of work on the file and prints how long
# the work itself took, in seconds.
cat > "$work/select.tcl" <<'TCL'
set t [gdbRead table -in [lindex $argv 0]]
set start [clock microseconds]
set s [gdbSelect -from $t -cond {X > 5 && Y < 2.5} -new]
puts [expr {([clock microseconds] - $start) / 1e6}]
gdbWrite $s [lindex $argv 1] -notext
TCL
cat > "$work/sort.tcl" <<'TCL'
set t [gdbRead table -in [lindex $argv 0]]
set start [clock microseconds]
gdbSort [gdbFind $t Y] <[gdbFind $t V]
puts [expr {([clock microseconds] - $start) / 1e6}]
gdbWrite $t [lindex $argv 1] -notext
TCL

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

names=("gdbSelect (M)" "awk" "gdbSort (2 keys)" "sort -s -k")
commands=(
    "'$brannel' '$work/select.tcl' '$work/t.tab' '$work/gdb_select.out' > '$work/select.time'"
    "awk 'NR > 3 && \$2 > 5 && \$3 < 2.5' '$work/t.tab' > '$work/awk.out'"
    "'$brannel' '$work/sort.tcl' '$work/t.tab' '$work/gdb_sort.out' > '$work/sort.time'"
    "tail -n +4 '$work/t.tab' | LC_ALL=C sort -s -k3,3g -k5,5gr > '$work/sort.out'"
)

# Runs alternate between the programs, so that all see the same load.
best=("" "" "" "")
work_best=("" "")
for _ in $(seq "$runs"); do
    for i in "${!commands[@]}"; do
        best[$i]=$(smaller "$(timed "${commands[$i]}")" "${best[$i]}")
    done
    work_best[0]=$(smaller "$(cat "$work/select.time")" "${work_best[0]}")
    work_best[1]=$(smaller "$(cat "$work/sort.time")" "${work_best[1]}")
done

same() { cmp -s <(tail -n +4 "$1") "$2" && echo same || echo DIFFERENT; }
echo "selection: $(same "$work/gdb_select.out" "$work/awk.out") rows as awk ($(wc -l < "$work/awk.out") rows)"
echo "sort:      $(same "$work/gdb_sort.out" "$work/sort.out") order as sort"

printf '%d rows, best of %d runs\n' "$rows" "$runs"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-18s %10s %10s %14s\n' "" "work s" "run s" "x awk/sort"
printf '%-18s %10.3f %10.3f %7s %6s\n' "${names[0]}" "${work_best[0]}" "${best[0]}" \
    "$(ratio "${work_best[0]}" "${best[1]}")" "$(ratio "${best[0]}" "${best[1]}")"
printf '%-18s %10s %10.3f\n' "${names[1]}" "" "${best[1]}"
printf '%-18s %10.3f %10.3f %7s %6s\n' "${names[2]}" "${work_best[1]}" "${best[2]}" \
    "$(ratio "${work_best[1]}" "${best[3]}")" "$(ratio "${best[2]}" "${best[3]}")"
printf '%-18s %10s %10.3f\n' "${names[3]}" "" "${best[3]}"
echo "(x awk/sort: the work, then the whole brannel run, over the whole awk or sort run)"
