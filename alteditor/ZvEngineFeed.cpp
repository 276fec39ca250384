/*
 * Prepares editor data for the engine: a picture becomes a one-frame raw track, and a subtitle's
 * second colour and opacity become one packed outline colour.
 */
#include "ZvEngineFeed.h"

#include "QVEMediaInfo.h"

#include <QImage>

namespace {
constexpr int kEngineFeedBgraFormat = 30;
} // namespace

uint32_t zvEngineOpacity(int percent)
{
    // The division truncates, so 50 gives 12750 / 100 = 127 and 100 gives 255.
    return uint32_t(percent * 255 / 100);
}

KXCodecTrackHandle zvEngineImageTrack(const QImage& image, uint32_t codec)
{
    const uint32_t w = uint32_t(image.width()), h = uint32_t(image.height());
    KXCodecFrameHandle frame = KXCodec_FrameCreate();
    KXCodec_FrameSetTime(frame, 0);
    KXCodec_FrameSetVideoSize(frame, w, h);
    KXCodec_FrameSetVideoFormat(frame, kEngineFeedBgraFormat);
    KXCodec_FrameSetVideoData(frame, 0, image.constBits(), image.bytesPerLine());
    KXCodecTrackHandle track = KXCodec_TrackCreate(1);
    KXCodec_TrackSetCodec(track, codec);
    KXCodec_TrackSetVideoSize(track, w, h);
    KXCodec_TrackSetFormat(track, kEngineFeedBgraFormat);
    KXCodec_TrackPushFrame(track, frame);
    // A frame without data ends the track.
    KXCodec_FrameSetVideoData(frame, 0, nullptr, 0);
    KXCodec_TrackPushFrame(track, frame);
    KXCodec_FrameRelease(frame);
    return track;
}

bool zvSubtitleOutlined(const QVESubtitleInfo& s)
{
    return s.nSecondOpacity != 0;
}

uint32_t zvSubtitleOutlineColor(const QVESubtitleInfo& s)
{
    if (!zvSubtitleOutlined(s))
        return uint32_t(s.nOutlineColor);
    // The mask drops the colour's own top byte, so the alpha comes from the opacity alone: opacity
    // 50 with colour 0xFF112233 gives 0x7F112233.
    return (zvEngineOpacity(s.nSecondOpacity) << 24) | (uint32_t(s.nSecondColor) & 0xFFFFFFu);
}
