/*
 * Reads an APE tag backwards from the end of the file and writes it again as one block. parse()
 * finds the footer, checks it against the header when there is one, and fills two views of the
 * items: raw entries for rewriting and decoded values for callers. Write() encodes the current
 * values, merges them with the raw entries by means of the snapshot parse() took, replaces the old
 * tag's region and parses again. The stored start and length must therefore match the file
 * whenever Write() runs.
 */
#include "AudioTagApe.h"
#include "AudioTagBytes.h"
#include "AudioTagCarry.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

using AudioTagBytes::appendLE32;
using AudioTagBytes::le32;

namespace {

// The largest tag read: values up to the load limit, and the rest of the tag.
uint32_t maxTag()
{
    return uint32_t(AudioTagLoadLimit()) + 0x1000000;
}
const char* const Keys[10] = {"Title", "Artist", "Album", "Genre", "Year", "Track", "Comment", "Copyright", "Lyrics",
                              "Cover Art (front)"};

struct Footer
{
    uint32_t version, size, count, flags;
};

// Serves for the header too, as both have the same 32-byte layout. The size field counts the items
// and the footer but not the header, so it is at least 32; the upper bounds stop a damaged tag
// from causing huge reads or loops.
bool readFooter(AudioTagStream* s, int64_t at, Footer& f)
{
    unsigned char b[32];
    if (at < 0 || !StreamReadAt(s, at, b, 32) || std::memcmp(b, "APETAGEX", 8) != 0)
        return false;
    f.version = le32(b + 8);
    f.size = le32(b + 12);
    f.count = le32(b + 16);
    f.flags = le32(b + 20);
    return f.version <= 2000 && f.size >= 32 && f.size - 32 <= maxTag() && f.count <= 65536;
}

// Matches without regard to case. Every key that is "Cover Art", alone or followed by a space or a
// bracket, counts as the cover, so "Cover Art (back)" matches while "Cover Artist" does not, its
// tenth character being "i".
int apeKeyId(const std::string& key)
{
    for (int i = 0; i < 9; ++i)
        if (strcasecmp(key.c_str(), Keys[i]) == 0)
            return i;
    if (key.size() >= 9 && strncasecmp(key.c_str(), "Cover Art", 9) == 0
        && (key.size() == 9 || key[9] == ' ' || key[9] == '('))
        return AudioTagItem_CoverArt;
    return -1;
}

// Writes the footer as well; just the flags tell the two apart. The parts add up to 8 + 4 * 4 + 8
// = 32 bytes.
void header(std::vector<unsigned char>& v, uint32_t size, uint32_t count, uint32_t flags)
{
    const char* m = "APETAGEX";
    v.insert(v.end(), m, m + 8);
    appendLE32(v, 2000);
    appendLE32(v, size);
    appendLE32(v, count);
    appendLE32(v, flags);
    v.insert(v.end(), 8, 0);
}

} // namespace

AudioTagApeBlock::AudioTagApeBlock(AudioTagStream* stream, int* result)
    : m_stream(stream)
{
    int r = parse();
    if (result)
        *result = r;
}

AudioTagApeBlock::~AudioTagApeBlock()
{
    delete m_items;
}

int AudioTagApeBlock::Reload()
{
    return parse();
}

// Gives the offset where an APE tag ends, or would be put: the end of the file, or 128 bytes
// before it when an ID3v1 tag stands there.
int64_t AudioTagApeBlock::tagEnd()
{
    int64_t end = m_stream->Length();
    char magic[3];
    if (end >= 128 && StreamReadAt(m_stream, end - 128, magic, 3) && std::memcmp(magic, "TAG", 3) == 0)
        end -= 128;
    return end;
}

