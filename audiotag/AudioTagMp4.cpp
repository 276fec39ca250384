/*
 * Reads the tag values an MP4 file keeps under moov/udta into an item list and writes an edited
 * list back. Parsing remembers where moov and udta lie and takes a snapshot of the values; a write
 * compares the list with that snapshot, copies the atoms of unchanged ids byte for byte and builds
 * new atoms for changed ones. Since udta sits inside moov, a new size moves what follows it, so
 * absolute media offsets are corrected in the same write. Adopting another file's atoms or adding
 * freeform ones changes memory only, until the next write. The remembered positions must match the
 * stream when a write starts, so a successful write ends by parsing again.
 */
#include "AudioTagMp4.h"
#include "AudioTagBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using AudioTagBytes::appendBE32;
using AudioTagBytes::be32;
using AudioTagBytes::be64;
using AudioTagBytes::putBE32;
using AudioTagBytes::putBE64;

namespace {


// Several atom types may share one id, so reading maps many types to one value while writing has
// to pick one of them.
struct AtomName
{
    // The same number indexes kept.byId, changed, fresh and emitted in Write.
    int id;
    // Four bytes, compared without the terminator. The literals are split after \xA9 where the
    // next letter is a hex digit, as in "ART" or "day", because the escape would otherwise take
    // that letter in.
    const char* type;
};
// The first entry of each id is the atom written.
const AtomName Atoms[] = {
    {0, "\xA9nam"}, {1, "\xA9" "ART"}, {1, "\xA9" "aut"}, {2, "\xA9" "alb"}, {3, "\xA9gen"}, {3, "gnre"},
    {4, "\xA9" "day"}, {5, "trkn"}, {6, "\xA9" "cmt"}, {6, "\xA9inf"}, {6, "\xA9" "des"}, {7, "\xA9" "cpy"},
    {7, "cprt"}, {8, "\xA9lyr"}, {9, "covr"}, {10, "aART"}, {11, "\xA9wrt"}, {12, "\xA9grp"}, {13, "disk"},
};

// Returns -1 for a type outside the table; callers take that as an atom to pass over when reading
// and to carry along unchanged when writing.
int atomId(const unsigned char* type)
{
    for (const AtomName& a : Atoms)
        if (std::memcmp(a.type, type, 4) == 0)
            return a.id;
    return -1;
}

// The first match wins: id 1 gives the ART atom although aut is read into the same id, and id 3
// gives the text genre, not gnre. An id outside the table gives null.
const char* atomFor(int id)
{
    for (const AtomName& a : Atoms)
        if (a.id == id)
            return a.type;
    return nullptr;
}

// Takes exactly four bytes, so t needs no terminator but must have four readable bytes.
void appendType(std::vector<unsigned char>& v, const char* t)
{
    v.insert(v.end(), t, t + 4);
}

// Used on top-level boxes only, where a byte outside 0x20 to 0x7E means the walk has left the box
// structure. Tag atoms starting with 0xA9 would fail this test.
bool printableType(const unsigned char* t)
{
    for (int i = 0; i < 4; ++i)
        if (t[i] < 0x20 || t[i] > 0x7E)
            return false;
    return true;
}

// Applied to the first box alone: four arbitrary bytes can look like a valid size, so the type has
// to show that the data is an MP4 or QuickTime file at all.
bool knownFirstType(const unsigned char* t)
{
    static const char* const types[] = {"ftyp", "moov", "mdat", "free", "junk", "skip",
                                        "wide", "pnot", "udta", "pict", "uuid", "prfl"};
    for (const char* k : types)
        if (std::memcmp(k, t, 4) == 0)
            return true;
    return false;
}

// The first child of the given type inside [start, end), 32-bit sizes only.
bool findChild(AudioTagStream* s, int64_t start, int64_t end, const char* type, int64_t& off, int64_t& size)
{
    // start must be the header of the first child, past the parent's own header. off and size are
    // set only on success, so callers that ignore the result preset them to 0.
    int64_t pos = start;
    unsigned char h[8];
    while (pos + 8 <= end) {
        if (!StreamReadAt(s, pos, h, 8))
            return false;
        int64_t sz = be32(h);
        // This also stops at the special sizes 0 (runs to the end) and 1 (64-bit size follows), so
        // a child behind such a box is not found.
        if (sz < 8 || pos + sz > end)
            return false;
        if (std::memcmp(h + 4, type, 4) == 0) {
            off = pos;
            size = sz;
            return true;
        }
        pos += sz;
    }
    return false;
}

// The atoms of moov/udta/meta/ilst, each whole; false when one cannot be read. A meta box
// of QuickTime's keys (handler mdta) names its atoms by the number of a key in its own
// table: they are no iTunes atoms and none are given.
bool ilstAtoms(AudioTagStream* s, int64_t udtaOffset, int64_t udtaSize, std::vector<std::vector<unsigned char>>& out)
{
    int64_t metaOffset = 0, metaSize = 0, ilstOffset = 0, ilstSize = 0, hdlrOffset = 0, hdlrSize = 0;
    // Having no metadata is no error: the result is true and out stays empty. The 12 bytes skipped
    // in meta are its box header plus four bytes of version and flags.
    if (udtaSize <= 0 || !findChild(s, udtaOffset + 8, udtaOffset + udtaSize, "meta", metaOffset, metaSize) ||
        metaSize <= 12 || !findChild(s, metaOffset + 12, metaOffset + metaSize, "ilst", ilstOffset, ilstSize))
        return true;
    // The handler type is at byte 16 of hdlr: 8 bytes of header, 4 of version and flags, 4
    // reserved. The box must therefore be at least 20 bytes long.
    unsigned char handler[4];
    if (findChild(s, metaOffset + 12, metaOffset + metaSize, "hdlr", hdlrOffset, hdlrSize) && hdlrSize >= 20 &&
        StreamReadAt(s, hdlrOffset + 16, handler, 4) && std::memcmp(handler, "mdta", 4) == 0)
        return true;
    unsigned char h[8];
    for (int64_t pos = ilstOffset + 8; pos + 8 <= ilstOffset + ilstSize;) {
        if (!StreamReadAt(s, pos, h, 8))
            return false;
        const int64_t size = be32(h);
        if (size < 8 || pos + size > ilstOffset + ilstSize)
            break; // what follows is not a box: left out, as a write does
        // The stream read takes its length as an int, so a larger atom cannot be read whole and
        // the call fails instead of giving a cut one.
        if (size > 0x7FFFFFFF)
            return false;
        std::vector<unsigned char> atom(static_cast<size_t>(size));
        if (!StreamReadAt(s, pos, atom.data(), int(size)))
            return false;
        out.push_back(std::move(atom));
        pos += size;
    }
    return true;
}

// Whether an ilst atom tells of the file as written: the encoder (©too) and the
// encoder delay and padding iTunes keeps in a freeform atom named iTunSMPB.
bool describesFile(const std::vector<unsigned char>& atom)
{
    if (atom.size() < 8)
        return false;
    if (std::memcmp(&atom[4], "\xA9too", 4) == 0)
        return true;
    if (std::memcmp(&atom[4], "----", 4) != 0)
        return false;
    // The children mean, name and data follow the 8-byte atom header. The first name child
    // decides; its text starts after 12 bytes, so a name box of 20 bytes holds the 8 characters of
    // iTunSMPB.
    for (size_t at = 8; at + 12 <= atom.size();) {
        const size_t size = be32(&atom[at]);
        if (size < 8 || at + size > atom.size())
            break;
        if (std::memcmp(&atom[at + 4], "name", 4) == 0 && size >= 12)
            return std::string(reinterpret_cast<const char*>(&atom[at + 12]), size - 12) == "iTunSMPB";
        at += size;
    }
    return false;
}

// Picks the encoding from a byte order mark, which is not passed on, and leaves text without one
// to detection. v is changed by the call.
void addValueText(AudioTagItemList* list, int id, std::vector<char>& v)
{
    // Four zero bytes end the text in any unit width, even when a UTF-16 value has an odd number
    // of bytes. n below leaves them out, so they cannot be taken for part of a mark.
    v.insert(v.end(), 4, 0);
    const unsigned char* u = reinterpret_cast<const unsigned char*>(v.data());
    size_t n = v.size() - 4;
    if (n >= 2 && u[0] == 0xFE && u[1] == 0xFF)
        list->AddText(4, id, AudioTagEnc_Utf16BE, v.data() + 2);
    else if (n >= 2 && u[0] == 0xFF && u[1] == 0xFE)
        list->AddText(4, id, AudioTagEnc_Utf16LE, v.data() + 2);
    else
        list->AddText(4, id, AudioTagEnc_Detect, v.data());
}

// The stream must stand on the first byte of the value and n is the value's length without
// headers. A short read or an unhandled type adds nothing to the list.
void readAtomValue(AudioTagStream* s, AudioTagItemList* list, const unsigned char* type, int id, int64_t n)
{
    // Checked before any buffer is made, since n comes from a size field in the file.
    if (n <= 0 || n > AudioTagLoadLimit())
        return;
    if (type[0] == 0xA9 || std::memcmp(type, "aART", 4) == 0) {
        std::vector<char> v(static_cast<size_t>(n));
        if (StreamReadFull(s, v.data(), int(n)))
            addValueText(list, id, v);
    } else if (std::memcmp(type, "gnre", 4) == 0) {
        // Only the low byte is used: 00 12 gives genre index 17, and a zero low byte adds no
        // genre.
        unsigned char g[2];
        // The stored value counts from 1 (ID3v1 index + 1).
        if (n > 1 && StreamReadFull(s, g, 2) && g[1] > 0)
            list->AddGenreIndex(4, g[1] - 1);
    } else if (std::memcmp(type, "trkn", 4) == 0 || std::memcmp(type, "disk", 4) == 0) {
        // The layout is two unused bytes, then number and total as 16-bit big-endian values. 00 00
        // 00 03 00 0C becomes "3/12"; with a total of 0, or a value too short to hold one, it
        // becomes "3".
        unsigned char b[6] = {0};
        if (n < 4 || !StreamReadFull(s, b, 4))
            return;
        int number = (b[2] << 8) | b[3], total = 0;
        if (n > 5 && StreamReadFull(s, b + 4, 2))
            total = (b[4] << 8) | b[5];
        char text[32];
        if (total)
            std::snprintf(text, sizeof text, "%d/%d", number, total);
        else
            std::snprintf(text, sizeof text, "%d", number);
        list->AddText(4, id, AudioTagEnc_Legacy, text);
    } else if (std::memcmp(type, "cprt", 4) == 0) {
        // Two language bytes come ahead of the text; they are read only to move the stream past
        // them.
        unsigned char lang[2];
        if (n < 2 || !StreamReadFull(s, lang, 2))
            return;
        std::vector<char> v(size_t(n - 2));
        if (StreamReadFull(s, v.data(), int(n - 2)))
            addValueText(list, id, v);
    } else if (std::memcmp(type, "covr", 4) == 0) {
        std::vector<char> v(static_cast<size_t>(n));
        if (StreamReadFull(s, v.data(), int(n)))
            list->AddPicture(4, id, int(n), v.data());
    }
}

} // namespace

