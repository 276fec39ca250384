#!/usr/bin/env python3
"""Draws the images of the application's control skins into resources/image/.

Every image is stored at double resolution (a 14 px logical box is 28 px).
Button faces, combo faces, arrows and thumbs are strips of four equal states
side by side: normal, hover, pressed, disabled. Check and radio images with a
disabled state hold two halves: enabled left, disabled right.
Pure Python (zlib only) so the output is the same on every machine.
Run: python3 scripts/gen_skin_images.py
"""
import math
import os

from png_canvas import RgbaCanvas

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


def hexc(s, a=255):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16), a)


class Canvas(RgbaCanvas):
    def shape(self, x0, y0, x1, y1, inside, rgba, ss=3):
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                # Only pixels on an edge need the samples.
                if inside(x + 0.01, y + 0.01) and inside(x + 0.99, y + 0.01) and \
                        inside(x + 0.01, y + 0.99) and inside(x + 0.99, y + 0.99):
                    self.blend(x, y, rgba, 1.0)
                    continue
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
            if r <= 0:
                return True
            cx = min(max(px, x + r), x + w - r)
            cy = min(max(py, y + r), y + h - r)
            return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        self.shape(x, y, x + w, y + h, inside, rgba)

    def frame(self, x, y, w, h, r, width, rgba):
        """A rounded outline of the given width inside the box."""
        def inr(px, py, x, y, w, h, r):
            if not (x <= px <= x + w and y <= py <= y + h):
                return False
            if r <= 0:
                return True
            cx = min(max(px, x + r), x + w - r)
            cy = min(max(py, y + r), y + h - r)
            return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        self.shape(x, y, x + w, y + h,
                   lambda px, py: inr(px, py, x, y, w, h, r) and
                   not inr(px, py, x + width, y + width, w - 2 * width, h - 2 * width, max(0, r - width)), rgba)

    def circle(self, cx, cy, r, rgba):
        self.shape(cx - r, cy - r, cx + r, cy + r, lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r, rgba)

    def ring(self, cx, cy, r, width, rgba):
        self.shape(cx - r, cy - r, cx + r, cy + r,
                   lambda px, py: (r - width) ** 2 <= (px - cx) ** 2 + (py - cy) ** 2 <= r * r, rgba)

    def line(self, x0, y0, x1, y1, width, rgba):
        dx, dy = x1 - x0, y1 - y0
        ln2 = dx * dx + dy * dy or 1

        def inside(px, py):
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / ln2))
            qx, qy = x0 + t * dx, y0 + t * dy
            return (px - qx) ** 2 + (py - qy) ** 2 <= (width / 2.0) ** 2
        pad = width
        self.shape(min(x0, x1) - pad, min(y0, y1) - pad, max(x0, x1) + pad, max(y0, y1) + pad, inside, rgba)

    def polyline(self, pts, width, rgba):
        for a, b in zip(pts, pts[1:]):
            self.line(a[0], a[1], b[0], b[1], width, rgba)

    def triangle(self, pts, rgba):
        (ax, ay), (bx, by), (cx, cy) = pts

        def side(px, py, x0, y0, x1, y1):
            return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)

        def inside(px, py):
            s1 = side(px, py, ax, ay, bx, by)
            s2 = side(px, py, bx, by, cx, cy)
            s3 = side(px, py, cx, cy, ax, ay)
            return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.shape(min(xs), min(ys), max(xs) + 1, max(ys) + 1, inside, rgba)

    def save(self, rel):
        self.write_png(os.path.join(ROOT, rel.lstrip("/")))


def strip(seg_w, seg_h, draw, states=4):
    """seg_w x seg_h pixels per state; draw(canvas, x offset, state)."""
    c = Canvas(seg_w * states, seg_h)
    for s in range(states):
        draw(c, s * seg_w, s)
    return c


# Skin colours.
TEXT = "#FFFFFF"
GREY = "#666666"
ROW = "#313131"
DEEP = "#181818"
ACCENT = "#23EDD3"


def backgrounds():
    # Dialog backgrounds: 120 x 120 logical, nine-grid cells of 50 keep the
    # rounded corners and the title band; the middle stretches.
    looks = {
        "bg_1": ("#262626", "#1E1E1E"),
        "bg_2": ("#2A2A2A", "#222222"),
        "bg_3": ("#242424", "#1C1C1C"),
        "bg_4": ("#282828", "#202020"),
        "bg_5": ("#252525", "#1D1D1D"),
        "bg_7": ("#2C2C2C", "#232323"),
    }
    for name, (body, band) in looks.items():
        c = Canvas(240, 240)
        c.rounded_rect(0, 0, 240, 240, 12, hexc(body))
        c.shape(0, 0, 240, 72, lambda px, py: py < 72 and ((px - min(max(px, 12), 228)) ** 2 +
                (py - min(max(py, 12), 228)) ** 2 <= 144), hexc(band))
        c.frame(0, 0, 240, 240, 12, 2, hexc("#3C3C3C"))
        c.save("/image/common/%s.png" % name)
    # The history window: 200 x 200 logical with cells of 80.
    c = Canvas(400, 400)
    c.rounded_rect(0, 0, 400, 400, 12, hexc(DEEP))
    c.shape(0, 0, 400, 88, lambda px, py: py < 88 and ((px - min(max(px, 12), 388)) ** 2 +
            (py - min(max(py, 12), 388)) ** 2 <= 144), hexc("#202020"))
    c.frame(0, 0, 400, 400, 12, 2, hexc("#3C3C3C"))
    c.save("/image/history_dlg/bg_history.png")


def face(c, x, w, h, fill, border, r=8, bw=2):
    c.rounded_rect(x, 0, w, h, r, hexc(border))
    c.rounded_rect(x + bw, bw, w - 2 * bw, h - 2 * bw, max(0, r - bw), hexc(fill))


def buttons():
    # Plain buttons: 80 x 28 logical per state; the looks stretch them as a nine-grid.
    def plain(fills, borders, name, w=160, h=56):
        def draw(c, x, s):
            face(c, x, w, h, fills[s], borders[s])
        strip(w, h, draw).save(name)

    plain(["#3C3C3C", "#4A4A4A", "#2E2E2E", "#333333"], ["#555555", "#6A6A6A", "#444444", "#3C3C3C"],
          "/image/common/btn_common.png")
    plain(["#313131", "#3D3D3D", "#262626", "#2C2C2C"], ["#4A4A4A", "#5A5A5A", "#3A3A3A", "#363636"],
          "/image/common/btn_common1.png")
    plain([ACCENT, "#5FF3E0", "#1BBFAA", "#3A5A56"], [ACCENT, "#5FF3E0", "#1BBFAA", "#3A5A56"],
          "/image/common/btn_common_color.png")
    plain(["#262626", "#303030", "#1E1E1E", "#262626"], ["#C8C8C8", "#E0E0E0", "#A0A0A0", "#555555"],
          "/image/common/btn_reset.png")
    plain(["#2E2E2E", "#3A3A3A", "#242424", "#2A2A2A"], ["#777777", "#8A8A8A", "#5A5A5A", "#444444"],
          "/image/common/btn_reset_all.png")

    # History tab: 100 x 30 logical; the pressed (checked) state carries an accent line.
    def tab(c, x, s):
        fill = ["#202020", "#2A2A2A", "#313131", "#202020"][s]
        c.rounded_rect(x, 0, 200, 60, 6, hexc(fill))
        if s == 2:
            c.rounded_rect(x + 20, 54, 160, 6, 3, hexc(ACCENT))
    strip(200, 60, tab).save("/image/history_dlg/btn_tab.png")

    # Preferences tab strip: 164 x 40 logical; checked tab lit, with an accent bar at the left.
    def scrolltab(c, x, s):
        fill = ["#1E1E1E", "#2A2A2A", "#313131", "#1E1E1E"][s]
        c.rounded_rect(x, 0, 328, 80, 0, hexc(fill))
        if s == 2:
            c.rounded_rect(x, 16, 8, 48, 0, hexc(ACCENT))
    strip(328, 80, scrolltab).save("/image/SettingDlg/btn_scrolltab.png")


def arrow_down(c, x0, y0, w, h, rgba):
    c.triangle([(x0, y0), (x0 + w, y0), (x0 + w / 2.0, y0 + h)], rgba)


def arrow_up(c, x0, y0, w, h, rgba):
    c.triangle([(x0, y0 + h), (x0 + w, y0 + h), (x0 + w / 2.0, y0)], rgba)


def combos():
    # Combo faces: 120 x 24 logical per state.
    def combo(fills, borders, name, w=240, h=48):
        def draw(c, x, s):
            face(c, x, w, h, fills[s], borders[s], r=6)
        strip(w, h, draw).save(name)

    combo(["#2B2B2B", "#333333", "#232323", "#262626"], ["#4A4A4A", "#666666", ACCENT, "#383838"],
          "/image/common/cmb_common.png")
    combo(["#313131", "#3A3A3A", "#282828", "#2A2A2A"], ["#313131", "#4A4A4A", ACCENT, "#2A2A2A"],
          "/image/common/cmb_common1.png")
    # The main window's combo: 200 x 32 logical per state.
    combo(["#242424", "#2E2E2E", "#1C1C1C", "#222222"], ["#555555", "#777777", ACCENT, "#3A3A3A"],
          "/image/cmb_main.png", w=400, h=64)

    # Drop-down arrow: 10 x 6 logical per state.
    def arrow(c, x, s):
        col = [TEXT, ACCENT, ACCENT, GREY][s]
        arrow_down(c, x + 1, 1, 18, 10, hexc(col))
    strip(20, 12, arrow).save("/image/common/btn_arrow.png")


