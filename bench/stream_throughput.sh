#!/usr/bin/env bash
# Streams about 1 GB through chains of 1, 2, 4 and 8 NULL stages of vorlund
# and, side by side, through chains of as many cat, and prints the wall times
# and their ratio. Given a second build directory (an older build, say), its
# vorlund runs in the same rounds, and its output must be the same bytes.
#
#   bench/stream_throughput.sh [build-dir] [other-build-dir]
#
# Environment: VL_BENCH_MB (stream size, default 1024), VL_BENCH_X (points
# per vector, default 2048, complex), VL_BENCH_RUNS (best of, default 5),
# VL_BENCH_CHAINS (default "1 2 4 8"), VL_BENCH_ARGS (extra vorlund flags,
# e.g. "-buff 16").
set -euo pipefail

build=${1:-build}
other=${2:-}
vorlund=$(cd "$build/bin" && pwd)/vorlund
[ -x "$vorlund" ] || { echo "no vorlund in $build/bin" >&2; exit 1; }
if [ -n "$other" ]; then
    vorlundOld=$(cd "$other/bin" && pwd)/vorlund
    [ -x "$vorlundOld" ] || { echo "no vorlund in $other/bin" >&2; exit 1; }
fi

mb=${VL_BENCH_MB:-1024}
x=${VL_BENCH_X:-2048}
runs=${VL_BENCH_RUNS:-5}
chains=${VL_BENCH_CHAINS:-1 2 4 8}
args=${VL_BENCH_ARGS:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

# NULL never looks at the values; distinct ones show a misplaced block when
# the outputs are compared.
vectors=$(( mb * 1024 * 1024 / (x * 8) ))
complex_stream "$work/stream.fid" "$x" "$vectors" noise
bytes=$(stat -c %s "$work/stream.fid")

stages() {
    local stage=$1 n=$2 out=$3 line="cat '$work/stream.fid'"
    for _ in $(seq "$n"); do line+=" | $stage"; done
    echo "$line > '$out'"
}

printf 'stream: %d MB, %d vectors of %d complex points, wall time in s, best of %d\n' \
    $(( bytes / 1048576 )) "$vectors" "$x" "$runs"
if [ -n "$other" ]; then
    printf '%-7s %8s %9s %7s %9s %7s %10s\n' stages cat vorlund ratio other ratio this/other
else
    printf '%-7s %8s %9s %7s\n' stages cat vorlund ratio
fi
for n in $chains; do
    # Runs alternate between the chains, so that all see the same machine load.
    tc="" tv="" to=""
    for _ in $(seq "$runs"); do
        tc=$(smaller "$(timed "$(stages cat "$n" "$work/cat")")" "$tc")
        tv=$(smaller "$(timed "$(stages "'$vorlund' -fn NULL $args" "$n" "$work/new")")" "$tv")
        if [ -n "$other" ]; then
            to=$(smaller "$(timed "$(stages "'$vorlundOld' -fn NULL $args" "$n" "$work/old")")" "$to")
        fi
    done
    # The header records the stages; the data must pass unchanged.
    cmp -s <(tail -c +2049 "$work/stream.fid") <(tail -c +2049 "$work/new") ||
        { echo "NULL stages changed the data" >&2; exit 1; }
    if [ -n "$other" ]; then
        cmp -s "$work/new" "$work/old" || { echo "the two builds' outputs differ" >&2; exit 1; }
        awk -v n="$n" -v tc="$tc" -v tv="$tv" -v to="$to" 'BEGIN {
            printf "%-7s %8.3f %9.3f %7.2f %9.3f %7.2f %10.2f\n", n, tc, tv, tv / tc, to, to / tc, tv / to }'
    else
        awk -v n="$n" -v tc="$tc" -v tv="$tv" 'BEGIN { printf "%-7s %8.3f %9.3f %7.2f\n", n, tc, tv, tv / tc }'
    fi
done
