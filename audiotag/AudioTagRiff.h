#pragma once

#include "AudioTagBlock.h"

// The LIST "INFO" chunk of WAV files; text is written in GBK.
class AudioTagRiffBlock : public AudioTagBlock
{
public:
    AudioTagRiffBlock(AudioTagStream* stream, int* result);
    ~AudioTagRiffBlock() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }

private:
    int parse();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    uint32_t m_riffSize = 0;
    int64_t m_listOffset = 0;
    int64_t m_listLength = 0; // header included; 0 when there is none
};
