#!/usr/bin/python3
"""Makes the corpus of media shapes the edit tests run on, with ffmpeg and mutagen.

    make_corpus.py OUTDIR [--only NAME,NAME...] [--group NAME]

Every container and codec the format list offers, crossed with the shapes real files
have (start offsets, edit lists, variable frame rates with held pictures, alpha,
10-bit, two video tracks, chapters, attachments, chained Ogg, multi-language and
binary tag frames, freeform atoms, covers of every kind, streamed sizes), and the
shapes of picture and sound that edits must keep as they are seen or heard: display
aspect, field order, colour descriptions and HDR, MPEG streams, ID3v2.2, lying length
headers, cue points, bit depth, merges of parts of unequal streams. Each shape belongs to
one group; --group makes one group only, so that the suites of groups make their files
side by side. Writes OUTDIR/manifest.json: one entry per file with the edits that apply
to it.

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
SNAPSHOT = "snapshot"


class Corpus:
    def __init__(self, out, only=None, group=None):
        self.out = out
        self.only = only
        self.group = group
        self.current = None
        self.shapes = []

    def want(self, name):
        return (self.only is None or name in self.only) and (self.group is None or self.group == self.current)

    def path(self, name):
        return os.path.join(self.out, name)

    def ffmpeg(self, args, name):
        cmd = ["ffmpeg", "-v", "error", "-nostdin", "-y"] + args + [self.path(name)]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("ffmpeg failed for %s: %s" % (name, r.stderr))

    def shape(self, name, file, kind, features=(), trims=((1.1, 1.3),), edits=(TRIM, CONVTRIM, CONVERT),
              targets=(), merge_with=None, snapshots=(), carry=None, convtrims=None, fields=None, tones=None,
              reference=None, merge_into=(), floor=False, ffmpeg_wrong=(), ffmpeg=None, copy_into=(), convert_own=True):
        """Records a shape; true when it is wanted, and the caller then makes its file.

        targets: further containers a conversion goes to (by extension); merge_with: the
        file (or list of files) a merge joins after this one (else the file itself);
        snapshots: times a snapshot is taken at; carry: format tags (ffprobe's keys) every
        edit keeps; convtrims: the ranges of conversion trims (else the first of the trims);
        fields: tag fields every edit keeps under the result's own name for them ("lyrics",
        or a custom field's name) with their values; tones: the frequency each channel of the
        sound plays (by FFmpeg's channel names), for telling where each channel went;
        reference: the file the results are judged against, where the shape's own file is
        read as a player reads it (ffmpeg's copy of it); merge_into: the containers merges
        go to (else the shape's own); floor: every edit is judged beside the nearest ffmpeg
        command for the same ask too, ffmpeg_wrong naming what ffmpeg's result is not the
        measure of for this shape ("length", "sync", "streams", "tags", "sidedata", "rate",
        "track", "whole"), ffmpeg replacing an edit's command (by edit: a list of arguments
        with {in}, {out}, {start}, {length}, {list}); copy_into: further containers a copy
        trim goes to; convert_own: a conversion into the shape's own container too (else into
        the targets only)."""
        if not self.want(name):
            return False
        if snapshots and SNAPSHOT not in edits:
            edits = list(edits) + [SNAPSHOT]
        self.shapes.append({"name": name, "file": file, "kind": kind, "group": self.current,
                            "features": list(features), "trims": [list(t) for t in trims], "edits": list(edits),
                            "targets": list(targets), "merge_with": merge_with, "snapshots": list(snapshots),
                            "carry": carry or {}, "fields": fields or {}, "tones": tones or {},
                            "convtrims": [list(t) for t in (convtrims if convtrims is not None else trims[:1])],
                            "reference": reference, "merge_into": list(merge_into), "floor": floor,
                            "ffmpeg_wrong": list(ffmpeg_wrong), "ffmpeg": ffmpeg or {}, "copy_into": list(copy_into),
                            "convert_own": convert_own})
        return True


def video_in(size=SIZE, rate=RATE, seconds=SECONDS, pix=None):
    src = "testsrc2=size=%s:rate=%s" % (size, rate)
    if pix:
        src += ",format=" + pix
    return ["-f", "lavfi", "-t", str(seconds), "-i", src]


def audio_in(rate=44100, seconds=SECONDS, channels=2, layout=None):
    expr = "|".join([CHIRP] * channels)
    return ["-f", "lavfi", "-t", str(seconds), "-i", "aevalsrc=%s:s=%d" % (expr, rate) + (":c=" + layout if layout else "")]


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


ISO_MKV = ("mp4", "mov", "3gp", "mkv", "webm")


def container_shapes(c, iso_mkv):
    # Each pair is copied (its codec's packets in its container) and converted from the
    # middle to the end; the first pair of each container also converts whole, merges
    # encoded and takes a snapshot between key pictures (its container's index or packets);
    # a copy merge joins each pair's own packets. MP4's and Matroska's families make one
    # group, the other containers another.
    seen = set()
    for ext, v, a, rate, extra, size in AV_PAIRS:
        if (ext in ISO_MKV) != iso_mkv:
            continue
        name = "%s.%s.%s" % (ext, v, a)
        file = name + "." + ext
        first = ext not in seen
        seen.add(ext)
        edits = [TRIM, CONVTRIM] + ([CONVERT] if first else [])
        if ext in ("mp4", "mkv", "webm", "ts", "mov"):
            edits += ([MERGE] if first else []) + [MERGECOPY]
        features = ["tags"] + (["chapters"] if ext in ("mkv", "mp4", "mov") else [])
        if c.shape(name, file, "av", features, edits=edits, snapshots=[1.4] if first else [],
                   convtrims=[(1.1, 1.3)] if first else [(1.1, 0)]):
            args = video_in(size=size) + audio_in(rate=rate)
            if ext in ("mkv", "mp4", "mov"):
                args += ["-i", chapters_file(c), "-map", "0", "-map", "1", "-map_chapters", "2"]
            args += VIDEO_CODECS[v] + AUDIO_CODECS[a] + extra + TAGS_FF
            if ext == "mpg" and v == "mpeg2":
                args += ["-s", "720x576", "-r", "25"]
            c.ffmpeg(args, file)

    if iso_mkv:
        return
    # Formats with one way of being written each: DV at its standard size, GIF without sound.
    if c.shape("dv.dvvideo.pcm16", "dv.dvvideo.pcm16.dv", "av", trims=[(0.3, 0.6)]):
        c.ffmpeg(video_in(size="720x576", seconds=1.2) + audio_in(rate=48000, seconds=1.2)
                 + ["-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"], "dv.dvvideo.pcm16.dv")
    if c.shape("gif.gif", "gif.gif.gif", "video", trims=[(0.5, 1.0)]):
        c.ffmpeg(video_in(size="160x90", rate=10, seconds=2) + ["-c:v", "gif"], "gif.gif.gif")


def sound_shapes(c):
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
    if c.shape("rotated.mp4", "rotated.mp4", "av", ["rotation", "details"]):
        c.ffmpeg(video_in() + audio_in() + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"], "rotated.mp4")
        turn_mp4(c.path("rotated.mp4"), 90)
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


# ---- how a picture looks: display aspect, field order, colour ----

ALL_EDITS = [TRIM, CONVTRIM, CONVERT, MERGE, MERGECOPY]


def aspect_shapes(c):
    # Anamorphic pictures: H.264 stored 360x288 with pixels 16:15 wide (4:3 on screen), and
    # DVD MPEG-2 at 16:9 in MPG (VOB) and TS.
    for ext in ("mp4", "mkv"):
        name = "sar.h264." + ext
        if c.shape(name, name, "av", ["anamorphic"], edits=ALL_EDITS, snapshots=[1.4]):
            c.ffmpeg(video_in(size="360x288") + audio_in(rate=48000) + ["-vf", "setsar=16/15"]
                     + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"], name)
    for ext, audio, muxer in (("mpg", "ac3", "vob"), ("ts", "mp2", "mpegts")):
        name = "wide.mpeg2." + ext
        if c.shape(name, name, "av", ["anamorphic"], trims=[(1.1, 1.3), (1.3, 1.5)], edits=ALL_EDITS,
                   snapshots=[1.4]):
            c.ffmpeg(video_in(size="352x288") + audio_in(rate=48000) + VIDEO_CODECS["mpeg2"] + ["-bf", "2", "-aspect", "16:9"]
                     + AUDIO_CODECS[audio] + ["-f", muxer], name)


def field_order_shapes(c):
    # Interlaced pictures, top and bottom field first: H.264 coded as fields, MPEG-2 of DVDs.
    # ffmpeg hands x264 each picture's field order (-top; bottom first when not given), which
    # overrides tff=1 from the lookahead's end on: without it the file turns bottom first.
    for order, ext in (("tff", "mp4"), ("bff", "mkv")):
        name = "%s.h264.%s" % (order, ext)
        if c.shape(name, name, "av", ["interlaced"], edits=ALL_EDITS, snapshots=[1.4]):
            c.ffmpeg(video_in() + audio_in() + VIDEO_CODECS["h264"]
                     + ["-flags", "+ildct+ilme", "-x264-params", order + "=1", "-top", "1" if order == "tff" else "0",
                        "-field_order", "tt" if order == "tff" else "bb"] + AUDIO_CODECS["aac"], name)
    for order, ext, audio, muxer in (("tff", "mpg", "ac3", "vob"), ("bff", "ts", "mp2", "mpegts")):
        name = "%s.mpeg2.%s" % (order, ext)
        if c.shape(name, name, "av", ["interlaced"], trims=[(1.1, 1.3), (1.3, 1.5)], edits=ALL_EDITS,
                   snapshots=[1.4]):
            c.ffmpeg(video_in(size="352x288") + audio_in(rate=48000) + VIDEO_CODECS["mpeg2"]
                     + ["-flags", "+ildct+ilme", "-top", "1" if order == "tff" else "0", "-bf", "2"]
                     + AUDIO_CODECS[audio] + ["-f", muxer], name)


# testsrc2 as BT.709 pictures put into BT.2020 with the PQ curve, SDR white at 100 nits: an
# HDR10 file that looks like the SDR original once tone-mapped.
HDR_FILTER = ("format=yuv420p,setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,"
              "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=smpte2084:m=bt2020nc:r=tv,"
              "format=yuv420p10le")
HDR_X265 = ("log-level=error:keyint=25:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:hdr10=1:"
            "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):max-cll=1000,400")


def colour_shapes(c):
    # HDR10: HEVC 10-bit, BT.2020 primaries and matrix, the PQ curve, mastering display.
    for ext in ("mp4", "mkv"):
        name = "hdr10.hevc." + ext
        if c.shape(name, name, "av", ["hdr", "colour"], edits=ALL_EDITS, snapshots=[1.4]):
            c.ffmpeg(video_in() + audio_in() + ["-vf", HDR_FILTER, "-c:v", "libx265", "-preset", "ultrafast",
                                                "-x265-params", HDR_X265, "-pix_fmt", "yuv420p10le"]
                     + (["-tag:v", "hvc1"] if ext == "mp4" else []) + AUDIO_CODECS["aac"], name)
    # SD pictures in BT.601, and full-range pictures, each told by their tags.
    if c.shape("bt601.h264.mp4", "bt601.h264.mp4", "av", ["colour"], edits=ALL_EDITS, snapshots=[1.4]):
        c.ffmpeg(video_in() + audio_in() + ["-vf", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p"]
                 + VIDEO_CODECS["h264"] + ["-colorspace", "smpte170m", "-color_primaries", "smpte170m",
                                           "-color_trc", "smpte170m"] + AUDIO_CODECS["aac"], "bt601.h264.mp4")
    if c.shape("full.h264.mkv", "full.h264.mkv", "av", ["colour"], edits=ALL_EDITS, snapshots=[1.4]):
        c.ffmpeg(video_in() + audio_in() + ["-vf", "scale=out_color_matrix=bt709:out_range=pc,format=yuv420p"]
                 + VIDEO_CODECS["h264"] + ["-color_range", "pc", "-colorspace", "bt709", "-color_primaries",
                                           "bt709", "-color_trc", "bt709"] + AUDIO_CODECS["aac"], "full.h264.mkv")


# ---- what sound files carry: ID3v2.2, lying length headers, cue points, bit depth ----

def id3v22_tag(frames):
    """An ID3v2.2 tag (three-letter frames, three-byte sizes) of (id, body) pairs."""
    body = b"".join(fid.encode() + struct.pack(">I", len(data))[1:] + data for fid, data in frames)
    size = len(body)
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x02\x00\x00" + syncsafe + body


def v22_text(text, utf16=False):
    return b"\x01" + text.encode("utf-16") + b"\0\0" if utf16 else b"\x00" + text.encode("latin-1")


def id3v22_shapes(c):
    # An MP3 tagged by an old ripper: ID3v2.2 with user text (TXX), comments in two languages,
    # lyrics and a picture with an empty description (PIC).
    if not c.shape("v22.mp3", "v22.mp3", "audio", ["id3v2.2"], edits=[TRIM, CONVTRIM, CONVERT, TAGS]):
        return
    png, jpg = pictures(c)
    c.ffmpeg(audio_in() + AUDIO_CODECS["mp3"] + ["-write_id3v2", "0"], "plain22.mp3")
    frames = [
        ("TT2", v22_text("Corpus title")),
        ("TP1", v22_text("Corpus artist", utf16=True)),
        ("TAL", v22_text("Corpus album")),
        ("TYE", v22_text("2003")),
        ("TCO", v22_text("(17)Rock")),
        ("TRK", v22_text("3/12")),
        ("COM", b"\x00eng" + b"\0" + "An English comment".encode("latin-1")),
        ("COM", b"\x01deu" + "".encode("utf-16") + b"\0\0" + "Ein Kommentar".encode("utf-16") + b"\0\0"),
        ("TXX", b"\x00MusicBrainz Album Id\x005a6b7c8d-0000-4000-8000-000000000022"),
        ("TXX", b"\x00Mood\x00Calm"),
        ("ULT", b"\x00eng" + b"\0" + b"Words of the song"),
        ("PIC", b"\x00PNG\x03\x00" + read(png)),
        ("PIC", b"\x00JPG\x04Back\x00" + read(jpg)),
    ]
    with open(c.path("v22.mp3"), "wb") as f:
        f.write(id3v22_tag(frames) + read(c.path("plain22.mp3")))
    os.unlink(c.path("plain22.mp3"))


def lying_shapes(c):
    # A VBR MP3 of 3 s whose Xing header, or a VBRI header in its place, counts 6 hours of
    # frames: lengths come from what the file holds, and a range past it is refused.
    frames = 6 * 3600 * 44100 // 1152
    for kind in ("xing", "vbri"):
        name = "%s-lies.mp3" % kind
        if not c.shape(name, name, "audio", ["lying-header"], trims=[(1.1, 1.3), (2.0, 3.0)],
                       edits=[TRIM, CONVTRIM, CONVERT]):
            continue
        c.ffmpeg(audio_in() + ["-c:a", "libmp3lame", "-q:a", "4", "-write_id3v2", "0"], name)
        data = bytearray(read(c.path(name)))
        at = data.find(b"Xing")
        if at < 0:
            raise RuntimeError("no Xing header in " + name)
        if kind == "xing":
            flags = struct.unpack(">I", data[at + 4:at + 8])[0]
            if not flags & 1:
                raise RuntimeError("the Xing header counts no frames")
            data[at + 8:at + 12] = struct.pack(">I", frames)
        else:
            # VBRI: version, delay, quality, bytes, frames, then an empty table.
            vbri = b"VBRI" + struct.pack(">HHHIIHHHH", 1, 576, 75, len(data) * 1000, frames, 0, 1, 2, 0)
            data[at:at + 120] = vbri + bytes(120 - len(vbri))
        with open(c.path(name), "wb") as f:
            f.write(data)


def flac_id3_shapes(c):
    # A FLAC a tagger put an ID3v2 tag in front of: the FLAC's own fields hold what the ID3
    # tag lacks, and every edit carries both.
    if not c.shape("id3front.flac", "id3front.flac", "audio", ["id3-in-front"], edits=[TRIM, CONVTRIM, CONVERT],
                   targets=["mp3", "m4a"], carry={"artist": "Flac artist", "album": "Flac album"}):
        return
    c.ffmpeg(audio_in() + AUDIO_CODECS["flac"] + ["-sample_fmt", "s16"], "id3front.flac")
    f = FLAC(c.path("id3front.flac"))
    f["title"] = "Flac title"
    f["artist"] = "Flac artist"
    f["album"] = "Flac album"
    f.save()
    t = id3.ID3()
    t.add(id3.TIT2(encoding=3, text="Id3 title"))
    t.save(c.path("front.id3"), v2_version=3)
    data = read(c.path("front.id3")) + read(c.path("id3front.flac"))
    os.unlink(c.path("front.id3"))
    with open(c.path("id3front.flac"), "wb") as out:
        out.write(data)


def cue_shapes(c):
    # FLAC with a CUESHEET (tracks at 0, 1 and 2 s) and WAV with a `cue ` chunk and its LIST
    # adtl labels (0.5, 1, 2 and 2.8 s): copies keep the points in range, moved to the start.
    if c.shape("cues.flac", "cues.flac", "audio", ["cue-points"], trims=[(0.5, 2.0), (1.1, 1.3)],
               edits=[TRIM, CONVTRIM, CONVERT, TAGS]):
        c.ffmpeg(audio_in() + AUDIO_CODECS["flac"] + ["-sample_fmt", "s16", "-metadata", "title=Cued"], "cues.flac")
        f = FLAC(c.path("cues.flac"))
        sheet = mutagen.flac.CueSheet(None)
        sheet.media_catalog_number, sheet.lead_in_samples, sheet.compact_disc = b"", 0, False
        sheet.tracks = []
        for number, at in ((1, 0), (2, 44100), (3, 88200), (255, 3 * 44100)):
            track = mutagen.flac.CueSheetTrack(number, at, b"", 0, False)
            if number != 255:
                track.indexes.append(mutagen.flac.CueSheetTrackIndex(1, 0))
            sheet.tracks.append(track)
        f.metadata_blocks.append(sheet)
        f.save()
    if c.shape("cues.wav", "cues.wav", "audio", ["cue-points"], trims=[(0.8, 1.5), (1.1, 1.3)],
               edits=[TRIM, CONVTRIM, CONVERT, TAGS]):
        c.ffmpeg(audio_in() + AUDIO_CODECS["pcm16"] + ["-metadata", "title=Cued"], "cues.wav")
        points = [(1, 0.5, "Intro"), (2, 1.0, "Verse"), (3, 2.0, "Chorus"), (4, 2.8, "End")]
        cue = struct.pack("<I", len(points)) + b"".join(
            struct.pack("<II4sIII", n, int(t * 44100), b"data", 0, 0, int(t * 44100)) for n, t, _ in points)
        labels = b""
        for n, _, text in points:
            body = struct.pack("<I", n) + text.encode() + b"\0"
            labels += b"labl" + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")
        adtl = b"adtl" + labels
        data = bytearray(read(c.path("cues.wav")))
        data += b"cue " + struct.pack("<I", len(cue)) + cue + b"LIST" + struct.pack("<I", len(adtl)) + adtl
        data[4:8] = struct.pack("<I", len(data) - 8)
        with open(c.path("cues.wav"), "wb") as f:
            f.write(data)


def bit_depth_shapes(c):
    # Lossless sound deeper than 16 bits, converted into other lossless containers.
    if c.shape("s24.flac", "s24.flac", "audio", ["24-bit"], edits=[TRIM, CONVTRIM, CONVERT], targets=["wav"]):
        c.ffmpeg(audio_in(rate=48000) + ["-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"],
                 "s24.flac")
    for codec, targets in (("pcm24", ["flac", "aiff"]), ("pcmf32", ["flac"])):
        name = "%s.wav" % codec
        if c.shape(name, name, "audio", ["deep"], edits=[CONVTRIM, CONVERT], targets=targets):
            c.ffmpeg(audio_in(rate=48000) + AUDIO_CODECS[codec], name)


# ---- merges of parts whose streams differ in length ----

OTHER_VIDEO = "testsrc=size=%s:rate=%d" % (SIZE, RATE)
OTHER_CHIRP = "sin(2*PI*(900*t-120*t*t))"


def merge_clock_shapes(c):
    # A: picture 1 s, sound 3 s; B: 3 s of both, other pictures and sound. B follows A where
    # A's sound ends, its picture and sound together.
    for ext in ("mp4", "mkv"):
        name, other = "short-picture." + ext, "other." + ext
        if not c.shape(name, name, "av", ["sound-outlasts-picture"], edits=[MERGE, MERGECOPY], merge_with=other):
            continue
        c.ffmpeg(video_in(seconds=1) + audio_in(seconds=3) + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"], name)
        c.ffmpeg(["-f", "lavfi", "-t", "3", "-i", OTHER_VIDEO, "-f", "lavfi", "-t", "3", "-i",
                  "aevalsrc=%s|%s:s=44100" % (OTHER_CHIRP, OTHER_CHIRP)] + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"],
                 other)


# ---- what else real files carry ----

def turn_mp4(path, degrees):
    """Sets the first track's display matrix to turn its pictures (this FFmpeg writes none
    from a rotate tag)."""
    data = bytearray(read(path))
    at = data.find(b"tkhd")
    if at < 0 or data[at + 4] != 0:
        raise RuntimeError("no version 0 tkhd in " + path)
    one, w = 0x10000, 0x40000000
    cos, sin = {0: (1, 0), 90: (0, 1), 180: (-1, 0), 270: (0, -1)}[degrees]
    matrix = [cos * one, sin * one, 0, -sin * one, cos * one, 0, 0, 0, w]
    data[at + 44:at + 80] = struct.pack(">9i", *matrix)
    with open(path, "wb") as f:
        f.write(data)


def detail_shapes(c):
    # Stream languages, titles and dispositions (the second sound track not the default), a
    # quad layout, a picture turned by its display matrix (MP4): copies keep them, conversions
    # keep the first tracks'.
    for ext in ("mkv", "mp4"):
        name = "details." + ext
        if not c.shape(name, name, "av", ["languages", "dispositions", "layout", "rotation"],
                       edits=[TRIM, CONVTRIM, CONVERT]):
            continue
        args = video_in() + audio_in(rate=48000, channels=4, layout="quad") + audio_in(rate=48000, channels=1)
        args += ["-map", "0", "-map", "1", "-map", "2"] + VIDEO_CODECS["h264"] + AUDIO_CODECS["aac"]
        args += ["-metadata:s:a:0", "language=fra", "-metadata:s:a:0",
                 "title=Principal", "-metadata:s:a:1", "language=eng", "-metadata:s:a:1", "title=Commentary",
                 "-metadata:s:v:0", "language=fra", "-disposition:a:0", "default", "-disposition:a:1", "0"]
        c.ffmpeg(args, name)
        if ext == "mp4":
            turn_mp4(c.path(name), 270)


# ---- fields each kind of tag names its own way, and channels on their speakers ----

NAMED_FIELDS = {"lyrics": "Words of the song", "comment": "A comment", "CUSTOMFIELD": "keep me"}


def field_name_shapes(c):
    # The lyrics, the comment and a field of the user's own, as each kind of tag keeps them (a
    # FLAC's LYRICS, COMMENT and field, an MP3's USLT and COMM frames in English and a TXXX
    # frame, an M4A's ©lyr, ©cmt and freeform atom, a WMA's WM/Lyrics, Description and
    # attribute), converted into the containers with a place for them: each arrives under the
    # result's own name for it. The WMA's sound is
    # MP3: FFmpeg's WMA decoder gives its first sound two packets late on the file's clock,
    # where a conversion keeps it and the judge's decode (which runs the samples together)
    # does not.
    lyrics, comment, custom = NAMED_FIELDS["lyrics"], NAMED_FIELDS["comment"], NAMED_FIELDS["CUSTOMFIELD"]
    shapes = (("custom.flac", "flac", [], ["m4a", "mov", "mp3", "ogg", "wma", "mka", "aac", "aiff"]),
              ("lyrics.mp3", "mp3", ["-write_id3v2", "0"], ["m4a", "mov", "flac", "opus", "wma", "mka"]),
              ("custom.m4a", "aac", [], ["mp3", "flac", "wma"]),
              ("lyrics.wma", "mp3", ["-f", "asf"], ["m4a", "mp3", "flac"]))
    for name, codec, extra, targets in shapes:
        if not c.shape(name, name, "audio", ["lyrics", "custom-field"], edits=[CONVERT], targets=targets,
                       fields=NAMED_FIELDS):
            continue
        c.ffmpeg(audio_in(seconds=2) + AUDIO_CODECS[codec] + extra, name)
        f = mutagen.File(c.path(name))
        if name.endswith(".flac"):
            f["TITLE"], f["LYRICS"], f["COMMENT"], f["CUSTOMFIELD"] = "Corpus title", lyrics, comment, custom
        elif name.endswith(".mp3"):
            if f.tags is None:
                f.add_tags()
            f.tags.add(id3.TIT2(encoding=3, text="Corpus title"))
            f.tags.add(id3.USLT(encoding=3, lang="eng", desc="", text=lyrics))
            f.tags.add(id3.COMM(encoding=3, lang="eng", desc="", text=comment))
            f.tags.add(id3.TXXX(encoding=3, desc="CUSTOMFIELD", text=custom))
        elif name.endswith(".m4a"):
            f["\xa9nam"], f["\xa9lyr"], f["\xa9cmt"] = ["Corpus title"], [lyrics], [comment]
            f["----:com.apple.iTunes:CUSTOMFIELD"] = [MP4FreeForm(custom.encode())]
        else:
            f["Title"], f["WM/Lyrics"], f["Description"], f["CUSTOMFIELD"] = ["Corpus title"], [lyrics], [comment], [custom]
        f.save()


# A tone of its own in each channel, none a multiple of another's (so that their sum never
# repeats within a second), under a slow swell that tells one instant from another.
TONES = {"FL": 431, "FR": 617, "FC": 853, "LFE": 47, "BL": 1093, "BR": 1327, "SL": 1093, "SR": 1327,
         "FLC": 1571, "FRC": 1789}
LAYOUTS = {"5.1(side)": "FL FR FC LFE SL SR", "5.1": "FL FR FC LFE BL BR", "7.1(wide)": "FL FR FC LFE BL BR FLC FRC",
           "3.1": "FL FR FC LFE"}


def speaker_shapes(c):
    # 5.1 with side speakers as AC-3 and E-AC-3 decode it, 7.1 with front centre pairs, 5.1
    # and 3.1 in WAV, converted into formats whose encoders take some layouts only (AAC,
    # Vorbis, Opus, WMA and MP3 mix down): each channel plays from its own speaker, or one
    # beside it where the result has none of its own.
    shapes = (("side51.ac3", "5.1(side)", ["-c:a", "ac3", "-b:a", "384k"], ["m4a", "ogg", "opus", "wma", "mp3", "mka"]),
              ("side51.eac3", "5.1(side)", ["-c:a", "eac3", "-b:a", "384k"], ["m4a"]),
              ("wide71.wav", "7.1(wide)", AUDIO_CODECS["pcm16"], ["m4a", "ogg", "flac"]),
              ("back51.wav", "5.1", AUDIO_CODECS["pcm16"], ["m4a"]),
              ("three1.wav", "3.1", AUDIO_CODECS["pcm16"], ["m4a", "ogg"]))
    for name, layout, codec, targets in shapes:
        tones = {ch: TONES[ch] for ch in LAYOUTS[layout].split()}
        if not c.shape(name, name, "audio", ["speakers"], edits=[CONVERT], targets=targets, tones=tones):
            continue
        expr = "|".join("(0.6+0.3*sin(2*PI*1.3*t))*sin(2*PI*%d*t)" % tones[ch] for ch in LAYOUTS[layout].split())
        c.ffmpeg(["-f", "lavfi", "-t", "2", "-i", "aevalsrc=%s:s=48000:c=%s" % (expr, layout)] + codec, name)


def rate_shapes(c):
    # Sound at 22.05 kHz (MP2 takes it only at MPEG-2's lower bit rates) and at 96 kHz (above
    # what WMA, MP3, AC-3 and Opus take), converted into every sound format: each result keeps
    # the rate where its encoder takes it, else the nearest one it does.
    for name, rate, codec, targets in (
            ("low.wav", 22050, AUDIO_CODECS["pcm16"], ["mp2", "ts", "mpg", "wma", "ac3", "m4a", "mp3", "ogg", "opus"]),
            ("high.flac", 96000, ["-c:a", "flac", "-sample_fmt", "s32"], ["wma", "mp3", "ac3", "m4a", "ogg", "opus", "mp2"])):
        if c.shape(name, name, "audio", ["sample-rate"], edits=[CONVERT], targets=targets):
            c.ffmpeg(audio_in(rate=rate, seconds=2) + codec, name)


def frame_rate_shapes(c):
    # Pictures at 15 fps, as screen recordings often are (MPEG-1 writes only its standard's
    # rates, 23.976 fps and up), converted into every container: each result keeps the rate
    # where its encoder takes it, else the nearest one it does.
    if c.shape("rate15.mp4", "rate15.mp4", "av", ["frame-rate"], edits=[CONVERT, CONVTRIM],
               targets=["mpg", "avi", "wmv", "flv", "ts", "ogv", "webm", "mkv", "mov"]):
        c.ffmpeg(video_in(rate=15) + audio_in() + ["-c:v", "libx264", "-preset", "veryfast", "-g", "15", "-pix_fmt",
                                                   "yuv420p"] + AUDIO_CODECS["aac"], "rate15.mp4")


# Each group's shapes, by the group's name.
GROUPS = {
    "isomkv": [lambda c: container_shapes(c, True)],
    "othercontainers": [lambda c: container_shapes(c, False)],
    "sound": [sound_shapes],
    "shapes": [offset_shapes, vfr_shapes, picture_shapes, track_shapes, chained_shapes],
    "tags": [tag_shapes],
    "aspect": [aspect_shapes],
    "fieldorder": [field_order_shapes],
    "colour": [colour_shapes],
    "id3v22": [id3v22_shapes],
    "lying": [lying_shapes],
    "flacid3": [flac_id3_shapes],
    "mergeclock": [merge_clock_shapes],
    "cues": [cue_shapes],
    "bitdepth": [bit_depth_shapes],
    "details": [detail_shapes],
    "fieldnames": [field_name_shapes],
    "speakers": [speaker_shapes],
    "rates": [rate_shapes, frame_rate_shapes],
}


# ---- clocks that go back, merges of unlike parts, late and slow pictures, BDAV, timecodes, odd sizes ----

def av_args(seconds=SECONDS, size=SIZE, rate=RATE, video="testsrc2", chirp=CHIRP, audio_rate=44100, vf=None, audio="aac"):
    """testsrc2 (or another picture source) and a chirp, as H.264 and AAC (or the sound codec given)."""
    args = ["-f", "lavfi", "-t", str(seconds), "-i", "%s=size=%s:rate=%s" % (video, size, rate),
            "-f", "lavfi", "-t", str(seconds), "-i", "aevalsrc=%s:s=%d" % (chirp, audio_rate)]
    if vf:
        args += ["-vf", vf]
    return args + VIDEO_CODECS["h264"] + AUDIO_CODECS[audio]


def ts_clock_shapes(c):
    # Two parts of 2.4 s joined with cat, the first written with its clock at 20 s (a recorder
    # restarted, a joined capture): the clock goes back where the second begins. Judged
    # against ffmpeg's copy of it, which reads on as players do. MP2 sound of whole frames
    # that start and end with the pictures, so that every way of joining the parts agrees.
    if not c.shape("joined.ts", "joined.ts", "av", ["clock-goes-back"], trims=[(1.5, 1.5), (3.0, 1.0)],
                   edits=[TRIM, CONVTRIM, CONVERT], targets=["mp4"], snapshots=[1.0, 3.5], reference="joined.ref.ts"):
        return
    c.ffmpeg(av_args(seconds=2.4, audio_rate=48000, audio="mp2") + ["-output_ts_offset", "20"], "part1.ts")
    # The second part's pictures go on from the first's, so that both are coded alike.
    c.ffmpeg(["-f", "lavfi", "-t", "2.4", "-i", "testsrc2=size=%s:rate=%d,trim=start=3,setpts=PTS-STARTPTS" % (SIZE, RATE),
              "-f", "lavfi", "-t", "2.4", "-i", "aevalsrc=%s:s=48000" % OTHER_CHIRP] + VIDEO_CODECS["h264"] + AUDIO_CODECS["mp2"],
             "part2.ts")
    with open(c.path("joined.ts"), "wb") as out:
        for part in ("part1.ts", "part2.ts"):
            out.write(read(c.path(part)))
            os.unlink(c.path(part))
    c.ffmpeg(["-i", c.path("joined.ts"), "-map", "0", "-c", "copy"], "joined.ref.ts")


def merge_part_shapes(c):
    # Merges of parts that lack a stream the others have: sound first (into MP4 and
    # Matroska, of two parts and of three), pictures first. The missing pictures are black,
    # the missing sound silent; a copy merge of such parts is refused.
    shapes = [("soundfirst.m4a", "soundonly.m4a", "audio", ["pictures.mp4"], ["mp4", "mkv"]),
              ("soundfirst3.m4a", "soundonly.m4a", "audio", ["pictures.mp4", "soundonly.m4a"], ["mp4"]),
              ("picturesfirst.mp4", "pictures.mp4", "av", ["soundonly.m4a"], ["mkv"])]
    wanted = [c.shape(name, file, kind, ["missing-stream"], edits=[MERGE, MERGECOPY], merge_with=parts, merge_into=into)
              for name, file, kind, parts, into in shapes]
    if any(wanted):
        c.ffmpeg(av_args(seconds=2, video="testsrc", chirp=OTHER_CHIRP), "pictures.mp4")
        c.ffmpeg(["-f", "lavfi", "-t", "2", "-i", "aevalsrc=%s:s=44100" % CHIRP] + AUDIO_CODECS["aac"], "soundonly.m4a")


def late_picture_shapes(c):
    # A picture that starts late (0.48 s) beside sound from 0: trims that start before it keep
    # the sound from their start, the picture in its place.
    for ext in ("mov", "mp4", "mkv"):
        name = "late." + ext
        if c.shape(name, name, "av", ["late-picture"], trims=[(0.2, 1.0), (1.0, 1.0)], convtrims=[(0.2, 1.0)]):
            c.ffmpeg(av_args(seconds=4, audio_rate=48000, vf="setpts=PTS+0.5/TB"), name)


def low_rate_shapes(c):
    # A slide show: one picture a second, each a key picture; ranges that start between them.
    if c.shape("slides.mp4", "slides.mp4", "av", ["low-rate"], trims=[(1.5, 3.0)], convtrims=[(1.5, 3.0), (0.3, 2.0)],
               snapshots=[2.5]):
        c.ffmpeg(["-f", "lavfi", "-t", "5", "-i", "testsrc2=size=%s:rate=1" % SIZE, "-f", "lavfi", "-t", "5", "-i",
                  "aevalsrc=%s:s=44100" % CHIRP, "-c:v", "libx264", "-preset", "veryfast", "-g", "1", "-pix_fmt",
                  "yuv420p"] + AUDIO_CODECS["aac"], "slides.mp4")


def bdav_shapes(c):
    # Blu-ray and AVCHD transport streams: 192-byte packets, each with its arrival time.
    if c.shape("bdav.m2ts", "bdav.m2ts", "av", ["bdav"], edits=[TRIM, CONVTRIM, CONVERT, MERGE, MERGECOPY]):
        c.ffmpeg(av_args() + ["-mpegts_m2ts_mode", "1"], "bdav.m2ts")


def timecode_shapes(c):
    # The start timecode of an NTSC camera file: drop-frame at 29.97 pictures a second.
    if c.shape("dropframe.mov", "dropframe.mov", "av", ["timecode"], trims=[(1.0, 1.0), (0.5, 1.5)]):
        c.ffmpeg(av_args(rate="30000/1001") + ["-g", "30", "-timecode", "01:00:00;00"], "dropframe.mov")


def odd_size_shapes(c):
    # Odd sides (853 x 481, square pixels) and a single pixel, where the codec takes them
    # (H.264 at 4:4:4): every edit and snapshot keeps the size, or says what it was made.
    odd = ["-c:v", "libx264", "-preset", "veryfast", "-g", str(RATE), "-pix_fmt", "yuv444p"] + AUDIO_CODECS["aac"]
    for ext in ("mp4", "mkv"):
        name = "odd.h264." + ext
        if c.shape(name, name, "av", ["odd-size"], trims=[(1.1, 1.3)], targets=["webm"], snapshots=[1.4]):
            c.ffmpeg(video_in() + audio_in() + ["-vf", "scale=853:481,setsar=1"] + odd, name)
    # One pixel whose colour turns round the hues (48 degrees a picture), so that pictures
    # near each other tell apart.
    if c.shape("pixel.h264.mp4", "pixel.h264.mp4", "av", ["odd-size"], trims=[(1.1, 1.3)], targets=["webm"],
               snapshots=[1.4]):
        c.ffmpeg(["-f", "lavfi", "-t", str(SECONDS), "-i", "color=c=red:s=16x16:r=%d,hue=h=%d*t" % (RATE, 48 * RATE)]
                 + audio_in() + ["-vf", "scale=1:1,setsar=1"] + odd, "pixel.h264.mp4")


GROUPS.update({
    "tsclock": [ts_clock_shapes],
    "mergeparts": [merge_part_shapes],
    "latepicture": [late_picture_shapes],
    "lowrate": [low_rate_shapes],
    "bdav": [bdav_shapes],
    "timecodes": [timecode_shapes],
    "oddsizes": [odd_size_shapes],
})


# ---- the floor's timing and damage: pictures a second, damage, clocks ----
#
# Floor shapes (cross(), floor_args() and the judge beside ffmpeg are the floor's, below)
# whose pictures and sound must stay together in time: snapshots between pictures at low
# and high rates, files damaged as real ones are (junk between MP3 frames, a span of zeros,
# a last fragment cut off) and transport streams whose clock jumps. A damaged file is judged
# against the file before the damage (its `reference`): a decode of the damaged one runs the
# sound on over what it lost.

def timing_args(ext, seconds, fps=RATE, size=SIZE, start=0, chirp=CHIRP, rate=None, audio=None, bitrate=None):
    """floor_args' inputs and codecs, the pictures from `start` s of testsrc2 on."""
    _, v, a, r = FLOOR_CODECS[ext]
    r, a = rate or r, audio or a
    codec = list(VIDEO_CODECS[v])
    codec[codec.index("-g") + 1] = str(fps)
    sound = list(AUDIO_CODECS[a])
    if bitrate:
        sound[sound.index("-b:a") + 1] = bitrate
    return (["-f", "lavfi", "-t", str(seconds), "-i",
             "testsrc2=size=%s:rate=%s,trim=start=%g,setpts=PTS-STARTPTS" % (size, fps, start),
             "-f", "lavfi", "-t", str(seconds), "-i", "aevalsrc=%s|%s:s=%d" % (chirp, chirp, r)] + codec + sound)


def reference_name(name):
    stem, ext = name.rsplit(".", 1)
    return "%s.ref.%s" % (stem, ext)


def floor_frame_rates(c):
    # Two pictures a second and thirty: a snapshot between two pictures is the one on screen
    # then, the last one at or before its time. At the corpus's size: a snapshot of a smaller
    # picture, scaled down to be compared, strays further from the decode scaled down.
    def made_at(fps):
        return lambda c, name, ext: c.ffmpeg(floor_args(ext, fps=fps, size=SIZE), name)
    cross(c, "fps2", ["mp4", "mkv"], made_at(2), edits=[], snapshots=[1.3, 1.45, 1.8])
    cross(c, "fps30", ["ts", "mkv", "webm", "mov"], made_at(30), edits=[], snapshots=[0.66, 1.02])


def mp3_frames(data):
    """The offsets and sizes of an MPEG-1 Layer III file's frames, after its ID3v2 tag."""
    at = 0
    if data[:3] == b"ID3":
        at = 10 + (data[6] << 21 | data[7] << 14 | data[8] << 7 | data[9])
    rates = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
    frames = []
    while at + 4 <= len(data) and data[at] == 0xFF and (data[at + 1] & 0xE0) == 0xE0:
        size = 144 * rates[data[at + 2] >> 4] * 1000 // [44100, 48000, 32000][(data[at + 2] >> 2) & 3] + ((data[at + 2] >> 1) & 1)
        frames.append((at, size))
        at += size
    return frames


def mdat_span(data):
    """Where the first mdat box's payload begins and ends."""
    at = 0
    while at + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"mdat":
            return at + 8, at + size
        at += max(size, 8)
    raise RuntimeError("no mdat")


def floor_damage(c):
    # Junk after every 30th frame of an MP3 (300 bytes, no sync in them): its header still
    # counts the frames, the decoder refuses the one after each junk, the demuxer's times
    # go on past it. Converted and merged with the whole file, the result holds the 4 s.
    def junk(c, name, ext):
        ref = reference_name(name)
        c.ffmpeg(floor_args(ext, seconds=4), ref)
        data = read(c.path(ref))
        out = bytearray(data[:mp3_frames(data)[0][0]])
        for k, (at, size) in enumerate(mp3_frames(data)):
            out += data[at:at + size] + (b"junk" * 75 if k % 30 == 5 else b"")
        out += data[at + size:]
        with open(c.path(name), "wb") as f:
            f.write(out)
    cross(c, "junk", ["mp3"], junk, edits=[CONVERT, MERGE], targets=["m4a", "flac"], reference="junk.ref.mp3",
          merge_with=["junk.ref.mp3"])

    # 5 % of an MP4's mdat zeroed, up to the key picture at 3 s (of 6): the pictures and sound
    # after it stay together, as in the file before the damage, also in a trim across it.
    def zeroed(c, name, ext):
        ref = reference_name(name)
        c.ffmpeg(floor_args(ext, seconds=6), ref)
        data = bytearray(read(c.path(ref)))
        begin, end = mdat_span(data)
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time,pos,flags",
                                "-of", "json", c.path(ref)], capture_output=True, text=True, check=True)
        key = min(int(p["pos"]) for p in json.loads(probe.stdout)["packets"]
                  if "K" in p["flags"] and float(p["pts_time"]) >= 2.99)
        n = (end - begin) * 5 // 100
        data[key - n:key] = bytes(n)
        with open(c.path(name), "wb") as f:
            f.write(data)
    cross(c, "zero5", ["mp4"], zeroed, edits=[CONVERT, CONVTRIM], targets=["mkv"], convtrims=[(2.2, 2.0)],
          reference="zero5.ref.mp4")

    # A camera killed while writing its fragmented MP4: the last fragment's mdat cut at 40 %.
    # Its index names pictures and sound the bytes no longer hold: the length is what they hold.
    def cut(c, name, ext):
        whole = reference_name(name)
        # No reordered pictures: a fragmented file of them starts its sound with a gap
        # (FFmpeg's muxer), which a decode that runs the sound on does not show.
        c.ffmpeg(floor_args(ext, seconds=6) + ["-bf", "0", "-movflags", "frag_keyframe+empty_moov+default_base_moof"], whole)
        data = read(c.path(whole))
        os.unlink(c.path(whole))
        at, last = 0, None
        while at + 8 <= len(data):
            size, kind = struct.unpack(">I4s", data[at:at + 8])
            if kind == b"mdat":
                last = (at, size)
            at += max(size, 8)
        with open(c.path(name), "wb") as f:
            f.write(data[:last[0] + last[1] * 4 // 10])
    cross(c, "cutfrag", ["mp4"], cut, edits=[TRIM, CONVTRIM, CONVERT], trims=[(4.0, 0)], convtrims=[(4.0, 0)])


def floor_clocks(c):
    # Two parts of 4 s, the second's clock 100 s after the first's end (a recorder that lost
    # its signal): read as one 8 s timeline, as ffmpeg's copy of it is, pictures and sound
    # together. The second part's pictures and sound go on from the first's.
    def jump(c, name, ext):
        c.ffmpeg(timing_args(ext, 4), "jump.part1." + ext)
        c.ffmpeg(timing_args(ext, 4, start=4, chirp=OTHER_CHIRP) + ["-output_ts_offset", "100"], "jump.part2." + ext)
        with open(c.path(name), "wb") as out:
            for part in ("jump.part1." + ext, "jump.part2." + ext):
                out.write(read(c.path(part)))
                os.unlink(c.path(part))
        c.ffmpeg(["-i", c.path(name), "-map", "0", "-c", "copy"], reference_name(name))
    cross(c, "jump100", ["ts"], jump, edits=[TRIM, CONVTRIM, CONVERT], trims=[(3.0, 2.0)], convtrims=[(3.0, 2.0)],
          targets=["mp4"], snapshots=[5.5], reference="jump100.ref.ts")


def floor_big_clock(c):
    # Over 32 MiB (two parts of 700 s, small pictures twice a second, padded to a constant
    # rate as broadcasts are), the second part's clock starting 5 s before the first's end:
    # less than the clock moves between two of the samples a file this large is read at. Read
    # on as ffmpeg's copy of it reads (a file small enough to be read through), so the probe
    # says 1,400 s and the picture at 707 s is the second part's. Slow: its own group.
    def back(c, name, ext):
        args = ["-muxrate", "260k"]
        c.ffmpeg(timing_args(ext, 700, fps=2, size="64x36", rate=8000, bitrate="16k") + args + ["-output_ts_offset", "10"],
                 "back5.part1." + ext)
        c.ffmpeg(timing_args(ext, 700, fps=2, size="64x36", rate=8000, bitrate="16k", start=700, chirp=OTHER_CHIRP) + args
                 + ["-output_ts_offset", "705"], "back5.part2." + ext)
        with open(c.path(name), "wb") as out:
            for part in ("back5.part1." + ext, "back5.part2." + ext):
                out.write(read(c.path(part)))
                os.unlink(c.path(part))
        c.ffmpeg(["-i", c.path(name), "-map", "0", "-c", "copy"], reference_name(name))
    cross(c, "back5", ["ts"], back, edits=[TRIM, CONVTRIM], trims=[(706.0, 2.0)], convtrims=[(706.0, 2.0)],
          snapshots=[707.0], reference="back5.ref.ts", ffmpeg_wrong=["whole"])


GROUPS.update({
    "floor-framerates": [floor_frame_rates],
    "floor-damage": [floor_damage],
    "floor-clocks": [floor_clocks],
    "floor-bigclock": [floor_big_clock],
})


# ---- the floor: shapes crossed from their dimensions, every edit judged beside ffmpeg's ----
#
# Each dimension (where tags live, side data, track flags, rates, codecs in their containers,
# damage, clocks) is a function that crosses its values with the containers each value has a
# place in: one shape per value and container, named "<value>.<ext>", in the group
# "floor-<dimension>", made by cross(). Every edit of such a shape is also made by the
# nearest ffmpeg command, and the result must keep at least what ffmpeg's keeps
# (CorpusFloor.cpp). Files are short (two seconds) and small.

FLOOR_SECONDS = 2
FLOOR_SIZE = "160x90"
FLOOR_TAGS = {"title": "Floor title", "artist": "Floor artist", "comment": "Floor comment"}
# The codecs each container of the floor is written with: (kind, video, sound, sound rate).
FLOOR_CODECS = {
    "mp4": ("av", "h264", "aac", 48000), "mov": ("av", "h264", "aac", 48000), "mkv": ("av", "h264", "aac", 48000),
    "webm": ("av", "vp9", "opus", 48000), "ts": ("av", "h264", "aac", 48000), "m2ts": ("av", "h264", "ac3", 48000),
    "avi": ("av", "mpeg4", "mp3", 44100), "m4a": ("audio", None, "aac", 44100), "mp3": ("audio", None, "mp3", 44100),
    "flac": ("audio", None, "flac", 44100), "wav": ("audio", None, "pcm16", 44100),
    "ogg": ("audio", None, "vorbis", 44100), "caf": ("audio", None, "alac", 44100),
}


def floor_args(ext, seconds=FLOOR_SECONDS, video=None, audio=None, rate=None, chirp=CHIRP, size=FLOOR_SIZE, fps=RATE,
               inputs=()):
    """ffmpeg's inputs and codecs for a file of the container: testsrc2 and a chirp, then
    `inputs` (further input arguments)."""
    kind, v, a, r = FLOOR_CODECS[ext]
    v, a, r = video or v, audio or a, rate or r
    args = []
    if kind == "av":
        args += ["-f", "lavfi", "-t", str(seconds), "-i", "testsrc2=size=%s:rate=%s" % (size, fps)]
    args += ["-f", "lavfi", "-t", str(seconds), "-i", "aevalsrc=%s|%s:s=%d" % (chirp, chirp, r)] + list(inputs)
    if kind == "av":
        codec = list(VIDEO_CODECS[v])
        if "-g" in codec:
            codec[codec.index("-g") + 1] = str(fps)
        args += codec
    args += AUDIO_CODECS[a]
    if ext == "m2ts":
        args += ["-mpegts_m2ts_mode", "1"]
    return args


def cross(c, value, exts, make, options=None, **fixed):
    """One shape of the current dimension's value in each container: make(c, file, ext) makes
    its file; the shape's options (edits, targets, copy_into, ...) are `fixed`, and those a
    function `options` of the container gives."""
    for ext in exts:
        name = "%s.%s" % (value, ext)
        opts = dict(fixed, **(options(ext) if options else {}))
        kind = opts.pop("kind", FLOOR_CODECS.get(ext, ("av",))[0])
        features = opts.pop("features", [value])
        if c.shape(name, name, kind, features, floor=True, **opts):
            make(c, name, ext)


# Where a container's own kind of tag lives, and the containers a conversion takes it to.
FLOOR_TAG_PLACES = {
    # QuickTime's text atoms (udta), and the keys of its metadata box (mdta).
    "udta": (["mov"], []),
    "mdta": (["mov", "mp4"], ["-movflags", "use_metadata_tags"]),
    # The iTunes list, Matroska's tags, Vorbis comments, ID3v2, RIFF INFO.
    "ilst": (["mp4", "m4a"], []),
    "matroska": (["mkv", "webm"], []),
    "vorbis": (["ogg", "flac"], []),
    "id3": (["mp3"], []),
    "info": (["wav", "avi"], []),
}
FLOOR_TAG_TARGETS = {"mov": ["mp4"], "mp4": ["mov"], "mkv": ["mp4"], "webm": ["mkv"], "avi": ["mp4"], "m4a": ["mp3"],
                     "ogg": ["m4a"], "flac": ["mp3"], "mp3": ["m4a"], "wav": ["flac"]}
FLOOR_COPY_INTO = {"mov": ["mp4"], "mp4": ["mov"], "mkv": ["mp4"], "m4a": ["mov"]}


def floor_tags(c):
    # The title, artist and comment where each container keeps them, converted and copied
    # into the containers of its family.
    for place, (exts, extra) in FLOOR_TAG_PLACES.items():
        def make(c, name, ext, extra=extra):
            tags = sum((["-metadata", "%s=%s" % kv] for kv in FLOOR_TAGS.items()), [])
            c.ffmpeg(floor_args(ext) + extra + tags, name)
        cross(c, place, exts, make, lambda ext: {
            "edits": [TRIM, CONVERT], "trims": [(0.5, 1.0)], "targets": FLOOR_TAG_TARGETS.get(ext, []),
            "copy_into": FLOOR_COPY_INTO.get(ext, []), "convert_own": False})


# ---- boxes of MP4 and MOV, edited where FFmpeg writes none ----

BOX_PARENTS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"dinf", b"edts"}


def boxes_of(data):
    """The boxes of `data` as [kind, body] pairs, the bodies of parents as lists of their own."""
    out, i = [], 0
    while i + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[i:i + 8])
        if size < 8:
            raise RuntimeError("a box of size %d" % size)
        body = data[i + 8:i + size]
        out.append([kind, boxes_of(body) if kind in BOX_PARENTS else bytearray(body)])
        i += size
    return out


