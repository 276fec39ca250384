// Real files made by ffmpeg (once per run), tagged through the library or the
// audiotag tool, and read back by ffprobe, mutagen and the format tools.
#include "AudioTagFile.h"
#include "TestTools.h"
#include "ZvMediaCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <map>
#include <sstream>
#include <random>

namespace {

// Stays empty when ffmpeg or ffprobe is missing or the fixtures could not be made, and the tests
// take that as the sign to skip. The folder is shared, so a test must change only its own copy of
// a file in it.
std::string g_dir; // pristine fixtures

std::string fixture(const std::string& name)
{
    return g_dir + "/" + name;
}

// The pristine files are made once per build tree and shared by every test process.
class FixtureEnvironment : public ::testing::Environment
{
public:
    // Returning early is not a failure here: it leaves g_dir empty, and AudioTagFiles::SetUp then
    // skips each test.
    void SetUp() override
    {
        if (!attest::have("ffmpeg") || !attest::have("ffprobe"))
            return;
        // The last word of each row is the output name, which gets its folder further down. The
        // bitexact flag on a.wav keeps ffmpeg from writing its own encoder tag, so
        // WavGetsInfoChunk can expect the title to be the first INFO entry.
        const std::vector<std::vector<std::string>> makes = {
            {"-f", "lavfi", "-i", "sine=d=3", "a.mp3"},
            {"-f", "lavfi", "-i", "sine=d=3", "-c:a", "aac", "a.aac"},
            {"-f", "lavfi", "-i", "sine=d=3", "-c:a", "aac", "a.m4a"},
            {"-f", "lavfi", "-i", "sine=d=3", "-c:a", "aac", "-movflags", "+faststart", "fast.m4a"},
            {"-f", "lavfi", "-i", "sine=d=3", "a.flac"},
            {"-f", "lavfi", "-i", "sine=d=3", "-c:a", "libvorbis", "a.ogg"},
            {"-f", "lavfi", "-i", "sine=d=3", "-fflags", "+bitexact", "a.wav"},
            {"-f", "lavfi", "-i", "sine=d=3", "-c:a", "wmav2", "a.wma"},
            {"-f", "lavfi", "-i", "testsrc=s=64x64", "-frames:v", "1", "cover.jpg"},
            {"-f", "lavfi", "-i", "testsrc=s=96x64:d=2", "-f", "lavfi", "-i", "sine=d=2", "-c:v", "libx264", "-g",
             "10", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov", "frag.mp4"},
        };
        // Arguments of the commands enter the key by themselves through the loop, but the cover
        // sizes and the filler seed are only described in this text. Change the text along with
        // them, or the key stays the same for different files.
        std::string key = "audiotag fixtures; covers 20 100 200 kB, filler seed 7";
        for (const auto& args : makes)
            for (const auto& a : args)
                key += " " + a;
        g_dir = zvtest::cachedFolder(key, [&](const std::string& dir) {
            for (auto args : makes) {
                // args is a copy of the row, because makes is const and the key was built from the
                // bare names, without the folder.
                args.back() = dir + "/" + args.back();
                args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y", "-nostdin"});
                if (attest::run(args).code != 0)
                    return false;
            }
            // Large covers: the small JPEG with comment segments of random filler.
            std::mt19937 rng(7);
            const std::string small = attest::readFile(dir + "/cover.jpg");
            for (int kb : {20, 100, 200}) {
                // The JPEG start marker is written once here. The comment segments follow it, and
                // the small picture is added later without its own marker.
                std::string bytes = "\xFF\xD8";
                // Counts the small picture in, so the file ends just past the target. For 20 kB
                // one segment brings the sum to 20484, and dropping the second start marker leaves
                // 20482 bytes, as long as the small picture is well below 20 kB.
                while (bytes.size() + small.size() < size_t(kb) * 1024) {
                    // The cap keeps n + 2 within the segment's 16-bit length field. The
                    // subtraction cannot wrap, since the loop condition has just shown that
                    // something is left.
                    size_t n = std::min<size_t>(60000, size_t(kb) * 1024 - bytes.size() - small.size());
                    n = std::max<size_t>(n, 8);
                    bytes += "\xFF\xFE";
                    // The length is big-endian and includes its own two bytes: for n = 60000 it is
                    // 60002, written as EA 62.
                    bytes += char((n + 2) >> 8);
                    bytes += char((n + 2) & 0xFF);
                    // The generator's output for a fixed seed is set by the C++ standard, so the
                    // covers come out the same on each run. Filler bytes that look like markers do
                    // no harm inside a segment of known length.
                    for (size_t i = 0; i < n; ++i)
                        bytes += char(rng());
                }
                if (small.size() > 2)
                    bytes += small.substr(2);
                attest::writeFile(dir + "/cover" + std::to_string(kb) + ".jpg", bytes);
            }
            return true;
        });
        // Reached only when both tools exist, so a failed ffmpeg command is reported here and does
        // not pass for a missing installation in the skips that follow.
        if (g_dir.empty())
            ADD_FAILURE() << "ffmpeg could not make the fixtures";
    }
};

// Runs during static initialisation, so the environment is registered before RUN_ALL_TESTS starts.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new FixtureEnvironment);

// Gives each test a temporary folder of its own, where it works on copies of the fixtures, and
// wraps the outside programs that judge the result. The readers are independent of the library, so
// an error made alike in its writing and reading still shows.
class AudioTagFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (g_dir.empty())
            GTEST_SKIP() << "ffmpeg is not installed";
        m_dir = attest::makeTempDir();
    }
    void TearDown() override { attest::removeTree(m_dir); }
    std::string copy(const std::string& name)
    {
        // The path depends only on the name, so a second call with the same name in one test
        // starts over on the same file and the earlier copy is gone.
        std::string to = m_dir + "/" + name;
        EXPECT_TRUE(attest::copyFile(fixture(name), to));
        return to;
    }
    // Hashes the decoded audio streams only, so tags and cover pictures do not affect it, while
    // lost, doubled or damaged audio does. If ffmpeg fails the text may be empty, and two empty
    // results would compare equal, which is why tests first check that the hash is not empty.
    static std::string audioMd5(const std::string& path)
    {
        return attest::run({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:a", "-f", "md5", "-"}).out;
    }
    static std::map<std::string, std::string> formatTags(const std::string& path, const char* section = "format_tags")
    {
        // The flat writer with "_" as separator prints one line per entry, such as
        // format_tags_title="Abc", which the loop below turns into title and Abc.
        attest::Run r = attest::run({"ffprobe", "-v", "error", "-show_entries", section, "-of", "flat=s=_", path});
        std::map<std::string, std::string> tags;
        size_t pos = 0;
        while (pos < r.out.size()) {
            size_t nl = r.out.find('\n', pos);
            std::string line = r.out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            pos = nl == std::string::npos ? r.out.size() : nl + 1;
            size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::string key = line.substr(0, eq);
            // Keeps what follows the last underscore. Without one, npos + 1 wraps to 0 and the
            // whole key stays.
            key = key.substr(key.rfind('_') + 1);
            // Containers differ in the case of their tag names, so lower case lets the tests use
            // one spelling. The cast is needed because tolower is undefined for negative char
            // values.
            for (char& c : key)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(eq + 1);
            // Removes only the enclosing quotes. Escapes that ffprobe puts inside a value are left
            // as they are.
            if (value.size() >= 2 && value.front() == '"')
                value = value.substr(1, value.size() - 2);
            tags[key] = value;
        }
        return tags;
    }
    static attest::Run tool(std::vector<std::string> args)
    {
        args.insert(args.begin(), attest::toolPath());
        return attest::run(args);
    }
    static attest::Run py(const std::string& script, const std::vector<std::string>& args)
    {
        // With -c, Python puts "-c" itself in sys.argv[0], so the scripts find the first of args
        // in sys.argv[1].
        std::vector<std::string> a = {attest::python(), "-c", script};
        a.insert(a.end(), args.begin(), args.end());
        return attest::run(a);
    }
    std::string m_dir;
};

// The last character is U+1F600: four bytes in UTF-8 and a surrogate pair in UTF-16. A writer that
// counts characters where it needs code units would get its length wrong, as these are 7
// characters but 8 units.
const std::string Emoji = "Title \xF0\x9F\x98\x80";

} // namespace

TEST_F(AudioTagFiles, Mp3AacM4aGetTagsAndCoverWithAudioUnchanged)
{
    for (const std::string name : {"a.mp3", "a.aac", "a.m4a", "fast.m4a"}) {
        SCOPED_TRACE(name);
        std::string path = copy(name);
        // Taken before the first write, as the reference for the check after both the tags and the
        // cover are in.
        std::string md5 = audioMd5(path);
        ASSERT_FALSE(md5.empty());
        ASSERT_EQ(tool({"set", path, "title=" + Emoji, "artist=Ann", "album=Alb", "track=3/12", "genre=Rock"}).code, 0);
        ASSERT_EQ(tool({"cover", path, fixture("cover.jpg")}).code, 0);
        // The map is not const because operator[] is used on it: a missing tag reads as an empty
        // string and fails its comparison.
        auto tags = formatTags(path);
        EXPECT_EQ(tags["title"], Emoji);
        EXPECT_EQ(tags["artist"], "Ann");
        EXPECT_EQ(tags["album"], "Alb");
        EXPECT_EQ(tags["track"], "3/12");
        EXPECT_EQ(tags["genre"], "Rock");
        EXPECT_EQ(audioMd5(path), md5);
        // The cover is checked byte for byte where each format keeps it: the covr atom for .m4a,
        // and an ID3 picture frame of type 3, the front cover, for .mp3 and for raw .aac.
        attest::Run r = py(R"(
import sys, mutagen
from mutagen.mp4 import MP4
path, cover = sys.argv[1], open(sys.argv[2], 'rb').read()
if path.endswith('.m4a'):
    c = MP4(path)['covr'][0]
    ok = bytes(c) == cover and c.imageformat == c.FORMAT_JPEG
else:
    from mutagen.id3 import ID3
    p = ID3(path).getall('APIC')[0]
    ok = p.type == 3 and p.data == cover and p.mime == 'image/jpeg'
print('ok' if ok else 'bad')
)",
                           {path, fixture("cover.jpg")});
        EXPECT_EQ(r.out, "ok\n") << r.err;
        // Decodes the file to nowhere, cover included. At this log level ffmpeg prints only
        // errors, so an empty stderr means that it read the file without complaint.
        EXPECT_TRUE(attest::run({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "null", "-"}).err.empty());
    }
}

