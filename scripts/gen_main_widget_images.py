#!/usr/bin/env python3
"""Draws the images of the recorder's main widget and its two panels into
resources/image/: the record, history, preferences, watermark, auto-stop and
task buttons, the record-mode icons, the area panel's buttons and monitor
picker, and the input panel's source buttons and slider.

Same conventions as gen_skin_images.py (double resolution, buttons as strips
of four states: normal, hover, pressed, disabled), whose canvas it uses.
Run: python3 scripts/gen_main_widget_images.py
"""
from gen_skin_images import ACCENT, Canvas, hexc, strip

STATE_GREY = ["#C8C8C8", "#FFFFFF", "#9A9A9A", "#555555"]
STATE_ACCENT = [ACCENT, "#5FF3E0", "#1BBFAA", "#3A5A56"]


def glyph_button(name, size, draw, colours):
    """size x size logical per state; draw(canvas, x, size in pixels, rgba)."""
    px = size * 2
    strip(px, px, lambda c, x, s: draw(c, x, px, hexc(colours[s]))).save(name)


def clock(c, x, p, rgba):
    c.ring(x + p / 2.0, p / 2.0, p * 0.38, p * 0.08, rgba)
    c.line(x + p / 2.0, p / 2.0, x + p / 2.0, p * 0.25, p * 0.07, rgba)
    c.line(x + p / 2.0, p / 2.0, x + p * 0.68, p / 2.0, p * 0.07, rgba)


def gear(c, x, p, rgba):
    c.ring(x + p / 2.0, p / 2.0, p * 0.26, p * 0.1, rgba)
    for dx, dy in ((0, -1), (0, 1), (-1, 0), (1, 0), (0.7, 0.7), (-0.7, 0.7), (0.7, -0.7), (-0.7, -0.7)):
        c.circle(x + p / 2.0 + dx * p * 0.36, p / 2.0 + dy * p * 0.36, p * 0.07, rgba)


def drop(c, x, p, rgba):
    c.triangle([(x + p * 0.5, p * 0.12), (x + p * 0.26, p * 0.55), (x + p * 0.74, p * 0.55)], rgba)
    c.circle(x + p * 0.5, p * 0.6, p * 0.25, rgba)


def stopwatch(c, x, p, rgba):
    clock(c, x, p, rgba)
    c.rounded_rect(x + p * 0.42, 0, p * 0.16, p * 0.1, 1, rgba)


def calendar(c, x, p, rgba):
    c.frame(x + p * 0.15, p * 0.2, p * 0.7, p * 0.65, 3, p * 0.07, rgba)
    c.rounded_rect(x + p * 0.15, p * 0.2, p * 0.7, p * 0.16, 2, rgba)
    for i in range(3):
        c.circle(x + p * (0.32 + 0.18 * i), p * 0.6, p * 0.05, rgba)


def record_button():
    # 72 x 72 logical: a ring with the red record dot; disabled is grey.
    def draw(c, x, s):
        p = 144
        ring = ["#3C3C3C", "#4A4A4A", "#2E2E2E", "#2A2A2A"][s]
        dot = ["#F0505A", "#FF6A72", "#C83C46", "#5A3A3C"][s]
        c.circle(x + p / 2.0, p / 2.0, 70, hexc(ring))
        c.circle(x + p / 2.0, p / 2.0, 56, hexc("#1C1C1C"))
        c.circle(x + p / 2.0, p / 2.0, 40, hexc(dot))
    strip(144, 144, draw).save("/image/btn_recorder.png")


def shot_buttons():
    def camera(c, x, p, rgba):
        c.rounded_rect(x + p * 0.12, p * 0.28, p * 0.76, p * 0.52, 6, rgba)
        c.rounded_rect(x + p * 0.36, p * 0.18, p * 0.28, p * 0.14, 3, rgba)
        c.circle(x + p / 2.0, p * 0.54, p * 0.16, hexc("#1C1C1C"))
    glyph_button("/image/btn_screenshot.png", 40, camera, STATE_GREY)

    def cross(c, x, p, rgba):
        c.line(x + p * 0.28, p * 0.28, x + p * 0.72, p * 0.72, p * 0.08, rgba)
        c.line(x + p * 0.72, p * 0.28, x + p * 0.28, p * 0.72, p * 0.08, rgba)
    glyph_button("/image/btn_close_shot.png", 40, cross, STATE_GREY)


def top_buttons():
    glyph_button("/image/btn_history.png", 24, clock, STATE_GREY)
    glyph_button("/image/btn_setting.png", 24, gear, STATE_GREY)
    glyph_button("/image/btn_watermark_on.png", 24, drop, STATE_ACCENT)
    glyph_button("/image/btn_watermark_off.png", 24, drop, STATE_GREY)
    glyph_button("/image/btn_autostop_on.png", 24, stopwatch, STATE_ACCENT)
    glyph_button("/image/btn_autostop_off.png", 24, stopwatch, STATE_GREY)
    glyph_button("/image/btn_task.png", 24, calendar, STATE_GREY)
    # The task button's two faces (which one shows is the task controller's).
    glyph_button("/image/btn_task_on.png", 24, calendar, STATE_ACCENT)
    glyph_button("/image/btn_task_off.png", 24, calendar, STATE_GREY)


