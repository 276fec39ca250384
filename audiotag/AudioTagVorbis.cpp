/*
 * Translates between Vorbis comment blocks and the tag item list, and carries cover pictures
 * inside those comments as Base64 text. Reading from a stream or from memory meets in
 * readComments, which fills the list and, if asked, a raw record of the comments with their item
 * ids. BuildVorbisComments goes the other way and can mix list values with comments from that raw
 * record. Lengths in the comment block are little-endian, those in the picture block big-endian.
 * The image functions read size and depth from the picture's own header for use in that block.
 */
#include "AudioTagVorbis.h"
#include "AudioTagBytes.h"
#include "AudioTagCarry.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

using AudioTagBytes::appendBE32;
using AudioTagBytes::appendLE32;
using AudioTagBytes::be16;
using AudioTagBytes::be32;
using AudioTagBytes::le32;

namespace {

const char* const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The index is the item id, both when a key is looked up and when one is written, so the order
// must not change.
const char* const WrittenKeys[10] = {"TITLE", "ARTIST", "ALBUM", "GENRE", "DATE",
                                     "TRACKNUMBER", "COMMENT", "COPYRIGHT", "LYRICIST", "METADATA_BLOCK_PICTURE"};

// Compares without regard to case, the written keys first and then the aliases. An alias shares
// the id of a written key, so a value taken from the list goes out under the written key. Returns
// -1 for a key without an item.
int commentKeyId(const std::string& k)
{
    for (int i = 0; i < 10; ++i)
        if (strcasecmp(k.c_str(), WrittenKeys[i]) == 0)
            return i;
    if (strcasecmp(k.c_str(), "AUTHOR") == 0 || strcasecmp(k.c_str(), "PERFORMER") == 0)
        return AudioTagItem_Artist;
    if (strcasecmp(k.c_str(), "YEAR") == 0)
        return AudioTagItem_Year;
    if (strcasecmp(k.c_str(), "DESCRIPTION") == 0)
        return AudioTagItem_Comment;
    return -1;
}

// A source of bytes: a stream or memory.
struct Source
{
    // A set stream takes precedence and keeps its own position; mem and pos serve only when it is
    // null.
    AudioTagStream* stream = nullptr;
    const unsigned char* mem = nullptr;
    int64_t pos = 0;
    bool read(void* out, int64_t n)
    {
        if (stream)
            return StreamReadFull(stream, out, int(n));
        // There is no bounds check for memory, so readComments has to compare each length with the
        // bytes left before it reads or skips.
        std::memcpy(out, mem + pos, size_t(n));
        pos += n;
        return true;
    }
    bool skip(int64_t n)
    {
        if (stream) {
            int64_t at = stream->Tell() + n;
            return stream->Seek(at) == at;
        }
        pos += n;
        return true;
    }
};

// Takes the picture block apart: four bytes that are passed over, then mime type and description,
// each behind its length, then five 32-bit fields of which the last is the data length. A block
// cut off before the data adds nothing.
void addPicture(AudioTagItemList* list, int slot, const std::vector<unsigned char>& value)
{
    // Four characters give three bytes and a partial group at most two more, so the extra 3 is
    // enough for any length: 10 characters reserve 9 bytes and decode to 7.
    std::vector<unsigned char> block(value.size() / 4 * 3 + 3);
    int n = Base64Decode(reinterpret_cast<const char*>(value.data()), int(value.size()), block.data(), int(block.size()));
    if (n < 8)
        return;
    const unsigned char* p = block.data();
    size_t at = 4;
    uint32_t mimeLen = be32(p + at);
    at += 4;
    // Compared by subtraction because at never exceeds n; adding a length from the file could wrap
    // around.
    if (mimeLen > size_t(n) - at)
        return;
    at += mimeLen;
    if (size_t(n) - at < 4)
        return;
    uint32_t descLen = be32(p + at);
    at += 4;
    if (descLen > size_t(n) - at)
        return;
    at += descLen;
    if (size_t(n) - at < 20)
        return;
    uint32_t dataLen = be32(p + at + 16);
    at += 20;
    // A stated length beyond the end of the block is cut to the bytes that are there.
    size_t take = std::min<size_t>(dataLen, size_t(n) - at);
    if (take > 0)
        list->AddPicture(slot, AudioTagItem_CoverArt, int(take), p + at);
}

// Expects the source to stand at the vendor length, with available covering the whole block.
// Returns -1 only when the part before the first comment cannot be read; damage further on ends
// the loop and keeps what was found.
int readComments(AudioTagItemList* list, Source& src, int slot, int64_t available,
                 std::vector<AudioTagVorbisEntry>* raw)
{
    if (!list || available < 4)
        return -1;
    unsigned char b[4];
    if (!src.read(b, 4))
        return -1;
    uint32_t vendor = le32(b);
    // The 8 stands for the two 32-bit fields around the vendor text, its length and the comment
    // count. With 40 bytes available and a vendor of 20, 12 remain for comments.
    if (int64_t(vendor) > available - 8)
        return -1;
    if (!src.skip(vendor) || !src.read(b, 4))
        return -1;
    uint32_t count = le32(b);
    int64_t left = available - 8 - vendor;
    bool itemsEnded = false;
    // The count comes from the file, so the bytes left also limit the loop.
    for (uint32_t i = 0; i < count && left >= 4; ++i) {
        if (!src.read(b, 4))
            break;
        left -= 4;
        uint32_t len = le32(b);
        // Checked before the string is allocated, so a wrong length cannot ask for more memory
        // than the block has bytes.
        if (int64_t(len) > left)
            break;
        left -= len;
        std::string comment(len, '\0');
        if (len && !src.read(&comment[0], len))
            break;
        // The key, up to "=".
        const size_t eq = comment.find('=');
        const int id = eq == std::string::npos ? -1 : commentKeyId(comment.substr(0, eq));
        // Recorded before any of the tests below, so that comments which never become items can
        // still be written back.
        if (raw)
            raw->push_back({comment, id});
        // An empty comment, one without "=" or with an empty value ends the items; the
        // comments after it are still kept for writing.
        if (eq == std::string::npos || eq + 1 >= comment.size())
            itemsEnded = true;
        if (id < 0 || itemsEnded)
            continue;
        const size_t valueLen = comment.size() - eq - 1;
        if (valueLen > size_t(AudioTagLoadLimit()))
            continue; // left in the file, carried over as it is
        if (id == AudioTagItem_CoverArt) {
            std::vector<unsigned char> value(comment.begin() + long(eq + 1), comment.end());
            addPicture(list, slot, value);
        } else {
            list->AddText(slot, id, AudioTagEnc_Utf8, comment.c_str() + eq + 1);
        }
    }
    return 0;
}

} // namespace

