#!/usr/bin/env bash
# gruvelin converting a 2D States Varian FID file (4-byte big-endian
# integers, complex X) against cat of the same bytes, side by side, with the
# peak memory of each; given another build (an older one, say), its gruvelin
# runs in the same rounds and its output must be the same bytes. Prints the
# median of the pairwise ratios.
#
#   bench/gruvelin_stream.sh [build-dir] [other-build-dir]
#
# Environment: VL_BENCH_RUNS (rounds, default 5), VL_BENCH_X (complex points
# per FID, default 2048), VL_BENCH_FIDS (FIDs, both Y components counted,
# default 8192: 128 MiB).
set -euo pipefail

build=${1:-build}
other=${2:-}
gruvelin=$(cd "$build/bin" && pwd)/gruvelin
[ -x "$gruvelin" ] || { echo "no gruvelin in $build/bin" >&2; exit 1; }
if [ -n "$other" ]; then
    gruvelinOld=$(cd "$other/bin" && pwd)/gruvelin
    [ -x "$gruvelinOld" ] || { echo "no gruvelin in $other/bin" >&2; exit 1; }
fi

runs=${VL_BENCH_RUNS:-5}
x=${VL_BENCH_X:-2048}
fids=${VL_BENCH_FIDS:-8192}

work=$(mktemp -d "${TMPDIR:-/tmp}/vlgruvelin.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The file header (blocks, traces, words per trace, bytes per word, ...,
# status: data, 4-byte, complex), then per FID a 28-byte block header and
# its words.
/usr/bin/python3 - "$work/fid" "$x" "$fids" << 'PY'
import sys
import numpy as np
path, x, fids = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
words = 2 * x
head = np.array([fids, 1, words, 4, 4 * words, 4 * words + 28], dtype=">i4").tobytes()
head += np.array([0, 0x1 | 0x4 | 0x40], dtype=">i2").tobytes() + np.array([1], dtype=">i4").tobytes()
rng = np.random.default_rng(3)
with open(path, "wb") as f:
    f.write(head)
    for i in range(fids):
        block = np.zeros(7, dtype=">i4")
        block[1] = i + 1
        f.write(block.tobytes())
        f.write(rng.integers(-2**20, 2**20, words, dtype=np.int32).astype(">i4").tobytes())
PY
bytes=$(stat -c %s "$work/fid")
flags="-ndim 2 -xN $((2 * x)) -xT $x -xMODE Complex -yN $fids -yT $((fids / 2)) -yMODE Complex"

# Wall time in s and peak memory in KiB of one command.
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time" bash -c "$1"
    cat "$work/time"
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf 'gruvelin: 2D States FID of %d MiB, %d FIDs of %d complex points; median of %d pairs\n' \
    $(( bytes / 1048576 )) "$fids" "$x" "$runs"
rc="" ro="" tc="" tg="" to="" mg="" mo=""
for _ in $(seq "$runs"); do
    read -r c _ <<< "$(measure "cat '$work/fid' > '$work/cat'")"
    read -r g m <<< "$(measure "'$gruvelin' -in '$work/fid' $flags > '$work/new'")"
    tc+="$c " tg+="$g " mg=$m
    rc+="$(awk -v a="$g" -v b="$c" 'BEGIN { print a / b }') "
    if [ -n "$other" ]; then
        read -r o m <<< "$(measure "'$gruvelinOld' -in '$work/fid' $flags > '$work/old'")"
        to+="$o " mo=$m
        ro+="$(awk -v a="$g" -v b="$o" 'BEGIN { print a / b }') "
    fi
done
if [ -n "$other" ]; then
    # The header records when it was written (words 283-285 and 294-296);
    # everything else must be the same bytes.
    /usr/bin/python3 - "$work/new" "$work/old" << 'PY' || { echo "the two builds' outputs differ" >&2; exit 1; }
import sys
a, b = (bytearray(open(p, "rb").read()) for p in sys.argv[1:3])
for word in (283, 284, 285, 294, 295, 296):
    a[4 * word:4 * word + 4] = b[4 * word:4 * word + 4] = bytes(4)
sys.exit(a != b)
PY
    printf '%-10s %8s %10s\n' program 'time s' 'peak MiB'
    printf '%-10s %8.3f %10s\n' cat "$(echo "$tc" | median)" "-"
    printf '%-10s %8.3f %10.1f\n' this "$(echo "$tg" | median)" "$(awk -v m="$mg" 'BEGIN { print m / 1024 }')"
    printf '%-10s %8.3f %10.1f\n' other "$(echo "$to" | median)" "$(awk -v m="$mo" 'BEGIN { print m / 1024 }')"
    printf 'this/cat %.2f   this/other %.2f\n' "$(echo "$rc" | median)" "$(echo "$ro" | median)"
else
    printf '%-10s %8s %10s\n' program 'time s' 'peak MiB'
    printf '%-10s %8.3f %10s\n' cat "$(echo "$tc" | median)" "-"
    printf '%-10s %8.3f %10.1f\n' this "$(echo "$tg" | median)" "$(awk -v m="$mg" 'BEGIN { print m / 1024 }')"
    printf 'this/cat %.2f\n' "$(echo "$rc" | median)"
fi
