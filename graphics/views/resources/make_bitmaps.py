#!/usr/bin/env python3
"""Draws the overlay bitmaps of the picture-list cells.

ZU_TICK   64 x 32: the "used" tick, small (cells up to 40 pixels) and large.
ZU_ROTATE 64 x 16: turn buttons: left normal, left hot, right normal, right hot.

Olive (128, 128, 0) is the key colour the cells leave transparent, so the
shapes have hard edges: every pixel takes the colour most of its 4 x 4
samples fall on. Run it from anywhere; it writes beside itself.
"""
import math
import os
import struct
import zlib

OLIVE = (128, 128, 0)


def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in pixels[y * width:(y + 1) * width] for c in px)
                   for y in range(height))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def render(width, height, shapes):
    """shapes: list of (colour, test(x, y) -> bool), painted in order."""
    pixels = []
    for y in range(height):
        for x in range(width):
            counts = {}
            for sy in range(4):
                for sx in range(4):
                    fx, fy = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    colour = OLIVE
                    for c, test in shapes:
                        if test(fx, fy):
                            colour = c
                    counts[colour] = counts.get(colour, 0) + 1
            pixels.append(max(counts.items(), key=lambda kv: (kv[1], kv[0] != OLIVE))[0])
    return pixels


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def polyline(points, width):
    def test(x, y):
        return any(segment_distance(x, y, *points[i], *points[i + 1]) <= width / 2 for i in range(len(points) - 1))
    return test


def tick_shapes(ox, cx, cy, r, scale):
    check = [(cx - 0.5 * scale, cy), (cx - 0.15 * scale, cy + 0.38 * scale), (cx + 0.55 * scale, cy - 0.4 * scale)]
    check = [(ox + x, y) for x, y in check]
    return [
        ((16, 96, 16), disc(ox + cx, cy, r + 1)),
        ((40, 170, 40), disc(ox + cx, cy, r)),
        ((255, 255, 255), polyline(check, max(1.6, r / 3.5))),
    ]


def turn_shapes(ox, clockwise, hot):
    ring, face, arrow = ((30, 90, 200), (204, 228, 255), (20, 60, 160)) if hot else \
        ((96, 96, 96), (236, 236, 236), (48, 48, 48))
    cx, cy = ox + 8, 8

    # An arc running anticlockwise from 160 to 380 degrees (a gap at the
    # top), with the arrow head at its end pointing on anticlockwise; the
    # clockwise button is its mirror image.
    radius, start, end = 4.3, 160.0, 380.0

    def mirror(x):
        return 2 * cx - x if clockwise else x

    def arc(x, y):
        x = mirror(x)
        d = math.hypot(x - cx, y - cy)
        if not radius - 1.1 <= d <= radius + 1.1:
            return False
        a = math.degrees(math.atan2(-(y - cy), x - cx)) % 360
        return a >= start or a <= end - 360

    e = math.radians(end)
    ux, uy = math.cos(e), -math.sin(e)    # outwards, screen coordinates
    tx, ty = -math.sin(e), -math.cos(e)   # anticlockwise tangent
    head = [(cx + ux * (radius + 3.0), cy + uy * (radius + 3.0)),
            (cx + ux * (radius - 3.0), cy + uy * (radius - 3.0)),
            (cx + ux * radius + tx * 4.6, cy + uy * radius + ty * 4.6)]

    def triangle(x, y):
        x = mirror(x)
        (ax, ay), (bx, by), (qx, qy) = head
        s1 = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        s2 = (qx - bx) * (y - by) - (qy - by) * (x - bx)
        s3 = (ax - qx) * (y - qy) - (ay - qy) * (x - qx)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)

    return [(ring, disc(cx, cy, 7.6)), (face, disc(cx, cy, 6.6)), (arrow, arc), (arrow, triangle)]


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bitmaps")
    os.makedirs(here, exist_ok=True)
    tick = tick_shapes(0, 24, 24, 6.5, 9) + tick_shapes(32, 19, 19, 11.5, 14)
    write_png(os.path.join(here, "ZU_TICK.png"), 64, 32, render(64, 32, tick))
    turn = (turn_shapes(0, False, False) + turn_shapes(16, False, True) + turn_shapes(32, True, False)
            + turn_shapes(48, True, True))
    write_png(os.path.join(here, "ZU_ROTATE.png"), 64, 16, render(64, 16, turn))


if __name__ == "__main__":
    main()
