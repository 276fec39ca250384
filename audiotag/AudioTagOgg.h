#pragma once

#include "AudioTagBlock.h"

class AudioTagOggBlock : public AudioTagBlock
{
public:
    AudioTagOggBlock(AudioTagStream* stream, int* result) : m_stream(stream) { if (result) *result = -1; }
    int Reload() override { return -1; }
    int Write() override { return -1; }
    AudioTagItemList* Items() override { return nullptr; }

private:
    AudioTagStream* m_stream;
};
