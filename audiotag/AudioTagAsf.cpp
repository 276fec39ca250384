/*
 * Reads and rewrites the tags in the header of an ASF file. parse() walks the header objects,
 * turns the fields it knows into items and keeps the other attributes as raw bytes. Write() builds
 * a complete new header in memory: it copies the objects that hold no tags, generates the tag
 * objects from the current items and the raw attributes, then corrects the sizes and counts. The
 * old header's region is resized and overwritten in one piece, and the file is parsed again
 * because every stored offset may have changed.
 */
#include "AudioTagAsf.h"

#include "AudioTagBytes.h"
#include "AudioTagId3v2.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using AudioTagBytes::appendLE16;
using AudioTagBytes::appendLE32;
using AudioTagBytes::appendLE64;
using AudioTagBytes::le16;
using AudioTagBytes::le32;
using AudioTagBytes::le64;
using AudioTagBytes::putLE32;
using AudioTagBytes::putLE64;

namespace {

using Guid = unsigned char[16];

// GUIDs in their stored (mixed-endian) form.
const Guid HeaderGuid = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Guid ContentGuid = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Guid ExtContentGuid = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
const Guid HeaderExtGuid = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11, 0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid MetaLibGuid = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49, 0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
const Guid FilePropsGuid = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid ReservedGuid = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

// 8 MiB, the largest Metadata Library value that parse() loads. Write() refuses a picture above
// it, so that what is written can be read back.
const int MaxValue = 0x800000;

struct AttrName
{
    int id;
    const char* name;
};
// Several names may lead to one item id. The id -2 stands for no item but for a value that is a
// whole ID3v2 tag, and -1 must stay unused because attrId returns it for unknown names.
const AttrName Attrs[] = {
    {2, "WM/AlbumTitle"}, {3, "WM/Genre"}, {3, "WM/GenreID"}, {4, "WM/Year"}, {5, "WM/TrackNumber"},
    {5, "WM/Track"}, {7, "WM/ProviderCopyright"}, {8, "WM/Lyrics"}, {9, "WM/Picture"}, {-2, "ID3"},
};

// The result serves for comparing names and is not written back: characters outside ASCII become
// question marks. Reading stops at the NUL, and an odd last byte is ignored.
std::string utf16Name(const unsigned char* p, size_t n)
{
    std::string s;
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint16_t c = le16(p + i);
        if (!c)
            break;
        s += c < 0x80 ? char(c) : '?';
    }
    return s;
}

// Track numbers under "WM/Track" count from 0 and those under "WM/TrackNumber" from 1. Both have
// the same id, so the flag is what lets readValue add the missing one.
int attrId(const std::string& name, bool* isTrack0)
{
    *isTrack0 = strcasecmp(name.c_str(), "WM/Track") == 0;
    for (const AttrName& a : Attrs)
        if (strcasecmp(name.c_str(), a.name) == 0)
            return a.id;
    return -1;
}

// Writers (ffmpeg among them) repeat the Content Description's fields as
// attributes of their names; readers show either copy.
int contentCopyId(const std::string& name)
{
    static const AttrName Copies[] = {{0, "Title"}, {1, "Author"}, {7, "Copyright"}, {6, "Description"}};
    for (const AttrName& a : Copies)
        if (strcasecmp(name.c_str(), a.name) == 0)
            return a.id;
    return -1;
}

// UTF-16LE with its NUL; limited to 65534 bytes.
std::vector<unsigned char> utf16(const wchar_t* text)
{
    int len = 0;
    char* b = AudioTagItemList::ConvertText(text, AudioTagEnc_Utf16LE, &len);
    std::vector<unsigned char> v;
    // An empty vector tells the caller that the conversion failed; a converted empty text still
    // has the two bytes of its NUL.
    if (!b)
        return v;
    if (len > 65532)
        len = 65532; // whole UTF-16 units only; a split pair is dropped below
    // A last unit from 0xD800 to 0xDBFF is the first half of a surrogate pair whose second half
    // was cut off. For 0xD83D the high byte 0xD8 passes the mask and the unit goes; a second half
    // such as 0xDE00 gives 0xDC and stays.
    if (len >= 2 && (uint8_t(b[len - 1]) & 0xFC) == 0xD8)
        len -= 2;
    v.assign(b, b + len);
    v.push_back(0);
    v.push_back(0);
    std::free(b);
    return v;
}

