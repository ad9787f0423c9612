#!/usr/bin/env python3
"""Writes the starting corpora of the two libFuzzer harnesses.

  fuzz/make-seeds.py <out dir> [shared testdata dir]

<out dir>/header:     small streams of 1 to 4 dimensions (real, complex,
                      hypercomplex, a plane range), each laid out as
                      fuzz_header takes its bytes: unit text, plane-name
                      template, the stream, and the stage number last.
<out dir>/converters: the first kilobytes of the shared Varian, JEOL and
                      Bruker files, laid out as fuzz_converters takes them:
                      the file, a few size and mode flags, their count and
                      the converter number last.
"""
import os
import struct
import sys

STAGE_COUNT = 23  # entries of STAGES in fuzz_header.cpp


def stream(dims, x, y=1, z=1, a=1, quads=(1, 1, 1, 1), extra=None):
    h = [0.0] * 512
    h[1], h[2], h[9] = 4008636160.0, 2.345, dims
    h[24:28] = [2, 1, 3, 4]
    h[99], h[219], h[15], h[32] = x, y, z, a
    h[56], h[55], h[51], h[54] = quads
    h[106] = 1 if all(q == 1 for q in quads[:dims]) else 0
    h[57] = 1 if dims >= 3 else 0
    h[442] = 1
    h[95] = h[386] = h[97] = x
    for k, v in (extra or {}).items():
        h[k] = v
    q = 1 if quads[0] == 1 and h[106] == 1 else 2
    n = y * z * a * x * q
    return struct.pack('<512f', *h) + struct.pack('<%df' % n, *[float(i % 17 - 8) for i in range(n)])


def header_seeds(out):
    streams = {
        '1d-real': stream(1, 16),
        '1d-complex': stream(1, 16, quads=(0, 1, 1, 1)),
        '2d-complex-x': stream(2, 8, 4, quads=(0, 1, 1, 1)),
        '2d-hypercomplex': stream(2, 8, 4, quads=(0, 0, 1, 1), extra={256: 2}),
        '2d-real-x-complex-y': stream(2, 8, 4, quads=(1, 0, 1, 1)),
        '3d': stream(3, 4, 2, 2, quads=(0, 1, 1, 1)),
        '3d-plane-range': stream(3, 4, 2, 4, quads=(0, 1, 0, 1), extra={77: 2, 78: 2, 443: 2}),
        '4d': stream(4, 2, 2, 2, 2),
    }
    units = [b'12.5ppm', b'30%', b'100Hz', b'7']
    templates = [b'p%03d.ft3', b'p%02d%03d.ft4', b'x%5d']
    for i, (name, data) in enumerate(sorted(streams.items())):
        for stage in (i % STAGE_COUNT, (i * 7 + 3) % STAGE_COUNT, 16, 8):
            seed = units[i % len(units)] + b'\\A' + templates[i % len(templates)] + b'\\A' + data + bytes([stage])
            with open(os.path.join(out, '%s-%02d' % (name, stage)), 'wb') as f:
                f.write(seed)


def converter_seeds(out, shared):
    # (converter number in fuzz_converters.cpp, file, bytes kept, flags)
    files = [
        (0, 'bruker/aspirin-1h/1/fid', 4096, ['-ndim', '1', '-xN', '512', '-xT', '256', '-xMODE', 'Complex']),
        (1, 'bruker/aspirin-1h/1/fid', 4096, ['-ndim', '1', '-xN', '512', '-xT', '256', '-xMODE', 'Complex']),
        (2, 'varian/1h-2021/fid', 8192, ['-xMODE', 'Complex']),
        (2, 'varian/gdqcosy/fid', 8192, ['-ndim', '2', '-yN', '4', '-yMODE', 'States']),
        (3, 'jeol/rutin-1h/Rutin_3080ug200uL_DMSOd6_qHNMR_400MHz_Jeol.jdf', 16384, []),
        (3, 'jeol/fluorine-19f/fluorine.jdf', 16384, []),
    ]
    for i, (conv, path, keep, flags) in enumerate(files):
        full = os.path.join(shared, path)
        if not os.path.exists(full):
            continue
        with open(full, 'rb') as f:
            data = f.read(keep)
        # The provider reads the converter, the flag count and each flag's
        # choice bytes from the end; the strings are not taken from the data
        # but from fixed lists, so the seed only starts the search nearby.
        tail = bytes([len(flags) // 2, conv])
        with open(os.path.join(out, 'conv%d-%d' % (conv, i)), 'wb') as f:
            f.write(data + tail)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    shared = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), '..', '..', 'shared',
                                                                'testdata')
    for sub in ('header', 'converters'):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    header_seeds(os.path.join(out, 'header'))
    converter_seeds(os.path.join(out, 'converters'), shared)


if __name__ == '__main__':
    main()
