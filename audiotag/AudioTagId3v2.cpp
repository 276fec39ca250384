#include "AudioTagId3v2.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>

namespace {

const int MaxValue = 0x800000;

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

// Index of the byte after a NUL terminator of the given width, from pos; n when none.
size_t skipTerminated(const std::vector<unsigned char>& b, size_t pos, bool wide)
{
    if (wide) {
        for (size_t i = pos; i + 1 < b.size(); i += 2)
            if (b[i] == 0 && b[i + 1] == 0)
                return i + 2;
        return b.size();
    }
    for (size_t i = pos; i < b.size(); ++i)
        if (b[i] == 0)
            return i + 1;
    return b.size();
}

void addText(AudioTagItemList* list, int slot, int id, int encByte, const unsigned char* p, size_t n)
{
    if (n == 0 || n > size_t(MaxValue))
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
    if (!m_stream)
        return -1;
    AudioTagStreamView view(m_stream);
    unsigned char h[10];
    if (view.Seek(0) != 0 || view.Read(h, 10) != 10 || std::memcmp(h, "ID3", 3) != 0 || h[3] > 4 || h[3] < 2)
        return 0;
    const int version = h[3];
    const int64_t size = synchsafe(h + 6);
    int64_t tagLength = size + 10;
    int64_t pos = 10;
    if (version >= 3) {
        if (h[5] & 0x40) {
            unsigned char e[4];
            if (view.Read(e, 4) != 4)
                return 0;
            int64_t ext = version == 3 ? be32(e) : synchsafe(e);
            // The v2.4 size counts its own four bytes, the v2.3 size does not.
            pos = 10 + ext + (version == 3 ? 4 : 0);
        }
        if (h[5] & 0x10)
            tagLength += 10;
    }
    m_tagLength = tagLength;
    const int64_t framesEnd = size + 10;
    const int headerSize = version == 2 ? 6 : 10;
    while (pos + headerSize <= framesEnd) {
        unsigned char fh[10] = {0};
        if (view.Seek(pos) != pos || view.Read(fh, headerSize) != headerSize)
            break;
        char name[5] = {0};
        int64_t frameSize;
        if (version == 2) {
            std::memcpy(name, fh, 3);
            frameSize = (int64_t(fh[3]) << 16) | (fh[4] << 8) | fh[5];
            if (fh[0] == 0 && fh[1] == 0 && fh[2] == 0 && frameSize == 0)
                break;
        } else {
            std::memcpy(name, fh, 4);
            frameSize = version == 3 ? be32(fh + 4) : synchsafe(fh + 4);
            bool zero = true;
            for (int i = 0; i < 10; ++i)
                if (fh[i])
                    zero = false;
            if (zero)
                break;
        }
        pos += headerSize;
        if (pos + frameSize > framesEnd)
            break;
        int id = lookupFrame(name, version);
        if (id < 0 || frameSize < 2 || frameSize > MaxValue + 1024) {
            pos += frameSize;
            continue;
        }
        std::vector<unsigned char> body(static_cast<size_t>(frameSize));
        if (view.Read(body.data(), int(frameSize)) != int(frameSize))
            break;
        pos += frameSize;
        const int enc = body[0];
        const bool wide = enc == 1 || enc == 2;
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
                continue;
            p = skipTerminated(body, p, wide);
            if (p < body.size() && body.size() - p <= size_t(MaxValue))
                m_items->AddPicture(m_slot, AudioTagItem_CoverArt, int(body.size() - p), body.data() + p);
        } else if (isGeo) {
            if (body.size() < 7 || strncasecmp(reinterpret_cast<const char*>(body.data() + 1), "image/", 6) != 0)
                continue;
            size_t p = skipTerminated(body, 7, false);
            p = skipTerminated(body, p, wide);
            p = skipTerminated(body, p, wide);
            if (p < body.size() && body.size() - p <= size_t(MaxValue))
                m_items->AddPicture(m_slot, AudioTagItem_CoverArt, int(body.size() - p), body.data() + p);
        } else if (id == AudioTagItem_Comment || id == AudioTagItem_Lyrics) {
            if (body.size() < 4)
                continue;
            size_t p = skipTerminated(body, 4, wide);
            if (p < body.size())
                addText(m_items, m_slot, id, enc, body.data() + p, body.size() - p);
        } else {
            addText(m_items, m_slot, id, enc, body.data() + 1, body.size() - 1);
        }
    }
    return 0;
}

int AudioTagId3v2Block::Write()
{
    if (!m_stream || !m_items)
        return -1;
    AudioTagKeptItems kept = AudioTagPruneItems(m_items, 13, true);
    kept.present[AudioTagItem_Grouping] = false;
    std::vector<unsigned char> tag(10, 0);
    int frames = 0;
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
        size_t at = tag.size();
        tag.resize(at + 10, 0);
        std::memcpy(&tag[at], name, 4);
        putBE32(tag, at + 4, uint32_t(body.size()));
        tag.insert(tag.end(), body.begin(), body.end());
        ++frames;
    }
    if (frames == 0) {
        if (m_tagLength > 0) {
            if (ResizeStreamRegion(m_stream, 0, m_tagLength, 0) != 0)
                return -1;
            m_tagLength = 0;
            return 0;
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
    m_tagLength = int64_t(tag.size());
    return 0;
}
