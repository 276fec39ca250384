#!/usr/bin/env python3
"""Draws the images of the Mouse, Webcam and format pages of the preferences
into resources/image/, with the drawing helpers of gen_skin_images.py.

Button strips hold four states side by side (normal, hover, pressed,
disabled) at double resolution; the Automatic switch holds two (enabled,
disabled) per image.
Run: python3 scripts/gen_prefs_page_images.py
"""
import math

from gen_skin_images import ACCENT, Canvas, hexc, strip

GLYPH = ["#C8C8C8", "#FFFFFF", ACCENT, "#555555"]


def glyph_button(name, draw_glyph, side=20):
    """A square button of `side` logical pixels; draw_glyph(c, x, size, rgba)."""
    px = side * 2

    def draw(c, x, s):
        if s in (1, 2):
            c.rounded_rect(x + 1, 1, px - 2, px - 2, px / 5.0, hexc("#3C3C3C" if s == 1 else "#2A2A2A"))
        draw_glyph(c, x, px, hexc(GLYPH[s]))
    strip(px, px, draw).save(name)


def play(c, x, n, col):
    c.triangle([(x + n * 0.34, n * 0.25), (x + n * 0.34, n * 0.75), (x + n * 0.76, n * 0.5)], col)


def pause(c, x, n, col):
    c.rounded_rect(x + n * 0.30, n * 0.25, n * 0.14, n * 0.5, 1, col)
    c.rounded_rect(x + n * 0.56, n * 0.25, n * 0.14, n * 0.5, 1, col)


def delete(c, x, n, col):
    c.rounded_rect(x + n * 0.28, n * 0.22, n * 0.44, n * 0.07, 1, col)
    c.rounded_rect(x + n * 0.42, n * 0.15, n * 0.16, n * 0.08, 1, col)
    c.frame(x + n * 0.32, n * 0.32, n * 0.36, n * 0.48, 2, 3, col)


def restore(c, x, n, col):
    cx, cy, r = x + n / 2.0, n / 2.0, n * 0.27
    pts = []
    for i in range(0, 29):
        a = math.radians(-60 + i * 10)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polyline(pts, 3, col)
    ex, ey = pts[-1]
    c.triangle([(ex - 6, ey - 8), (ex + 7, ey - 2), (ex - 4, ey + 6)], col)


def picker(c, x, n, col):
    # An eyedropper: a slanted barrel with a bulb.
    c.line(x + n * 0.28, n * 0.72, x + n * 0.58, n * 0.42, 4, col)
    c.circle(x + n * 0.68, n * 0.32, n * 0.13, col)
    c.line(x + n * 0.50, n * 0.34, x + n * 0.66, n * 0.50, 3, col)


def gear(c, x, n, col):
    cx, cy = x + n / 2.0, n / 2.0
    for i in range(8):
        a = math.radians(i * 45)
        c.line(cx + math.cos(a) * n * 0.22, cy + math.sin(a) * n * 0.22,
               cx + math.cos(a) * n * 0.36, cy + math.sin(a) * n * 0.36, 5, col)
    c.ring(cx, cy, n * 0.26, n * 0.09, col)


def format_setting_button(name):
    # 38 x 20 logical: a rounded face with a gear.
    w, h = 76, 40

    def draw(c, x, s):
        c.rounded_rect(x + 1, 1, w - 2, h - 2, 8, hexc(["#313131", "#3D3D3D", "#262626", "#2C2C2C"][s]))
        gear(c, x + (w - h) // 2, h, hexc(GLYPH[s]))
    strip(w, h, draw).save(name)


def switch(name, on):
    # 36 x 18 logical per state; the left half enabled, the right disabled.
    w, h = 72, 36
    c = Canvas(w * 2, h)
    for half, dim in ((0, False), (1, True)):
        x = half * w
        track = ACCENT if on else "#555555"
        if dim:
            track = "#2E6E66" if on else "#3A3A3A"
        c.rounded_rect(x + 1, 1, w - 2, h - 2, (h - 2) / 2.0, hexc(track))
        knob_x = x + w - h / 2.0 if on else x + h / 2.0
        c.circle(knob_x, h / 2.0, h / 2.0 - 4, hexc("#9A9A9A" if dim else "#FFFFFF"))
    c.save(name)


def main():
    glyph_button("/image/SettingDlg/btn_play.png", play)
    glyph_button("/image/SettingDlg/btn_pause.png", pause)
    glyph_button("/image/SettingDlg/btn_delete.png", delete)
    glyph_button("/image/SettingDlg/btn_restore.png", restore)
    glyph_button("/image/SettingDlg/btn_colorPicker.png", picker)
    format_setting_button("/image/SettingDlg/btn_format_setting.png")
    format_setting_button("/image/settingdlg/btn_format_setting.png")
    switch("/image/SettingDlg/btn_check_off.png", False)
    switch("/image/SettingDlg/btn_check_on.png", True)
    # The slider fill of a switched-off row.
    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc("#5A5A5A"))
    c.save("/image/common/slider_top_dis.png")


if __name__ == "__main__":
    main()
