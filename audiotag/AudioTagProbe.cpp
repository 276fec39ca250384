/*
 * Finds where audio starts in streams whose first frame has no fixed place, and how far the tags
 * in front of it reach. The MPEG, ADTS and MAC searches begin behind the leading ID3 tags, or at
 * offset 0 without one, and step forward a byte at a time. MPEG and ADTS share one loop that takes
 * a header parser as a function pointer and believes an offset only when the frame length found
 * there leads to another matching header. The probes move the stream's position and do not restore
 * it.
 */
#include "AudioTagProbe.h"
#include "AudioTagBytes.h"

#include <cstring>

using AudioTagBytes::le16;
using AudioTagBytes::le32;

namespace {

// kbit/s by [version row][layer - 1][index]: row 0 MPEG-1, row 1 MPEG-2 and 2.5.
const int BitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
// Hz by [MPEG-1, MPEG-2, MPEG-2.5][index]; here 2.5 has a row of its own, while the bit rates
// share one with MPEG-2.
const int SampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
const int AdtsRates[12] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};

// The end of the tag at the start, and of any tags written back to back behind it.
int findTagEnd(AudioTagStream* s, const char* magic)
{
    if (!s)
        return -1;
    int64_t end = 0;
    // The cap bounds the work on a long run of tags; each accepted tag moves the end on by at
    // least its ten header bytes.
    for (int n = 0; n < 64; ++n) {
        unsigned char h[10];
        if (s->Seek(end) != end || s->Read(h, 10) != 10 || std::memcmp(h, magic, 3) != 0
            || ((h[6] | h[7] | h[8] | h[9]) & 0x80))
            break;
        // Seven bits count in each size byte, which is why a set top bit was refused above: 00 00
        // 02 01 gives 2 * 128 + 1 = 257, so a tag at 0 ends at 267.
        const int64_t size = (h[6] << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
        // The size leaves out the ten header bytes and, when flag 0x10 is set, a footer of ten
        // more.
        const int64_t next = end + size + 10 + ((h[5] & 0x10) ? 10 : 0);
        if (next > 0x7FFFFFFF || s->Seek(next) != next)
            break;
        end = next;
    }
    return end > 0 ? int(end) : -1;
}

using HeaderParser = int (*)(const unsigned char*, AudioTagFrameInfo*);

// Bit rate and frame length are left out because they change within one stream: padding alone
// makes 128 kbit/s Layer III frames at 44100 Hz alternate between 417 and 418 bytes.
bool sameStream(const AudioTagFrameInfo& a, const AudioTagFrameInfo& b)
{
    return a.version == b.version && a.sampleRate == b.sampleRate && a.channels == b.channels
        && a.samplesPerFrame == b.samplesPerFrame;
}

// A sync pattern turns up by chance in other data, so a candidate needs a second header where its
// frame ends, and then a third header, a trailing tag or the end of the file. headerSize must fit
// the eight-byte buffer and cover what the parser reads.
int findFrames(AudioTagStream* s, HeaderParser parse, int headerSize, int window, bool adts)
{
    if (!s)
        return -1;
    int start = FindId3v2End(s);
    if (start < 0)
        start = 0;
    unsigned char h[8];
    for (int i = 0; i < window; ++i) {
        int64_t off = int64_t(start) + i;
        if (s->Seek(off) != off || s->Read(h, headerSize) != headerSize)
            return -1;
        AudioTagFrameInfo first;
        if (parse(h, &first) != 0)
            continue;
        int64_t second = off + first.frameLength;
        AudioTagFrameInfo next;
        if (s->Seek(second) != second || s->Read(h, headerSize) != headerSize || parse(h, &next) != 0
            || !sameStream(first, next))
            continue;
        int64_t third = second + next.frameLength;
        if (s->Seek(third) != third)
            continue;
        int n = s->Read(h, headerSize);
        if (n != headerSize)
            return int(off); // the file ends after two frames
        // A tag may follow the second frame directly. Only four bytes of the APE magic are at hand
        // with an MPEG header, seven with an ADTS one.
        if (std::memcmp(h, "TAG", 3) == 0 || std::memcmp(h, adts ? "APETAGE" : "APET", adts ? 7 : 4) == 0)
            return int(off);
        AudioTagFrameInfo last;
        if (parse(h, &last) == 0 && sameStream(first, last))
            return int(off);
    }
    return -1;
}

} // namespace

int FindId3v2End(AudioTagStream* stream)
{
    return findTagEnd(stream, "ID3");
}

int FindEa3End(AudioTagStream* stream)
{
    return findTagEnd(stream, "ea3");
}

int FindEa3Audio(AudioTagStream* stream)
{
    int end = FindEa3End(stream);
    if (end < 0)
        return -1;
    unsigned char h[5];
    if (stream->Read(h, 5) != 5 || std::memcmp(h, "EA3", 3) != 0 || h[3] != 0 || h[4] != 0x60)
        return -1;
    return end;
}