// Parses at once. When that fails, result gets -1 and there is no item list, so Write and Adopt
// refuse to work on the block.
AudioTagMp4Block::AudioTagMp4Block(AudioTagStream* stream, int* result)
    : m_stream(stream)
{
    int r = parse();
    if (result)
        *result = r;
}

AudioTagMp4Block::~AudioTagMp4Block()
{
    // The list is owned by this block; the stream is not deleted here.
    delete m_items;
}

// Edits that were not written are lost, along with adopted and freeform atoms, and the item list
// is replaced by a new one.
int AudioTagMp4Block::Reload()
{
    return parse();
}

// Returns -1 when there is no stream or no usable moov, and 0 otherwise, even if the file has no
// tags at all.
int AudioTagMp4Block::parse()
{
    // Everything from the last parse goes first, so an early return cannot leave offsets or queued
    // atoms that belong to an older state of the file.
    delete m_items;
    m_items = nullptr;
    m_moovOffset = m_moovSize = m_udtaOffset = m_udtaSize = 0;
    m_moovExtra = 0;
    m_adopted.clear();
    m_hasAdopted = false;
    m_freeform.clear();
    if (!m_stream)
        return -1;
    AudioTagStreamView view(m_stream);
    const int64_t L = view.Length();
    unsigned char h[16];
    int64_t pos = 0;
    bool first = true;
    bool found = false;
    while (pos + 8 <= L) {
        if (!StreamReadAt(&view, pos, h, 8))
            break;
        // Size 1 means that the real size follows the type as 64 bits, making the header 16 bytes
        // long. Sizes 0 and 2 to 7 end the search.
        int64_t size = be32(h);
        int extra = 0;
        if (size == 1) {
            if (!StreamReadFull(&view, h + 8, 8))
                break;
            size = int64_t(be64(h + 8));
            extra = 8;
            if (size < 16)
                break;
        } else if (size < 8) {
            break;
        }
        // Compared with the bytes left instead of adding to pos, because a huge 64-bit size could
        // overflow the sum. A value that turned negative in the cast is caught as well.
        if (size > L - pos || size < 0)
            break;
        if (first && !knownFirstType(h + 4))
            return -1;
        first = false;
        if (!printableType(h + 4))
            break;
        if (std::memcmp(h + 4, "moov", 4) == 0) {
            m_moovOffset = pos;
            m_moovSize = size;
            // Either 0 or 8, the bytes a 64-bit size adds to the header. Write needs it to find
            // the first child and to choose which size field to update.
            m_moovExtra = extra;
            found = true;
            break;
        }
        pos += size;
    }
    if (!found)
        return -1;
    m_items = new AudioTagItemList(20);
    // Reset before the return below, so that a file without udta is compared with an empty
    // snapshot and not with that of an earlier parse.
    m_parsed = AudioTagSnapshot();
    const int64_t moovEnd = m_moovOffset + m_moovSize;
    int64_t udta, udtaSize;
    if (!findChild(&view, m_moovOffset + 8 + m_moovExtra, moovEnd, "udta", udta, udtaSize))
        return 0;
    m_udtaOffset = udta;
    m_udtaSize = udtaSize;
    const int64_t udtaEnd = udta + udtaSize;
    pos = udta + 8;
    while (pos + 8 <= udtaEnd) {
        if (!StreamReadAt(&view, pos, h, 8))
            break;
        int64_t size = be32(h);
        if (size < 8 || pos + size > udtaEnd)
            break;
        int id = atomId(h + 4);
        // Tags are found in two places: iTunes atoms in meta/ilst, and QuickTime text atoms
        // directly in udta. Both are read into the same list in file order.
        if (std::memcmp(h + 4, "meta", 4) == 0 && size > 11) {
            int64_t ilst, ilstSize;
            if (findChild(&view, pos + 12, pos + size, "ilst", ilst, ilstSize)) {
                int64_t ip = ilst + 8;
                const int64_t ilstEnd = ilst + ilstSize;
                while (ip + 8 <= ilstEnd) {
                    unsigned char ih[8];
                    if (!StreamReadAt(&view, ip, ih, 8))
                        break;
                    int64_t isz = be32(ih);
                    if (isz < 8 || ip + isz > ilstEnd)
                        break;
                    int iid = atomId(ih + 4);
                    // 16 bytes are the atom's header plus that of one child; a smaller atom cannot
                    // hold a value.
                    if (iid >= 0 && isz >= 16 && isz - 16 <= AudioTagLoadLimit()) {
                        int64_t dp = ip + 8;
                        while (dp + 8 <= ip + isz) {
                            unsigned char dh[8];
                            if (!StreamReadAt(&view, dp, dh, 8))
                                break;
                            int64_t dsz = be32(dh);
                            if (dsz < 8 || dp + dsz > ip + isz)
                                break;
                            // The value follows 16 bytes: box header, value type and locale. An
                            // empty data box is passed over, and reading stops after the first one
                            // with content, so of several covers in one atom the first is taken.
                            if (std::memcmp(dh + 4, "data", 4) == 0 && dsz > 16) {
                                if (view.Seek(dp + 16) == dp + 16)
                                    readAtomValue(&view, m_items, ih + 4, iid, dsz - 16);
                                break;
                            }
                            dp += dsz;
                        }
                    }
                    ip += isz;
                }
            }
        } else if (id >= 0 && size >= 13 && size - 12 <= AudioTagLoadLimit()) {
            // 12 bytes are skipped here: the 8-byte header and four more ahead of the value, which
            // are a length and a language code in QuickTime text atoms.
            if (view.Seek(pos + 12) == pos + 12)
                readAtomValue(&view, m_items, h + 4, id, size - 12);
        }
        pos += size;
    }
    // Taken after the last value is added; anything that differs from it later counts as a change
    // made by the caller.
    m_parsed.Take(m_items);
    return 0;
}

