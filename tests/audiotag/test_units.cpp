// Unit checks of the tag library on synthetic bytes.
#include "AudioTagApe.h"
#include "AudioTagFile.h"
#include "AudioTagId3v1.h"
#include "AudioTagId3v2.h"
#include "AudioTagMp4.h"
#include "AudioTagProbe.h"
#include "AudioTagRiff.h"
#include "AudioTagVorbis.h"
#include "TestTools.h"
#include "VectorStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Checks the tag readers and writers against file images built byte by byte in memory. Small
// helpers assemble the containers as strings, a VectorStream holds the image, and a block object
// parses it into items when constructed. The tests then edit the items, call Write(), look at the
// raw bytes in the stream and often call Reload() to prove that the new bytes parse again. The
// facade tests take the same path through AudioTagFile, on streams and on real files in a
// temporary directory.
std::wstring textOf(const AudioTagItem& it)
{
    return it.type == 0 && it.data ? std::wstring(static_cast<const wchar_t*>(it.data)) : std::wstring();
}

// The item only borrows the characters of s, so the string must outlive the item's use; a
// temporary argument lasts until the surrounding Add() call is done. The size is in bytes at four
// per wchar_t, without the terminator: "Pop" gives 12.
AudioTagItem textItem(int id, const std::wstring& s, int block = -1)
{
    return AudioTagItem{block, id, 0, int(s.size() * 4), s.c_str()};
}

std::string be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string le32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
// The size field counts its own eight header bytes, so atom("chpl", "chapters") starts with 16.
std::string atom(const std::string& type, const std::string& body)
{
    return be32(uint32_t(body.size() + 8)) + type + body;
}

// Two MPEG-1 Layer III frames, 128 kbit/s at 44100 Hz: 417 bytes each.
std::string mpegFrames(int count)
{
    std::string f(417, '\0');
    f[0] = char(0xFF);
    f[1] = char(0xFB);
    // The high nibble 9 is the 128 kbit/s index and the low bits mean 44100 Hz without padding, so
    // a frame is 144 * 128000 / 44100 = 417 bytes, rounded down. A parser stepping by that length
    // must land on the next header.
    f[2] = char(0x90);
    f[3] = char(0x64);
    std::string out;
    for (int i = 0; i < count; ++i)
        out += f;
    return out;
}

// A stream that counts the seeks reaching it.
struct CountingStream : VectorStream
{
    int seeks = 0;
    using VectorStream::VectorStream;
    int64_t Seek(int64_t p) override
    {
        ++seeks;
        return VectorStream::Seek(p);
    }
};

} // namespace

TEST(AudioTagStream, ViewSeeksInsideItsBufferWithoutTouchingTheFile)
{
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    CountingStream inner{bytes};
    AudioTagStreamView view(&inner);
    unsigned char b[10];
    ASSERT_EQ(view.Seek(90), 90);
    ASSERT_EQ(view.Read(b, 10), 10);
    EXPECT_EQ(view.Tell(), 100);
    // Taken after the first read, since filling the buffer may already have sought in the inner
    // stream.
    int before = inner.seeks;
    ASSERT_EQ(view.Seek(95), 95);
    EXPECT_EQ(inner.seeks, before);
    ASSERT_EQ(view.Read(b, 1), 1);
    EXPECT_EQ(b[0], (unsigned char)(95 * 7));
    ASSERT_EQ(view.Seek(5000), 5000);
    EXPECT_EQ(inner.seeks, before + 1);
    ASSERT_EQ(view.Read(b, 1), 1);
    EXPECT_EQ(b[0], (unsigned char)(5000 * 7));
    EXPECT_EQ(view.Write(b, 1), -1);
}

