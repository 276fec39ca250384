/*
 * Reads and rewrites the metadata area of a FLAC stream, from the "fLaC" marker to the end of the
 * last metadata block. Parsing walks the block headers, notes where comments and pictures lie, and
 * loads them into the item list, the raw comments and a snapshot. Writing uses the snapshot to
 * tell changed fields from untouched ones, builds the whole new area in memory, then resizes the
 * region and stores it. It ends by parsing again, since the kept offset and lengths describe the
 * area as last read.
 */
#include "AudioTagFlac.h"

#include "AudioTagBytes.h"
#include "AudioTagProbe.h"
#include "AudioTagVorbis.h"

#include <cstring>

using AudioTagBytes::be32;

namespace {

const uint32_t MaxBlock = 0xFFFFFF;

// The length goes in high byte first: 300 becomes 00 01 2C. The last-block flag, the top bit of
// the first byte, is left clear until Write knows the final block.
void appendHeader(std::vector<unsigned char>& v, int type, uint32_t length)
{
    v.push_back((unsigned char)type);
    v.push_back((length >> 16) & 0xFF);
    v.push_back((length >> 8) & 0xFF);
    v.push_back(length & 0xFF);
}

} // namespace

AudioTagFlacBlock::AudioTagFlacBlock(AudioTagStream* stream, int* result)
    : m_stream(stream)
{
    int r = parse();
    if (result)
        *result = r;
}

AudioTagFlacBlock::~AudioTagFlacBlock()
{
    delete m_items;
}

int AudioTagFlacBlock::Reload()
{
    return parse();
}

// Starts from an empty state, so after a failure m_items is null and Write refuses to run. A FLAC
// stream without tags still gives 0.
int AudioTagFlacBlock::parse()
{
    delete m_items;
    m_items = nullptr;
    m_flacOffset = m_tagLength = m_areaLength = 0;
    m_comments.clear();
    m_parsed = AudioTagSnapshot();
    if (!m_stream)
        return -1;
    AudioTagStreamView view(m_stream);
    int64_t pos = FindId3v2End(&view);
    if (pos < 0)
        pos = 0;
    // The marker has to begin within 4096 bytes of the ID3v2 tag's end, or of the stream's start
    // if there is none.
    const int64_t limit = pos + 4096;
    unsigned char b[16];
    for (;;) {
        if (pos >= limit || !StreamReadAt(&view, pos, b, 4))
            return -1;
        if (b[0] != 0)
            break;
        // Just the leading zeros are skipped, so the marker is not jumped over: 00 00 'f' 'L'
        // moves pos by 2 and the next read starts at 'f'.
        int zeros = 1;
        for (int i = 1; i < 4 && b[i] == 0; ++i)
            ++zeros;
        pos += zeros;
    }
    if (std::memcmp(b, "fLaC", 4) != 0) {
        if (std::memcmp(b, "FLAC", 4) != 0 || !StreamReadAt(&view, pos + 4, b + 4, 9) || b[4] != 1
            || std::memcmp(b + 9, "fLaC", 4) != 0)
            return -1;
        pos += 9;
    }
    const int64_t flac = pos;
    pos += 4;
    struct Body
    {
        int64_t offset;
        uint32_t length;
    };
    std::vector<Body> pictures, comments;
    int64_t tagLength = 0;
    bool streamInfo = false, last = false;
    while (!last) {
        unsigned char h[4];
        if (!StreamReadAt(&view, pos, h, 4))
            break;
        last = (h[0] & 0x80) != 0;
        int type = h[0] & 0x7F;
        uint32_t length = (uint32_t(h[1]) << 16) | (uint32_t(h[2]) << 8) | h[3];
        const int64_t body = pos + 4;
        if (type == 0) {
            unsigned char si[14];
            if (length > 33 && StreamReadAt(&view, body, si, 14)) {
                // The sample rate is 20 bits from byte 10 on; after three channel bits come 5 bits
                // of sample size less one. Bytes 0A C4 42 F0 give 40960 + 3136 + 4 = 44100 Hz and
                // 15 + 1 = 16 bits.
                uint32_t rate = (uint32_t(si[10]) << 12) | (uint32_t(si[11]) << 4) | (si[12] >> 4);
                uint32_t bits = (((si[12] & 1) << 4) | (si[13] >> 4)) + 1;
                streamInfo = rate >= 1 && rate <= 655350 && bits >= 4;
            }
        } else if (type == 4) {
            // At most ten blocks of a kind are loaded, but tagLength counts the rest too, because
            // Write uses it to see whether there is anything to remove.
            if (comments.size() < 10)
                comments.push_back({body, length});
            tagLength += 4 + length;
        } else if (type == 6) {
            if (pictures.size() < 10)
                pictures.push_back({body, length});
            tagLength += 4 + length;
        }
        pos = body + length;
        if (view.Length() < pos)
            return -1; // a block that passes the end of the file
    }
    if (!streamInfo)
        return -1;
    m_items = new AudioTagItemList(20);
    m_flacOffset = flac;
    m_tagLength = tagLength;
    m_areaLength = pos - flac;
    for (const Body& c : comments)
        if (view.Seek(c.offset) == c.offset)
            ReadVorbisComments(m_items, &view, 7, c.length, &m_comments);
    for (const Body& p : pictures) {
        // A picture has 32 fixed bytes: the type, two text lengths and five numbers, 4 bytes each.
        // With the MIME type "image/png" and no description, the five numbers start at offset 21
        // and the image at 41. A picture whose texts or numbers pass the end of its block is
        // skipped, and the parse goes on.
        if (p.length < 32 || p.length - 32 > uint32_t(AudioTagLoadLimit()) || view.Seek(p.offset + 4) != p.offset + 4)
            continue;
        unsigned char n[4];
        if (!StreamReadFull(&view, n, 4))
            continue;
        int64_t at = p.offset + 8 + be32(n);
        if (at + 4 > p.offset + p.length || !StreamReadAt(&view, at, n, 4))
            continue;
        at += 4 + be32(n);
        unsigned char dims[20];
        if (at + 20 > p.offset + p.length || !StreamReadAt(&view, at, dims, 20))
            continue;
        at += 20;
        int64_t room = p.offset + p.length - at;
        // A stated size larger than the block is cut to what the block has left. The read below
        // continues where dims ended.
        int64_t take = std::min<int64_t>(be32(dims + 16), room);
        if (take <= 0)
            continue;
        std::vector<unsigned char> data(static_cast<size_t>(take));
        if (StreamReadFull(&view, data.data(), int(take)))
            m_items->AddPicture(7, AudioTagItem_CoverArt, int(take), data.data());
    }
    m_parsed.Take(m_items);
    return 0;
}

