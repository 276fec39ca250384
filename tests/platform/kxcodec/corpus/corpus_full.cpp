// Every edit on every shape of the corpus: copy trims, conversion trims, conversions, merges,
// tag writes and snapshots keep what they were not asked to change. One suite per group of
// shapes and family of edits, so that ctest runs them side by side and each makes and looks
// at only its group.
#include "CorpusJudge.h"

#include <gtest/gtest.h>

using corpus::Edit;

namespace {
const QList<Edit> kCopies = {Edit::Probe, Edit::CopyTrim, Edit::MergeCopy, Edit::TagWrite};
const QList<Edit> kEncodes = {Edit::ConvTrim, Edit::Convert, Edit::Merge, Edit::Snapshot};
const QList<Edit> kEveryEdit = kCopies + kEncodes;
}  // namespace

// Every container and codec the format list offers: MP4's and Matroska's families, the others.
TEST(CorpusIsoMkvCopies, KeepEverything) { corpus::checkAll("isomkv", {Edit::Probe, Edit::CopyTrim}); }
TEST(CorpusIsoMkvConversions, KeepEverythingButTheCodecs) { corpus::checkAll("isomkv", {Edit::ConvTrim, Edit::Convert}); }
TEST(CorpusIsoMkvMerges, JoinWholeStreams) { corpus::checkAll("isomkv", {Edit::Merge, Edit::MergeCopy}); }
TEST(CorpusOtherCopies, KeepEverything) { corpus::checkAll("othercontainers", {Edit::Probe, Edit::CopyTrim}); }
TEST(CorpusOtherConversions, KeepEverythingButTheCodecs) {
    corpus::checkAll("othercontainers", {Edit::ConvTrim, Edit::Convert});
}
TEST(CorpusOtherMerges, JoinWholeStreams) { corpus::checkAll("othercontainers", {Edit::Merge, Edit::MergeCopy}); }
// A snapshot between key pictures, in every container.
TEST(CorpusSnapshots, ShowThePictureAtTheTime) {
    corpus::checkAll("isomkv", {Edit::Snapshot});
    corpus::checkAll("othercontainers", {Edit::Snapshot});
}
// Every sound format.
TEST(CorpusSoundCopies, KeepEverything) { corpus::checkAll("sound", kCopies); }
TEST(CorpusSoundConversions, KeepEverythingButTheCodecs) { corpus::checkAll("sound", kEncodes); }

// The shapes real files have: start offsets, edit lists, held pictures, alpha, 10-bit,
// turned pictures, timecodes, several tracks, chained Ogg; tags and covers of every kind.
TEST(CorpusShapeCopies, KeepEverything) { corpus::checkAll("shapes", kCopies); }
TEST(CorpusShapeConversions, KeepEverythingButTheCodecs) { corpus::checkAll("shapes", kEncodes); }
TEST(CorpusTags, KeepEveryField) { corpus::checkAll("tags", kEveryEdit); }

// How a picture is seen: display aspect, field order, colour and HDR.
TEST(CorpusDisplayAspect, KeptByEveryEdit) { corpus::checkAll("aspect", kEveryEdit); }
TEST(CorpusFieldOrder, KeptByEveryEdit) { corpus::checkAll("fieldorder", kEveryEdit); }
TEST(CorpusColour, KeptOrToneMapped) { corpus::checkAll("colour", kEveryEdit); }

// What sound files carry: ID3v2.2 frames, headers whose length lies, FLAC with an ID3v2 tag
// in front, cue points, more than 16 bits.
TEST(CorpusId3v22, EveryFrameSurvives) { corpus::checkAll("id3v22", kEveryEdit); }
TEST(CorpusLyingHeaders, LengthsFromWhatTheFileHolds) { corpus::checkAll("lying", kEveryEdit); }
TEST(CorpusFlacWithId3, FlacFieldsSurvive) { corpus::checkAll("flacid3", kEveryEdit); }
TEST(CorpusCuePoints, KeptInRange) { corpus::checkAll("cues", kEveryEdit); }
TEST(CorpusBitDepth, LosslessKeepsItsBits) { corpus::checkAll("bitdepth", kEveryEdit); }

// Merges of parts whose picture and sound differ in length stay in sync.
TEST(CorpusMergeClock, PartsInSync) { corpus::checkAll("mergeclock", kEveryEdit); }