TEST(AudioTagStream, RegionMovesGrowShrinkAndFailWithoutTruncating)
{
    std::string bytes(20000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    VectorStream s{bytes};
    // The numbers are offset, old length and new length. Growing an empty region at 0 by 3 shifts
    // 20000 bytes onto an overlapping range, where copying in the wrong order would overwrite
    // bytes not yet moved.
    ASSERT_EQ(ResizeStreamRegion(&s, 0, 0, 3), 0);
    ASSERT_EQ(s.data.size(), 20003u);
    EXPECT_EQ(std::string(s.data.begin() + 3, s.data.end()), bytes);

    VectorStream t{bytes};
    ASSERT_EQ(ResizeStreamRegion(&t, 19000, 1000, 0), 0);
    EXPECT_EQ(t.data.size(), 19000u);
    EXPECT_EQ(ResizeStreamRegion(&t, 18000, 2000, 0), -1); // past the end

    VectorStream u{bytes};
    // Writes fail from the first one on. The region would lose 4990 bytes, and cutting the stream
    // to 15010 before the move has succeeded would destroy its tail.
    u.failWritesAfter = 0;
    EXPECT_EQ(ResizeStreamRegion(&u, 100, 5000, 10), -1);
    EXPECT_EQ(u.data.size(), 20000u) << "a failed move never truncates";
}

TEST(AudioTagStream, FileStreamOpensPathsOutsideTheBmp)
{
    std::string dir = attest::makeTempDir();
    std::string path = dir + "/t\xF0\x9F\x98\x80.bin";
    ASSERT_TRUE(attest::writeFile(path, "hello"));
    int r = -1;
    AudioTagFileStream f(attest::wide(path).c_str(), 0, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(f.Length(), 5);
    attest::removeTree(dir);
}

TEST(AudioTagText, DecodingRules)
{
    // Code 0 prefers UTF-8 and falls back to GBK: C3 A9 is also a valid GBK pair, yet it must read
    // as one accented letter, while B2 cannot start a UTF-8 character. In the last row D83D DE00
    // is the pair for U+1F600, low byte first.
    struct Case
    {
        const char* bytes;
        int code;
        std::wstring expect;
    } cases[] = {
        {"Caf\xC3\xA9", 0, L"Caf\u00E9"},
        {"\xB2\xE2\xCA\xD4", 0, L"\u6D4B\u8BD5"},     // GBK
        {"\xA9 20", 1, L"\u00A9 20"},                // CP1252 for the sign alone
        {"\xF0\x9F\x98\x80!", 0, L"\U0001F600!"},      // four-byte UTF-8
        {"\x3D\xD8\x00\xDE\x00\x00", 3, L"\U0001F600"}, // a surrogate pair
    };
    for (const Case& c : cases) {
        AudioTagItemList list;
        // AddText() gets no length and has to find the end itself. The UTF-16 row has a zero byte
        // inside a character, so only a whole zero unit may end it.
        ASSERT_EQ(list.AddText(1, 0, c.code, c.bytes), 0) << c.bytes;
        EXPECT_EQ(textOf(list.Get(0)), c.expect) << c.bytes;
    }
    // UTF-16 out keeps characters outside the BMP whole.
    int len = 0;
    // Two bytes for the letter and four for the surrogate pair make 6; no terminator is counted.
    char* u16 = AudioTagItemList::ConvertText(L"a\U0001F600", AudioTagEnc_Utf16LE, &len);
    ASSERT_NE(u16, nullptr);
    EXPECT_EQ(len, 6);
    wchar_t* back = AudioTagItemList::DecodeText(u16, len, AudioTagEnc_Utf16LE);
    EXPECT_EQ(std::wstring(back), L"a\U0001F600");
    std::free(u16);
    std::free(back);
    // A character that the legacy encoding cannot hold gives a null result for the whole text, not
    // a replacement character.
    EXPECT_EQ(AudioTagItemList::ConvertText(L"\U0001F600", AudioTagEnc_Legacy), nullptr);
}

TEST(AudioTagText, ListStoresTextUpToItsNulAndExpandsGenres)
{
    AudioTagItemList list;
    const wchar_t withNul[] = L"ab\0cd";
    ASSERT_EQ(list.Add(1, 0, 0, 20, withNul), 0);
    EXPECT_EQ(list.Get(0).size, 8);
    EXPECT_EQ(list.Add(1, 0, 0, 0, withNul), -1);

    // A number in parentheses stands for a name from the ID3v1 genre list, and "((" escapes a
    // literal parenthesis. Names are joined by a space, and one that repeats a reference is
    // dropped whatever its case: "(17)rock(6)" gives Rock, drops rock and adds Grunge. A number
    // without a name, such as 255, stays as written.
    struct Case
    {
        std::wstring in, out;
    } genres[] = {
        {L"(13)", L"Pop"},        {L"((13)", L"(13)"},          {L"(17)(6)", L"Rock Grunge"},
        {L"(255)", L"(255)"},     {L"(17)Rock", L"Rock"},       {L"(17)rock(6)", L"Rock Grunge"},
        {L"(4)Eurodisco", L"Disco Eurodisco"},                  {L"(RX)", L"Remix"},
        {L"Jazz", L"Jazz"},
    };
    for (const Case& g : genres) {
        AudioTagItemList l;
        ASSERT_EQ(l.Add(textItem(AudioTagItem_Genre, g.in, 1)), 0);
        EXPECT_EQ(textOf(l.Get(0)), g.out) << std::string(g.in.begin(), g.in.end());
    }
    EXPECT_EQ(list.AddGenreIndex(1, 148), -1);
    EXPECT_EQ(AudioTagItemList::GenreIndex(L"ambient"), 26);
    EXPECT_STREQ(AudioTagItemList::LanguageCodeFor("zh"), "chi");
    EXPECT_STREQ(AudioTagItemList::LanguageCodeFor("DE"), "ger");
    EXPECT_EQ(list.Get(5).id, -1);
}

TEST(AudioTagId3v1, WritesCommentTrackAndGenreBytes)
{
    // Writes the same items with the track before or after the comment and returns the last 128
    // bytes, the whole ID3v1 tag. The order could matter because both share the 30-byte comment
    // field at offset 97.
    auto write = [](bool trackFirst) {
        VectorStream s{mpegFrames(2)};
        int r;
        AudioTagId3v1Block b(&s, &r);
        std::wstring comment(30, L'c');
        if (trackFirst)
            b.Items()->Add(textItem(AudioTagItem_Track, L"7/12", 0));
        b.Items()->Add(textItem(AudioTagItem_Comment, comment, 0));
        if (!trackFirst)
            b.Items()->Add(textItem(AudioTagItem_Track, L"7/12", 0));
        b.Items()->Add(textItem(AudioTagItem_Genre, L"Ambient", 0));
        EXPECT_EQ(b.Write(), 0);
        return std::string(s.data.end() - 128, s.data.end());
    };
    // The track takes the last two bytes of that field: a zero at 125 and the number at 126. The
    // 30 letters are therefore cut to 28, and of "7/12" only the 7 is stored.
    for (bool trackFirst : {false, true}) {
        std::string t = write(trackFirst);
        EXPECT_EQ(t.substr(0, 3), "TAG");
        EXPECT_EQ(t[125], 0);
        EXPECT_EQ(t[126], 7);
        EXPECT_EQ((unsigned char)t[127], 26);
        EXPECT_EQ(t.substr(97, 28), std::string(28, 'c'));
    }
    VectorStream s{mpegFrames(2)};
    int r;
    AudioTagId3v1Block b(&s, &r);
    b.Items()->Add(textItem(AudioTagItem_Genre, L"No Such Genre", 0));
    ASSERT_EQ(b.Write(), 0);
    EXPECT_EQ((unsigned char)s.data.back(), 12);
    // Reads back the tag just written, so that writing an empty list takes its 128 bytes off again
    // and leaves 2 * 417 = 834.
    b.Reload();
    b.Items()->Clear();
    ASSERT_EQ(b.Write(), 0);
    EXPECT_EQ(s.data.size(), mpegFrames(2).size());
    // With no items and no tag there is nothing to do, which is reported as 1, apart from success
    // (0) and failure (-1).
    EXPECT_EQ(b.Write(), 1);
}

TEST(AudioTagProbe, FindsChainedFramesOnly)
{
    // The header size is synchsafe, seven bits per byte: 0x20 in the third byte is 32 * 128 =
    // 4096, the length of the zeros behind it.
    std::string id3 = std::string("ID3\x03\x00\x00", 6) + std::string{0, 0, 0x20, 0} + std::string(4096, '\0');
    VectorStream mp3{id3 + std::string(1000, 'x') + mpegFrames(3)};
    EXPECT_EQ(FindMpegAudio(&mp3), int(id3.size() + 1000));
    VectorStream tagged{mpegFrames(2) + "TAG" + std::string(125, ' ')};
    EXPECT_EQ(FindMpegAudio(&tagged), 0);
    VectorStream one{mpegFrames(1) + std::string(600, 'z')};
    EXPECT_EQ(FindMpegAudio(&one), -1);
    // In a run of 0xFF bytes each pair looks like a frame sync, so this catches a search that goes
    // by the sync bits alone.
    VectorStream wav{std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string(2000, '\xFF')};
    EXPECT_EQ(FindMpegAudio(&wav), -1);
    // Monkey's Audio 3.99: descriptor of 52 bytes, then the header.
    std::string mac = std::string("MAC ") + char(0x96) + char(0x0F) + std::string(2, '\0') + le32(52) + std::string(40, '\0');
    // The descriptor above is 4 + 2 + 2 + 4 + 40 = 52 bytes, the length it states, so the header
    // begins here. Behind 16 bytes come 16 bits, 2 channels and the sample rate, low byte first.
    mac += std::string(16, '\0') + std::string{16, 0, 2, 0} + le32(44100);
    VectorStream ape{mac};
    EXPECT_EQ(FindMacAudio(&ape), 0);
}

TEST(AudioTagId3v2, ReadsV24AndWritesV23WithoutPadding)
{
    auto frame = [](const std::string& id, const std::string& body) {
        uint32_t n = uint32_t(body.size());
        return id + std::string{char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)}
            + std::string(2, '\0') + body;
    };
    // The first body byte is the text encoding, 3 for UTF-8 and 0 for Latin-1. Lengths are given
    // because a zero byte would end the literal, and the encoding stands apart from "2021" because
    // the digits would otherwise join the hex escape.
    std::string frames = frame("TDRC", std::string("\x03" "2021", 5)) + frame("TCON", std::string("\x00(17)Rock", 10))
        + frame("TIT2", std::string("\x03" "T\xF0\x9F\x98\x80", 6));
    frames += std::string(2000, '\0');
    uint32_t n = uint32_t(frames.size());
    std::string tag = std::string("ID3\x04\x00\x00", 6)
        + std::string{char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)} + frames;
    VectorStream s{tag + mpegFrames(3)};
    int r;
    AudioTagId3v2Block b(&s, &r);
    ASSERT_EQ(b.Items()->Count(), 3);
    EXPECT_EQ(b.Items()->Get(0).id, AudioTagItem_Year);
    EXPECT_EQ(textOf(b.Items()->Get(1)), L"Rock");
    EXPECT_EQ(textOf(b.Items()->Get(2)), L"T\U0001F600");
    b.Items()->Add(textItem(AudioTagItem_Grouping, L"dropped", 1));
    ASSERT_EQ(b.Write(), 0);
    std::string out(s.data.begin(), s.data.end());
    EXPECT_EQ(out[3], 3);
    EXPECT_NE(out.find("TYER"), std::string::npos);
    EXPECT_EQ(out.find("TDRC"), std::string::npos);
    size_t audio = out.find(mpegFrames(3));
    ASSERT_NE(audio, std::string::npos);
    // The stored size leaves out the header's own ten bytes. If it equals the audio offset less
    // 10, the tag ends right at the first frame and the 2000 padding bytes are gone.
    uint32_t size = (uint32_t(out[6]) << 21) | (uint32_t(out[7]) << 14) | (uint32_t(out[8]) << 7) | uint32_t(out[9]);
    EXPECT_EQ(size, audio - 10);
    ASSERT_EQ(b.Reload(), 0);
    EXPECT_EQ(textOf(b.Items()->Get(2)), L"T\U0001F600");
}