def box_bytes(boxes):
    out = b""
    for kind, body in boxes:
        body = box_bytes(body) if isinstance(body, list) else bytes(body)
        out += struct.pack(">I4s", 8 + len(body), kind) + body
    return out


def child(boxes, kind):
    return next((b for k, b in boxes if k == kind), None)


def edit_moov(path, edit):
    """Calls edit(traks) on the boxes of each track of the file's moov, which must come after
    its mdat (as FFmpeg writes it), so that no sample moves, and writes the file again."""
    data = read(path)
    top = []
    i = 0
    while i + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[i:i + 8])
        top.append([kind, boxes_of(data[i + 8:i + size]) if kind == b"moov" else data[i + 8:i + size]])
        i += size
    kinds = [k for k, _ in top]
    if b"moov" not in kinds or b"mdat" not in kinds or kinds.index(b"moov") < kinds.index(b"mdat"):
        raise RuntimeError("no moov after the mdat in " + path)
    moov = child(top, b"moov")
    edit([b for k, b in moov if k == b"trak"])
    with open(path, "wb") as f:
        f.write(box_bytes(top))


def sample_entry(trak):
    """The track's first sample entry: its kind and its body (a bytearray)."""
    stsd = child(child(child(child(trak, b"mdia"), b"minf"), b"stbl"), b"stsd")
    size, kind = struct.unpack(">I4s", stsd[8:16])
    return kind, stsd, 8, size