// A file without a usable tag is no failure: the result is 0 with an empty item list. A null
// stream is what gives -1.
int AudioTagApeBlock::parse()
{
    delete m_items;
    m_items = new AudioTagItemList(20);
    m_start = 0;
    m_total = 0;
    m_entries.clear();
    m_parsed = AudioTagSnapshot();
    if (!m_stream)
        return -1;
    AudioTagStreamView view(m_stream);
    int64_t end = tagEnd();
    if (end < 32)
        return 0;
    Footer f;
    // Bit 29 marks a header, which cannot stand where the footer belongs.
    if (!readFooter(&view, end - 32, f) || (f.flags & (1u << 29)))
        return 0;
    // Bit 31 says that a header precedes the items. A size field of 100 then means 132 bytes in
    // the file, and 100 without the flag.
    int64_t total = int64_t(f.size) + ((f.flags & (1u << 31)) ? 32 : 0);
    if (total > end)
        return 0;
    if (f.flags & (1u << 31)) {
        Footer h;
        if (!readFooter(&view, end - total, h) || !(h.flags & (1u << 29)))
            return 0;
        f.version = h.version;
        f.size = h.size;
        f.count = h.count;
        // The header's size replaces the footer's, so it has to fit in the region measured from
        // the footer before it is used to find the items.
        if (int64_t(f.size) + 32 > total)
            return 0;
    }
    m_start = end - total;
    m_total = total;
    // Counted back from the end, the size field leads to the first item, past any header. With a
    // size of 100 the items take the 68 bytes before the footer.
    int64_t pos = end - int64_t(f.size);
    if (pos < 0 || view.Seek(pos) != pos)
        return 0;
    const int64_t areaEnd = end - 32;
    for (uint32_t i = 0; i < f.count && pos < areaEnd; ++i) {
        unsigned char ih[8];
        if (pos + 8 > areaEnd || view.Read(ih, 8) != 8)
            break;
        pos += 8;
        uint32_t valueSize = le32(ih), flags = le32(ih + 4);
        (void)flags;
        std::string key;
        bool terminated = false;
        while (pos < areaEnd) {
            char c;
            if (view.Read(&c, 1) != 1)
                break;
            ++pos;
            if (c == 0) {
                terminated = true;
                break;
            }
            // A longer key is still read up to its NUL so that the position stays right for the
            // value, but its text stops growing at 256 characters.
            if (key.size() < 256)
                key += c;
        }
        // Without a terminator or with a value that runs into the footer, the next item cannot be
        // located; the items found so far stay.
        if (!terminated || int64_t(valueSize) > areaEnd - pos)
            break;
        int id = apeKeyId(key.substr(0, 32));
        // The four zero bytes after the value end the text for AddText, since the stored value has
        // no terminator.
        std::vector<char> value(valueSize + 4, 0);
        if (view.Read(value.data(), int(valueSize)) != int(valueSize))
            break;
        pos += valueSize;
        Entry e;
        e.id = id;
        e.bytes.assign(ih, ih + 8);
        e.bytes.insert(e.bytes.end(), key.begin(), key.end());
        e.bytes.push_back(0);
        e.bytes.insert(e.bytes.end(), value.begin(), value.begin() + long(valueSize));
        if (key.size() < 256) // longer than any valid key: not written back
            m_entries.push_back(std::move(e));
        // The raw entry is recorded before this test, so unknown keys and values too large to load
        // are held for rewriting although callers do not see them.
        if (id < 0 || valueSize < 1 || valueSize > uint32_t(AudioTagLoadLimit()))
            continue;
        if (id == AudioTagItem_CoverArt) {
            // A cover value starts with a file name and a NUL; the picture is what follows. A
            // value without the NUL, or with nothing after it, gives no picture.
            size_t nameEnd = 0;
            while (nameEnd < valueSize && value[nameEnd] != 0)
                ++nameEnd;
            if (nameEnd + 1 < valueSize)
                m_items->AddPicture(6, id, int(valueSize - nameEnd - 1), value.data() + nameEnd + 1);
        } else {
            m_items->AddText(6, id, f.version < 2000 ? AudioTagEnc_Detect : AudioTagEnc_Utf8, value.data());
        }
    }
    m_parsed.Take(m_items);
    return 0;
}