TEST(AudioTagApe, ReadsCoverKeysAndRewritesInFrontOfId3v1)
{
    auto item = [](const std::string& key, const std::string& value, uint32_t flags) {
        return le32(uint32_t(value.size())) + le32(flags) + key + std::string(1, '\0') + value;
    };
    std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string(60, 'j');
    // The cover value is a file name, a zero byte and then the picture. The item must hold only
    // the 64 picture bytes, and the key is matched in any case. Flag value 2 marks binary data.
    std::string items = item("TITLE", "Old", 0) + item("cover art (BACK)", std::string("b.jpg\0", 6) + jpeg, 2);
    // A footer only, no header.
    std::string footer = "APETAGEX" + le32(2000) + le32(uint32_t(items.size() + 32)) + le32(2) + le32(0) + std::string(8, '\0');
    std::string id3v1 = "TAG" + std::string(125, '\0');
    // The APE footer ends 128 bytes before the end of the stream, so the reader has to look for it
    // in front of the ID3v1 tag.
    VectorStream s{mpegFrames(3) + items + footer + id3v1};
    int r;
    AudioTagApeBlock b(&s, &r);
    ASSERT_EQ(b.Items()->Count(), 2);
    EXPECT_EQ(textOf(b.Items()->Get(0)), L"Old");
    EXPECT_EQ(b.Items()->Get(1).id, AudioTagItem_CoverArt);
    EXPECT_EQ(b.Items()->Get(1).size, int(jpeg.size()));
    b.Items()->Set(0, textItem(AudioTagItem_Title, L"A much longer title than before", 6));
    b.Items()->Add(AudioTagItem{6, AudioTagItem_CoverArt, 1, 3, "abc"});
    ASSERT_EQ(b.Write(), 0);
    std::string out(s.data.begin(), s.data.end());
    EXPECT_EQ(out.substr(out.size() - 128, 3), "TAG");
    EXPECT_EQ(out.find("APETAGEX"), mpegFrames(3).size()) << "written with a header";
    EXPECT_NE(out.find(std::string("Cover Art (front)\0conver.jpg\0", 29)), std::string::npos);
    ASSERT_EQ(b.Reload(), 0);
    EXPECT_EQ(textOf(b.Items()->Get(0)), L"A much longer title than before");
}

