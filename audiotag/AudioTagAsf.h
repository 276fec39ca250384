#pragma once

#include "AudioTagBlock.h"

// Tags of ASF (WMA) files: the Content Description, the Extended Content
// Description and the Metadata Library inside the Header Extension. Writing
// rebuilds the Header Object.
class AudioTagAsfBlock : public AudioTagBlock
{
public:
    AudioTagAsfBlock(AudioTagStream* stream, int* result);
    ~AudioTagAsfBlock() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }

private:
    int parse();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    int64_t m_headerSize = 0;
    uint32_t m_objectCount = 0;
    int64_t m_tagSize = 0;
};