// Adds delta to absolute file offsets that point behind body, the first byte of moov's content;
// bodyLength is that content's length in the file as it is now. With delta 0 it only checks that
// the boxes can be walked. Returns 0, or -1 on failure.
int AudioTagMp4Block::ShiftChunkOffsets(AudioTagStream* s, int64_t body, int64_t bodyLength, int64_t delta)
{
    if (!s)
        return -1;
    const int64_t fileEnd = s->Length();
    const int64_t end = body + bodyLength;
    if (fileEnd < 0 || end > fileEnd)
        return -1;
    // Collect every absolute offset first, and check every shifted one fits,
    // so a failure leaves the file untouched. A box size that cannot be
    // trusted fails the whole write: a table left unshifted breaks the file.
    struct Table
    {
        int64_t entries; // offset of the first entry
        uint32_t count;
        // True for co64 with 8-byte entries, false for stco with 4-byte ones.
        bool wide;
    };
    std::vector<Table> tables;
    struct Mp4BoxWalk
    {
        AudioTagStream* s;
        // pos is already the start of the following box once next has returned 1; the box just
        // found is described by box, size, header and type.
        int64_t pos, end;
        int64_t box = 0, size = 0, header = 8;
        unsigned char type[4] = {};
        // 1 at the next box, 0 at the end, -1 at a size that does not fit;
        // topLevel lets the last box run to the end of the file (size 0).
        int next(bool topLevel = false)
        {
            // Only an exact hit counts as the end. One to seven bytes left over are an error here,
            // stricter than findChild, because a table might be missed.
            if (pos == end)
                return 0;
            unsigned char h[16];
            if (pos + 8 > end || !StreamReadAt(s, pos, h, 8))
                return -1;
            int64_t sz = be32(h);
            header = 8;
            if (sz == 1) {
                if (pos + 16 > end || !StreamReadAt(s, pos + 8, h + 8, 8))
                    return -1;
                uint64_t big = be64(h + 8);
                // Compared as unsigned before the cast, so a size above the signed range is
                // refused and does not turn negative.
                if (big > uint64_t(end - pos))
                    return -1;
                sz = int64_t(big);
                header = 16;
            } else if (sz == 0 && topLevel) {
                sz = end - pos;
            }
            if (sz < header || sz > end - pos)
                return -1;
            box = pos;
            size = sz;
            std::memcpy(type, h + 4, 4);
            pos += sz;
            return 1;
        }
        bool is(const char* t) const { return std::memcmp(type, t, 4) == 0; }
    };
    struct Field
    {
        int64_t at;
        bool wide;
    };
    std::vector<Field> fields;
    // The chunk offset tables of each track.
    Mp4BoxWalk moov{s, body, end};
    // Shared by all the nested loops. Each inner loop is followed by a test for a negative value,
    // since the next call in the outer loop would overwrite the failure.
    int r;
    while ((r = moov.next()) > 0) {
        if (!moov.is("trak"))
            continue;
        Mp4BoxWalk trak{s, moov.box + moov.header, moov.box + moov.size};
        while ((r = trak.next()) > 0) {
            if (!trak.is("mdia"))
                continue;
            Mp4BoxWalk mdia{s, trak.box + trak.header, trak.box + trak.size};
            while ((r = mdia.next()) > 0) {
                if (!mdia.is("minf"))
                    continue;
                Mp4BoxWalk minf{s, mdia.box + mdia.header, mdia.box + mdia.size};
                while ((r = minf.next()) > 0) {
                    if (!minf.is("stbl"))
                        continue;
                    Mp4BoxWalk stbl{s, minf.box + minf.header, minf.box + minf.size};
                    while ((r = stbl.next()) > 0) {
                        const bool co64 = stbl.is("co64");
                        if (!co64 && !stbl.is("stco"))
                            continue;
                        unsigned char ch[8];
                        // Version and flags take four bytes and the entry count four more, so
                        // entries start at byte 16 of the box.
                        if (stbl.size < 16 || !StreamReadAt(s, stbl.box + 8, ch, 8))
                            return -1;
                        uint32_t count = be32(ch + 4);
                        // The count must fit in the box: 3 entries of stco need 12 bytes, so a box
                        // shorter than 28 bytes is refused. This bounds the reads and writes of
                        // the passes below.
                        if (int64_t(count) * (co64 ? 8 : 4) > stbl.size - 16)
                            return -1;
                        tables.push_back({stbl.box + 16, count, co64});
                    }
                    if (r < 0)
                        return -1;
                }
                if (r < 0)
                    return -1;
            }
            if (r < 0)
                return -1;
        }
        if (r < 0)
            return -1;
    }
    if (r < 0)
        return -1;
    // Fragments after the movie box: the explicit base data offsets of the
    // track fragments, and the fragment offsets of the random access index.
    Mp4BoxWalk top{s, end, fileEnd};
    while ((r = top.next(true)) > 0) {
        if (top.is("moof")) {
            Mp4BoxWalk moof{s, top.box + top.header, top.box + top.size};
            while ((r = moof.next()) > 0) {
                if (!moof.is("traf"))
                    continue;
                Mp4BoxWalk traf{s, moof.box + moof.header, moof.box + moof.size};
                while ((r = traf.next()) > 0) {
                    if (!traf.is("tfhd"))
                        continue;
                    unsigned char fh[4];
                    // The four bytes are version and flags; the last one holds the flag tested
                    // below. The base offset follows the track id, at bytes 16 to 23, hence the
                    // minimum size of 24.
                    if (traf.size < 16 || !StreamReadAt(s, traf.box + 8, fh, 4))
                        return -1;
                    if (fh[3] & 0x01) { // base-data-offset-present
                        if (traf.size < 24)
                            return -1;
                        fields.push_back({traf.box + 16, true});
                    }
                }
                if (r < 0)
                    return -1;
            }
            if (r < 0)
                return -1;
        } else if (top.is("mfra")) {
            Mp4BoxWalk mfra{s, top.box + top.header, top.box + top.size};
            while ((r = mfra.next()) > 0) {
                if (!mfra.is("tfra"))
                    continue;
                unsigned char th[24];
                if (mfra.size < 24 || !StreamReadAt(s, mfra.box + 8, th, 16))
                    return -1;
                const bool v1 = th[0] == 1;
                const uint32_t sizes = be32(th + 8);
                // An entry has a time and a moof offset, 4 bytes each or 8 each in version 1, then
                // three numbers whose widths are stored as width minus 1. Version 0 with all width
                // bits 0 gives 8 + 3 = 11 bytes.
                const int64_t entry = (v1 ? 16 : 8) + ((sizes >> 4) & 3) + ((sizes >> 2) & 3) + (sizes & 3) + 3;
                const uint32_t count = be32(th + 12);
                if (int64_t(count) * entry > mfra.size - 24)
                    return -1;
                // The moof offset comes after the time, thus 4 or 8 bytes into the entry; the
                // entries themselves start at byte 24 of the box.
                for (uint32_t i = 0; i < count; ++i)
                    fields.push_back({mfra.box + 24 + int64_t(i) * entry + (v1 ? 8 : 4), v1});
            }
            if (r < 0)
                return -1;
        }
    }
    if (r < 0)
        return -1;
    if (delta == 0)
        return 0;
    std::vector<unsigned char> buf;
    // The first pass computes every new offset and writes nothing; the second computes them again
    // and writes. Merging the two could leave some tables shifted when a later offset turns out
    // not to fit.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Table& t : tables) {
            const int width = t.wide ? 8 : 4;
            for (uint32_t done = 0; done < t.count;) {
                // Tables are handled in blocks of up to 1024 entries, which keeps the buffer at 8
                // KB or less whatever the count says.
                uint32_t batch = std::min<uint32_t>(1024, t.count - done);
                int64_t at = t.entries + int64_t(done) * width;
                buf.resize(size_t(batch) * width);
                if (!StreamReadAt(s, at, buf.data(), int(buf.size())))
                    return -1;
                bool changed = false;
                for (uint32_t i = 0; i < batch; ++i) {
                    unsigned char* e = &buf[size_t(i) * width];
                    uint64_t v = t.wide ? be64(e) : be32(e);
                    // Data at or before body did not move. With body 1000 and delta 50, an offset
                    // of 48 stays and one of 5000 becomes 5050.
                    if (int64_t(v) <= body)
                        continue;
                    int64_t nv = int64_t(v) + delta;
                    // A 32-bit entry cannot grow past 4 GB: 0xFFFFFFF0 plus 0x20 is refused, not
                    // wrapped round to a small offset.
                    if (nv < 0 || (!t.wide && nv > 0xFFFFFFFFll))
                        return -1; // checked on the first pass, before any write
                    if (t.wide)
                        putBE64(e, uint64_t(nv));
                    else
                        putBE32(e, uint32_t(nv));
                    changed = true;
                }
                if (pass == 1 && changed && !StreamWriteAt(s, at, buf.data(), int(buf.size())))
                    return -1;
                done += batch;
            }
        }
        for (const Field& f : fields) {
            unsigned char e[8];
            const int width = f.wide ? 8 : 4;
            if (!StreamReadAt(s, f.at, e, width))
                return -1;
            uint64_t v = f.wide ? be64(e) : be32(e);
            // The same rule as for the tables: these fields hold absolute positions too, and only
            // those behind body move.
            if (int64_t(v) <= body)
                continue;
            int64_t nv = int64_t(v) + delta;
            if (nv < 0 || (!f.wide && nv > 0xFFFFFFFFll))
                return -1;
            if (pass == 0)
                continue;
            if (f.wide)
                putBE64(e, uint64_t(nv));
            else
                putBE32(e, uint32_t(nv));
            if (!StreamWriteAt(s, f.at, e, width))
                return -1;
        }
    }
    return 0;
}

