#!/usr/bin/env python3
"""Draws the program icon, a small framed landscape, and writes it as an .ico file
with 32-bit images (alpha channel and AND mask) of 16, 20, 24, 32 and 48 pixels.

The picture is one drawing in a 16 x 16 unit square; each size samples it 8 x 8
times per pixel, so every size shows the same picture. The 16-, 20- and 24-pixel
images are also the tray icon at 96, 120 and 144 DPI: the program loads the one the
system asks for from its resources.

    tools/make_icon.py                 writes src/app/resources/zorvane.ico
    tools/make_icon.py OUT.ico         writes OUT.ico
    tools/make_icon.py --check FILE    fails unless FILE is what this script writes
"""
import math
import os
import struct
import sys

SIZES = (16, 20, 24, 32, 48)
SAMPLES = 8  # per pixel and axis
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "app", "resources",
                              "zorvane.ico")

FRAME = (0x5A, 0x3A, 0x1E)        # wooden frame
SKY_TOP = (0x3D, 0x7D, 0xD8)
SKY_HORIZON = (0x9C, 0xC9, 0xF2)
SUN = (0xFF, 0xE0, 0x66)
FAR_HILLS = (0x2E, 0x7D, 0x32)
NEAR_HILL = (0x5C, 0xB8, 0x4A)

# The frame's outer edge and width, in units.
LEFT, TOP, RIGHT, BOTTOM = 0.0, 1.0, 16.0, 15.0
FRAME_WIDTH = 1.0
SUN_CENTRE, SUN_RADIUS = (11.5, 5.0), 1.6


def far_hills_top(x):
    return 10.0 - 3.2 * math.exp(-((x - 4.5) / 3.2) ** 2) - 2.0 * math.exp(-((x - 13.5) / 2.5) ** 2)


def near_hill_top(x):
    return 12.5 - 2.3 * math.exp(-((x - 10.0) / 3.6) ** 2)


def colour_at(x, y):
    """The picture's colour at a point of the unit square, or None outside it."""
    if not (LEFT <= x < RIGHT and TOP <= y < BOTTOM):
        return None
    if (x < LEFT + FRAME_WIDTH or x >= RIGHT - FRAME_WIDTH or y < TOP + FRAME_WIDTH
            or y >= BOTTOM - FRAME_WIDTH):
        return FRAME
    if y > near_hill_top(x):
        return NEAR_HILL
    if y > far_hills_top(x):
        return FAR_HILLS
    if math.hypot(x - SUN_CENTRE[0], y - SUN_CENTRE[1]) <= SUN_RADIUS:
        return SUN
    t = (y - TOP - FRAME_WIDTH) / (BOTTOM - TOP - 2 * FRAME_WIDTH)
    return tuple(round(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_HORIZON))


def render(size):
    """Rows top to bottom of (blue, green, red, alpha) pixels."""
    unit = 16.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) * unit, (py + (sy + 0.5) / SAMPLES) * unit)
                    if c is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += c[i]
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                r, g, b = (round(v / covered) for v in total)
                row.append((b, g, r, round(255 * covered / (SAMPLES * SAMPLES))))
        rows.append(row)
    return rows


def icon_image(size):
    """One image as an .ico stores it: a BITMAPINFOHEADER of double height, the
    32-bit colour rows bottom-up, then the 1-bit AND mask (set where transparent)."""
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes(v for pixel in row for v in pixel) for row in reversed(rows))
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + colour + bytes(mask)


def icon_file():
    images = [icon_image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main(args):
    data = icon_file()
    if args[:1] == ["--check"]:
        if len(args) != 2:
            sys.exit("usage: make_icon.py --check FILE")
        with open(args[1], "rb") as f:
            if f.read() != data:
                sys.exit(f"{args[1]} is not what tools/make_icon.py draws: run tools/make_icon.py and commit it")
        return
    path = args[0] if args else DEFAULT_OUTPUT
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