// What else real files carry: stream languages, titles, dispositions, layouts, rotation.
TEST(CorpusStreamDetails, KeptByEveryEdit) { corpus::checkAll("details", kEveryEdit); }

// Fields each kind of tag names its own way (the lyrics, a field of the user's own) arrive
// under the result's name for them, and each channel plays from its speaker, in every
// container a conversion goes to.
TEST(CorpusFieldNames, ArriveUnderTheResultsNames) { corpus::checkAll("fieldnames", {Edit::Convert}); }
TEST(CorpusSpeakers, ChannelsKeepTheirSpeakers) { corpus::checkAll("speakers", {Edit::Convert}); }
// Sound and pictures at rates some encoders do not take convert into every format at the
// nearest rate.
TEST(CorpusRates, NearestTheEncoderTakes) { corpus::checkAll("rates", {Edit::Convert, Edit::ConvTrim}); }
// Clocks that go back, merges of parts that lack a stream, pictures that start late or come
// once a second, BDAV packets, drop-frame timecodes, odd sizes.
TEST(CorpusTsClock, ReadOnWhereTheClockGoesBack) { corpus::checkAll("tsclock", kEveryEdit); }
TEST(CorpusMergeParts, EveryStreamOfEveryPart) { corpus::checkAll("mergeparts", kEveryEdit); }
TEST(CorpusLatePicture, SoundFromTheRangeStart) { corpus::checkAll("latepicture", kEveryEdit); }
TEST(CorpusLowRate, PicturesStayWithTheSound) { corpus::checkAll("lowrate", kEveryEdit); }
TEST(CorpusBdav, WrittenAsBdav) { corpus::checkAll("bdav", kEveryEdit); }
TEST(CorpusTimecodes, NameTheFirstPicture) { corpus::checkAll("timecodes", kEveryEdit); }
TEST(CorpusOddSizes, KeptOrTold) { corpus::checkAll("oddsizes", kEveryEdit); }

// Beside ffmpeg: shapes crossed from their dimensions (where tags live, side data, track
// flags, rates, codecs in their containers, damage, clocks), each edit held to keeping at
// least what the nearest ffmpeg command keeps (CorpusFloor.cpp).
namespace {
const QList<Edit> kFloorEdits = {Edit::Probe, Edit::CopyTrim, Edit::ConvTrim, Edit::Convert};
}  // namespace

TEST(CorpusFloorTags, KeptAsFfmpegKeepsThem) { corpus::checkAll("floor-tags", kFloorEdits); }
TEST(CorpusFloorSideData, TurnsAndHdrKept) { corpus::checkAll("floor-sidedata", kFloorEdits); }
TEST(CorpusFloorFlags, TheDefaultTrackTaken) { corpus::checkAll("floor-flags", kFloorEdits); }
TEST(CorpusFloorRates, KeptAsFfmpegKeepsThem) { corpus::checkAll("floor-rates", kFloorEdits); }
TEST(CorpusFloorCodecs, CopiedAndConverted) { corpus::checkAll("floor-codecs", kFloorEdits); }
TEST(CorpusFloorTracks, DataTracksKept) { corpus::checkAll("floor-tracks", kFloorEdits); }
TEST(CorpusFloorChanges, ReadAsTheProgrammeSays) { corpus::checkAll("floor-changes", kFloorEdits); }

// Pictures and sound together in time: snapshots between pictures at low and high rates,
// damaged files (junk between MP3 frames, zeroed spans, a cut last fragment), clocks that jump
// forward, and a transport stream over 32 MiB whose clock goes back by less than its samples
// are apart (made and read in a suite of its own).
TEST(CorpusFloorFrameRates, SnapshotsShowThePictureOnScreen) { corpus::checkAll("floor-framerates", {Edit::Snapshot}); }
TEST(CorpusFloorDamage, PicturesAndSoundStayTogether) {
    corpus::checkAll("floor-damage", {Edit::Probe, Edit::CopyTrim, Edit::ConvTrim, Edit::Convert, Edit::Merge});
}
TEST(CorpusFloorClocks, OneTimeline) {
    corpus::checkAll("floor-clocks", {Edit::Probe, Edit::CopyTrim, Edit::ConvTrim, Edit::Convert, Edit::Snapshot});
}
TEST(CorpusFloorBigClock, ReadOnWhereSamplesMissTheStepBack) {
    corpus::checkAll("floor-bigclock", {Edit::Probe, Edit::CopyTrim, Edit::ConvTrim, Edit::Snapshot});
}