TEST(AudioTagMp4, ReadsNumberPairsAndKeepsOtherUdtaChildren)
{
    // Behind eight bytes of type and locale come two zero bytes, the number 3, the total 12 and
    // two more zero bytes. The disk atom has a total of 0, so its text is "1" without a slash.
    std::string data = atom("data", std::string(8, '\0') + std::string("\0\0\0\x03\0\x0c\0\0", 8));
    std::string disk = atom("data", std::string(8, '\0') + std::string("\0\0\0\x01\0\0", 6));
    std::string ilst = atom("ilst", atom("trkn", data) + atom("disk", disk));
    // Unlike the plain atoms around it, meta has four bytes of version and flags before its
    // children.
    std::string meta = atom("meta", std::string(4, '\0') + atom("hdlr", std::string(25, '\0')) + ilst);
    std::string udta = atom("udta", atom("chpl", "chapters") + meta);
    std::string stco = atom("stco", std::string(4, '\0') + be32(1) + be32(0));
    std::string trak = atom("trak", atom("mdia", atom("minf", atom("stbl", stco))));
    std::string head = atom("ftyp", "M4A \0\0\0\0") ;
    std::string mdat = atom("mdat", std::string(100, 'a'));
    // mdat before moov: the chunk offset points before moov and stays.
    uint32_t mdatData = uint32_t(head.size() + 8);
    trak = atom("trak", atom("mdia", atom("minf", atom("stbl", atom("stco", std::string(4, '\0') + be32(1) + be32(mdatData))))));
    VectorStream s{head + mdat + atom("moov", trak + udta)};
    int r;
    AudioTagMp4Block b(&s, &r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(b.Items()->Count(), 2);
    EXPECT_EQ(textOf(b.Items()->Get(0)), L"3/12");
    EXPECT_EQ(textOf(b.Items()->Get(1)), L"1");
    b.Items()->Add(textItem(AudioTagItem_Title, std::wstring(500, L't'), 4));
    // These bytes are not a picture: Write() leaves the cover out and still succeeds, so only
    // three items come back after Reload().
    b.Items()->Add(AudioTagItem{4, AudioTagItem_CoverArt, 1, 5, "nope!"});
    ASSERT_EQ(b.Write(), 0);
    std::string out(s.data.begin(), s.data.end());
    EXPECT_NE(out.find("chplchapters"), std::string::npos);
    EXPECT_EQ(out.find("covr"), std::string::npos);
    size_t at = out.find("stco");
    // Counted from the start of the type, the first chunk offset lies behind 4 bytes of type, 4 of
    // version and flags and 4 of entry count.
    EXPECT_EQ(out.substr(at + 12, 4), be32(mdatData));
    ASSERT_EQ(b.Reload(), 0);
    EXPECT_EQ(b.Items()->Count(), 3);
}

TEST(AudioTagVorbis, CommentRulesAndBase64)
{
    auto comment = [](const std::string& c) { return le32(uint32_t(c.size())) + c; };
    // A vendor string, the count 4, then the entries with their lengths. The entry without a value
    // must give no item, and ALBUM behind it is not taken either, though parsing returns 0.
    std::string list = le32(3) + "abc" + le32(4) + comment("AUTHOR=Ann") + comment("YEAR=1999") + comment("TRACKNUMBER=")
        + comment("ALBUM=never");
    AudioTagItemList items;
    ASSERT_EQ(ParseVorbisComments(&items, reinterpret_cast<const unsigned char*>(list.data()), 5, int64_t(list.size())), 0);
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Get(0).id, AudioTagItem_Artist);
    EXPECT_EQ(items.Get(1).id, AudioTagItem_Year);

    std::vector<unsigned char> out(4, 0);
    ASSERT_GT(BuildVorbisComments(&items, out, 7), 0);
    std::string built(out.begin(), out.end());
    EXPECT_EQ(built.substr(4, 32), "reference libFLAC 1.2.1 20070917");
    // AUTHOR is accepted on reading, but the item is written back under the key ARTIST.
    EXPECT_NE(built.find("ARTIST=Ann"), std::string::npos);

    unsigned char dec[16];
    // A line break inside the text is skipped, while a space makes the decoding fail.
    EXPECT_EQ(Base64Decode("aGVs\r\nbG8=", 10, dec, sizeof dec), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dec), 5), "hello");
    EXPECT_EQ(Base64Decode("aGVs bG8=", 9, dec, sizeof dec), -1);
    char enc[16];
    EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>("hello"), 5, enc, sizeof enc), 8);
    EXPECT_EQ(std::string(enc, 8), "aGVsbG8=");
}