TEST_F(AudioTagFiles, FaststartM4aShiftsEveryChunkOffset)
{
    // Descends only into the boxes that lead to stco and prints its entries, one line per track.
    // These are absolute file positions, so they must change whenever data in front of the audio
    // grows.
    const char* offsets = R"(
import sys, struct
d = open(sys.argv[1], 'rb').read()
def walk(s, e, path):
    while s + 8 <= e:
        size, t = struct.unpack('>I4s', d[s:s+8])
        if size < 8: break
        if t in (b'moov', b'trak', b'mdia', b'minf', b'stbl'): walk(s + 8, s + size, path)
        if t == b'stco':
            n = struct.unpack('>I', d[s+12:s+16])[0]
            print(' '.join(str(x) for x in struct.unpack('>%dI' % n, d[s+16:s+16+4*n])))
        s += size
walk(0, len(d), '')
)";
    std::string path = copy("fast.m4a");
    std::string before = py(offsets, {path}).out;
    long long size = attest::fileSize(path);
    ASSERT_EQ(tool({"set", path, "title=" + std::string(3000, 'x')}).code, 0);
    long long growth = attest::fileSize(path) - size;
    // Makes sure the file really grew and the title did not just fill free space, in which case
    // the offsets would have no reason to move. The margin below 3000 allows for a little space
    // being reused.
    ASSERT_GT(growth, 2900);
    std::string after = py(offsets, {path}).out;
    std::istringstream b(before), a(after);
    long long x, y;
    int n = 0;
    while (b >> x && a >> y) {
        // With faststart the moov box lies before the audio, so all the growth is in front of each
        // chunk: if the file grew by 3020 bytes, an offset of 5000 must become 8020.
        EXPECT_EQ(y, x + growth);
        ++n;
    }
    // Without this the test would pass when the script printed nothing, because the loop would not
    // run at all.
    EXPECT_GT(n, 0);
    EXPECT_EQ(attest::run({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "null", "-"}).err, "");
}

