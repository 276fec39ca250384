// The sample format lossless sound keeps when it is encoded again losslessly.
#pragma once

#include "kx_model.h"

#include <string>

namespace kx {

// The encoder for sound of `source` (a decoder's parameters) where `encoder` was chosen:
// when both are lossless and the model asks for no sample format, the source's depth is
// kept: the container's own PCM codec (`containerDefault`: none was asked for) gives way
// to the PCM codec of that depth, an integer encoder (FLAC, ALAC) takes its 24-bit format
// for more than 16 bits (the model's sample format is set; float and 32-bit sound are
// logged as made 24-bit).
const AVCodec* keepSoundDepth(const AVCodecParameters* source, const AVCodec* encoder, bool containerDefault,
                              const AVOutputFormat* of, EditModel& model, const std::string& sourceName);

}  // namespace kx
