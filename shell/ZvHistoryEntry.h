#pragma once

#include <QString>

class QHistoryChunk;
struct convertedInfo;

// A new history entry for a finished file, with the keys and order every
// recording entry has; `mediaType` is "Video", "Audio" or "Image".
QHistoryChunk* zvHistoryEntryOf(const convertedInfo& info, const QString& mediaType);
