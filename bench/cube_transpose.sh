#!/usr/bin/env bash
# ZTP on synthetic cubes of several sizes (complex X, Y and Z), run by this
# build and by another (an older one, say) side by side; the two outputs must
# be the same bytes. Prints the wall time of each and their ratio per size.
#
#   bench/cube_transpose.sh build-dir other-build-dir
#
# Environment: VL_BENCH_RUNS (best of, default 5), VL_BENCH_SIZES (complex
# X x Y x Z points, default "512x64x64 1024x128x64 2048x128x128").
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 build-dir other-build-dir" >&2; exit 1; }
source "$(dirname "$0")/timing.sh"
vorlund=$(vorlund_of "$1")
other=$(vorlund_of "$2")

runs=${VL_BENCH_RUNS:-5}
sizes=${VL_BENCH_SIZES:-512x64x64 1024x128x64 2048x128x128}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlcube.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf 'ZTP, wall time in s, best of %d\n' "$runs"
printf '%-14s %9s %9s %7s\n' size other this this/other
for size in $sizes; do
    IFS=x read -r x y z <<<"$size"
    /usr/bin/python3 - "$work/cube" "$x" "$y" "$z" <<'PY'
import sys
import numpy as np
path, x, y, z = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
h = np.zeros(512, dtype=np.float32)
h[1], h[2], h[9] = 4008636160.0, 2.345, 3
h[24:28] = [2, 1, 3, 4]
h[99] = h[97] = h[95] = h[386] = x
h[219], h[15], h[32] = 2 * y, 2 * z, 1
h[55] = h[56] = h[51] = h[106] = 0
h[57], h[442], h[443] = 1, 1, 2 * y
rng = np.random.default_rng(1)
with open(path, "wb") as f:
    f.write(h.tobytes())
    for _ in range(2 * z):
        f.write(rng.standard_normal(2 * x * 2 * y).astype(np.float32).tobytes())
PY
    times=$(two_builds "$vorlund" "$other" "$runs" "$work" "-in '$work/cube' -fn ZTP") ||
        { echo "$size: the two builds' outputs differ" >&2; exit 1; }
    read -r to tn <<<"$times"
    awk -v s="$size" -v tn="$tn" -v to="$to" 'BEGIN { printf "%-14s %9.3f %9.3f %7.2f\n", s, to, tn, tn / to }'
done
