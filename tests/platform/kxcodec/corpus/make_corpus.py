#!/usr/bin/python3
"""Makes the corpus of media shapes the edit tests run on, with ffmpeg and mutagen.

    make_corpus.py OUTDIR [--only NAME,NAME...]

Every container and codec the format list offers, crossed with the shapes real files
have (start offsets, edit lists, variable frame rates with held pictures, alpha,
10-bit, two video tracks, chapters, attachments, chained Ogg, multi-language and
binary tag frames, freeform atoms, covers of every kind, streamed sizes). Writes
OUTDIR/manifest.json: one entry per file with the edits that apply to it.

Pictures are testsrc2 (every picture differs) and sound a chirp (no two instants
sound alike), so a result can be placed against its source by picture and sound.
"""
import base64
import json
import os
import struct
import subprocess
import sys

import mutagen
from mutagen import id3
from mutagen.flac import FLAC, Picture
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm

SECONDS = 3
RATE = 25
SIZE = "320x180"
CHIRP = "sin(2*PI*(220*t+250*t*t))"

# The edits the test knows: copy trims, conversion trims, whole conversions, merges
# (encoded and copied) and tag writes.
TRIM = "copytrim"
CONVTRIM = "convtrim"
CONVERT = "convert"
MERGE = "merge"
MERGECOPY = "mergecopy"
TAGS = "tagwrite"


class Corpus:
    def __init__(self, out, only=None):
        self.out = out
        self.only = only
        self.shapes = []

    def want(self, name):
        return self.only is None or name in self.only

    def path(self, name):
        return os.path.join(self.out, name)

    def ffmpeg(self, args, name):
        cmd = ["ffmpeg", "-v", "error", "-nostdin", "-y"] + args + [self.path(name)]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("ffmpeg failed for %s: %s" % (name, r.stderr))

    def shape(self, name, file, kind, features=(), trims=((1.1, 1.3),), edits=(TRIM, CONVTRIM, CONVERT)):
        """Records a shape; true when it is wanted, and the caller then makes its file."""
        if not self.want(name):
            return False
        self.shapes.append({"name": name, "file": file, "kind": kind, "features": list(features),
                            "trims": [list(t) for t in trims], "edits": list(edits)})
        return True


def video_in(size=SIZE, rate=RATE, seconds=SECONDS, pix=None):
    src = "testsrc2=size=%s:rate=%s" % (size, rate)
    if pix:
        src += ",format=" + pix
    return ["-f", "lavfi", "-t", str(seconds), "-i", src]


def audio_in(rate=44100, seconds=SECONDS, channels=2):
    expr = "|".join([CHIRP] * channels)
    return ["-f", "lavfi", "-t", str(seconds), "-i", "aevalsrc=%s:s=%d" % (expr, rate)]


TAGS_FF = ["-metadata", "title=Corpus title", "-metadata", "artist=Corpus artist", "-metadata",
           "album=Corpus album", "-metadata", "comment=Corpus comment", "-metadata", "genre=Corpus genre"]


def chapters_file(c, seconds=SECONDS):
    """An ffmetadata file with three chapters over `seconds`."""
    name = c.path("chapters-%g.txt" % seconds)
    if not os.path.exists(name):
        third = int(seconds * 1000 / 3)
        with open(name, "w") as f:
            f.write(";FFMETADATA1\n")
            for i in range(3):
                f.write("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=Part %d\n"
                        % (i * third, (i + 1) * third if i < 2 else int(seconds * 1000), i + 1))
    return name


def pictures(c):
    """Two small covers: a PNG and a JPEG that differ."""
    png, jpg = c.path("cover.png"), c.path("back.jpg")
    if not os.path.exists(png):
        c.ffmpeg(["-f", "lavfi", "-i", "testsrc=size=32x32", "-frames:v", "1"], "cover.png")
        c.ffmpeg(["-f", "lavfi", "-i", "smptebars=size=48x32", "-frames:v", "1"], "back.jpg")
    return png, jpg


def read(name):
    with open(name, "rb") as f:
        return f.read()


# ---- containers and codecs the format list offers ----

