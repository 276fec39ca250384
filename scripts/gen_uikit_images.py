#!/usr/bin/env python3
"""Draws the UI kit's skin images into resources/uikit/pic/.

Images are stored at double resolution (a 32 px logical icon is 64 px).
Button images are strips of four equal states side by side: normal, hover,
pressed, disabled. Pure Python (zlib only) so the output is reproducible.
Run: python3 scripts/gen_uikit_images.py
"""
import math
import os

from png_canvas import RgbaCanvas

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "uikit", "pic")


class Canvas(RgbaCanvas):
    def shape(self, x0, y0, x1, y1, inside, rgba, ss=4):
        """Fills pixels of the box whose samples fall inside(x, y) (supersampled)."""
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                n = 0
                for sy in range(ss):
                    for sx in range(ss):
                        if inside(x + (sx + 0.5) / ss, y + (sy + 0.5) / ss):
                            n += 1
                if n:
                    self.blend(x, y, rgba, n / (ss * ss))

    def rounded_rect(self, x, y, w, h, r, rgba):
        def inside(px, py):
            if not (x <= px <= x + w and y <= py <= y + h):
                return False
            cx = min(max(px, x + r), x + w - r)
            cy = min(max(py, y + r), y + h - r)
            return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        self.shape(x, y, x + w, y + h, inside, rgba)

    def rect(self, x, y, w, h, rgba):
        self.shape(x, y, x + w, y + h, lambda px, py: x <= px <= x + w and y <= py <= y + h, rgba, ss=1)

    def circle(self, cx, cy, r, rgba):
        self.shape(cx - r, cy - r, cx + r, cy + r, lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r, rgba)

    def line(self, x0, y0, x1, y1, width, rgba):
        def inside(px, py):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / float(dx * dx + dy * dy or 1)))
            qx, qy = x0 + t * dx, y0 + t * dy
            return (px - qx) ** 2 + (py - qy) ** 2 <= (width / 2.0) ** 2
        pad = width
        self.shape(min(x0, x1) - pad, min(y0, y1) - pad, max(x0, x1) + pad, max(y0, y1) + pad, inside, rgba)

    def triangle(self, pts, rgba):
        (ax, ay), (bx, by), (cx, cy) = pts
        def inside(px, py):
            d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
            d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy)
            d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay)
            neg = d1 < 0 or d2 < 0 or d3 < 0
            pos = d1 > 0 or d2 > 0 or d3 > 0
            return not (neg and pos)
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.shape(min(xs), min(ys), max(xs), max(ys), inside, rgba)

    def save(self, name):
        self.write_png(os.path.join(OUT, name))


def strip(seg_w, seg_h, draw):
    c = Canvas(seg_w * 4, seg_h)
    for state in range(4):
        draw(c, state * seg_w, state)
    return c


def message_background():
    # 200 x 150 logical; the title bar (22) and the button bar (50) sit inside
    # the 58-pixel corner cells, so they keep their height at any box size.
    c = Canvas(400, 300)
    c.rounded_rect(0, 0, 400, 300, 12, (250, 250, 252, 255))
    c.shape(0, 0, 400, 44, lambda px, py: py <= 44 and (
        (min(max(px, 12), 388) - px) ** 2 + (min(max(py, 12), 300) - py) ** 2 <= 144), (226, 231, 240, 255))
    c.rect(0, 200, 400, 100, (236, 238, 242, 0))
    c.shape(0, 200, 400, 300, lambda px, py: (
        (min(max(px, 12), 388) - px) ** 2 + (min(max(py, 0), 288) - py) ** 2 <= 144), (236, 238, 242, 255))
    c.rect(0, 199, 400, 2, (214, 217, 224, 255))
    c.save("bg_msg.png")


def close_button():
    colours = [(96, 102, 116, 255), (40, 44, 54, 255), (220, 70, 60, 255), (170, 174, 182, 255)]
    def draw(c, x, s):
        if s in (1, 2):
            c.circle(x + 16, 16, 15, (0, 0, 0, 24))
        c.line(x + 9, 9, x + 23, 23, 3, colours[s])
        c.line(x + 23, 9, x + 9, 23, 3, colours[s])
    strip(32, 32, draw).save("btn_close.png")


def common_button():
    fills = [(245, 246, 248, 255), (232, 240, 252, 255), (206, 220, 242, 255), (236, 236, 236, 255)]
    borders = [(170, 176, 190, 255), (90, 140, 220, 255), (60, 110, 200, 255), (205, 205, 205, 255)]
    def draw(c, x, s):
        c.rounded_rect(x, 0, 160, 56, 10, borders[s])
        c.rounded_rect(x + 2, 2, 156, 52, 8, fills[s])
    strip(160, 56, draw).save("btn_common.png")


def icons():
    c = Canvas(64, 64)  # warning: amber triangle with "!"
    c.triangle([(32, 4), (61, 58), (3, 58)], (240, 170, 30, 255))
    c.line(32, 22, 32, 40, 6, (255, 255, 255, 255))
    c.circle(32, 49, 3.5, (255, 255, 255, 255))
    c.save("warning.png")
    c = Canvas(64, 64)  # success: green disc with a tick
    c.circle(32, 32, 29, (60, 170, 90, 255))
    c.line(18, 33, 28, 43, 6, (255, 255, 255, 255))
    c.line(28, 43, 46, 22, 6, (255, 255, 255, 255))
    c.save("Success.png")
    c = Canvas(64, 64)  # error: red disc with a cross
    c.circle(32, 32, 29, (215, 60, 55, 255))
    c.line(21, 21, 43, 43, 6, (255, 255, 255, 255))
    c.line(43, 21, 21, 43, 6, (255, 255, 255, 255))
    c.save("error.png")
    c = Canvas(64, 64)  # help: blue disc with "?"
    c.circle(32, 32, 29, (60, 120, 210, 255))
    for i in range(0, 200, 8):
        a0, a1 = math.radians(200 + i), math.radians(208 + i)
        c.line(32 + 10 * math.cos(a0), 24 + 10 * math.sin(a0), 32 + 10 * math.cos(a1), 24 + 10 * math.sin(a1), 6,
               (255, 255, 255, 255))
    c.line(32, 34, 32, 40, 6, (255, 255, 255, 255))
    c.circle(32, 49, 3.5, (255, 255, 255, 255))
    c.save("help.png")


if __name__ == "__main__":
    message_background()
    close_button()
    common_button()
    icons()
