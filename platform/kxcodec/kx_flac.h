// FLAC files whose header states no length: a writer killed before it went back to write
// it at the end (a recording), or one that wrote to a pipe. The frames themselves say
// which samples they hold.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

struct Stream;

// How long a FLAC file whose header gives no length plays, from its last whole frames,
// in microseconds; -1 when it is not such a file (not FLAC, or its length is stated), 0
// when no whole frame is found.
int64_t flacLengthFromFramesUs(Stream* s);

// Gives a FLAC file that states no length its length and seek points (one about every
// 10 s), and drops a frame a killed writer left half written: in a copy beside it, renamed
// over it only when whole. 1 rewritten, 2 nothing to do (not such a file, or no whole
// frame in it), 0 failed (the file is left as it was).
int finishFlac(const std::string& path);
// The same where the file lies, for a disk with no room for a copy (a recording stopped by
// a full disk): the half-written frame cut off, then the header rewritten at its own size,
// the seek points in its padding (fewer where it is short).
int finishFlacInPlace(const std::string& path);

}  // namespace kx
