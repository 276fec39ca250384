#!/usr/bin/env python3
"""Checks libFramefx against an independent reimplementation of its per-pixel
formulas. For each case it writes an input frame, has the C host run the
effect through the library, and compares every output byte with the bytes
computed here."""
import math
import os
import subprocess
import sys
import tempfile

HOST, LIB = sys.argv[1], sys.argv[2]
FILL = 0x5A  # what the host writes into a destination before the effect runs


def trunc(v):
    return int(v)  # toward zero, like a C cast


def clamp(v, lo, hi):
    return lo if v < lo else (hi if v > hi else v)


def clamp_index(v, n):
    if not v > 0:
        return 0
    if v >= n - 1:
        return n - 1
    return int(v)


def bpp_of(fmt):
    return {2: 3, 3: 3, 28: 4, 30: 4, 296: 4, 298: 4}.get(fmt, 0)


class Frame:
    def __init__(self, fmt, w, h, fill=FILL):
        self.fmt, self.w, self.h = fmt, w, h
        b = bpp_of(fmt)
        if b:
            self.dims = [(w * b, h)]
        else:
            cw, ch = (w + 1) // 2, (h + 1) // 2
            self.dims = [(w, h), (cw, ch), (cw, ch)] + ([(w, h)] if fmt == 35 else [])
        self.planes = [bytearray([fill]) * (pw * ph) for pw, ph in self.dims]

    def get(self, p, x, y):
        return self.planes[p][y * self.dims[p][0] + x]

    def set(self, p, x, y, v):
        self.planes[p][y * self.dims[p][0] + x] = v

    def raw(self):
        return b"".join(bytes(p) for p in self.planes)

    def copy(self):
        f = Frame(self.fmt, self.w, self.h)
        f.planes = [bytearray(p) for p in self.planes]
        return f


def pattern(fmt, w, h, seed):
    f = Frame(fmt, w, h)
    s = seed
    for p, (pw, ph) in enumerate(f.dims):
        for y in range(ph):
            for x in range(pw):
                s = (s * 1103515245 + 12345) & 0xFFFFFFFF
                f.planes[p][y * pw + x] = ((x * 5 + y * 11) & 0xFF) ^ ((s >> 16) & 0x7F)
    return f


# ---------------------------------------------------------------- effects


def copy_pixel(dst, src, b, x, y, sx, sy):
    for k in range(b):
        dst.set(0, x * b + k, y, src.get(0, sx * b + k, sy))