def boxes():
    # Check boxes: 14 x 14 logical.
    def check(c, x, on, enabled, size):
        border = hexc("#8A8A8A" if enabled else "#4A4A4A")
        c.rounded_rect(x + 1, 1, size - 2, size - 2, 4, border)
        if on:
            c.rounded_rect(x + 1, 1, size - 2, size - 2, 4, hexc(ACCENT if enabled else "#3A5A56"))
            k = size / 28.0
            c.polyline([(x + 7 * k, 14 * k), (x + 12 * k, 19 * k), (x + 21 * k, 9 * k)], 3 * k,
                       hexc(DEEP))
        else:
            c.rounded_rect(x + 3, 3, size - 6, size - 6, 3, hexc("#262626" if enabled else "#2A2A2A"))

    for on in (True, False):
        tag = "on" if on else "off"
        c = Canvas(28, 28)
        check(c, 0, on, True, 28)
        c.save("/image/common/btn_check_%s.png" % tag)
        # Two halves: enabled, disabled. 16 x 16 logical for the device panels.
        c = Canvas(64, 32)
        check(c, 0, on, True, 32)
        check(c, 32, on, False, 32)
        c.save("/image/common/btn_check_%s_1.png" % tag)
        c = Canvas(56, 28)
        check(c, 0, on, True, 28)
        check(c, 28, on, False, 28)
        c.save("/image/common/btn_check_%s_2.png" % tag)

    # Radio buttons: 14 x 14 logical, enabled and disabled halves.
    for on, name in ((True, "yes"), (False, "no")):
        c = Canvas(56, 28)
        for half, enabled in ((0, True), (28, False)):
            c.ring(half + 14, 14, 13, 2.5, hexc("#8A8A8A" if enabled else "#4A4A4A"))
            if on:
                c.circle(half + 14, 14, 6.5, hexc(ACCENT if enabled else "#3A5A56"))
        c.save("/image/common/Edit_selections_%s.png" % name)


def edits():
    # Edit backgrounds (stretched over the control): 120 x 24 logical.
    def edit(fill, border, name, w=240, h=48, r=6):
        c = Canvas(w, h)
        face(c, 0, w, h, fill, border, r=r)
        c.save(name)

    edit("#1E1E1E", "#4A4A4A", "/image/common/edit.png")
    edit("#262626", "#3C3C3C", "/image/common/edit1.png")
    edit("#202020", "#444444", "/image/common/edit2.png")
    edit("#1C1C1C", "#555555", "/image/edit_main.png", w=400, h=64)
    edit("#1E1E1E", "#3C3C3C", "/image/common/search.png", w=400, h=56, r=28)
    edit("#262626", "#3C3C3C", "/image/SettingDlg/text_edit_path.png", w=480, h=48)
    edit("#1A1A1A", "#333333", "/image/common/edit_dis.png")

    # Search glass: 14 x 14 logical.
    c = Canvas(28, 28)
    c.ring(11, 11, 9, 2.5, hexc("#AAAAAA"))
    c.line(18, 18, 25, 25, 3, hexc("#AAAAAA"))
    c.save("/image/common/search_ico.png")

    # Spin arrows: 8 x 7 logical per state.
    for suffix, cols in (("", [TEXT, ACCENT, "#1BBFAA", GREY]), ("_1", ["#C8C8C8", TEXT, ACCENT, GREY])):
        strip(16, 14, lambda c, x, s: arrow_up(c, x + 2, 3, 12, 8, hexc(cols[s]))).save(
            "/image/common/spinbox_arrow_up%s.png" % suffix)
        strip(16, 14, lambda c, x, s: arrow_down(c, x + 2, 3, 12, 8, hexc(cols[s]))).save(
            "/image/common/spinbox_arrow_down%s.png" % suffix)


def slider():
    # Track and fill: 100 x 4 logical; thumb 12 x 12 logical per state.
    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc("#444444"))
    c.save("/image/common/slider_bottom.png")
    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc(ACCENT))
    c.save("/image/common/slider_top.png")

    def thumb(c, x, s):
        c.circle(x + 12, 12, 11, hexc(["#FFFFFF", "#F0F0F0", ACCENT, "#777777"][s]))
        c.circle(x + 12, 12, 4, hexc(["#23EDD3", "#23EDD3", "#FFFFFF", "#555555"][s]))
    strip(24, 24, thumb).save("/image/common/slider_btn.png")


def meters_and_tips():
    # Level meter lumps: 10 x 3 logical.
    c = Canvas(20, 6)
    c.rounded_rect(0, 0, 20, 6, 1.5, hexc("#3A3A3A"))
    c.save("/image/lunp_bottom.png")
    c = Canvas(20, 6)
    c.rounded_rect(0, 0, 20, 6, 1.5, hexc("#3BD16F"))
    c.save("/image/lunp_top.png")
    # Tool-tip plate (black text on it): 60 x 40 logical, nine-grid.
    c = Canvas(120, 80)
    c.rounded_rect(0, 0, 120, 80, 8, hexc("#B0B0B0"))
    c.rounded_rect(2, 2, 116, 76, 6, hexc("#F4F4F4"))
    c.save("/image/common/rect.png")
    # Fill of the volume sliders, enabled and disabled: 100 x 4 logical.
    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc(ACCENT))
    c.save("/image/slider_top.png")
    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc("#5A5A5A"))
    c.save("/image/slider_top_dis.png")


def title_glyph(c, x, kind, size, rgba):
    m = size * 0.3
    if kind == "close":
        c.line(x + m, m, x + size - m, size - m, size / 10.0, rgba)
        c.line(x + size - m, m, x + m, size - m, size / 10.0, rgba)
    elif kind == "min":
        c.line(x + m, size / 2.0, x + size - m, size / 2.0, size / 10.0, rgba)
    else:
        c.frame(x + m, m, size - 2 * m, size - 2 * m, 0, size / 12.0, rgba)


def title_buttons():
    # Title buttons of the dialogs: 16 x 16 logical per state.
    for kind in ("close", "min", "max"):
        def draw(c, x, s, kind=kind):
            if s in (1, 2):
                c.rounded_rect(x, 0, 32, 32, 4, hexc("#E04848" if kind == "close" else "#3C3C3C",
                                                      255 if s == 1 else 200))
            title_glyph(c, x, kind, 32, hexc(["#BBBBBB", TEXT, TEXT, "#555555"][s]))
        strip(32, 32, draw).save("/image/btn_%s.png" % kind)


def title_glyph_extra(c, x, kind, size, rgba):
    m = size * 0.3
    if kind == "restore":
        d = size * 0.1
        c.frame(x + m + d, m - d, size - 2 * m - d, size - 2 * m - d, 0, size / 12.0, rgba)
        c.frame(x + m, m + d * 0.5, size - 2 * m - d, size - 2 * m - d, 0, size / 12.0, rgba)
    else:  # menu: three bars
        for i in range(3):
            y = m + i * (size - 2 * m) / 2.0
            c.line(x + m, y, x + size - m, y, size / 12.0, rgba)


def main_window():
    # The main window's title buttons Restore and Menu, like the others.
    for kind in ("restore", "menu"):
        def draw(c, x, s, kind=kind):
            if s in (1, 2):
                c.rounded_rect(x, 0, 32, 32, 4, hexc("#3C3C3C", 255 if s == 1 else 200))
            title_glyph_extra(c, x, kind, 32, hexc(["#BBBBBB", TEXT, TEXT, "#555555"][s]))
        strip(32, 32, draw).save("/image/btn_%s.png" % kind)

    # Background of the normal form: 900 x 284 logical, drawn as a nine-grid
    # with cells of 30; the panel sits inside 8-px transparent margins and a
    # 22-px title band runs across its top.
    w, h, m = 1800, 568, 16
    c = Canvas(w, h)
    c.rounded_rect(m - 4, m - 2, w - 2 * m + 8, h - 2 * m + 8, 20, (0, 0, 0, 70))
    c.rounded_rect(m, m, w - 2 * m, h - 2 * m, 14, hexc("#1E1E1E"))
    c.shape(m, m, w - m, m + 44, lambda px, py: (px - min(max(px, m + 14), w - m - 14)) ** 2 +
            (py - min(max(py, m + 14), h - m - 14)) ** 2 <= 196, hexc("#2A2A2A"))
    c.line(m + 2, m + 44, w - m - 2, m + 44, 2, hexc(ACCENT, 160))
    c.frame(m, m, w - 2 * m, h - 2 * m, 14, 2, hexc("#3C3C3C"))
    c.save("/image/background.png")

    # The recording toolbar: 600 x 44 logical, no transparent margins.
    c = Canvas(1200, 88)
    c.rounded_rect(0, 0, 1200, 88, 12, hexc("#1B1B1B"))
    c.frame(0, 0, 1200, 88, 12, 2, hexc(ACCENT, 200))
    c.save("/image/record_tool_dlg/backgroud_recording.png")

    # The application icon: a dark rounded square with a lens ring and a
    # record dot.
    n = 600
    c = Canvas(n, n)
    c.rounded_rect(24, 24, n - 48, n - 48, 110, hexc("#202226"))
    c.frame(24, 24, n - 48, n - 48, 110, 10, hexc("#3C3F45"))
    c.ring(n / 2, n / 2, 190, 34, hexc(ACCENT))
    c.circle(n / 2, n / 2, 112, hexc("#E04848"))
    c.circle(n / 2 - 40, n / 2 - 40, 28, (255, 255, 255, 90))
    c.save("/image/common/icon600x600.png")