VIDEO_CODECS = {
    "h264": ["-c:v", "libx264", "-preset", "veryfast", "-g", str(RATE), "-pix_fmt", "yuv420p"],
    "hevc": ["-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error:keyint=25", "-pix_fmt",
             "yuv420p"],
    "mpeg4": ["-c:v", "mpeg4", "-g", str(RATE), "-q:v", "5"],
    "xvid": ["-c:v", "mpeg4", "-vtag", "XVID", "-g", str(RATE), "-q:v", "5"],
    "mjpeg": ["-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p"],
    "prores": ["-c:v", "prores_ks", "-profile:v", "2"],
    "vp8": ["-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-g", str(RATE), "-b:v", "500k"],
    "vp9": ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-g", str(RATE), "-b:v", "500k"],
    "wmv1": ["-c:v", "wmv1", "-g", str(RATE), "-q:v", "5"],
    "wmv2": ["-c:v", "wmv2", "-g", str(RATE), "-q:v", "5"],
    "flv1": ["-c:v", "flv", "-g", str(RATE), "-q:v", "5"],
    "mpeg1": ["-c:v", "mpeg1video", "-g", "12", "-q:v", "4"],
    "mpeg2": ["-c:v", "mpeg2video", "-g", "12", "-q:v", "4"],
    "theora": ["-c:v", "libtheora", "-g", str(RATE), "-q:v", "6"],
    "h263": ["-c:v", "h263", "-g", str(RATE), "-q:v", "5"],
}
AUDIO_CODECS = {
    "aac": ["-c:a", "aac", "-b:a", "96k"],
    "mp3": ["-c:a", "libmp3lame", "-b:a", "96k"],
    "ac3": ["-c:a", "ac3", "-b:a", "128k"],
    "eac3": ["-c:a", "eac3", "-b:a", "128k"],
    "flac": ["-c:a", "flac"],
    "vorbis": ["-c:a", "libvorbis", "-q:a", "3"],
    "opus": ["-c:a", "libopus", "-b:a", "64k"],
    "mp2": ["-c:a", "mp2", "-b:a", "128k"],
    "pcm16": ["-c:a", "pcm_s16le"],
    "pcm16be": ["-c:a", "pcm_s16be"],
    "pcm24be": ["-c:a", "pcm_s24be"],
    "pcm24": ["-c:a", "pcm_s24le"],
    "pcmf32": ["-c:a", "pcm_f32le"],
    "pcmu8": ["-c:a", "pcm_u8"],
    "wmav1": ["-c:a", "wmav1", "-b:a", "96k"],
    "wmav2": ["-c:a", "wmav2", "-b:a", "96k"],
    "alac": ["-c:a", "alac"],
}

# (extension, video codec, audio codec, audio rate, extra ffmpeg arguments, picture size)
AV_PAIRS = [
    ("mp4", "h264", "aac", 44100, [], SIZE),
    ("mp4", "h264", "mp3", 44100, [], SIZE),
    ("mp4", "mpeg4", "aac", 44100, [], SIZE),
    ("mp4", "hevc", "aac", 44100, ["-tag:v", "hvc1"], SIZE),
    ("mov", "h264", "aac", 44100, [], SIZE),
    ("mov", "h264", "pcm16", 44100, [], SIZE),
    ("mov", "mjpeg", "pcm16", 44100, [], SIZE),
    ("mov", "prores", "pcm24", 48000, [], SIZE),
    ("mkv", "h264", "aac", 44100, [], SIZE),
    ("mkv", "h264", "ac3", 48000, [], SIZE),
    ("mkv", "h264", "flac", 44100, [], SIZE),
    ("mkv", "h264", "mp3", 44100, [], SIZE),
    ("mkv", "h264", "vorbis", 44100, [], SIZE),
    ("mkv", "hevc", "aac", 44100, [], SIZE),
    ("mkv", "vp9", "vorbis", 44100, [], SIZE),
    ("webm", "vp8", "vorbis", 44100, [], SIZE),
    ("webm", "vp9", "vorbis", 44100, [], SIZE),
    ("webm", "vp9", "opus", 48000, [], SIZE),
    ("avi", "xvid", "mp3", 44100, [], SIZE),
    ("avi", "mpeg4", "ac3", 48000, [], SIZE),
    ("avi", "mjpeg", "pcm16", 44100, [], SIZE),
    ("wmv", "wmv2", "wmav2", 44100, [], SIZE),
    ("wmv", "wmv1", "wmav1", 44100, [], SIZE),
    ("flv", "flv1", "mp3", 44100, [], SIZE),
    ("flv", "h264", "aac", 44100, [], SIZE),
    ("ts", "h264", "aac", 44100, [], SIZE),
    ("ts", "h264", "ac3", 48000, [], SIZE),
    ("ts", "h264", "mp2", 48000, [], SIZE),
    ("ts", "mpeg2", "mp2", 48000, [], SIZE),
    ("ts", "hevc", "aac", 44100, [], SIZE),
    ("mpg", "mpeg1", "mp2", 44100, ["-f", "mpeg"], SIZE),
    ("mpg", "mpeg2", "ac3", 48000, ["-f", "vob"], SIZE),
    ("ogv", "theora", "vorbis", 44100, [], SIZE),
    ("3gp", "h264", "aac", 44100, [], SIZE),
    ("3gp", "mpeg4", "aac", 44100, [], SIZE),
    ("3gp", "h263", "aac", 44100, [], "176x144"),
]