// Lays out a WM/Picture value: the picture type (3, front cover), the data length, the MIME type
// and an empty description in UTF-16 with their NULs, then the picture. A MIME type of 9
// characters puts the picture at 1 + 4 + 20 + 2 = 27.
std::vector<unsigned char> pictureValue(const AudioTagItem& it)
{
    const char* mime = AudioTagItemList::ImageMime(AudioTagItemList::ImageKind(it.data, it.size));
    std::vector<unsigned char> v;
    v.push_back(3);
    appendLE32(v, uint32_t(it.size));
    for (const char* p = mime; *p; ++p)
        appendLE16(v, uint8_t(*p));
    appendLE16(v, 0);
    appendLE16(v, 0);
    const unsigned char* d = static_cast<const unsigned char*>(it.data);
    v.insert(v.end(), d, d + it.size);
    return v;
}

} // namespace

AudioTagAsfBlock::AudioTagAsfBlock(AudioTagStream* stream, int* result)
    : m_stream(stream)
{
    int r = parse();
    if (result)
        *result = r;
}

AudioTagAsfBlock::~AudioTagAsfBlock()
{
    delete m_items;
}

int AudioTagAsfBlock::Reload()
{
    return parse();
}

namespace {

// Adds one attribute value to the list in the form its id asks for. The bytes in v are the value
// already loaded; the stream and valueOffset are needed just for an embedded ID3v2 tag, which is
// parsed in place.
void readValue(AudioTagItemList* list, AudioTagStream* s, int id, bool track0, int type, const unsigned char* v,
               size_t n, int64_t valueOffset)
{
    if (id == -2) {
        // An embedded ID3v2 tag.
        AudioTagSubStream sub(s, valueOffset);
        int r;
        AudioTagId3v2Block id3(&sub, &r, 3);
        for (int i = 0; id3.Items() && i < id3.Items()->Count(); ++i)
            list->Add(id3.Items()->Get(i));
        return;
    }
    // Types 2 to 5 are the BOOL, DWORD, QWORD and WORD values of ASF; 0 is text and 1 a byte
    // array.
    const bool numeric = type >= 2 && type <= 5;
    if (id == AudioTagItem_Track && numeric) {
        uint32_t x = 0;
        // Little-endian, from at most four bytes, so a WORD is taken whole and a QWORD by its low
        // half. The bytes 04 00 give 4, which becomes track 5 when the name was "WM/Track".
        for (size_t i = 0; i < std::min<size_t>(4, n); ++i)
            x |= uint32_t(v[i]) << (8 * i);
        list->AddTrackNumber(3, int(x) + (track0 ? 1 : 0));
        return;
    }
    if (id == AudioTagItem_Genre && numeric) {
        uint32_t x = 0;
        for (size_t i = 0; i < std::min<size_t>(4, n); ++i)
            x |= uint32_t(v[i]) << (8 * i);
        list->AddGenreIndex(3, int(x));
        return;
    }
    if (id == AudioTagItem_CoverArt) {
        // The type byte and the 32-bit length come first; a shorter value has no room for them.
        if (n < 5)
            return;
        uint32_t len = le32(v + 1);
        size_t at = 5;
        // Steps over the MIME type and the description. With a 9-character MIME type and no
        // description, the offset goes from 5 to 23, past the NUL to 25 and past the second NUL to
        // 27. A missing NUL takes it beyond n, which the test below rejects.
        for (int k = 0; k < 2; ++k) {
            while (at + 1 < n && (v[at] || v[at + 1]))
                at += 2;
            at += 2;
        }
        if (at >= n)
            return;
        // The stored length is cut to the bytes that are there, so a wrong length cannot read past
        // the value.
        size_t take = std::min<size_t>(len, n - at);
        if (take)
            list->AddPicture(3, id, int(take), v + at);
        return;
    }
    std::vector<char> text(v, v + n);
    // Stored text need not end with a NUL, so zero bytes are added before it is decoded.
    text.insert(text.end(), 4, 0);
    // The zero-based count holds for text as well: "4" under this name is track 5.
    if (id == AudioTagItem_Track && track0) {
        wchar_t* w = AudioTagItemList::DecodeText(text.data(), int(n), AudioTagEnc_Utf16LE);
        if (w) {
            long x = AudioTagItemList::ParseNumber(w);
            std::free(w);
            list->AddTrackNumber(3, int(x) + 1);
        }
        return;
    }
    list->AddText(3, id, AudioTagEnc_Utf16LE, text.data());
}

} // namespace

