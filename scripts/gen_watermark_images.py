#!/usr/bin/env python3
"""Draws the images of the overlay-item editor and the watermark dialog into
resources/image/.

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


def checker():
    # The preview's transparent background: 20-pixel squares, drawn at twice
    # the 530 x 309 canvas so that the half-size picture covers it.
    w, h, sq = 1060, 618, 20
    c = Canvas(w, h)
    light, dark = (0x3C, 0x3C, 0x3C, 255), (0x2C, 0x2C, 0x2C, 255)
    for y in range(h):
        c.px[y] = [light if ((x // sq) + (y // sq)) % 2 == 0 else dark for x in range(w)]
    c.save("/image/WatermarkDlg/bg_transparent.png")


# Face colours of the dialog's small square buttons by state; the checked
# look of a checkable button is the pressed face.
SQUARE = [("#2A2A2A", "#FFFFFF"), ("#3A3A3A", ACCENT), ("#313131", ACCENT), ("#242424", "#666666")]


def square_button(name, glyph, size=24):
    """size x size logical per state; glyph(c, x, ink, size2) draws the symbol."""
    s2 = size * 2

    def draw(c, x, s):
        fill, ink = SQUARE[s]
        c.rounded_rect(x, 0, s2, s2, 6, hexc(fill))
        glyph(c, x, hexc(ink), s2)
    strip(s2, s2, draw).save("/image/WatermarkDlg/" + name)


def glyph_bold(c, x, ink, n):
    c.rounded_rect(x + n * 0.32, n * 0.22, n * 0.12, n * 0.56, 1, ink)
    c.ring(x + n * 0.5, n * 0.36, n * 0.13, n * 0.08, ink)
    c.ring(x + n * 0.52, n * 0.64, n * 0.15, n * 0.08, ink)


def glyph_italic(c, x, ink, n):
    c.line(x + n * 0.58, n * 0.22, x + n * 0.42, n * 0.78, n * 0.08, ink)
    c.line(x + n * 0.46, n * 0.22, x + n * 0.70, n * 0.22, n * 0.06, ink)
    c.line(x + n * 0.30, n * 0.78, x + n * 0.54, n * 0.78, n * 0.06, ink)


def glyph_underline(c, x, ink, n):
    c.line(x + n * 0.34, n * 0.2, x + n * 0.34, n * 0.55, n * 0.07, ink)
    c.line(x + n * 0.66, n * 0.2, x + n * 0.66, n * 0.55, n * 0.07, ink)
    c.line(x + n * 0.34, n * 0.6, x + n * 0.66, n * 0.6, n * 0.07, ink)
    c.line(x + n * 0.26, n * 0.8, x + n * 0.74, n * 0.8, n * 0.06, ink)


def glyph_strikeout(c, x, ink, n):
    c.ring(x + n * 0.5, n * 0.5, n * 0.2, n * 0.07, ink)
    c.line(x + n * 0.2, n * 0.5, x + n * 0.8, n * 0.5, n * 0.06, ink)


def glyph_vertical(c, x, ink, n):
    for i in range(3):
        c.rounded_rect(x + n * 0.42, n * (0.18 + 0.22 * i), n * 0.16, n * 0.14, 1, ink)
    c.triangle([(x + n * 0.7, n * 0.6), (x + n * 0.84, n * 0.6), (x + n * 0.77, n * 0.8)], ink)


def glyph_mirror_h(c, x, ink, n):
    c.line(x + n * 0.5, n * 0.18, x + n * 0.5, n * 0.82, n * 0.04, ink)
    c.triangle([(x + n * 0.42, n * 0.3), (x + n * 0.42, n * 0.7), (x + n * 0.16, n * 0.7)], ink)
    c.triangle([(x + n * 0.58, n * 0.3), (x + n * 0.58, n * 0.7), (x + n * 0.84, n * 0.7)], ink)


def glyph_mirror_v(c, x, ink, n):
    c.line(x + n * 0.18, n * 0.5, x + n * 0.82, n * 0.5, n * 0.04, ink)
    c.triangle([(x + n * 0.3, n * 0.42), (x + n * 0.7, n * 0.42), (x + n * 0.7, n * 0.16)], ink)
    c.triangle([(x + n * 0.3, n * 0.58), (x + n * 0.7, n * 0.58), (x + n * 0.7, n * 0.84)], ink)


def glyph_delete(c, x, ink, n):
    c.line(x + n * 0.3, n * 0.3, x + n * 0.7, n * 0.7, n * 0.09, ink)
    c.line(x + n * 0.7, n * 0.3, x + n * 0.3, n * 0.7, n * 0.09, ink)


def glyph_fullscreen(c, x, ink, n):
    w = n * 0.07
    for (ax, ay, dx, dy) in [(0.2, 0.2, 1, 1), (0.8, 0.2, -1, 1), (0.2, 0.8, 1, -1), (0.8, 0.8, -1, -1)]:
        c.line(x + n * ax, n * ay, x + n * (ax + 0.2 * dx), n * ay, w, ink)
        c.line(x + n * ax, n * ay, x + n * ax, n * (ay + 0.2 * dy), w, ink)


def wide_buttons():
    # "Add image watermark": 200 x 42 logical, a plus sign in a square at the
    # left; the text is drawn by the button from x 54.
    def add(c, x, s):
        fill, ink = SQUARE[s]
        c.rounded_rect(x, 0, 400, 84, 10, hexc(fill))
        c.frame(x + 20, 14, 56, 56, 8, 3, hexc(ink))
        c.line(x + 48, 28, x + 48, 56, 5, hexc(ink))
        c.line(x + 34, 42, x + 62, 42, 5, hexc(ink))
    strip(400, 84, add).save("/image/WatermarkDlg/btn_add_image.png")

    # The dialog's two tabs are the settings tabs of gen_skin_images.py.


def align_buttons():
    # The pages' nine-grid buttons, 24 x 24 logical, chosen face disabled.
    looks = [("#3A3A3A", "#6A6A6A"), ("#4A4A4A", ACCENT), ("#2A2A2A", ACCENT), (ACCENT, ACCENT)]

    def face(mark):
        def draw(c, x, s):
            fill, border = looks[s]
            c.rounded_rect(x + 2, 2, 44, 44, 6, hexc(border))
            c.rounded_rect(x + 5, 5, 38, 38, 5, hexc(fill))
            if s == 3:
                mark(c, x)
        return draw
    strip(48, 48, face(lambda c, x: c.rounded_rect(x + 14, 19, 20, 10, 2, hexc("#181818")))).save(
        "/image/WatermarkDlg/btn_text_align.png")
    strip(48, 48, face(lambda c, x: c.rounded_rect(x + 15, 15, 18, 18, 2, hexc("#181818")))).save(
        "/image/WatermarkDlg/btn_image_align.png")


def dialog_buttons():
    for name, glyph in [("btn_bold.png", glyph_bold), ("btn_italic.png", glyph_italic),
                        ("btn_underline.png", glyph_underline), ("btn_strikeout.png", glyph_strikeout),
                        ("btn_vertical.png", glyph_vertical), ("btn_mirror_h.png", glyph_mirror_h),
                        ("btn_mirror_v.png", glyph_mirror_v)]:
        square_button(name, glyph)
    square_button("btn_delete.png", glyph_delete, 16)
    square_button("btn_fullscreen.png", glyph_fullscreen, 20)
    wide_buttons()
    align_buttons()


def main():
    rotate_cursor()
    align_button()
    checker()
    dialog_buttons()


if __name__ == "__main__":
    main()
