#!/usr/bin/env bash
# FT of 2048 x 512 complex points two ways, side by side: a brannel script
# that runs FT on every vector in memory through nmrInit and nmrExec, reading
# and writing files with sysRead and sysWrite, against one vorlund -fn FT
# stage reading and writing files. The two results must be the same bytes.
#
#   bench/nmrexec.sh [build-dir]
#
# Environment: VL_BENCH_RUNS (best of, default 5).
set -euo pipefail

build=${1:-build}
bin=$(cd "$build/bin" && pwd)
brannel=$bin/brannel
vorlund=$bin/vorlund
[ -x "$brannel" ] && [ -x "$vorlund" ] || { echo "no brannel or vorlund in $build/bin" >&2; exit 1; }

runs=${VL_BENCH_RUNS:-5}
x=2048
y=512

work=$(mktemp -d "${TMPDIR:-/tmp}/vlnmrexec.XXXXXX")
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/fid" "$x" "$y" <<'PY'
import sys
import numpy as np
path, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
h = np.zeros(512, dtype=np.float32)
h[1], h[2], h[9] = 4008636160.0, 2.345, 2
h[24:28] = [2, 1, 3, 4]
h[99] = h[97] = h[95] = h[386] = x
h[219], h[15], h[32], h[51], h[54] = y, 1, 1, 1, 1
h[100], h[229], h[119], h[218] = 8000.0, 2000.0, 600.0, 60.0
h[56], h[55], h[106] = 0, 1, 0
h[442], h[443], h[399] = 1, y, 1
t = np.arange(x)
with open(path, "wb") as f:
    f.write(h.tobytes())
    for r in range(y):
        sig = np.exp(2j * np.pi * (0.21 + r * 1e-4) * t - t / 400.0)
        f.write(np.concatenate([sig.real, sig.imag]).astype(np.float32).tobytes())
PY

# The script streams the plane as a stage does: each vector is read into the
# handle's buffers, transformed there and written out. It prints the time of
# its vector loop.
cat > "$work/ft.tcl" <<'TCL'
lassign $argv input output x y
set h [sysMalloc 512 float]
set in [sysOpen $input r]
sysReadNS $in $h 512
set ft [nmrInit $h re im -fn FT]
set out [sysOpen $output w]
sysWrite $out $h 512
set start [clock microseconds]
for {set r 0} {$r < $y} {incr r} {
    sysReadNS $in $re $x
    sysReadNS $in $im $x
    nmrExec $ft
    sysWrite $out $re $x
    sysWrite $out $im $x
}
puts [expr {([clock microseconds] - $start) / 1e6}]
sysClose $in
sysClose $out
TCL

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

shell="env -u DISPLAY '$brannel' '$work/ft.tcl' '$work/fid' '$work/shell.ft' $x $y > '$work/loop.txt'"
stage="'$vorlund' -in '$work/fid' -fn FT -out '$work/stage.ft' -ov"

# Runs alternate, so that both sides see the same machine load.
tb="" tv="" tl=""
for _ in $(seq "$runs"); do
    tb=$(smaller "$(timed "$shell")" "$tb")
    tl=$(smaller "$(cat "$work/loop.txt")" "$tl")
    tv=$(smaller "$(timed "$stage")" "$tv")
done

# The data, byte for byte (the stage's output file also records the data
# range in its header).
cmp <(tail -c +2049 "$work/shell.ft") <(tail -c +2049 "$work/stage.ft") ||
    { echo "nmrExec and vorlund results differ" >&2; exit 1; }

printf 'FT of %d x %d complex points, files in and out, best of %d\n' "$x" "$y" "$runs"
awk -v tb="$tb" -v tv="$tv" -v tl="$tl" 'BEGIN {
    printf "  brannel nmrExec %.3f s (vector loop %.3f s)   vorlund -fn FT stage %.3f s\n", tb, tl, tv
    printf "  ratio %.2f whole run, %.2f vector loop (target <= 1)\n", tb / tv, tl / tv }'
