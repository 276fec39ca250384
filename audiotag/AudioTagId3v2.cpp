#include "AudioTagId3v2.h"
#include "AudioTagCarry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>

namespace {


struct FrameName
{
    int id;
    const char* v3;
    const char* v2;
};
const FrameName Frames[] = {
    {0, "TIT2", "TT2"}, {1, "TPE1", "TP1"}, {2, "TALB", "TAL"}, {3, "TCON", "TCO"},
    {4, "TYER", "TYE"}, {4, "TDRC", nullptr}, {5, "TRCK", "TRK"}, {6, "COMM", "COM"},
    {7, "TCOP", "TCR"}, {8, "USLT", "ULT"}, {9, "APIC", "PIC"}, {9, "GEOB", "GEO"},
    {10, "TPE2", "TP2"}, {11, "TCOM", "TCM"}, {13, "TPOS", "TPA"},
};

int lookupFrame(const char* name, int version)
{
    for (const FrameName& f : Frames) {
        const char* n = version == 2 ? f.v2 : f.v3;
        if (n && std::memcmp(n, name, version == 2 ? 3 : 4) == 0)
            return f.id;
    }
    return -1;
}

const char* frameFor(int id)
{
    switch (id) {
    case 0: return "TIT2";
    case 1: return "TPE1";
    case 2: return "TALB";
    case 3: return "TCON";
    case 4: return "TYER";
    case 5: return "TRCK";
    case 6: return "COMM";
    case 7: return "TCOP";
    case 8: return "USLT";
    case 9: return "APIC";
    case 10: return "TPE2";
    case 11: return "TCOM";
    case 13: return "TPOS";
    }
    return nullptr;
}

uint32_t synchsafe(const unsigned char* p)
{
    return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) | (uint32_t(p[2] & 0x7F) << 7) | (p[3] & 0x7F);
}
uint32_t be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Index of the NUL terminator of the given width from pos (a wide one on an
// even offset from pos); the size when there is none.
size_t findTerminator(const std::vector<unsigned char>& b, size_t pos, bool wide)
{
    if (wide) {
        for (size_t i = pos; i + 1 < b.size(); i += 2)
            if (b[i] == 0 && b[i + 1] == 0)
                return i;
        return b.size();
    }
    for (size_t i = pos; i < b.size(); ++i)
        if (b[i] == 0)
            return i;
    return b.size();
}

// Index of the byte after a NUL terminator of the given width, from pos; n when none.
size_t skipTerminated(const std::vector<unsigned char>& b, size_t pos, bool wide)
{
    const size_t end = findTerminator(b, pos, wide);
    return end < b.size() ? end + (wide ? 2 : 1) : end;
}

void addText(AudioTagItemList* list, int slot, int id, int encByte, const unsigned char* p, size_t n)
{
    if (n == 0 || n > size_t(AudioTagLoadLimit()))
        return;
    std::vector<char> text(p, p + n);
    text.insert(text.end(), 4, 0);
    const char* t = text.data();
    size_t len = n;
    int code;
    switch (encByte) {
    case 0: code = AudioTagEnc_Latin1; break;
    case 1:
        if (len >= 2 && (unsigned char)t[0] == 0xFE && (unsigned char)t[1] == 0xFF) {
            code = AudioTagEnc_Utf16BE; t += 2; len -= 2;
        } else if (len >= 2 && (unsigned char)t[0] == 0xFF && (unsigned char)t[1] == 0xFE) {
            code = AudioTagEnc_Utf16LE; t += 2; len -= 2;
        } else {
            code = AudioTagEnc_Detect;
        }
        break;
    case 2: code = AudioTagEnc_Utf16BE; break;
    case 3: code = AudioTagEnc_Utf8; break;
    default: code = AudioTagEnc_Detect; break;
    }
    const unsigned char* u = reinterpret_cast<const unsigned char*>(t);
    if (len >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        code = AudioTagEnc_Utf8; t += 3; len -= 3;
    } else if (len >= 2 && u[0] == 0xFE && u[1] == 0xFF) {
        code = AudioTagEnc_Utf16BE; t += 2; len -= 2;
    } else if (len >= 2 && u[0] == 0xFF && u[1] == 0xFE) {
        code = AudioTagEnc_Utf16LE; t += 2; len -= 2;
    }
    wchar_t* w = AudioTagItemList::DecodeText(t, int(len), code);
    if (!w)
        return;
    list->Add(slot, id, AudioTagItemType_Text, int(wcslen(w) * 4), w);
    std::free(w);
}


// A frame identifier: capitals and digits (a space tolerated after the first).
bool frameName(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9') || (i > 0 && p[i] == ' ')))
            return false;
    return true;
}

// Whether the 2.4 frames from pos, with synchsafe or plain sizes, run up to the
// padding or the end of the tag, each with a frame identifier.
bool framesWalk(const std::vector<unsigned char>& data, size_t pos, bool plain)
{
    while (pos + 10 <= data.size() && data[pos] != 0) {
        if (!frameName(&data[pos], 4))
            return false;
        const size_t size = plain ? be32(&data[pos + 4]) : synchsafe(&data[pos + 4]);
        if (size > data.size() - pos - 10)
            return false;
        pos += 10 + size;
    }
    return true;
}

// Undoes unsynchronisation: every 0xFF 0x00 back to 0xFF.
std::vector<unsigned char> resync(const unsigned char* p, size_t n)
{
    std::vector<unsigned char> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(p[i]);
        if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0x00)
            ++i;
    }
    return out;
}

