#!/usr/bin/env python3
"""Draws the images of the overlay-item editor into resources/image/.

rotate.png is a cursor picture used at its own size (hot spot in the middle).
btn_camera_align.png is a button strip at double resolution: four equal states
side by side (normal, hover, pressed, disabled); the alignment picker leaves
its chosen button disabled, so the disabled face is the "chosen" look.
Pure Python (zlib only) so the output is the same on every machine.
Run: python3 scripts/gen_watermark_images.py
"""
import math

from gen_skin_images import Canvas, hexc, strip

ACCENT = "#23EDD3"


def rotate_cursor():
    # 24 x 24: an open ring with an arrow head, white with a dark outline so it
    # reads on light and dark pictures.
    c = Canvas(24, 24)
    cx, cy, r = 12, 12, 7.5

    def arc(width, rgba):
        pts = []
        for i in range(0, 281, 10):
            a = math.radians(-60 + i)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        c.polyline(pts, width, rgba)
        return pts[-1]
    end = arc(4.5, hexc("#000000", 200))
    arc(2.2, hexc("#FFFFFF"))
    # Arrow head at the arc's open end, pointing along the turn.
    a = math.radians(220)
    tx, ty = -math.sin(a), math.cos(a)
    nx, ny = math.cos(a), math.sin(a)
    tip = (end[0] + 4.5 * tx, end[1] + 4.5 * ty)
    left = (end[0] + 4 * nx, end[1] + 4 * ny)
    right = (end[0] - 4 * nx, end[1] - 4 * ny)
    c.triangle([(tip[0] + tx, tip[1] + ty), (left[0] + nx, left[1] + ny), (right[0] - nx, right[1] - ny)],
               hexc("#000000", 200))
    c.triangle([tip, left, right], hexc("#FFFFFF"))
    c.save("/image/library/rotate.png")


def align_button():
    # 16 x 16 logical per state.
    looks = [
        ("#3A3A3A", "#6A6A6A"),   # normal
        ("#4A4A4A", ACCENT),      # hover
        ("#2A2A2A", ACCENT),      # pressed
        (ACCENT, ACCENT),         # disabled: the chosen position
    ]

    def draw(c, x, s):
        fill, border = looks[s]
        c.rounded_rect(x + 2, 2, 28, 28, 5, hexc(border))
        c.rounded_rect(x + 4, 4, 24, 24, 4, hexc(fill))
        if s == 3:
            c.circle(x + 16, 16, 5, hexc("#181818"))
    strip(32, 32, draw).save("/image/CameraPreviewWgt/btn_camera_align.png")


def main():
    rotate_cursor()
    align_button()


if __name__ == "__main__":
    main()
