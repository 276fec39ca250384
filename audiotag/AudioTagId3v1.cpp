/*
 * Reads and writes the fixed 128-byte ID3v1 tag at the end of a stream. Parsing turns its fields
 * into list items, and writing builds a complete new tag from the list, so the old bytes are not
 * carried over. No offset is kept: the tag's place is worked out from the stream's length at each
 * use.
 */
#include "AudioTagId3v1.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

AudioTagId3v1Block::AudioTagId3v1Block(AudioTagStream* stream, int* result)
    : m_stream(stream)
{
    int r = parse();
    if (result)
        *result = r;
}

AudioTagId3v1Block::~AudioTagId3v1Block()
{
    delete m_items;
}

int AudioTagId3v1Block::Reload()
{
    return parse();
}

bool AudioTagId3v1Block::hasTag()
{
    int64_t len = m_stream ? m_stream->Length() : -1;
    char magic[3];
    return len >= 128 && StreamReadAt(m_stream, len - 128, magic, 3) && std::memcmp(magic, "TAG", 3) == 0;
}

int AudioTagId3v1Block::parse()
{
    delete m_items;
    // The list exists even without a tag, which also returns 0, so items can be added and written
    // as a new tag.
    m_items = new AudioTagItemList(20);
    if (!m_stream)
        return -1;
    int64_t len = m_stream->Length();
    unsigned char t[128];
    if (len < 128 || !StreamReadAt(m_stream, len - 128, t, 128) || std::memcmp(t, "TAG", 3) != 0)
        return 0;
    auto field = [&](int id, int off, int n) {
        // A full field has no terminating zero, so the string is bounded to n bytes first and then
        // cut at the first zero.
        std::string s(reinterpret_cast<const char*>(t + off), size_t(n));
        s = s.c_str();
        if (!s.empty())
            m_items->AddText(0, id, AudioTagEnc_DetectLatin1, s.c_str());
    };
    field(AudioTagItem_Title, 3, 30);
    field(AudioTagItem_Artist, 33, 30);
    field(AudioTagItem_Album, 63, 30);
    field(AudioTagItem_Year, 93, 4);
    std::string comment;
    // A zero in byte 125 marks the form with a track number in byte 126, which leaves 28 bytes for
    // the comment instead of 30.
    if (t[125] != 0) {
        comment.assign(reinterpret_cast<const char*>(t + 97), 30);
    } else {
        comment.assign(reinterpret_cast<const char*>(t + 97), 28);
        if (t[126] != 0)
            m_items->AddTrackNumber(0, t[126]);
    }
    while (!comment.empty() && (comment.back() == '\0' || comment.back() == ' '))
        comment.pop_back();
    comment = comment.c_str();
    if (!comment.empty())
        m_items->AddText(0, AudioTagItem_Comment, AudioTagEnc_DetectLatin1, comment.c_str());
    m_items->AddGenreIndex(0, t[127]);
    return 0;
}

int AudioTagId3v1Block::Write()
{
    if (!m_stream || !m_items)
        return -1;
    const bool existing = hasTag();
    unsigned char t[128];
    std::memset(t, 0, sizeof t);
    std::memcpy(t, "TAG", 3);
    // A placeholder that means no track until one is stored; 255 below likewise stays when there
    // is no genre.
    t[125] = 0x20;
    t[127] = 255;
    bool seen[7] = {};
    int kept = 0;
    for (int i = 0; i < m_items->Count(); ++i) {
        AudioTagItem it = m_items->Get(i);
        // The first text item of an id wins; later ones are ignored.
        if (it.id < 0 || it.id > 6 || it.size <= 0 || !it.data || it.type != AudioTagItemType_Text || seen[it.id])
            continue;
        seen[it.id] = true;
        ++kept; // counted even when the text does not convert
        const wchar_t* text = static_cast<const wchar_t*>(it.data);
        if (it.id == AudioTagItem_Genre) {
            int g = AudioTagItemList::GenreIndex(text);
            t[127] = (unsigned char)(g >= 0 ? g : 12);
            continue;
        }
        if (it.id == AudioTagItem_Track) {
            long n = AudioTagItemList::ParseNumber(text);
            // The number has one byte, so a track of 300 is left out.
            if (n >= 0 && n <= 255) {
                t[126] = (unsigned char)n;
                t[125] = 0;
            }
            continue;
        }
        // The tag has no encoding field and readers take ISO-8859-1: text it
        // cannot hold is left out (the other tags of the file carry it).
        int len = 0;
        char* bytes = AudioTagItemList::ConvertText(text, AudioTagEnc_Latin1, &len);
        if (!bytes)
            continue;
        int off, width;
        switch (it.id) {
        case AudioTagItem_Title: off = 3; width = 30; break;
        case AudioTagItem_Artist: off = 33; width = 30; break;
        case AudioTagItem_Album: off = 63; width = 30; break;
        case AudioTagItem_Year: off = 93; width = 4; break;
        // Comment and track may come in either order: with the track first the comment gets 28
        // bytes, with the comment first the track overwrites its last two. For tracks 1 to 255 the
        // result is the same.
        default: off = 97; width = (t[125] == 0 && t[126] != 0) ? 28 : 30; break;
        }
        const int n = std::min(len, width);
        std::memcpy(t + off, bytes, size_t(n));
        std::memset(t + off + n, it.id == AudioTagItem_Comment ? ' ' : 0, size_t(width - n));
        std::free(bytes);
    }
    const int64_t len = m_stream->Length();
    if (len < 0)
        return -1;
    if (kept == 0) {
        if (!existing)
            return 1;
        // No field is left, so the tag itself is cut off the end.
        return ResizeStreamRegion(m_stream, len - 128, 128, 0) == 0 ? 0 : -1;
    }
    // True when neither comment nor track was written, since a comment puts text or a space in
    // byte 126; the placeholder then becomes zero.
    if (t[124] == 0 && t[125] == 0x20 && t[126] == 0)
        t[125] = 0;
    int64_t at = existing ? len - 128 : len;
    return StreamWriteAt(m_stream, at, t, 128) ? 0 : -1;
}

bool AudioTagId3v1Block::Adopt(AudioTagBlock* source)
{
    auto* from = source ? dynamic_cast<AudioTagId3v1Block*>(source->Unwrapped()) : nullptr;
    // An empty source is refused, so it does not wipe this file's own tag.
    if (!from || from == this || !from->m_items || !m_items || from->m_items->Count() == 0)
        return false;
    AudioTagCopyItems(from->m_items, m_items, AudioTagSlot_Id3v1);
    return true;
}
