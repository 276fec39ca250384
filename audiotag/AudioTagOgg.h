#pragma once

#include "AudioTagBlock.h"
#include "AudioTagVorbis.h"

#include <vector>

// One Ogg page as read from a stream.
struct AudioTagOggPage
{
    unsigned char header[27];
    std::vector<unsigned char> lacing;
    std::vector<unsigned char> body;
    int64_t offset = 0;
    int64_t Length() const { return 27 + int64_t(lacing.size()) + int64_t(body.size()); }
    uint32_t Serial() const;
    uint32_t Sequence() const;
    int HeaderType() const { return header[5]; }
    uint64_t Granule() const;
};

// Reads the page at the stream's position; -1 on a short read or a wrong
// capture pattern.
int ReadOggPage(AudioTagStream* stream, AudioTagOggPage& page);
// Sets the sequence number and the checksum (through libogg) of a page
// given as header, lacing and body, and returns its bytes.
std::vector<unsigned char> AudioTagOggPageBytes(const unsigned char* header27, const std::vector<unsigned char>& lacing,
                                                const unsigned char* body, size_t bodyLength);
// Resizes a region, then adds delta to the sequence number of every later
// page of the serial, with a new checksum.
int ResizeOggRegion(AudioTagStream* stream, int64_t offset, int64_t oldLength, int64_t newLength, uint32_t serial,
                    int delta);

// The comment header of the Vorbis or Opus stream of an Ogg file.
class AudioTagOggBlock : public AudioTagBlock
{
public:
    AudioTagOggBlock(AudioTagStream* stream, int* result);
    ~AudioTagOggBlock() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    void DropCarried() override { m_carry = false; }
    bool Adopt(AudioTagBlock* source) override;

private:
    int parse();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    std::vector<unsigned char> m_vendor;
    bool m_haveVendor = false;
    uint32_t m_serial = 0;
    uint32_t m_firstSequence = 0;
    int64_t m_idPageOffset = 0;     // the page that ends the identification header
    int64_t m_idPageEnd = 0;
    int64_t m_startPage = 0;        // the page the comment header begins on
    int m_startSegment = 0;         // its first lacing value there
    int64_t m_endPage = 0;          // the page it ends on
    int m_endSegment = 0;           // its last lacing value there
    int64_t m_commentLength = 0;    // 0 when the stream has none
    bool m_tooLarge = false;        // a comment header larger than we read: never rewritten
    bool m_opus = false;            // an Opus stream (OpusHead, OpusTags)
    std::vector<AudioTagVorbisEntry> m_comments;
    AudioTagSnapshot m_parsed;
    bool m_carry = true;
};
