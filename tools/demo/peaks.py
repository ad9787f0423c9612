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
    print("%-28s %s" % ("Signal put at (X, Y ppm)", "Strongest point found at (X, Y ppm)  height"))
    found = maxima[:len(signals)]
    for (sx, sy, _), (v, c, r) in zip(sorted(signals, key=lambda s: -s[2]), found):
        print("  %6.2f %7.2f %13s %6.2f %7.2f  (point %d, %d)  %.3g"
              % (sx, sy, "", x_ppm(c), y_ppm(r), c + 1, r + 1, v))


if __name__ == "__main__":
    main()