TEST_F(AudioTagFiles, Mp3WithThreeTagsClearsToBareAudioAndRewritesV24Date)
{
    std::string path = copy("a.mp3");
    // Strip ffmpeg's own tag first so the bare audio size is known.
    ASSERT_EQ(py("import sys\nfrom mutagen.id3 import ID3\nID3(sys.argv[1]).delete()", {path}).code, 0);
    long long bare = attest::fileSize(path);
    // Writes an APEv2 tag, then an ID3v2.4 tag with its date in TDRC. The argument v1=2 makes
    // mutagen create an ID3v1 tag as well, which gives the file three tags.
    attest::Run made = py(R"(
import sys
from mutagen.id3 import ID3, TIT2, TDRC
from mutagen.apev2 import APEv2
p = sys.argv[1]
a = APEv2(); a['Title'] = 'ape'; a.save(p)
t = ID3(); t.add(TIT2(encoding=3, text='v24')); t.add(TDRC(encoding=3, text='2021')); t.save(p, v2_version=4, v1=2)
)",
                          {path});
    ASSERT_EQ(made.code, 0) << made.err;
    AudioTagFile f;
    ASSERT_EQ(f.Open(attest::wide(path).c_str()), 0);
    bool year = false;
    // The block is compared as well as the id, since a year from another tag must not count: the
    // test is about the 2.4 date being read from the ID3v2 block.
    for (int i = 0; i < f.ItemCount(); ++i)
        if (f.GetItem(i).id == AudioTagItem_Year && f.GetItem(i).block == AudioTagSlot_Id3v2)
            year = std::wstring(static_cast<const wchar_t*>(f.GetItem(i).data)) == L"2021";
    EXPECT_TRUE(year);
    // Touch the ID3v2 block so it is written back as 2.3.
    std::wstring t = L"v23";
    // The size is in bytes and leaves out the terminator. With the 4-byte wchar_t of this
    // platform, the three letters of v23 give 12.
    ASSERT_EQ(f.SetItemsById(AudioTagItem_Title, AudioTagItem{-1, 0, 0, int(t.size() * 4), t.c_str()}), 0);
    ASSERT_EQ(f.Save(), 0);
    f.Close();
    // translate=False stops mutagen from turning 2.3 frames into their 2.4 equivalents on load.
    // Otherwise TYER would be replaced by TDRC and the lookup would fail.
    attest::Run r = py("import sys\nfrom mutagen.id3 import ID3\nt=ID3(sys.argv[1], translate=False)\nprint(t.version[1], t['TYER'].text[0])",
                       {path});
    EXPECT_EQ(r.out, "3 2021\n") << r.err;

    ASSERT_EQ(tool({"clear", path}).code, 0);
    r = py(R"(
import sys
from mutagen.id3 import ID3, ID3NoHeaderError
from mutagen.apev2 import APEv2, APENoHeaderError
p = sys.argv[1]
found = []
try: ID3(p); found.append('id3')
except ID3NoHeaderError: pass
try: APEv2(p); found.append('ape')
except APENoHeaderError: pass
if open(p, 'rb').read()[-128:][:3] == b'TAG': found.append('v1')
print(found)
)",
           {path});
    EXPECT_EQ(r.out, "[]\n") << r.err;
    // Equal size shows that clearing leaves no padding or remains of the three tags behind.
    EXPECT_EQ(attest::fileSize(path), bare);
}

