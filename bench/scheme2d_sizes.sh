#!/usr/bin/env bash
# The 2D processing scheme of bench/scheme2d.sh on synthetic hypercomplex
# FIDs of several sizes, run by this build and by another (an older one, say)
# side by side; the two outputs must be the same bytes. Prints the wall time
# of each and their ratio per size.
#
#   bench/scheme2d_sizes.sh build-dir other-build-dir
#
# The scheme keeps every imaginary part to the end: "-di" on hypercomplex data
# now pairs the Y rows where builds before that mend dropped half of them, so
# with it an older build's output is not the same bytes (VL_BENCH_LAST_PS="-di"
# times it anyway against a build that has the mend).
#
# Environment: VL_BENCH_RUNS (best of, default 5), VL_BENCH_SIZES (complex X
# points x rows, default "512x128 2048x512 8192x2048"), VL_BENCH_LAST_PS
# (flags of the last phase correction, default none).
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 build-dir other-build-dir" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
vorlund=$(cd "$1/bin" && pwd)/vorlund
other=$(cd "$2/bin" && pwd)/vorlund
[ -x "$vorlund" ] && [ -x "$other" ] || { echo "no vorlund in $1/bin or $2/bin" >&2; exit 1; }

runs=${VL_BENCH_RUNS:-5}
sizes=${VL_BENCH_SIZES:-512x128 2048x512 8192x2048}
last=${VL_BENCH_LAST_PS:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlsizes.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$here/timing.sh"

printf '2D scheme, 10 stages, wall time in s, best of %d\n' "$runs"
printf '%-12s %9s %9s %7s\n' size other this this/other
for size in $sizes; do
    x=${size%x*}
    y=${size#*x}
    /usr/bin/python3 "$here/fid2d.py" "$work/fid" "$x" "$y"
    # Runs alternate, so that both builds see the same machine load.
    tn="" to=""
    for _ in $(seq "$runs"); do
        tn=$(smaller "$(timed "$(scheme2d "$vorlund" "$work/fid" "$last") > '$work/new'")" "$tn")
        to=$(smaller "$(timed "$(scheme2d "$other" "$work/fid" "$last") > '$work/old'")" "$to")
    done
    cmp -s "$work/new" "$work/old" || { echo "$size: the two builds' outputs differ" >&2; exit 1; }
    awk -v s="$size" -v tn="$tn" -v to="$to" 'BEGIN { printf "%-12s %9.3f %9.3f %7.2f\n", s, to, tn, tn / to }'
done
rm -f "$work/fid" "$work/new" "$work/old"
