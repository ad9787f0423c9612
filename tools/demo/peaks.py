#!/usr/bin/env python3
"""Prints the strongest local maxima of a 2D Vorlund spectrum (its real
part) next to the signals that were put into its FID.

Usage: peaks.py spectrum.ft2 signals.txt
"""
import struct
import sys

# Header word locations.
FDQUADFLAG, FDDIMORDER1 = 106, 24
# Per-axis parameter sets by dimension code: (size, sw, obs, orig, quad flag).
AXIS_WORDS = {2: (99, 100, 119, 101, 56), 1: (219, 229, 218, 249, 55)}


def read(path):
    with open(path, "rb") as f:
        raw = f.read()
    order = "<" if struct.unpack("<f", raw[8:12])[0] > 2.3 else ">"
    hdr = struct.unpack(order + "512f", raw[:2048])
    data = struct.unpack(order + "%df" % ((len(raw) - 2048) // 4), raw[2048:])
    return hdr, data


def axis(hdr, dim_word, complex_rows):
    """Points of the axis and a point-to-ppm function. A Y axis whose rows
    alternate real and imaginary has half as many points as rows."""
    size_w, sw_w, obs_w, orig_w, quad_w = AXIS_WORDS[int(hdr[dim_word])]
    n, sw, obs, orig = int(hdr[size_w]), hdr[sw_w], hdr[obs_w], hdr[orig_w]
    paired = complex_rows and hdr[quad_w] == 0
    if paired:
        n //= 2
    return n, paired, lambda i: (orig + sw * (n - 1 - i) / n) / obs


def main():
    hdr, data = read(sys.argv[1])
    nx, _, x_ppm = axis(hdr, FDDIMORDER1, False)
    ny, paired, y_ppm = axis(hdr, FDDIMORDER1 + 1, True)
    row_length = nx if hdr[FDQUADFLAG] == 1 else 2 * nx
    step = 2 if paired else 1
    rows = [data[r * step * row_length:r * step * row_length + nx] for r in range(ny)]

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
    x_tol = 2 * abs(x_ppm(0) - x_ppm(1))
    y_tol = 2 * abs(y_ppm(0) - y_ppm(1))

    def near(s, c, r):
        return abs(s[0] - x_ppm(c)) <= x_tol and abs(s[1] - y_ppm(r)) <= y_tol

    print("Signal put at (X, Y ppm)    Strongest points (X, Y ppm)    height")
    for v, c, r in found:
        put = [s for s in signals if near(s, c, r)]
        where = "%6.2f %7.2f" % put[0][:2] if put else "   (none)     "
        print("  %s             %6.2f %7.2f        %.4g" % (where, x_ppm(c), y_ppm(r), v))
    missed = [s for s in signals if not any(near(s, c, r) for _, c, r in found)]
    for sx, sy, _ in missed:
        print("Signal at %.2f %.2f ppm not found among the strongest points." % (sx, sy))
    if missed:
        sys.exit(1)
    print("All %d signals found within two points." % len(signals))


if __name__ == "__main__":
    main()
