#!/usr/bin/env python3
"""Writes the printer pictures of the paper and output pages as 4-bit BMP
files (the sixteen colours below) beside this script: the printer alone (2100), the printer with the
deep input drawer with and without its extra tray (2122, 2123), and one
overlay per accessory, each as large as the printer picture.

Every picture's background is the white connected to its top-left corner:
the drawing code replaces it by the button face, or leaves it out when it
lays an overlay over the printer. Every place a paper source or an output
bin is highlighted from is the inside of a rectangle of one colour with a
black edge, lying in the region a click selects it with, so that the flood
fill of the highlight stays inside it.

    /usr/bin/python3 make_printer_pictures.py
"""
import os
import struct

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 180, 170

BACKGROUND = (255, 255, 255)
EDGE = (0, 0, 0)
BODY = (200, 200, 200)
SIDE = (184, 184, 184)
PANEL = (168, 168, 176)
TRAY = (228, 228, 220)
DRAWER = (176, 196, 222)
BIN = (216, 224, 236)
FLOOR = (96, 96, 96)
FEEDER = (184, 184, 204)
TOWER = (160, 168, 184)
STACKER = (176, 176, 160)
MAILBOX = (200, 216, 200)
FINISHER = (168, 184, 200)
PALETTE = [BACKGROUND, EDGE, BODY, SIDE, PANEL, TRAY, DRAWER, BIN, FLOOR, FEEDER, TOWER,
           STACKER, MAILBOX, FINISHER]


def new_picture():
    return Image.new("RGB", (WIDTH, HEIGHT), BACKGROUND)


def area(draw, left, top, right, bottom, fill):
    """A rectangle whose inside (left..right, top..bottom, all included) is
    one colour, framed by a black edge one pixel outside it."""
    draw.rectangle((left - 1, top - 1, right + 1, bottom + 1), outline=EDGE, fill=fill)


def printer():
    """The printer alone: bins 1 to 4 on top and to the left, the tray slots
    1 and 3, the multi-purpose tray (6, 18) and the manual feed (5) on the
    right."""
    picture = new_picture()
    draw = ImageDraw.Draw(picture)
    area(draw, 19, 63, 83, 113, SIDE)  # the output side, bins 3 and 4
    area(draw, 24, 66, 46, 74, BIN)  # bin 3 at (40, 70)
    area(draw, 20, 88, 46, 100, BIN)  # bin 4 at (30, 94)
    area(draw, 85, 21, 159, 113, BODY)
    area(draw, 120, 13, 171, 19, BIN)  # bin 1 at (168, 16)
    area(draw, 49, 44, 82, 67, BIN)  # bin 2 at (76, 57)
    area(draw, 88, 91, 150, 99, PANEL)  # the extra tray's place, source 1 at (99, 95)
    area(draw, 89, 105, 150, 111, TRAY)  # source 3 at (129, 106)
    area(draw, 161, 50, 170, 63, TRAY)  # sources 6 and 18 at (166, 55)
    area(draw, 163, 35, 177, 44, TRAY)  # source 5 at (170, 40)
    return picture


def deep_drawer_printer(with_extra_tray):
    """The printer on the deep input drawer, which stands at its right (source
    13 at (149, 101)); the extra tray (source 1) only when it is installed."""
    picture = new_picture()
    draw = ImageDraw.Draw(picture)
    area(draw, 142, 69, 173, 159, FEEDER)
    area(draw, 61, 21, 139, 113, BODY)
    area(draw, 91, 13, 136, 19, BIN)  # bin 1 at (105, 14)
    area(draw, 25, 44, 59, 67, BIN)  # bin 2 at (50, 62)
    area(draw, 63, 91, 126, 99, DRAWER if with_extra_tray else PANEL)  # source 1 at (64, 93)
    area(draw, 66, 103, 127, 111, TRAY)  # source 3 at (73, 106)
    area(draw, 141, 50, 150, 65, TRAY)  # sources 6 and 18 at (145, 55)
    area(draw, 139, 92, 169, 109, DRAWER)  # source 13 at (149, 101)
    area(draw, 161, 35, 177, 44, TRAY)  # source 5 at (170, 40)
    return picture


