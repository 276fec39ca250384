#pragma once

#include "AudioTagBlock.h"

#include <memory>
#include <vector>

class AudioTagId3v2Block;
class AudioTagBufferStream;

// The LIST "INFO" chunk of WAV files; text is written in UTF-8, and every
// entry the caller did not change (the encoder's among them) is kept.
class AudioTagRiffBlock : public AudioTagBlock
{
public:
    AudioTagRiffBlock(AudioTagStream* stream, int* result);
    ~AudioTagRiffBlock() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    void DropCarried() override { m_carry = false; }
    bool Adopt(AudioTagBlock* source) override;
    // Text of the ids the INFO list names, never a picture.
    bool Holds(int id, int type) const override { return id >= 0 && id <= 7 && type == AudioTagItemType_Text; }

private:
    int parse();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    uint32_t m_riffSize = 0;
    int64_t m_listOffset = 0;
    int64_t m_listLength = 0; // header included; 0 when there is none
    int64_t m_insertAt = 12;  // where a new LIST goes: after the last whole chunk
    bool m_insertPad = false; // that chunk misses its pad byte at the end of the file
    struct Entry
    {
        std::vector<unsigned char> bytes; // header, text and pad byte
        int id;
    };
    std::vector<Entry> m_entries;
    AudioTagSnapshot m_parsed;
    bool m_carry = true;
};

// The ID3v2 tag that some writers keep in an "id3 " chunk of a WAV file beside
// LIST INFO, and that readers show in its place, and the "ID3 " chunk that holds
// the tags of an AIFF file: read and written as an ID3v2 block over a copy of the
// chunk's data, the chunk then replaced whole (and removed when the tag is emptied).
class AudioTagRiffId3Block : public AudioTagBlock
{
public:
    AudioTagRiffId3Block(AudioTagStream* stream, int* result);
    ~AudioTagRiffId3Block() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override;
    void DropCarried() override;
    bool Adopt(AudioTagBlock* source) override;
    bool AdoptBeside(AudioTagBlock* source) override;
    AudioTagBlock* Unwrapped() override;

private:
    int parse();

    AudioTagStream* m_stream;
    std::unique_ptr<AudioTagBufferStream> m_copy;
    std::unique_ptr<AudioTagId3v2Block> m_tag;
    bool m_loaded = false; // false: the file's chunk is too large to take in
    bool m_dropCarried = false;
};
