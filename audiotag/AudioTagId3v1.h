#pragma once

#include "AudioTagBlock.h"

// The fixed 128-byte ID3v1 / ID3v1.1 tag at the end of a file.
class AudioTagId3v1Block : public AudioTagBlock
{
public:
    AudioTagId3v1Block(AudioTagStream* stream, int* result);
    ~AudioTagId3v1Block() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    bool Adopt(AudioTagBlock* source) override;
    bool Holds(int id, int type) const override { return id >= 0 && id <= 6 && type == AudioTagItemType_Text; }

private:
    int parse();
    bool hasTag();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
};
