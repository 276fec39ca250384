#pragma once

#include "AudioTagBlock.h"
#include "AudioTagVorbis.h"

#include <vector>

// Tags of FLAC files: VORBIS_COMMENT and PICTURE metadata blocks. Writing
// rebuilds the metadata area in its order: every other block, every comment
// and picture the caller did not change are carried through.
class AudioTagFlacBlock : public AudioTagBlock
{
public:
    AudioTagFlacBlock(AudioTagStream* stream, int* result);
    ~AudioTagFlacBlock() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    void DropCarried() override { m_carry = false; }
    bool Adopt(AudioTagBlock* source) override;

private:
    int parse();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    int64_t m_flacOffset = 0;
    int64_t m_tagLength = 0;  // VORBIS_COMMENT and PICTURE blocks, headers included
    int64_t m_areaLength = 0; // "fLaC" to the end of the last block
    std::vector<AudioTagVorbisEntry> m_comments;
    AudioTagSnapshot m_parsed;
    bool m_carry = true;
};
