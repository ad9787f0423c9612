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
