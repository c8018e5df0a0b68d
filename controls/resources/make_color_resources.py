#!/usr/bin/env python3
"""Makes the colour resources of the colour grid and the colour wheel.

Usage: make_color_resources.py OUTPUT_FOLDER

COLSET_ZU.bin   160 colours (the 16 x 10 grid of the colour pop-up): a row
                of greys from white to black, then nine rows of 16 hues from
                light to dark.
COLSET_PS.bin   122 colours: 14 greys, then 12 hues in 9 shades.
                Both are red, green, blue bytes, one colour after the other.
COLORWHEEL.png  196 x 196 RGBA: the hue ring around the wheel's square
                (transparent inside and outside the ring), hue 0 at the top,
                growing counter-clockwise (0.25 left, 0.5 bottom, 0.75 right),
                with soft edges.
"""

import colorsys
import math
import os
import struct
import sys
import zlib


def rgb(h, s, l):
    r, g, b = colorsys.hls_to_rgb(h % 1.0, l, s)
    return bytes((round(r * 255), round(g * 255), round(b * 255)))


def greys(n):
    return b"".join(bytes((v, v, v)) for v in (round(255 * (n - 1 - i) / (n - 1)) for i in range(n)))


def colset_zu():
    rows = [(1.0, 0.92), (1.0, 0.82), (1.0, 0.70), (0.95, 0.60), (0.90, 0.50),
            (0.85, 0.40), (0.80, 0.30), (0.70, 0.22), (0.50, 0.15)]
    out = greys(16)
    for s, l in rows:
        out += b"".join(rgb(i / 16, s, l) for i in range(16))
    assert len(out) == 160 * 3
    return out


def colset_ps():
    shades = [0.90, 0.80, 0.70, 0.60, 0.50, 0.42, 0.34, 0.26, 0.18]
    out = greys(14)
    for i in range(12):
        out += b"".join(rgb(i / 12, 1.0 if l >= 0.5 else 0.85, l) for l in shades)
    assert len(out) == 122 * 3
    return out


def hue_at(x, y):
    # The wheel's own rule for a point of the picture (centre 98).
    dx, dy = x - 98, y - 98
    if dx < 0:
        return math.atan2(-dx, -dy) / (2 * math.pi)
    return 1 - math.atan2(dx, -dy) / (2 * math.pi)


def wheel():
    size, inner, outer = 196, 82.0, 96.0
    rows = []
    for y in range(size):
        row = bytearray(b"\0")  # filter type none
        for x in range(size):
            r = math.hypot(x - 98, y - 98)
            cover = min(1.0, max(0.0, outer + 0.5 - r)) * min(1.0, max(0.0, r - inner + 0.5))
            if cover <= 0:
                row += b"\0\0\0\0"
            else:
                row += rgb(hue_at(x, y), 1.0, 0.5) + bytes((round(cover * 255),))
        rows.append(bytes(row))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in (("COLSET_ZU.bin", colset_zu()), ("COLSET_PS.bin", colset_ps()),
                       ("COLORWHEEL.png", wheel())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
