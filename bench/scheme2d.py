"""The 2D scheme of bench/timing.sh's scheme2d() written in numpy, as a
yardstick for the suite's pipeline: sine-bell window, zero fill to twice the
size rounded to a power of two, complex FT, zero-order phase, hypercomplex
transpose, and the same along Y, every imaginary part kept. Reads a
hypercomplex FID stream (States rows) as bench/fid2d.py writes it and writes
the planes of the result in the pipeline's order after its 2048-byte header.

    scheme2d.py IN OUT
"""
import sys

import numpy as np

source, target = sys.argv[1], sys.argv[2]
header = np.fromfile(source, dtype=np.float32, count=512)
x, rows = int(header[99]), int(header[219])
data = np.fromfile(source, dtype=np.float32, offset=2048).reshape(rows, 2, x)


def stage(z, p0):
    """Window, zero fill, FT and phase along the last axis of complex z."""
    n = z.shape[-1]
    t = np.arange(n)
    window = np.sin(np.pi * 0.5 + np.pi * (0.98 - 0.5) * t / (n - 1)) ** 2
    window[0] *= 0.5
    size = 1 << int(np.ceil(np.log2(2 * n)))
    spectrum = np.fft.fft(z * window.astype(np.float32), n=size, axis=-1)
    spectrum *= np.exp(1j * np.deg2rad(p0))
    return spectrum.astype(np.complex64)


# Along X: rows of complex points, States pairs of rows along Y.
fx = stage(data[:, 0, :] + 1j * data[:, 1, :], 43.0)            # rows x X
# Hypercomplex transpose: each X point gives a real and an imaginary row
# whose Y points are the complex pairs of rows.
yr = np.stack([fx[0::2].real, fx[0::2].imag], axis=1)           # Y/2 x 2 x X
yi = np.stack([fx[1::2].real, fx[1::2].imag], axis=1)
planeY = (yr + 1j * yi).transpose(2, 1, 0)                      # X x 2 x Y/2
fy = stage(planeY, -12.0)                                       # X x 2 x Y
# Back: rows along X again, States pairs of rows for Y.
out = np.empty((fy.shape[2], 2, 2, fx.shape[1]), dtype=np.float32)
out[:, 0, 0, :] = fy[:, 0, :].real.T
out[:, 0, 1, :] = fy[:, 1, :].real.T
out[:, 1, 0, :] = fy[:, 0, :].imag.T
out[:, 1, 1, :] = fy[:, 1, :].imag.T
with open(target, "wb") as f:
    header.tofile(f)
    out.tofile(f)
