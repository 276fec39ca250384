/*
 * Keeps at most one engine frame handle, drops the old one before taking another and on
 * destruction, and answers picture queries through it.
 */
#include "ZVFrameClass.h"

#include "kxcodec.h"

ZVFrameClass::ZVFrameClass(QObject* parent)
    : QObject(parent)
{
}

ZVFrameClass::~ZVFrameClass()
{
    Release_Frame();
}

void ZVFrameClass::Create_Frame()
{
    if (!m_frame)
        m_frame = KXCodec_FrameCreate();
}

void* ZVFrameClass::Reference_Frame(void* frame)
{
    // The held reference goes first, since overwriting m_frame would leak it; a null argument
    // therefore just empties the object.
    Release_Frame();
    m_frame = frame ? KXCodec_FrameReference(frame) : nullptr;
    return m_frame;
}

void ZVFrameClass::Release_Frame()
{
    if (!m_frame)
        return;
    KXCodec_FrameRelease(m_frame);
    m_frame = nullptr;
}

int ZVFrameClass::GetVideoFormat_Frame()
{
    // -1 rather than 0 for "no frame", because 0 is a real format.
    return m_frame ? KXCodec_FrameGetVideoFormat(m_frame) : -1;
}

int ZVFrameClass::GetVideoWidth_Frame()
{
    return m_frame ? KXCodec_FrameGetVideoWidth(m_frame) : 0;
}

int ZVFrameClass::GetVideoHeight_Frame()
{
    return m_frame ? KXCodec_FrameGetVideoHeight(m_frame) : 0;
}

int ZVFrameClass::GetVideoStride_Frame(uint plane)
{
    return m_frame ? KXCodec_FrameGetVideoStride(m_frame, plane) : 0;
}

uchar* ZVFrameClass::GetVideoData_Frame(uint plane)
{
    return m_frame ? KXCodec_FrameGetVideoData(m_frame, plane) : nullptr;
}
