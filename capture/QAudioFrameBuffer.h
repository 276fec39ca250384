#pragma once

#include <QObject>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// One kept block of captured sound.
struct AudioFrame {
    std::vector<uint8_t> data;
    uint32_t size = 0;
    uint64_t time = 0; // microseconds
};

// Blocks kept before they go to the recorder, oldest first. One thread at a time uses it.
class QAudioFrameBuffer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Appends a copy of the block.
    void pushFrame(const AudioFrame* frame);
    void pushFrame(AudioFrame&& frame);
    int getCount() const { return int(m_frames.size()); }
    AudioFrame* getFirstFrame() const { return m_frames.empty() ? nullptr : m_frames.front().get(); }
    void popFrame();
    // The newest time stamp minus the oldest; 0 with fewer than two blocks.
    uint64_t getDuration() const;

private:
    std::deque<std::unique_ptr<AudioFrame>> m_frames;
};