TEST_F(AudioTagFiles, Mp3ApeCoverInFrontOfId3v1)
{
    std::string path = copy("a.mp3");
    ASSERT_EQ(py("import sys\nfrom mutagen.id3 import ID3\nID3(sys.argv[1]).delete()", {path}).code, 0);
    // An ID3v1 tag is exactly 128 bytes at the end of the file: 3 for "TAG", 3 for the title and
    // 122 zeros.
    std::string v1 = "TAG" + std::string("old", 3) + std::string(122, '\0');
    std::string bytes = attest::readFile(path) + v1;
    attest::writeFile(path, bytes);
    AudioTagFile f;
    ASSERT_EQ(f.Open(attest::wide(path).c_str()), 0);
    std::wstring title = L"ape title";
    std::string cover = attest::readFile(fixture("cover.jpg"));
    ASSERT_EQ(f.AddItem(AudioTagItem{AudioTagSlot_Ape, 0, 0, int(title.size() * 4), title.c_str()}), 0);
    ASSERT_EQ(f.AddItem(AudioTagItem{AudioTagSlot_Ape, 9, 1, int(cover.size()), cover.data()}), 0);
    ASSERT_EQ(f.Save(), 0);
    f.Close();
    // An APE cover value is a file name, a zero byte and then the image, so the expected value is
    // built from those parts, with the name spelled as the library writes it.
    attest::Run r = py(R"(
import sys
from mutagen.apev2 import APEv2
a = APEv2(sys.argv[1]); c = a['Cover Art (front)'].value
print(a['Title'], c == b'conver.jpg\x00' + open(sys.argv[2], 'rb').read())
)",
                       {path, fixture("cover.jpg")});
    EXPECT_EQ(r.out, "ape title True\n") << r.err;
    std::string out = attest::readFile(path);
    // The last 128 bytes must be the old ID3v1 tag unchanged, because readers look for it only at
    // the very end. The APE tag therefore has to go in front of it.
    EXPECT_EQ(out.substr(out.size() - 128), v1);
}

