// Test hooks of the engine (not part of the application's interface).
#pragma once

#include "kxcodec_dispatch.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kxcodec_testing {

// The real engine's table, and the one the exported functions use now.
const KXCodecDispatch* realDispatch();
const KXCodecDispatch* activeDispatch();
// Route every KXCodec_ call through another table (null restores the real engine).
void installDispatch(const KXCodecDispatch* table);
void restoreRealEngine();

// Replace the monotonic clock (microseconds) of recorders and players.
void setClock(std::function<int64_t()> clock);
void clearClock();

// Players behave as if no sound server answered.
void setNoSoundOutput(bool on);
// Every picture a player shows takes this much longer (a slow machine, a costly picture).
void slowPicturePath(int ms);
// Every picture a player decodes takes this much longer (4K HEVC on two cores).
void slowPictureDecoding(int ms);
// The pictures a player dropped because they came late.
int64_t droppedPictures(KXCodecPlayerHandle h);

// The converter's worker is waiting in a pause (it has finished the picture in hand).
bool converterWaitsInPause(KXCodecConverterHandle h);

// A transport stream up to this size is read through to find where its clock goes back; a
// larger one is sampled (0 restores the default).
void setWholeTsScanBytes(int64_t bytes);

// Live engine objects of one family ("Stream", "Frame", ...), or of all with null.
int liveObjects(const char* family);

// The name of the thread that opened the filter library; empty while it is not open.
std::string filterLibraryOpenedOn();
// The filter library, opened aside, comes only this much later (a loaded machine).
void delayFilterLibrary(int ms);

}  // namespace kxcodec_testing
