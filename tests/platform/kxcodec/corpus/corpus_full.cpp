// Every edit on every shape of the corpus: copy trims, conversion trims, conversions, merges,
// tag writes and snapshots keep what they were not asked to change. One suite per group of
// shapes and family of edits, so that they run side by side and each makes only its group.
#include "CorpusJudge.h"

#include <gtest/gtest.h>

using corpus::Edit;

namespace {
const QList<Edit> kEveryEdit = {Edit::Probe,     Edit::CopyTrim, Edit::ConvTrim, Edit::Convert,
                                Edit::Merge,     Edit::MergeCopy, Edit::TagWrite, Edit::Snapshot};
}

// Every container and codec the format list offers.
TEST(CorpusContainerCopies, KeepEverything) { corpus::checkAll("containers", {Edit::Probe, Edit::CopyTrim}); }
TEST(CorpusContainerConversions, KeepEverythingButTheCodecs) {
    corpus::checkAll("containers", {Edit::ConvTrim, Edit::Convert});
}
TEST(CorpusContainerMerges, JoinWholeStreams) { corpus::checkAll("containers", {Edit::Merge, Edit::MergeCopy}); }
TEST(CorpusSnapshots, ShowThePictureAtTheTime) { corpus::checkAll("containers", {Edit::Snapshot}); }
TEST(CorpusSoundFormats, KeepEverything) { corpus::checkAll("sound", kEveryEdit); }

// The shapes real files have: start offsets, edit lists, held pictures, alpha, 10-bit,
// turned pictures, timecodes, several tracks, chained Ogg; tags and covers of every kind.
TEST(CorpusShapes, KeepEverything) { corpus::checkAll("shapes", kEveryEdit); }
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
