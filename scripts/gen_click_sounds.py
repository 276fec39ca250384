#!/usr/bin/env python3
"""Makes the two mouse-click sounds into resources/Cursor/Sound/.

Each is a short percussive click (a decaying tone burst with a little noise),
44.1 kHz stereo, encoded to MP3 with ffmpeg. The left click is higher and
brighter than the right one. The noise is seeded, so a run gives the same
samples every time.
Run: python3 scripts/gen_click_sounds.py
"""
import math
import os
import random
import struct
import subprocess
import tempfile
import wave

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "Cursor", "Sound")
RATE = 44100


def click(freq, length_s, seed):
    rnd = random.Random(seed)
    n = int(RATE * length_s)
    frames = bytearray()
    for i in range(n):
        t = i / RATE
        env = math.exp(-t * 90.0)             # fast decay
        attack = min(1.0, i / (RATE * 0.0008))  # under 1 ms of attack, no pop
        v = 0.7 * math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(2 * math.pi * freq * 2.3 * t)
        v += 0.25 * (rnd.random() * 2 - 1) * math.exp(-t * 400.0)
        s = max(-1.0, min(1.0, 0.8 * env * attack * v))
        sample = int(s * 32767)
        frames += struct.pack("<hh", sample, sample)
    return bytes(frames)


def write_mp3(name, pcm):
    with tempfile.TemporaryDirectory() as tmp:
        wav_path = os.path.join(tmp, "click.wav")
        with wave.open(wav_path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", wav_path, "-map_metadata", "-1",
                        "-fflags", "+bitexact", "-flags:a", "+bitexact",
                        "-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0",
                        os.path.join(OUT, name)], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_mp3("LMouseClick.mp3", click(2400.0, 0.08, 1))
    write_mp3("RMouseClick.mp3", click(1600.0, 0.09, 2))


if __name__ == "__main__":
    main()
