#!/usr/bin/env python3
"""Writes the crafted pictures of the system's formats into tests/graphics/fixtures/crafted/.

Each is small on disk and claims far more than it holds:
  bomb_png_100000x100000_compressed_zeros.png  RGBA 8-bit, one IDAT of 16 MiB of zero
                                               bytes deflated (about 16 KB), no more data
  huge_screen_gif_65535x65535_16x16_frame.gif  a logical screen of 65535 x 65535 with one
                                               16 x 16 frame of a single colour
  cut_tiff_20000x20000_rgb_strips.tif          uncompressed RGB, 16 rows a strip, cut off
                                               inside its first strip
Run from anywhere; the output is the same at every run. With --check it writes
nothing and fails when a committed file differs from what it would write.
"""
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "graphics", "fixtures", "crafted")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def bomb_png():
    ihdr = struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)  # RGBA, 8 bits a sample
    zeros = zlib.compressobj(9).compress(b"\0" * (16 << 20))
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zeros) + png_chunk(b"IEND", b"")


def lzw_single_colour(pixels, min_code=2):
    """GIF LZW data for `pixels` pixels of colour 0, with a clear code before each code
    so that the code size stays at min_code + 1 bits."""
    clear, end, size = 1 << min_code, (1 << min_code) + 1, min_code + 1
    codes = []
    for _ in range(pixels):
        codes += [clear, 0]
    codes.append(end)
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += size
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray([min_code])
    for i in range(0, len(out), 255):
        piece = out[i:i + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks) + b"\0"


def huge_screen_gif():
    screen = b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0x80 | 0x01, 0, 0)  # 4-entry table
    table = bytes([200, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0])
    frame = b"," + struct.pack("<HHHHB", 0, 0, 16, 16, 0)
    return screen + table + frame + lzw_single_colour(16 * 16) + b";"


def cut_tiff():
    width = height = 20000
    rows_per_strip = 16
    strips = (height + rows_per_strip - 1) // rows_per_strip
    strip_bytes = width * 3 * rows_per_strip
    entries = 10
    ifd_at = 8
    ifd_size = 2 + entries * 12 + 4
    bits_at = ifd_at + ifd_size
    offsets_at = bits_at + 6
    counts_at = offsets_at + 4 * strips
    data_at = counts_at + 4 * strips

    def entry(tag, kind, count, value):
        if kind == 3 and count == 1:
            return struct.pack("<HHIHH", tag, kind, count, value, 0)
        return struct.pack("<HHII", tag, kind, count, value)

    ifd = struct.pack("<H", entries)
    ifd += entry(256, 4, 1, width)  # ImageWidth
    ifd += entry(257, 4, 1, height)  # ImageLength
    ifd += entry(258, 3, 3, bits_at)  # BitsPerSample 8, 8, 8
    ifd += entry(259, 3, 1, 1)  # no compression
    ifd += entry(262, 3, 1, 2)  # RGB
    ifd += entry(273, 4, strips, offsets_at)  # StripOffsets
    ifd += entry(277, 3, 1, 3)  # SamplesPerPixel
    ifd += entry(278, 4, 1, rows_per_strip)
    ifd += entry(279, 4, strips, counts_at)  # StripByteCounts
    ifd += entry(284, 3, 1, 1)  # PlanarConfiguration: chunky
    ifd += struct.pack("<I", 0)
    data = b"II*\0" + struct.pack("<I", ifd_at) + ifd + struct.pack("<HHH", 8, 8, 8)
    data += b"".join(struct.pack("<I", data_at + i * strip_bytes) for i in range(strips))
    data += b"".join(struct.pack("<I", strip_bytes) for i in range(strips))
    return data + bytes([90, 160, 220]) * 1000  # 1,000 pixels of the first strip's 320,000


def main():
    check = sys.argv[1:] == ["--check"]
    differ = []
    for name, content in [("bomb_png_100000x100000_compressed_zeros.png", bomb_png()),
                          ("huge_screen_gif_65535x65535_16x16_frame.gif", huge_screen_gif()),
                          ("cut_tiff_20000x20000_rgb_strips.tif", cut_tiff())]:
        path = os.path.join(OUT, name)
        if check:
            with open(path, "rb") as f:
                if f.read() != content:
                    differ.append(name)
        else:
            with open(path, "wb") as f:
                f.write(content)
    for name in differ:
        print("make_system_crafted: %s differs from what this script writes" % name, file=sys.stderr)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
