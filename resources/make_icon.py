#!/usr/bin/env python3
"""Draws the window icon: a shaded sphere lit from the upper left, as a
32 x 32 and a 16 x 16 image of 16 colours each, and writes tessivane.ico;
and the same sphere 48 x 48, transparent around it, as tessivane.png for
the Linux desktop entry.

Usage: make_icon.py [ICO [PNG]] (both beside this script by default).

The palette is black (outside the sphere, masked out) and a ramp of 15
shades from deep blue to white; the shading is diffuse plus a specular
highlight, ordered-dithered between neighbouring shades."""

import math
import os
import struct
import sys
import zlib

SHADES = 15
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def palette():
    """16 entries as (red, green, blue): black, then dark to light."""
    entries = [(0, 0, 0)]
    for i in range(SHADES):
        t = i / (SHADES - 1)
        if t < 0.75:
            u = t / 0.75
            colour = (int(10 + 60 * u), int(30 + 130 * u), int(80 + 175 * u))
        else:
            u = (t - 0.75) / 0.25
            colour = (int(70 + 185 * u), int(160 + 95 * u), 255)
        entries.append(colour)
    return entries


def shade_image(size):
    """Rows top-down of palette indices, 0 outside the sphere."""
    light = (-0.45, -0.55, 0.70)
    norm = math.sqrt(sum(c * c for c in light))
    light = tuple(c / norm for c in light)
    radius = size / 2 - 0.5
    centre = (size - 1) / 2
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            dx = (x - centre) / radius
            dy = (y - centre) / radius
            d2 = dx * dx + dy * dy
            if d2 > 1.0:
                row.append(0)
                continue
            dz = math.sqrt(1.0 - d2)
            diffuse = max(0.0, dx * light[0] + dy * light[1] + dz * light[2])
            reflect = 2 * diffuse * dz - light[2]
            specular = max(0.0, reflect) ** 12
            level = min(1.0, 0.08 + 0.80 * diffuse + 0.55 * specular)
            scaled = level * (SHADES - 1)
            base = int(scaled)
            if scaled - base > (BAYER4[y % 4][x % 4] + 0.5) / 16:
                base += 1
            row.append(1 + min(SHADES - 1, base))
        rows.append(row)
    return rows


def icon_image(size):
    """One icon image: info header, colour table, colour bits, mask bits."""
    rows = shade_image(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    table = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette())
    colour_stride = ((size * 4 + 31) // 32) * 4
    mask_stride = ((size + 31) // 32) * 4
    colour_bits = b""
    mask_bits = b""
    for row in reversed(rows):
        packed = bytearray(colour_stride)
        mask = bytearray(mask_stride)
        for x, index in enumerate(row):
            packed[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if index == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        colour_bits += bytes(packed)
        mask_bits += bytes(mask)
    return header + table + colour_bits + mask_bits


def icon_file(sizes):
    images = [icon_image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def png_file(size):
    """An 8-bit RGBA PNG of the sphere, fully transparent outside it."""
    colours = palette()
    raw = b""
    for row in shade_image(size):
        raw += b"\0" + b"".join(bytes(colours[i]) + (b"\xff" if i else b"\0") for i in row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ico = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "tessivane.ico")
    png = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "tessivane.png")
    with open(ico, "wb") as f:
        f.write(icon_file([32, 16]))
    with open(png, "wb") as f:
        f.write(png_file(48))


if __name__ == "__main__":
    main()
