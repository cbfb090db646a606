#!/usr/bin/env python3
"""Draws the icon of the game (dist/icons/coilgfx.svg) and renders it at every size the desktop
asks for (dist/icons/NxN.png, with rsvg-convert from librsvg2-bin): a snake in the arena.

The picture is an 8 x 8 grid of cells in the game's own colours: a dark grey wall ring, a green
snake with its bright head, and the cyan food, each cell a square with a thin black seam, as the
squares stand on the screen. Run it again only to change the picture; what it writes is
committed, and a test holds the pictures to the drawing.
"""
import os
import subprocess

GRID = 8
CELL = 8  # the drawing's units per cell; a 64 x 64 picture has one pixel per unit
SIZES = (16, 32, 48, 64, 128, 256)

WALL = "#555555"  # colour 8, dark grey
BODY = "#00AA00"  # colour 2, green
HEAD = "#55FF55"  # colour 10, the bright head
FOOD = "#00AAAA"  # colour 3, cyan

# The snake from its tail to its head, as (column, row) cells inside the ring.
SNAKE = [(1, 6), (2, 6), (3, 6), (4, 6), (5, 6), (6, 6), (6, 5), (6, 4), (5, 4), (4, 4),
         (3, 4), (2, 4), (2, 3), (2, 2), (3, 2), (4, 2)]
FOOD_CELL = (6, 2)


def cells():
    out = {}
    for i in range(GRID):
        for c in ((i, 0), (i, GRID - 1), (0, i), (GRID - 1, i)):
            out[c] = WALL
    for c in SNAKE:
        out[c] = BODY
    out[SNAKE[-1]] = HEAD
    out[FOOD_CELL] = FOOD
    return out


def svg():
    side = GRID * CELL
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
             'viewBox="0 0 %d %d">' % (side, side, side, side),
             '<rect width="%d" height="%d" fill="#000000"/>' % (side, side)]
    for (x, y), colour in sorted(cells().items(), key=lambda kv: (kv[0][1], kv[0][0])):
        lines.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' %
                     (x * CELL, y * CELL, CELL - 1, CELL - 1, colour))
    lines.append('</svg>')
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.join(here, "coilgfx.svg")
    with open(source, "w") as f:
        f.write(svg())
    for size in SIZES:
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                        os.path.join(here, "%dx%d.png" % (size, size)), source], check=True)
