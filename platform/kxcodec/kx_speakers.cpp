// FFmpeg's AAC encoder takes any layout, but only some come out as a layout a reader names:
// 5.1 with side speakers (AC-3's and E-AC-3's 5.1) gets a program config element that
// FFmpeg reads back as no layout and other readers as a back centre where the LFE was.
// Vorbis and Opus keep their channels in one order per count, so a layout of another
// order would put its channels on the wrong speakers; WMA takes two channels at most and
// lists none. Such sound is given the nearest layout the encoder does state before it is
// encoded.
#include "kx_speakers.h"

#include <iterator>

namespace kx {

namespace {

// FFmpeg's AAC encoder writes these as a channel configuration, or with a program config
// element readers name the layout from (2.1, 3.0(back), quad and quad(side)).
constexpr uint64_t kAacLayouts[] = {AV_CH_LAYOUT_MONO,     AV_CH_LAYOUT_STEREO,       AV_CH_LAYOUT_2POINT1,
                                    AV_CH_LAYOUT_SURROUND, AV_CH_LAYOUT_2_1,          AV_CH_LAYOUT_4POINT0,
                                    AV_CH_LAYOUT_QUAD,     AV_CH_LAYOUT_2_2,          AV_CH_LAYOUT_5POINT0_BACK,
                                    AV_CH_LAYOUT_5POINT1_BACK, AV_CH_LAYOUT_7POINT1};
// Vorbis's channel orders (Opus's mapping family 1), one per count.
constexpr uint64_t kVorbisLayouts[] = {AV_CH_LAYOUT_MONO,         AV_CH_LAYOUT_STEREO,       AV_CH_LAYOUT_SURROUND,
                                       AV_CH_LAYOUT_QUAD,         AV_CH_LAYOUT_5POINT0_BACK, AV_CH_LAYOUT_5POINT1_BACK,
                                       AV_CH_LAYOUT_6POINT1,      AV_CH_LAYOUT_7POINT1};

// The speaker a channel plays from where a layout lacks its own.
uint64_t standIn(uint64_t channel) {
    switch (channel) {
    case AV_CH_SIDE_LEFT: return AV_CH_BACK_LEFT;
    case AV_CH_SIDE_RIGHT: return AV_CH_BACK_RIGHT;
    case AV_CH_BACK_LEFT: return AV_CH_SIDE_LEFT;
    case AV_CH_BACK_RIGHT: return AV_CH_SIDE_RIGHT;
    case AV_CH_LOW_FREQUENCY_2: return AV_CH_LOW_FREQUENCY;
    default: return 0;
    }
}

// How many channels of `have` play from a speaker of their own in `target`.
int placedChannels(uint64_t have, uint64_t target) {
    int n = 0;
    for (uint64_t rest = have; rest; rest &= rest - 1) {
        const uint64_t ch = rest & (~rest + 1);
        const uint64_t alt = standIn(ch);
        if ((target & ch) || (alt && (target & alt) && !(have & alt))) ++n;
    }
    return n;
}

}  // namespace

std::vector<uint64_t> statedLayouts(const AVCodec* encoder) {
    std::vector<uint64_t> out;
    if (encoder->ch_layouts) {
        for (const AVChannelLayout* l = encoder->ch_layouts; l->nb_channels; ++l)
            if (l->order == AV_CHANNEL_ORDER_NATIVE) out.push_back(l->u.mask);
    } else if (encoder->id == AV_CODEC_ID_AAC) {
        out.assign(std::begin(kAacLayouts), std::end(kAacLayouts));
    } else if (encoder->id == AV_CODEC_ID_VORBIS || encoder->id == AV_CODEC_ID_OPUS) {
        out.assign(std::begin(kVorbisLayouts), std::end(kVorbisLayouts));
    } else if (encoder->id == AV_CODEC_ID_WMAV1 || encoder->id == AV_CODEC_ID_WMAV2) {
        out = {AV_CH_LAYOUT_MONO, AV_CH_LAYOUT_STEREO};
    }
    return out;
}

void speakerLayout(const AVCodec* encoder, const AVChannelLayout& wanted, AVChannelLayout* out) {
    av_channel_layout_uninit(out);
    const std::vector<uint64_t> stated = statedLayouts(encoder);
    if (stated.empty() || wanted.order != AV_CHANNEL_ORDER_NATIVE) {
        av_channel_layout_copy(out, &wanted);
        return;
    }
    const uint64_t have = wanted.u.mask;
    uint64_t best = 0;
    int bestPlaced = -1;
    for (uint64_t mask : stated) {
        if (mask == have) {
            best = mask;
            break;
        }
        const int placed = placedChannels(have, mask);
        if (placed > bestPlaced || (placed == bestPlaced && __builtin_popcountll(mask) < __builtin_popcountll(best)))
            best = mask, bestPlaced = placed;
    }
    if (av_channel_layout_from_mask(out, best) < 0) av_channel_layout_copy(out, &wanted);
}

}  // namespace kx