def add_to_sample_entry(trak, extra):
    """Appends boxes to the end of the track's first sample entry."""
    kind, stsd, at, size = sample_entry(trak)
    stsd[at + size:at + size] = extra
    stsd[at:at + 4] = struct.pack(">I", size + len(extra))


def hdr10_boxes(path):
    """Puts HDR10's mastering display (mdcv) and light levels (clli) into the HEVC track's
    sample entry: FFmpeg's writer takes them from nothing it encodes."""
    mdcv = struct.pack(">HHHHHHHHII", 13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450, 10000000, 1)
    clli = struct.pack(">HH", 1000, 400)

    def edit(traks):
        for trak in traks:
            if sample_entry(trak)[0] == b"hvc1":
                add_to_sample_entry(trak, struct.pack(">I4s", 8 + len(mdcv), b"mdcv") + mdcv
                                    + struct.pack(">I4s", 8 + len(clli), b"clli") + clli)
                return
        raise RuntimeError("no hvc1 track in " + path)
    edit_moov(path, edit)


def timed_data(path, samples, tick):
    """Cuts the data track FFmpeg writes as one sample into `samples` samples of equal size,
    `tick` seconds apart: a camera's timed metadata (its readings every so often)."""
    def edit(traks):
        for trak in traks:
            if sample_entry(trak)[0] != b"gpmd":
                continue
            # Its edit list and lengths spoke of the one sample: the samples tell them now.
            trak[:] = [b for b in trak if b[0] != b"edts"]
            mdia = child(trak, b"mdia")
            mdhd = child(mdia, b"mdhd")
            scale = struct.unpack(">I", mdhd[12:16])[0]
            mdhd[16:20] = struct.pack(">I", samples * int(scale * tick))
            stbl = child(child(mdia, b"minf"), b"stbl")
            stsz = child(stbl, b"stsz")
            size = struct.unpack(">I", stsz[4:8])[0] or struct.unpack(">I", stsz[12:16])[0]
            for i, (kind, body) in enumerate(stbl):
                if kind == b"stts":
                    stbl[i][1] = bytearray(struct.pack(">IIII", 0, 1, samples, int(scale * tick)))
                elif kind == b"stsz":
                    stbl[i][1] = bytearray(struct.pack(">III", 0, size // samples, samples))
                elif kind == b"stsc":
                    stbl[i][1] = bytearray(struct.pack(">IIIII", 0, 1, 1, samples, 1))
            return
        raise RuntimeError("no gpmd track in " + path)
    edit_moov(path, edit)


# ---- the floor's other dimensions ----

def floor_side_data(c):
    # Pictures turned by the display matrix (a phone held otherwise), and HDR10's mastering
    # display and light levels, copied within the container and into the others; turned
    # pictures converted too.
    for degrees in (90, 180):
        def make(c, name, ext, degrees=degrees):
            c.ffmpeg(floor_args(ext), name)
            turn_mp4(c.path(name), degrees)
        cross(c, "turn%d" % degrees, ["mov", "mp4"] if degrees == 180 else ["mp4"], make, edits=[TRIM, CONVERT],
              trims=[(0.5, 1.0)], copy_into=["mkv"], features=["turn", "details"])

    def make_hdr(c, name, ext):
        mp4 = name if ext == "mp4" else name + ".mp4"
        c.ffmpeg(floor_args("mp4", video="hevc") + ["-vf", HDR_FILTER, "-x265-params", HDR_X265, "-pix_fmt", "yuv420p10le",
                                                    "-tag:v", "hvc1"], mp4)
        hdr10_boxes(c.path(mp4))
        if mp4 != name:
            c.ffmpeg(["-i", c.path(mp4), "-map", "0", "-c", "copy"], name)
            os.unlink(c.path(mp4))
    # Off a key picture (into Matroska, which has no edit list, the range is encoded again with
    # the source's codec) and from one to the end (copied whole).
    cross(c, "hdr10", ["mkv", "mp4"], make_hdr, lambda ext: {"copy_into": ["mp4" if ext == "mkv" else "mkv"]},
          edits=[TRIM], trims=[(0.5, 1.0), (1.0, 0)], features=["hdr", "colour"])


OTHER_SOUND = "sin(2*PI*(900*t-120*t*t))"


def floor_flags(c):
    # Two sound tracks, the second flagged the default one (a dubbed film whose original
    # language comes first): conversions take the default track, as players and ffmpeg do;
    # copies keep both with their flags, languages and titles.
    def make(c, name, ext):
        second = ["-f", "lavfi", "-t", str(FLOOR_SECONDS), "-i", "aevalsrc=%s:s=48000" % OTHER_SOUND]
        args = floor_args(ext, inputs=second) + ["-map", "0", "-map", "1", "-map", "2"]
        args += ["-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=Original", "-metadata:s:a:1",
                 "language=fra", "-metadata:s:a:1", "title=Dubbed", "-disposition:a:0", "0", "-disposition:a:1", "default"]
        c.ffmpeg(args, name)
    cross(c, "default2", ["mkv", "mp4"], make, lambda ext: {"targets": ["mp4", "mp3"] if ext == "mkv" else ["mkv"]},
          edits=[TRIM, CONVTRIM, CONVERT], trims=[(0.5, 1.0)], features=["default-track", "details"])


def floor_rates(c):
    # Sound at the ends of the rates: 8 kHz (a phone call) and 384 kHz 24-bit (a studio),
    # converted into the formats that take them; pictures at 1 and 60 a second.
    for rate in (8000, 384000):
        def make(c, name, ext, rate=rate):
            codec = ["-c:a", "pcm_s24le"] if ext == "wav" else ["-c:a", "flac", "-sample_fmt", "s32"]
            c.ffmpeg(["-f", "lavfi", "-t", str(FLOOR_SECONDS), "-i", "aevalsrc=%s|%s:s=%d" % (CHIRP, CHIRP, rate)] + codec, name)
        cross(c, "r%dk" % (rate // 1000), ["wav", "flac"], make,
              lambda ext, rate=rate: {"targets": (["flac", "m4a"] + (["ogg"] if rate > 48000 else [])) if ext == "wav"
                                      else ["wav" if rate > 48000 else "mp3"]},
              edits=[TRIM, CONVERT], trims=[(0.5, 1.0)], kind="audio", features=["sample-rate", "bitdepth"],
              convert_own=False)
    for fps in (1, 60):
        def make(c, name, ext, fps=fps):
            c.ffmpeg(floor_args(ext, seconds=3 if fps == 1 else FLOOR_SECONDS, fps=fps), name)
        cross(c, "fps%d" % fps, ["mp4"], make, edits=[TRIM, CONVERT], targets=["mkv"],
              trims=[(1.0, 1.5)] if fps == 1 else [(0.5, 1.0)], features=["frame-rate"])


def floor_codecs(c):
    # Codecs in containers that hold few: Opus, ALAC and PCM in CAF.
    for codec, rate in (("opus", 48000), ("alac", 44100), ("pcm16", 44100)):
        def make(c, name, ext, codec=codec, rate=rate):
            c.ffmpeg(floor_args(ext, audio=codec, rate=rate), name)
        cross(c, codec, ["caf"], make, edits=[TRIM, CONVERT], trims=[(0.5, 1.0)], targets=["m4a"], convert_own=False)


def floor_tracks(c):
    # A camera's timed metadata (GoPro's gpmd track) beside the pictures and sound: copies
    # keep it within MOV and into MP4 (ffmpeg writes it into MOV only).
    def make(c, name, ext):
        blob = c.path(name + ".bin")
        with open(blob, "wb") as f:
            f.write(b"".join(b"DEVC" + struct.pack(">I", i) + bytes(56) for i in range(16)))
        c.ffmpeg(floor_args(ext, inputs=["-f", "data", "-i", blob]) + ["-map", "0", "-map", "1", "-map", "2", "-c:d", "copy",
                                                                      "-tag:d", "gpmd"], name)
        os.unlink(blob)
        timed_data(c.path(name), 16, FLOOR_SECONDS / 16)
    cross(c, "gpmd", ["mov"], make, edits=[TRIM], trims=[(0.5, 1.0)], copy_into=["mp4"], features=["data-track"])


def floor_changes(c):
    # A broadcast's programme that switches its sound from AAC to AC-3 on the same PID (a new
    # programme map, version 1): parts joined with cat, their pictures and chirp going on
    # from one to the next. ffmpeg's reader keeps AAC throughout, so its conversion is no
    # measure; the invariants judge against the same parts with AAC sound throughout.
    def part(c, name, ext, i, audio):
        offset = 1.25 * i  # a little after the first part ends: the parts do not overlap
        chirp = CHIRP.replace("t", "(t+%g)" % offset)
        video = ["-f", "lavfi", "-t", "1.2", "-i", "testsrc2=size=%s:rate=%d,trim=start=%g,setpts=PTS-STARTPTS"
                 % (FLOOR_SIZE, RATE, offset)]
        sound = ["-f", "lavfi", "-t", "1.2", "-i", "aevalsrc=%s|%s:s=48000" % (chirp, chirp)]
        file = "%s.part%d%s.%s" % (name, i, audio, ext)
        c.ffmpeg(video + sound + VIDEO_CODECS["h264"] + ["-bf", "0"] + AUDIO_CODECS[audio]
                 + ["-streamid", "0:256", "-streamid", "1:257", "-output_ts_offset", str(offset), "-tables_version", str(i)]
                 + (["-mpegts_m2ts_mode", "1"] if ext == "m2ts" else []), file)
        return c.path(file)

    def make(c, name, ext):
        first = part(c, name, ext, 0, "aac")
        for second, file in ((part(c, name, ext, 1, "ac3"), name), (part(c, name, ext, 1, "aac"), name + ".ref." + ext)):
            with open(c.path(file), "wb") as out:
                out.write(read(first) + read(second))
            os.unlink(second)
        os.unlink(first)
    cross(c, "aac2ac3", ["ts"], make, lambda ext: {"reference": "aac2ac3.%s.ref.%s" % (ext, ext)},
          edits=[TRIM, CONVERT], trims=[(0.3, 0.6), (0.6, 1.2), (1.5, 0.6)], ffmpeg_wrong=["whole:convert"],
          features=["codec-change"])


GROUPS.update({
    "floor-changes": [floor_changes],
    "floor-tags": [floor_tags],
    "floor-sidedata": [floor_side_data],
    "floor-flags": [floor_flags],
    "floor-rates": [floor_rates],
    "floor-codecs": [floor_codecs],
    "floor-tracks": [floor_tracks],
})


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    only, group = None, None
    args = sys.argv[2:]
    while len(args) >= 2:
        if args[0] == "--only":
            only = set(args[1].split(","))
        elif args[0] == "--group":
            group = args[1]
            if group not in GROUPS:
                sys.exit("no group " + group)
        else:
            sys.exit(__doc__)
        args = args[2:]
    os.makedirs(out, exist_ok=True)
    c = Corpus(out, only, group)
    for name, makers in GROUPS.items():
        c.current = name
        for make in makers:
            make(c)
    with open(c.path("manifest.json"), "w") as f:
        json.dump({"shapes": c.shapes}, f, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main()