// Re-encodes up to `count` terminated strings (all when negative) of a 2.4
// encoding (2 UTF-16BE, 3 UTF-8) from `at` as 2.3 UTF-16 with a byte order
// mark, appending to out; returns the index after the last one read.
size_t reencodeStrings(const std::vector<unsigned char>& b, size_t at, int enc, int count, std::vector<unsigned char>& out)
{
    const bool wide = enc == 2;
    for (int done = 0; at < b.size() && (count < 0 || done < count); ++done) {
        const size_t end = findTerminator(b, at, wide);
        const bool terminated = end < b.size();
        std::vector<char> raw(b.begin() + long(at), b.begin() + long(end));
        raw.insert(raw.end(), 4, 0);
        wchar_t* w = AudioTagItemList::DecodeText(raw.data(), int(end - at), wide ? AudioTagEnc_Utf16BE : AudioTagEnc_Utf8);
        int len = 0;
        char* text = w ? AudioTagItemList::ConvertText(w, AudioTagEnc_Utf16LE, &len) : nullptr;
        std::free(w);
        out.push_back(0xFF);
        out.push_back(0xFE);
        if (text)
            out.insert(out.end(), text, text + len);
        std::free(text);
        if (terminated) {
            out.push_back(0);
            out.push_back(0);
        }
        at = terminated ? end + (wide ? 2 : 1) : end;
    }
    return at;
}

// A 2.4 frame body in the form 2.3 readers take: UTF-8 and BOM-less UTF-16
// text becomes UTF-16 with a byte order mark.
std::vector<unsigned char> toVersion3(const char* name, const std::vector<unsigned char>& b)
{
    if (b.empty() || (b[0] != 2 && b[0] != 3))
        return b;
    const int enc = b[0];
    std::vector<unsigned char> out{1};
    auto latin1 = [&](size_t at) {
        const size_t end = skipTerminated(b, at, false);
        out.insert(out.end(), b.begin() + long(at), b.begin() + long(end));
        return end;
    };
    size_t at;
    if (name[0] == 'T') {
        at = reencodeStrings(b, 1, enc, -1, out);
    } else if (std::strcmp(name, "COMM") == 0 || std::strcmp(name, "USLT") == 0) {
        if (b.size() < 4)
            return b;
        out.insert(out.end(), b.begin() + 1, b.begin() + 4);
        at = reencodeStrings(b, 4, enc, -1, out);
    } else if (std::strcmp(name, "WXXX") == 0) {
        at = reencodeStrings(b, 1, enc, 1, out);
    } else if (std::strcmp(name, "APIC") == 0) {
        at = latin1(1);
        if (at >= b.size())
            return b;
        out.push_back(b[at++]);
        at = reencodeStrings(b, at, enc, 1, out);
    } else if (std::strcmp(name, "GEOB") == 0) {
        at = latin1(1);
        at = reencodeStrings(b, at, enc, 2, out);
    } else {
        return b;
    }
    out.insert(out.end(), b.begin() + long(std::min(at, b.size())), b.end());
    return out;
}

void putBE32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    out[at] = v >> 24;
    out[at + 1] = (v >> 16) & 0xFF;
    out[at + 2] = (v >> 8) & 0xFF;
    out[at + 3] = v & 0xFF;
}

} // namespace