int AudioTagFlacBlock::Write()
{
    if (!m_stream || !m_items)
        return -1;
    AudioTagKeptItems kept = AudioTagPruneItems(m_items, 9, true);
    // 1 means there are no values to write and no tag blocks to remove.
    if (kept.count == 0 && m_tagLength == 0)
        return 1;
    // A list of the kept items only, for the comment builder.
    AudioTagItemList prunedList(20);
    for (int k = 0; k < kept.count; ++k)
        prunedList.Add(kept.byId[kept.order[k]]);
    bool fromValue[AudioTagItem_IdCount];
    m_parsed.FromValue(m_items, m_carry, fromValue);

    // The vendor of the first comment block, whole.
    std::vector<unsigned char> vendor;
    std::vector<unsigned char> area;
    area.insert(area.end(), {'f', 'L', 'a', 'C'});
    bool commentsPlaced = false, picturePlaced = false;
    std::vector<unsigned char> comments;
    std::vector<unsigned char> picture;
    if (kept.present[AudioTagItem_CoverArt]) {
        const AudioTagItem& c = kept.byId[AudioTagItem_CoverArt];
        picture = AudioTagBuildPictureBlock(static_cast<const unsigned char*>(c.data), c.size);
        if (picture.size() > MaxBlock)
            return -1; // does not fit the 24-bit block length
    }
    // Places one merged comment block at the first call; later calls add nothing, which drops
    // further comment blocks. The vendor length is stored low byte first, unlike the length in the
    // block header.
    auto putComments = [&]() {
        if (commentsPlaced)
            return true;
        commentsPlaced = true;
        comments.clear();
        uint32_t vn = uint32_t(vendor.size());
        for (int i = 0; i < 4; ++i)
            comments.push_back((vn >> (8 * i)) & 0xFF);
        comments.insert(comments.end(), vendor.begin(), vendor.end());
        if (BuildVorbisComments(&prunedList, comments, 7, m_carry ? &m_comments : nullptr, fromValue) < 0)
            return false;
        if (comments.size() > MaxBlock)
            return false; // does not fit the 24-bit block length
        appendHeader(area, 4, uint32_t(comments.size()));
        area.insert(area.end(), comments.begin(), comments.end());
        return true;
    };
    auto putPicture = [&]() {
        if (!picturePlaced && !picture.empty()) {
            appendHeader(area, 6, uint32_t(picture.size()));
            area.insert(area.end(), picture.begin(), picture.end());
        }
        // Set even when there is no new cover, so a removed cover makes the old picture blocks
        // disappear.
        picturePlaced = true;
    };
    int64_t pos = m_flacOffset + 4;
    const int64_t end = m_flacOffset + m_areaLength;
    // Each block placed loses the last-block flag; the last one placed gets it back.
    size_t lastHeader = 0; // 0: none yet, the area opens with "fLaC"
    auto placed = [&](size_t at) {
        if (area.size() > at) {
            area[at] &= 0x7F;
            lastHeader = at;
        }
    };
    while (pos + 4 <= end) {
        unsigned char h[4];
        if (!StreamReadAt(m_stream, pos, h, 4))
            return -1;
        int type = h[0] & 0x7F;
        uint32_t length = (uint32_t(h[1]) << 16) | (uint32_t(h[2]) << 8) | h[3];
        if (pos + 4 + length > end)
            return -1;
        const size_t at = area.size();
        if (type == 4) {
            if (!commentsPlaced && length >= 4) {
                unsigned char v[4];
                if (!StreamReadAt(m_stream, pos + 4, v, 4))
                    return -1;
                uint32_t n = uint32_t(v[0]) | (uint32_t(v[1]) << 8) | (uint32_t(v[2]) << 16) | (uint32_t(v[3]) << 24);
                // In a block of 40 bytes the vendor can take 36; a larger n is ignored and the
                // vendor is written empty.
                if (n <= length - 4) {
                    vendor.resize(n);
                    if (n && !StreamReadFull(m_stream, vendor.data(), int(n)))
                        return -1;
                }
            }
            if (!putComments())
                return -1;
        } else if (type == 6 && fromValue[AudioTagItem_CoverArt]) {
            putPicture(); // the new cover where the first picture was
        } else {
            // Other blocks are copied byte for byte with their header, and so are pictures while
            // the cover is unchanged.
            area.resize(at + 4 + length);
            if (!StreamReadAt(m_stream, pos, &area[at], int(4 + length)))
                return -1;
        }
        placed(at);
        pos += 4 + length;
    }
    // A stream that had no comment block, or no picture block for a new cover, gets it here behind
    // the others.
    size_t at = area.size();
    if (!putComments())
        return -1;
    placed(at);
    at = area.size();
    if (fromValue[AudioTagItem_CoverArt])
        putPicture();
    placed(at);
    if (lastHeader)
        area[lastHeader] |= 0x80;
    // Nothing has been written up to here, so the failures above leave the stream as it was. The
    // resize must come before the write, or a larger area would overwrite the audio.
    if (ResizeStreamRegion(m_stream, m_flacOffset, m_areaLength, int64_t(area.size())) != 0)
        return -1;
    if (!StreamWriteAt(m_stream, m_flacOffset, area.data(), int(area.size())))
        return -1;
    return parse() < 0 ? -1 : 0;
}

bool AudioTagFlacBlock::Adopt(AudioTagBlock* source)
{
    auto* from = source ? dynamic_cast<AudioTagFlacBlock*>(source->Unwrapped()) : nullptr;
    if (!from || from == this || !from->m_items || !m_items)
        return false;
    size_t adopted = 0;
    std::vector<AudioTagVorbisEntry> comments = AudioTagAdoptComments(from->m_comments, m_comments, &adopted);
    if (!adopted && from->m_items->Count() == 0)
        return false; // nothing of the source's own: this file's comments stay as they are
    m_comments = std::move(comments);
    AudioTagCopyItems(from->m_items, m_items, AudioTagSlot_Flac);
    // The source's snapshot goes with its items: measured against this file's own, adopted fields
    // could look edited and lose their raw comments. m_carry is set again in case DropCarried had
    // cleared it.
    m_parsed = from->m_parsed;
    m_carry = true;
    return true;
}
