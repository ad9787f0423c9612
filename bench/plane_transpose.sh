#!/usr/bin/env bash
# TP on synthetic planes of complex X and complex Y (a hypercomplex transpose)
# of several widths, run by this build and by another (an older one, say) side
# by side; the two outputs must be the same bytes. Prints the wall time of each
# and their ratio per size, the peak memory of each (the largest resident set
# of one run, by GNU time), and with VL_BENCH_INSTRUCTIONS=1 also the
# instructions that TP's module executes per value (valgrind's callgrind,
# everything the module calls included; repeatable where times are not). The
# last two default sizes are planes of a few very long rows, of 128 MiB as
# the 8192 x 2048 one: what TP holds back besides the plane shows there.
#
#   bench/plane_transpose.sh build-dir other-build-dir
#
# Environment: VL_BENCH_RUNS (best of, default 5), VL_BENCH_SIZES (complex
# X points x vectors, default "4096x2048 8192x2048 16384x2048 262144x64
# 1048576x16"), VL_BENCH_INSTRUCTIONS (1: count instructions too).
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 build-dir other-build-dir" >&2; exit 1; }
source "$(dirname "$0")/timing.sh"
vorlund=$(vorlund_of "$1")
other=$(vorlund_of "$2")

runs=${VL_BENCH_RUNS:-5}
sizes=${VL_BENCH_SIZES:-4096x2048 8192x2048 16384x2048 262144x64 1048576x16}
counting=${VL_BENCH_INSTRUCTIONS:-0}
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (Debian package time)" >&2; exit 1; }
if [ "$counting" = 1 ]; then
    command -v valgrind >/dev/null || { echo "no valgrind (Debian package valgrind)" >&2; exit 1; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vlplane.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The largest resident set of one run, in MiB.
peak() {
    /usr/bin/time -f %M -o "$work/rss" "$1" -in "$work/plane" -fn TP > "$work/peak.out"
    awk '{ printf "%.1f", $1 / 1024 }' "$work/rss"
}

# Instructions executed inside uYTP (the module, all it calls included) for
# one run, divided by the values of the plane.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$1" -in "$work/plane" -fn TP \
        > "$work/cg.out" 2> "$work/cg.log"
    callgrind_annotate --inclusive=yes "$work/cg" |
        awk -v values="$2" '/vl::uYTP\(/ { gsub(",", "", $1); printf "%.1f", $1 / values; exit }'
}

printf 'TP, complex x complex, wall time in s, best of %d; peak memory in MiB\n' "$runs"
if [ "$counting" = 1 ]; then
    printf '%-12s %9s %9s %7s %9s %9s %10s %10s\n' size other this this/other "other MiB" "this MiB" \
        "other i/v" "this i/v"
else
    printf '%-12s %9s %9s %7s %9s %9s\n' size other this this/other "other MiB" "this MiB"
fi
for size in $sizes; do
    IFS=x read -r x y <<<"$size"
    /usr/bin/python3 - "$work/plane" "$x" "$y" <<'PY'
import sys
import numpy as np
path, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
h = np.zeros(512, dtype=np.float32)
h[1], h[2], h[9] = 4008636160.0, 2.345, 2
h[24:28] = [2, 1, 3, 4]
h[99] = h[97] = h[95] = h[386] = x
h[219], h[15], h[32] = y, 1, 1
h[55] = h[56] = h[106] = 0
h[57], h[442], h[443] = 0, 1, y
rng = np.random.default_rng(1)
with open(path, "wb") as f:
    f.write(h.tobytes())
    for _ in range(y):
        f.write(rng.standard_normal(2 * x).astype(np.float32).tobytes())
PY
    times=$(two_builds "$vorlund" "$other" "$runs" "$work" "-in '$work/plane' -fn TP") ||
        { echo "$size: the two builds' outputs differ" >&2; exit 1; }
    read -r to tn <<<"$times"
    line=$(awk -v s="$size" -v tn="$tn" -v to="$to" 'BEGIN { printf "%-12s %9.3f %9.3f %7.2f", s, to, tn, tn / to }')
    line+=$(printf ' %9s %9s' "$(peak "$other")" "$(peak "$vorlund")")
    if [ "$counting" = 1 ]; then
        values=$((2 * x * y))
        line+=$(printf ' %10s %10s' "$(instructions "$other" "$values")" "$(instructions "$vorlund" "$values")")
    fi
    echo "$line"
done
