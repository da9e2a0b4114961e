#!/usr/bin/env python3
"""Writes the conflict indicator pictures, the hand cursor and the about
logos with their mask as 24-bit BMP files beside this script. The indicators' background is their top-left
colour, which the drawing code replaces by the button face; a pressed
picture is its released one moved one pixel right and down.

    python3 make_pictures.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
BACKGROUND = (192, 192, 192)
COLOURS = {
    ".": BACKGROUND,
    "k": (0, 0, 0),
    "y": (255, 204, 0),
    "o": (160, 96, 0),
    "w": (255, 255, 255),
    "g": (128, 128, 128),
    "b": (0, 64, 160),
    "e": (0, 128, 64),
}
# The logo's mask: white where the window shows through, black where the
# logo does.
MASK_COLOURS = {".": (255, 255, 255), "#": (0, 0, 0)}


def write_bmp(name, rows, colours=None):
    colours = colours or COLOURS
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom row first
        line = bytearray()
        for c in row:
            r, g, b = colours[c]
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(header + info + pixels)


def warning_sign(size):
    """A yellow triangle with a dark edge and an exclamation mark."""
    grid = [["."] * size for _ in range(size)]
    top, bottom = 1, size - 2
    centre = (size - 1) / 2
    for y in range(top, bottom + 1):
        half = (y - top) * (size / 2 - 1) / (bottom - top) + 0.5
        for x in range(size):
            d = abs(x - centre)
            if d <= half:
                grid[y][x] = "o" if (d > half - 1.2 or y == bottom) else "y"
    stem_w = 2 if size >= 20 else 1
    left = int(centre + 0.5) - stem_w // 2 if stem_w == 2 else int(centre)
    for y in range(top + (bottom - top) * 2 // 5, bottom - (5 if size >= 20 else 3) + 1):
        for x in range(left, left + stem_w):
            grid[y][x] = "k"
    dot = bottom - (2 if size >= 20 else 1)
    for y in range(dot - stem_w + 1, dot + 1):
        for x in range(left, left + stem_w):
            grid[y][x] = "k"
    return ["".join(r) for r in grid]


def pressed(rows):
    size = len(rows)
    moved = ["." * size] + [("." + r[:-1]) for r in rows[:-1]]
    return moved


HAND = [
    "......kk........",
    ".....kwwk.......",
    ".....kwwk.......",
    ".....kwwk.......",
    ".....kwwkkk.....",
    ".....kwwkwwkkk..",
    ".....kwwkwwkwwk.",
    "..kk.kwwwwwwwwk.",
    ".kwwkkwwwwwwwwk.",
    ".kwwwkwwwwwwwwk.",
    "..kwwwwwwwwwwwk.",
    "...kwwwwwwwwwk..",
    "....kwwwwwwwwk..",
    ".....kwwwwwwk...",
    ".....kwwwwwwk...",
    ".....kkkkkkkk...",
]

# The letters of the logo, 5 x 7 each, drawn twice their size.
LETTERS = {
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
}


def logo():
    """White letters on a blue badge with cut corners; outside it the
    window shows (the mask's white)."""
    width, height = 64, 36
    grid = [["b"] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            corner = min(x, width - 1 - x) + min(y, height - 1 - y)
            if corner < 4:
                grid[y][x] = "."
    left = (width - (2 * 5 * 2 + 4)) // 2
    top = (height - 7 * 2) // 2
    for n, letter in enumerate("ZR"):
        for row, line in enumerate(LETTERS[letter]):
            for col, c in enumerate(line):
                if c != "#":
                    continue
                for dy in range(2):
                    for dx in range(2):
                        grid[top + 2 * row + dy][left + n * 14 + 2 * col + dx] = "w"
    rows = ["".join(r) for r in grid]
    mask = ["".join("." if c == "." else "#" for c in r) for r in rows]
    return rows, mask


if __name__ == "__main__":
    group = warning_sign(16)
    page = warning_sign(24)
    write_bmp("indicator.bmp", group)
    write_bmp("indicator-pressed.bmp", pressed(group))
    write_bmp("page-indicator.bmp", page)
    write_bmp("page-indicator-pressed.bmp", pressed(page))
    # The hot spot is the tip of the finger: (6, 0).
    write_bmp("hand.bmp", HAND)
    picture, mask = logo()
    write_bmp("logo.bmp", picture)
    write_bmp("logo-mask.bmp", mask, MASK_COLOURS)
    # The effects page's logo: the same badge in green, so it shares the mask.
    write_bmp("effects-logo.bmp", [r.replace("b", "e") for r in picture])


def colour_mode():
    """Three overlapping discs in red, green and blue on a white sheet with a
    dark edge; outside the sheet the page shows (the mask's white)."""
    size = 40
    colours = dict(COLOURS)
    colours.update({"r": (220, 40, 40), "G": (40, 170, 60), "B": (40, 80, 220)})
    grid = [["."] * size for _ in range(size)]
    for y in range(4, size - 4):
        for x in range(6, size - 6):
            edge = y in (4, size - 5) or x in (6, size - 7)
            grid[y][x] = "k" if edge else "w"
    for letter, (cx, cy) in (("r", (16, 16)), ("G", (24, 16)), ("B", (20, 24))):
        for y in range(size):
            for x in range(size):
                if (x - cx) ** 2 + (y - cy) ** 2 <= 36 and grid[y][x] == "w":
                    grid[y][x] = letter
    rows = ["".join(r) for r in grid]
    mask = ["".join("." if c == "." else "#" for c in r) for r in rows]
    return rows, mask, colours


if __name__ == "__main__":
    picture, mask, colours = colour_mode()
    write_bmp("colour-mode.bmp", picture, colours)
    write_bmp("colour-mode-mask.bmp", mask, MASK_COLOURS)
