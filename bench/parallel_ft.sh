#!/usr/bin/env bash
# FT of 4096 x 2048 complex points through one vorlund stage and, side by
# side in one run, through THREAD with 2, 4 and 8 child pipelines and
# through a client with 2 and 4 servers on this host; prints the wall times
# and the speed-ups over the one stage, and checks that every output equals
# the one stage's byte for byte. A NULL stage (input and output alone) is
# timed too: the FT's own share of the one stage is what the parallel forms
# can spread, while every vector still passes through the parent or client.
#
#   bench/parallel_ft.sh [build-dir]
#
# The servers start through a stand-in remote shell that runs the command on
# this host (no remote login is needed). Environment: VL_BENCH_RUNS (best
# of, default 5), VL_BENCH_X and VL_BENCH_Y (complex points per vector and
# vectors, default 4096 and 2048).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
[ -x "$bin/vorlund" ] || { echo "no vorlund in $build/bin" >&2; exit 1; }

runs=${VL_BENCH_RUNS:-5}
x=${VL_BENCH_X:-4096}
y=${VL_BENCH_Y:-2048}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

source "$here/timing.sh"
complex_stream fid "$x" "$y" noise

mkdir rshbin
cat > rshbin/rsh <<'SH'
#!/bin/sh
[ "$1" = -n ] && shift
shift
exec /bin/sh -c "$*" < /dev/null
SH
chmod +x rshbin/rsh
export PATH="$work/rshbin:$bin:$PATH"
for n in 2 4; do
    for _ in $(seq "$n"); do echo "localhost 1"; done > "servers$n.txt"
done

names=(null-stage one-stage thread-2 thread-4 thread-8 client-2 client-4)
commands=(
    "vorlund -fn NULL"
    "vorlund -fn FT"
    "vorlund -fn THREAD -threadCount 2 -thread vorlund -fn FT"
    "vorlund -fn THREAD -threadCount 4 -thread vorlund -fn FT"
    "vorlund -fn THREAD -threadCount 8 -thread vorlund -fn FT"
    "vorlund -fn FT -client servers2.txt"
    "vorlund -fn FT -client servers4.txt"
)

declare -a best
# Runs alternate between the forms, so that all see the same machine load.
for _ in $(seq "$runs"); do
    for i in "${!commands[@]}"; do
        t=$(timed "${commands[$i]} < fid > out$i")
        best[$i]=$(smaller "$t" "${best[$i]:-}")
    done
done

printf 'FT of %d x %d complex points, best of %d runs, %d cores\n' "$x" "$y" "$runs" "$(nproc)"
printf '%-10s %9s %9s\n' form seconds speed-up
for i in "${!commands[@]}"; do
    if [ "$i" = 0 ]; then
        awk -v t="${best[0]}" 'BEGIN { printf "%-10s %9.3f %9s\n", "null-stage", t, "(I/O)" }'
        continue
    fi
    cmp -s out1 "out$i" || { echo "${names[$i]}: output differs from one stage" >&2; exit 1; }
    awk -v n="${names[$i]}" -v t="${best[$i]}" -v t1="${best[1]}" \
        'BEGIN { printf "%-10s %9.3f %8.2fx\n", n, t, t1 / t }'
done