def mode_icons():
    # 32 x 32 pixels, drawn by the combo at half size.
    white = hexc("#FFFFFF")

    def icon(name, draw):
        c = Canvas(32, 32)
        draw(c)
        c.save(name)

    icon("/image/icon_video.png", lambda c: (c.frame(3, 6, 26, 18, 3, 3, white), c.rounded_rect(12, 26, 8, 3, 1, white)))
    icon("/image/icon_audio.png", lambda c: (c.rounded_rect(11, 3, 10, 17, 5, white),
                                              c.line(16, 22, 16, 29, 3, white), c.line(10, 29, 22, 29, 3, white)))
    icon("/image/icon_camera.png", lambda c: (c.ring(16, 14, 10, 3, white), c.circle(16, 14, 4, white),
                                               c.rounded_rect(9, 26, 14, 3, 1, white)))
    icon("/image/icon_game.png", lambda c: (c.rounded_rect(2, 9, 28, 15, 7, white),
                                             c.circle(9, 16, 3, hexc("#181818")), c.circle(23, 16, 3, hexc("#181818"))))
    icon("/image/icon_window.png", lambda c: (c.frame(3, 4, 26, 24, 3, 3, white), c.rounded_rect(3, 4, 26, 7, 2, white)))
    icon("/image/icon_snapshot.png", lambda c: (c.rounded_rect(3, 9, 26, 18, 4, white),
                                                 c.circle(16, 18, 5, hexc("#181818")), c.rounded_rect(11, 5, 10, 5, 2, white)))


def area_panel():
    # The large area button: 48 x 32 logical, a dashed frame with a plus.
    def area(colours):
        def draw(c, x, s):
            rgba = hexc(colours[s])
            for i in range(0, 88, 12):
                c.rounded_rect(x + 4 + i, 4, 7, 3, 1, rgba)
                c.rounded_rect(x + 4 + i, 57, 7, 3, 1, rgba)
            for j in range(0, 56, 12):
                c.rounded_rect(x + 4, 4 + j, 3, 7, 1, rgba)
                c.rounded_rect(x + 89, 4 + j, 3, 7, 1, rgba)
            c.line(x + 48, 20, x + 48, 44, 4, rgba)
            c.line(x + 36, 32, x + 60, 32, 4, rgba)
        return draw
    strip(96, 64, area(STATE_GREY)).save("/image/btn_addArae.png")
    strip(96, 64, area(["#555555"] * 4)).save("/image/btn_addArae_dis.png")

    def lock(open_):
        def draw(c, x, p, rgba):
            c.rounded_rect(x + p * 0.2, p * 0.45, p * 0.6, p * 0.45, 3, rgba)
            c.ring(x + p / 2.0, p * 0.4 if not open_ else p * 0.3, p * 0.2, p * 0.08, rgba)
        return draw
    glyph_button("/image/btn_ratio_lock.png", 16, lock(False), STATE_ACCENT)
    glyph_button("/image/btn_ratio_unlock.png", 16, lock(True), STATE_GREY)

    # Monitor picker: a face and the item check; its corner button is the
    # camera panel's /image/btn_bottomright.png (gen_skin_images.py), sized 9 x 9.
    # The face is a small monitor in the four button states, so the picker
    # shows beside the area button.
    def monitor(c, x, p, rgba):
        c.frame(x + p * 0.05, p * 0.08, p * 0.9, p * 0.62, 1, p * 0.12, rgba)
        c.line(x + p * 0.5, p * 0.7, x + p * 0.5, p * 0.88, p * 0.12, rgba)
        c.line(x + p * 0.22, p * 0.9, x + p * 0.78, p * 0.9, p * 0.12, rgba)
    glyph_button("/image/cmb_screen.png", 9, monitor, STATE_GREY)
    c = Canvas(24, 24)
    c.polyline([(4, 12), (10, 18), (20, 6)], 3, hexc(ACCENT))
    c.save("/image/check_monitor.png")


def input_panel():
    def speaker(c, x, p, rgba):
        c.rounded_rect(x + p * 0.2, p * 0.38, p * 0.18, p * 0.24, 2, rgba)
        c.triangle([(x + p * 0.3, p * 0.5), (x + p * 0.52, p * 0.2), (x + p * 0.52, p * 0.8)], rgba)
        c.ring(x + p * 0.55, p * 0.5, p * 0.22, p * 0.05, rgba)

    def mic(c, x, p, rgba):
        c.rounded_rect(x + p * 0.38, p * 0.15, p * 0.24, p * 0.42, p * 0.12, rgba)
        c.line(x + p * 0.5, p * 0.66, x + p * 0.5, p * 0.82, p * 0.06, rgba)
        c.line(x + p * 0.36, p * 0.84, x + p * 0.64, p * 0.84, p * 0.06, rgba)
    glyph_button("/image/btn_system_on.png", 36, speaker, STATE_ACCENT)
    glyph_button("/image/btn_system_off.png", 36, speaker, STATE_GREY)
    glyph_button("/image/btn_mic_on.png", 36, mic, STATE_ACCENT)
    glyph_button("/image/btn_mic_off.png", 36, mic, STATE_GREY)

    c = Canvas(200, 8)
    c.rounded_rect(0, 0, 200, 8, 4, hexc("#444444"))
    c.save("/image/slider_bottom.png")

    def thumb(c, x, s):
        c.circle(x + 12, 12, 11, hexc(["#FFFFFF", "#F0F0F0", ACCENT, "#777777"][s]))
    strip(24, 24, thumb).save("/image/slider_btn.png")


def main():
    record_button()
    shot_buttons()
    top_buttons()
    mode_icons()
    area_panel()
    input_panel()


if __name__ == "__main__":
    main()
