#!/usr/bin/env python3
"""Prints the strongest local maxima of a real 2D Vorlund spectrum next to
the signals that were put into its FID.

Usage: peaks.py spectrum.ft2 signals.txt
"""
import struct
import sys

# Header word locations.
FDSIZE, FDSPECNUM, FDDIMORDER1 = 99, 219, 24
# Per-axis parameter sets by dimension code: (size, sw, obs, orig).
AXIS_WORDS = {2: (99, 100, 119, 101), 1: (219, 229, 218, 249)}


def read(path):
    with open(path, "rb") as f:
        raw = f.read()
    order = "<" if struct.unpack("<f", raw[8:12])[0] > 2.3 else ">"
    hdr = struct.unpack(order + "512f", raw[:2048])
    data = struct.unpack(order + "%df" % ((len(raw) - 2048) // 4), raw[2048:])
    return hdr, data


def axis_ppm(hdr, dim_word):
    size_w, sw_w, obs_w, orig_w = AXIS_WORDS[int(hdr[dim_word])]
    n, sw, obs, orig = int(hdr[size_w]), hdr[sw_w], hdr[obs_w], hdr[orig_w]
    return n, lambda i: (orig + sw * (n - 1 - i) / n) / obs


def main():
    hdr, data = read(sys.argv[1])
    nx, x_ppm = axis_ppm(hdr, FDDIMORDER1)
    ny, y_ppm = axis_ppm(hdr, FDDIMORDER1 + 1)
    rows = [data[r * nx:(r + 1) * nx] for r in range(ny)]
    maxima = []
    for r in range(1, ny - 1):
        for c in range(1, nx - 1):
            v = rows[r][c]
            if all(v >= rows[r + dr][c + dc] for dr in (-1, 0, 1) for dc in (-1, 0, 1)):
                maxima.append((v, c, r))
    maxima.sort(reverse=True)

    with open(sys.argv[2]) as f:
        signals = [tuple(float(w) for w in line.split()) for line in f if line.strip()]
    found = maxima[:len(signals)]
    # A signal counts as found when one of the strongest points lies within
    # two points of it on both axes.
    x_step = abs(x_ppm(0) - x_ppm(1))
    y_step = abs(y_ppm(0) - y_ppm(1))
    print("Signal put at (X, Y ppm)    Strongest points (X, Y ppm)    height")
    missed = 0
    for v, c, r in found:
        px, py = x_ppm(c), y_ppm(r)
        near = [s for s in signals if abs(s[0] - px) <= 2 * x_step and abs(s[1] - py) <= 2 * y_step]
        put = "%6.2f %7.2f" % near[0][:2] if near else "   (none)     "
        print("  %s             %6.2f %7.2f        %.4g" % (put, px, py, v))
    for sx, sy, _ in signals:
        if not any(abs(sx - x_ppm(c)) <= 2 * x_step and abs(sy - y_ppm(r)) <= 2 * y_step for _, c, r in found):
            print("Signal at %.2f %.2f ppm not found among the strongest points." % (sx, sy))
            missed += 1
    if missed:
        sys.exit(1)
    print("All %d signals found within two points." % len(signals))

if __name__ == "__main__":
    main()