def message_box():
    # Skinned message box: background 200 x 150 logical, drawn as a nine-grid
    # whose corner cells are 58 x 58 logical, so the centre keeps a positive
    # size; the title band (28) sits inside the top cells.
    w, h = 400, 300
    c = Canvas(w, h)
    c.rounded_rect(0, 0, w, h, 12, hexc("#4A4A4A"))
    c.rounded_rect(2, 2, w - 4, h - 4, 10, hexc("#262626"))
    c.shape(2, 2, w - 2, 56, lambda px, py: py < 56 and ((px - min(max(px, 12), w - 12)) ** 2 +
            (py - min(max(py, 12), h - 12)) ** 2 <= 100), hexc("#1E1E1E"))
    c.save("/pic/bg_msg.png")

    def close(c, x, s):
        if s in (1, 2):
            c.circle(x + 12, 12, 12, hexc("#E04848", 255 if s == 1 else 200))
        title_glyph(c, x, "close", 24, hexc(["#BBBBBB", TEXT, TEXT, "#555555"][s]))
    strip(24, 24, close).save("/pic/btn_close.png")

    def button(c, x, s):
        face(c, x, 160, 50, ["#3C3C3C", "#4A4A4A", "#2E2E2E", "#333333"][s],
             ["#555555", "#6A6A6A", "#444444", "#3C3C3C"][s])
    strip(160, 50, button).save("/pic/btn_common.png")

    # Message icons: 32 x 32 logical.
    c = Canvas(64, 64)
    c.triangle([(32, 4), (62, 58), (2, 58)], hexc("#F2B233"))
    c.line(32, 22, 32, 40, 6, hexc(DEEP))
    c.circle(32, 49, 3.5, hexc(DEEP))
    c.save("/pic/warning.png")
    c = Canvas(64, 64)
    c.circle(32, 32, 30, hexc("#3BD16F"))
    c.polyline([(18, 33), (28, 43), (47, 22)], 6, hexc(TEXT))
    c.save("/pic/Success.png")
    c = Canvas(64, 64)
    c.circle(32, 32, 30, hexc("#E04848"))
    c.line(22, 22, 42, 42, 6, hexc(TEXT))
    c.line(42, 22, 22, 42, 6, hexc(TEXT))
    c.save("/pic/error.png")
    # Title icon: 16 x 16 logical, a record dot.
    c = Canvas(32, 32)
    c.ring(16, 16, 15, 3, hexc(TEXT))
    c.circle(16, 16, 8, hexc("#E04848"))
    c.save("/pic/msg_title_icon.png")


def cursor_pictures():
    # Cursor highlights and click effects: 32 x 32 logical, drawn around the pointer.
    highlight = ["#FFE14D", "#4DD2FF", "#FF6B6B", "#7CFF6B", "#FF9F40", "#C77DFF", "#FFFFFF"]
    for n, col in enumerate(highlight, 1):
        c = Canvas(64, 64)
        if n <= 4:
            c.circle(32, 32, 30, hexc(col, 110))
        else:
            # Items 5 to 7 show their lower-right part in the picker: a ring with a dot.
            c.ring(32, 32, 30, 5, hexc(col, 200))
            c.circle(32, 32, 10, hexc(col, 160))
        c.save("/Cursor/Hightlight/%d.png" % n)
    click = ["#FF4D4D", "#4D9BFF", "#FFD24D", "#4DFF88", "#FF4DF0", "#FFFFFF", "#23EDD3"]
    for n, col in enumerate(click, 1):
        c = Canvas(64, 64)
        c.ring(32, 32, 30, 3, hexc(col, 230))
        c.ring(32, 32, 20, 3, hexc(col, 160))
        c.circle(32, 32, 6, hexc(col, 200))
        c.save("/Cursor/Click/%d.png" % n)
    # The picker's add cell: 20 x 20 logical.
    c = Canvas(40, 40)
    c.line(20, 10, 20, 30, 4, hexc(TEXT))
    c.line(10, 20, 30, 20, 4, hexc(TEXT))
    c.save("/image/cmb_add.png")


def camera_glyph(c, x, kind, w, h, rgba):
    """The camera windows' button pictures, drawn into one state of w x h pixels."""
    cx, cy = x + w / 2.0, h / 2.0
    k = min(w, h) / 40.0
    if kind == "mirror_h":
        c.triangle([(cx - 3 * k, cy - 10 * k), (cx - 3 * k, cy + 10 * k), (cx - 14 * k, cy + 10 * k)], rgba)
        c.triangle([(cx + 3 * k, cy - 10 * k), (cx + 3 * k, cy + 10 * k), (cx + 14 * k, cy + 10 * k)], rgba)
    elif kind == "mirror_v":
        c.triangle([(cx - 10 * k, cy - 3 * k), (cx + 10 * k, cy - 3 * k), (cx + 10 * k, cy - 14 * k)], rgba)
        c.triangle([(cx - 10 * k, cy + 3 * k), (cx + 10 * k, cy + 3 * k), (cx + 10 * k, cy + 14 * k)], rgba)
    elif kind == "rotate":
        c.ring(cx, cy, 11 * k, 3 * k, rgba)
        c.triangle([(cx + 6 * k, cy - 15 * k), (cx + 16 * k, cy - 9 * k), (cx + 6 * k, cy - 3 * k)], rgba)
    elif kind == "snapshot":
        c.rounded_rect(cx - 14 * k, cy - 8 * k, 28 * k, 20 * k, 3 * k, rgba)
        c.rounded_rect(cx - 6 * k, cy - 12 * k, 12 * k, 6 * k, 2 * k, rgba)
        c.circle(cx, cy + 2 * k, 6 * k, hexc(DEEP))
        c.circle(cx, cy + 2 * k, 3.5 * k, rgba)
    elif kind == "large":
        c.frame(cx - 13 * k, cy - 10 * k, 26 * k, 20 * k, 2 * k, 3 * k, rgba)
        c.triangle([(cx + 2 * k, cy - 5 * k), (cx + 9 * k, cy - 5 * k), (cx + 9 * k, cy + 2 * k)], rgba)
    elif kind == "hide":
        c.line(cx - 10 * k, cy, cx + 10 * k, cy, 3 * k, rgba)
    elif kind == "record":
        c.circle(cx, cy, 12 * k, hexc("#E04848", rgba[3]))
        c.ring(cx, cy, 15 * k, 2 * k, rgba)
    elif kind == "return":
        c.polyline([(cx + 10 * k, cy + 10 * k), (cx + 10 * k, cy - 2 * k), (cx - 8 * k, cy - 2 * k)], 3 * k, rgba)
        c.triangle([(cx - 14 * k, cy - 2 * k), (cx - 6 * k, cy - 9 * k), (cx - 6 * k, cy + 5 * k)], rgba)
    elif kind == "camera":
        c.rounded_rect(cx - 14 * k, cy - 9 * k, 20 * k, 18 * k, 3 * k, rgba)
        c.triangle([(cx + 7 * k, cy), (cx + 15 * k, cy - 8 * k), (cx + 15 * k, cy + 8 * k)], rgba)
    elif kind == "camera_off":
        camera_glyph(c, x, "camera", w, h, rgba)
        c.line(cx - 14 * k, cy - 14 * k, cx + 14 * k, cy + 14 * k, 3 * k, hexc("#E04848", rgba[3]))
    elif kind == "corner":
        c.frame(cx - 12 * k, cy - 12 * k, 24 * k, 24 * k, 2 * k, 2 * k, rgba)
        c.rounded_rect(cx + 1 * k, cy + 1 * k, 9 * k, 9 * k, 1 * k, rgba)
    elif kind == "show":
        c.ring(cx, cy, 12 * k, 3 * k, rgba)
        c.circle(cx, cy, 5 * k, rgba)


