#pragma once

#include "AudioTagBlock.h"

#include <vector>

// APEv1/APEv2 tags at the end of a file, in front of an ID3v1 tag when one is
// there; written as APEv2 with header and footer.
class AudioTagApeBlock : public AudioTagBlock
{
public:
    AudioTagApeBlock(AudioTagStream* stream, int* result);
    ~AudioTagApeBlock() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    void DropCarried() override { m_carry = false; }
    bool Adopt(AudioTagBlock* source) override;
    bool Holds(int id, int /*type*/) const override { return id >= 0 && id <= 9; }

private:
    int parse();
    int64_t tagEnd();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    int64_t m_start = 0;
    int64_t m_total = 0;
    // Every item of the tag as found (header, key, value) and the id it gives.
    struct Entry
    {
        std::vector<unsigned char> bytes;
        int id;
    };
    std::vector<Entry> m_entries;
    AudioTagSnapshot m_parsed;
    bool m_carry = true;
};
