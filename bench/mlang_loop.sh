#!/usr/bin/env bash
# Times one loop of 10^7 passes of scalar arithmetic and an array update in
# the macro language (interpreted and compiled), and side by side the same
# loop in Tcl 8.6 (inside a proc, so that it is byte-compiled) and in awk;
# prints the times and how many times longer each takes than the macro. With
# a second build (an older one, say) its macro runs join the table.
#
#   bench/mlang_loop.sh [build-dir [other-build-dir]]
#
# Environment: VL_BENCH_RUNS (best of, default 3), VL_BENCH_PASSES (default
# 10000000).
set -euo pipefail

build=${1:-build}
host=$(cd "$build/tests/macro" && pwd)/mhost
[ -x "$host" ] || { echo "no mhost in $build/tests/macro" >&2; exit 1; }
otherHost=""
if [ $# -ge 2 ]; then
    otherHost=$(cd "$2/tests/macro" && pwd)/mhost
    [ -x "$otherHost" ] || { echo "no mhost in $2/tests/macro" >&2; exit 1; }
fi
command -v tclsh >/dev/null || { echo "no tclsh (Debian package tcl)" >&2; exit 1; }
tclVersion=$(echo 'puts [info tclversion]' | tclsh)
[ "$tclVersion" = 8.6 ] || echo "note: tclsh is Tcl $tclVersion, not 8.6" >&2

runs=${VL_BENCH_RUNS:-3}
passes=${VL_BENCH_PASSES:-10000000}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat > "$work/loop.M" <<M
float a[100];
x = 0;
for (i = 0; i < $passes; i++) {
    x = x + i * 0.5;
    a[i % 100] = x;
}
print x, a[99], "\n";
M

cat > "$work/loop.tcl" <<TCL
proc run {} {
    set a [lrepeat 100 0.0]
    set x 0.0
    for {set i 0} {\$i < $passes} {incr i} {
        set x [expr {\$x + \$i * 0.5}]
        lset a [expr {\$i % 100}] \$x
    }
    puts "\$x [lindex \$a 99]"
}
run
TCL

cat > "$work/loop.awk" <<AWK
BEGIN {
    x = 0
    for (i = 0; i < $passes; i++) {
        x = x + i * 0.5
        a[i % 100] = x
    }
    print x, a[99]
}
AWK

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

names=("M interpreted" "M compiled" "Tcl $tclVersion" "awk ($(basename "$(readlink -f "$(command -v awk)")"))")
commands=("'$host' '$work/loop.M'" "'$host' -c '$work/loop.M'" "tclsh '$work/loop.tcl'" "awk -f '$work/loop.awk'")
if [ -n "$otherHost" ]; then
    names+=("other M interp." "other M compiled")
    commands+=("'$otherHost' '$work/loop.M'" "'$otherHost' -c '$work/loop.M'")
fi

echo "results (the final sum and last element of each):"
for i in "${!commands[@]}"; do
    printf '  %-16s %s\n' "${names[$i]}" "$(bash -c "${commands[$i]}")"
done

# Runs alternate between the languages, so that all see the same load.
best=()
for _ in $(seq "$runs"); do
    for i in "${!commands[@]}"; do
        best[$i]=$(smaller "$(timed "${commands[$i]} > /dev/null")" "${best[$i]:-}")
    done
done

printf '%d passes, best of %d runs\n' "$passes" "$runs"
printf '%-16s %10s %12s\n' "" seconds "x M interp."
for i in "${!commands[@]}"; do
    printf '%-16s %10.3f %12.2f\n' "${names[$i]}" "${best[$i]}" \
        "$(awk -v a="${best[$i]}" -v b="${best[0]}" 'BEGIN { print a / b }')"
done