def camera_images():
    # Round image buttons of the camera windows; the size is logical, the
    # strips hold the four states at double resolution.
    def icon_button(name, kind, size, plate=True):
        side = size * 2

        def draw(c, x, s):
            if plate and s in (1, 2):
                c.rounded_rect(x + 1, 1, side - 2, side - 2, side / 5.0,
                               hexc("#3C3C3C" if s == 1 else "#2A2A2A"))
            col = hexc([TEXT, ACCENT, "#1BBFAA", "#555555"][s])
            camera_glyph(c, x, kind, side, side, col)
        strip(side, side, draw).save(name)

    for kind in ("mirror_h", "mirror_v", "rotate", "snapshot"):
        icon_button("/image/CameraPreviewWgt/btn_%s.png" % kind, kind, 20)
        icon_button("/image/record_tool_dlg/btn_%s.png" % kind, kind, 32)
    icon_button("/image/CameraPreviewWgt/btn_settingDlg.png", "large", 20)
    icon_button("/image/CameraPreviewWgt/btn_hideCamera.png", "hide", 32)
    icon_button("/image/record_tool_dlg/btn_record_start.png", "record", 32)
    icon_button("/image/record_tool_dlg/btn_camera_return.png", "return", 32)
    icon_button("/image/camera_enabled.png", "camera", 40)
    icon_button("/image/camera_disabled.png", "camera_off", 40)
    icon_button("/image/btn_bottomright.png", "corner", 16)
    icon_button("/image/btn_showCamera.png", "show", 16)

    # The alignment popup's Settings button: 100 x 26 logical.
    def setting(c, x, s):
        face(c, x, 200, 52, ["#313131", "#3D3D3D", "#262626", "#2C2C2C"][s],
             ["#4A4A4A", "#5A5A5A", ACCENT, "#363636"][s], r=8)
    strip(200, 52, setting).save("/image/CameraPreviewWgt/btn_camera_setting.png")

    # The property dialog's two tabs: 112 x 22 logical, rounded on the outer side.
    for side in ("left", "right"):
        def tab(c, x, s, side=side):
            fill = ["#2A2A2A", "#343434", "#FFFFFF", "#222222"][s]
            c.rounded_rect(x, 0, 224, 44, 10, hexc(fill))
            inner = x + 112 if side == "left" else x
            c.rounded_rect(inner, 0, 112, 44, 0, hexc(fill))
        strip(224, 44, tab).save("/image/SettingDlg/btn_tab_%s.png" % side)

    # Reset button of the settings pages: 60 x 22 logical.
    def reset(c, x, s):
        face(c, x, 120, 44, ["#262626", "#303030", "#1E1E1E", "#262626"][s],
             ["#C8C8C8", "#E0E0E0", "#A0A0A0", "#555555"][s], r=8)
    strip(120, 44, reset).save("/image/SettingDlg/btn_reset.png")

    # The "no camera" picture: 48 x 40 logical, a crossed-out camera.
    c = Canvas(96, 80)
    camera_glyph(c, 8, "camera_off", 80, 80, hexc("#666666"))
    c.save("/image/CameraPreviewWgt/icon_no_camera.png")

    # The picture the camera shows on in the preferences: an opaque checker
    # board, 60 x 60 logical.
    c = Canvas(120, 120)
    for j in range(0, 120, 20):
        for i in range(0, 120, 20):
            c.rounded_rect(i, j, 20, 20, 0, hexc("#3A3A3A" if (i + j) // 20 % 2 else "#4A4A4A"))
    c.save("/image/SettingDlg/bg_mouse.png")


def module_player():
    # The editing module's player bar: 24 x 24 logical buttons, horizontal
    # seek track 100 x 4, vertical volume track 4 x 100, the volume pop-up
    # 32 x 120 and the module's dialog logo 20 x 20.
    cols = ["#BBBBBB", TEXT, ACCENT, "#555555"]

    def glyph(kind):
        def draw(c, x, s):
            if s in (1, 2):
                c.rounded_rect(x + 2, 2, 44, 44, 8, hexc("#3C3C3C", 255 if s == 1 else 200))
            col = hexc(cols[s])
            if kind == "play":
                c.triangle([(x + 17, 12), (x + 17, 36), (x + 36, 24)], col)
            elif kind == "pause":
                c.rounded_rect(x + 15, 12, 6, 24, 2, col)
                c.rounded_rect(x + 27, 12, 6, 24, 2, col)
            elif kind in ("next", "nextFrame"):
                c.triangle([(x + 14, 13), (x + 14, 35), (x + 30, 24)], col)
                c.rounded_rect(x + 31, 13, 4 if kind == "next" else 2, 22, 1, col)
            elif kind in ("pre", "preFrame"):
                c.triangle([(x + 34, 13), (x + 34, 35), (x + 18, 24)], col)
                c.rounded_rect(x + 13, 13, 4 if kind == "pre" else 2, 22, 1, col)
            elif kind == "max":
                for (ax, ay, dx, dy) in ((12, 12, 1, 1), (36, 12, -1, 1), (12, 36, 1, -1), (36, 36, -1, -1)):
                    c.line(x + ax, ay, x + ax + 8 * dx, ay, 3, col)
                    c.line(x + ax, ay, x + ax, ay + 8 * dy, 3, col)
            elif kind == "normal":
                for (ax, ay, dx, dy) in ((20, 20, -1, -1), (28, 20, 1, -1), (20, 28, -1, 1), (28, 28, 1, 1)):
                    c.line(x + ax, ay, x + ax + 8 * dx, ay, 3, col)
                    c.line(x + ax, ay, x + ax, ay + 8 * dy, 3, col)
            elif kind in ("volume", "mute"):
                c.rounded_rect(x + 10, 19, 7, 10, 1, col)
                c.triangle([(x + 15, 19), (x + 15, 29), (x + 25, 12)], col)
                c.triangle([(x + 15, 29), (x + 25, 36), (x + 25, 12)], col)
                if kind == "volume":
                    c.line(x + 30, 18, x + 32, 24, 3, col)
                    c.line(x + 32, 24, x + 30, 30, 3, col)
                    c.line(x + 35, 14, x + 38, 24, 3, col)
                    c.line(x + 38, 24, x + 35, 34, 3, col)
                else:
                    c.line(x + 29, 19, x + 38, 29, 3, col)
                    c.line(x + 38, 19, x + 29, 29, 3, col)
        return draw

    for kind in ("play", "pause", "next", "pre", "nextFrame", "preFrame", "max", "normal", "volume", "mute"):
        strip(48, 48, glyph(kind)).save("/image/player/btn_%s.png" % kind)

    tracks = (("bottom", "bottom_v", "#444444"), ("top", "top_v", ACCENT),
              ("top_disable", "top_v_disable", "#666666"))
    for flat, upright, colour in tracks:
        c = Canvas(200, 8)
        c.rounded_rect(0, 0, 200, 8, 4, hexc(colour))
        c.save("/image/player/slider_%s.png" % flat)
        c = Canvas(8, 200)
        c.rounded_rect(0, 0, 8, 200, 4, hexc(colour))
        c.save("/image/player/slider_%s.png" % upright)

    def thumb(c, x, s):
        c.circle(x + 12, 12, 11, hexc(["#FFFFFF", "#F0F0F0", ACCENT, "#777777"][s]))
        c.circle(x + 12, 12, 4, hexc(["#23EDD3", "#23EDD3", "#FFFFFF", "#555555"][s]))
    strip(24, 24, thumb).save("/image/player/slider_btn.png")
    strip(24, 24, thumb).save("/image/player/slider_btn_v.png")

    c = Canvas(64, 240)
    c.rounded_rect(0, 0, 64, 240, 12, hexc("#262626"))
    c.frame(0, 0, 64, 240, 12, 2, hexc("#3C3C3C"))
    c.save("/image/player/slider_bg.png")

    c = Canvas(40, 40)
    c.rounded_rect(0, 0, 40, 40, 9, hexc("#1E1E1E"))
    c.ring(20, 20, 14, 4, hexc(ACCENT))
    c.circle(20, 20, 6, hexc("#F04646"))
    c.save("/image/common/dlg_logo.png")


def task_images():
    # Scheduled-task list: in-row buttons of 20 x 20 (delete, edit) and a
    # 36 x 20 switch, and the large add button of the empty list, 80 x 80.
    def row_button(name, glyph):
        def draw(c, x, s):
            col = hexc([TEXT, ACCENT, "#1BBFAA", "#555555"][s])
            glyph(c, x, col)
        strip(40, 40, draw).save(name)

    def cross_bin(c, x, col):
        c.frame(x + 11, 12, 18, 20, 3, 3, col)
        c.line(x + 8, 10, x + 32, 10, 3, col)
        c.line(x + 17, 7, x + 23, 7, 3, col)
        c.line(x + 17, 16, x + 17, 28, 2, col)
        c.line(x + 23, 16, x + 23, 28, 2, col)

    def pencil(c, x, col):
        c.line(x + 12, 28, x + 27, 13, 5, col)
        c.triangle([(x + 8, 32), (x + 10, 25), (x + 15, 30)], col)
        c.line(x + 28, 8, x + 32, 12, 4, col)

    row_button("/image/RecordTask/btn_delete.png", cross_bin)
    row_button("/image/RecordTask/btn_edit.png", pencil)

    def switch(name, on):
        def draw(c, x, s):
            track = hexc(ACCENT if on else "#555555")
            if s == 3:
                track = hexc("#3A3A3A")
            elif s in (1, 2):
                track = hexc("#1BBFAA" if on else "#6A6A6A")
            c.rounded_rect(x + 2, 6, 68, 28, 14, track)
            knob = 2 + 68 - 14 - 3 if on else 2 + 14 + 1
            c.circle(x + knob, 20, 11, hexc("#FFFFFF" if s != 3 else "#888888"))
        strip(72, 40, draw).save(name)

    switch("/image/RecordTask/btn_on.png", True)
    switch("/image/RecordTask/btn_off.png", False)

    def empty(c, x, s):
        col = hexc([GREY, ACCENT, "#1BBFAA", "#3A3A3A"][s])
        c.ring(x + 80, 80, 70, 5, col)
        c.line(x + 80, 45, x + 80, 115, 8, col)
        c.line(x + 45, 80, x + 115, 80, 8, col)
    strip(160, 160, empty).save("/image/RecordTask/btn_empty.png")


def settings_page_images():
    # Folder row buttons of the Files page: 18 x 18 logical, four states.
    def folder(c, x, s):
        col = hexc(["#C8C8C8", "#FFFFFF", "#A0A0A0", "#555555"][s])
        c.rounded_rect(x + 4, 10, 28, 22, 3, col)
        c.rounded_rect(x + 4, 6, 12, 6, 2, col)
        c.rounded_rect(x + 7, 14, 22, 15, 2, hexc("#181818"))
    strip(36, 36, folder).save("/image/settingdlg/btn_select_path.png")

    def opener(c, x, s):
        col = hexc(["#C8C8C8", "#FFFFFF", "#A0A0A0", "#555555"][s])
        c.line(x + 8, 28, x + 28, 8, 3, col)
        c.line(x + 16, 8, x + 28, 8, 3, col)
        c.line(x + 28, 8, x + 28, 20, 3, col)
    strip(36, 36, opener).save("/image/settingdlg/btn_open.png")

    # Conflict mark beside an occupied hotkey: 16 x 16 logical, a red disc with "!".
    c = Canvas(32, 32)
    c.circle(16, 16, 15, hexc("#D9252B"))
    c.rounded_rect(14, 6, 4, 13, 1, hexc("#FFFFFF"))
    c.rounded_rect(14, 22, 4, 4, 1, hexc("#FFFFFF"))
    c.save("/image/conflicting.png")


def history_list_images():
    # Default cover of a history row: 120 x 90 logical (4:3), a film frame
    # with a play mark.
    c = Canvas(240, 180)
    c.rounded_rect(0, 0, 240, 180, 0, hexc("#2A2A2A"))
    for x in range(12, 240, 36):
        c.rounded_rect(x, 8, 18, 14, 3, hexc("#444444"))
        c.rounded_rect(x, 158, 18, 14, 3, hexc("#444444"))
    c.circle(120, 90, 42, hexc("#3C3C3C"))
    c.triangle([(106, 66), (106, 114), (144, 90)], hexc(ACCENT))
    c.save("/image/history_dlg/item_icon.png")

    # New-file mark: 24 x 24 logical, an accent corner with a white dot.
    c = Canvas(48, 48)
    c.triangle([(0, 0), (47, 0), (0, 47)], hexc(ACCENT))
    c.circle(13, 13, 5, hexc(TEXT))
    c.save("/image/history_dlg/new_add.png")

    # Missing-file mark: 24 x 24 logical, a red disc with an exclamation mark.
    c = Canvas(48, 48)
    c.circle(24, 24, 22, hexc("#E5484D"))
    c.line(24, 11, 24, 28, 6, hexc(TEXT))
    c.circle(24, 36, 3.5, hexc(TEXT))
    c.save("/image/history_dlg/icon_error.png")


def history_player():
    # The History window's player bar: 24 x 24 logical buttons, a seek track
    # 100 x 4 with its fill and a 12 x 12 thumb, the trim handles (start and
    # end 10 x 20, play position 8 x 22) and the volume popup's upright track
    # 4 x 100 with a 10 x 10 thumb.
    cols = ["#BBBBBB", TEXT, ACCENT, "#555555"]

    def glyph(kind):
        def draw(c, x, s):
            if s in (1, 2):
                c.rounded_rect(x + 2, 2, 44, 44, 8, hexc("#3C3C3C", 255 if s == 1 else 200))
            col = hexc(cols[s])
            if kind == "play":
                c.triangle([(x + 17, 12), (x + 17, 36), (x + 36, 24)], col)
            elif kind == "pause":
                c.rounded_rect(x + 15, 12, 6, 24, 2, col)
                c.rounded_rect(x + 27, 12, 6, 24, 2, col)
            elif kind == "snapshot":
                c.rounded_rect(x + 9, 15, 30, 22, 4, col)
                c.rounded_rect(x + 18, 11, 12, 6, 2, col)
                c.circle(x + 24, 26, 7, hexc("#202020"))
                c.circle(x + 24, 26, 4, col)
            elif kind in ("full", "back"):
                corners = ((10, 10, 1, 1), (38, 10, -1, 1), (10, 38, 1, -1), (38, 38, -1, -1))
                for (ax, ay, dx, dy) in corners:
                    if kind == "back":
                        ax, ay, dx, dy = ax + 8 * dx, ay + 8 * dy, -dx, -dy
                    c.line(x + ax, ay, x + ax + 8 * dx, ay, 3, col)
                    c.line(x + ax, ay, x + ax, ay + 8 * dy, 3, col)
            elif kind == "volume":
                c.rounded_rect(x + 10, 19, 7, 10, 1, col)
                c.triangle([(x + 15, 19), (x + 15, 29), (x + 25, 12)], col)
                c.triangle([(x + 15, 29), (x + 25, 36), (x + 25, 12)], col)
                c.line(x + 30, 18, x + 32, 24, 3, col)
                c.line(x + 32, 24, x + 30, 30, 3, col)
                c.line(x + 35, 14, x + 38, 24, 3, col)
                c.line(x + 38, 24, x + 35, 34, 3, col)
            elif kind == "trim":
                c.ring(x + 14, 33, 5, 3, col)
                c.ring(x + 34, 33, 5, 3, col)
                c.line(x + 17, 29, x + 33, 10, 3, col)
                c.line(x + 31, 29, x + 15, 10, 3, col)
        return draw

    for kind, name in (("play", "btn_play"), ("pause", "btn_Pause"), ("snapshot", "btn_snapshoot"),
                       ("full", "btn_Full_Screen"), ("back", "btn_back_Screen"), ("volume", "btn_volume"),
                       ("trim", "btn_trim")):
        strip(48, 48, glyph(kind)).save("/image/PlayerImage/%s.png" % name)

    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc("#444444"))
    c.save("/image/PlayerImage/slider_bottom.png")
    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc(ACCENT))
    c.save("/image/PlayerImage/slider_top.png")
    c = Canvas(8, 200)
    c.rounded_rect(0, 0, 8, 200, 4, hexc("#444444"))
    c.save("/image/PlayerImage/slider_v_bottom.png")
    c = Canvas(8, 200)
    c.rounded_rect(0, 0, 8, 200, 4, hexc(ACCENT))
    c.save("/image/PlayerImage/slider_v_top.png")

    def thumb(r):
        def draw(c, x, s):
            c.circle(x + r, r, r - 1, hexc(["#FFFFFF", "#F0F0F0", ACCENT, "#777777"][s]))
        return draw
    strip(24, 24, thumb(12)).save("/image/PlayerImage/slider_btn.png")
    strip(20, 20, thumb(10)).save("/image/PlayerImage/slider_btn_volume.png")

    def bracket(left):
        def draw(c, x, s):
            col = hexc(["#DDDDDD", TEXT, ACCENT, "#555555"][s])
            c.rounded_rect(x + 6, 0, 8, 40, 3, col)
            if left:
                c.rounded_rect(x + 6, 0, 14, 6, 3, col)
                c.rounded_rect(x + 6, 34, 14, 6, 3, col)
            else:
                c.rounded_rect(x + 0, 0, 14, 6, 3, col)
                c.rounded_rect(x + 0, 34, 14, 6, 3, col)
        return draw
    strip(20, 40, bracket(True)).save("/image/PlayerImage/btn_silder_start.png")
    strip(20, 40, bracket(False)).save("/image/PlayerImage/btn_silder_end.png")

    def playhead(c, x, s):
        col = hexc(["#FFFFFF", "#F0F0F0", ACCENT, "#777777"][s])
        c.rounded_rect(x + 6, 6, 4, 38, 2, col)
        c.triangle([(x + 1, 0), (x + 15, 0), (x + 8, 9)], col)
    strip(16, 44, playhead).save("/image/PlayerImage/btn_silder_proess.png")


