#!/usr/bin/python3
"""mutagen's view of the tags of files, for comparing a result with its source.

    corpus_tags.py FILE...
    corpus_tags.py --serve     (one file name a line on standard input, one answer a line)

Prints one JSON object per file and line: {"kind": ..., "fields": [...], "pictures": [...],
"cues": [...]}. A field is "KEY=VALUE" with the key as the format names one field (an ID3
frame with its language and description, an MP4 atom, a Vorbis comment, an ASF attribute);
binary values are given by their MD5, so that two files compare as sets of fields. Pictures
are "type mime md5 description". Cue points are "seconds label": a FLAC CUESHEET's tracks
(the lead-out left out) and a WAV's `cue ` points with their LIST adtl labels. Fields that
describe the writing, not the content (encoder, length), are left out. "kind" is "none"
when mutagen reads no tags from the file.
"""
import base64
import hashlib
import json
import struct
import sys

import mutagen
import mutagen.mp4
from mutagen import id3
from mutagen.flac import Picture

# Written by whatever wrote the file last, or describing its length.
STALE = {"TSSE", "TLEN", "TENC", "\xa9too", "ENCODER", "ENCODED_BY", "WM/ENCODINGSETTINGS", "WM/TOOLNAME",
         "WM/TOOLVERSION", "WMFSDKVERSION", "WMFSDKNEEDED", "ISVBR", "DEVICECONFORMANCETEMPLATE", "ENCODER_OPTIONS"}


def md5(data):
    return hashlib.md5(bytes(data)).hexdigest()


def id3_fields(tags, out, pics):
    for frame in tags.values():
        fid = frame.FrameID
        if fid in STALE or fid == "TXXX" and frame.desc.upper() in STALE:
            continue
        key = frame.HashKey
        if fid == "APIC":
            pics.append("%d %s %s %s" % (frame.type, frame.mime, md5(frame.data), frame.desc))
            continue
        if isinstance(frame, id3.TextFrame):
            value = "/".join(str(t) for t in frame.text)
        elif fid == "COMM" or fid == "USLT":
            value = str(frame.text)
        elif fid == "SYLT":
            value = "%d %d %r" % (frame.format, frame.type, list(frame.text))
        elif fid == "POPM":
            value = "%d %d" % (frame.rating, getattr(frame, "count", 0))
        elif fid == "UFID":
            value = md5(frame.data)
        elif fid == "RVA2":
            value = "%d %.2f %.3f" % (frame.channel, frame.gain, frame.peak)
        elif fid == "GEOB":
            value = "%s %s %s" % (frame.mime, frame.filename, md5(frame.data))
        elif fid == "WXXX" or isinstance(frame, id3.UrlFrame):
            value = frame.url
        elif fid == "PRIV":
            value = md5(frame.data)
        else:
            value = md5(frame._writeData())
        out.append("%s=%s" % (key, value))


def mp4_fields(tags, out, pics):
    for key, values in tags.items():
        # The numbered atoms of a QuickTime keys box name no field of their own (ffprobe reads
        # them by their keys).
        if key in STALE or key.startswith("\x00"):
            continue
        if key == "covr":
            for v in values:
                mime = "image/png" if v.imageformat == v.FORMAT_PNG else "image/jpeg"
                pics.append("3 %s %s" % (mime, md5(v)))
            continue
        for v in values if isinstance(values, list) else [values]:
            if isinstance(v, mutagen.mp4.MP4FreeForm) and v.dataformat == mutagen.mp4.AtomDataType.UTF8:
                value = bytes(v).decode("utf-8", "replace")
            else:
                value = md5(v) if isinstance(v, (bytes, bytearray)) else v if isinstance(v, str) else repr(v)
            out.append("%s=%s" % (key, value))


def vorbis_fields(tags, out, pics):
    for key, value in tags:
        upper = key.upper()
        if upper in STALE:
            continue
        if upper == "METADATA_BLOCK_PICTURE":
            p = Picture(base64.b64decode(value))
            pics.append("%d %s %s %s" % (p.type, p.mime, md5(p.data), p.desc))
            continue
        out.append("%s=%s" % (upper, value))


