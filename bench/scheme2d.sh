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

/usr/bin/python3 "$here/fid2d.py" "$work/fid2d" "$x" "$y"
# The FT-alone stream: the same vectors, repeated to a longer run.
/usr/bin/python3 "$here/fid2d.py" "$work/fid1d" "$x" "$y" $(( ftVectors / y )) real

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

v="'$vorlund'"
scheme="$(scheme2d "$vorlund" "$work/fid2d") | cat > /dev/null"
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
