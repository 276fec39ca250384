#pragma once

#include "AudioTagBlock.h"

// ID3v2 tags (2.2, 2.3, 2.4) at the start of a file; written back as 2.3 with
// UTF-16 text.
class AudioTagId3v2Block : public AudioTagBlock
{
public:
    AudioTagId3v2Block(AudioTagStream* stream, int* result, int slot = 1);
    ~AudioTagId3v2Block() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    int64_t TagLength() const { return m_tagLength; }

private:
    int parse();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    int m_slot;
    int64_t m_tagLength = 0;
};