def history_window_images():
    # The History window: bottom buttons of 24 x 24 logical (delete, locate,
    # sort, tag), the sort menu's two 16 x 16 arrows, the missing-file picture
    # (80 x 60), the audio logo (120 x 120), the image bar's zoom buttons and
    # its own slider (track 100 x 4, thumb 12 x 12), and the viewer's edit
    # button of 24 x 24.
    cols = ["#BBBBBB", TEXT, ACCENT, "#555555"]

    def glyph(kind):
        def draw(c, x, s):
            if s in (1, 2):
                c.rounded_rect(x + 2, 2, 44, 44, 8, hexc("#3C3C3C", 255 if s == 1 else 200))
            col = hexc(cols[s])
            if kind == "del":
                c.frame(x + 15, 17, 18, 20, 3, 3, col)
                c.line(x + 11, 14, x + 37, 14, 3, col)
                c.line(x + 20, 10, x + 28, 10, 3, col)
            elif kind == "locate":
                c.frame(x + 9, 14, 30, 22, 3, 3, col)
                c.rounded_rect(x + 9, 11, 12, 6, 2, col)
                c.circle(x + 30, 30, 3, col)
            elif kind == "sort":
                for i, w in enumerate((26, 18, 10)):
                    c.line(x + 11, 15 + 9 * i, x + 11 + w, 15 + 9 * i, 3, col)
            elif kind == "tag":
                c.ring(x + 18, 32, 6, 3, col)
                c.line(x + 23, 32, x + 23, 12, 3, col)
                c.line(x + 23, 12, x + 35, 17, 3, col)
            elif kind == "add":
                c.line(x + 14, 24, x + 34, 24, 4, col)
                c.line(x + 24, 14, x + 24, 34, 4, col)
            elif kind == "sub":
                c.line(x + 14, 24, x + 34, 24, 4, col)
            elif kind == "edit":
                c.line(x + 14, 34, x + 32, 16, 6, col)
                c.triangle([(x + 10, 38), (x + 12, 31), (x + 17, 36)], col)
        return draw

    for kind, path in (("del", "/image/history_dlg/btn_del.png"), ("locate", "/image/history_dlg/btn_locate.png"),
                       ("sort", "/image/history_dlg/btn_sort.png"), ("tag", "/image/history_dlg/btn_tag.png"),
                       ("add", "/image/PlayerImage/btn_add.png"), ("sub", "/image/PlayerImage/btn_sub.png"),
                       ("edit", "/image/ScreenShot/btn_Edit.png")):
        strip(48, 48, glyph(kind)).save(path)

    for up, name in ((True, "sort_ascend"), (False, "sort_decend")):
        c = Canvas(32, 32)
        if up:
            c.triangle([(16, 6), (6, 18), (26, 18)], hexc(TEXT))
        else:
            c.triangle([(16, 26), (6, 14), (26, 14)], hexc(TEXT))
        c.line(16, 4 if not up else 14, 16, 18 if not up else 28, 4, hexc(TEXT))
        c.save("/image/history_dlg/%s.png" % name)

    c = Canvas(160, 120)
    c.frame(20, 14, 120, 92, 8, 6, hexc("#5A5A5A"))
    c.line(40, 34, 120, 86, 6, hexc("#5A5A5A"))
    c.line(120, 34, 40, 86, 6, hexc("#5A5A5A"))
    c.save("/image/PlayerImage/bg_no_file.png")

    c = Canvas(240, 240)
    c.circle(120, 120, 110, hexc("#2E2E2E"))
    c.ring(120, 120, 110, 6, hexc("#FD5E69"))
    c.rounded_rect(104, 60, 14, 90, 6, hexc(TEXT))
    c.circle(98, 156, 22, hexc(TEXT))
    c.line(112, 64, 150, 80, 10, hexc(TEXT))
    c.save("/image/PlayerImage/bg_audio.png")

    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc("#444444"))
    c.save("/image/PlayerImage/slider_bottom_image.png")
    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc(ACCENT))
    c.save("/image/PlayerImage/slider_top_image.png")

    def thumb(c, x, s):
        c.circle(x + 12, 12, 11, hexc(["#FFFFFF", "#F0F0F0", ACCENT, "#777777"][s]))
    strip(24, 24, thumb).save("/image/PlayerImage/slider_btn_image.png")


