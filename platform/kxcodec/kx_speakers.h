// The speakers an encoded sound stream states for its channels.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace kx {

// The layouts (channel masks) `encoder` writes as layouts readers name: its own list, or
// what FFmpeg's encoders without one are known to take; empty where any layout will do.
std::vector<uint64_t> statedLayouts(const AVCodec* encoder);

// The layout `encoder` is given for sound of layout `wanted`: `wanted` itself where the
// encoder writes it as a layout readers name, else the one of those that gives most of its
// channels a speaker of their own (a side speaker takes a back one where the other has none,
// as swresample then maps it), the one with fewest channels of equals. A channel without a
// place is mixed into its neighbours by the resampler. Encoders that write any layout keep
// `wanted`; so does a layout without named channels.
void speakerLayout(const AVCodec* encoder, const AVChannelLayout& wanted, AVChannelLayout* out);

}  // namespace kx
