#!/usr/bin/env python3
"""Draws the record-area images into resources/image/.

bg_arrow.png: the centre handle of the record area, a four-way move arrow on
a round dark disc, drawn at double resolution (80 px shows as 40).
Cursors/draw.png: the picker cursor, a crosshair with an open centre; its hot
spot is the middle pixel.
Run: python3 scripts/gen_recorder_images.py
"""
import math
import os

from png_canvas import RgbaCanvas

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "image")


def cover(inside, x, y, ss=4):
    n = 0
    for j in range(ss):
        for i in range(ss):
            if inside(x + (i + 0.5) / ss, y + (j + 0.5) / ss):
                n += 1
    return n / (ss * ss)


def paint(c, inside, rgba):
    for y in range(c.h):
        for x in range(c.w):
            k = cover(inside, x, y)
            if k > 0:
                c.blend(x, y, rgba, k)


def arrow_shape(cx, cy, reach, shaft, head, head_len):
    """Four arrows from the centre, as a point test."""
    def inside(x, y):
        dx, dy = x - cx, y - cy
        for ax, ay in ((abs(dx), dy), (abs(dy), dx)):
            # ax along the arrow, ay across it
            if ax <= reach - head_len and abs(ay) <= shaft / 2:
                return True
            if reach - head_len <= ax <= reach:
                if abs(ay) <= head / 2 * (reach - ax) / head_len:
                    return True
        return False
    return inside


def centre_handle():
    c = RgbaCanvas(80, 80)
    paint(c, lambda x, y: (x - 40) ** 2 + (y - 40) ** 2 <= 36 ** 2, (0, 0, 0, 110))
    paint(c, arrow_shape(40, 40, 31, 10, 24, 12), (40, 40, 40, 255))
    paint(c, arrow_shape(40, 40, 28, 5, 18, 9), (255, 255, 255, 255))
    c.write_png(os.path.join(ROOT, "bg_arrow.png"))


def picker_cursor():
    c = RgbaCanvas(33, 33)

    def cross(width, gap):
        def inside(x, y):
            dx, dy = abs(x - 16.5), abs(y - 16.5)
            return (dx <= width / 2 and dy >= gap) or (dy <= width / 2 and dx >= gap)
        return inside
    paint(c, cross(4, 3), (0, 0, 0, 255))
    paint(c, cross(2, 4), (255, 255, 255, 255))
    c.write_png(os.path.join(ROOT, "Cursors", "draw.png"))


if __name__ == "__main__":
    centre_handle()
    picker_cursor()