// Returns 0 when the file was written, 1 when there was no udta and nothing to put in one, and -1
// on failure. The new udta is built whole in memory, from the inside out (ilst, meta, udta),
// before the stream is changed.
int AudioTagMp4Block::Write()
{
    if (!m_stream || !m_items)
        return -1;
    AudioTagKeptItems kept = AudioTagPruneItems(m_items, 13, true);

    // The new ilst.
    std::vector<unsigned char> ilst;
    for (int k = 0; k < kept.count; ++k) {
        int id = kept.order[k];
        const AudioTagItem& it = kept.byId[id];
        const char* type = atomFor(id);
        if (id == AudioTagItem_Track || id == AudioTagItem_Disc) {
            const wchar_t* text = static_cast<const wchar_t*>(it.data);
            // The text "3/12" gives number 3 and total 12; without a slash the total stays 0.
            long number = AudioTagItemList::ParseNumber(text), total = 0;
            const wchar_t* slash = wcschr(text, L'/');
            if (slash)
                total = AudioTagItemList::ParseNumber(slash + 1);
            // The atom has 16 bits for each number, so a value outside 0 to 65535 is stored as 0
            // and not cut to its low bits.
            if (number < 0 || number > 0xFFFF)
                number = 0;
            if (total < 0 || total > 0xFFFF)
                total = 0;
            // 32 is the atom header of 8 plus the data box of 24, which is 16 bytes of header
            // fields and 8 of value.
            appendBE32(ilst, 32);
            appendType(ilst, type);
            appendBE32(ilst, 24);
            appendType(ilst, "data");
            appendBE32(ilst, 0);
            appendBE32(ilst, 0);
            const unsigned char v[8] = {0, 0, (unsigned char)(number >> 8), (unsigned char)number,
                                        (unsigned char)(total >> 8), (unsigned char)total, 0, 0};
            ilst.insert(ilst.end(), v, v + 8);
        } else if (id == AudioTagItem_CoverArt) {
            AudioTagImageKind kind = AudioTagItemList::ImageKind(it.data, it.size);
            // The value type tells readers the image format: 14 PNG, 15 GIF, 27 BMP and 13 JPEG.
            // An image of unknown kind is written as 13.
            uint32_t indicator = kind == AudioTagImage_Png ? 14 : kind == AudioTagImage_Gif ? 15 : kind == AudioTagImage_Bmp ? 27 : 13;
            appendBE32(ilst, uint32_t(it.size) + 24);
            appendType(ilst, "covr");
            appendBE32(ilst, uint32_t(it.size) + 16);
            appendType(ilst, "data");
            appendBE32(ilst, indicator);
            appendBE32(ilst, 0);
            const unsigned char* d = static_cast<const unsigned char*>(it.data);
            ilst.insert(ilst.end(), d, d + it.size);
        } else {
            int len = 0;
            char* text = AudioTagItemList::ConvertText(static_cast<const wchar_t*>(it.data), AudioTagEnc_Utf8, &len);
            // Text that does not convert whole gives no atom, never a shortened one.
            if (!text)
                continue;
            // 24 is the atom header of 8 plus the data box's 16: the text "Hi" makes an atom of 26
            // bytes with a data box of 18.
            appendBE32(ilst, uint32_t(len) + 24);
            appendType(ilst, type);
            appendBE32(ilst, uint32_t(len) + 16);
            appendType(ilst, "data");
            appendBE32(ilst, 1);
            appendBE32(ilst, 0);
            ilst.insert(ilst.end(), text, text + len);
            std::free(text);
        }
    }

    // Which ids the caller changed: the atoms of the others stay as they were.
    bool changed[AudioTagItem_IdCount];
    m_parsed.FromValue(m_items, m_carry, changed);
    // The new value of a changed id takes the place of its first atom.
    std::vector<std::vector<unsigned char>> fresh(AudioTagItem_IdCount);
    for (size_t at = 0; at + 8 <= ilst.size();) {
        // Each value of the ilst built above is one atom, named after its id.
        const size_t size = be32(&ilst[at]);
        if (size < 8 || at + size > ilst.size())
            break;
        const int id = atomId(&ilst[at + 4]);
        if (id >= 0 && changed[id])
            fresh[size_t(id)].assign(ilst.begin() + long(at), ilst.begin() + long(at + size));
        at += size;
    }
    // Keeps a changed id from being written twice when the file has two atoms for it. With gnre
    // followed by a text genre, the new genre replaces gnre and the second atom is dropped.
    bool emitted[AudioTagItem_IdCount] = {};
    auto readAtom = [&](int64_t pos, int64_t size, std::vector<unsigned char>& out) {
        // Appends to out, so the same helper can collect atoms one after the other into ilst, meta
        // or udta.
        const size_t at = out.size();
        out.resize(at + size_t(size));
        return StreamReadAt(m_stream, pos, &out[at], int(size));
    };
    // The children of [start, end) one by one: position, size and type.
    auto eachChild = [&](int64_t start, int64_t end, auto&& fn) {
        unsigned char h[8];
        for (int64_t pos = start; pos + 8 <= end;) {
            if (!StreamReadAt(m_stream, pos, h, 8))
                return false;
            const int64_t size = be32(h);
            if (size < 8 || pos + size > end)
                return true; // what follows is not a box: left out, as before
            // A false from fn means a failed read and ends the whole walk; a callback that merely
            // leaves a child out must return true.
            if (!fn(pos, size, h + 4))
                return false;
            pos += size;
        }
        return true;
    };

    // The new ilst: the old atoms in order, each changed id's new value in place of its first atom,
    // then the values of ids that had none.
    std::vector<unsigned char> newIlst;
    // Preset to 0 because the searches below may find nothing; a size of 0 then stands for a
    // missing box.
    int64_t metaOffset = 0, metaSize = 0, ilstOffset = 0, ilstSize = 0;
    if (m_udtaSize > 0)
        findChild(m_stream, m_udtaOffset + 8, m_udtaOffset + m_udtaSize, "meta", metaOffset, metaSize);
    if (metaSize > 12)
        findChild(m_stream, metaOffset + 12, metaOffset + metaSize, "ilst", ilstOffset, ilstSize);
    if (m_hasAdopted && m_carry) {
        // Another file's atoms in place of this file's.
        for (const std::vector<unsigned char>& atom : m_adopted) {
            // Reading the type is possible without a size check, as ilstAtoms gives no atom
            // shorter than 8 bytes.
            const int id = atomId(&atom[4]);
            if (id < 0 || !changed[id]) {
                newIlst.insert(newIlst.end(), atom.begin(), atom.end());
                continue;
            }
            if (!emitted[id] && !fresh[size_t(id)].empty())
                newIlst.insert(newIlst.end(), fresh[size_t(id)].begin(), fresh[size_t(id)].end());
            // Set even if nothing was added: a removed value must also take its later atoms with
            // it, and the loop over the kept ids must not add it again.
            emitted[id] = true;
        }
    } else if (ilstSize > 0 && m_carry) {
        const bool ok = eachChild(ilstOffset + 8, ilstOffset + ilstSize, [&](int64_t pos, int64_t size, const unsigned char* type) {
            const int id = atomId(type);
            if (id < 0 || !changed[id])
                return readAtom(pos, size, newIlst);
            if (!emitted[id] && !fresh[size_t(id)].empty())
                newIlst.insert(newIlst.end(), fresh[size_t(id)].begin(), fresh[size_t(id)].end());
            emitted[id] = true;
            return true;
        });
        if (!ok)
            return -1;
    }
    for (int k = 0; k < kept.count; ++k) {
        const int id = kept.order[k];
        if (changed[id] && !emitted[id]) {
            newIlst.insert(newIlst.end(), fresh[size_t(id)].begin(), fresh[size_t(id)].end());
            emitted[id] = true;
        }
    }
    for (const std::vector<unsigned char>& atom : m_freeform)
        newIlst.insert(newIlst.end(), atom.begin(), atom.end());

    // The new meta: its old children in order with the new ilst in place of the old one.
    std::vector<unsigned char> meta;
    // Set by any child other than ilst and hdlr. Such a child keeps meta in the file even when no
    // tag atoms are left.
    bool metaHasOther = false;
    if (metaSize > 12 && m_carry) {
        // The old header with its version and flags is copied as it is; its size field is
        // overwritten once the final length is known.
        meta.resize(12);
        if (!StreamReadAt(m_stream, metaOffset, meta.data(), 12))
            return -1;
        bool placed = false;
        const bool ok = eachChild(metaOffset + 12, metaOffset + metaSize, [&](int64_t pos, int64_t size, const unsigned char* type) {
            if (std::memcmp(type, "ilst", 4) == 0) {
                // Only the first ilst is replaced; a further one is dropped, since its values
                // would otherwise stand beside the new ones.
                if (!placed && !newIlst.empty()) {
                    appendBE32(meta, uint32_t(newIlst.size() + 8));
                    appendType(meta, "ilst");
                    meta.insert(meta.end(), newIlst.begin(), newIlst.end());
                }
                placed = true;
                return true;
            }
            if (std::memcmp(type, "hdlr", 4) != 0)
                metaHasOther = true;
            return readAtom(pos, size, meta);
        });
        if (!ok)
            return -1;
        if (!placed && !newIlst.empty()) {
            appendBE32(meta, uint32_t(newIlst.size() + 8));
            appendType(meta, "ilst");
            meta.insert(meta.end(), newIlst.begin(), newIlst.end());
        }
        if (newIlst.empty() && !metaHasOther)
            meta.clear(); // nothing but the handler left: no metadata at all
    } else if (!newIlst.empty()) {
        // Builds a meta from nothing, with 0 as its size for now. The handler box is 34 bytes: 8
        // of header, 8 zero bytes, the two four-letter codes and 10 more zero bytes. Its type mdir
        // marks the iTunes kind of list.
        appendBE32(meta, 0);
        appendType(meta, "meta");
        appendBE32(meta, 0);
        appendBE32(meta, 34);
        appendType(meta, "hdlr");
        appendBE32(meta, 0);
        appendBE32(meta, 0);
        appendType(meta, "mdir");
        appendType(meta, "appl");
        meta.insert(meta.end(), 10, 0);
        appendBE32(meta, uint32_t(newIlst.size() + 8));
        appendType(meta, "ilst");
        meta.insert(meta.end(), newIlst.begin(), newIlst.end());
    }
    if (!meta.empty()) {
        if (meta.size() > 0xFFFFFFFFull)
            return -1;
        putBE32(meta.data(), uint32_t(meta.size()));
    }

    // The new udta: the old children in order (chapters and the like), the new meta in place
    // of the old one, text atoms of the QuickTime kind kept unless their id changed.
    std::vector<unsigned char> udta(8, 0);
    std::memcpy(&udta[4], "udta", 4);
    bool metaPlaced = false;
    if (m_udtaSize > 0) {
        const bool ok = eachChild(m_udtaOffset + 8, m_udtaOffset + m_udtaSize, [&](int64_t pos, int64_t size, const unsigned char* type) {
            if (std::memcmp(type, "meta", 4) == 0) {
                // meta may be empty here, which removes the old box. Further meta boxes are
                // dropped without a replacement.
                if (!metaPlaced)
                    udta.insert(udta.end(), meta.begin(), meta.end());
                metaPlaced = true;
                return true;
            }
            const int id = atomId(type);
            // The new value of a changed id is in ilst by now, so a text atom left here would
            // still show the old one.
            if (id >= 0 && changed[id])
                return true;
            return readAtom(pos, size, udta);
        });
        if (!ok)
            return -1;
    }
    // Covers a file without udta as well as a udta that had no meta.
    if (!metaPlaced)
        udta.insert(udta.end(), meta.begin(), meta.end());
    // 8 bytes are the bare header: a udta without children is not written, and one that was in the
    // file is removed.
    int64_t newSize = udta.size() > 8 ? int64_t(udta.size()) : 0;
    if (newSize > 0xFFFFFFFFll)
        return -1;
    if (newSize > 0)
        putBE32(&udta[0], uint32_t(newSize));
    // Returned before anything is touched, so the stream is left as it was.
    if (m_udtaSize == 0 && newSize == 0)
        return 1;

    // Negative when the tags shrink. A udta going from 200 to 260 bytes gives 60, so a moov of
    // 5000 bytes becomes 5060 and the data behind it moves by 60.
    const int64_t delta = newSize - m_udtaSize;
    const int64_t body = m_moovOffset + 8 + m_moovExtra;
    const int64_t newMoov = m_moovSize + delta;
    // A moov with a 32-bit size field cannot be given a longer header here, so growth past 4 GB is
    // refused.
    if (m_moovExtra == 0 && newMoov > 0xFFFFFFFFll)
        return -1;
    // Checked on the file as it is, so a table that cannot be shifted refuses the write.
    if (ShiftChunkOffsets(m_stream, body, m_moovSize - 8 - m_moovExtra, 0) != 0)
        return -1;
    // The new layout first (a copy of the file, the original untouched), then the new
    // udta, the movie box's size and the shifted offsets in that copy.
    const int64_t at = m_udtaSize > 0 ? m_udtaOffset : m_moovOffset + m_moovSize;
    // Replaces the old udta's bytes by newSize bytes at the same place, or opens a gap at the end
    // of moov when there was no udta.
    if (ResizeStreamRegion(m_stream, at, m_udtaSize, newSize) != 0)
        return -1;
    if (newSize > 0 && !StreamWriteAt(m_stream, at, udta.data(), int(newSize)))
        return -1;
    unsigned char sz[8];
    // The 64-bit size is stored behind the type, 8 bytes into the box; the 32-bit one is at its
    // very start.
    if (m_moovExtra) {
        putBE64(sz, uint64_t(newMoov));
        if (!StreamWriteAt(m_stream, m_moovOffset + 8, sz, 8))
            return -1;
    } else {
        putBE32(sz, uint32_t(newMoov));
        if (!StreamWriteAt(m_stream, m_moovOffset, sz, 4))
            return -1;
    }
    // Takes moov's new length, because the walk over the fragments begins where moov ends and the
    // old length would start it at a wrong byte.
    if (ShiftChunkOffsets(m_stream, body, newMoov - 8 - m_moovExtra, delta) != 0)
        return -1;
    // Offsets and the values as they are now in the file.
    return parse() < 0 ? -1 : 0;
}