TEST_F(AudioTagFiles, FlacKeepsPaddingAndGetsOnePictureBlock)
{
    if (!attest::have("metaflac") || !attest::have("flac"))
        GTEST_SKIP() << "flac tools missing";
    std::string path = copy("a.flac");
    // Adds a padding block of known size, far too small for the 200 kB cover that follows. The
    // later search for "length: 8192" shows that it came through both writes whole.
    ASSERT_EQ(attest::run({"metaflac", "--add-padding=8192", path}).code, 0);
    ASSERT_EQ(tool({"set", path, "title=" + Emoji}).code, 0);
    ASSERT_EQ(tool({"cover", path, fixture("cover200.jpg")}).code, 0);
    std::string list = attest::run({"metaflac", "--list", path}).out;
    auto count = [&](const std::string& s) {
        int n = 0;
        for (size_t p = list.find(s); p != std::string::npos; p = list.find(s, p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("(VORBIS_COMMENT)"), 1);
    EXPECT_EQ(count("(PICTURE)"), 1);
    EXPECT_EQ(count("type: 3 (Cover (front))"), 1);
    EXPECT_GE(count("(PADDING)"), 1);
    EXPECT_NE(list.find("length: 8192"), std::string::npos);
    // Decoders find the start of the audio by the last-block flag, so exactly one metadata block
    // may carry it after the blocks are rearranged.
    EXPECT_EQ(count("is last: true"), 1);
    EXPECT_NE(list.find("TITLE=" + Emoji), std::string::npos);
    EXPECT_EQ(attest::run({"flac", "-t", "-s", path}).code, 0);
}

TEST_F(AudioTagFiles, OggCoverKeepsPagesAudioAndGranules)
{
    std::string path = copy("a.ogg");
    // Collects the 64-bit granule position at byte 6 of each page. Only positive values are kept,
    // which drops header pages and pages where no packet ends, so the list stays comparable when
    // the comment header takes up more pages.
    const char* granules = R"(
import sys, struct
d = open(sys.argv[1], 'rb').read(); i = 0; out = []
while True:
    i = d.find(b'OggS', i)
    if i < 0: break
    g, = struct.unpack('<q', d[i+6:i+14]); out.append(g); i += 4
print([x for x in out if x > 0])
)";
    std::string md5 = audioMd5(path), before = py(granules, {path}).out;
    ASSERT_EQ(tool({"set", path, "title=" + Emoji}).code, 0);
    // As base64 the cover takes about 273 kB, while an Ogg page holds at most 65025 bytes. The
    // comment header must spread over at least five pages, and the pages after it need new
    // sequence numbers.
    ASSERT_EQ(tool({"cover", path, fixture("cover200.jpg")}).code, 0);
    if (attest::have("ogginfo")) {
        attest::Run info = attest::run({"ogginfo", path});
        EXPECT_EQ(info.code, 0);
        // A gap in the page numbering is looked for by its text, in addition to the exit code and
        // the general error and warning words.
        EXPECT_EQ(info.out.find("sequence number"), std::string::npos);
        EXPECT_EQ(info.out.find("ERROR"), std::string::npos);
        EXPECT_EQ(info.out.find("WARNING"), std::string::npos);
    }
    EXPECT_EQ(audioMd5(path), md5);
    EXPECT_EQ(py(granules, {path}).out, before);
    attest::Run r = py(R"(
import sys, base64
from mutagen.oggvorbis import OggVorbis
from mutagen.flac import Picture
o = OggVorbis(sys.argv[1]); p = Picture(base64.b64decode(o['metadata_block_picture'][0]))
print(o['title'][0], p.type, p.data == open(sys.argv[2], 'rb').read())
)",
                       {path, fixture("cover200.jpg")});
    EXPECT_EQ(r.out, Emoji + " 3 True\n") << r.err;
    // Shrinking back to a short tag keeps the stream valid too.
    ASSERT_EQ(tool({"clear", path}).code, 0);
    EXPECT_EQ(audioMd5(path), md5);
    EXPECT_EQ(attest::run({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "null", "-"}).err, "");
}

TEST_F(AudioTagFiles, WavGetsInfoChunk)
{
    std::string path = copy("a.wav");
    ASSERT_EQ(tool({"set", path, "title=abcd"}).code, 0);
    // Walks the chunks, stepping over the pad byte after odd sizes, and reports the first entry of
    // the INFO list. It also checks that the RIFF size covers the whole file apart from its 8-byte
    // header.
    attest::Run r = py(R"(
import sys, struct
d = open(sys.argv[1], 'rb').read()
riff = struct.unpack('<I', d[4:8])[0]
i = 12; found = None
while i + 8 <= len(d):
    cid, size = struct.unpack('<4sI', d[i:i+8])
    if cid == b'LIST' and d[i+8:i+12] == b'INFO':
        sub, ssize = struct.unpack('<4sI', d[i+12:i+20]); found = (sub.decode(), ssize)
    i += 8 + size + (size & 1)
print(found, riff == len(d) - 8)
)",
                       {path});
    // The four letters and their zero byte make 5, and the expected size of 6 includes the byte
    // that makes it even.
    EXPECT_EQ(r.out, "('INAM', 6) True\n") << r.err;
    EXPECT_EQ(formatTags(path)["title"], "abcd");
}

