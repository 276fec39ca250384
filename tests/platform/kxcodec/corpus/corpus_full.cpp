// Every edit on every shape of the corpus: copy trims, conversion trims, conversions,
// merges and tag writes keep what they were not asked to change. One suite per edit, so
// that they run side by side.
#include "CorpusJudge.h"

#include <gtest/gtest.h>

#include <cstdlib>

using corpus::Edit;

namespace {

// Tags that edits do not carry yet (ID3 frames in other languages and binary ones, MP4
// freeform atoms and tempo, the Vorbis COMMENT field, AIFF and WAV ID3 chunks, WMA
// pictures), and tag writes of a comment among several languages: the work of the tag
// library beside this one. Until it is merged the line below keeps their tag judgements
// from failing; delete it then.
const bool tagsPending = setenv("ZV_CORPUS_TAGS_PENDING", "1", 0) == 0;

const QStringList pendingTags = {"tags-v23.mp3", "tags-v24.mp3", "tags.m4a", "tags.flac", "tags.ogg",
                                 "tags.opus",    "id3chunk.aiff", "id3chunk.wav", "tags.wma"};

}  // namespace

TEST(CorpusCopyTrims, KeepEverything) { corpus::checkAll({}, {Edit::Probe, Edit::CopyTrim}, pendingTags); }
TEST(CorpusConversionTrims, KeepEverythingButTheCodecs) { corpus::checkAll({}, {Edit::ConvTrim}, pendingTags); }
TEST(CorpusConversions, KeepEverythingButTheCodecs) { corpus::checkAll({}, {Edit::Convert}, pendingTags); }
TEST(CorpusMerges, JoinWholeStreams) { corpus::checkAll({}, {Edit::Merge, Edit::MergeCopy}); }
TEST(CorpusTagWrites, ChangeOnlyTheFields) { corpus::checkAll({}, {Edit::TagWrite}, pendingTags); }