// Unlike a missing tag, a missing ASF header is a failure: the result is -1 and there is no item
// list, which makes Write() refuse. Damage further inside ends the walk at that point and keeps
// what was read.
int AudioTagAsfBlock::parse()
{
    delete m_items;
    m_items = nullptr;
    m_headerSize = 0;
    m_objectCount = 0;
    m_tagSize = 0;
    m_otherDescriptors.clear();
    m_otherRecords.clear();
    m_copies.clear();
    m_parsed = AudioTagSnapshot();
    if (!m_stream)
        return -1;
    AudioTagStreamView view(m_stream);
    unsigned char h[30];
    if (!StreamReadAt(&view, 0, h, 30) || std::memcmp(h, HeaderGuid, 16) != 0)
        return -1;
    const int64_t headerSize = int64_t(le64(h + 16));
    const uint32_t count = le32(h + 24);
    if (headerSize <= 29 || count == 0)
        return -1;
    m_headerSize = headerSize;
    m_objectCount = count;
    m_items = new AudioTagItemList(20);
    // Values of the attribute copies, added after the walk: the Content Description's own come first.
    AudioTagItemList copies(4);
    const int64_t L = view.Length();
    // A header cut off by the end of the file is read as far as it goes, while m_headerSize keeps
    // the stated size, from which Write() sees that it must not rewrite it.
    const int64_t end = std::min(headerSize, L);
    int64_t pos = 30;
    for (uint32_t i = 0; i < count && pos + 24 <= end; ++i) {
        unsigned char oh[24];
        if (!StreamReadAt(&view, pos, oh, 24))
            break;
        int64_t size = int64_t(le64(oh + 16));
        // An object is at least its own 24-byte head. This also makes sure that the walk moves
        // forward and stays inside the header.
        if (size < 24 || size > end - pos)
            break;
        if (std::memcmp(oh, ContentGuid, 16) == 0) {
            // Sums up the objects that hold tags. With no items left, Write() needs it to tell a
            // header with something to remove from one without tags.
            m_tagSize += size;
            unsigned char lens[10];
            // The lengths are read from where the object's head ended, so no other read may come
            // in between. Five 16-bit lengths fill 10 bytes, which puts the first string at 24 +
            // 10 = 34.
            if (size > 33 && StreamReadFull(&view, lens, 10)) {
                const int ids[4] = {0, 1, 7, 6};
                int64_t at = pos + 34;
                for (int k = 0; k < 4; ++k) {
                    uint16_t n = le16(lens + 2 * k);
                    if (at + n > pos + size)
                        break;
                    std::vector<char> s(size_t(n) + 4, 0);
                    if (n && StreamReadAt(&view, at, s.data(), n))
                        m_items->AddText(3, ids[k], AudioTagEnc_Utf16LE, s.data());
                    // The position moves on even when a string is empty or could not be read, as
                    // the next one is found by the lengths alone.
                    at += n;
                }
            }
        } else if (std::memcmp(oh, ExtContentGuid, 16) == 0) {
            m_tagSize += size;
            unsigned char c[2];
            if (size > 25 && StreamReadFull(&view, c, 2)) {
                // The object's head takes 24 bytes and the descriptor count 2.
                int64_t at = pos + 26;
                for (uint16_t d = 0, n = le16(c); d < n; ++d) {
                    unsigned char b[2];
                    if (at + 2 > pos + size || !StreamReadAt(&view, at, b, 2))
                        break;
                    uint16_t nameLen = le16(b);
                    // Besides the name there must be room for its length field and for the 4 bytes
                    // of type and value length. A name of 20 bytes puts the value 26 bytes after
                    // the start of the descriptor.
                    if (at + 2 + nameLen + 4 > pos + size)
                        break;
                    std::vector<unsigned char> name(nameLen + 2u, 0);
                    unsigned char tv[4];
                    if (!StreamReadFull(&view, name.data(), nameLen) || !StreamReadFull(&view, tv, 4))
                        break;
                    uint16_t type = le16(tv), valueLen = le16(tv + 2);
                    int64_t valueAt = at + 2 + nameLen + 4;
                    if (valueAt + valueLen > pos + size)
                        break;
                    bool track0;
                    const std::string attr = utf16Name(name.data(), nameLen);
                    int id = attrId(attr, &track0);
                    const int copy = contentCopyId(attr);
                    if (id != -1 && valueLen > 0) {
                        std::vector<unsigned char> v(valueLen);
                        // Continues right after the type and length just read, so the stream must
                        // not be moved before this point.
                        if (StreamReadFull(&view, v.data(), valueLen))
                            readValue(m_items, m_stream, id, track0, type, v.data(), v.size(), valueAt);
                    } else if (id == -1) {
                        // The raw copy runs from the name length to the end of the value, a
                        // complete descriptor that Write() can append without encoding it again.
                        std::vector<unsigned char> raw(size_t(valueAt + valueLen - at));
                        if (StreamReadAt(&view, at, raw.data(), int(raw.size()))) {
                            // A repeated Content Description field is kept apart from the unknown
                            // attributes, with its item id, because it must disappear once that
                            // field gets a new value.
                            if (copy >= 0) {
                                if (type == 0 && valueLen > 0)
                                    readValue(&copies, m_stream, copy, false, type, raw.data() + (valueAt - at),
                                              valueLen, valueAt);
                                m_copies.push_back(Copy{std::move(raw), copy, false});
                            } else {
                                m_otherDescriptors.push_back(std::move(raw));
                            }
                        }
                    }
                    at = valueAt + valueLen;
                }
            }
        } else if (std::memcmp(oh, HeaderExtGuid, 16) == 0 && size > 45) {
            unsigned char ds[22];
            // These 22 bytes are the reserved GUID, a 16-bit field and the 32-bit data size. After
            // the 24-byte head they put the nested objects at offset 46.
            if (StreamReadFull(&view, ds, 22)) {
                int64_t dataSize = std::min<int64_t>(le32(ds + 18), size - 46);
                int64_t at = pos + 46, extEnd = pos + 46 + dataSize;
                while (dataSize > 23 && at + 24 <= extEnd) {
                    unsigned char eh[24];
                    if (!StreamReadAt(&view, at, eh, 24))
                        break;
                    int64_t esize = int64_t(le64(eh + 16));
                    if (esize < 24 || esize > extEnd - at)
                        break;
                    if (std::memcmp(eh, MetaLibGuid, 16) == 0) {
                        m_tagSize += esize;
                        unsigned char rc[2];
                        if (esize > 25 && StreamReadFull(&view, rc, 2)) {
                            int64_t rp = at + 26;
                            for (uint16_t r = 0, n = le16(rc); r < n; ++r) {
                                unsigned char rh[12];
                                // A record has a fixed head of 12 bytes with the name length at 4,
                                // the type at 6 and the data length at 8. Unlike in a descriptor,
                                // the data length has 32 bits, which is why large pictures go
                                // here.
                                if (rp + 12 > at + esize || !StreamReadAt(&view, rp, rh, 12))
                                    break;
                                uint16_t nameLen = le16(rh + 4), type = le16(rh + 6);
                                uint32_t dataLen = le32(rh + 8);
                                if (rp + 12 + nameLen + int64_t(dataLen) > at + esize)
                                    break;
                                std::vector<unsigned char> name(nameLen + 2u, 0);
                                if (!StreamReadFull(&view, name.data(), nameLen))
                                    break;
                                bool track0;
                                const std::string attr = utf16Name(name.data(), nameLen);
                                int id = attrId(attr, &track0);
                                const int copy = contentCopyId(attr);
                                int64_t valueAt = rp + 12 + nameLen;
                                // The size limit is tested before the buffer is made, so a record
                                // cannot ask for more than 8 MiB here.
                                if (id != -1 && dataLen >= 1 && dataLen <= uint32_t(MaxValue)) {
                                    std::vector<unsigned char> v(dataLen);
                                    if (StreamReadFull(&view, v.data(), int(dataLen)))
                                        readValue(m_items, m_stream, id, track0, type, v.data(), v.size(), valueAt);
                                } else if (id == -1) {
                                    std::vector<unsigned char> raw(size_t(12 + nameLen + int64_t(dataLen)));
                                    if (StreamReadAt(&view, rp, raw.data(), int(raw.size()))) {
                                        if (copy >= 0) {
                                            if (type == 0 && dataLen >= 1 && dataLen <= uint32_t(MaxValue))
                                                readValue(&copies, m_stream, copy, false, type, raw.data() + 12 + nameLen,
                                                          dataLen, valueAt);
                                            // The last member marks the bytes as a library record.
                                            // Records and descriptors are laid out differently, so
                                            // Write() must return each to its own kind of object.
                                            m_copies.push_back(Copy{std::move(raw), copy, true});
                                        } else {
                                            m_otherRecords.push_back(std::move(raw));
                                        }
                                    }
                                }
                                rp = valueAt + dataLen;
                            }
                        }
                    }
                    at += esize;
                }
            }
        }
        pos += size;
    }
    // A copy that only repeats a value read already adds nothing.
    for (int i = 0; i < copies.Count(); ++i) {
        const AudioTagItem c = copies.Get(i);
        bool known = false;
        // The list grows while the copies are added, so a second copy equal to one just added is
        // left out too.
        for (int k = 0; k < m_items->Count() && !known; ++k) {
            const AudioTagItem it = m_items->Get(k);
            known = it.id == c.id && it.type == c.type && it.size == c.size && std::memcmp(it.data, c.data, size_t(c.size)) == 0;
        }
        if (!known)
            m_items->Add(c);
    }
    // Taken after the copies are merged, so their values count as read from the file and not as
    // changes by the caller.
    m_parsed.Take(m_items);
    return 0;
}