TEST_F(AudioTagFiles, WmaPlacesCoversByTheirSize)
{
    // The picture value is longer than the image by 29 bytes: 5 for type and size, 20 for the MIME
    // type in UTF-16, and 2 for each of two terminators, the description being empty. The script
    // also compares the file size stored in the header with the real one.
    const char* check = R"(
import sys, struct
from mutagen.asf import ASF
p = sys.argv[1]; cover = open(sys.argv[2], 'rb').read()
a = ASF(p)
pics = [v for v in a.tags.get('WM/Picture', [])]
data = pics[0].value if pics else b''
# WM/Picture value: type, size, MIME and description in UTF-16, then the image.
ok = data.endswith(cover) and len(data) == len(cover) + 5 + 2 * len('image/jpeg') + 2 + 2
d = open(p, 'rb').read()
fp = d.find(bytes.fromhex('A1DCAB8C47A9CF118EE400C00C205365'))
size = struct.unpack('<Q', d[fp+40:fp+48])[0]
lib = d.find(bytes.fromhex('941C23449894D149A1411D134E457054')) >= 0
print(ok, size == len(d), lib)
)";
    // The two sizes lie on either side of 65535, the most a 16-bit length can hold. Only the 100
    // kB cover is expected to bring in the object that the script reports as lib.
    for (auto kb : {100, 20}) {
        SCOPED_TRACE(kb);
        std::string path = copy("a.wma");
        ASSERT_EQ(tool({"set", path, "title=" + Emoji, "album=Alb"}).code, 0);
        std::string cover = fixture("cover" + std::to_string(kb) + ".jpg");
        ASSERT_EQ(tool({"cover", path, cover}).code, 0);
        auto tags = formatTags(path);
        EXPECT_EQ(tags["title"], Emoji);
        EXPECT_EQ(tags["album"], "Alb");
        attest::Run r = py(check, {path, cover});
        EXPECT_EQ(r.out, kb == 100 ? "True True True\n" : "True True False\n") << r.err;
        EXPECT_EQ(attest::run({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:a", "-f", "null", "-"}).err, "");
        // Only the small cover is also expected to be seen by ffprobe as an attached picture,
        // which it lists as a video stream with that flag set.
        if (kb == 20) {
            attest::Run s = attest::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type:stream_disposition=attached_pic",
                                         "-of", "csv=p=0", path});
            EXPECT_NE(s.out.find("video,1"), std::string::npos) << s.out;
        }
    }
    // A 40 000 character title is cut to what the 16-bit length holds.
    std::string path = copy("a.wma");
    ASSERT_EQ(tool({"set", path, "title=" + std::string(40000, 't')}).code, 0);
    AudioTagFile f;
    ASSERT_EQ(f.Open(attest::wide(path).c_str()), 0);
    // 32766 UTF-16 units and a terminator take 65534 bytes, and one unit more would need 65536,
    // past the 16-bit limit. The item size counts 4 bytes for each character.
    EXPECT_EQ(f.GetItem(0).size, 32766 * 4);
}

// A cover that does not fit the tag moves the audio: killed at any moment, the file is
// the old one or the new one, never audio cut or doubled.
TEST_F(AudioTagFiles, Mp3CoverKilledHalfWayLeavesOldOrNewFile)
{
    // A large MP3: the fixture's frames repeated behind its own tag.
    const std::string small = attest::readFile(fixture("a.mp3"));
    ASSERT_GT(small.size(), 10u);
    ASSERT_EQ(small.compare(0, 3, "ID3"), 0);
    // The ID3v2 size has 7 useful bits in each of its four bytes and leaves out the 10-byte
    // header. Bytes 00 00 02 01 mean 2 * 128 + 1 = 257, so the audio would start at 267.
    const size_t tagEnd = 10 + ((size_t(small[6] & 0x7F) << 21) | (size_t(small[7] & 0x7F) << 14) |
                                (size_t(small[8] & 0x7F) << 7) | size_t(small[9] & 0x7F));
    std::string big = small.substr(0, tagEnd);
    // Repeats only the part behind the tag, so the file keeps a single tag at its start. The size
    // makes the write last long enough to be interrupted at different points.
    while (big.size() < 16u << 20)
        big += small.substr(tagEnd);
    const std::string original = m_dir + "/original.mp3", path = m_dir + "/big.mp3";
    ASSERT_TRUE(attest::writeFile(original, big));

    // The new file, written whole, and how long that takes.
    ASSERT_TRUE(attest::copyFile(original, path));
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(tool({"cover", path, fixture("cover200.jpg")}).code, 0);
    // Includes starting the process, as do the delays below, so the two can be compared.
    const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::string updated = attest::readFile(path);
    // If the cover changed nothing, old and new would be the same and the check after each kill
    // would prove little.
    ASSERT_NE(updated, big);
    EXPECT_EQ(audioMd5(path), audioMd5(original));

    // These strings must outlive the loop body's argv, which points into their buffers.
    const std::string toolPath = attest::toolPath(), cover = fixture("cover200.jpg");
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(attest::copyFile(original, path));
        char* argv[] = {const_cast<char*>(toolPath.c_str()), const_cast<char*>("cover"), const_cast<char*>(path.c_str()),
                        const_cast<char*>(cover.c_str()), nullptr};
        pid_t pid = -1;
        // Spawned directly because the test needs the process id while the tool is still running.
        ASSERT_EQ(posix_spawn(&pid, toolPath.c_str(), nullptr, nullptr, argv, environ), 0);
        // Spread over the time a whole write takes.
        std::this_thread::sleep_for(std::chrono::duration<double>(full * (i + 0.5) / 10));
        ::kill(pid, SIGKILL);
        // The child must be gone before the file is read, or it might still be writing. Waiting
        // also reaps it. Until then its id cannot be reused, so the kill is harmless even if the
        // tool had already finished.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Compares the whole content, since a file of the right size could still hold a mixture of
        // old and new data.
        const std::string now = attest::readFile(path);
        EXPECT_TRUE(now == big || now == updated) << "size " << now.size() << " (old " << big.size() << ", new "
                                                  << updated.size() << ")";
    }
}