def warp(src, mapper, cx, cy, radius):
    W, H, b = src.w, src.h, bpp_of(src.fmt)
    dst = Frame(src.fmt, W, H)
    CW, CH = (W + 1) // 2, (H + 1) // 2
    step = 1.0 / W
    for y in range(H):
        ny = y / H
        nx = 0.0
        for x in range(W):
            dx, dy = nx - cx, ny - cy
            d = math.sqrt(dx * dx + dy * dy)
            sx, sy = mapper(dx, dy, d) if d < radius else (nx, ny)
            c, r = clamp_index(sx * W, W), clamp_index(sy * H, H)
            if b:
                copy_pixel(dst, src, b, x, y, c, r)
            else:
                dst.set(0, x, y, src.get(0, c, r))
                if y % 2 == 0 and x % 2 == 0:
                    rr, cc = clamp_index(sy * CH, CH), clamp_index(sx * CW, CW)
                    for p in (1, 2):
                        dst.set(p, x // 2, y // 2, src.get(p, cc, rr))
            nx += step
    return dst


def swirl(src, strength):
    A = 360 * (strength / 10000.0)
    cx = cy = 0.5
    R = 1.0

    def m(dx, dy, d):
        t = (R - d) / R
        th = t * t * (A / 360.0) * 8.0
        s, c = math.sin(th), math.cos(th)
        return cx + dx * c + dy * s, cy + dy * c - dx * s
    return warp(src, m, cx, cy, R)


def bulge(src, strength):
    S = strength / 10000.0
    R = 0.5

    def m(dx, dy, d):
        k = 1.0 - ((R - d) / R) * S
        return 0.5 + dx * (k * k), 0.5 + dy * (k * k)
    return warp(src, m, 0.5, 0.5, R)


def pinch(src, strength):
    S = strength / 10000.0

    def m(dx, dy, d):
        k = (0.5 - d) * 2.0 * S + 1.0
        return 0.5 + dx * k, 0.5 + dy * k
    return warp(src, m, 0.5, 0.5, 1.0)


def vignette(src, strength):
    b = strength / 10000.0
    r0, r1 = 0.4 - 0.4 * b, 1.8 - 1.8 * b
    W, H, bp = src.w, src.h, bpp_of(src.fmt)
    dst = Frame(src.fmt, W, H)

    def factor(nx, ny):
        dx, dy = nx - 0.5, ny - 0.5
        d = math.sqrt(dx * dx + dy * dy)
        if d < r0:
            return 1.0
        if d > r1:
            return 0.0
        u = (d - r0) / (r1 - r0)
        return 1.0 - u * u if bp == 4 else 1.0 - u
    step = 1.0 / W
    for y in range(H):
        ny = y / H
        nx = 0.0
        for x in range(W):
            F = factor(nx, ny)
            if bp:
                for k in range(3):
                    dst.set(0, x * bp + k, y, trunc(src.get(0, x * bp + k, y) * F))
                if bp == 4:
                    dst.set(0, x * 4 + 3, y, src.get(0, x * 4 + 3, y))
            else:
                dst.set(0, x, y, trunc(src.get(0, x, y) * F))
                if y % 2 == 0 and x % 2 == 0:
                    for p in (1, 2):
                        dst.set(p, x // 2, y // 2, trunc((src.get(p, x // 2, y // 2) - 128) * F + 128))
            nx += step
    return dst


def comicbook(src, strength):
    dst = Frame(src.fmt, src.w, src.h)
    for y in range(src.h):
        for x in range(src.w):
            b0, b1, b2 = (src.get(0, x * 4 + k, y) for k in range(3))
            e, g = abs(2 * b0 + b2 - b1), abs(b2 + 2 * b1 - b0)
            dst.set(0, x * 4, y, min(255, (b1 * e) >> 8))
            dst.set(0, x * 4 + 1, y, min(255, (b2 * e) >> 8))
            dst.set(0, x * 4 + 2, y, min(255, (b2 * g) >> 8))
    return dst


TAPS = [19, 15, 11, 6, 26, 19, 15, 11, 6]


def zoom_blur(src, strength):
    s = 4 * (strength / 10000.0)
    W, H, bp = src.w, src.h, bpp_of(src.fmt)
    assert bp
    dst = Frame(src.fmt, W, H)
    Cx, Cy = trunc(W * 0.5), trunc(H * 0.5)
    for y in range(H):
        dy = (Cy - y) * s / 100.0
        rows = [clamp(trunc((m - 4) * dy + y), 0, H - 1) for m in range(9)]
        dx = s * Cx / 100.0
        for x in range(W):
            cols = [clamp(trunc((m - 4) * dx + x), 0, W - 1) for m in range(9)]
            for k in range(3):
                S = sum(TAPS[m] * src.get(0, cols[m] * bp + k, rows[m]) for m in range(9))
                dst.set(0, x * bp + k, y, S >> 7)
            if bp == 4:
                dst.set(0, x * 4 + 3, y, src.get(0, x * 4 + 3, y))
            dx -= s / 100.0
    return dst


def motion_blur_planar(src, strength, angle=0.0):
    d = 4 * (strength / 10000.0)
    a = angle * 3.141592653 / 180.0
    f, g = math.sin(a) * d, math.cos(a) * d
    W, H = src.w, src.h
    dst = Frame(src.fmt, W, H)
    chroma_taps = [19, 30, 11, 12, 102, 38, 15, 23, 6]
    for p, (pw, ph) in enumerate(src.dims[:3]):
        weights = TAPS if p == 0 else chroma_taps
        for y in range(ph):
            rows = [clamp(trunc(y + (m - 4) * f), 0, ph - 1) for m in range(9)]
            for x in range(pw):
                cols = [clamp(trunc((m - 4) * g + x), 0, pw - 1) for m in range(9)]
                S = sum(weights[m] * src.get(p, cols[m], rows[m]) for m in range(9))
                if p == 0:
                    v = 16 if S < 2048 else (235 if S > 30207 else S >> 7)
                else:
                    v = 16 if S < 4096 else (240 if S > 61695 else S // 256)
                dst.set(p, x, y, v)
    return dst


def emboss(src, strength):
    s = strength / 10000.0
    K = [-2, -1, 0, -1, 1, 1, 0, 1, 2]
    KC = [-2, -2, 0, -2, 4, 2, 0, 2, 2]
    wl = [1.0 if i == 4 else K[i] * s for i in range(9)]
    wc = [4.0 if i == 4 else KC[i] * s for i in range(9)]
    W, H, bp = src.w, src.h, bpp_of(src.fmt)
    dst = Frame(src.fmt, W, H)

    def around(x, y, w, h):
        rs = [max(y - 1, 0), y, min(y + 1, h - 1)]
        cs = [max(x - 1, 0), x, min(x + 1, w - 1)]
        return [(rs[i // 3], cs[i % 3]) for i in range(9)]
    if bp:
        for y in range(H):
            for x in range(W):
                nb = around(x, y, W, H)
                for k in range(3):
                    S = 0.0
                    for i, (r, c) in enumerate(nb):
                        S += wl[i] * src.get(0, c * bp + k, r)
                    dst.set(0, x * bp + k, y, trunc(clamp(S, 0, 255)))
                if bp == 4:
                    dst.set(0, x * 4 + 3, y, src.get(0, x * 4 + 3, y))
        return dst
    for p, (pw, ph) in enumerate(src.dims[:3]):
        for y in range(ph):
            for x in range(pw):
                S = 0.0
                for i, (r, c) in enumerate(around(x, y, pw, ph)):
                    S += (wl if p == 0 else wc)[i] * src.get(p, c, r)
                if p == 0:
                    v = clamp(S, 16, 235)
                else:
                    v = clamp(S / 4.0, 16, 240)
                dst.set(p, x, y, trunc(v + 0.5))
    return dst


GRAY = ([(306 * i) >> 10 for i in range(256)], [(601 * i) >> 10 for i in range(256)],
        [(117 * i) >> 10 for i in range(256)])


def sketch(src, strength):
    s = strength / 10000.0
    W, H, bp = src.w, src.h, bpp_of(src.fmt)
    dst = Frame(src.fmt, W, H)
    if bp:
        red = 0 if src.fmt in (2, 28, 296) else 2
        gray = [[GRAY[0][src.get(0, x * bp + red, y)] + GRAY[1][src.get(0, x * bp + 1, y)]
                 + GRAY[2][src.get(0, x * bp + 2 - red, y)] for x in range(W)] for y in range(H)]
        b = 1.0 - s
        off = trunc(400.0 * b - 200.0)
        for y in range(H):
            up, dn = gray[max(y - 1, 0)], gray[min(y + 1, H - 1)]
            for x in range(W):
                l, r = max(x - 1, 0), min(x + 1, W - 1)
                m = clamp(off + 6 * gray[y][x] - (up[l] + up[r] + dn[l] + dn[r]), 0, 255)
                for k in range(3):
                    v = src.get(0, x * bp + k, y)
                    dst.set(0, x * bp + k, y, clamp(trunc((v - m) * b + m), 0, 255))
                if bp == 4:
                    dst.set(0, x * 4 + 3, y, src.get(0, x * 4 + 3, y))
        return dst
    off = trunc(400.0 * s - 200.0 - (15.0 if s < 0.51 else 0.0))
    for y in range(H):
        for x in range(W):
            l, r = max(x - 1, 0), min(x + 1, W - 1)
            u, d = max(y - 1, 0), min(y + 1, H - 1)
            g = off + 6 * src.get(0, x, y) - (src.get(0, l, u) + src.get(0, r, u) + src.get(0, l, d) + src.get(0, r, d))
            dst.set(0, x, y, 16 if g < 32 else min(g, 251) - 16)
    for p in (1, 2):
        dst.planes[p] = bytearray([128]) * len(dst.planes[p])
    if src.fmt == 35:
        dst.planes[3] = bytearray(src.planes[3])
    return dst


def ground_glass_packed(src, strength):
    r = trunc(20 * (strength / 10000.0))
    W, H, bp = src.w, src.h, bpp_of(src.fmt)
    dst = Frame(src.fmt, W, H)
    state = 1

    def draw():
        nonlocal state
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        return (state >> 16) & 0x7FFF
    for y in range(H):
        for x in range(W):
            ox = (draw() * 2 * r) // 32767 - r
            oy = (draw() * 2 * r) // 32767 - r
            copy_pixel(dst, src, bp, x, y, clamp(x + ox, 0, W - 1), clamp(y + oy, 0, H - 1))
    return dst


def ground_glass_planar(src, strength):
    r = trunc(20 * (strength / 10000.0))
    W, H = src.w, src.h
    dst = Frame(src.fmt, W, H)
    state = 1

    def offset():
        nonlocal state
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        return (((state >> 16) & 0x7FFF) * 2 * r) // 32767 - r
    for y in range(0, H, 2):
        for x in range(0, W, 2):
            dx, dy = offset() & ~1, offset() & ~1
            sx, sy = clamp(x + dx, 0, W - 2), clamp(y + dy, 0, H - 2)
            for j in range(min(2, H - y)):
                for i in range(min(2, W - x)):
                    dst.set(0, x + i, y + j, src.get(0, sx + i, sy + j))
            for p in (1, 2):
                dst.set(p, x // 2, y // 2, src.get(p, sx // 2, sy // 2))
    if src.fmt == 35:
        dst.planes[3] = bytearray(src.planes[3])
    return dst


def mirror_move_y(src, strength):
    o = strength / 10000.0
    W, H, bp = src.w, src.h, bpp_of(src.fmt)
    dst = Frame(src.fmt, W, H)
    d = fold(math.trunc(H * o + 0.5), H)
    for y in range(H):
        sy = mirror(y, d, H)
        for x in range(W * bp):
            dst.set(0, x, y, src.get(0, x, sy))
    return dst


def fold(r, L):
    d = math.fmod(r, 2 * L)
    if d > L:
        d -= 2 * L
    elif d < -L:
        d += 2 * L
    return int(d)


def mirror(i, d, L):
    if d >= 0:
        return d - 1 - i if i < d else i - d
    k = -d
    return i + k if i < L - k else 2 * L - 1 - k - i


def mirror_move_x(src, strength, sign=1):
    o = sign * (strength / 10000.0)
    W, H, bp = src.w, src.h, bpp_of(src.fmt)
    dst = Frame(src.fmt, W, H)
    r = math.trunc(W * o + 0.5)
    if bp:
        d = fold(r, W)
        for y in range(H):
            for x in range(W):
                copy_pixel(dst, src, bp, x, y, mirror(x, d, W), y)
        return dst
    CW = (W + 1) // 2
    for p, (pw, ph) in enumerate(src.dims):
        d = fold(r, W) if p in (0, 3) else fold(math.trunc(r / 2), CW)
        for y in range(ph):
            for x in range(pw):
                dst.set(p, x, y, src.get(p, x, y) if p == 3 else src.get(p, mirror(x, d, pw), y))
    return dst


def tile_scale(src, strength):
    b = strength / 10000.0
    s = min(1.0, max(0.05, 1 - 0.95 * b))
    W, H, bp = src.w, src.h, bpp_of(src.fmt)
    dst = Frame(src.fmt, W, H)
    tw, th = trunc(W * s + 0.5), trunc(H * s + 0.5)
    TW, TH = tw, th & ~1
    oy, ox = trunc((H - TH) * 0.5 + 0.5), trunc((W - TW) * 0.5 + 0.5)
    while oy > 0:
        oy -= TH
    while ox > 0:
        ox -= TW
    cols, c = [], 0.0
    for _ in range(TW):
        cols.append(clamp(trunc(c + 0.5), 0, W - 1))
        c += 1.0 / s
    for y in range(H):
        sy = clamp(trunc(((y - oy) % TH) / s + 0.5), 0, H - 1)
        for x in range(W):
            copy_pixel(dst, src, bp, x, y, cols[(x - ox) % TW], sy)
    return dst


def focus_color(src, strength):
    b = strength / 10000.0
    r0, w = 0.25, 0.5 * b + 0.25
    W, H = src.w, src.h
    dst = Frame(src.fmt, W, H)

    def length(p, q):
        m = max(abs(p), abs(q))
        if m == 0:
            return 0
        s2 = p * p + q * q
        t = (m + s2 // m) // 2
        return (t + s2 // t) // 2
    half = length(W, H) >> 1
    Cx, Cy = trunc(W * 0.5), trunc(H * 0.5)
    R0, B = trunc(r0 * half), trunc(w * half)
    for y in range(H):
        for x in range(W):
            px = [src.get(0, x * 4 + k, y) for k in range(4)]
            g = GRAY[0][px[2]] + GRAY[1][px[1]] + GRAY[2][px[0]]
            dist = length(x - Cx, y - Cy)
            if dist > R0 + B:
                out = [g, g, g]
            elif dist > R0:
                a = (dist - R0) / B
                out = [trunc((g - v) * a + v) for v in px[:3]]
            else:
                out = px[:3]
            for k in range(3):
                dst.set(0, x * 4 + k, y, out[k])
    return dst


class Ripple:
    def __init__(self, W, H, strength):
        b = strength / 10000.0
        self.P, self.A, self.phi = 90.0, 20.0, 80 * b
        self.W, self.H = W, H
        M = max(W, H)
        unit = 1024.0 / M
        self.T2 = [trunc(i * unit) for i in range(M)]
        period = 1024.0 / (101.0 - self.P)
        self.w = [math.sin(k * (2.0 * math.pi) / period) * (self.A * 1.024 * 1024.0) for k in range(1024)]
        self.rows = {}
        self.h = trunc(period)
        self.l = self.h - int(math.fmod(math.trunc(self.h * self.phi / 20.0), self.h))

    def t1(self, i, k):
        if i not in self.rows:
            g = 0.0 if i == 0 else 1.0 / i - 1.0 / 1024.0
            self.rows[i] = [trunc(v * g) for v in self.w]
        return self.rows[i][k]

    def source(self, x, y):
        W, H = self.W, self.H
        u = x + trunc(W / -2)
        t = y - H // 2
        c1, c2 = self.T2[abs(u)], self.T2[abs(t)]
        e = max(c1, c2)
        D = 0 if e == 0 else (e + (c1 * c1 + c2 * c2) // e) >> 1
        C = self.t1(D, (self.l + D) % self.h)
        return clamp(((u * C) >> 10) + x, 0, W - 1), clamp(((t * C) >> 10) + y, 0, H - 1)


def ripple(src, strength):
    rp = Ripple(src.w, src.h, strength)
    bp = bpp_of(src.fmt)
    dst = Frame(src.fmt, src.w, src.h)
    for y in range(src.h):
        for x in range(src.w):
            sx, sy = rp.source(x, y)
            copy_pixel(dst, src, bp, x, y, sx, sy)
    return dst


# ---------------------------------------------------------------- cases

CASES = [
    # effect, function, format, width, height, strengths
    ("Swirl", swirl, 30, 23, 17, [2500, 5000, 10000]),
    ("Swirl", swirl, 0, 21, 15, [5000]),
    ("Bulge", bulge, 2, 19, 13, [7000]),
    ("Pinch", pinch, 296, 19, 13, [5000, 10000]),
    ("Vignette", vignette, 2, 25, 19, [0, 3000]),
    ("Vignette", vignette, 30, 25, 19, [0, 6000]),
    ("Vignette", vignette, 0, 25, 19, [2000]),
    ("Comicbook", comicbook, 30, 16, 9, [0]),
    ("Comicbook", comicbook, 28, 16, 9, [0]),
    ("Zoom Blur", zoom_blur, 2, 40, 30, [5000, 10000]),
    ("Zoom Blur", zoom_blur, 298, 31, 20, [8000]),
    ("Motion Blur", motion_blur_planar, 0, 26, 18, [10000]),
    ("Emboss", emboss, 2, 17, 11, [4000, 10000]),
    ("Emboss", emboss, 0, 17, 11, [7000]),
    ("Sketch", sketch, 30, 20, 14, [3000, 8000]),
    ("Sketch", sketch, 3, 20, 14, [5000]),
    ("Sketch", sketch, 35, 19, 13, [2000, 6000]),
    ("Ground Glass", ground_glass_packed, 2, 24, 18, [2500]),
    ("Ground Glass", ground_glass_planar, 35, 23, 17, [3000]),
    ("Mirror Move Y", mirror_move_y, 30, 5, 12, [2500, -4000, 10000]),
    ("Mirror Move X", mirror_move_x, 0, 27, 9, [2500, 7300, 10000]),
    ("Mirror Move X", mirror_move_x, 30, 10, 3, [-2500, -10000, 1500]),
    ("Tile Scale", tile_scale, 30, 40, 26, [5000, 8000]),
    ("Focus Color", focus_color, 30, 48, 32, [0, 4000]),
    ("Ripple", ripple, 30, 40, 28, [0, 5000]),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for i, (effect, fn, fmt, w, h, strengths) in enumerate(CASES):
            src = pattern(fmt, w, h, 1000 + i)
            inp = os.path.join(tmp, "in.raw")
            with open(inp, "wb") as f:
                f.write(src.raw())
            for strength in strengths:
                out = os.path.join(tmp, "out.raw")
                res = subprocess.run([HOST, "run", LIB, effect, str(strength), str(fmt), str(w), str(h), inp, out],
                                     capture_output=True, text=True)
                if res.returncode != 0 or res.stdout.strip() != "0":
                    print(f"FAIL {effect} fmt {fmt}: host answered {res.returncode} {res.stdout} {res.stderr}")
                    failures += 1
                    continue
                got = open(out, "rb").read()
                want = fn(src, strength).raw()
                if got != want:
                    diffs = [k for k in range(len(want)) if got[k] != want[k]]
                    print(f"FAIL {effect} fmt {fmt} {w}x{h} strength {strength}: {len(diffs)} bytes differ, "
                          f"first at {diffs[0]}: got {got[diffs[0]]} want {want[diffs[0]]}")
                    failures += 1
                else:
                    print(f"ok   {effect} fmt {fmt} {w}x{h} strength {strength}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
