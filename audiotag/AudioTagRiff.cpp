#include "AudioTagRiff.h"
#include "AudioTagBytes.h"
#include "AudioTagCarry.h"
#include "AudioTagId3v2.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using AudioTagBytes::appendLE32;
using AudioTagBytes::le32;
using AudioTagBytes::putLE32;

namespace {

struct InfoName
{
    int id;
    const char* name;
};
// The first entry of each id is the one written.
const InfoName Names[] = {
    {0, "INAM"}, {0, "TITL"}, {1, "IART"}, {2, "IPRD"}, {3, "IGNR"}, {3, "GENR"}, {4, "ICRD"}, {4, "YEAR"},
    {5, "IPRT"}, {5, "ITRK"}, {5, "TRCK"}, {6, "ICMT"}, {6, "CMNT"}, {6, "COMM"}, {7, "ICOP"},
};

int infoId(const unsigned char* name)
{
    for (const InfoName& n : Names)
        if (std::memcmp(n.name, name, 4) == 0)
            return n.id;
    return -1;
}

bool printableId(const unsigned char* id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}

const char* infoFor(int id)
{
    for (const InfoName& n : Names)
        if (n.id == id)
            return n.name;
    return nullptr;
}

uint32_t chunkSize(const unsigned char* p, bool aiff)
{
    return aiff ? AudioTagBytes::be32(p) : le32(p);
}

void putChunkSize(unsigned char* p, uint32_t v, bool aiff)
{
    if (aiff)
        AudioTagBytes::putBE32(p, v);
    else
        putLE32(p, v);
}

// Whether the file is RIFF WAVE, or with aiff FORM AIFF/AIFC.
bool riffHeader(AudioTagStream* stream, bool& aiff)
{
    unsigned char h[12];
    if (!StreamReadAt(stream, 0, h, 12))
        return false;
    aiff = std::memcmp(h, "FORM", 4) == 0 && (std::memcmp(h + 8, "AIFF", 4) == 0 || std::memcmp(h + 8, "AIFC", 4) == 0);
    return aiff || (std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0);
}

bool soundChunk(const unsigned char* name, bool aiff)
{
    return std::memcmp(name, aiff ? "SSND" : "data", 4) == 0;
}

// A streamed file states no sizes (0 or 0xFFFFFFFF) and its sound runs to the end of the
// file, where new chunks cannot go: once a chunk is written in front of it, the sound
// chunk gets its real size and the RIFF (FORM) header the file's, so readers stop where
// the sound does.
bool finishRiffSizes(AudioTagStream* stream, bool aiff)
{
    const int64_t fileEnd = stream->Length();
    if (fileEnd < 12 || fileEnd - 8 > 0xFFFFFFFFll)
        return false;
    for (int64_t pos = 12; pos + 8 <= fileEnd;) {
        unsigned char ch[8];
        if (!StreamReadAt(stream, pos, ch, 8) || !printableId(ch))
            break;
        const int64_t size = chunkSize(ch + 4, aiff);
        if (pos + 8 + size > fileEnd || (size == 0 && soundChunk(ch, aiff))) {
            if (soundChunk(ch, aiff)) {
                unsigned char b[4];
                putChunkSize(b, uint32_t(fileEnd - pos - 8), aiff);
                if (!StreamWriteAt(stream, pos + 4, b, 4))
                    return false;
            }
            break;
        }
        pos += 8 + size + (size & 1);
    }
    unsigned char b[4];
    putChunkSize(b, uint32_t(fileEnd - 8), aiff);
    return StreamWriteAt(stream, 4, b, 4);
}

} // namespace

AudioTagRiffBlock::AudioTagRiffBlock(AudioTagStream* stream, int* result)
    : m_stream(stream)
{
    int r = parse();
    if (result)
        *result = r;
}

AudioTagRiffBlock::~AudioTagRiffBlock()
{
    delete m_items;
}

int AudioTagRiffBlock::Reload()
{
    return parse();
}