TEST_F(AudioTagFiles, WavWithZeroOrShortRiffSizeGetsInfoAfterTheChunks)
{
    for (int riffSize : {0, 100}) {
        SCOPED_TRACE(riffSize);
        std::string path = copy("a.wav");
        std::string bytes = attest::readFile(path);
        // Overwrites the little-endian RIFF size at bytes 4 to 7: 100 becomes 64 00 00 00. The
        // chunks themselves stay intact, so the audio can still be decoded.
        for (int i = 0; i < 4; ++i)
            bytes[size_t(4 + i)] = char((riffSize >> (8 * i)) & 0xFF);
        ASSERT_TRUE(attest::writeFile(path, bytes));
        const std::string md5 = audioMd5(path);
        ASSERT_FALSE(md5.empty());
        ASSERT_EQ(tool({"set", path, "title=x"}).code, 0);
        EXPECT_EQ(formatTags(path)["title"], "x");
        EXPECT_EQ(audioMd5(path), md5);
        bytes = attest::readFile(path);
        ASSERT_GT(bytes.size(), 12u);
        EXPECT_EQ(bytes.substr(8, 4), "WAVE");
        // Goes through unsigned char because a plain char above 0x7F could be negative and would
        // fill the upper bits with ones.
        const auto u = [&](size_t i) { return uint32_t(static_cast<unsigned char>(bytes[i])); };
        // Writing the tag must also replace the wrong size with the true one, which is the file
        // length less the 8 bytes of the RIFF header.
        EXPECT_EQ(u(4) | (u(5) << 8) | (u(6) << 16) | (u(7) << 24), uint32_t(bytes.size() - 8));
    }
}

