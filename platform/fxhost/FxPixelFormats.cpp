#include "FxPixelFormats.h"

#include "Framefx.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace fxhost {

namespace {
struct FormatPair {
    int module;
    AVPixelFormat ffmpeg;
};
const FormatPair kFormats[] = {
    {FRAMEFX_FMT_YUV420P, AV_PIX_FMT_YUV420P}, {FRAMEFX_FMT_RGB24, AV_PIX_FMT_RGB24},
    {FRAMEFX_FMT_BGR24, AV_PIX_FMT_BGR24},     {FRAMEFX_FMT_RGBA, AV_PIX_FMT_RGBA},
    {FRAMEFX_FMT_BGRA, AV_PIX_FMT_BGRA},       {FRAMEFX_FMT_YUVA420P, AV_PIX_FMT_YUVA420P},
    {FRAMEFX_FMT_RGB0, AV_PIX_FMT_RGB0},       {FRAMEFX_FMT_BGR0, AV_PIX_FMT_BGR0},
};
} // namespace

int moduleFormatOf(AVPixelFormat format)
{
    for (const auto& f : kFormats)
        if (f.ffmpeg == format)
            return f.module;
    return -1;
}

AVPixelFormat ffmpegFormatOf(int moduleFormat)
{
    for (const auto& f : kFormats)
        if (f.module == moduleFormat)
            return f.ffmpeg;
    return AV_PIX_FMT_NONE;
}

AVFrame* allocFrame(AVPixelFormat format, int width, int height)
{
    AVFrame* f = av_frame_alloc();
    if (!f)
        return nullptr;
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        return nullptr;
    }
    return f;
}

bool convertFrame(AVFrame* dst, const AVFrame* src)
{
    SwsContext* sws = sws_getContext(src->width, src->height, AVPixelFormat(src->format), dst->width, dst->height,
                                     AVPixelFormat(dst->format), SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws)
        return false;
    const int rows = sws_scale(sws, src->data, src->linesize, 0, src->height, dst->data, dst->linesize);
    sws_freeContext(sws);
    return rows > 0;
}

void copyPicture(AVFrame* dst, const AVFrame* src)
{
    av_image_copy(dst->data, dst->linesize, const_cast<const uint8_t**>(src->data), src->linesize,
                  AVPixelFormat(src->format), src->width, src->height);
}

} // namespace fxhost
