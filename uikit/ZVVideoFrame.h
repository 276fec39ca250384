#pragma once

#include <QByteArray>
#include <QtGlobal>

// A video frame copied off the caller's buffers, so that the caller may reuse
// them at once: packed BGRA (plane 0) or planar YUV 4:2:0 (planes 0, 1, 2).
// Empty planes make a clearing frame.
struct ZVVideoFrame
{
    int width = 0;
    int height = 0;
    QByteArray plane0;
    QByteArray plane1;
    QByteArray plane2;
    int lineSize0 = 0;
    int lineSize1 = 0;
    int lineSize2 = 0;

    bool isClear() const { return plane0.isEmpty(); }
};

// The textures a shown frame lives in: sides are powers of two of at least
// 128, and only the frame's share of them is drawn. For planar frames the
// size is the Y texture's; U and V are half of it each way.
struct ZVVideoTextures
{
    int frameWidth = 0;  // the frame shown; 0 when nothing is
    int frameHeight = 0;
    int width = 0;
    int height = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

namespace zvvideo {

// The smallest power of two not below n, raised to 128.
int textureSide(qint64 n);

// False for a frame whose geometry does not hold together (it is never read).
bool packedFrameFits(int width, int height, qint64 stride);
bool yuvFrameFits(unsigned char* const* planes, int width, int height, const int* strides);

// Copies of frames that fit. A planar frame of odd height gets its last Y row
// once more, and every chroma row is neutral (128) right of the picture so
// that filtering at the edge adds no colour.
ZVVideoFrame copyPackedFrame(const unsigned char* data, int width, int height, int stride);
ZVVideoFrame copyYuvFrame(unsigned char* const* planes, int width, int height, const int* strides);

// True when the frame needs new textures, whose sizes are then in `t`; false
// when it only uploads into the ones it has.
bool planPackedTextures(ZVVideoTextures& t, const ZVVideoFrame& frame);
bool planYuvTextures(ZVVideoTextures& t, const ZVVideoFrame& frame);

} // namespace zvvideo
