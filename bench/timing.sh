# Shell helpers shared by the benchmark scripts (sourced, not run).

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

# The 2D processing scheme (window, zero fill, FT, phase, transpose, and the
# same along Y, imaginaries deleted) of the vorlund given, reading the file
# given; the caller adds where the output goes.
scheme2d() {
    local v="'$1'" window="-fn SP -off 0.5 -end 0.98 -pow 2 -c 0.5"
    local line="$v -in '$2' $window | $v -fn ZF -auto | $v -fn FT | $v -fn PS -p0 43 -p1 0 | $v -fn TP"
    line+=" | $v $window | $v -fn ZF -auto | $v -fn FT | $v -fn PS -p0 -12 -p1 0 -di | $v -fn TP"
    echo "$line"
}
