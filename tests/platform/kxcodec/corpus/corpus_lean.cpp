// A lean set of the corpus for every run: the shapes whose edits went wrong with success
// (two video tracks, alpha, a late first packet, chained Ogg, a picture held over the
// range's end, MP3's encoder delay, a start timecode, a WMA named by its extension), probed,
// trimmed with and without re-encoding; and MP3 lyrics and 5.1 with side speakers converted
// into every format. The whole corpus runs in test_kxcorpus_slow.
#include "CorpusJudge.h"

#include <gtest/gtest.h>

using corpus::Edit;

TEST(CorpusLean, EditsKeepEverything) {
    corpus::checkAll({},
                     {Edit::Probe, Edit::CopyTrim, Edit::ConvTrim},
                     {"tracks.mkv", "alpha.vp9.webm", "offset3.mp4", "chained.ogg", "held-video.mkv", "end.mp3",
                      "timecode.mov", "wma.wmav2"});
}

TEST(CorpusLean, ConversionsKeepFieldNamesAndSpeakers) {
    corpus::checkAll({}, {Edit::Convert}, {"lyrics.mp3", "side51.ac3"});
}

// A transport stream whose clock goes back, a merge whose first part has no pictures, a
// picture that starts late, one picture a second.
TEST(CorpusLean, ClocksPartsAndPictures) {
    corpus::checkAll({}, {Edit::Probe, Edit::CopyTrim, Edit::ConvTrim, Edit::Merge, Edit::Snapshot},
                     {"joined.ts", "soundfirst.m4a", "late.mov", "slides.mp4"});
}

// Beside ffmpeg, the shapes of the faults it showed: each edit keeps at least what the nearest
// ffmpeg command keeps (CorpusFloor.cpp). The crossed shapes they come from run in
// test_kxcorpus_slow.
TEST(CorpusFloorLean, KeepWhatFfmpegKeeps) {
    corpus::checkAll({}, {Edit::CopyTrim, Edit::ConvTrim, Edit::Convert},
                     {// MOV's text tags into MP4, from its udta atoms and its mdta keys
                      "udta.mov/convert>mp4", "udta.mov/copytrim>mp4", "mdta.mov/convert>mp4", "mdta.mp4/copytrim@",
                      // a turned picture copied into Matroska; HDR10's mastering display into MP4
                      "turn180.mov/copytrim>mkv", "hdr10.mkv/copytrim>mp4",
                      // the sound track flagged the default one
                      "default2.mkv/convert>mp4", "default2.mkv/convtrim", "default2.mkv/convert>mp3",
                      // 384 kHz into FLAC, Opus in CAF, a camera's data track
                      "r384k.wav/convert>flac", "opus.caf/copytrim", "gpmd.mov/copytrim@",
                      // a programme whose sound turns from AAC to AC-3: copied before, across and after
                      "aac2ac3.ts/copytrim@"});
}

// Beside ffmpeg: HEVC copied off a key picture into Matroska (encoded again: its pictures once
// stood still), and WebM's Opus converted into Matroska (its sound placed after the pre-skip
// the decoder leaves out).
TEST(CorpusFloorHevcOpus, PicturesMoveAndSoundInPlace) {
    corpus::checkAll({}, {Edit::CopyTrim, Edit::Convert},
                     {"hdr10.mp4/copytrim>mkv@0.5", "hdr10.mkv/copytrim@0.5", "matroska.webm/convert>mkv"});
}

// The timing and damage faults beside ffmpeg: snapshots between pictures at 2 and 30 a second,
// an MP3 with junk between its frames converted and merged, an MP4 with a span of zeros and
// one whose last fragment is cut off, a transport stream whose clock jumps 100 s forward.
TEST(CorpusFloorTiming, PicturesAndSoundStayTogether) {
    corpus::checkAll({}, {Edit::Probe, Edit::CopyTrim, Edit::ConvTrim, Edit::Convert, Edit::Merge, Edit::Snapshot},
                     {"fps2.mp4/snapshot", "fps30.mkv/snapshot", "junk.mp3/convert>m4a", "junk.mp3/merge",
                      "zero5.mp4/convert", "zero5.mp4/convtrim", "cutfrag.mp4/probe", "cutfrag.mp4/convert", "jump100.ts/probe",
                      "jump100.ts/convert>mp4", "jump100.ts/copytrim"});
}