AudioTagId3v2Block::AudioTagId3v2Block(AudioTagStream* stream, int* result, int slot)
    : m_stream(stream)
    , m_slot(slot)
{
    int r = parse();
    if (result)
        *result = r;
}

AudioTagId3v2Block::~AudioTagId3v2Block()
{
    delete m_items;
}

int AudioTagId3v2Block::Reload()
{
    return parse();
}

int AudioTagId3v2Block::parse()
{
    delete m_items;
    m_items = new AudioTagItemList(20);
    m_tagLength = 0;
    m_frames.clear();
    m_parsed = AudioTagSnapshot();
    if (!m_stream)
        return -1;
    AudioTagStreamView view(m_stream);
    unsigned char h[10];
    if (view.Seek(0) != 0 || view.Read(h, 10) != 10 || std::memcmp(h, "ID3", 3) != 0 || h[3] > 4 || h[3] < 2)
        return 0;
    const int version = h[3];
    const int64_t size = synchsafe(h + 6);
    int64_t tagLength = size + 10;
    if (version >= 3 && (h[5] & 0x10))
        tagLength += 10;
    m_tagLength = tagLength;
    // The whole tag in memory: unsynchronisation and frame sizes are undone there.
    // No more than the file holds, whatever the header claims.
    const int64_t inFile = std::max<int64_t>(0, std::min<int64_t>(size, view.Length() - 10));
    std::vector<unsigned char> data(static_cast<size_t>(inFile));
    const int got = inFile > 0 ? view.Read(data.data(), int(inFile)) : 0;
    data.resize(size_t(std::max(got, 0)));
    if (version == 2 && (h[5] & 0x40))
        return 0; // a compressed 2.2 tag: no scheme was ever defined
    if (version <= 3 && (h[5] & 0x80))
        data = resync(data.data(), data.size()); // the whole tag, frame headers included
    size_t pos = 0;
    if (version >= 3 && (h[5] & 0x40) && data.size() >= 4) {
        // The 2.4 size counts its own four bytes, the 2.3 size does not.
        const size_t ext = version == 3 ? be32(data.data()) + 4 : synchsafe(data.data());
        pos = ext;
    }
    const size_t headerSize = version == 2 ? 6 : 10;
    // Some writers put plain sizes in 2.4 frames: taken when synchsafe ones do not walk the tag.
    const bool plainSizes = version == 4 && !framesWalk(data, pos, false) && framesWalk(data, pos, true);
    while (pos + headerSize <= data.size()) {
        const unsigned char* fh = data.data() + pos;
        char name[5] = {0};
        size_t frameSize;
        if (version == 2) {
            std::memcpy(name, fh, 3);
            frameSize = (size_t(fh[3]) << 16) | (size_t(fh[4]) << 8) | fh[5];
            if (fh[0] == 0)
                break; // padding
        } else {
            std::memcpy(name, fh, 4);
            frameSize = version == 3 || plainSizes ? be32(fh + 4) : synchsafe(fh + 4);
            if (fh[0] == 0)
                break; // padding
        }
        if (!frameName(fh, version == 2 ? 3 : 4))
            break; // not a frame: what follows cannot be trusted
        pos += headerSize;
        if (frameSize > data.size() - pos)
            break;
        Frame f;
        unsigned char flags[2] = {0, 0}; // 2.3 frame flags
        std::vector<unsigned char> body;  // after the frame header
        std::vector<unsigned char> plain(data.begin() + long(pos), data.begin() + long(pos + frameSize));
        pos += frameSize;
        bool readable = true;
        if (version == 2) {
            f.carriable = false; // 2.2 frames have no 2.3 name
        } else if (version == 3) {
            f.name = name;
            flags[0] = fh[8];
            flags[1] = fh[9];
            body = plain;
            readable = (fh[9] & 0xC0) == 0; // neither compressed nor encrypted
        } else {
            f.name = name;
            // 2.4 status flags one place lower than in 2.3.
            flags[0] = (unsigned char)((fh[8] & 0x70) << 1);
            const unsigned char fmt = fh[9];
            size_t at = 0;
            int group = -1, method = -1;
            uint32_t dataLength = 0;
            if ((fmt & 0x40) && at < plain.size())
                group = plain[at++];
            if ((fmt & 0x04) && at < plain.size())
                method = plain[at++];
            if ((fmt & 0x01) && at + 4 <= plain.size()) {
                dataLength = synchsafe(plain.data() + at);
                at += 4;
            }
            std::vector<unsigned char> rest(plain.begin() + long(std::min(at, plain.size())), plain.end());
            if ((fmt & 0x02) || (h[5] & 0x80))
                rest = resync(rest.data(), rest.size());
            // The 2.3 form: decompressed size, encryption method and group after the header.
            if (fmt & 0x08) {
                flags[1] |= 0x80;
                body.push_back((unsigned char)(dataLength >> 24));
                body.push_back((unsigned char)(dataLength >> 16));
                body.push_back((unsigned char)(dataLength >> 8));
                body.push_back((unsigned char)dataLength);
            }
            if (method >= 0) {
                flags[1] |= 0x40;
                body.push_back((unsigned char)method);
            }
            if (group >= 0) {
                flags[1] |= 0x20;
                body.push_back((unsigned char)group);
            }
            readable = (fmt & 0x0C) == 0;
            plain = rest;
            if (readable) {
                std::vector<unsigned char> converted = toVersion3(name, plain);
                body.insert(body.end(), converted.begin(), converted.end());
            } else {
                body.insert(body.end(), plain.begin(), plain.end());
            }
        }
        // A compressed or encrypted frame of a known kind is carried unread, and replaced
        // when its field is written.
        const int id = readable ? readFrame(name, version, plain) : lookupFrame(name, version);
        f.id = id;
        if (id >= 0 && version == 4 && !(frameFor(id) && f.name == frameFor(id)) &&
            !(id == AudioTagItem_CoverArt && f.name == "GEOB"))
            f.carriable = false; // TDRC: written as TYER
        if (version == 2 && id < 0)
            continue; // no 2.3 name to carry it under
        if (version > 2) { // a 2.2 frame is only ever written from its value
            f.bytes.assign(10, 0);
            std::memcpy(&f.bytes[0], name, 4);
            putBE32(f.bytes, 4, uint32_t(body.size()));
            f.bytes[8] = flags[0];
            f.bytes[9] = flags[1];
            f.bytes.insert(f.bytes.end(), body.begin(), body.end());
        }
        m_frames.push_back(std::move(f));
    }
    m_parsed.Take(m_items);
    return 0;
}

