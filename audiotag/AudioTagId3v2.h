#pragma once

#include "AudioTagBlock.h"

#include <string>
#include <vector>

// ID3v2 tags (2.2, 2.3, 2.4) at the start of a file, unsynchronised or not;
// written back as 2.3 with UTF-16 text. Frames the caller did not change are
// carried over as they were (2.4 frames in their 2.3 form), in their order.
class AudioTagId3v2Block : public AudioTagBlock
{
public:
    AudioTagId3v2Block(AudioTagStream* stream, int* result, int slot = 1);
    ~AudioTagId3v2Block() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    void DropCarried() override { m_carry = false; }
    int64_t TagLength() const { return m_tagLength; }

private:
    // One frame of the tag in its 2.3 form, ready to be written again.
    struct Frame
    {
        std::string name;                 // four characters
        std::vector<unsigned char> bytes; // as written: 2.3 frame header and body
        int id = -1;                      // the item id it gives, -1 for a frame carried blind
        bool carriable = true;            // false: only its value can be written again
    };

    int parse();
    // Adds the item a frame gives; its id, or -1 when it is carried blind.
    int readFrame(const char* name, int version, const std::vector<unsigned char>& body);

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    int m_slot;
    int64_t m_tagLength = 0;
    std::vector<Frame> m_frames;
    AudioTagSnapshot m_parsed;
    bool m_carry = true;
};
