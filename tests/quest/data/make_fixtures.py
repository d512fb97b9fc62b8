#!/usr/bin/env python3
# Writes the hit-test pictures of this folder; the output is byte for byte
# the same on every run. Pixels are (alpha, red, green, blue).
import os
import struct
import zlib


def write_png(name, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\0"
        for x in range(width):
            a, r, g, b = pixel(x, y)
            rows += bytes((r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as f:
        f.write(data)


# Left half opaque red, right half transparent.
write_png("half.png", 8, 8, lambda x, y: (255, 255, 0, 0) if x < 4 else (0, 0, 0, 0))
# Fully transparent: only its mask decides.
write_png("masked.png", 8, 8, lambda x, y: (0, 0, 0, 0))
# Half the picture's width; the lowest byte (blue) is set on the top half only,
# the other channels everywhere.
write_png("masked_mask.png", 4, 8, lambda x, y: (255, 255, 255, 255) if y < 4 else (255, 255, 255, 0))
# Two 8x8 frames side by side: the first opaque, the second transparent.
write_png("frames.png", 16, 8, lambda x, y: (255, 0, 255, 0) if x < 8 else (0, 0, 0, 0))
# A 16x16 ring, opaque blue: transparent in its hole (radius 4) and in its
# corners (beyond radius 8), distances taken from the pixel centres.
write_png("ring.png", 16, 16,
          lambda x, y: (255, 0, 0, 255) if 64 <= (2 * x - 15) ** 2 + (2 * y - 15) ** 2 < 256 else (0, 0, 0, 0))
# Two 8x8 frames side by side: the first opaque on its left half only, the
# second on its right half only.
write_png("strip.png", 16, 8, lambda x, y: (255, 255, 255, 0) if (x < 4 or 12 <= x) else (0, 0, 0, 0))