int AudioTagId3v2Block::readFrame(const char* name, int version, const std::vector<unsigned char>& body)
{
    int id = lookupFrame(name, version);
    if (id < 0 || body.size() < 2)
        return -1;
    const int enc = body[0];
    const bool wide = enc == 1 || enc == 2;
    const size_t limit = size_t(AudioTagLoadLimit());
    const bool isPic = std::strcmp(name, "APIC") == 0 || std::strcmp(name, "PIC") == 0;
    const bool isGeo = std::strcmp(name, "GEOB") == 0 || std::strcmp(name, "GEO") == 0;
    if (isPic) {
        size_t p = 1;
        if (version == 2)
            p += 3;
        else
            p = skipTerminated(body, 1, false);
        p += 1; // picture type
        if (p > body.size())
            return -1;
        p = skipTerminated(body, p, wide);
        if (p < body.size() && body.size() - p <= limit)
            m_items->AddPicture(m_slot, AudioTagItem_CoverArt, int(body.size() - p), body.data() + p);
        return id; // a picture too large to load is still the cover: replaced with it
    }
    if (isGeo) {
        if (body.size() < 7 || strncasecmp(reinterpret_cast<const char*>(body.data() + 1), "image/", 6) != 0)
            return -1;
        size_t p = skipTerminated(body, 7, false);
        p = skipTerminated(body, p, wide);
        p = skipTerminated(body, p, wide);
        if (p < body.size() && body.size() - p <= limit)
            m_items->AddPicture(m_slot, AudioTagItem_CoverArt, int(body.size() - p), body.data() + p);
        return id;
    }
    if (id == AudioTagItem_Comment || id == AudioTagItem_Lyrics) {
        if (body.size() < 4)
            return -1;
        size_t p = skipTerminated(body, 4, wide);
        // A described comment (iTunNORM, a player's private note) is not the comment field.
        const size_t bom = wide && body.size() >= 6 && ((body[4] == 0xFF && body[5] == 0xFE) || (body[4] == 0xFE && body[5] == 0xFF)) ? 2 : 0;
        if (p > 4 + bom + (wide ? 2 : 1))
            return -1;
        if (p < body.size())
            addText(m_items, m_slot, id, enc, body.data() + p, body.size() - p);
        return id;
    }
    addText(m_items, m_slot, id, enc, body.data() + 1, body.size() - 1);
    return id;
}

