#!/usr/bin/env python3
"""Writes a synthetic 2D hypercomplex FID as raw big-endian 32-bit integers,
real and imaginary words alternating, and lists the signals it holds.

Usage: makefid.py out.bin signals.txt
"""
import math
import struct
import sys

# Acquisition: X is the directly detected axis, Y the indirect one recorded
# as cosine and sine rows (States).
X_POINTS, Y_POINTS = 256, 64          # complex points
X_SW, Y_SW = 8000.0, 2000.0           # Hz
X_OBS, Y_OBS = 600.0, 60.8            # MHz
X_CAR, Y_CAR = 4.7, 118.0             # ppm
X_T2, Y_T2 = 0.03, 0.02               # s

# (X ppm, Y ppm, amplitude)
SIGNALS = [(8.20, 120.50, 1.0), (7.60, 112.10, 0.7), (9.10, 126.30, 0.45)]
SCALE = 2.0e6


def main():
    out_path, list_path = sys.argv[1], sys.argv[2]
    words = []
    for k in range(Y_POINTS):
        ty = k / Y_SW
        for quad in (math.cos, math.sin):
            row_re = [0.0] * X_POINTS
            row_im = [0.0] * X_POINTS
            for x_ppm, y_ppm, amp in SIGNALS:
                fx = (x_ppm - X_CAR) * X_OBS
                fy = (y_ppm - Y_CAR) * Y_OBS
                ay = amp * quad(2 * math.pi * fy * ty) * math.exp(-ty / Y_T2)
                for n in range(X_POINTS):
                    tx = n / X_SW
                    a = ay * math.exp(-tx / X_T2)
                    row_re[n] += a * math.cos(2 * math.pi * fx * tx)
                    row_im[n] += a * math.sin(2 * math.pi * fx * tx)
            for n in range(X_POINTS):
                words.append(int(round(SCALE * row_re[n])))
                words.append(int(round(SCALE * row_im[n])))
    with open(out_path, "wb") as f:
        f.write(struct.pack(">%di" % len(words), *words))
    with open(list_path, "w") as f:
        for x_ppm, y_ppm, amp in SIGNALS:
            f.write("%.2f %.2f %.2f\n" % (x_ppm, y_ppm, amp))


if __name__ == "__main__":
    main()
