// Every edit on every shape of the corpus: copy trims, conversion trims, conversions,
// merges and tag writes keep what they were not asked to change. One suite per edit, so
// that they run side by side.
#include "CorpusJudge.h"

#include <gtest/gtest.h>

using corpus::Edit;

TEST(CorpusCopyTrims, KeepEverything) { corpus::checkAll({}, {Edit::Probe, Edit::CopyTrim}); }
TEST(CorpusConversionTrims, KeepEverythingButTheCodecs) { corpus::checkAll({}, {Edit::ConvTrim}); }
TEST(CorpusConversions, KeepEverythingButTheCodecs) { corpus::checkAll({}, {Edit::Convert}); }
TEST(CorpusMerges, JoinWholeStreams) { corpus::checkAll({}, {Edit::Merge, Edit::MergeCopy}); }
TEST(CorpusTagWrites, ChangeOnlyTheFields) { corpus::checkAll({}, {Edit::TagWrite}); }
