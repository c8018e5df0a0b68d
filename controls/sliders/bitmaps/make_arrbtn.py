#!/usr/bin/env python3
"""Draws ARRBTN.png, the arrow of the slider spin field's track bar button:
a small black triangle pointing down on a transparent ground.

Usage: make_arrbtn.py [OUTPUT]   (default: ARRBTN.png beside this script)
"""

import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 7, 4


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "ARRBTN.png")
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            inside = y <= x < WIDTH - y
            row += [0, 0, 0, 255] if inside else [0, 0, 0, 0]
        rows.append(row)
    with open(out, "wb") as f:
        f.write(png(WIDTH, HEIGHT, rows))


if __name__ == "__main__":
    main()
