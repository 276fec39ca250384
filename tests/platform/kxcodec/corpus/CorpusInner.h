// What the judge's files share of how a file is looked at (CorpusJudge.cpp).
#pragma once

#include "CorpusJudge.h"

namespace corpus::inner {

// A file looked at once: `count` pictures decoded (0: all); kept in `keep` for the next process.
Look lookAt(const QString& path, int count, const QString& keep = {});
// Mean difference of two 64x36 RGB pictures (0..255).
double pictureDistance(const QByteArray& a, const QByteArray& b);
// Where `part` lies in `whole` (mono sound at soundRate()), searched `radius` samples around
// `expected`: the offset and its normalised correlation.
QPair<int, double> soundAt(const QVector<float>& whole, const QVector<float>& part, int expected, int radius);
// Tags that describe how the file was written rather than what it holds.
bool writerTag(const QString& key);
const Stream* stream(const Facts& f, int index);
double lookAlike();  // how far a picture may differ from its source's
double inSync();     // pictures and sound this close count as together
int soundRate();

}  // namespace corpus::inner
