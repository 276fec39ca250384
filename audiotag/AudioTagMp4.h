#pragma once

#include "AudioTagBlock.h"

#include <string>
#include <vector>

// iTunes-style metadata of MP4 files: moov/udta/meta/ilst, plus QuickTime
// text atoms directly under moov/udta.
class AudioTagMp4Block : public AudioTagBlock
{
public:
    AudioTagMp4Block(AudioTagStream* stream, int* result);
    ~AudioTagMp4Block() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    void DropCarried() override { m_carry = false; }
    bool Adopt(AudioTagBlock* source) override;
    // Adds a freeform text atom (----, mean "com.apple.iTunes") that the next Write puts at
    // the end of the list: a field the item ids have no name for. Empty names are refused.
    bool AddFreeform(const std::string& name, const std::string& utf8Value);

    // Adds delta to every absolute offset that points behind moov's body: the
    // chunk offsets of moov's tracks, the base data offsets of the fragments
    // after moov and the fragment offsets of mfra. Returns 0, or -1 when a
    // box size cannot be trusted, a table cannot be read or written or an
    // offset would not fit its field (then nothing was changed).
    static int ShiftChunkOffsets(AudioTagStream* stream, int64_t bodyOffset, int64_t bodyLength, int64_t delta);

private:
    int parse();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    int64_t m_moovOffset = 0;
    int64_t m_moovSize = 0;
    int m_moovExtra = 0;
    int64_t m_udtaOffset = 0;
    int64_t m_udtaSize = 0;
    AudioTagSnapshot m_parsed;
    bool m_carry = true;
    // The ilst atoms of another file, taken in place of this file's own (Adopt).
    std::vector<std::vector<unsigned char>> m_adopted;
    bool m_hasAdopted = false;
    // Freeform atoms to add on the next Write.
    std::vector<std::vector<unsigned char>> m_freeform;
};
