#!/usr/bin/env bash
# The 2D processing scheme of bench/scheme2d.sh on synthetic hypercomplex
# FIDs of several sizes, run by this build, by the numpy program
# bench/scheme2d.py doing the same work and, given one, by another build (an
# older one, say) side by side; the two builds' outputs must be the same
# bytes. Prints the best wall time of each and, per size, the median of the
# pairwise ratios of the runs taken in turn.
#
#   bench/scheme2d_sizes.sh build-dir [other-build-dir]
#
# The scheme keeps every imaginary part to the end: "-di" on hypercomplex data
# now pairs the Y rows where builds before that mend dropped half of them, so
# with it an older build's output is not the same bytes (VL_BENCH_LAST_PS="-di"
# times it anyway against a build that has the mend).
#
# Environment: VL_BENCH_RUNS (rounds, default 5), VL_BENCH_SIZES (complex X
# points x rows, default "512x128 2048x512 8192x2048"), VL_BENCH_LAST_PS
# (flags of the last phase correction, default none).
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 build-dir [other-build-dir]" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
vorlund=$(cd "$1/bin" && pwd)/vorlund
[ -x "$vorlund" ] || { echo "no vorlund in $1/bin" >&2; exit 1; }
other=""
if [ $# -eq 2 ]; then
    other=$(cd "$2/bin" && pwd)/vorlund
    [ -x "$other" ] || { echo "no vorlund in $2/bin" >&2; exit 1; }
fi

runs=${VL_BENCH_RUNS:-5}
sizes=${VL_BENCH_SIZES:-512x128 2048x512 8192x2048}
last=${VL_BENCH_LAST_PS:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlsizes.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$here/timing.sh"

# The machine's load: eight cores are shared, so ratios move with it.
load() { cut -d' ' -f1 /proc/loadavg; }

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '2D scheme, 10 stages, wall time in s, best of %d; ratios: median of %d pairs; load %s\n' "$runs" "$runs" "$(load)"
if [ -n "$other" ]; then
    printf '%-12s %9s %9s %9s %11s %10s\n' size numpy other this this/numpy this/other
else
    printf '%-12s %9s %9s %11s\n' size numpy this this/numpy
fi
for size in $sizes; do
    x=${size%x*}
    y=${size#*x}
    /usr/bin/python3 "$here/fid2d.py" "$work/fid" "$x" "$y"
    # Runs alternate, so that all see the same machine load.
    tn="" to="" tp="" rp="" ro=""
    for _ in $(seq "$runs"); do
        n=$(timed "$(scheme2d "$vorlund" "$work/fid" "$last") > '$work/new'")
        p=$(timed "/usr/bin/python3 '$here/scheme2d.py' '$work/fid' '$work/numpy'")
        tn=$(smaller "$n" "$tn") tp=$(smaller "$p" "$tp")
        rp+="$(awk -v a="$n" -v b="$p" 'BEGIN { print a / b }') "
        if [ -n "$other" ]; then
            o=$(timed "$(scheme2d "$other" "$work/fid" "$last") > '$work/old'")
            to=$(smaller "$o" "$to")
            ro+="$(awk -v a="$n" -v b="$o" 'BEGIN { print a / b }') "
        fi
    done
    if [ -n "$other" ]; then
        cmp -s "$work/new" "$work/old" || { echo "$size: the two builds' outputs differ" >&2; exit 1; }
        awk -v s="$size" -v tn="$tn" -v to="$to" -v tp="$tp" -v rp="$(echo "$rp" | median)" \
            -v ro="$(echo "$ro" | median)" 'BEGIN {
            printf "%-12s %9.3f %9.3f %9.3f %11.2f %10.2f\n", s, tp, to, tn, rp, ro }'
    else
        awk -v s="$size" -v tn="$tn" -v tp="$tp" -v rp="$(echo "$rp" | median)" 'BEGIN {
            printf "%-12s %9.3f %9.3f %11.2f\n", s, tp, tn, rp }'
    fi
done
printf 'load at the end %s\n' "$(load)"
rm -f "$work/fid" "$work/new" "$work/old" "$work/numpy"
