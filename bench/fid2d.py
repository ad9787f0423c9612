"""Writes a synthetic 2D FID stream for the benchmarks: two decaying signals
along X (complex), modulated along Y as States rows (cosine, sine pairs),
plus a little noise.

    fid2d.py PATH X ROWS [COPIES] [real]

X complex points per row, ROWS rows per plane; COPIES repeats the plane
(default 1) to a longer stream; "real" records Y as a real axis.
"""
import sys

import numpy as np

path, x, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
copies = int(sys.argv[4]) if len(sys.argv) > 4 else 1
complexY = not (len(sys.argv) > 5 and sys.argv[5] == "real")

h = np.zeros(512, dtype=np.float32)
h[1], h[2], h[9] = 4008636160.0, 2.345, 2
h[24:28] = [2, 1, 3, 4]
h[99] = h[97] = h[95] = h[386] = x          # size, apod and time-domain size of X
total = rows * copies
h[219], h[15], h[32] = total, 1, 1
h[428] = h[387] = total // 2 if complexY else total
h[100], h[229] = 8000.0, 2000.0             # sweep widths
h[119], h[218] = 600.0, 60.0                # observe frequencies
h[56], h[55], h[106] = 0, 0 if complexY else 1, 0
h[256] = 2 if complexY else 0
h[442], h[443] = 1, total

t = np.arange(x)
rng = np.random.default_rng(1)
plane = np.empty((rows, 2, x), dtype=np.float32)
for r in range(rows):
    ty = r // 2
    yMod = (np.cos if r % 2 == 0 else np.sin)(2 * np.pi * 0.13 * ty) * np.exp(-ty / 100.0)
    sig = yMod * np.exp(2j * np.pi * 0.21 * t - t / 400.0) + 0.5 * np.exp(-2j * np.pi * 0.07 * t - t / 300.0)
    plane[r, 0] = sig.real + rng.normal(0, 1e-3, x)
    plane[r, 1] = sig.imag + rng.normal(0, 1e-3, x)

with open(path, "wb") as f:
    f.write(h.tobytes())
    block = plane.tobytes()
    for _ in range(copies):
        f.write(block)
