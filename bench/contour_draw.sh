#!/usr/bin/env bash
# lumsket drawing the contours of a plane (10 positive and 10 negative
# levels) under Xvfb against matplotlib's contour drawing the same array and
# levels into an image of the window's size, side by side. lumsket's time runs
# from the start of a redraw until the server has taken its last request
# (VL_DRAW_TIME); matplotlib's from the contour call until its canvas is
# drawn. Redraws are asked for over the Tk link, one lumsket then one
# matplotlib run in each pair; prints the median of the pairwise ratios.
#
#   bench/contour_draw.sh [build-dir]
#
# Environment: VL_BENCH_RUNS (pairs, default 5), VL_BENCH_SIZES (X points x Y
# points, default "2048x2048 8192x2048"), VL_BENCH_WINDOW (window width x
# height, default 1000x800).
set -euo pipefail

build=${1:-build}
lumsket=$(cd "$build/bin" && pwd)/lumsket
[ -x "$lumsket" ] || { echo "no lumsket in $build/bin" >&2; exit 1; }
command -v Xvfb > /dev/null && command -v wish > /dev/null || { echo "Xvfb and wish are needed" >&2; exit 1; }
/usr/bin/python3 -c 'import matplotlib' 2> /dev/null || { echo "python3-matplotlib is needed" >&2; exit 1; }

runs=${VL_BENCH_RUNS:-5}
sizes=${VL_BENCH_SIZES:-2048x2048 8192x2048}
window=${VL_BENCH_WINDOW:-1000x800}
width=${window%x*}
height=${window#*x}
# The levels: first +-5 (five times the noise), each 1.4 times the last.
first=5 factor=1.4

work=$(mktemp -d "${TMPDIR:-/tmp}/vlcontour.XXXXXX")
server="" display=""
cleanup() {
    [ -n "$display" ] && kill "$display" 2> /dev/null || true
    [ -n "$server" ] && kill "$server" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/displayfd"
Xvfb -displayfd 3 -nolisten tcp -screen 0 "$((width + 64))x$((height + 64))x24" > /dev/null 2>&1 &
server=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
[ -s "$work/displayfd" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/displayfd")"

# A 2D spectrum: a few hundred Gaussian peaks of both signs on unit noise,
# both axes real and in the frequency domain.
spectrum() {
    /usr/bin/python3 - "$@" << 'PY'
import sys
import numpy as np
path, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
h = np.zeros(512, dtype=np.float32)
h[1], h[2], h[9] = 4008636160.0, 2.345, 2
h[24:28] = [2, 1, 3, 4]
h[99] = h[97] = h[95] = h[96] = x
h[219] = h[428] = h[98] = y
h[100], h[229], h[119], h[218] = 8000.0, 2000.0, 600.0, 60.0
h[55] = h[56] = h[106] = 1
h[220] = h[222] = 1
h[442], h[443] = 1, 1
rng = np.random.default_rng(7)
plane = rng.standard_normal((y, x)).astype(np.float32)
n = x * y // 16384
cx, cy = rng.uniform(0, x, n), rng.uniform(0, y, n)
wx, wy = rng.uniform(2, 12, n), rng.uniform(2, 12, n)
amp = rng.uniform(8, 150, n) * rng.choice([1, 1, 1, -1], n)
for i in range(n):
    x0, x1 = max(int(cx[i] - 4 * wx[i]), 0), min(int(cx[i] + 4 * wx[i]) + 1, x)
    y0, y1 = max(int(cy[i] - 4 * wy[i]), 0), min(int(cy[i] + 4 * wy[i]) + 1, y)
    gx = np.exp(-0.5 * ((np.arange(x0, x1) - cx[i]) / wx[i]) ** 2)
    gy = np.exp(-0.5 * ((np.arange(y0, y1) - cy[i]) / wy[i]) ** 2)
    plane[y0:y1, x0:x1] += (amp[i] * np.outer(gy, gx)).astype(np.float32)
with open(path, "wb") as f:
    f.write(h.tobytes())
    f.write(plane.tobytes())
PY
}

# matplotlib's contour of the same array and levels (the levels computed in
# single precision as the display does), timed from the call until the
# canvas is drawn; prints the seconds.
matplotlib_draw() {
    /usr/bin/python3 - "$@" << 'PY'
import sys
import time
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
path, x, y, w, h, first, factor = sys.argv[1:8]
x, y, w, h = int(x), int(y), int(w), int(h)
plane = np.fromfile(path, dtype=np.float32, offset=2048).reshape(y, x)
up = [np.float32(first)]
for _ in range(9):
    up.append(np.float32(up[-1] * np.float32(factor)))
levels = sorted([-v for v in up] + up)
fig = plt.figure(figsize=(w / 100, h / 100), dpi=100)
ax = fig.add_axes([0.06, 0.07, 0.92, 0.90])
colours = ["#%02x%02x%02x" % (40 + 20 * i, 40, 220 - 18 * i) for i in range(10)]
t0 = time.perf_counter()
ax.contour(plane, levels=levels, colors=colours[::-1] + colours, linewidths=0.5)
fig.canvas.draw()
print(time.perf_counter() - t0)
PY
}

printf 'contours of a plane, %d+%d levels, %dx%d window, %d pairs, median of the pairwise ratios\n' 10 10 \
    "$width" "$height" "$runs"
printf '%-12s %9s %11s %7s\n' size lumsket matplotlib ratio
for size in $sizes; do
    x=${size%x*}
    y=${size#*x}
    spectrum "$work/plane.ft2" "$x" "$y"
    (cd "$work" && VL_DRAW_TIME=1 exec "$lumsket" -tk vlcontour -size "$width" "$height" -in plane.ft2 -read -draw \
        -hi "$first" -mult "$factor" -plev 10 -nlev 10 2> "$work/lum.err" > /dev/null) &
    display=$!
    # The first redraw (at start-up) warms the caches; the pairs follow.
    for _ in $(seq 600); do grep -q 'Redraw Time' "$work/lum.err" 2> /dev/null && break; sleep 0.05; done
    grep -q 'Redraw Time' "$work/lum.err" || { cat "$work/lum.err" >&2; echo "lumsket did not draw" >&2; exit 1; }
    ratios="" tl="" tm=""
    for i in $(seq "$runs"); do
        echo 'wm withdraw .; send vlcontour {cmndKey d}; exit' | wish > /dev/null
        t=$(grep 'Redraw Time' "$work/lum.err" | sed -n "$((i + 1))p" | awk '{ print $3 }')
        [ -n "$t" ] || { cat "$work/lum.err" >&2; echo "no time for redraw $i" >&2; exit 1; }
        m=$(matplotlib_draw "$work/plane.ft2" "$x" "$y" "$width" "$height" "$first" "$factor")
        ratios+="$(awk -v a="$t" -v b="$m" 'BEGIN { print a / b }') "
        tl+="$t " tm+="$m "
    done
    kill "$display" 2> /dev/null || true
    wait "$display" 2> /dev/null || true
    display=""
    median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    awk -v s="$size" -v tl="$(echo "$tl" | median)" -v tm="$(echo "$tm" | median)" -v r="$(echo "$ratios" | median)" \
        'BEGIN { printf "%-12s %9.3f %11.3f %7.2f\n", s, tl, tm, r }'
done
