#pragma once

#include "AudioTagStream.h"

// Probes for containers without a magic at a fixed place. Each returns the
// offset of the first audio frame, or -1.
int FindId3v2End(AudioTagStream* stream);
int FindMpegAudio(AudioTagStream* stream);
int FindAdtsAudio(AudioTagStream* stream);
int FindMacAudio(AudioTagStream* stream);
int FindEa3End(AudioTagStream* stream);
int FindEa3Audio(AudioTagStream* stream);
int FindLayer3Audio(AudioTagStream* stream);

struct AudioTagFrameInfo
{
    int version = 0;       // MPEG: 1, 2, or 25 for 2.5; ADTS: the MPEG version bit
    int sampleRate = 0;
    int channels = 0;      // ADTS: the channel configuration
    int bitRate = 0;
    int samplesPerFrame = 0;
    int frameLength = 0;
};

int ParseMpegHeader(const unsigned char* header, AudioTagFrameInfo* info);
int ParseLayer3Header(const unsigned char* header, AudioTagFrameInfo* info);
int ParseAdtsHeader(const unsigned char* header, AudioTagFrameInfo* info);
