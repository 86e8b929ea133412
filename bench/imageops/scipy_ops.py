"""The image operations' counterparts in scipy.ndimage (numpy where ndimage has none) on the same frame:
one line "code,milliseconds,reference" per operation code, the shortest of RUNS runs; "-" where neither has a
counterpart. The kernels, rank filters and point operations work on each colour channel, edges repeated
(mode 'nearest'), as the program's do.
    scipy_ops.py FRAME.ppm [RUNS]"""
import sys
import time

import numpy as np
from scipy import ndimage


def read_ppm(path):
    """The frame as run.sh writes it: "P6", its size and 255 on a line each, then the pixels."""
    magic, size, maxval, pixels = open(path, 'rb').read().split(b'\n', 3)
    w, h = (int(v) for v in size.split())
    return np.frombuffer(pixels, dtype=np.uint8, count=w * h * 3).reshape(h, w, 3)


G3 = np.array([[1, 2, 1], [2, 4, 2], [1, 2, 1]]) / 16
G5 = np.outer([1, 4, 6, 4, 1], [1, 4, 6, 4, 1]) / 256


def minus(size, centre):
    k = -np.ones((size, size))
    k[size // 2, size // 2] = centre
    return k


KERNELS = {1: (G3, False), 2: (G5, False), 3: (minus(3, 9), False), 4: (minus(5, 25), False),
           5: (minus(5, 24), True), 6: (np.array([[1, 2, 1], [0, 0, 0], [-1, -2, -1]]), True),
           7: (np.array([[1, 1, 1], [0, 0, 0], [-1, -1, -1]]), True),
           8: (np.array([[5, 5, 5], [-3, 0, -3], [-3, -3, -3]]), True),
           9: (np.array([[-1, 0, 1], [-2, 0, 2], [-1, 0, 1]]), True),
           10: (np.array([[-1, 0, 1], [-1, 0, 1], [-1, 0, 1]]), True),
           11: (np.array([[5, -3, -3], [5, 0, -3], [5, -3, -3]]), True),
           12: (np.array([[-1, -2, -1], [-2, 16, -2], [-1, -2, -1]]) / 4, False),
           13: (np.array([[2, 0, 0], [0, -1, 0], [0, 0, -1]]), True),
           14: (np.array([[1, 2, 2, 2, 1], [2, 0, 0, 0, 2], [2, 0, -20, 0, 2], [2, 0, 0, 0, 2], [1, 2, 2, 2, 1]]) / 8, False)}


def correlate(a, kernel, pre_blur):
    if pre_blur:
        a = ndimage.correlate(a, G3[:, :, None], output=np.float32, mode='nearest')
    return ndimage.correlate(a, kernel[:, :, None], output=np.float32, mode='nearest')


def operations(a):
    ops = {}
    for code, (k, pre) in KERNELS.items():
        ops[code] = ('ndimage.correlate', lambda k=k, pre=pre: correlate(a, k, pre))
    for code, size in ((15, 3), (16, 5)):
        ops[code] = ('ndimage.median_filter', lambda s=size: ndimage.median_filter(a, size=(s, s, 1), mode='nearest'))
    for code, size in ((17, 3), (18, 5)):
        ops[code] = ('ndimage.minimum_filter', lambda s=size: ndimage.minimum_filter(a, size=(s, s, 1), mode='nearest'))
    for code, size in ((19, 3), (20, 5)):
        ops[code] = ('ndimage.maximum_filter', lambda s=size: ndimage.maximum_filter(a, size=(s, s, 1), mode='nearest'))
    for code, turns in ((21, -1), (22, 2), (23, 1), (24, 1), (25, 2), (26, -1)):
        ops[code] = ('numpy.rot90', lambda t=turns: np.ascontiguousarray(np.rot90(a, t)))
    ops[27] = ('numpy flip', lambda: np.ascontiguousarray(a[::-1]))
    ops[28] = ('numpy flip', lambda: np.ascontiguousarray(a[:, ::-1]))
    for code, order in ((29, [2, 1, 0]), (30, [1, 0, 2]), (31, [0, 2, 1])):
        ops[code] = ('numpy take', lambda o=order: np.ascontiguousarray(a[:, :, o]))
    lut = np.arange(256, dtype=np.uint8)[::-1].copy()
    for code in range(32, 40):
        ops[code] = ('numpy table', lambda: lut[a])
    ops[40] = ('numpy bincount and table', lambda: equalize(a))
    ops[42] = ops[40]
    return ops


def equalize(a):
    out = np.empty_like(a)
    for c in range(3):
        counts = np.bincount(a[:, :, c].ravel(), minlength=256)
        table = np.minimum(np.cumsum(np.rint(255 / a[:, :, c].size * counts)), 255).astype(np.uint8)
        out[:, :, c] = table[a[:, :, c]]
    return out


def main():
    a = read_ppm(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    ops = operations(a)
    for code in range(1, 43):
        if code not in ops:
            print('%d,-,-' % code)
            continue
        name, f = ops[code]
        best = None
        for _ in range(runs):
            start = time.perf_counter()
            f()
            ms = (time.perf_counter() - start) * 1000
            best = ms if best is None else min(best, ms)
        print('%d,%.1f,%s' % (code, best, name))
        sys.stdout.flush()


main()