int AudioTagRiffBlock::parse()
{
    delete m_items;
    m_items = nullptr;
    m_riffSize = 0;
    m_listOffset = m_listLength = 0;
    m_insertAt = 12;
    m_insertPad = false;
    m_entries.clear();
    m_parsed = AudioTagSnapshot();
    if (!m_stream)
        return -1;
    AudioTagStreamView view(m_stream);
    unsigned char h[12];
    if (!StreamReadAt(&view, 0, h, 12) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0)
        return -1;
    m_riffSize = le32(h + 4);
    m_items = new AudioTagItemList(20);
    // Streaming and crashed writers leave the RIFF size at 0 or short of the
    // data, so the chunks are walked over the real length of the file.
    const int64_t fileEnd = view.Length();
    int64_t pos = 12;
    m_insertAt = 12;
    while (pos + 8 <= fileEnd) {
        unsigned char c[12];
        if (!StreamReadAt(&view, pos, c, 8) || !printableId(c))
            break;
        int64_t size = le32(c + 4);
        const bool data = std::memcmp(c, "data", 4) == 0;
        if (pos + 8 + size > fileEnd || (data && size == 0))
            break; // runs to the end of the file: new chunks go before it
        if (std::memcmp(c, "LIST", 4) == 0 && size >= 4 && StreamReadFull(&view, c + 8, 4)
            && std::memcmp(c + 8, "INFO", 4) == 0 && !m_listLength) {
            m_listOffset = pos;
            m_listLength = std::min(size + 8 + (size & 1), fileEnd - pos);
        }
        pos += 8 + size + (size & 1);
        m_insertAt = std::min(pos, fileEnd);
        m_insertPad = pos > fileEnd;
    }
    if (!m_listLength)
        return 0;
    const int64_t listEnd = m_listOffset + m_listLength;
    pos = m_listOffset + 12;
    while (pos + 8 <= listEnd) {
        unsigned char c[8];
        if (!StreamReadAt(&view, pos, c, 8))
            break;
        int64_t size = le32(c + 4);
        if (pos + 8 + size > listEnd)
            break;
        int id = infoId(c);
        const int64_t whole = std::min(8 + size + (size & 1), listEnd - pos);
        Entry e{std::vector<unsigned char>(size_t(whole)), id};
        if (!StreamReadAt(&view, pos, e.bytes.data(), int(whole)))
            break;
        if (id >= 0 && size >= 1 && size <= AudioTagLoadLimit()) {
            std::vector<char> text(e.bytes.begin() + 8, e.bytes.begin() + 8 + long(size));
            text.push_back(0);
            m_items->AddText(2, id, AudioTagEnc_DetectLatin1, text.data());
        }
        if (whole & 1)
            e.bytes.push_back(0); // the last entry missed its pad byte
        m_entries.push_back(std::move(e));
        pos += 8 + size + (size & 1);
    }
    m_parsed.Take(m_items);
    return 0;
}

