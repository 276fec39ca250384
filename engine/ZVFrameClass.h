#pragma once

#include <QObject>

// Holds one engine frame (its own reference) and reads a decoded picture.
// Without a frame: format -1, sizes and strides 0, data null.
class ZVFrameClass : public QObject
{
public:
    explicit ZVFrameClass(QObject* parent = nullptr);
    ~ZVFrameClass() override;
    ZVFrameClass(const ZVFrameClass&) = delete;
    ZVFrameClass& operator=(const ZVFrameClass&) = delete;

    void Create_Frame();
    // Takes a reference of its own on the given frame, which stays the caller's.
    void* Reference_Frame(void* frame);
    void Release_Frame();
    bool IsCreateFrame() const { return m_frame != nullptr; }
    void* getFrame() const { return m_frame; }

    // The engine's pixel format: 0 planar YUV 4:2:0, 30 one-plane BGRA.
    int GetVideoFormat_Frame();
    int GetVideoWidth_Frame();
    int GetVideoHeight_Frame();
    int GetVideoStride_Frame(uint plane);
    uchar* GetVideoData_Frame(uint plane);

private:
    void* m_frame = nullptr;
};