def recording_toolbar():
    # Buttons of the strip shown while recording: 24 x 24 logical per state.
    side = 48

    def glyph(kind, c, x, col):
        cx, cy = x + side / 2.0, side / 2.0
        if kind == "continue":
            c.triangle([(cx - 7, cy - 11), (cx - 7, cy + 11), (cx + 11, cy)], col)
        elif kind == "pause":
            c.rounded_rect(cx - 9, cy - 11, 6, 22, 2, col)
            c.rounded_rect(cx + 3, cy - 11, 6, 22, 2, col)
        elif kind == "stop":
            c.rounded_rect(cx - 10, cy - 10, 20, 20, 3, hexc("#E04848", col[3]))
        elif kind == "cut":
            c.ring(cx - 7, cy + 9, 5, 2.5, col)
            c.ring(cx + 7, cy + 9, 5, 2.5, col)
            c.line(cx - 4, cy + 5, cx + 8, cy - 14, 3, col)
            c.line(cx + 4, cy + 5, cx - 8, cy - 14, 3, col)
        elif kind == "min":
            c.line(cx - 10, cy + 6, cx + 10, cy + 6, 3, col)
        elif kind == "draw":
            c.line(cx - 8, cy + 8, cx + 8, cy - 8, 5, col)
            c.triangle([(cx - 13, cy + 13), (cx - 11, cy + 5), (cx - 5, cy + 11)], col)

    def button(name, kind):
        def draw(c, x, s):
            if s in (1, 2):
                c.rounded_rect(x + 1, 1, side - 2, side - 2, side / 5.0,
                               hexc("#3C3C3C" if s == 1 else "#2A2A2A"))
            glyph(kind, c, x, hexc([TEXT, ACCENT, "#1BBFAA", "#555555"][s]))
        strip(side, side, draw).save(name)

    for kind, name in (("continue", "btn_record_continue"), ("pause", "btn_record_pause"),
                       ("stop", "btn_record_stop"), ("cut", "btn_cut"), ("min", "btn_min")):
        button("/image/record_tool_dlg/%s.png" % name, kind)
    button("/image/ScreenShot/btn_draw.png", "draw")


