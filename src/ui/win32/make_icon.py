#!/usr/bin/env python3
"""Draws the application icon (resource 128): a set-top box with an arrow writing into it.

Writes quenlor.ico with 16, 24, 32, 48, 64 and 256 pixel images (the largest as PNG, the
rest as 32-bit bitmaps with an AND mask). Standard library only:
    python3 src/ui/win32/make_icon.py src/ui/win32/quenlor.ico
"""
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 256]
SAMPLES = 4  # per axis, for smooth edges

BODY_TOP = (0x44, 0x52, 0x63)
BODY_BOTTOM = (0x22, 0x2a, 0x34)
FRONT = (0x18, 0x1e, 0x26)
DISPLAY = (0x0a, 0x18, 0x28)
DIGITS = (0x4d, 0xd0, 0xe1)
LED = (0x3d, 0xdc, 0x84)
ARROW = (0xff, 0x8a, 0x00)


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_triangle_down(x, y, cx, top, bottom, half_width):
    if y < top or y > bottom:
        return False
    reach = half_width * (bottom - y) / (bottom - top)
    return abs(x - cx) <= reach


def colour_at(x, y):
    """The colour (r, g, b) of the point (x, y) in the unit square, or None."""
    # The arrow writing into the box.
    if 0.43 <= x <= 0.57 and 0.04 <= y <= 0.19:
        return ARROW
    if in_triangle_down(x, y, 0.5, 0.17, 0.33, 0.17):
        return ARROW
    # Feet.
    if (0.16 <= x <= 0.28 or 0.72 <= x <= 0.84) and 0.74 <= y <= 0.81:
        return FRONT
    if in_round_rect(x, y, 0.05, 0.34, 0.95, 0.77, 0.07):
        if in_round_rect(x, y, 0.55, 0.43, 0.87, 0.57, 0.025):
            # Three lit bars in the display window.
            for left in (0.59, 0.68, 0.77):
                if left <= x <= left + 0.06 and 0.47 <= y <= 0.53:
                    return DIGITS
            return DISPLAY
        if (x - 0.17) ** 2 + (y - 0.50) ** 2 <= 0.04 ** 2:
            return LED
        if y >= 0.66:
            return FRONT
        t = (y - 0.34) / (0.66 - 0.34)
        return tuple(round(a + (b - a) * t) for a, b in zip(BODY_TOP, BODY_BOTTOM))
    return None


def render(size):
    """Rows of (b, g, r, a) pixels, top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    c = colour_at(x, y)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits == 0:
                row.append((0, 0, 0, 0))
            else:
                r, g, b = (round(v / hits) for v in acc)
                row.append((b, g, r, round(255 * hits / (SAMPLES * SAMPLES))))
        rows.append(row)
    return rows


def bitmap_entry(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(c for p in row for c in p) for row in reversed(rows))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def png_entry(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(c for (b, g, r, a) in row for c in (r, g, b, a)) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(path):
    images = []
    for size in SIZES:
        rows = render(size)
        data = png_entry(size, rows) if size >= 256 else bitmap_entry(size, rows)
        images.append((size, data))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "quenlor.ico")