int ReadVorbisComments(AudioTagItemList* list, AudioTagStream* stream, int slot, int64_t available,
                       std::vector<AudioTagVorbisEntry>* raw)
{
    // Source takes a null stream to mean memory, so null has to be stopped here.
    if (!stream)
        return -1;
    Source s;
    s.stream = stream;
    return readComments(list, s, slot, available, raw);
}

int ParseVorbisComments(AudioTagItemList* list, const unsigned char* data, int slot, int64_t length,
                        std::vector<AudioTagVorbisEntry>* raw)
{
    if (!data)
        return -1;
    Source s;
    s.mem = data;
    return readComments(list, s, slot, length, raw);
}

// On entry out holds the vendor length and vendor text and nothing after them, because the count
// is appended at its end. Work is done on a copy, so out is unchanged when -1 is returned.
int BuildVorbisComments(const AudioTagItemList* list, std::vector<unsigned char>& out, int container,
                        const std::vector<AudioTagVorbisEntry>* raw, const bool* fromValue)
{
    if (!list || out.size() < 4)
        return -1;
    std::vector<unsigned char> result = out;
    // A vendor length of zero asks for a default text. With "libnone" the block becomes 7 as four
    // bytes plus the text, 11 bytes in all.
    if (le32(result.data()) == 0) {
        const char* vendor = container == 5 ? "Xiph.Org libVorbis I 20120203 (Omnipresent)"
            : container == 7                ? "reference libFLAC 1.2.1 20070917"
                                            : "libnone";
        result.resize(4);
        result[0] = result[1] = result[2] = result[3] = 0;
        uint32_t n = uint32_t(std::strlen(vendor));
        for (int i = 0; i < 4; ++i)
            result[size_t(i)] = (n >> (8 * i)) & 0xFF;
        result.insert(result.end(), vendor, vendor + n);
    }
    const size_t start = result.size();
    // The count is known only after the comments are written, so its place is noted here and
    // filled in at the end.
    const size_t countAt = result.size();
    appendLE32(result, 0);
    uint32_t count = 0;
    auto putComment = [&](const std::string& comment) {
        appendLE32(result, uint32_t(comment.size()));
        result.insert(result.end(), comment.begin(), comment.end());
        ++count;
    };
    // The list's values of one id (all ids when negative) as comments.
    auto putValues = [&](int only) {
        for (int i = 0; i < list->Count(); ++i) {
            AudioTagItem it = list->Get(i);
            if (it.id < 0 || it.id > 9 || it.size <= 0 || !it.data || (only >= 0 && it.id != only))
                continue;
            std::string value;
            if (it.id == AudioTagItem_CoverArt) {
                // Pictures are not written as comments for container 7.
                if (container == 7)
                    continue;
                std::vector<unsigned char> block =
                    AudioTagBuildPictureBlock(static_cast<const unsigned char*>(it.data), it.size);
                // Enough for the padded text plus one spare group: a block of 100 bytes reserves
                // 140 characters and uses 136.
                std::string b64((block.size() + 2) / 3 * 4 + 4, '\0');
                int n = Base64Encode(block.data(), int(block.size()), &b64[0], int(b64.size()));
                if (n < 0)
                    continue;
                value.assign(b64.data(), size_t(n));
            } else {
                int len = 0;
                char* text = AudioTagItemList::ConvertText(static_cast<const wchar_t*>(it.data), AudioTagEnc_Utf8, &len);
                if (!text)
                    continue;
                value.assign(text, size_t(len));
                // ConvertText hands over a buffer that must be released with free.
                std::free(text);
            }
            if (value.size() > size_t(AudioTagLoadLimit()))
                return false; // a reader would skip it: refused rather than lost
            putComment(std::string(WrittenKeys[it.id]) + "=" + value);
        }
        return true;
    };
    // With raw and fromValue both given, AudioTagCarryInOrder gets one callback that writes the
    // list values of an id and one that writes an old comment unchanged. Otherwise the list alone
    // makes up the block.
    if (raw && fromValue) {
        static const int order[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        if (!AudioTagCarryInOrder(*raw, fromValue, 10, order, 10, putValues, [&](const AudioTagVorbisEntry& e) {
                putComment(e.text);
                return true;
            }))
            return -1;
    } else if (!putValues(-1)) {
        return -1;
    }
    for (int i = 0; i < 4; ++i)
        result[countAt + size_t(i)] = (count >> (8 * i)) & 0xFF;
    out.swap(result);
    (void)start;
    return int(out.size());
}

// Returns the number of characters and writes no terminating zero. Two bytes, 4D 61, give "TWE=".
int Base64Encode(const unsigned char* data, int count, char* out, int capacity)
{
    if (!data || !out || count < 0)
        return -1;
    // Output is made in whole groups of four, so a capacity of 10 counts as 8.
    int cap = capacity / 4 * 4;
    int w = 0;
    for (int i = 0; i < count; i += 3) {
        if (w + 4 > cap)
            return -1;
        uint32_t v = uint32_t(data[i]) << 16;
        int n = std::min(3, count - i);
        if (n > 1)
            v |= uint32_t(data[i + 1]) << 8;
        if (n > 2)
            v |= data[i + 2];
        out[w++] = Alphabet[(v >> 18) & 63];
        out[w++] = Alphabet[(v >> 12) & 63];
        out[w++] = n > 1 ? Alphabet[(v >> 6) & 63] : '=';
        out[w++] = n > 2 ? Alphabet[v & 63] : '=';
    }
    return w;
}

// Collects six bits per character and puts out a byte whenever eight are there. For "TWE=" the
// second character completes 4D and the third 61; the two bits left over are dropped. Line breaks
// are skipped, and other characters outside the alphabet give -1.
int Base64Decode(const char* text, int length, unsigned char* out, int capacity)
{
    if (!text || !out || length < 0)
        return -1;
    uint32_t acc = 0;
    int bits = 0, w = 0;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n')
            continue;
        // The zero must be caught here, since strchr would find the alphabet's terminator and
        // return an index of 64.
        if (c == '=' || c == 0)
            break;
        const char* p = std::strchr(Alphabet, c);
        if (!p)
            return -1;
        acc = (acc << 6) | uint32_t(p - Alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            if (w >= capacity)
                return -1;
            out[w++] = (acc >> bits) & 0xFF;
        }
    }
    return w;
}