// Queues a freeform atom made of the three children mean, name and data. It reaches the file with
// the next Write, behind the other atoms; a parse before that discards it.
bool AudioTagMp4Block::AddFreeform(const std::string& name, const std::string& utf8Value)
{
    // The limit on the sum keeps the whole atom, with its 64 bytes of headers and fixed text,
    // below 2 GB, so its length fits the 32-bit size fields.
    if (name.empty() || name.size() > 0xFFFF || utf8Value.size() > 0x7FFFFF00u - name.size())
        return false;
    static const char mean[] = "com.apple.iTunes";
    // Each size includes the child's own header. The name "ABC" with a value of 5 bytes gives 28 +
    // 15 + 21, and the atom's header brings it to 72.
    const size_t meanSize = 12 + sizeof mean - 1, nameSize = 12 + name.size(), dataSize = 16 + utf8Value.size();
    std::vector<unsigned char> atom;
    appendBE32(atom, uint32_t(8 + meanSize + nameSize + dataSize));
    appendType(atom, "----");
    appendBE32(atom, uint32_t(meanSize));
    appendType(atom, "mean");
    appendBE32(atom, 0);
    atom.insert(atom.end(), mean, mean + sizeof mean - 1);
    appendBE32(atom, uint32_t(nameSize));
    appendType(atom, "name");
    appendBE32(atom, 0);
    atom.insert(atom.end(), name.begin(), name.end());
    appendBE32(atom, uint32_t(dataSize));
    appendType(atom, "data");
    appendBE32(atom, 1); // UTF-8 text
    appendBE32(atom, 0);
    atom.insert(atom.end(), utf8Value.begin(), utf8Value.end());
    m_freeform.push_back(std::move(atom));
    return true;
}

