/*
 * Queues captured audio blocks in arrival order, with the buffer owning them until they are
 * popped.
 */
#include "QAudioFrameBuffer.h"

void QAudioFrameBuffer::pushFrame(const AudioFrame* frame)
{
    if (frame)
        m_frames.push_back(std::make_unique<AudioFrame>(*frame));
}

void QAudioFrameBuffer::pushFrame(AudioFrame&& frame)
{
    m_frames.push_back(std::make_unique<AudioFrame>(std::move(frame)));
}

void QAudioFrameBuffer::popFrame()
{
    // Popping frees the block, so a pointer from getFirstFrame() is dead afterwards.
    if (!m_frames.empty())
        m_frames.pop_front();
}

uint64_t QAudioFrameBuffer::getDuration() const
{
    if (m_frames.size() < 2)
        return 0;
    // Stamps 1000, 11000 and 21000 give 20000; the newest block's own length is not counted.
    return m_frames.back()->time - m_frames.front()->time;
}

#include "moc_QAudioFrameBuffer.cpp"
