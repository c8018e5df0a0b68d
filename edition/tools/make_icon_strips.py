#!/usr/bin/env python3
"""Builds the program's icon strips from the Tango icon theme.

Usage: make_icon_strips.py MANIFEST OUTPUT_FOLDER [THEME_FOLDER]

Each strip of the manifest becomes NAME_A.png (the active pictures side by
side) and NAME_D.png (the same greyed, for disabled controls), or NAME.png
alone for "only" strips; a resource file controls.qrc lists them under
":/bitmaps". Transparency is made all-or-nothing, so that a picture laid on
any background gives the same pixels wherever it is drawn.
"""

import os
import subprocess
import sys
import tempfile

THEME = "/usr/share/icons/Tango"
# The pivot switch's nine spots (top-left corners), state 0 the centre.
PIVOT_SPOTS = [(13, 13), (3, 3), (13, 3), (23, 3), (23, 13), (23, 23), (13, 23), (3, 23), (3, 13)]


def fail(message):
    sys.stderr.write("make_icon_strips: %s\n" % message)
    sys.exit(1)


def magick(*args):
    subprocess.run(["convert", *args], check=True)


def read_manifest(path):
    strips = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if fields[0] == "strip":
                if len(fields) < 3:
                    fail("%s:%d: strip NAME SIZE" % (path, number))
                strips.append({"name": fields[1], "size": int(fields[2]),
                               "only": len(fields) > 3 and fields[3] == "only", "frames": []})
                continue
            if not strips or len(fields) < 2:
                fail("%s:%d: a frame outside a strip" % (path, number))
            frames = strips[-1]["frames"]
            if int(fields[0]) != len(frames):
                fail("%s:%d: frame %s out of order" % (path, number, fields[0]))
            frames.append(fields[1])
    return strips


def binary_alpha(source, target):
    # Alpha 0 or 255; every transparent pixel the same colour.
    magick(source, "-channel", "A", "-threshold", "50%", "+channel",
           "-background", "rgba(0,0,0,0)", "-alpha", "background", "-strip", "PNG32:" + target)


def make_frame(spec, size, theme, work, index):
    target = os.path.join(work, "frame%03d.png" % index)
    if spec == "-":
        magick("-size", "%dx%d" % (size, size), "xc:none", "-strip", "PNG32:" + target)
    elif spec.startswith("@pivot:"):
        state = int(spec.split(":")[1])
        draw = ["-fill", "#D8D8D8", "-stroke", "#808080", "-draw", "rectangle 1,1 %d,%d" % (size - 3, size - 3)]
        for n, (x, y) in enumerate(PIVOT_SPOTS):
            colour = "#1E5AA8" if n == state else "#FFFFFF"
            draw += ["-fill", colour, "-stroke", "#404040", "-draw", "rectangle %d,%d %d,%d" % (x, y, x + 6, y + 6)]
        magick("-size", "%dx%d" % (size, size), "xc:none", *draw, "-strip", "PNG32:" + target)
    elif spec.startswith("@faded:"):
        # A picture for a switch that is off: the icon greyed and pale.
        picture = os.path.join(theme, "%dx%d" % (size, size), spec.split(":", 1)[1] + ".png")
        if not os.path.exists(picture):
            fail("no such picture: " + picture)
        padded = os.path.join(work, "pad%03d.png" % index)
        magick(picture, "-background", "none", "-gravity", "center", "-extent", "%dx%d" % (size, size),
               "-channel", "RGB", "-colorspace", "gray", "-fill", "white", "-colorize", "55%", "+channel", padded)
        binary_alpha(padded, target)
    elif spec == "@transparency":
        # A blue square fading out (left to right) over a checkerboard.
        board = os.path.join(work, "board%03d.png" % index)
        magick("-size", "8x8", "xc:white", "-fill", "#CCCCCC", "-draw", "rectangle 0,0 3,3",
               "-draw", "rectangle 4,4 7,7", "-write", "mpr:tile", "+delete",
               "-size", "%dx%d" % (size, size), "tile:mpr:tile", "PNG24:" + board)
        fade = os.path.join(work, "fade%03d.png" % index)
        magick("-size", "%dx%d" % (size, size), "xc:#1E5AA8", "(", "-size", "%dx%d" % (size, size),
               "gradient:white-black", "-rotate", "-90", ")", "-alpha", "off", "-compose", "CopyOpacity",
               "-composite", fade)
        magick(board, fade, "-composite", "-fill", "none", "-stroke", "#404040",
               "-draw", "rectangle 0,0 %d,%d" % (size - 1, size - 1), "-strip", "PNG32:" + target)
    elif spec.startswith("@anim:"):
        _, icon, n = spec.split(":")
        sheet = os.path.join(theme, "%dx%d" % (size, size), icon + ".png")
        if not os.path.exists(sheet):
            fail("no such picture: " + sheet)
        n = int(n)
        columns = int(subprocess.run(["identify", "-format", "%w", sheet], check=True,
                                     capture_output=True, text=True).stdout) // size
        crop = os.path.join(work, "crop%03d.png" % index)
        magick(sheet, "-crop", "%dx%d+%d+%d" % (size, size, (n % columns) * size, (n // columns) * size),
               "+repage", crop)
        binary_alpha(crop, target)
    else:
        picture = os.path.join(theme, "%dx%d" % (size, size), spec + ".png")
        if not os.path.exists(picture):
            fail("no such picture: " + picture)
        padded = os.path.join(work, "pad%03d.png" % index)
        magick(picture, "-background", "none", "-gravity", "center", "-extent", "%dx%d" % (size, size), padded)
        binary_alpha(padded, target)
    return target


def build(manifest, output, theme):
    strips = read_manifest(manifest)
    os.makedirs(output, exist_ok=True)
    files = []
    with tempfile.TemporaryDirectory() as work:
        for strip in strips:
            frames = [make_frame(spec, strip["size"], theme, work, i) for i, spec in enumerate(strip["frames"])]
            active = strip["name"] + (".png" if strip["only"] else "_A.png")
            magick(*frames, "+append", "+repage", "-strip", "PNG32:" + os.path.join(output, active))
            files.append(active)
            if strip["only"]:
                continue
            disabled = strip["name"] + "_D.png"
            magick(os.path.join(output, active), "-channel", "RGB", "-colorspace", "gray", "-fill", "white",
                   "-colorize", "45%", "+channel", "-background", "rgba(0,0,0,0)", "-alpha", "background",
                   "-strip", "PNG32:" + os.path.join(output, disabled))
            files.append(disabled)
    qrc = os.path.join(os.path.dirname(output.rstrip("/")), "controls.qrc")
    folder = os.path.basename(output.rstrip("/"))
    with open(qrc, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/bitmaps">\n')
        for name in files:
            f.write('    <file alias="%s">%s/%s</file>\n' % (name, folder, name))
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        fail(__doc__.strip().splitlines()[2])
    build(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else THEME)
