#!/usr/bin/env python3
"""Draws the images of the window and game picker into resources/image/:
the large icons of the window and game panels, the picker's refresh button
and the thumbnail shown for a window whose picture cannot be read.

Same conventions as gen_skin_images.py (double resolution, buttons as strips
of four states: normal, hover, pressed, disabled), whose canvas it uses.
Run: python3 scripts/gen_picker_images.py
"""
from gen_skin_images import ACCENT, Canvas, hexc, strip

WHITE = hexc("#FFFFFF")
DIM = hexc("#8A8A8A")
DARK = hexc("#313131")


def big_icons():
    # 120 x 120 pixels, drawn by the panels at half size.
    c = Canvas(120, 120)
    c.frame(12, 20, 96, 76, 8, 6, WHITE)
    c.rounded_rect(12, 20, 96, 20, 6, WHITE)
    for i in range(3):
        c.circle(26 + 12 * i, 30, 3, DARK)
    c.save("/image/icon_big_window.png")

    def pad(colour, crossed):
        c = Canvas(120, 120)
        c.rounded_rect(8, 34, 104, 56, 28, colour)
        c.rounded_rect(26, 58, 20, 6, 2, DARK)
        c.rounded_rect(33, 51, 6, 20, 2, DARK)
        c.circle(82, 55, 5, DARK)
        c.circle(94, 67, 5, DARK)
        if crossed:
            c.line(14, 20, 106, 104, 7, hexc("#F0505A"))
        return c

    pad(hexc(ACCENT), False).save("/image/icon_big_has_game.png")
    pad(DIM, True).save("/image/icon_big_no_game.png")


def refresh_button():
    # 72 x 14 logical: a circular arrow at the left, the text drawn by the button.
    colours = ["#FFFFFF", "#7AFEED", "#1DC6B0", "#666666"]

    def draw(c, x, s):
        rgba = hexc(colours[s])
        c.ring(x + 14, 14, 9, 3, rgba)
        c.triangle([(x + 18, 0), (x + 27, 6), (x + 18, 11)], rgba)
    strip(144, 28, draw).save("/image/WindowListWgt/btn_refresh.png")


def default_thumb():
    # Fitted to 142 x 82 like the window pictures: a dark window outline.
    c = Canvas(142, 82)
    c.rounded_rect(0, 0, 142, 82, 4, hexc("#202020"))
    c.frame(46, 18, 50, 40, 4, 3, DIM)
    c.rounded_rect(46, 18, 50, 10, 3, DIM)
    c.save("/image/WindowListWgt/DefaultThumb.png")


if __name__ == "__main__":
    big_icons()
    refresh_button()
    default_thumb()