// Returns 0 when the tag was written or removed, 1 when there was neither a tag nor anything to
// write, and -1 on failure.
int AudioTagApeBlock::Write()
{
    if (!m_stream || !m_items)
        return -1;
    AudioTagKeptItems kept = AudioTagPruneItems(m_items, 9, true);
    std::vector<std::vector<unsigned char>> fresh(AudioTagItem_IdCount);
    for (int k = 0; k < kept.count; ++k) {
        int id = kept.order[k];
        const AudioTagItem& it = kept.byId[id];
        std::vector<unsigned char>& items = fresh[size_t(id)];
        if (id == AudioTagItem_CoverArt) {
            AudioTagImageKind kind = AudioTagItemList::ImageKind(it.data, it.size);
            const char* name = kind == AudioTagImage_Png ? "conver.png"
                : kind == AudioTagImage_Gif              ? "conver.gif"
                : kind == AudioTagImage_Bmp              ? "conver.bmp"
                                                         : "conver.jpg";
            // The 11 bytes are the picture's file name of 10 characters and its NUL.
            if (uint64_t(it.size) + 11 > uint64_t(AudioTagLoadLimit()))
                return -1; // larger than we read back: refused, not cut
            appendLE32(items, uint32_t(it.size) + 11);
            // The flag value 2 marks the item as binary; text items have 0.
            appendLE32(items, 2);
            const char* key = Keys[9];
            items.insert(items.end(), key, key + std::strlen(key) + 1);
            items.insert(items.end(), name, name + 11);
            const unsigned char* d = static_cast<const unsigned char*>(it.data);
            items.insert(items.end(), d, d + it.size);
        } else {
            int len = 0;
            char* text = AudioTagItemList::ConvertText(static_cast<const wchar_t*>(it.data), AudioTagEnc_Utf8, &len);
            if (!text)
                continue;
            appendLE32(items, uint32_t(len));
            appendLE32(items, 0);
            items.insert(items.end(), Keys[id], Keys[id] + std::strlen(Keys[id]) + 1);
            items.insert(items.end(), text, text + len);
            std::free(text);
        }
    }
    // The items in their order: unchanged ones as they were, a changed id's new value in
    // place of its first item, then values of ids the tag did not have.
    bool fromValue[AudioTagItem_IdCount];
    m_parsed.FromValue(m_items, m_carry, fromValue);
    std::vector<unsigned char> items;
    const uint32_t count = AudioTagCarryBytes(m_entries, fresh, fromValue, kept, m_carry, items);
    if (count == 0) {
        if (m_total == 0)
            return 1;
        // Nothing is left to store, so the whole old tag is cut out instead of leaving an empty
        // one.
        if (ResizeStreamRegion(m_stream, m_start, m_total, 0) != 0)
            return -1;
        return parse() < 0 ? -1 : 0;
    }
    if (items.size() + 32 > maxTag())
        return -1;
    // The footer is counted and the header is not: 68 bytes of items give a size of 100 and a tag
    // of 132 bytes.
    const uint32_t size = uint32_t(items.size() + 32);
    std::vector<unsigned char> tag;
    // Bits 31 and 29 are set here for the header; the footer below has bit 31 alone, which tells
    // readers that a header exists.
    header(tag, size, count, 0xA0000000u);
    tag.insert(tag.end(), items.begin(), items.end());
    header(tag, size, count, 0x80000000u);
    int64_t at = m_start, oldTotal = m_total;
    if (m_total == 0) {
        at = tagEnd();
        if (at < 0)
            return -1;
    }
    // The region gets its new length before the tag is written, otherwise a longer tag would
    // overwrite an ID3v1 tag behind it.
    if (ResizeStreamRegion(m_stream, at, oldTotal, int64_t(tag.size())) != 0)
        return -1;
    if (!StreamWriteAt(m_stream, at, tag.data(), int(tag.size())))
        return -1;
    // Parsing again brings the offsets, raw entries and snapshot in line with the new file.
    return parse() < 0 ? -1 : 0;
}

// Takes over the source's items, raw entries and snapshot but keeps this block's own start and
// length, so a later Write() replaces the tag of this file. Refused when the source is of another
// kind, is this block or has no entries.
bool AudioTagApeBlock::Adopt(AudioTagBlock* source)
{
    auto* from = source ? dynamic_cast<AudioTagApeBlock*>(source->Unwrapped()) : nullptr;
    if (!from || from == this || !from->m_items || !m_items || from->m_entries.empty())
        return false;
    m_entries = from->m_entries;
    AudioTagCopyItems(from->m_items, m_items, AudioTagSlot_Ape);
    // The snapshot comes along so that the adopted values are compared with the entries they
    // belong to, not with this file's former tag.
    m_parsed = from->m_parsed;
    m_carry = true;
    return true;
}
