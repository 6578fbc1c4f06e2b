#!/usr/bin/env python3
"""Draws the five 50 x 50 pictures of the Update button (24-bit RGB PNG) into this folder:
182 normal, 180 pressed, 181 focused, 135 disabled, 185 hover. Run it again after a change
and commit the PNGs; the build only reads them."""
import os
import struct
import zlib

SIZE = 50
SUPER = 4  # supersampling for smooth edges

BACKGROUND = (240, 240, 240)


def inside_rounded(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_arrow(x, y, dx, dy):
    x -= dx
    y -= dy
    head = 12 <= y <= 26 and abs(x - 25) <= (y - 12) * 0.95
    shaft = 25 <= y <= 38 and abs(x - 25) <= 5
    return head or shaft


def shade(x, y, style):
    dx = dy = 1 if style["pressed"] else 0
    if inside_arrow(x, y, dx, dy):
        return style["arrow"]
    if style["ring"] and inside_rounded(x, y, 1, 1, 49, 49, 10) and not inside_rounded(
            x, y, 4, 4, 46, 46, 8):
        return style["ring"]
    if inside_rounded(x, y, 3 + dx, 3 + dy, 47 + dx, 47 + dy, 9):
        top, bottom = style["face"]
        t = y / SIZE
        return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    return BACKGROUND


def draw(style):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            total = [0, 0, 0]
            for sy in range(SUPER):
                for sx in range(SUPER):
                    c = shade(px + (sx + 0.5) / SUPER, py + (sy + 0.5) / SUPER, style)
                    total = [a + b for a, b in zip(total, c)]
            row += bytes(round(v / SUPER ** 2) for v in total)
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8 bits, RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


STYLES = {
    182: dict(face=((70, 140, 220), (30, 90, 170)), arrow=(255, 255, 255), ring=None,
              pressed=False),
    180: dict(face=((25, 75, 150), (45, 110, 190)), arrow=(225, 235, 250), ring=None,
              pressed=True),
    181: dict(face=((70, 140, 220), (30, 90, 170)), arrow=(255, 255, 255),
              ring=(250, 190, 40), pressed=False),
    135: dict(face=((200, 200, 200), (165, 165, 165)), arrow=(235, 235, 235), ring=None,
              pressed=False),
    185: dict(face=((110, 185, 250), (50, 130, 215)), arrow=(255, 255, 210), ring=None,
              pressed=False),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for number, style in STYLES.items():
        with open(os.path.join(here, f"{number}.png"), "wb") as out:
            out.write(png(draw(style)))
