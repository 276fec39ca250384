#pragma once

#include "AudioTagBlock.h"

#include <vector>

// Tags of ASF (WMA) files: the Content Description, the Extended Content
// Description and the Metadata Library inside the Header Extension. Writing
// rebuilds the Header Object; attributes the library does not know are kept,
// and the attribute copies of a field it writes are removed.
class AudioTagAsfBlock : public AudioTagBlock
{
public:
    AudioTagAsfBlock(AudioTagStream* stream, int* result);
    ~AudioTagAsfBlock() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    void DropCarried() override { m_carry = false; }
    bool Adopt(AudioTagBlock* source) override;

private:
    int parse();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    int64_t m_headerSize = 0;
    uint32_t m_objectCount = 0;
    int64_t m_tagSize = 0;
    // Descriptors and Metadata Library records of unknown names, as found.
    std::vector<std::vector<unsigned char>> m_otherDescriptors;
    std::vector<std::vector<unsigned char>> m_otherRecords;
    // Copies of the Content Description's fields as attributes ("Title",
    // "Author", ...), as found: kept while their field is unchanged.
    struct Copy
    {
        std::vector<unsigned char> bytes;
        int id;
        bool record; // in the Metadata Library, not the Extended Content Description
    };
    std::vector<Copy> m_copies;
    AudioTagSnapshot m_parsed;
    bool m_carry = true;
};