int AudioTagId3v2Block::Write()
{
    if (!m_stream || !m_items)
        return -1;
    AudioTagKeptItems kept = AudioTagPruneItems(m_items, 13, true);
    kept.present[AudioTagItem_Grouping] = false;
    // The new frame of each id, from the first kept value.
    std::vector<std::vector<unsigned char>> fresh(AudioTagItem_IdCount);
    for (int k = 0; k < kept.count; ++k) {
        int id = kept.order[k];
        if (!kept.present[id] || !frameFor(id))
            continue;
        const AudioTagItem& it = kept.byId[id];
        std::vector<unsigned char> body;
        if (id == AudioTagItem_CoverArt) {
            const char* mime = AudioTagItemList::ImageMime(AudioTagItemList::ImageKind(it.data, it.size));
            body.push_back(1);
            body.insert(body.end(), mime, mime + std::strlen(mime) + 1);
            body.push_back(3);
            const unsigned char desc[] = {0xFF, 0xFE, 0x65, 0x00, 0x00, 0x00};
            body.insert(body.end(), desc, desc + sizeof desc);
            const unsigned char* d = static_cast<const unsigned char*>(it.data);
            body.insert(body.end(), d, d + it.size);
        } else {
            int len = 0;
            char* text = AudioTagItemList::ConvertText(static_cast<const wchar_t*>(it.data), AudioTagEnc_Utf16LE, &len);
            if (!text)
                continue;
            body.push_back(1);
            if (id == AudioTagItem_Comment || id == AudioTagItem_Lyrics) {
                const char* lang = AudioTagItemList::LocaleLanguageCode();
                if (!lang)
                    lang = "eng";
                body.insert(body.end(), lang, lang + 3);
                const unsigned char emptyDesc[] = {0xFF, 0xFE, 0x00, 0x00};
                body.insert(body.end(), emptyDesc, emptyDesc + 4);
            }
            body.push_back(0xFF);
            body.push_back(0xFE);
            body.insert(body.end(), text, text + len);
            std::free(text);
        }
        const char* name = frameFor(id);
        std::vector<unsigned char>& frame = fresh[size_t(id)];
        frame.assign(10, 0);
        std::memcpy(&frame[0], name, 4);
        putBE32(frame, 4, uint32_t(body.size()));
        frame.insert(frame.end(), body.begin(), body.end());
    }
    // An id the caller changed, or whose frames only exist in a form 2.3 lacks, is written
    // from its value at the place of its first frame; every other frame stays as it was.
    bool fromValue[AudioTagItem_IdCount];
    m_parsed.FromValue(m_items, m_carry, fromValue);
    for (const Frame& f : m_frames)
        if (f.id >= 0 && !f.carriable)
            fromValue[f.id] = true;
    std::vector<unsigned char> tag(10, 0);
    const uint32_t frames = AudioTagCarryBytes(m_frames, fresh, fromValue, kept, m_carry, tag);
    if (frames == 0) {
        if (m_tagLength > 0) {
            if (ResizeStreamRegion(m_stream, 0, m_tagLength, 0) != 0)
                return -1;
            return parse() < 0 ? -1 : 0;
        }
        return 1;
    }
    const uint64_t size = tag.size() - 10;
    if (size > 0x0FFFFFFF)
        return -1; // the 28-bit size field cannot hold it
    std::memcpy(&tag[0], "ID3", 3);
    tag[3] = 3;
    tag[4] = 0;
    tag[5] = 0;
    tag[6] = (size >> 21) & 0x7F;
    tag[7] = (size >> 14) & 0x7F;
    tag[8] = (size >> 7) & 0x7F;
    tag[9] = size & 0x7F;
    int64_t oldLength = m_tagLength;
    int64_t len = m_stream->Length();
    if (len < 0)
        return -1;
    if (oldLength > len)
        oldLength = len;
    if (ResizeStreamRegion(m_stream, 0, oldLength, int64_t(tag.size())) != 0)
        return -1;
    if (!StreamWriteAt(m_stream, 0, tag.data(), int(tag.size())))
        return -1;
    return parse() < 0 ? -1 : 0;
}