# (extension, audio codec, rate, extra)
AUDIO_ONLY = [
    ("mp3", "mp3", 44100, []),
    ("aac", "aac", 44100, []),
    ("m4a", "aac", 44100, []),
    ("m4a", "alac", 44100, []),
    ("wav", "pcm16", 44100, []),
    ("wav", "pcm24", 48000, []),
    ("wav", "pcmf32", 44100, []),
    ("wav", "pcmu8", 22050, []),
    ("flac", "flac", 44100, []),
    ("ogg", "vorbis", 44100, []),
    ("opus", "opus", 48000, []),
    ("ac3", "ac3", 48000, []),
    ("eac3", "eac3", 48000, []),
    ("aiff", "pcm16be", 44100, []),
    ("aiff", "pcm24be", 48000, []),
    ("wma", "wmav2", 44100, []),
    ("wma", "wmav1", 44100, []),
    ("mp2", "mp2", 44100, []),
]

# Containers whose tags a tag write reaches (the audio tag library's own list: Ogg Vorbis only).
TAGGED = {"mp3", "aac", "m4a", "ogg", "flac", "wav", "wma"}
# Where a copied cover has a place.
COVERED = {"mp4", "mov", "m4a", "mkv", "mp3"}


def plain_shapes(c):
    for ext, v, a, rate, extra, size in AV_PAIRS:
        name = "%s.%s.%s" % (ext, v, a)
        file = name + "." + ext
        edits = [TRIM, CONVTRIM, CONVERT]
        if ext in ("mp4", "mkv", "webm", "ts", "mov"):
            edits += [MERGE, MERGECOPY]
        features = ["tags"] + (["chapters"] if ext in ("mkv", "mp4", "mov") else [])
        if c.shape(name, file, "av", features, edits=edits):
            args = video_in(size=size) + audio_in(rate=rate)
            if ext in ("mkv", "mp4", "mov"):
                args += ["-i", chapters_file(c), "-map", "0", "-map", "1", "-map_chapters", "2"]
            args += VIDEO_CODECS[v] + AUDIO_CODECS[a] + extra + TAGS_FF
            if ext == "mpg" and v == "mpeg2":
                args += ["-s", "720x576", "-r", "25"]
            c.ffmpeg(args, file)

    for ext, a, rate, extra in AUDIO_ONLY:
        name = "%s.%s" % (ext, a)
        file = name + "." + ext
        edits = [TRIM, CONVTRIM, CONVERT]
        if ext in ("mp3", "flac", "ogg", "wav", "m4a", "opus"):
            edits += [MERGE, MERGECOPY]
        if ext in TAGGED:
            edits.append(TAGS)
        if c.shape(name, file, "audio", ["tags"], edits=edits):
            c.ffmpeg(audio_in(rate=rate) + AUDIO_CODECS[a] + extra + TAGS_FF, file)

    # Formats with one way of being written each: DV at its standard size, GIF without sound.
    if c.shape("dv.dvvideo.pcm16", "dv.dvvideo.pcm16.dv", "av", trims=[(0.3, 0.6)]):
        c.ffmpeg(video_in(size="720x576", seconds=1.2) + audio_in(rate=48000, seconds=1.2)
                 + ["-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"], "dv.dvvideo.pcm16.dv")
    if c.shape("gif.gif", "gif.gif.gif", "video", trims=[(0.5, 1.0)]):
        c.ffmpeg(video_in(size="160x90", rate=10, seconds=2) + ["-c:v", "gif"], "gif.gif.gif")


