/*
 * Checks the geometry of incoming frames, copies their planes into buffers the frame owns, and
 * decides whether the current textures can hold them. The fit check has to pass before the
 * matching copy, because the copies size and read memory from the dimensions and strides without
 * testing them again. The plan functions then compare the copy with the ZVVideoTextures state and
 * update that state before they return true.
 */
#include "ZVVideoFrame.h"

#include <cstring>

namespace {

// Frames beyond these are refused rather than allocated.
constexpr qint64 VideoFrameMaxSide = 16384;
constexpr qint64 VideoFrameMaxPlaneBytes = qint64(1) << 30;
constexpr int VideoTextureMinSide = 128;

void showFrameInTextures(ZVVideoTextures& t, const ZVVideoFrame& frame)
{
    t.frameWidth = frame.width;
    t.frameHeight = frame.height;
    // The share of the texture that the picture covers: 1920 by 1080 in 2048 by 2048 gives 0.9375
    // and about 0.527. The texture sides must be set before this runs.
    t.scaleX = float(frame.width) / float(t.width);
    t.scaleY = float(frame.height) / float(t.height);
}

} // namespace

namespace zvvideo {

int textureSide(qint64 n)
{
    // Doubling from 1 turns 1920 into 2048 and leaves an exact power such as 1024 alone; zero or a
    // negative n ends at the minimum side.
    qint64 p = 1;
    while (p < n)
        p <<= 1;
    return int(qMax<qint64>(VideoTextureMinSide, p));
}

bool packedFrameFits(int width, int height, qint64 stride)
{
    // The stride may exceed four bytes per pixel, as padding, but not fall below it. The plane
    // limit of 2^30 bytes keeps the size that copyPackedFrame casts to int in range.
    return width > 0 && height > 0 && width <= VideoFrameMaxSide && height <= VideoFrameMaxSide
           && stride >= qint64(width) * 4 && stride * height <= VideoFrameMaxPlaneBytes;
}

bool yuvFrameFits(unsigned char* const* planes, int width, int height, const int* strides)
{
    if (!planes || !planes[0] || !planes[1] || !planes[2] || !strides || width <= 0 || height <= 0
        || width > VideoFrameMaxSide || height > VideoFrameMaxSide)
        return false;
    // Odd sizes round up: a 5 by 5 picture needs chroma rows of 3 samples, and its 6 luma rows
    // pair with 3 chroma rows.
    const qint64 chromaWidth = (qint64(width) + 1) / 2;
    const qint64 evenHeight = (qint64(height) + 1) / 2 * 2;
    return strides[0] >= width && strides[1] >= chromaWidth && strides[2] >= chromaWidth
           && qint64(strides[0]) * evenHeight <= VideoFrameMaxPlaneBytes
           && qint64(strides[1]) * evenHeight / 2 <= VideoFrameMaxPlaneBytes
           && qint64(strides[2]) * evenHeight / 2 <= VideoFrameMaxPlaneBytes;
}

ZVVideoFrame copyPackedFrame(const unsigned char* data, int width, int height, int stride)
{
    ZVVideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.lineSize0 = stride;
    frame.plane0 = QByteArray(reinterpret_cast<const char*>(data), int(qint64(stride) * height));
    return frame;
}

ZVVideoFrame copyYuvFrame(unsigned char* const* planes, int width, int height, const int* strides)
{
    ZVVideoFrame frame;
    const int evenHeight = (height + 1) / 2 * 2;
    const int chromaWidth = (width + 1) / 2;
    frame.width = width;
    frame.height = height;
    frame.lineSize0 = strides[0];
    frame.lineSize1 = strides[1];
    frame.lineSize2 = strides[2];
    frame.plane0.resize(evenHeight * strides[0]);
    std::memcpy(frame.plane0.data(), planes[0], size_t(height) * size_t(strides[0]));
    // Only height rows are read from the source, so the extra one comes from the last: for height
    // 5, row 4 is copied into row 5.
    if (evenHeight != height)
        std::memcpy(frame.plane0.data() + size_t(height) * size_t(strides[0]),
                    planes[0] + size_t(height - 1) * size_t(strides[0]), size_t(strides[0]));
    QByteArray* chroma[2] = {&frame.plane1, &frame.plane2};
    for (int i = 0; i < 2; ++i) {
        const int ls = strides[i + 1];
        QByteArray& out = *chroma[i];
        out.resize(evenHeight / 2 * ls);
        std::memcpy(out.data(), planes[i + 1], size_t(evenHeight / 2) * size_t(ls));
        // With a stride of 8 and a chroma width of 5, bytes 5 to 7 of each row are overwritten.
        // yuvFrameFits ensures that the length is not negative.
        for (int row = 0; row < evenHeight / 2; ++row)
            std::memset(out.data() + size_t(row) * ls + chromaWidth, 128, size_t(ls - chromaWidth));
    }
    return frame;
}

bool planPackedTextures(ZVVideoTextures& t, const ZVVideoFrame& frame)
{
    // A changed frame size makes a new plan even if the old textures could hold it; a changed
    // stride does so only when it no longer fits.
    if (frame.width == t.frameWidth && frame.height == t.frameHeight && frame.lineSize0 <= 4 * qint64(t.width))
        return false;
    // The width follows the stride, padding included: 7680 bytes are 1920 pixels and give 2048.
    // The scale still uses the frame's width, which leaves the padding out of the drawn share.
    t.width = textureSide(frame.lineSize0 / 4);
    t.height = textureSide(frame.height);
    showFrameInTextures(t, frame);
    return true;
}

bool planYuvTextures(ZVVideoTextures& t, const ZVVideoFrame& frame)
{
    if (frame.width == t.frameWidth && frame.height == t.frameHeight && frame.lineSize0 <= t.width
        && frame.lineSize1 <= t.width / 2 && frame.lineSize2 <= t.width / 2)
        return false;
    // Chroma textures are half as wide, so a chroma stride counts double: strides of 1920, 1100
    // and 1100 ask for 2200 and give 4096.
    t.width = textureSide(qMax<qint64>(frame.lineSize0, 2 * qint64(qMax(frame.lineSize1, frame.lineSize2))));
    t.height = textureSide(frame.height);
    showFrameInTextures(t, frame);
    return true;
}

} // namespace zvvideo