// Returns 0 after writing, 1 when there are no items and no tag objects to remove, and -1 on
// failure. The file is not touched until the new header is complete.
int AudioTagAsfBlock::Write()
{
    if (!m_stream || !m_items)
        return -1;
    AudioTagKeptItems kept = AudioTagPruneItems(m_items, 9, true);
    if (kept.count == 0 && m_tagSize == 0)
        return 1;
    // The copies of a field the caller changed go: the Content Description has its new value.
    bool fromValue[AudioTagItem_IdCount];
    m_parsed.FromValue(m_items, m_carry, fromValue);
    const int64_t length = m_stream->Length();
    // The limit of 64 MiB also keeps the object sizes below within the int that the read calls
    // take.
    if (m_headerSize > length || m_headerSize > 0x4000000)
        return -1; // a header that passes the end of the file is not rewritten
    unsigned char h[30];
    std::vector<unsigned char> out;
    if (StreamReadAt(m_stream, 0, h, 30) && std::memcmp(h, HeaderGuid, 16) == 0) {
        // The 30 bytes hold the GUID, total size, object count and two reserved bytes. The size
        // and count are still the old ones and are replaced at the end.
        out.assign(h, h + 30);
    } else {
        return -1; // the block exists only for a parsed header
    }
    uint32_t count = 0;
    int64_t filePropsAt = -1;
    std::vector<unsigned char> extension; // the old Header Extension without Metadata Library Objects
    bool haveExtension = false;
    int64_t pos = 30;
    for (uint32_t i = 0; i < m_objectCount && pos + 24 <= m_headerSize; ++i) {
        unsigned char oh[24];
        if (!StreamReadAt(m_stream, pos, oh, 24))
            return -1;
        int64_t size = int64_t(le64(oh + 16));
        if (size < 24 || size > m_headerSize - pos)
            break;
        if (std::memcmp(oh, ContentGuid, 16) == 0 || std::memcmp(oh, ExtContentGuid, 16) == 0) {
            // rebuilt below
        } else if (std::memcmp(oh, HeaderExtGuid, 16) == 0) {
            if (!haveExtension && size > 45) {
                std::vector<unsigned char> ext(static_cast<size_t>(size));
                if (!StreamReadAt(m_stream, pos, ext.data(), int(size)))
                    return -1;
                // The first 18 bytes of this buffer are these two fields, whether they come from
                // the file or from the defaults below; nested objects follow. The later size
                // calculation relies on it.
                extension.assign(ext.begin() + 24, ext.begin() + 42); // reserved GUID and field
                int64_t dataSize = std::min<int64_t>(le32(&ext[42]), size - 46);
                int64_t at = 46;
                while (at + 24 <= 46 + dataSize) {
                    int64_t esize = int64_t(le64(&ext[size_t(at) + 16]));
                    if (esize < 24 || esize > 46 + dataSize - at)
                        break;
                    // Metadata Library objects are left out because a new one is built from the
                    // picture, the kept records and the copies; copying them too would double
                    // their records.
                    if (std::memcmp(&ext[size_t(at)], MetaLibGuid, 16) != 0)
                        extension.insert(extension.end(), ext.begin() + at, ext.begin() + at + esize);
                    at += esize;
                }
                haveExtension = true;
            }
        } else {
            // The offset is one in the new header, not in the file: objects left out before it may
            // have moved it.
            if (std::memcmp(oh, FilePropsGuid, 16) == 0)
                filePropsAt = int64_t(out.size());
            size_t at = out.size();
            out.resize(at + size_t(size));
            if (!StreamReadAt(m_stream, pos, &out[at], int(size)))
                return -1;
            ++count;
        }
        pos += size;
    }

    // Content Description.
    std::vector<unsigned char> strings[5];
    const int cdIds[4] = {0, 1, 7, 6}; // title, author, copyright, description
    bool anyCd = false;
    for (int k = 0; k < 4; ++k) {
        if (kept.present[cdIds[k]]) {
            strings[k] = utf16(static_cast<const wchar_t*>(kept.byId[cdIds[k]].data));
            anyCd = anyCd || !strings[k].empty();
        }
    }
    if (anyCd) {
        std::vector<unsigned char> o(ContentGuid, ContentGuid + 16);
        // 24 bytes of head and five 16-bit lengths. A title of two characters takes 6 bytes with
        // its NUL, so alone it makes the object 40 bytes long.
        size_t total = 34;
        for (auto& s : strings)
            total += s.size();
        appendLE64(o, total);
        for (auto& s : strings)
            appendLE16(o, uint32_t(s.size()));
        for (auto& s : strings)
            o.insert(o.end(), s.begin(), s.end());
        out.insert(out.end(), o.begin(), o.end());
        ++count;
    }

    // Extended Content Description; a picture too large for its 16-bit
    // value length goes to the Metadata Library.
    std::vector<unsigned char> descriptors;
    uint16_t descriptorCount = 0;
    std::vector<unsigned char> bigPicture;
    const int ecdIds[6] = {2, 3, 4, 5, 8, 9};
    const char* const ecdNames[10] = {nullptr, nullptr, "WM/AlbumTitle", "WM/Genre", "WM/Year", "WM/TrackNumber",
                                      nullptr, nullptr, "WM/Lyrics", "WM/Picture"};
    for (int id : ecdIds) {
        if (!kept.present[id])
            continue;
        std::vector<unsigned char> value;
        uint16_t type = 0;
        if (id == AudioTagItem_CoverArt) {
            value = pictureValue(kept.byId[id]);
            type = 1;
            // A descriptor's value length has 16 bits, so 65535 bytes is the most it can state. A
            // larger picture gets no descriptor and becomes a library record instead.
            if (value.size() > 65535) {
                if (value.size() > size_t(MaxValue))
                    return -1; // larger than a reader accepts: refused, not cut
                bigPicture = value;
                continue;
            }
        } else {
            value = utf16(static_cast<const wchar_t*>(kept.byId[id].data));
            if (value.empty())
                continue;
        }
        std::vector<unsigned char> name;
        // Names are plain ASCII, so each character widens to one UTF-16 unit; "WM/Year" takes 16
        // bytes with its NUL.
        for (const char* p = ecdNames[id]; *p; ++p)
            appendLE16(name, uint8_t(*p));
        appendLE16(name, 0);
        appendLE16(descriptors, uint32_t(name.size()));
        descriptors.insert(descriptors.end(), name.begin(), name.end());
        appendLE16(descriptors, type);
        appendLE16(descriptors, uint32_t(value.size()));
        descriptors.insert(descriptors.end(), value.begin(), value.end());
        ++descriptorCount;
    }
    if (m_carry) {
        for (const std::vector<unsigned char>& d : m_otherDescriptors) {
            // The descriptor count is a 16-bit field. Going on past 65535 would wrap it, and
            // readers would then miss descriptors.
            if (descriptorCount == 0xFFFF)
                break;
            descriptors.insert(descriptors.end(), d.begin(), d.end());
            ++descriptorCount;
        }
        for (const Copy& c : m_copies) {
            // Library records are left for the loop further down, and a copy whose field has a new
            // value is dropped, as it would still show the old one.
            if (c.record || fromValue[c.id] || descriptorCount == 0xFFFF)
                continue;
            descriptors.insert(descriptors.end(), c.bytes.begin(), c.bytes.end());
            ++descriptorCount;
        }
    }
    if (descriptorCount) {
        std::vector<unsigned char> o(ExtContentGuid, ExtContentGuid + 16);
        // 24 bytes of head and 2 of count precede the descriptors.
        appendLE64(o, 26 + descriptors.size());
        appendLE16(o, descriptorCount);
        o.insert(o.end(), descriptors.begin(), descriptors.end());
        out.insert(out.end(), o.begin(), o.end());
        ++count;
    }

    // Header Extension, with a Metadata Library for the large picture.
    if (!haveExtension) {
        // Without an old extension to take them from, the reserved GUID and the field value 6 that
        // ASF prescribes are put in.
        extension.assign(ReservedGuid, ReservedGuid + 16);
        appendLE16(extension, 6);
    }
    std::vector<unsigned char> rec;
    uint32_t records = 0;
    if (!bigPicture.empty()) {
        // The record's head: language index 0, stream number 0 for the whole file, a name of 22
        // bytes ("WM/Picture" and its NUL as 11 units), type 1 for a byte array, then the data
        // length.
        appendLE16(rec, 0);
        appendLE16(rec, 0);
        appendLE16(rec, 22);
        appendLE16(rec, 1);
        appendLE32(rec, uint32_t(bigPicture.size()));
        for (const char* p = "WM/Picture"; *p; ++p)
            appendLE16(rec, uint8_t(*p));
        appendLE16(rec, 0);
        rec.insert(rec.end(), bigPicture.begin(), bigPicture.end());
        ++records;
    }
    if (m_carry) {
        for (const std::vector<unsigned char>& r : m_otherRecords) {
            // The record count has 16 bits as well, so the same limit holds as for descriptors.
            if (records == 0xFFFF)
                break;
            rec.insert(rec.end(), r.begin(), r.end());
            ++records;
        }
        for (const Copy& c : m_copies) {
            if (!c.record || fromValue[c.id] || records == 0xFFFF)
                continue;
            rec.insert(rec.end(), c.bytes.begin(), c.bytes.end());
            ++records;
        }
    }
    if (records) {
        std::vector<unsigned char> lib(MetaLibGuid, MetaLibGuid + 16);
        appendLE64(lib, 26 + rec.size());
        appendLE16(lib, records);
        lib.insert(lib.end(), rec.begin(), rec.end());
        extension.insert(extension.end(), lib.begin(), lib.end());
    }
    // What follows the 18 fixed bytes is the size of the nested objects, the value the data size
    // field needs.
    const size_t content = extension.size() - 18;
    if (content > 0) {
        std::vector<unsigned char> o(HeaderExtGuid, HeaderExtGuid + 16);
        // 46 is the 24-byte head, the 18 fixed bytes and the 4-byte data size.
        appendLE64(o, content + 46);
        o.insert(o.end(), extension.begin(), extension.begin() + 18);
        appendLE32(o, uint32_t(content));
        o.insert(o.end(), extension.begin() + 18, extension.end());
        out.insert(out.end(), o.begin(), o.end());
        ++count;
    }

    const int64_t newSize = int64_t(out.size());
    // Size and count are known only now that every object has been appended.
    putLE64(&out[16], uint64_t(newSize));
    putLE32(&out[24], count);
    if (filePropsAt >= 0 && filePropsAt + 48 <= int64_t(out.size())) {
        // The file size stands 40 bytes into the File Properties object, after the 24-byte head
        // and a 16-byte file id. It changes by as much as the header does: from 5000 to 5600 bytes
        // adds 600. For a shorter header the unsigned sum wraps round to the smaller value.
        unsigned char* fs = &out[size_t(filePropsAt) + 40];
        putLE64(fs, le64(fs) + uint64_t(newSize - m_headerSize));
    }
    // Makes room for the new header first; writing a longer one straight over the old would
    // destroy the start of the media data behind it.
    if (ResizeStreamRegion(m_stream, 0, m_headerSize, newSize) != 0)
        return -1;
    if (!StreamWriteAt(m_stream, 0, out.data(), int(out.size())))
        return -1;
    return parse() < 0 ? -1 : 0;
}

// Takes over the source's items and raw attributes but leaves this block's header size and object
// count alone, since Write() needs them to walk and replace the header of this file.
bool AudioTagAsfBlock::Adopt(AudioTagBlock* source)
{
    auto* from = source ? dynamic_cast<AudioTagAsfBlock*>(source->Unwrapped()) : nullptr;
    if (!from || from == this || !from->m_items || !m_items ||
        (from->m_items->Count() == 0 && from->m_otherDescriptors.empty() && from->m_otherRecords.empty()))
        return false;
    m_otherDescriptors = from->m_otherDescriptors;
    m_otherRecords = from->m_otherRecords;
    m_copies = from->m_copies;
    AudioTagCopyItems(from->m_items, m_items, AudioTagSlot_Asf);
    // Goes with the adopted copies: whether a field counts as changed must be judged by the values
    // read together with them.
    m_parsed = from->m_parsed;
    m_carry = true;
    return true;
}