# ---- shapes of real files ----

def offset_shapes(c):
    # The first packet at 3 s (10 s in the transport stream): lengths and ranges count from
    # it, and a range past the last 3 s is refused.
    for file, offset in (("offset3.mp4", 3), ("offset3.mkv", 3), ("offset10.ts", 10)):
        if c.shape(file, file, "av", ["start-offset"], trims=[(1.1, 1.3), (1.5, 1.5), (2.0, 3.0)]):
            c.ffmpeg(video_in() + audio_in() + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"]
                     + ["-output_ts_offset", str(offset)], file)

    # A clip cut without re-encoding: an edit list hides the pictures before its start.
    if c.shape("editlist.mp4", "editlist.mp4", "av", ["edit-list"],
               edits=[TRIM, CONVTRIM, CONVERT, MERGE, MERGECOPY]):
        c.ffmpeg(video_in(seconds=4) + audio_in(seconds=4) + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"], "long.mp4")
        c.ffmpeg(["-ss", "0.6", "-i", c.path("long.mp4"), "-t", "3", "-c", "copy"], "editlist.mp4")
        os.unlink(c.path("long.mp4"))


def held_args(seconds=2.2, audio=True):
    # Picture 25 (at 1.0 s) is held for 2 s: the pictures after it come 2 s late.
    args = video_in(seconds=seconds)
    if audio:
        args += audio_in(seconds=seconds + 2)
    args += ["-vf", "setpts='if(lt(N,26),PTS,PTS+2/TB)'", "-fps_mode", "vfr"] + VIDEO_CODECS["h264"]
    if audio:
        args += AUDIO_CODECS["aac"]
    return args


def vfr_shapes(c):
    for ext in ("mp4", "mkv"):
        # Ranges that end inside the held picture, and one that starts inside it.
        if c.shape("held-video." + ext, "held-video." + ext, "video", ["vfr", "held-picture"],
                   trims=[(0, 2.5), (0.4, 1.6), (1.5, 1.2)]):
            c.ffmpeg(held_args(audio=False), "held-video." + ext)
    if c.shape("held.mp4", "held.mp4", "av", ["vfr", "held-picture"], trims=[(1.5, 1.2), (0.5, 1.0)]):
        c.ffmpeg(held_args(), "held.mp4")


def picture_shapes(c):
    # Alpha: VP9 in WebM keeps it beside the picture (alpha_mode), ProRes 4444 and PNG in it.
    if c.shape("alpha.vp9.webm", "alpha.vp9.webm", "video", ["alpha"]):
        c.ffmpeg(video_in(pix="yuva420p") + ["-vf", "geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='X*255/W'"]
                 + VIDEO_CODECS["vp9"] + ["-pix_fmt", "yuva420p"], "alpha.vp9.webm")
    if c.shape("alpha.prores.mov", "alpha.prores.mov", "video", ["alpha"]):
        c.ffmpeg(video_in(pix="yuva444p10le") + ["-c:v", "prores_ks", "-profile:v", "4", "-pix_fmt", "yuva444p10le"],
                 "alpha.prores.mov")
    if c.shape("alpha.png.mov", "alpha.png.mov", "video", ["alpha"]):
        c.ffmpeg(video_in(size="160x90", pix="rgba") + ["-c:v", "png"], "alpha.png.mov")
    # 10-bit.
    if c.shape("h264-10bit.mkv", "h264-10bit.mkv", "av", ["10-bit"]):
        c.ffmpeg(video_in() + audio_in() + ["-c:v", "libx264", "-preset", "veryfast", "-g", str(RATE), "-pix_fmt",
                                            "yuv420p10le"] + AUDIO_CODECS["aac"], "h264-10bit.mkv")
    if c.shape("hevc-10bit.mp4", "hevc-10bit.mp4", "video", ["10-bit"]):
        c.ffmpeg(video_in() + ["-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                               "log-level=error:keyint=25", "-pix_fmt", "yuv420p10le", "-tag:v", "hvc1"],
                 "hevc-10bit.mp4")
    if c.shape("vp9-10bit.webm", "vp9-10bit.webm", "video", ["10-bit"]):
        c.ffmpeg(video_in() + VIDEO_CODECS["vp9"] + ["-pix_fmt", "yuv420p10le"], "vp9-10bit.webm")
    # Turned by its display matrix.
    if c.shape("rotated.mp4", "rotated.mp4", "av", ["rotation"]):
        c.ffmpeg(video_in() + audio_in() + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"]
                 + ["-metadata:s:v", "rotate=90"], "rotated.mp4")
    # The start timecode of a camera file.
    if c.shape("timecode.mov", "timecode.mov", "av", ["timecode"], trims=[(0.5, 1.5)]):
        c.ffmpeg(video_in() + audio_in() + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"]
                 + ["-timecode", "01:00:00:00"], "timecode.mov")


def track_shapes(c):
    # Two video tracks (a picture in picture kept apart), two sound tracks, subtitles.
    for ext in ("mkv", "mp4"):
        if c.shape("tracks." + ext, "tracks." + ext, "av", ["two-video", "two-audio", "subtitles"]):
            srt = c.path("subs.srt")
            with open(srt, "w") as f:
                f.write("1\n00:00:00,200 --> 00:00:01,400\nFirst\n\n2\n00:00:01,600 --> 00:00:02,800\nSecond\n")
            args = video_in() + video_in(size="160x90") + audio_in() + audio_in(rate=48000, channels=1)
            args += ["-i", srt, "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-map", "4"]
            args += VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"]
            args += ["-c:s", "srt" if ext == "mkv" else "mov_text", "-metadata:s:a:1", "language=deu",
                     "-metadata:s:s:0", "language=eng"]
            c.ffmpeg(args, "tracks." + ext)
    # Chapters, a cover and an attachment (a font, as subtitles carry them).
    if c.shape("attachments.mkv", "attachments.mkv", "av", ["chapters", "attachments", "cover", "tags"]):
        png, _ = pictures(c)
        font = c.path("notes.ttf")
        with open(font, "wb") as f:
            f.write(b"\x00\x01\x00\x00" + bytes(range(256)) * 4)
        c.ffmpeg(video_in() + audio_in() + ["-i", chapters_file(c), "-map", "0", "-map", "1", "-map_chapters", "2"]
                 + VIDEO_CODECS["h264"] + AUDIO_CODECS["vorbis"] + TAGS_FF
                 + ["-attach", png, "-metadata:s:t:0", "mimetype=image/png", "-metadata:s:t:0",
                    "filename=cover.png", "-attach", font, "-metadata:s:t:1",
                    "mimetype=application/x-truetype-font", "-metadata:s:t:1", "filename=notes.ttf"],
                 "attachments.mkv")
    # 5.1 sound.
    if c.shape("surround.mp4", "surround.mp4", "av", ["5.1"]):
        c.ffmpeg(video_in() + audio_in(rate=48000, channels=6) + ["-channel_layout", "5.1"] + VIDEO_CODECS["h264"]
                 + AUDIO_CODECS["aac"], "surround.mp4")


def chained_shapes(c):
    # Two links of 3 s each, told apart by their tags.
    for ext, codec, rate in (("ogg", "vorbis", 44100), ("opus", "opus", 48000)):
        if not c.shape("chained." + ext, "chained." + ext, "audio", ["chained"], trims=[(2.0, 2.0), (4.2, 1.0)]):
            continue
        parts = []
        for i in (1, 2):
            name = "link%d.%s" % (i, ext)
            c.ffmpeg(audio_in(rate=rate) + AUDIO_CODECS[codec] + ["-metadata", "title=Link %d" % i], name)
            parts.append(c.path(name))
        with open(c.path("chained." + ext), "wb") as out:
            for p in parts:
                out.write(read(p))
                os.unlink(p)


# ---- tags of every kind ----

def mp3_tags(c, file, version):
    png, jpg = pictures(c)
    t = id3.ID3()
    t.add(id3.TIT2(encoding=3, text="Corpus title"))
    t.add(id3.TPE1(encoding=3, text="Corpus artist"))
    t.add(id3.TALB(encoding=3, text="Corpus album"))
    t.add(id3.TDRC(encoding=3, text="2021-05-06"))
    t.add(id3.TCON(encoding=3, text="Corpus genre"))
    t.add(id3.TRCK(encoding=3, text="3/12"))
    for lang, text in (("eng", "An English comment"), ("deu", "Ein deutscher Kommentar"), ("jpn", "日本語のコメント")):
        t.add(id3.COMM(encoding=3, lang=lang, desc="", text=text))
    t.add(id3.COMM(encoding=3, lang="eng", desc="Notes", text="A described comment"))
    for lang, text in (("eng", "Words of the song"), ("fra", "Paroles de la chanson")):
        t.add(id3.USLT(encoding=3, lang=lang, desc="", text=text))
    t.add(id3.SYLT(encoding=3, lang="eng", format=2, type=1, desc="Timed",
                   text=[("First", 500), ("Second", 1500)]))
    t.add(id3.POPM(email="corpus@example.org", rating=196, count=7))
    t.add(id3.UFID(owner="http://musicbrainz.org", data=b"4b8d6c52-0d89-4b4c-9c5a-2b7c6e1d0a11"))
    t.add(id3.RVA2(desc="track", channel=1, gain=-2.5, peak=0.9))
    t.add(id3.GEOB(encoding=3, mime="application/octet-stream", filename="data.bin", desc="Blob",
                   data=bytes(range(200))))
    t.add(id3.WXXX(encoding=3, desc="Home", url="https://example.org/corpus"))
    t.add(id3.TXXX(encoding=3, desc="MusicBrainz Album Id", text="5a6b7c8d-0000-4000-8000-000000000001"))
    t.add(id3.APIC(encoding=3, mime="image/png", type=3, desc="Front", data=read(png)))
    t.add(id3.APIC(encoding=3, mime="image/jpeg", type=4, desc="Back", data=read(jpg)))
    t.save(file, v2_version=version)


def flac_picture(data, kind, mime):
    p = Picture()
    p.type, p.mime, p.desc, p.data = kind, mime, "cover %d" % kind, data
    return p


def tag_shapes(c):
    edits = [TRIM, CONVTRIM, CONVERT, TAGS]
    # MP3 with every kind of frame, as ID3v2.3 and v2.4, and a longer one for trims to the end.
    for version in (3, 4):
        name = "tags-v2%d.mp3" % version
        if c.shape(name, name, "audio", ["id3-frames", "multi-language", "binary-frames", "covers"], edits=edits):
            c.ffmpeg(audio_in() + AUDIO_CODECS["mp3"], name)
            mp3_tags(c, c.path(name), version)
    if c.shape("end.mp3", "end.mp3", "audio", ["encoder-delay"], trims=[(1.1, 1.3), (4.0, 0), (3.5, 2.5)],
               edits=[TRIM, CONVTRIM]):
        c.ffmpeg(audio_in(seconds=6) + AUDIO_CODECS["mp3"], "end.mp3")

    # M4A with freeform atoms, a tempo and two covers.
    if c.shape("tags.m4a", "tags.m4a", "audio", ["freeform-atoms", "tempo", "covers"], edits=edits):
        png, jpg = pictures(c)
        c.ffmpeg(audio_in() + AUDIO_CODECS["aac"], "tags.m4a")
        m = MP4(c.path("tags.m4a"))
        m["\xa9nam"] = ["Corpus title"]
        m["\xa9ART"] = ["Corpus artist"]
        m["\xa9cmt"] = ["Corpus comment"]
        m["tmpo"] = [128]
        m["trkn"] = [(3, 12)]
        m["cpil"] = True
        m["----:com.apple.iTunes:MusicBrainz Track Id"] = [MP4FreeForm(b"0f1e2d3c-0000-4000-8000-000000000002")]
        m["----:com.apple.iTunes:MOOD"] = [MP4FreeForm(b"Calm"), MP4FreeForm(b"Bright")]
        m["covr"] = [MP4Cover(read(png), imageformat=MP4Cover.FORMAT_PNG),
                     MP4Cover(read(jpg), imageformat=MP4Cover.FORMAT_JPEG)]
        m.save()

    # FLAC and Ogg with repeated fields and two pictures.
    for ext, codec in (("flac", "flac"), ("ogg", "vorbis"), ("opus", "opus")):
        name = "tags." + ext
        mine = [e for e in edits if e != TAGS or ext in TAGGED]
        if not c.shape(name, name, "audio", ["repeated-fields", "covers"],
                       edits=mine + ([MERGE, MERGECOPY] if ext == "flac" else [])):
            continue
        png, jpg = pictures(c)
        c.ffmpeg(audio_in(rate=48000 if codec == "opus" else 44100) + AUDIO_CODECS[codec], name)
        f = mutagen.File(c.path(name))
        f["title"] = "Corpus title"
        f["artist"] = ["First artist", "Second artist"]
        f["comment"] = "Corpus comment"
        f["lyrics"] = "Words of the song"
        f["musicbrainz_trackid"] = "0f1e2d3c-0000-4000-8000-000000000003"
        f["replaygain_track_gain"] = "-2.50 dB"
        pics = [flac_picture(read(png), 3, "image/png"), flac_picture(read(jpg), 4, "image/jpeg")]
        if ext == "flac":
            for p in pics:
                f.add_picture(p)
        else:
            f["metadata_block_picture"] = [base64.b64encode(p.write()).decode() for p in pics]
        f.save()

    # AIFF and WAV with an ID3 chunk (artist and cover), WAV with LIST INFO too.
    for ext, codec in (("aiff", "pcm16be"), ("wav", "pcm16")):
        name = "id3chunk." + ext
        if not c.shape(name, name, "audio", ["id3-chunk", "covers"],
                       edits=[TRIM, CONVTRIM, CONVERT] + ([TAGS] if ext in TAGGED else [])):
            continue
        png, _ = pictures(c)
        c.ffmpeg(audio_in() + AUDIO_CODECS[codec] + ["-metadata", "title=Info title"], name)
        f = mutagen.File(c.path(name))
        f.add_tags()
        f.tags.add(id3.TIT2(encoding=3, text="Corpus title"))
        f.tags.add(id3.TPE1(encoding=3, text="Corpus artist"))
        f.tags.add(id3.COMM(encoding=3, lang="eng", desc="", text="Corpus comment"))
        f.tags.add(id3.APIC(encoding=3, mime="image/png", type=3, desc="Front", data=read(png)))
        f.save()

    # WMA with attributes and a picture.
    if c.shape("tags.wma", "tags.wma", "audio", ["attributes", "covers"], edits=edits):
        png, _ = pictures(c)
        c.ffmpeg(audio_in() + AUDIO_CODECS["wmav2"] + TAGS_FF, "tags.wma")
        f = mutagen.File(c.path("tags.wma"))
        f["WM/Lyrics"] = ["Words of the song"]
        f["WM/BeatsPerMinute"] = ["128"]
        f["MusicBrainz/Track Id"] = ["0f1e2d3c-0000-4000-8000-000000000004"]
        pic = read(png)
        f["WM/Picture"] = [mutagen.asf.ASFByteArrayAttribute(
            bytes([3]) + struct.pack("<I", len(pic)) + "image/png\0".encode("utf-16-le")
            + "Front\0".encode("utf-16-le") + pic)]
        f.save()

    # Covers of the video containers: attached pictures.
    if c.shape("cover.mp4", "cover.mp4", "av", ["cover", "tags"]):
        png, _ = pictures(c)
        c.ffmpeg(video_in() + audio_in() + ["-i", png, "-map", "0", "-map", "1", "-map", "2"]
                 + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"] + ["-c:v:1", "png", "-disposition:v:1", "attached_pic"]
                 + TAGS_FF, "cover.mp4")

    # A WAV written while recording: its sizes say 0xFFFFFFFF.
    if c.shape("streamed.wav", "streamed.wav", "audio", ["streamed-sizes"]):
        c.ffmpeg(audio_in() + AUDIO_CODECS["pcm16"] + ["-metadata", "title=Streamed"], "streamed.wav")
        data = bytearray(read(c.path("streamed.wav")))
        data[4:8] = b"\xff\xff\xff\xff"
        at = data.find(b"data")
        data[at + 4:at + 8] = b"\xff\xff\xff\xff"
        with open(c.path("streamed.wav"), "wb") as f:
            f.write(data)


GROUPS = [plain_shapes, offset_shapes, vfr_shapes, picture_shapes, track_shapes, chained_shapes, tag_shapes]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    only = None
    if len(sys.argv) > 3 and sys.argv[2] == "--only":
        only = set(sys.argv[3].split(","))
    os.makedirs(out, exist_ok=True)
    c = Corpus(out, only)
    for make in GROUPS:
        make(c)
    with open(c.path("manifest.json"), "w") as f:
        json.dump({"shapes": c.shapes}, f, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main()