int AudioTagRiffBlock::Write()
{
    if (!m_stream || !m_items)
        return -1;
    AudioTagKeptItems kept = AudioTagPruneItems(m_items, 7, false);
    std::vector<std::vector<unsigned char>> fresh(AudioTagItem_IdCount);
    for (int k = 0; k < kept.count; ++k) {
        int id = kept.order[k];
        int len = 0;
        char* text = AudioTagItemList::ConvertText(static_cast<const wchar_t*>(kept.byId[id].data), AudioTagEnc_Utf8, &len);
        if (!text)
            return -1;
        uint32_t size = uint32_t(len + 1 + ((len + 1) & 1));
        std::vector<unsigned char>& entry = fresh[size_t(id)];
        entry.insert(entry.end(), infoFor(id), infoFor(id) + 4);
        appendLE32(entry, size);
        entry.insert(entry.end(), text, text + len);
        entry.insert(entry.end(), size - uint32_t(len), 0);
        std::free(text);
    }
    // The entries in their order: unchanged ones as they were, a changed id's new text in
    // place of its first entry, then the ids the list did not have.
    bool fromValue[AudioTagItem_IdCount];
    m_parsed.FromValue(m_items, m_carry, fromValue);
    std::vector<unsigned char> chunk;
    chunk.insert(chunk.end(), {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O'});
    const uint32_t written = AudioTagCarryBytes(m_entries, fresh, fromValue, kept, m_carry, chunk);
    const int64_t oldLength = m_listLength;
    int64_t newLength = written ? int64_t(chunk.size()) : 0;
    if (newLength == 0 && oldLength == 0)
        return 1;
    if (newLength)
        putLE32(&chunk[4], uint32_t(chunk.size() - 8));
    int64_t at = m_listOffset;
    if (!oldLength) {
        at = m_insertAt;
        if (m_insertPad) // the last chunk misses its pad byte
            chunk.insert(chunk.begin(), 0);
        newLength = int64_t(chunk.size());
    }
    const int64_t fileLength = m_stream->Length();
    const int64_t newRiff = fileLength + newLength - oldLength - 8;
    if (fileLength < 12 || at < 12 || at > fileLength || newRiff > 0xFFFFFFFFll)
        return -1;
    if (ResizeStreamRegion(m_stream, at, oldLength, newLength) != 0)
        return -1;
    if (newLength && !StreamWriteAt(m_stream, at, chunk.data(), int(chunk.size())))
        return -1;
    if (!finishRiffSizes(m_stream, false))
        return -1;
    return parse() == 0 ? 0 : -1;
}

bool AudioTagRiffBlock::Adopt(AudioTagBlock* source)
{
    auto* from = source ? dynamic_cast<AudioTagRiffBlock*>(source->Unwrapped()) : nullptr;
    if (!from || from == this || !from->m_items || !m_items)
        return false;
    // The software that wrote the file (ISFT) is this file's own.
    auto software = [](const Entry& e) { return e.bytes.size() >= 4 && std::memcmp(e.bytes.data(), "ISFT", 4) == 0; };
    size_t adopted = 0;
    std::vector<Entry> entries = AudioTagAdoptEntries(from->m_entries, m_entries, software, &adopted);
    if (!adopted)
        return false; // nothing of the source's own: this file's list stays as it is
    m_entries = std::move(entries);
    AudioTagCopyItems(from->m_items, m_items, AudioTagSlot_Riff);
    m_parsed = from->m_parsed;
    m_carry = true;
    return true;
}

// A growable stream in memory: the copy of a chunk that a block rewrites.
class AudioTagBufferStream : public AudioTagStream
{
public:
    std::vector<unsigned char> data;
    int Read(void* buf, int count) override
    {
        if (count < 0)
            return -1;
        const int64_t n = std::min<int64_t>(count, std::max<int64_t>(0, int64_t(data.size()) - m_pos));
        if (n > 0)
            std::memcpy(buf, data.data() + m_pos, size_t(n));
        m_pos += n;
        return int(n);
    }
    int Write(const void* buf, int count) override
    {
        if (count < 0)
            return -1;
        if (m_pos + count > int64_t(data.size()))
            data.resize(size_t(m_pos + count));
        if (count)
            std::memcpy(data.data() + m_pos, buf, size_t(count));
        m_pos += count;
        return count;
    }
    int64_t Length() override { return int64_t(data.size()); }
    int64_t SetLength(int64_t length) override
    {
        if (length < 0 || length > 0x7FFFFFFF)
            return -1;
        data.resize(size_t(length));
        m_pos = length;
        return length;
    }
    int64_t Tell() override { return m_pos; }
    int64_t Seek(int64_t p) override
    {
        if (p < 0)
            return -1;
        m_pos = p;
        return p;
    }

private:
    int64_t m_pos = 0;
};

namespace {

// The ID3v2 chunk of a WAV file (little-endian sizes) or an AIFF file (FORM, big-endian);
// where a new chunk goes (after the last whole chunk) otherwise. Walked over the real
// length, as the INFO parse does.
struct RiffId3Chunk
{
    bool wave = false;   // a RIFF WAVE or FORM AIFF file at all
    bool aiff = false;
    bool found = false;
    int64_t offset = 0;  // of its header
    uint32_t size = 0;   // of its data
    int64_t length = 0;  // header, data and pad byte, within the file
    int64_t insertAt = 12;
    bool insertPad = false;
};

RiffId3Chunk findId3Chunk(AudioTagStream* stream)
{
    RiffId3Chunk c;
    AudioTagStreamView view(stream);
    if (!riffHeader(&view, c.aiff))
        return c;
    c.wave = true;
    const int64_t fileEnd = view.Length();
    int64_t pos = 12;
    while (pos + 8 <= fileEnd) {
        unsigned char ch[8];
        if (!StreamReadAt(&view, pos, ch, 8) || !printableId(ch))
            break;
        const int64_t size = chunkSize(ch + 4, c.aiff);
        if (pos + 8 + size > fileEnd || (soundChunk(ch, c.aiff) && size == 0))
            break;
        if (std::memcmp(ch, "id3 ", 4) == 0 || std::memcmp(ch, "ID3 ", 4) == 0) {
            c.found = true;
            c.offset = pos;
            c.size = uint32_t(size);
            c.length = std::min(8 + size + (size & 1), fileEnd - pos);
            return c;
        }
        pos += 8 + size + (size & 1);
        c.insertAt = std::min(pos, fileEnd);
        c.insertPad = pos > fileEnd;
    }
    return c;
}

} // namespace

AudioTagRiffId3Block::AudioTagRiffId3Block(AudioTagStream* stream, int* result)
    : m_stream(stream)
{
    const int r = parse();
    if (result)
        *result = r;
}

AudioTagRiffId3Block::~AudioTagRiffId3Block() = default;

int AudioTagRiffId3Block::Reload()
{
    return parse();
}

AudioTagItemList* AudioTagRiffId3Block::Items()
{
    return m_tag ? m_tag->Items() : nullptr;
}

void AudioTagRiffId3Block::DropCarried()
{
    m_dropCarried = true;
    if (m_tag)
        m_tag->DropCarried();
}

int AudioTagRiffId3Block::parse()
{
    m_tag.reset();
    m_copy.reset(new AudioTagBufferStream);
    m_loaded = false;
    if (!m_stream)
        return -1;
    const RiffId3Chunk c = findId3Chunk(m_stream);
    if (!c.wave)
        return -1;
    // An ID3v2 tag holds at most 256 MiB; a chunk beyond that is left alone.
    if (c.found && c.size > 0x10000000u + 20)
        return 0;
    if (c.found) {
        m_copy->data.resize(size_t(std::min<int64_t>(c.size, c.length - 8)));
        if (!m_copy->data.empty() && !StreamReadAt(m_stream, c.offset + 8, m_copy->data.data(), int(m_copy->data.size())))
            return 0;
    }
    int r = 0;
    m_tag.reset(new AudioTagId3v2Block(m_copy.get(), &r, AudioTagSlot_Id3v2));
    if (m_dropCarried)
        m_tag->DropCarried();
    m_loaded = true;
    return 0;
}

int AudioTagRiffId3Block::Write()
{
    if (!m_stream || !m_tag || !m_loaded)
        return -1;
    const int r = m_tag->Write();
    if (r != 0)
        return r;
    // The chunk is found again: a write of LIST INFO before it may have moved it.
    const RiffId3Chunk c = findId3Chunk(m_stream);
    if (!c.wave)
        return -1;
    const std::vector<unsigned char>& data = m_copy->data;
    const bool empty = m_tag->TagLength() == 0 && std::all_of(data.begin(), data.end(), [](unsigned char b) { return b == 0; });
    std::vector<unsigned char> chunk;
    if (!empty) {
        if (c.aiff)
            chunk.insert(chunk.end(), {'I', 'D', '3', ' ', 0, 0, 0, 0});
        else
            chunk.insert(chunk.end(), {'i', 'd', '3', ' ', 0, 0, 0, 0});
        putChunkSize(&chunk[4], uint32_t(data.size()), c.aiff);
        chunk.insert(chunk.end(), data.begin(), data.end());
        if (data.size() & 1)
            chunk.push_back(0);
    }
    int64_t at = c.offset, oldLength = c.length;
    if (!c.found) {
        if (empty)
            return 1;
        at = c.insertAt;
        oldLength = 0;
        if (c.insertPad) // the last chunk misses its pad byte
            chunk.insert(chunk.begin(), 0);
    } else if (!empty) {
        unsigned char id[4];
        if (StreamReadAt(m_stream, c.offset, id, 4))
            std::memcpy(chunk.data(), id, 4); // the name as the file spells it
    }
    const int64_t fileLength = m_stream->Length();
    const int64_t newRiff = fileLength + int64_t(chunk.size()) - oldLength - 8;
    if (fileLength < 12 || newRiff > 0xFFFFFFFFll)
        return -1;
    if (ResizeStreamRegion(m_stream, at, oldLength, int64_t(chunk.size())) != 0)
        return -1;
    if (!chunk.empty() && !StreamWriteAt(m_stream, at, chunk.data(), int(chunk.size())))
        return -1;
    if (!finishRiffSizes(m_stream, c.aiff))
        return -1;
    return parse() == 0 ? 0 : -1;
}

bool AudioTagRiffId3Block::Adopt(AudioTagBlock* source)
{
    return m_tag && m_loaded && m_tag->Adopt(source);
}

bool AudioTagRiffId3Block::AdoptBeside(AudioTagBlock* source)
{
    return m_tag && m_loaded && m_tag->AdoptBeside(source);
}

AudioTagBlock* AudioTagRiffId3Block::Unwrapped()
{
    return m_tag ? static_cast<AudioTagBlock*>(m_tag.get()) : this;
}