def asf_fields(tags, out, pics):
    for key, values in tags.items():
        if key.upper() in STALE:
            continue
        for v in values:
            if key == "WM/Picture":
                data = bytes(v.value)
                kind, size = data[0], int.from_bytes(data[1:5], "little")
                at = 5
                mime_end = data.index(b"\0\0", at)
                while (mime_end - at) % 2:
                    mime_end = data.index(b"\0\0", mime_end + 1)
                mime = data[at:mime_end].decode("utf-16-le")
                pics.append("%d %s %s" % (kind, mime, md5(data[-size:])))
                continue
            value = md5(v.value) if isinstance(v.value, (bytes, bytearray)) else str(v.value)
            out.append("%s=%s" % (key, value))


def describe(path):
    try:
        f = mutagen.File(path)
    except Exception as e:  # an unreadable result is told, not hidden
        return {"kind": "error", "fields": [], "pictures": [], "error": str(e)}
    out, pics = [], []
    kind = "none"
    if f is not None and f.tags is not None:
        tags = f.tags
        if isinstance(tags, id3.ID3):
            kind = "id3"
            id3_fields(tags, out, pics)
        elif isinstance(tags, mutagen.mp4.MP4Tags):
            kind = "mp4"
            mp4_fields(tags, out, pics)
        elif isinstance(tags, mutagen.asf.ASFTags):
            kind = "asf"
            asf_fields(tags, out, pics)
        elif hasattr(tags, "vendor"):
            kind = "vorbis"
            vorbis_fields(list(tags), out, pics)
        else:
            kind = type(tags).__name__
            for key, value in tags.items():
                out.append("%s=%s" % (key, value))
    if f is not None and hasattr(f, "pictures"):
        for p in f.pictures:
            pics.append("%d %s %s %s" % (p.type, p.mime, md5(p.data), p.desc))
    return {"kind": kind, "fields": sorted(out), "pictures": sorted(pics), "cues": cues(path, f)}


def cues(path, f):
    out = []
    sheet = getattr(f, "cuesheet", None)
    if sheet is not None and f.info.sample_rate:
        for track in sheet.tracks:
            if track.track_number in (170, 255):
                continue
            at = track.start_offset + (track.indexes[0].index_offset if track.indexes else 0)
            out.append((at / f.info.sample_rate, "track %d" % track.track_number))
    elif path.lower().endswith(".wav"):
        out = wav_cues(path)
    return ["%.4f %s" % c for c in sorted(out)]


def wav_cues(path):
    """The `cue ` chunk's points in seconds with their LIST adtl labels."""
    with open(path, "rb") as fh:
        data = fh.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return []
    rate, points, labels = 0, {}, {}
    at = 12
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if cid == b"fmt " and len(body) >= 8:
            rate = struct.unpack("<I", body[4:8])[0]
        elif cid == b"cue " and len(body) >= 4:
            for i in range(struct.unpack("<I", body[:4])[0]):
                p = body[4 + 24 * i:28 + 24 * i]
                if len(p) == 24:
                    name, _, _, _, _, offset = struct.unpack("<II4sIII", p)
                    points[name] = offset
        elif cid == b"LIST" and body[:4] == b"adtl":
            sub = 4
            while sub + 8 <= len(body):
                sid, ssize = body[sub:sub + 4], struct.unpack("<I", body[sub + 4:sub + 8])[0]
                if sid == b"labl" and ssize >= 4:
                    labels[struct.unpack("<I", body[sub + 8:sub + 12])[0]] = \
                        body[sub + 12:sub + 8 + ssize].split(b"\0")[0].decode("latin-1")
                sub += 8 + ssize + (ssize & 1)
        if size == 0xFFFFFFFF:
            break
        at += 8 + size + (size & 1)
    if not rate:
        return []
    return [(offset / rate, labels.get(name, "")) for name, offset in points.items()]


def main():
    if sys.argv[1:] == ["--serve"]:
        for line in sys.stdin:
            print(json.dumps(describe(line.rstrip("\n")), ensure_ascii=False), flush=True)
        return
    for path in sys.argv[1:]:
        print(json.dumps(describe(path), ensure_ascii=False))


if __name__ == "__main__":
    main()
