#!/usr/bin/env python3
"""Draws the program's icon (icon 148: the window, the About box, the desktop menu) from one
set of shapes into this folder: lumaflash.svg and lumaflash-<N>.png (RGBA) at the hicolor
theme's usual sizes. A monitor whose screen shows a flash. Run it again after a change and
commit what it writes; the build only reads the files."""
import os
import struct
import zlib

CANVAS = 256  # the shapes' own units; the SVG's view box
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SUPER = 4  # supersampling for smooth edges

BEZEL = (43, 52, 64)
STAND = (74, 85, 99)
SCREEN = ((70, 140, 220), (30, 90, 170))  # top, bottom: the Update button's blue
FLASH = (255, 255, 255)


class RoundedRect:
    def __init__(self, left, top, right, bottom, radius, fill):
        self.box = (left, top, right, bottom)
        self.radius = radius
        self.fill = fill

    def contains(self, x, y):
        left, top, right, bottom = self.box
        if not (left <= x <= right and top <= y <= bottom):
            return False
        r = self.radius
        cx = min(max(x, left + r), right - r)
        cy = min(max(y, top + r), bottom - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r ** 2

    def colour(self, x, y):
        if isinstance(self.fill[0], tuple):
            top, bottom = self.fill
            t = (y - self.box[1]) / (self.box[3] - self.box[1])
            return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        return self.fill

    def svg(self, name):
        left, top, right, bottom = self.box
        return (f'<rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}" '
                f'rx="{self.radius}" fill="{svg_paint(self.fill, name)}"/>')


class Polygon:
    def __init__(self, points, fill):
        self.points = points
        self.fill = fill

    def contains(self, x, y):
        inside = False
        n = len(self.points)
        for i in range(n):
            (x1, y1), (x2, y2) = self.points[i], self.points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
        return inside

    def colour(self, x, y):
        return self.fill

    def svg(self, name):
        points = " ".join(f"{x},{y}" for x, y in self.points)
        return f'<polygon points="{points}" fill="{svg_paint(self.fill, name)}"/>'


def svg_paint(fill, name):
    if isinstance(fill[0], tuple):
        return f"url(#{name})"
    return "#%02x%02x%02x" % fill


# Back to front.
SHAPES = [
    ("neck", Polygon([(108, 186), (148, 186), (156, 216), (100, 216)], STAND)),
    ("foot", RoundedRect(64, 210, 192, 230, 8, STAND)),
    ("bezel", RoundedRect(12, 26, 244, 192, 20, BEZEL)),
    ("screen", RoundedRect(26, 40, 230, 178, 8, SCREEN)),
    ("flash", Polygon([(134, 50), (170, 50), (144, 98), (166, 98), (104, 170), (122, 114),
                       (96, 114)], FLASH)),
]


def sample(x, y):
    for _, shape in reversed(SHAPES):
        if shape.contains(x, y):
            return shape.colour(x, y)
    return None


def draw(size):
    scale = CANVAS / size
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    c = sample((px + (sx + 0.5) / SUPER) * scale,
                               (py + (sy + 0.5) / SUPER) * scale)
                    if c is not None:
                        total = [a + b for a, b in zip(total, c)]
                        covered += 1
            if covered:
                row += bytes(round(v / covered) for v in total)
                row.append(round(255 * covered / SUPER ** 2))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def svg():
    gradients = []
    for name, shape in SHAPES:
        if isinstance(shape.fill[0], tuple):
            top, bottom = shape.fill
            gradients.append(
                f'<linearGradient id="{name}" x1="0" y1="0" x2="0" y2="1">'
                f'<stop offset="0" stop-color="{svg_paint(top, name)}"/>'
                f'<stop offset="1" stop-color="{svg_paint(bottom, name)}"/></linearGradient>')
    body = "\n  ".join(shape.svg(name) for name, shape in SHAPES)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{CANVAS}" height="{CANVAS}" '
            f'viewBox="0 0 {CANVAS} {CANVAS}">\n  <defs>{"".join(gradients)}</defs>\n'
            f'  {body}\n</svg>\n')


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "lumaflash.svg"), "w") as out:
        out.write(svg())
    for size in SIZES:
        with open(os.path.join(here, f"lumaflash-{size}.png"), "wb") as out:
            out.write(png(size, draw(size)))