def screenshot_tool_images():
    # Drawing tool box: tool and action buttons of 18 x 18 logical, colour
    # swatch outlines of 19 x 19 and the four size steps.
    side = 36

    def glyph(kind, c, cx, cy, col):
        if kind == "clip":
            c.line(cx - 10, cy - 14, cx - 10, cy + 10, 3, col)
            c.line(cx - 14, cy + 10, cx + 10, cy + 10, 3, col)
            c.line(cx - 10, cy - 10, cx + 14, cy - 10, 3, col)
            c.line(cx + 10, cy - 10, cx + 10, cy + 14, 3, col)
        elif kind == "rect":
            c.frame(cx - 12, cy - 9, 24, 18, 3, 3, col)
        elif kind == "ellipse":
            c.ring(cx, cy, 11, 3, col)
        elif kind == "line":
            c.line(cx - 11, cy + 11, cx + 11, cy - 11, 3, col)
        elif kind == "arrow":
            c.line(cx - 11, cy + 11, cx + 6, cy - 6, 3, col)
            c.triangle([(cx + 12, cy - 12), (cx + 1, cy - 9), (cx + 9, cy - 1)], col)
        elif kind == "path":
            pts = [(cx - 12 + i * 3, cy + int(7 * math.sin(i * 0.8))) for i in range(9)]
            for a, b in zip(pts, pts[1:]):
                c.line(a[0], a[1], b[0], b[1], 3, col)
        elif kind == "marker":
            c.line(cx - 10, cy + 6, cx + 10, cy - 6, 8, (col[0], col[1], col[2], col[3] // 2))
            c.line(cx - 12, cy + 12, cx + 12, cy + 12, 2, col)
        elif kind == "sortTag":
            c.ring(cx, cy, 11, 3, col)
            c.line(cx, cy - 6, cx, cy + 6, 3, col)
            c.line(cx - 3, cy - 4, cx, cy - 6, 2, col)
        elif kind == "text":
            c.line(cx - 10, cy - 10, cx + 10, cy - 10, 3, col)
            c.line(cx, cy - 10, cx, cy + 11, 3, col)
        elif kind == "eraser":
            c.line(cx - 6, cy + 6, cx + 6, cy - 6, 10, col)
            c.line(cx - 12, cy + 12, cx + 12, cy + 12, 2, col)
        elif kind == "sprayer":
            c.frame(cx - 5, cy - 4, 10, 16, 2, 2, col)
            for dx, dy in ((-8, -10), (0, -12), (8, -10), (4, -7)):
                c.circle(cx + dx, cy + dy, 1.5, col)
        elif kind == "undo":
            c.ring(cx + 2, cy + 2, 9, 3, col)
            c.triangle([(cx - 12, cy - 4), (cx - 4, cy - 4), (cx - 8, cy + 4)], col)
        elif kind == "delete":
            c.frame(cx - 8, cy - 6, 16, 18, 3, 3, col)
            c.line(cx - 11, cy - 9, cx + 11, cy - 9, 3, col)
        elif kind == "clear":
            c.line(cx - 9, cy - 9, cx + 9, cy + 9, 3, col)
            c.line(cx + 9, cy - 9, cx - 9, cy + 9, 3, col)
            c.ring(cx, cy, 13, 2, col)
        elif kind == "save":
            c.line(cx, cy - 12, cx, cy + 4, 3, col)
            c.triangle([(cx - 7, cy - 2), (cx + 7, cy - 2), (cx, cy + 7)], col)
            c.line(cx - 12, cy + 11, cx + 12, cy + 11, 3, col)
        elif kind == "copy":
            c.frame(cx - 11, cy - 11, 15, 17, 2, 2, col)
            c.frame(cx - 4, cy - 5, 15, 17, 2, 2, col)
        elif kind == "close":
            c.line(cx - 10, cy - 10, cx + 10, cy + 10, 3, col)
            c.line(cx + 10, cy - 10, cx - 10, cy + 10, 3, col)

    def tool(name, kind):
        def draw(c, x, s):
            if s in (1, 2):
                c.rounded_rect(x + 1, 1, side - 2, side - 2, 6, hexc("#3C3C3C" if s == 1 else "#2A2A2A"))
            glyph(kind, c, x + side // 2, side // 2, hexc([TEXT, ACCENT, ACCENT, "#555555"][s]))
        strip(side, side, draw).save("/image/ScreenShot/%s.png" % name)

    for kind in ("clip", "rect", "ellipse", "line", "arrow", "path", "marker", "sortTag", "text",
                 "eraser", "sprayer", "undo", "delete", "clear", "save", "copy", "close"):
        tool("btn_" + kind, kind)

    def outline(c, x, s):
        col = ["#666666", "#AAAAAA", TEXT, "#3A3A3A"][s]
        c.frame(x, 0, 38, 38, 2, 4, hexc(col))
    strip(38, 38, outline).save("/image/ScreenShot/btn_outline.png")

    for step in range(4):
        def dot(c, x, s, r=2 + step * 2):
            if s in (1, 2):
                c.rounded_rect(x + 1, 1, side - 2, side - 2, 6, hexc("#3C3C3C" if s == 1 else "#2A2A2A"))
            c.circle(x + side // 2, side // 2, r, hexc([TEXT, ACCENT, ACCENT, "#555555"][s]))
        strip(side, side, dot).save("/image/ScreenShot/btn_size_%d.png" % (step + 1))


def screenshot_hint_images():
    # The screenshot toast: a 120 x 64 logical rounded panel (nine-grid cells
    # of 20) and a 24 x 24 logical success mark.
    c = Canvas(240, 128)
    c.rounded_rect(0, 0, 240, 128, 16, hexc("#202020", 240))
    c.frame(0, 0, 240, 128, 16, 2, hexc("#3C3C3C"))
    c.save("/image/ScreenShot/hintDlg.png")
    c = Canvas(48, 48)
    c.circle(24, 24, 22, hexc(ACCENT))
    c.line(13, 25, 21, 33, 5, hexc("#FFFFFF"))
    c.line(21, 33, 36, 16, 5, hexc("#FFFFFF"))
    c.save("/image/ScreenShot/Success.png")


def editor_source_images():
    # The editor's own pictures under /VEditSource: the tag form's edit
    # background (stretched, 120 x 24 logical), the cover box's add-image face
    # (125 x 125 logical per state) and its delete button (15 x 15 per state).
    c = Canvas(240, 48)
    c.rounded_rect(0, 0, 240, 48, 6, hexc("#4A4A4A"))
    c.rounded_rect(2, 2, 236, 44, 5, hexc("#1E1E1E"))
    c.save("/VEditSource/edit_background.png")

    def add_face(c, x, s):
        c.rounded_rect(x, 0, 250, 250, 8, hexc(["#3C3C3C", "#555555", ACCENT, "#2A2A2A"][s]))
        c.rounded_rect(x + 4, 4, 242, 242, 6, hexc("#181818"))
        plus = hexc(["#888888", TEXT, TEXT, "#444444"][s])
        c.line(x + 125, 95, x + 125, 155, 8, plus)
        c.line(x + 95, 125, x + 155, 125, 8, plus)
    strip(250, 250, add_face).save("/VEditSource/add_watermark_image.png")

    def delete_face(c, x, s):
        c.circle(x + 15, 15, 14, hexc(["#555555", "#E5484D", "#C03A3E", "#333333"][s]))
        cross = hexc([TEXT, TEXT, TEXT, "#777777"][s])
        c.line(x + 9, 9, x + 21, 21, 3, cross)
        c.line(x + 21, 9, x + 9, 21, 3, cross)
    strip(30, 30, delete_face).save("/VEditSource/delete_watermark_image.png")


def video_editor_images():
    # The editing dialog and its pages, under /VEditSource: the dialog
    # background (nine-grid cells of 70 logical), the toast and snapshot
    # settings background (cells of 50), title and navigation buttons, the tab
    # face, the push-button face, the trim page's transport buttons (26 x 26
    # logical per state), its slider parts, the check, radio, combo and spin
    # box parts of the editor's styles, and the waveform logo of the player.
    red = "#E51743"
    c = Canvas(420, 420)
    c.rounded_rect(0, 0, 420, 420, 0, hexc("#242424"))
    c.rounded_rect(0, 0, 420, 44, 0, hexc("#2C2C2C"))
    c.save("/VEditSource/background.png")

    c = Canvas(300, 300)
    c.rounded_rect(0, 0, 300, 300, 16, hexc("#3A3A3A"))
    c.rounded_rect(2, 2, 296, 296, 14, hexc("#262626"))
    c.save("/VEditSource/bg_3.png")

    for kind in ("close", "min", "max"):
        def draw(c, x, s, kind=kind):
            if s in (1, 2):
                c.rounded_rect(x, 0, 32, 32, 4, hexc(red if kind == "close" else "#3C3C3C",
                                                      255 if s == 1 else 200))
            title_glyph(c, x, kind, 32, hexc(["#BBBBBB", TEXT, TEXT, "#555555"][s]))
        strip(32, 32, draw).save("/VEditSource/btn_%s.png" % kind)

    def face(fill, rim):
        def draw(c, x, s, w, h):
            c.rounded_rect(x, 0, w, h, 8, hexc(rim[s]))
            c.rounded_rect(x + 2, 2, w - 4, h - 4, 6, hexc(fill[s]))
        return draw
    common = face(["#3A3A3A", "#484848", red, "#2A2A2A"], ["#555555", "#6A6A6A", red, "#333333"])
    strip(140, 56, lambda c, x, s: common(c, x, s, 140, 56)).save("/VEditSource/btn_common.png")

    def tab(c, x, s):
        # The selected tab is drawn pressed; a tab the owner disabled stays plain.
        c.rounded_rect(x, 0, 200, 50, 0, hexc(["#383838", "#444444", "#2A2A2A", "#333333"][s]))
        if s == 2:
            c.rounded_rect(x, 44, 200, 6, 0, hexc(red))
    strip(200, 50, tab).save("/VEditSource/tab_btn_bg_image.png")

    def glyph(kind, w=52):
        def draw(c, x, s):
            if s in (1, 2):
                c.rounded_rect(x + 1, 1, w - 2, 50, 8, hexc("#3C3C3C", 255 if s == 1 else 200))
            col = hexc(["#CCCCCC", TEXT, red, "#555555"][s])
            if kind == "play":
                c.triangle([(x + 18, 13), (x + 18, 39), (x + 38, 26)], col)
            elif kind == "pause":
                c.rounded_rect(x + 16, 13, 7, 26, 2, col)
                c.rounded_rect(x + 29, 13, 7, 26, 2, col)
            elif kind == "stop":
                c.rounded_rect(x + 15, 15, 22, 22, 3, col)
            elif kind == "trimplay":
                c.rounded_rect(x + 10, 12, 4, 28, 1, col)
                c.rounded_rect(x + 38, 12, 4, 28, 1, col)
                c.triangle([(x + 19, 16), (x + 19, 36), (x + 34, 26)], col)
            elif kind == "startset":
                c.rounded_rect(x + 13, 12, 4, 28, 1, col)
                c.triangle([(x + 38, 14), (x + 38, 38), (x + 20, 26)], col)
            elif kind == "endset":
                c.rounded_rect(x + 35, 12, 4, 28, 1, col)
                c.triangle([(x + 14, 14), (x + 14, 38), (x + 32, 26)], col)
            elif kind == "snapshot":
                c.rounded_rect(x + 10, 17, 32, 22, 4, col)
                c.rounded_rect(x + 19, 13, 14, 6, 2, col)
                c.circle(x + 26, 28, 7, hexc("#202020"))
                c.circle(x + 26, 28, 4, col)
            elif kind == "menu":
                c.triangle([(x + 5, 22), (x + 19, 22), (x + 12, 31)], col)
            elif kind == "trim":
                c.ring(x + 16, 35, 5, 3, col)
                c.ring(x + 36, 35, 5, 3, col)
                c.line(x + 19, 31, x + 35, 12, 3, col)
                c.line(x + 33, 31, x + 17, 12, 3, col)
            elif kind == "reset":
                c.ring(x + 26, 26, 12, 3, col)
                c.rounded_rect(x + 30, 10, 10, 8, 0, hexc("#000000", 0))
                c.triangle([(x + 26, 8), (x + 34, 14), (x + 26, 20)], col)
            elif kind == "previous":
                c.triangle([(x + 34, 14), (x + 34, 38), (x + 16, 26)], col)
            elif kind == "next":
                c.triangle([(x + 18, 14), (x + 18, 38), (x + 36, 26)], col)
            elif kind == "folder":
                c.rounded_rect(x + 10, 14, 14, 6, 2, col)
                c.rounded_rect(x + 10, 18, 32, 22, 3, col)
        return draw

    for kind, name in (("play", "btn_play"), ("pause", "btn_Pause"), ("stop", "btn_stop"),
                       ("trimplay", "btn_trimplay"), ("startset", "btn_trimstartset"),
                       ("endset", "btn_trimendset"), ("snapshot", "btn_snapshot"), ("trim", "btn_trim"),
                       ("reset", "btn_reset"), ("previous", "btn_previous"), ("next", "btn_next"),
                       ("folder", "btn_family")):
        strip(52, 52, glyph(kind)).save("/VEditSource/%s.png" % name)
    strip(24, 52, glyph("menu", 24)).save("/VEditSource/btn_snapshot_menu.png")

    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc("#4A4A4A"))
    c.save("/VEditSource/slider_bottom.png")
    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc("#FD5E69"))
    c.save("/VEditSource/slider_top.png")

    def thumb(c, x, s):
        c.circle(x + 12, 12, 11, hexc(["#FFFFFF", "#F0F0F0", red, "#777777"][s]))
    strip(24, 24, thumb).save("/VEditSource/slider_image.png")

    def bracket(left):
        def draw(c, x, s):
            col = hexc(["#DDDDDD", TEXT, red, "#555555"][s])
            c.rounded_rect(x + 6, 0, 8, 40, 3, col)
            c.rounded_rect(x + (6 if left else 0), 0, 14, 6, 3, col)
            c.rounded_rect(x + (6 if left else 0), 34, 14, 6, 3, col)
        return draw
    strip(20, 40, bracket(True)).save("/VEditSource/btn_silder_start.png")
    strip(20, 40, bracket(False)).save("/VEditSource/btn_silder_end.png")

    def playhead(c, x, s):
        col = hexc(["#FFFFFF", "#F0F0F0", red, "#777777"][s])
        c.rounded_rect(x + 6, 6, 4, 38, 2, col)
        c.triangle([(x + 1, 0), (x + 15, 0), (x + 8, 9)], col)
    strip(16, 44, playhead).save("/VEditSource/btn_silder_proess.png")

    # One state per image: 14 x 14 logical boxes and radios.
    for on in (True, False):
        c = Canvas(28, 28)
        c.rounded_rect(1, 1, 26, 26, 4, hexc(red if on else "#555555"))
        c.rounded_rect(3, 3, 22, 22, 3, hexc(red if on else "#1E1E1E"))
        if on:
            c.polyline([(7, 14), (12, 19), (21, 9)], 3, hexc(TEXT))
        c.save("/VEditSource/btn_check_%s.png" % ("on" if on else "off"))
        c = Canvas(28, 28)
        c.circle(14, 14, 13, hexc(red if on else "#555555"))
        c.circle(14, 14, 11, hexc("#1E1E1E"))
        if on:
            c.circle(14, 14, 6, hexc(red))
        c.save("/VEditSource/Edit_selections_%s.png" % ("yes" if on else "no"))

    def arrow(up):
        def draw(c, x, s):
            col = hexc(["#BBBBBB", TEXT, red, "#555555"][s])
            if up is None:
                c.triangle([(x + 4, 8), (x + 24, 8), (x + 14, 18)], col)
            elif up:
                c.triangle([(x + 6, 16), (x + 22, 16), (x + 14, 6)], col)
            else:
                c.triangle([(x + 6, 6), (x + 22, 6), (x + 14, 16)], col)
        return draw
    strip(28, 26, arrow(None)).save("/VEditSource/cbb_trigonometric.png")
    strip(28, 22, arrow(True)).save("/VEditSource/spinBox_up.png")
    strip(28, 22, arrow(False)).save("/VEditSource/spinBox_down.png")
    c = Canvas(156, 44)
    c.rounded_rect(0, 0, 156, 44, 6, hexc("#4A4A4A"))
    c.rounded_rect(2, 2, 152, 40, 5, hexc("#1E1E1E"))
    c.save("/VEditSource/spinBox_bg.png")

    # The waveform's logo: a note in a faint disc, 120 x 120 logical.
    c = Canvas(240, 240)
    c.circle(120, 120, 110, hexc("#FFFFFF", 24))
    c.circle(100, 160, 22, hexc("#FFFFFF", 90))
    c.rounded_rect(114, 60, 8, 100, 3, hexc("#FFFFFF", 90))
    c.line(118, 62, 160, 84, 8, hexc("#FFFFFF", 90))
    c.save("/image/PlayDlg/bg_audio.png")


# Media types of resources/config/FormatConfig.xml; each gets a tile icon
# (/image/Format/icon/<name>) and file-type and sub-type row icons
# (/image/icon/<name>, /image/icon/<name>_sub). The names carry no suffix,
# as the configuration stores them; the loader detects the format.
FORMAT_ICON_KINDS = {
    "video": ["mp4", "mov", "avi", "mkv", "wmv", "flv", "mpg", "ts", "dv", "3gp", "ogv", "webm"],
    "audio": ["mp3", "aac", "ac3", "aiff", "flac", "m4a", "mp2", "ogg", "wav", "wma"],
    "device": ["apple", "android"],
    "web": ["web"],
    "gif": ["gif"],
    "lossless": ["lossless"],
}


def format_glyph(c, kind, x, y, s, rgba):
    """A kind mark in the box (x, y, s, s)."""
    u = s / 16.0
    if kind == "video":
        c.rounded_rect(x + 1 * u, y + 4 * u, 10 * u, 8 * u, 1.5 * u, rgba)
        c.triangle([(x + 11 * u, y + 8 * u), (x + 15 * u, y + 5 * u), (x + 15 * u, y + 11 * u)], rgba)
    elif kind == "audio":
        c.circle(x + 5 * u, y + 12 * u, 2.5 * u, rgba)
        c.circle(x + 12 * u, y + 11 * u, 2.5 * u, rgba)
        c.line(x + 7 * u, y + 12 * u, x + 7 * u, y + 3 * u, 1.4 * u, rgba)
        c.line(x + 14 * u, y + 11 * u, x + 14 * u, y + 2 * u, 1.4 * u, rgba)
        c.line(x + 7 * u, y + 3 * u, x + 14 * u, y + 2 * u, 2 * u, rgba)
    elif kind == "device":
        c.frame(x + 4 * u, y + 1 * u, 8 * u, 14 * u, 1.5 * u, 1.4 * u, rgba)
        c.circle(x + 8 * u, y + 12.5 * u, 0.9 * u, rgba)
    elif kind == "web":
        c.ring(x + 8 * u, y + 8 * u, 6.5 * u, 1.3 * u, rgba)
        c.line(x + 1.5 * u, y + 8 * u, x + 14.5 * u, y + 8 * u, 1.2 * u, rgba)
        c.line(x + 8 * u, y + 1.5 * u, x + 8 * u, y + 14.5 * u, 1.2 * u, rgba)
    elif kind == "gif":
        c.frame(x + 1 * u, y + 3 * u, 14 * u, 10 * u, 1.5 * u, 1.4 * u, rgba)
        c.triangle([(x + 3 * u, y + 11 * u), (x + 7 * u, y + 6 * u), (x + 10 * u, y + 11 * u)], rgba)
        c.circle(x + 11.5 * u, y + 6 * u, 1.3 * u, rgba)
    else:
        c.triangle([(x + 8 * u, y + 1 * u), (x + 15 * u, y + 8 * u), (x + 1 * u, y + 8 * u)], rgba)
        c.triangle([(x + 1 * u, y + 8 * u), (x + 15 * u, y + 8 * u), (x + 8 * u, y + 15 * u)], rgba)


def format_icon_colour(name):
    # A stable hue per name, so neighbouring tiles differ.
    h = sum((i + 1) * ord(ch) for i, ch in enumerate(name)) % 360
    r, g, b = [int(255 * (0.45 + 0.35 * math.cos(math.radians(h - off)))) for off in (0, 120, 240)]
    return (r, g, b, 255)


def format_icons():
    for kind, names in FORMAT_ICON_KINDS.items():
        for name in names:
            col = format_icon_colour(name)
            # Tile icon: 28 x 28 logical, a white mark on a coloured badge;
            # the tile inverts it when not selected or hovered.
            c = Canvas(56, 56)
            c.rounded_rect(2, 2, 52, 52, 10, col)
            format_glyph(c, kind, 10, 10, 36, hexc("#FFFFFF"))
            c.save("/image/Format/icon/" + name)
            # File-type row: 24 x 24 logical badge; sub-type row: the mark
            # alone in the badge's colour.
            c = Canvas(48, 48)
            c.rounded_rect(2, 2, 44, 44, 8, col)
            format_glyph(c, kind, 9, 9, 30, hexc("#FFFFFF"))
            c.save("/image/icon/" + name)
            c = Canvas(48, 48)
            format_glyph(c, kind, 6, 6, 36, col)
            c.save("/image/icon/" + name + "_sub")


def half_round_face(c, x, y, w, h, r, side, rgba):
    """A face rounded on the "left", the "right", "both" sides or "none"."""
    c.rounded_rect(x, y, w, h, 0 if side == "none" else r, rgba)
    if side == "left":
        c.rounded_rect(x + w - 2 * r, y, 2 * r, h, 0, rgba)
    elif side == "right":
        c.rounded_rect(x, y, 2 * r, h, 0, rgba)


def format_dialog_images():
    fills = ["#2A2A2A", "#363636", ACCENT, "#222222"]
    # Category tabs: the camera property dialog draws the left and right faces;
    # the middle one matches them, square on both sides.
    def middle_tab(c, x, s):
        c.rounded_rect(x, 0, 224, 44, 0, hexc(["#2A2A2A", "#343434", "#FFFFFF", "#222222"][s]))
    strip(224, 44, middle_tab).save("/image/SettingDlg/btn_tab_middle.png")

    # Video and Audio switches of the preset panel: 80 x 24 logical per state,
    # the checked state lit; the audio-only face is rounded on both sides.
    for name, side in (("btn_video", "left"), ("btn_audio", "right"), ("btn_audio_only", "both")):
        def switch(c, x, s, side=side):
            half_round_face(c, x, 0, 160, 48, 8, side, hexc(fills[s]))
        strip(160, 48, switch).save("/image/Format_Dlg/%s.png" % name)

    # Fallback row icons: 24 x 24 logical, a plain page with a folded corner.
    for name, col in (("def_type_icon.png", "#8A8A8A"), ("def_subType_icon.png", "#6A6A6A")):
        c = Canvas(48, 48)
        c.shape(8, 4, 40, 44, lambda px, py: px - 30 <= py - 4, hexc(col))
        c.triangle([(30, 4), (30, 14), (40, 14)], hexc("#C8C8C8"))
        c.rounded_rect(14, 22, 20, 3, 1, hexc(DEEP))
        c.rounded_rect(14, 30, 20, 3, 1, hexc(DEEP))
        c.save("/image/icon/" + name)

    # Row buttons of the format list: 16 x 16 logical, four states.
    cols = ["#C8C8C8", "#FFFFFF", "#A0A0A0", "#555555"]

    def delete(c, x, s):
        c.line(x + 9, 9, x + 23, 23, 3, hexc(cols[s]))
        c.line(x + 23, 9, x + 9, 23, 3, hexc(cols[s]))
    strip(32, 32, delete).save("/image/format/btn_costom_delete.png")

    def edit(c, x, s):
        c.line(x + 9, 23, x + 23, 9, 4, hexc(cols[s]))
        c.triangle([(x + 5, 27), (x + 6, 22), (x + 10, 26)], hexc(cols[s]))
        c.line(x + 8, 28, x + 26, 28, 2, hexc(cols[s]))
    strip(32, 32, edit).save("/image/format/btn_edit.png")


def format_picker_images():
    # The recent list's delete button: 16 x 16 logical, a waste bin, four
    # states (normal, hover in the accent, pressed, disabled).
    cols = ["#9A9A9A", ACCENT, "#1BB8A4", "#D0D0D0"]

    def bin_face(c, x, s):
        col = hexc(cols[s])
        c.rounded_rect(x + 13, 5, 6, 3, 1, col)
        c.rounded_rect(x + 7, 8, 18, 3, 1, col)
        c.frame(x + 9, 12, 14, 15, 2, 2, col)
        c.line(x + 14, 15, x + 14, 24, 2, col)
        c.line(x + 18, 15, x + 18, 24, 2, col)
    strip(32, 32, bin_face).save("/image/format/btn_recent_delete.png")


def main():
    cursor_pictures()
    meters_and_tips()
    title_buttons()
    message_box()
    backgrounds()
    buttons()
    combos()
    boxes()
    edits()
    slider()
    main_window()
    camera_images()
    module_player()
    task_images()
    settings_page_images()
    history_list_images()
    history_player()
    history_window_images()
    editor_source_images()
    video_editor_images()
    recording_toolbar()
    screenshot_tool_images()
    screenshot_hint_images()
    format_icons()
    format_dialog_images()
    format_picker_images()


if __name__ == "__main__":
    main()
