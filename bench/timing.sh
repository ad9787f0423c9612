# Shell helpers shared by the benchmark scripts (sourced, not run).

# The vorlund of a build directory, as an absolute path; a message and a
# failure when the build has none.
vorlund_of() {
    local bin
    bin=$(cd "$1/bin" 2>/dev/null && pwd) && [ -x "$bin/vorlund" ] || { echo "no vorlund in $1/bin" >&2; return 1; }
    echo "$bin/vorlund"
}

# Wall time of one run of a pipeline, in seconds.
timed() {
    local t0 t1
    t0=$(date +%s.%N)
    bash -c "set -o pipefail; $1"
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}

# The smaller of two times; an empty second one counts as no time yet.
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

# One vorlund stage of two builds on the same input, in alternating runs so
# that both see the same machine load; prints the best wall times of the
# other build and of this one, and fails when their outputs differ.
# Arguments: this vorlund, the other vorlund, runs, a scratch directory, the
# stage's arguments (one string, quoted for the shell).
two_builds() {
    local this=$1 other=$2 runs=$3 work=$4 args=$5 tn="" to=""
    for _ in $(seq "$runs"); do
        tn=$(smaller "$(timed "'$this' $args > '$work/new'")" "$tn")
        to=$(smaller "$(timed "'$other' $args > '$work/old'")" "$to")
    done
    cmp -s "$work/new" "$work/old" && echo "$to $tn"
}

# Writes a 2D stream of complex vectors: the header, then zeros or, with
# "noise" as the fourth word, normally distributed values (the same each
# time). Arguments: path, complex points per vector, vectors.
complex_stream() {
    /usr/bin/python3 - "$@" <<'PY'
import sys
import numpy as np
path, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
noise = sys.argv[4:] == ["noise"]
h = np.zeros(512, dtype=np.float32)
h[1], h[2], h[9] = 4008636160.0, 2.345, 2
h[24:28] = [2, 1, 3, 4]
h[99] = h[97] = h[95] = x
h[219], h[15], h[32] = y, 1, 1
h[55], h[56], h[106] = 1, 0, 0
h[57], h[442], h[443] = 1, 1, y
rng = np.random.default_rng(1)
with open(path, "wb") as f:
    f.write(h.tobytes())
    zeros = np.zeros(2 * x, dtype=np.float32).tobytes()
    for _ in range(y):
        f.write(rng.standard_normal(2 * x).astype(np.float32).tobytes() if noise else zeros)
PY
}

# The 2D processing scheme (window, zero fill, FT, phase, transpose, and the
# same along Y, imaginaries deleted) of the vorlund given, reading the file
# given; the caller adds where the output goes. A third argument replaces the
# last phase correction's "-di" (an empty one keeps every imaginary part).
scheme2d() {
    local v="'$1'" window="-fn SP -off 0.5 -end 0.98 -pow 2 -c 0.5" last=${3--di}
    local line="$v -in '$2' $window | $v -fn ZF -auto | $v -fn FT | $v -fn PS -p0 43 -p1 0 | $v -fn TP"
    line+=" | $v $window | $v -fn ZF -auto | $v -fn FT | $v -fn PS -p0 -12 -p1 0 $last | $v -fn TP"
    echo "$line"
}
