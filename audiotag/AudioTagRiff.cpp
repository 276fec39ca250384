#include "AudioTagRiff.h"
#include "AudioTagCarry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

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

uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void putLE32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (v >> (8 * i)) & 0xFF;
}
void appendLE32(std::vector<unsigned char>& v, uint32_t x)
{
    unsigned char b[4];
    putLE32(b, x);
    v.insert(v.end(), b, b + 4);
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
    unsigned char b[4];
    putLE32(b, uint32_t(newRiff));
    if (!StreamWriteAt(m_stream, 4, b, 4))
        return -1;
    m_riffSize = uint32_t(newRiff);
    return parse() == 0 ? 0 : -1;
}
