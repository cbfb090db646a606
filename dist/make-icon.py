#!/usr/bin/env python3
"""Draws the 64 x 64 icon of coilgfx (dist/coilgfx.png): a snake in the arena.

The picture is an 8 x 8 grid of 8-pixel cells in the game's own colours: a dark grey wall ring,
a green snake with its bright head, and the cyan food. Run it again only to change the picture;
the PNG it writes is committed.
"""
import struct
import sys
import zlib

CELL = 8
GRID = 8

BLACK = (0, 0, 0)
WALL = (0x55, 0x55, 0x55)  # colour 8, dark grey
BODY = (0x00, 0xAA, 0x00)  # colour 2, green
HEAD = (0x55, 0xFF, 0x55)  # colour 10, the bright head
FOOD = (0x00, 0xAA, 0xAA)  # colour 3, cyan

# The snake from its tail to its head, as (column, row) cells inside the ring.
SNAKE = [(1, 6), (2, 6), (3, 6), (4, 6), (5, 6), (6, 6), (6, 5), (6, 4), (5, 4), (4, 4),
         (3, 4), (2, 4), (2, 3), (2, 2), (3, 2), (4, 2)]
FOOD_CELL = (6, 2)


def cell_colours():
    cells = {}
    for i in range(GRID):
        for c in ((i, 0), (i, GRID - 1), (0, i), (GRID - 1, i)):
            cells[c] = WALL
    for c in SNAKE:
        cells[c] = BODY
    cells[SNAKE[-1]] = HEAD
    cells[FOOD_CELL] = FOOD
    return cells


def pixels():
    cells = cell_colours()
    rows = []
    for y in range(GRID * CELL):
        row = bytearray()
        for x in range(GRID * CELL):
            colour = cells.get((x // CELL, y // CELL), BLACK)
            # A one-pixel black seam between cells, as the squares stand on the screen.
            if x % CELL == CELL - 1 or y % CELL == CELL - 1:
                colour = BLACK
            row += bytes(colour)
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    width = len(rows[0]) // 3
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)  # 8-bit RGB
    raw = b"".join(b"\0" + r for r in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "coilgfx.png"
    with open(out, "wb") as f:
        f.write(png(pixels()))