TEST_F(AudioTagFiles, TextWithoutUnicodeEncodingReadsAsLatin1OrUtf8)
{
    // ID3v2.3 frames in ISO-8859-1 (encoding byte 0), as mutagen writes them.
    std::string mp3 = copy("a.mp3");
    attest::Run w = py(R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB
t = ID3()
t.add(TIT2(encoding=0, text='Résumé')); t.add(TPE1(encoding=0, text='Björk')); t.add(TALB(encoding=0, text='Café'))
t.save(sys.argv[1], v2_version=3)
)",
                       {mp3});
    ASSERT_EQ(w.code, 0) << w.err;
    attest::Run d = tool({"dump", mp3});
    EXPECT_NE(d.out.find("id3v2 title=Résumé\n"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("id3v2 artist=Björk\n"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("id3v2 album=Café\n"), std::string::npos) << d.out;
    // Setting another field makes the tool rewrite the tag, so the three texts it was not asked to
    // change must survive the conversion too.
    ASSERT_EQ(tool({"set", mp3, "genre=Pop"}).code, 0);
    attest::Run r = py(R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
print('|'.join(t[k].text[0] for k in ('TIT2', 'TPE1', 'TALB', 'TCON')))
)",
                       {mp3});
    EXPECT_EQ(r.out, "Résumé|Björk|Café|Pop\n") << r.err;

    // ID3v1 has no encoding field: a lone 0xE9 is ISO-8859-1.
    std::string v1 = copy("a.mp3");
    // The title field is 30 bytes, here 4 letters and 26 zeros, so tag holds 33 bytes. The next
    // line adds 94 zeros and the final genre byte to reach 128.
    std::string tag = "TAG" + std::string("Caf\xE9", 4) + std::string(26, '\0');
    tag += std::string(128 - tag.size() - 1, '\0') + "\xFF";
    ASSERT_TRUE(attest::writeFile(v1, attest::readFile(v1) + tag));
    EXPECT_NE(tool({"dump", v1}).out.find("id3v1 title=Café\n"), std::string::npos);

    // RIFF INFO: ffmpeg writes UTF-8, and so do we for any text.
    std::string wav = m_dir + "/utf8.wav";
    ASSERT_EQ(attest::run({"ffmpeg", "-v", "error", "-nostdin", "-i", fixture("a.wav"), "-c", "copy", "-metadata",
                           "title=Tïtle 🎵", wav})
                  .code,
              0);
    EXPECT_NE(tool({"dump", wav}).out.find("riff title=Tïtle 🎵\n"), std::string::npos);
    std::string plain = copy("a.wav");
    ASSERT_EQ(tool({"set", plain, "title=Ärger 🎵", "artist=Zoë"}).code, 0);
    auto tags = formatTags(plain);
    EXPECT_EQ(tags["title"], "Ärger 🎵");
    EXPECT_EQ(tags["artist"], "Zoë");
    d = tool({"dump", plain});
    // Both lines are searched for as one string, so the dump must list the title directly before
    // the artist.
    EXPECT_NE(d.out.find("riff title=Ärger 🎵\nriff artist=Zoë\n"), std::string::npos) << d.out;
}

TEST_F(AudioTagFiles, FragmentedMp4KeepsItsFragmentsAndUntrustedBoxesRefuseTheWrite)
{
    std::string path = copy("frag.mp4");
    // The specifier 0:V leaves out attached pictures, so adding the cover does not change the
    // hash. Error text is joined to the result, which makes a new decoding complaint count as a
    // difference.
    const auto decoded = [](const std::string& p) {
        attest::Run r = attest::run(
            {"ffmpeg", "-v", "error", "-nostdin", "-i", p, "-map", "0:V", "-map", "0:a", "-f", "md5", "-"});
        return r.err + r.out;
    };
    const std::string md5 = decoded(path);
    ASSERT_NE(md5.find("MD5="), std::string::npos) << md5;
    // The steps act on the same file in turn: a long title makes moov grow, the cover makes it
    // grow again, and clearing shrinks it. The fragments must stay decodable after each.
    const std::vector<std::vector<std::string>> steps = {
        {"set", path, "title=" + std::string(3000, 'x')}, {"cover", path, fixture("cover.jpg")}, {"clear", path}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step[0]);
        ASSERT_EQ(tool(step).code, 0);
        EXPECT_EQ(decoded(path), md5);
        EXPECT_EQ(attest::run({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "null", "-"}).err, "");
    }

    // A track box of size 0 inside moov: nothing can be shifted safely.
    std::string bad = copy("a.m4a");
    std::string bytes = attest::readFile(bad);
    // Finds the type of the first track box. The box size is the four bytes before it, which are
    // set to zero.
    size_t trak = bytes.find("trak");
    ASSERT_NE(trak, std::string::npos);
    bytes.replace(trak - 4, 4, std::string(4, '\0'));
    ASSERT_TRUE(attest::writeFile(bad, bytes));
    EXPECT_NE(tool({"set", bad, "title=x"}).code, 0);
    EXPECT_NE(tool({"cover", bad, fixture("cover.jpg")}).code, 0);
    // A non-zero exit code is not enough: a refused write must leave the file exactly as it was.
    EXPECT_EQ(attest::readFile(bad), bytes);
}

TEST_F(AudioTagFiles, ToolRefusesPicturesItCannotWriteOrRead)
{
    std::string wav = copy("a.wav");
    const std::string before = attest::readFile(wav);
    attest::Run r = tool({"cover", wav, fixture("cover.jpg")});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("Error:"), std::string::npos);
    EXPECT_EQ(attest::readFile(wav), before);
    std::string mp3 = copy("a.mp3");
    // Covers two ways of failing: a path that exists but is a folder, and a path that does not
    // exist.
    for (const std::string& picture : std::vector<std::string>{m_dir, m_dir + "/missing.jpg"}) {
        SCOPED_TRACE(picture);
        r = tool({"cover", mp3, picture});
        EXPECT_EQ(r.code, 1); // a message, not an abort
        EXPECT_NE(r.err.find("Error:"), std::string::npos);
    }
}
