# The position in ppm of the tallest line of a 1D FID read straight from a
# vendor file, processed with numpy alone: the complex points (imaginary
# parts negated, the vendors' sense of rotation), zero fill to twice the
# size, a discrete Fourier transform with zero frequency in the middle, and
# the carrier at the centre of the spectrum.
#
# usage: rawpeaks.py file offset points dtype layout centre_ppm sw_hz obs_mhz
#   dtype:  numpy type of one word, e.g. '>f4' or '<f8'
#   layout: 'pairs' (re, im, re, im, ...) or 'halves' (all re, then all im)
import sys

import numpy as np

name, offset, points, dtype, layout = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
centre, sw, obs = float(sys.argv[6]), float(sys.argv[7]), float(sys.argv[8])
with open(name, 'rb') as f:
    f.seek(offset)
    words = np.fromfile(f, dtype=dtype, count=2 * points).astype(float)
if layout == 'pairs':
    re, im = words[0::2], words[1::2]
else:
    re, im = words[:points], words[points:]
size = 2 * points
spectrum = np.fft.fftshift(np.fft.fft(re - 1j * im, size))
k = int(np.argmax(np.abs(spectrum)))
print('%.6f' % (centre + (k - size / 2) * sw / size / obs))
