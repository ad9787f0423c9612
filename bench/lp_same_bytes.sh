#!/usr/bin/env bash
# The LP stage of two builds on the same inputs must write the same bytes:
# a change to the speed of the least-squares solution or the root finding
# keeps every floating-point operation and its order. At order 64 the
# rebuild of the polynomial from its roots is ill-conditioned, so any
# change in the arithmetic shows there as large differences.
#
#   bench/lp_same_bytes.sh new-build-dir reference-build-dir
#
# Inputs: complex and real vectors of 256 points (damped sinusoids with
# noise, noise alone, a vector of zeros); orders 8, 16, 32 and 64, forward
# and forward-backward, with and without root fixing, signal counts below
# the order, prediction before the data, backward coefficients and the fit.
set -euo pipefail

new=$(cd "${1:?new build dir}/bin" && pwd)/vorlund
ref=$(cd "${2:?reference build dir}/bin" && pwd)/vorlund
[ -x "$new" ] && [ -x "$ref" ] || { echo "no vorlund in one of the build dirs" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vllpbytes.XXXXXX")
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
work = sys.argv[1]
x, y = 256, 12
rng = np.random.default_rng(7)

def header(real):
    h = np.zeros(512, dtype=np.float32)
    h[1], h[2], h[9] = 4008636160.0, 2.345, 2
    h[24:28] = [2, 1, 3, 4]
    h[99] = h[95] = h[386] = x
    h[97] = x
    h[219], h[15], h[32], h[51], h[54] = y, 1, 1, 1, 1
    h[100], h[229], h[119], h[218] = 8000.0, 2000.0, 600.0, 60.0
    h[56], h[55], h[106] = (1, 1, 1) if real else (0, 1, 0)
    h[442], h[443], h[399] = 1, y, 1
    return h

t = np.arange(x)
vectors = []
for r in range(y):
    sig = np.zeros(x, complex)
    if r == y - 1:
        pass  # zeros: the decomposition of a zero matrix
    elif r == y - 2:
        sig = rng.normal(0, 1, x) + 1j * rng.normal(0, 1, x)
    else:
        for _ in range(1 + r % 6):
            f, d, a = rng.uniform(-0.45, 0.45), rng.uniform(0.0, 0.02), rng.uniform(0.1, 1.0)
            sig += a * np.exp((2j * np.pi * f - d) * t + 1j * rng.uniform(0, 2 * np.pi))
        sig += rng.normal(0, 10.0 ** -(1 + r % 4), x) + 1j * rng.normal(0, 10.0 ** -(1 + r % 4), x)
    vectors.append(sig)
for real in (False, True):
    with open(f"{work}/{'real' if real else 'complex'}.fid", "wb") as f:
        f.write(header(real).tobytes())
        for sig in vectors:
            parts = [sig.real] if real else [sig.real, sig.imag]
            f.write(np.concatenate(parts).astype(np.float32).tobytes())
PY

cases=()
for order in 8 16 32 64; do
    cases+=("-ord $order" "-ord $order -fb" "-ord $order -fb -nofix" "-ord $order -fb -sig 3")
done
cases+=("-ord 64 -fixMode -1" "-ord 32 -b" "-ord 16 -before -pred 24 -x1 25 -fb -fix" "-ord 12 -fit -pred 64"
    "-ord 64 -fb -fixMode 2 -pred 100")

failed=0 count=0
for data in complex real; do
    for flags in "${cases[@]}"; do
        # shellcheck disable=SC2086
        "$ref" -in "$work/$data.fid" -fn LP $flags -out "$work/ref.out" -ov 2> "$work/ref.err"
        # shellcheck disable=SC2086
        "$new" -in "$work/$data.fid" -fn LP $flags -out "$work/new.out" -ov 2> "$work/new.err"
        count=$((count + 1))
        if ! cmp -s "$work/ref.out" "$work/new.out" || ! cmp -s "$work/ref.err" "$work/new.err"; then
            echo "differ: $data LP $flags" >&2
            failed=$((failed + 1))
        fi
    done
done
if [ "$failed" -ne 0 ]; then
    echo "$failed of $count LP runs differ" >&2
    exit 1
fi
echo "LP output identical to the reference build in all $count runs (orders 8 to 64, complex and real)"
