// Cue points of copied sound: a FLAC's CUESHEET block, a WAV's `cue ` chunk with the
// labels of its LIST adtl chunk. FFmpeg's muxers write neither.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

struct Source;
struct Output;

// Writes into a finished copy of FLAC into FLAC or WAV into WAV (`out`, its file still
// the job's own) the cue points of `s` that lie in the samples the copy holds, moved to
// its start. True when there is nothing to keep too; false, with an "Error:" line, when
// the file could not be written.
bool keepCuePoints(const Source& s, const Output& out);

}  // namespace kx
