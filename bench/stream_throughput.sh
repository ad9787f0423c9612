#!/usr/bin/env bash
# Streams about 1 GB through NULL stages of vorlund and, side by side,
# through cat, and prints the throughputs and their ratio.
#
#   bench/stream_throughput.sh [build-dir]
#
# Environment: VL_BENCH_MB (stream size, default 1024), VL_BENCH_X (points
# per vector, default 2048, complex), VL_BENCH_RUNS (best of, default 5),
# VL_BENCH_ARGS (extra vorlund flags, e.g. "-buff 16").
set -euo pipefail

build=${1:-build}
vorlund=$(cd "$build/bin" && pwd)/vorlund
[ -x "$vorlund" ] || { echo "no vorlund in $build/bin" >&2; exit 1; }

mb=${VL_BENCH_MB:-1024}
x=${VL_BENCH_X:-2048}
runs=${VL_BENCH_RUNS:-5}
args=${VL_BENCH_ARGS:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

# Zeros: NULL never looks at the values.
vectors=$(( mb * 1024 * 1024 / (x * 8) ))
complex_stream "$work/stream.fid" "$x" "$vectors"
bytes=$(stat -c %s "$work/stream.fid")

stages() {
    local stage=$1 n=$2 line="cat '$work/stream.fid'"
    for _ in $(seq "$n"); do line+=" | $stage"; done
    echo "$line | cat > /dev/null"
}

printf 'stream: %d MB, %d vectors of %d complex points, best of %d\n' \
    $(( bytes / 1048576 )) "$vectors" "$x" "$runs"
printf '%-8s %12s %12s %8s\n' stages "cat MB/s" "vorlund MB/s" ratio
for n in 1 2 4; do
    # Runs alternate between the two, so that both see the same machine load.
    tc="" tv=""
    for _ in $(seq "$runs"); do
        tc=$(smaller "$(timed "$(stages cat "$n")")" "$tc")
        tv=$(smaller "$(timed "$(stages "'$vorlund' -fn NULL $args" "$n")")" "$tv")
    done
    awk -v n="$n" -v b="$bytes" -v tc="$tc" -v tv="$tv" 'BEGIN {
        rc = b / 1048576 / tc; rv = b / 1048576 / tv
        printf "%-8s %12.0f %12.0f %7.0f%%\n", n, rc, rv, 100 * rv / rc }'
done
