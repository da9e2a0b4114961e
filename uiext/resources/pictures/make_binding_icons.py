#!/usr/bin/env python3
"""Writes the binding icons of the page preview as 24-bit BMP files beside
this script: a small page with binding rings on the edge the pages are
bound on. binding-left.bmp (rings on the left) and binding-top.bmp (rings
on top) are drawn without a mask: their top-left colour is the background.
The right-to-left icons, binding-right.bmp (rings on the right) and
binding-top-rtl.bmp (rings on top, an arrow pointing left), share the mask
binding-mask.bmp: black where the icon shows, white where the preview does.

    python3 make_binding_icons.py
"""
import os

from make_pictures import COLOURS, MASK_COLOURS, write_bmp

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 16
# The page inside the icon, inclusive; the rings stand one pixel outside it.
PAGE = (3, 3, 12, 12)


def page():
    grid = [["."] * SIZE for _ in range(SIZE)]
    left, top, right, bottom = PAGE
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = x in (left, right) or y in (top, bottom)
            grid[y][x] = "k" if edge else "w"
    # Three lines of text.
    for y in (5, 7, 9):
        for x in range(left + 2, right - 1):
            grid[y][x] = "g"
    return grid


def rings(grid, side):
    """Binding rings every other pixel along one side of the page."""
    left, top, right, bottom = PAGE
    if side in ("left", "right"):
        x0 = left - 2 if side == "left" else right
        for y in range(top + 1, bottom, 2):
            for x in range(x0, x0 + 3):
                grid[y][x] = "b"
    else:
        for x in range(left + 1, right, 2):
            for y in range(top - 2, top + 1):
                grid[y][x] = "b"
    return grid


def arrow(grid):
    """A left-pointing arrow on the page's lower part: right to left."""
    y = 11 - 1
    for x in range(5, 11):
        grid[y][x] = "b"
    grid[y - 1][6] = "b"
    grid[y + 1][6] = "b"
    return grid


def rows(grid):
    return ["".join(r) for r in grid]


if __name__ == "__main__":
    write_bmp("binding-left.bmp", rows(rings(page(), "left")))
    write_bmp("binding-top.bmp", rows(rings(page(), "top")))
    right = rows(arrow(rings(page(), "right")))
    top_rtl = rows(arrow(rings(page(), "top")))
    write_bmp("binding-right.bmp", right)
    write_bmp("binding-top-rtl.bmp", top_rtl)
    # One mask for both: every pixel either icon draws.
    mask = [
        "".join("#" if a != "." or b != "." else "." for a, b in zip(ra, rb))
        for ra, rb in zip(right, top_rtl)
    ]
    write_bmp("binding-mask.bmp", mask, MASK_COLOURS)