def overlay(*areas):
    picture = new_picture()
    draw = ImageDraw.Draw(picture)
    for box, fill in areas:
        area(draw, *box, fill)
    return picture


PICTURES = {
    2100: ("printer.bmp", printer),
    2122: ("printer-deep-drawer.bmp", lambda: deep_drawer_printer(True)),
    2123: ("printer-deep-drawer-no-tray.bmp", lambda: deep_drawer_printer(False)),
    # Any accessory: the floor the printer and its accessories stand on.
    2109: ("floor.bmp", lambda: overlay(((1, 164, 178, 168), FLOOR))),
    # The extra tray (320 = 1), source 1.
    2108: ("extra-tray.bmp", lambda: overlay(((88, 91, 150, 99), DRAWER))),
    # AX211 under the printer, source 13 at (112, 123).
    2103: ("input-accessory.bmp", lambda: overlay(((96, 115, 149, 165), FEEDER))),
    # AX203: bin 2 at (63, 54) on top, the eight bins 7 to 14 below it.
    2104: (
        "eight-bins.bmp",
        lambda: overlay(
            ((17, 35, 82, 157), TOWER),
            ((27, 37, 75, 58), BIN),
            *[((26, y - 1, 64, y + 4), BIN) for y in (80, 89, 98, 107, 116, 125, 134, 143)],
        ),
    ),
    # AX205, AX206 and AX207: bin 2 at (60, 50), bins 3 and 4 at (55, 129).
    2119: (
        "finisher.bmp",
        lambda: overlay(
            ((17, 35, 82, 151), FINISHER),
            ((27, 37, 75, 58), BIN),
            ((25, 102, 59, 130), BIN),
        ),
    ),
    # MBX-12: bin 2 at (45, 35) on top, the mailbox (bin 4) at (30, 94).
    2113: (
        "mailbox.bmp",
        lambda: overlay(
            ((1, 41, 82, 165), TOWER),
            ((29, 23, 70, 38), BIN),
            ((1, 82, 48, 118), MAILBOX),
        ),
    ),
    # The bulk output module beside the printer alone, and beside the
    # printer on AX211: bins 2 and 4 at (40, 35).
    2114: (
        "bulk-module.bmp",
        lambda: overlay(((9, 43, 82, 113), STACKER), ((12, 28, 56, 40), BIN)),
    ),
    2115: (
        "bulk-module-tall.bmp",
        lambda: overlay(((9, 43, 82, 165), STACKER), ((12, 28, 56, 40), BIN)),
    ),
    # PILEMAX 20 and 30: bins 2 and 4 at (50, 115).
    2116: (
        "pilemax-20.bmp",
        lambda: overlay(((9, 61, 82, 159), STACKER), ((14, 70, 79, 149), BIN)),
    ),
    2117: (
        "pilemax-30.bmp",
        lambda: overlay(((9, 45, 82, 159), STACKER), ((14, 53, 79, 149), BIN)),
    ),
}


def write_bmp4(name, picture):
    """A 4-bit BMP file with the palette PALETTE, bottom row first."""
    index = {colour: i for i, colour in enumerate(PALETTE)}
    stride = ((WIDTH + 1) // 2 + 3) & ~3
    rows = bytearray()
    for y in reversed(range(HEIGHT)):
        row = bytearray(stride)
        for x in range(WIDTH):
            row[x // 2] |= index[picture.getpixel((x, y))] << (4 if x % 2 == 0 else 0)
        rows += row
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    table += b"\0" * (4 * (16 - len(PALETTE)))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(header + info + table + rows)


def main():
    for _, (name, draw) in sorted(PICTURES.items()):
        write_bmp4(name, draw())


if __name__ == "__main__":
    main()