// Takes over the tags of another MP4 block so that the next Write puts its atoms, even unknown
// ones, in place of this file's. False means nothing here was changed, as the members are set only
// after the last check.
bool AudioTagMp4Block::Adopt(AudioTagBlock* source)
{
    auto* from = source ? dynamic_cast<AudioTagMp4Block*>(source->Unwrapped()) : nullptr;
    // A source of another kind, this block itself or a block that failed to parse cannot be
    // adopted from.
    if (!from || from == this || !from->m_items || !m_items)
        return false;
    std::vector<std::vector<unsigned char>> theirs, own, atoms;
    if (!ilstAtoms(from->m_stream, from->m_udtaOffset, from->m_udtaSize, theirs) ||
        !ilstAtoms(m_stream, m_udtaOffset, m_udtaSize, own))
        return false;
    // The encoder and padding atoms of the source tell of its own audio data and would be untrue
    // for this file, whose own ones are kept below.
    for (std::vector<unsigned char>& a : theirs)
        if (!describesFile(a))
            atoms.push_back(std::move(a));
    if (atoms.empty() && from->m_items->Count() == 0)
        return false; // nothing of the source's own: this file's atoms stay as they are
    // This file's own atoms stay where the source has none of that name: the writer made them
    // from what the source keeps elsewhere (QuickTime's text atoms, its keys).
    // An atom's name: its type, or a freeform atom's mean and name.
    auto named = [](const std::vector<unsigned char>& a) {
        if (a.size() < 8)
            return std::string();
        // For an ordinary atom the four type bytes are the whole name.
        std::string name(&a[4], &a[8]);
        for (size_t at = 8; std::memcmp(&a[4], "----", 4) == 0 && at + 8 <= a.size();) {
            const size_t size = be32(&a[at]);
            if (size < 8 || at + size > a.size())
                break;
            // The line break after each part keeps the parts apart, so that "ab" with "c" does not
            // equal "a" with "bc".
            if (std::memcmp(&a[at + 4], "mean", 4) == 0 || std::memcmp(&a[at + 4], "name", 4) == 0)
                name.append(a.begin() + long(at) + 8, a.begin() + long(at + size)).push_back('\n');
            at += size;
        }
        return name;
    };
    std::vector<std::string> theirNames;
    for (const std::vector<unsigned char>& a : atoms)
        theirNames.push_back(named(a));
    // Own atoms go behind the adopted ones. Taking one only when the source has none of its name
    // avoids two atoms with the same meaning.
    for (std::vector<unsigned char>& a : own)
        if (describesFile(a) || std::find(theirNames.begin(), theirNames.end(), named(a)) == theirNames.end())
            atoms.push_back(std::move(a));
    m_adopted = std::move(atoms);
    m_hasAdopted = true;
    AudioTagCopyItems(from->m_items, m_items, AudioTagSlot_Mp4);
    // The snapshot has to belong to the adopted atoms: Write then sees their values as unchanged
    // and copies the bytes, while edits made after this call count as changes.
    m_parsed = from->m_parsed;
    // Write ignores the adopted atoms, and the file's old ones too, unless this is set.
    m_carry = true;
    return true;
}
