#!/usr/bin/env bash
# A 2D processing scheme on a synthetic hypercomplex 2048 x 512 FID (window,
# zero fill, FT, phase, transpose, and the same along Y) timed against as
# many NULL stages; then the FT stage alone against the transform kernel's
# own per-vector cost for vectors of the same size.
#
#   bench/scheme2d.sh [build-dir]
#
# Environment: VL_BENCH_RUNS (best of, default 5), VL_BENCH_FT_VECTORS
# (vectors of the FT-alone stream, default 8192), VL_FFT_US (per-vector
# kernel time in microseconds from another benchmark; measured here with
# bench/ft_kernel.cpp when unset).
set -euo pipefail

build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
bin=$(cd "$build/bin" && pwd)
build=$(cd "$build" && pwd)
vorlund=$bin/vorlund
[ -x "$vorlund" ] || { echo "no vorlund in $build/bin" >&2; exit 1; }

runs=${VL_BENCH_RUNS:-5}
ftVectors=${VL_BENCH_FT_VECTORS:-8192}
x=2048
y=512

work=$(mktemp -d "${TMPDIR:-/tmp}/vlscheme.XXXXXX")
trap 'rm -rf "$work"' EXIT

# path, complex X points, rows, whether Y is complex (States rows)
/usr/bin/python3 - "$work" "$x" "$y" "$ftVectors" <<'PY'
import sys
import numpy as np
work, x, y, ftRows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])

def header(rows, complexY):
    h = np.zeros(512, dtype=np.float32)
    h[1], h[2], h[9] = 4008636160.0, 2.345, 2
    h[24:28] = [2, 1, 3, 4]
    h[99] = h[97] = h[95] = h[386] = x          # size, apod and time-domain size of X
    h[219], h[15], h[32] = rows, 1, 1
    h[428] = h[387] = rows // 2 if complexY else rows
    h[100], h[229] = 8000.0, 2000.0             # sweep widths
    h[119], h[218] = 600.0, 60.0                # observe frequencies
    h[56], h[55], h[106] = 0, 0 if complexY else 1, 0
    h[256] = 2 if complexY else 0
    h[442], h[443] = 1, rows
    return h

t = np.arange(x)
rng = np.random.default_rng(1)
def plane(rows):
    data = np.empty((rows, 2, x), dtype=np.float32)
    for r in range(rows):
        ty = r // 2
        yMod = (np.cos if r % 2 == 0 else np.sin)(2 * np.pi * 0.13 * ty) * np.exp(-ty / 100.0)
        sig = yMod * np.exp(2j * np.pi * 0.21 * t - t / 400.0) + 0.5 * np.exp(-2j * np.pi * 0.07 * t - t / 300.0)
        data[r, 0], data[r, 1] = sig.real, sig.imag
    return data + rng.normal(0, 1e-3, data.shape).astype(np.float32)

with open(f"{work}/fid2d", "wb") as f:
    f.write(header(y, True).tobytes())
    f.write(plane(y).tobytes())
# The FT-alone stream: the same vectors, repeated to a longer run.
with open(f"{work}/fid1d", "wb") as f:
    f.write(header(ftRows, False).tobytes())
    block = plane(y).tobytes()
    for _ in range(ftRows // y):
        f.write(block)
PY

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

v="'$vorlund'"
window="-fn SP -off 0.5 -end 0.98 -pow 2 -c 0.5"
scheme="$v -in '$work/fid2d' $window | $v -fn ZF -auto | $v -fn FT | $v -fn PS -p0 43 -p1 0 | $v -fn TP"
scheme+=" | $v $window | $v -fn ZF -auto | $v -fn FT | $v -fn PS -p0 -12 -p1 0 -di | $v -fn TP | cat > /dev/null"
nulls="$v -in '$work/fid2d' -fn NULL"
for _ in $(seq 9); do nulls+=" | $v -fn NULL"; done
nulls+=" | cat > /dev/null"
ftOnly="$v -in '$work/fid1d' -fn FT | cat > /dev/null"
nullOnly="$v -in '$work/fid1d' -fn NULL | cat > /dev/null"

# Runs alternate, so that both sides see the same machine load.
ts="" tn="" tf="" t0=""
for _ in $(seq "$runs"); do
    ts=$(smaller "$(timed "$scheme")" "$ts")
    tn=$(smaller "$(timed "$nulls")" "$tn")
    tf=$(smaller "$(timed "$ftOnly")" "$tf")
    t0=$(smaller "$(timed "$nullOnly")" "$t0")
done

if [ -z "${VL_FFT_US:-}" ]; then
    c++ -O2 -std=c++20 -I"$source_dir/lib" "$here/ft_kernel.cpp" \
        "$build/lib/numeric/libvl_numeric.a" "$build/lib/core/libvl_core.a" -o "$work/ft_kernel"
    VL_FFT_US=$("$work/ft_kernel" "$x" "$ftVectors")
fi

printf '2D scheme on %d x %d complex, 10 stages each, best of %d\n' "$x" "$y" "$runs"
awk -v ts="$ts" -v tn="$tn" 'BEGIN {
    printf "  scheme %.3f s   NULL stages %.3f s   ratio %.2f\n", ts, tn, ts / tn }'
awk -v tf="$tf" -v t0="$t0" -v n="$ftVectors" -v k="$VL_FFT_US" 'BEGIN {
    extra = (tf - t0) / n * 1e6
    printf "FT stage alone, %d vectors of %d complex points\n", n, 2048
    printf "  FT %.3f s   NULL %.3f s   extra %.2f us/vector   kernel %.2f us/vector   ratio %.2f (target <= 1.5)\n",
           tf, t0, extra, k, extra / k }'