// Reads only header bytes and does not decode the picture. Data of an unknown kind, or cut off too
// early, leaves the remaining fields at their defaults.
AudioTagImageInfo AudioTagReadImageInfo(const unsigned char* p, int size)
{
    AudioTagImageInfo info;
    AudioTagImageKind kind = AudioTagItemList::ImageKind(p, size);
    if (kind == AudioTagImage_None)
        return info;
    info.mime = AudioTagItemList::ImageMime(kind);
    if (kind == AudioTagImage_Png && size >= 16) {
        int at = 8;
        while (at + 8 <= size) {
            uint32_t len = be32(p + at);
            if (std::memcmp(p + at + 4, "IHDR", 4) == 0) {
                if (at + 18 <= size) {
                    info.width = be32(p + at + 8);
                    info.height = be32(p + at + 12);
                    if (at + 18 <= size) {
                        int bitDepth = p[at + 16], colour = p[at + 17];
                        // Colour type 2 gives three channels, 6 gives four, 4 gives two, and 0 and
                        // 3 give one. Eight bits with type 6 make a depth of 32.
                        int channels = 1 + ((colour & 3) == 2 ? 2 : 0) + ((colour & 4) ? 1 : 0);
                        info.depth = uint32_t(bitDepth * channels);
                    }
                }
                break;
            }
            if (len > uint32_t(size))
                break;
            // The 12 covers the chunk's length, type and checksum, so each round moves forward
            // even when the chunk is empty.
            at += int(len) + 12;
        }
    } else if (kind == AudioTagImage_Jpeg && size >= 6) {
        int at = 2;
        while (at + 4 <= size) {
            // Steps over stray bytes, and below over repeated 0xFF fill bytes, until a marker code
            // follows.
            if (p[at] != 0xFF) {
                ++at;
                continue;
            }
            int marker = p[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            // These markers stand alone; reading a length after them would take the following data
            // for one.
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                at += 2;
                continue;
            }
            uint32_t len = be16(p + at + 2);
            if (marker == 0xC0) {
                if (at + 9 <= size) {
                    // Eight bits per sample are reported as 24.
                    info.depth = uint32_t(p[at + 4]) * 3;
                    info.height = be16(p + at + 5);
                    info.width = be16(p + at + 7);
                }
                break;
            }
            // A segment's length includes its own two bytes, so anything below 2 is invalid. The
            // step adds the marker's two: a length of 16 at offset 2 leads to 20.
            if (marker == 0xD9 || len < 2)
                break;
            at += 2 + int(len);
        }
    } else if (kind == AudioTagImage_Gif && size > 10) {
        info.width = uint32_t(p[6]) | (uint32_t(p[7]) << 8);
        info.height = uint32_t(p[8]) | (uint32_t(p[9]) << 8);
        // The low three bits hold the colour table size less one, so 7 means a depth of 8.
        info.depth = uint32_t(p[10] & 7) + 1;
    } else if (kind == AudioTagImage_Bmp && size >= 30) {
        info.width = le32(p + 18);
        info.height = le32(p + 22);
        info.depth = uint32_t(p[28]) | (uint32_t(p[29]) << 8);
    }
    return info;
}