TEST(AudioTagRiff, WritesInfoChunkAfterData)
{
    std::string fmt = "fmt " + le32(16) + std::string(16, '\1');
    std::string data = "data" + le32(4) + "abcd";
    std::string other = "LIST" + le32(8) + "adtlxxxx";
    std::string body = "WAVE" + fmt + other + data;
    VectorStream s{"RIFF" + le32(uint32_t(body.size())) + body};
    int r;
    AudioTagRiffBlock b(&s, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(b.Items()->Count(), 0) << "a LIST without INFO is not the tag";
    b.Items()->Add(textItem(AudioTagItem_Title, L"abcd", 2));
    b.Items()->Add(AudioTagItem{2, AudioTagItem_CoverArt, 1, 4, "\xFF\xD8zz"});
    ASSERT_EQ(b.Write(), 0);
    std::string out(s.data.begin(), s.data.end());
    // The tail is 8 + 4 + 8 + 6 = 26 bytes: the LIST header, INFO, the INAM header and the text
    // with two zeros. LIST itself counts 4 + 8 + 6 = 18. As it ends the file, no cover was written
    // behind it.
    EXPECT_EQ(out.substr(out.size() - 26), "LIST" + le32(18) + "INFO" + "INAM" + le32(6) + std::string("abcd\0\0", 6));
    EXPECT_EQ(out.substr(4, 4), le32(uint32_t(out.size() - 8)));
}

TEST(AudioTagFacade, RecognitionOrderAndPrimaryBlock)
{
    std::string dir = attest::makeTempDir();
    std::string fmt = "fmt " + le32(16) + std::string(16, '\1');
    std::string wavBody = "WAVE" + fmt + "data" + le32(4) + "abcd";
    std::string wav = "RIFF" + le32(uint32_t(wavBody.size())) + wavBody;
    // The bytes decide the container, not the extension: a WAV named .ogg opens as WAV and an MP4
    // named .mp3 as M4a.
    struct Case
    {
        std::string name, bytes;
        int container;
    } cases[] = {
        {"a.MP3", mpegFrames(3), AudioTagContainer_Mp3},
        {"b.ogg", wav, AudioTagContainer_Wav},
        {"c.mp3", atom("ftyp", "M4A ") + atom("moov", ""), AudioTagContainer_M4a},
        {"d.txt", "plain text, no audio", -1},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        attest::writeFile(path, c.bytes);
        AudioTagFile* f = CreateAudioTagFile();
        int r = f->Open(attest::wide(path).c_str());
        EXPECT_EQ(r, c.container < 0 ? -1 : 0) << c.name;
        EXPECT_EQ(f->ContainerType(), c.container) << c.name;
        DestroyAudioTagFile(f);
    }
    AudioTagFile f;
    ASSERT_EQ(f.Open(attest::wide(dir + "/a.MP3").c_str()), 0);
    // A named string, because the items made below point at its characters.
    std::wstring title = L"T";
    ASSERT_EQ(f.AddItem(textItem(AudioTagItem_Title, title)), 0);
    EXPECT_EQ(f.GetItem(0).block, AudioTagSlot_Id3v2);
    EXPECT_EQ(f.GetItem(f.ItemCount()).id, -1);
    EXPECT_EQ(f.AddItem(textItem(AudioTagItem_Title, title, 9)), -1);
    EXPECT_EQ(f.SetItem(0, textItem(AudioTagItem_Title, title, 6)), -1);
    EXPECT_EQ(f.Save(), 0);
    // Opening again on the same object replaces the MP3 opened above, without a Close() in
    // between.
    ASSERT_EQ(f.Open(attest::wide(dir + "/b.ogg").c_str()), 0);
    EXPECT_EQ(f.ContainerType(), AudioTagContainer_Wav);
    f.Close();
    EXPECT_EQ(f.ItemCount(), -1);
    DestroyAudioTagFile(nullptr);
    attest::removeTree(dir);
}

TEST(AudioTagFacade, OversizedValuesAndFailedWritesAreReported)
{
    const char* src = std::getenv("ZV_TEST_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::string flac = attest::readFile(std::string(src) + "/tests/fixtures/audiotag/seeds/seed.flac");
    ASSERT_FALSE(flac.empty());
    // A cover past the 24-bit block length is refused, never cut.
    VectorStream s{flac};
    AudioTagFile f;
    ASSERT_EQ(f.OpenStream(&s), 0);
    ASSERT_EQ(f.ContainerType(), AudioTagContainer_Flac);
    // A 24-bit length ends at 16777215, and 17 MiB is 17825792. The refusal must come before the
    // first write, because the stream is compared with the original bytes at the end.
    std::string cover = "\xFF\xD8" + std::string(17 * 1024 * 1024, 'c');
    ASSERT_EQ(f.ClearItems(), 0);
    ASSERT_EQ(f.AddItem(AudioTagItem{-1, AudioTagItem_CoverArt, 1, int(cover.size()), cover.data()}), 0);
    EXPECT_EQ(f.GetItem(f.ItemCount() - 1).block, AudioTagSlot_Flac);
    EXPECT_EQ(f.Save(), -1);
    EXPECT_EQ(std::string(s.data.begin(), s.data.end()), flac);

    // A write that fails on the disk makes Save fail.
    VectorStream mp3{mpegFrames(4)};
    ASSERT_EQ(f.OpenStream(&mp3), 0);
    std::wstring title = L"t";
    ASSERT_EQ(f.AddItem(textItem(AudioTagItem_Title, title)), 0);
    mp3.failWritesAfter = 0;
    EXPECT_EQ(f.Save(), -1);
    // mp3 is declared after f and is destroyed before it, so the file has to let go of the stream
    // while it still exists.
    f.Close();
}

// Some writers give 2.4 frames plain sizes; a frame of 200 bytes then reads wrong as synchsafe.
TEST(AudioTagId3v2, ReadsPlainFrameSizesOfVersion24AndKeepsUnknownFrames)
{
    const std::string title = "\x03" + std::string(199, 'x');
    // 200 is 0xC8, and no synchsafe byte has its top bit set, which gives the plain form away.
    // Below 128 both forms are equal, so the 3 of XTRA alone could not tell.
    const std::string frames = "TIT2" + be32(uint32_t(title.size())) + std::string(2, '\0') + title + "XTRA" + be32(3) +
        std::string(2, '\0') + "abc";
    const uint32_t n = uint32_t(frames.size());
    const std::string tag = std::string("ID3\x04\x00\x00", 6) +
        std::string{char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)} + frames;
    VectorStream s{tag + mpegFrames(3)};
    int r;
    AudioTagId3v2Block b(&s, &r);
    ASSERT_EQ(b.Items()->Count(), 1);
    EXPECT_EQ(textOf(b.Items()->Get(0)), std::wstring(199, L'x'));
    b.Items()->Add(textItem(AudioTagItem_Album, L"A", 1));
    ASSERT_EQ(b.Write(), 0);
    const std::string out(s.data.begin(), s.data.end());
    EXPECT_NE(out.find("XTRA" + be32(3) + std::string(2, '\0') + "abc"), std::string::npos);
    EXPECT_NE(out.find("TALB"), std::string::npos);
    ASSERT_EQ(b.Reload(), 0);
    EXPECT_EQ(b.Items()->Count(), 2);
}

// 2.3 keeps a date in TYER (the year), TDAT (day and month) and TIME; read back, the three
// are one date again.
TEST(AudioTagId3v2, DatesTakeTheThreeFramesOfVersion23AndReadBackWhole)
{
    // TDAT puts the day first, so 2021-05-06 gives 0605. TIME has only hours and minutes, so the
    // seconds are lost. Text that is no date goes into TYER unchanged.
    struct Case
    {
        std::wstring value;
        std::string frames; // the date frames written, with their text
        std::wstring readBack;
    } cases[] = {
        {L"2021", "TYER 2021", L"2021"},
        {L"2021-05", "TYER 2021", L"2021"}, // a month without a day has no 2.3 frame
        {L"2021-05-06", "TYER 2021|TDAT 0605", L"2021-05-06"},
        {L"2021-05-06 12:30:15", "TYER 2021|TDAT 0605|TIME 1230", L"2021-05-06T12:30"},
        {L"Spring 2021", "TYER Spring 2021", L"Spring 2021"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frames));
        VectorStream s{mpegFrames(3)};
        int r;
        AudioTagId3v2Block b(&s, &r);
        ASSERT_EQ(b.Items()->Add(textItem(AudioTagItem_Year, c.value, 1)), 0);
        ASSERT_EQ(b.Write(), 0);
        std::string frames;
        // Starts behind the ten-byte tag header and steps by ten bytes of frame header plus the
        // body, whose size is a plain 32-bit number in 2.3.
        for (size_t at = 10; at + 10 <= size_t(b.TagLength());) {
            const std::string id(s.data.begin() + long(at), s.data.begin() + long(at) + 4);
            const size_t n = (size_t(s.data[at + 4]) << 24) | (size_t(s.data[at + 5]) << 16) | (size_t(s.data[at + 6]) << 8) | s.data[at + 7];
            // The text starts 13 bytes into the frame, behind ten bytes of header, one of encoding
            // and two of byte order mark, so n - 3 bytes remain.
            wchar_t* text = AudioTagItemList::DecodeText(reinterpret_cast<const char*>(s.data.data() + at + 13), int(n - 3),
                                                         AudioTagEnc_Utf16LE);
            frames += (frames.empty() ? "" : "|") + id + " " + std::string(text, text + wcslen(text));
            std::free(text);
            at += 10 + n;
        }
        EXPECT_EQ(frames, c.frames);
        // No Reload() is called: after Write() the items already show what the written frames can
        // carry, not the value added above.
        ASSERT_EQ(b.Items()->Count(), 1);
        EXPECT_EQ(textOf(b.Items()->Get(0)), c.readBack);
    }
}