// Reads four bytes and fills info, which may be null, only on success. Bit rate index 0 is refused
// because it states no rate to compute a frame length from.
int ParseMpegHeader(const unsigned char* b, AudioTagFrameInfo* info)
{
    if (!b || b[0] != 0xFF || b[1] < 0xE0)
        return -1;
    int layerBits = (b[1] >> 1) & 3;
    int versionBits = (b[1] >> 3) & 3;
    if (layerBits == 0 || versionBits == 1)
        return -1;
    int layer = 4 - layerBits; // 3 -> Layer I
    int srIndex = (b[2] >> 2) & 3;
    int brIndex = b[2] >> 4;
    if (srIndex == 3 || brIndex == 0 || brIndex == 15 || (b[3] & 3) == 2)
        return -1;
    int version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    // MPEG-1 Layer II ties bit rates to the channel mode: mono stops at 192 kbit/s (index 10), and
    // the other modes exclude 32, 48, 56 and 80.
    if (version == 1 && layer == 2) {
        if (b[3] >= 0xC0) {
            if (brIndex > 10)
                return -1;
        } else if (brIndex == 1 || brIndex == 2 || brIndex == 3 || brIndex == 5) {
            return -1;
        }
    }
    if (version == 25 && layer == 3 && brIndex > 8)
        return -1;
    int sampleRate = SampleRates[version == 1 ? 0 : version == 2 ? 1 : 2][srIndex];
    int bitRate = BitRates[version == 1 ? 0 : 1][layer - 1][brIndex] * 1000;
    int padding = (b[2] >> 1) & 1;
    int samples = layer == 1 ? 384 : (layer == 2 || version == 1) ? 1152 : 576;
    int length;
    if (layer == 1)
        length = (12 * bitRate / sampleRate + padding) * 4;
    else if (layer == 2 || version == 1)
        length = 144 * bitRate / sampleRate + padding;
    else
        length = 72 * bitRate / sampleRate + padding;
    if (length <= 4)
        return -1;
    if (info) {
        info->version = version;
        info->sampleRate = sampleRate;
        info->channels = (b[3] >> 6) == 3 ? 1 : 2;
        info->bitRate = bitRate;
        info->samplesPerFrame = samples;
        info->frameLength = length;
    }
    return 0;
}

int ParseLayer3Header(const unsigned char* b, AudioTagFrameInfo* info)
{
    if (!b || ((b[1] >> 1) & 3) != 1)
        return -1;
    return ParseMpegHeader(b, info);
}

// Needs six readable bytes. The layer bits must be 0, which ParseMpegHeader refuses, so no header
// passes both parsers.
int ParseAdtsHeader(const unsigned char* b, AudioTagFrameInfo* info)
{
    if (!b || b[0] != 0xFF || b[1] < 0xF0 || ((b[1] >> 1) & 3) != 0)
        return -1;
    int srIndex = (b[2] >> 2) & 0x0F;
    if (srIndex > 11)
        return -1;
    int channels = ((b[2] & 1) << 2) | (b[3] >> 6);
    if (channels == 0)
        return -1;
    // Thirteen bits over three bytes, header included: low bits 0 in b[3], then 20 40, give 256 +
    // 2 = 258. A length that leaves no payload behind the 7-byte header, or 9 with a checksum, is
    // refused.
    int length = ((b[3] & 3) << 11) | (b[4] << 3) | (b[5] >> 5);
    int headerSize = (b[1] & 1) ? 7 : 9;
    if (length <= headerSize)
        return -1;
    if (info) {
        info->version = (b[1] >> 3) & 1;
        info->sampleRate = AdtsRates[srIndex];
        info->channels = channels;
        // The rate of this one frame, not of the stream. The product needs 64 bits: 8191 * 96000 *
        // 8 is over six billion.
        info->bitRate = int(int64_t(length) * AdtsRates[srIndex] * 8 / 1024);
        info->samplesPerFrame = 1024;
        info->frameLength = length;
    }
    return 0;
}

int FindMpegAudio(AudioTagStream* stream)
{
    return findFrames(stream, ParseMpegHeader, 4, 1450, false);
}

int FindLayer3Audio(AudioTagStream* stream)
{
    return findFrames(stream, ParseLayer3Header, 4, 1450, false);
}

int FindAdtsAudio(AudioTagStream* stream)
{
    return findFrames(stream, ParseAdtsHeader, 7, 1552, true);
}

int FindMacAudio(AudioTagStream* s)
{
    if (!s)
        return -1;
    int start = FindId3v2End(s);
    if (start < 0)
        start = 0;
    for (int k = 0; k < 4096; ++k) {
        int64_t off = int64_t(start) + k;
        unsigned char h[12];
        if (s->Seek(off) != off || s->Read(h, 6) != 6)
            return -1;
        if (std::memcmp(h, "MAC ", 4) != 0)
            continue;
        uint32_t version = le16(h + 4);
        // Before version 3980 the channel count and sample rate sit at fixed offsets 10 and 12;
        // later files put them behind a descriptor that states its own length.
        if (version < 3980) {
            unsigned char f[6];
            if (s->Seek(off + 10) != off + 10 || s->Read(f, 6) != 6)
                continue;
            uint32_t channels = le16(f), rate = le32(f + 2);
            if (channels >= 1 && channels <= 8 && rate >= 1 && rate <= 655350)
                return int(off);
        } else {
            // Continues right after the six bytes read above, so no seek may come between; h then
            // holds the first twelve bytes.
            if (s->Read(h + 6, 6) != 6)
                continue;
            uint32_t descriptor = le32(h + 8);
            if (descriptor <= 11)
                continue;
            unsigned char f[8];
            // The header follows the descriptor, with the sample format 16 bytes into it: a
            // 52-byte descriptor puts it at off + 68. The range checks below weed out a chance
            // "MAC " in other data.
            int64_t at = off + int64_t(descriptor) + 16;
            if (s->Seek(at) != at || s->Read(f, 8) != 8)
                continue;
            uint32_t bits = le16(f), channels = le16(f + 2), rate = le32(f + 4);
            if ((bits == 8 || bits == 16 || bits == 24 || bits == 32) && channels >= 1 && channels <= 8
                && rate >= 1 && rate <= 655350)
                return int(off);
        }
    }
    return -1;
}