// Writes the layout that addPicture reads, with an empty description. The fixed fields take 32
// bytes, so a 9-byte mime type gives 41 plus the picture's size. info.mime must not be null even
// for an unknown kind, because its length is measured.
std::vector<unsigned char> AudioTagBuildPictureBlock(const unsigned char* data, int size)
{
    AudioTagImageInfo info = AudioTagReadImageInfo(data, size);
    std::vector<unsigned char> b;
    appendBE32(b, 3);
    uint32_t mimeLen = uint32_t(std::strlen(info.mime));
    appendBE32(b, mimeLen);
    b.insert(b.end(), info.mime, info.mime + mimeLen);
    appendBE32(b, 0);
    appendBE32(b, info.width);
    appendBE32(b, info.height);
    appendBE32(b, info.depth);
    appendBE32(b, 0);
    appendBE32(b, uint32_t(size));
    b.insert(b.end(), data, data + size);
    return b;
}

std::vector<AudioTagVorbisEntry> AudioTagAdoptComments(const std::vector<AudioTagVorbisEntry>& theirs,
                                                       const std::vector<AudioTagVorbisEntry>& own, size_t* adopted)
{
    // Compares the key together with its "=", so a longer key that merely begins with ENCODER does
    // not match.
    auto encoder = [](const AudioTagVorbisEntry& e) { return strncasecmp(e.text.c_str(), "ENCODER=", 8) == 0; };
    return AudioTagAdoptEntries(theirs, own, encoder, adopted);
}
