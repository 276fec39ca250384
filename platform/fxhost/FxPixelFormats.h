#pragma once
// The effect modules number pixel formats as an older FFmpeg did; the host
// translates them to the FFmpeg it runs with by name, never by value.

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace fxhost {

// The module's number for an FFmpeg pixel format, or -1 when modules do not know it.
int moduleFormatOf(AVPixelFormat format);
// The FFmpeg pixel format of a module number, or AV_PIX_FMT_NONE.
AVPixelFormat ffmpegFormatOf(int moduleFormat);

// A frame with its own buffers in an FFmpeg format.
AVFrame* allocFrame(AVPixelFormat format, int width, int height);
// Converts (and scales) src into dst, both in FFmpeg formats. False when swscale cannot.
bool convertFrame(AVFrame* dst, const AVFrame* src);
// Copies the picture of src into dst of the same format and size.
void copyPicture(AVFrame* dst, const AVFrame* src);

} // namespace fxhost
