"""The pixel buffer and PNG writer shared by the image generators.

An RGBA canvas with source-over blending and a plain zlib PNG encoder, so the
generated files are the same on every machine.
"""
import os
import struct
import zlib


class RgbaCanvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def blend(self, x, y, rgba, cover):
        """Paints rgba over pixel (x, y) with the given coverage (0..1)."""
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        r, g, b, a = rgba
        a = a * min(1.0, cover) / 255.0
        dr, dg, db, da = self.px[y][x]
        da /= 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return

        def mix(s, d):
            return (s * a + d * da * (1 - a)) / oa
        self.px[y][x] = (round(mix(r, dr)), round(mix(g, dg)), round(mix(b, db)), round(oa * 255))

    def png_bytes(self):
        """The canvas as an 8-bit RGBA PNG, unfiltered, zlib level 9."""
        raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in self.px)

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        return png + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")

    def write_png(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(self.png_bytes())
