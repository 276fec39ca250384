// Files tagged by other programs (mutagen, ffmpeg): a write keeps every field it was not
// asked to change, a failed or killed write leaves the file as it was, and reading needs
// no write access.
#include "AudioTagFile.h"
#include "KXMadeFiles.h"
#include "TestTools.h"
#include "ZvMediaCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Tag writes record their copies under the user's state folder: for this program a
// throw-away home, never the real one.
class ThrowAwayHome : public ::testing::Environment
{
public:
    // Runs once, before the first test. The variables go into this process's own environment, so
    // what it starts with that environment inherits them, such as the writes KilledWrites spawns
    // with environ.
    void SetUp() override
    {
        // The folder must exist before the two setenv calls below, because both values are built
        // from its path.
        m_dir = attest::makeTempDir();
        // The old value is saved before it is overwritten. A variable that was not set gets no
        // entry in m_saved, which is how TearDown knows to leave it unset.
        for (const char* v : {"HOME", "XDG_STATE_HOME"})
            if (const char* old = std::getenv(v))
                m_saved.emplace_back(v, old);
        ::setenv("HOME", m_dir.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (m_dir + "/.local/state").c_str(), 1);
    }
    // Both variables are cleared first and then those with a saved value are set again. If HOME
    // was set and XDG_STATE_HOME was not, HOME gets its old value back and XDG_STATE_HOME ends up
    // absent, not empty.
    void TearDown() override
    {
        ::unsetenv("HOME");
        ::unsetenv("XDG_STATE_HOME");
        for (const auto& v : m_saved)
            ::setenv(v.first.c_str(), v.second.c_str(), 1);
        // The folder goes last, when the environment no longer points into it.
        attest::removeTree(m_dir);
    }

private:
    std::string m_dir;
    // Name and former value of the variables that were set before SetUp; it stays empty if neither
    // was.
    std::vector<std::pair<std::string, std::string>> m_saved;
};
::testing::Environment* const g_throwAwayHome = ::testing::AddGlobalTestEnvironment(new ThrowAwayHome);

// Fixtures written by mutagen and ffmpeg only. The cover is a real small JPEG padded to
// 9 MiB with comment segments of random bytes.
const char* const MakeFixtures = R"(
import os, sys, struct, random, base64, subprocess, shutil
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TXXX, POPM, UFID, TBPM, TSSE, COMM, APIC
from mutagen.apev2 import APEv2
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
d = sys.argv[1]
def ff(*a): subprocess.run(['ffmpeg', '-v', 'error', '-y', '-nostdin'] + list(a), check=True)
ff('-f', 'lavfi', '-i', 'testsrc=s=64x64', '-frames:v', '1', d + '/small.jpg')
small = open(d + '/small.jpg', 'rb').read()
rng = random.Random(5)
cover = bytearray(b'\xff\xd8')
while len(cover) < 9 * 1024 * 1024:
    n = 65000
    cover += b'\xff\xfe' + struct.pack('>H', n + 2) + rng.getrandbits(8 * n).to_bytes(n, 'little')
cover = bytes(cover) + small[2:]
open(d + '/cover.jpg', 'wb').write(cover)

def ss(n): return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
def unss(b): return (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]
def unsync(b): return b.replace(b'\xff', b'\xff\x00')

def id3(path, version):
    t = ID3()
    t.add(TIT2(encoding=3, text='Tïtle'))
    t.add(TPE1(encoding=3, text=['Ann', 'Bob']))
    t.add(TALB(encoding=1, text='Album'))
    t.add(TXXX(encoding=3, desc='REPLAYGAIN_TRACK_GAIN', text='-6.50 dB'))
    t.add(TXXX(encoding=3, desc='MusicBrainz Album Id', text='1b2c-3d'))
    t.add(POPM(email='rater@example.org', rating=196, count=7))
    t.add(UFID(owner='http://musicbrainz.org', data=b'f00d-beef'))
    t.add(TBPM(encoding=0, text='128'))
    t.add(TSSE(encoding=0, text='LAME 3.100'))
    t.add(COMM(encoding=3, lang='eng', desc='iTunNORM', text=' 0000031C 00000000'))
    t.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='cövèr', data=cover))
    t.save(path, v2_version=version, padding=lambda info: 0)
    raw = open(path, 'rb').read()
    size = unss(raw[6:10]); body = raw[10:10 + size]; rest = raw[10 + size:]
    if version == 3:
        # The whole tag unsynchronised, as the header flag says.
        body = unsync(body); flags = 0x80
    else:
        # Each frame unsynchronised by its own flag.
        out = b''; i = 0
        while i + 10 <= len(body) and body[i] != 0:
            fid, fs, fl = body[i:i+4], unss(body[i+4:i+8]), body[i+8:i+10]
            data = unsync(body[i+10:i+10+fs])
            out += fid + ss(len(data)) + bytes([fl[0], fl[1] | 0x02]) + data
            i += 10 + fs
        body = out; flags = 0
    open(path, 'wb').write(b'ID3' + bytes([version, 0, flags]) + ss(len(body)) + body + rest)

ff('-f', 'lavfi', '-i', 'sine=d=1', '-map_metadata', '-1', d + '/v23.mp3'); id3(d + '/v23.mp3', 3)
ff('-f', 'lavfi', '-i', 'sine=d=1', '-map_metadata', '-1', d + '/v24.mp3'); id3(d + '/v24.mp3', 4)

ff('-f', 'lavfi', '-i', 'sine=d=1', '-c:a', 'aac', '-movflags', '+faststart', d + '/keep.m4a')
m = MP4(d + '/keep.m4a')
m['\xa9nam'] = ['Tïtle']; m['\xa9ART'] = ['Ann']; m['tmpo'] = [128]; m['cpil'] = True
m['----:com.apple.iTunes:MusicBrainz Track Id'] = [MP4FreeForm(b'abc-123')]
m['----:com.apple.iTunes:replaygain_track_gain'] = [MP4FreeForm(b'-6.50 dB')]
m['covr'] = [MP4Cover(cover, MP4Cover.FORMAT_JPEG)]
m.save()

pic = Picture(); pic.type = 3; pic.mime = 'image/jpeg'; pic.desc = 'front'; pic.data = cover
ff('-f', 'lavfi', '-i', 'sine=d=1', d + '/keep.flac')
f = FLAC(d + '/keep.flac')
f['TITLE'] = 'Tïtle'; f['ARTIST'] = ['Ann', 'Bob']; f['REPLAYGAIN_TRACK_GAIN'] = '-6.50 dB'
f['MUSICBRAINZ_TRACKID'] = 'abc-123'; f['MOOD'] = 'calm'
f.add_picture(pic); f.save()
ff('-f', 'lavfi', '-i', 'sine=d=1', '-c:a', 'libvorbis', d + '/keep.ogg')
o = OggVorbis(d + '/keep.ogg')
o['TITLE'] = 'Tïtle'; o['ARTIST'] = ['Ann', 'Bob']; o['REPLAYGAIN_TRACK_GAIN'] = '-6.50 dB'; o['MOOD'] = 'calm'
o['METADATA_BLOCK_PICTURE'] = [base64.b64encode(pic.write()).decode()]
o.save()

ff('-f', 'lavfi', '-i', 'sine=d=1', '-metadata', 'title=Tïtle', '-metadata', 'artist=Ann', '-metadata', 'IENG=Eve',
   d + '/keep.wav')

from mutagen.asf import ASF, ASFDWordAttribute, ASFByteArrayAttribute
ff('-f', 'lavfi', '-i', 'sine=d=1', '-c:a', 'wmav2', d + '/keep.wma')
w = ASF(d + '/keep.wma')
w['Title'] = 'Tïtle'; w['WM/AlbumTitle'] = 'Album'; w['MusicBrainz/Track Id'] = 'abc-123'
w['WM/BeatsPerMinute'] = [ASFDWordAttribute(128)]; w['WM/Blob'] = [ASFByteArrayAttribute(bytes(range(256)) * 300)]
w.save()

# Larger files for failed and killed writes: audio of 40 s, and of about 16 MiB.
ff('-f', 'lavfi', '-i', 'sine=d=40', '-c:a', 'aac', '-b:a', '128k', '-movflags', '+faststart', d + '/full.m4a')
ff('-f', 'lavfi', '-i', 'sine=d=40', '-b:a', '128k', d + '/full.mp3')
ff('-f', 'lavfi', '-i', 'anoisesrc=d=85:r=48000', '-ac', '2', '-c:a', 'alac', '-movflags', '+faststart', d + '/big.m4a')
m = MP4(d + '/big.m4a'); m['\xa9nam'] = ['Old']; m.save()
ff('-f', 'lavfi', '-i', 'anoisesrc=d=60:r=44100', '-ac', '2', '-b:a', '320k', '-write_xing', '0',
   '-id3v2_version', '0', d + '/part.mp3')
part = open(d + '/part.mp3', 'rb').read()
open(d + '/big.mp3', 'wb').write(part * (16 * 1024 * 1024 // len(part) + 1))
os.remove(d + '/part.mp3')
a = APEv2(); a['Title'] = 'Old'; a['Artist'] = 'Ann'; a.save(d + '/big.mp3')
t = ID3(); t.add(TIT2(encoding=3, text='Old')); t.save(d + '/big.mp3', v2_version=3, v1=2)
)";

// Every field mutagen reads, one line each, in file order; the comment apart. Pictures
// by their SHA-256.
const char* const State = R"(
import sys, hashlib, base64, mutagen
from mutagen.id3 import ID3, TextFrame, COMM, USLT, APIC
from mutagen.mp4 import MP4
from mutagen.flac import Picture
p = sys.argv[1]; out = []; comment = []
sha = lambda b: hashlib.sha256(b).hexdigest()
if p.endswith('.mp3'):
    for f in ID3(p).values():
        k = f.HashKey
        if isinstance(f, COMM) and f.desc == '': comment += list(f.text)
        elif isinstance(f, APIC): out.append('%s %s %d %s' % (k, f.mime, f.type, sha(f.data)))
        elif isinstance(f, (TextFrame, COMM)): out.append('%s %r' % (k, list(f.text)))
        else: out.append(repr(f))
elif p.endswith('.m4a'):
    for k, v in MP4(p).tags.items():
        if k == '\xa9cmt': comment += v
        elif k == 'covr': out.append('covr ' + ' '.join('%d %s' % (c.imageformat, sha(bytes(c))) for c in v))
        else: out.append('%s %r' % (k, v))
elif p.endswith('.wav'):
    import struct
    d = open(p, 'rb').read(); i = 12
    while i + 8 <= len(d):
        cid, size = struct.unpack('<4sI', d[i:i+8])
        if cid == b'LIST' and d[i+8:i+12] == b'INFO':
            j = i + 12
            while j + 8 <= i + 8 + size:
                sub, n = struct.unpack('<4sI', d[j:j+8]); text = d[j+8:j+8+n].rstrip(b'\0').decode()
                if sub == b'ICMT': comment.append(text)
                else: out.append('%s=%s' % (sub.decode(), text))
                j += 8 + n + (n & 1)
        i += 8 + size + (size & 1)
elif p.endswith('.wma'):
    from mutagen.asf import ASF
    for k, v in sorted(ASF(p).tags.items()):
        if k == 'Description': comment += [str(x) for x in v]
        elif k == 'WM/Blob': out.append('%s %s' % (k, sha(v[0].value)))
        else: out.append('%s %r' % (k, v))
else:
    f = mutagen.File(p)
    for k, v in f.tags:
        if k.lower() == 'comment': comment.append(v)
        elif k.lower() == 'metadata_block_picture':
            pic = Picture(base64.b64decode(v)); out.append('picture %d %s %s' % (pic.type, pic.desc, sha(pic.data)))
        else: out.append('%s=%s' % (k, v))
    for pic in getattr(f, 'pictures', []): out.append('picture %d %s %s' % (pic.type, pic.desc, sha(pic.data)))
print('\n'.join(out))
print('comment %r' % comment)
)";

// The folder with the finished fixtures. Each SetUp fills it from fixtures(), and copy() and the
// tests take their originals from it. The tests change copies and leave this folder as it is,
// since its files serve all of them.
std::string g_keepDir;

// Gives the folder of fixtures, or an empty string if they could not be made, which SetUp turns
// into a skip.
std::string fixtures()
{
    // A static local runs its initialiser once, so the slow encoding is asked for at most once per
    // process. A failure is kept as well: the later tests see the same empty string and skip
    // without a new attempt.
    static const std::string dir = [] {
        if (!attest::have("ffmpeg"))
            return std::string();
        return zvtest::cachedFolder("audiotag keep fixtures 5", [](const std::string& d) {
            attest::Run r = attest::run({attest::python(), "-c", MakeFixtures, d});
            if (r.code != 0)
                std::fprintf(stderr, "%s\n", r.err.c_str());
            // The script runs ffmpeg with check=True, so a single failed encode raises an
            // exception and ends Python with a non-zero code. The set then counts as not made,
            // even if some of its files were already written.
            return r.code == 0;
        });
    }();
    return dir;
}

// Gives each test a temporary folder of its own and helpers that judge a write from outside:
// mutagen lists the tags, ffmpeg hashes the decoded sound and sha256sum the raw bytes. The usual
// order is copy(), then state() and audioMd5() before the write, then tool(), then the same two
// again to compare.
class AudioTagKeep : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from SetUp and GoogleTest then leaves out the test body, so a body can
    // rely on mutagen, g_keepDir and m_dir being there.
    void SetUp() override
    {
        if (attest::run({attest::python(), "-c", "import mutagen"}).code != 0)
            GTEST_SKIP() << "mutagen is not installed";
        g_keepDir = fixtures();
        if (g_keepDir.empty())
            GTEST_SKIP() << "ffmpeg could not make the fixtures";
        m_dir = attest::makeTempDir();
    }
    void TearDown() override { attest::removeTree(m_dir); }
    // Copies a fixture under its own name into dir, or into m_dir if none is given. The name
    // matters because the State script picks its reader by the extension. A failed copy is
    // reported but does not stop the test, and the path is returned all the same.
    std::string copy(const std::string& name, const std::string& dir = std::string())
    {
        std::string to = (dir.empty() ? m_dir : dir) + "/" + name;
        EXPECT_TRUE(attest::copyFile(g_keepDir + "/" + name, to));
        return to;
    }
    // Decodes the sound and hashes the samples, so the result stays the same when tags grow,
    // shrink or move the audio within the file. The map 0:a leaves out a cover, which ffmpeg shows
    // as a video stream. If nothing can be decoded the text may be empty, and two empty texts
    // would compare equal, so some callers check for that first.
    static std::string audioMd5(const std::string& path)
    {
        return attest::run({"ffmpeg", "-v", "quiet", "-nostdin", "-i", path, "-map", "0:a", "-f", "md5", "-"}).out;
    }
    // Returns one line per field and, last of all, the line with the comment, which withComment()
    // relies on. Fields stand in the order mutagen gives them (sorted by name for WMA), so
    // comparing two states also notices a changed order.
    static std::string state(const std::string& path)
    {
        attest::Run r = attest::run({attest::python(), "-c", State, path});
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    // sha256sum prints 64 hex digits and then the file name; the cut drops the name, so files at
    // different paths can be compared.
    static std::string sha256(const std::string& path)
    {
        return attest::run({"sha256sum", path}).out.substr(0, 64);
    }
    // Runs the command-line program under test. The arguments are taken by value, so putting the
    // program's path in front does not touch the caller's list.
    static attest::Run tool(std::vector<std::string> args)
    {
        args.insert(args.begin(), attest::toolPath());
        return attest::run(args);
    }
    // The names in a folder, but for "." and "..".
    static std::vector<std::string> names(const std::string& dir)
    {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    out.push_back(e->d_name);
            ::closedir(d);
        }
        // readdir gives names in no set order; sorted, they can be compared with a literal list,
        // which must then be written in sorted order too.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string m_dir;
};

// Replaces the first occurrence and no more. Text that is not found leaves the string unchanged
// without any error, so a caller that depends on the replacement has to check for it.
std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    const size_t at = s.find(from);
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// Builds the state expected after a comment write. The State script prints the comment last, so
// everything from the last "comment " on is exchanged: "cpil True\ncomment []\n" with x becomes
// "cpil True\ncomment ['x']\n". The comment must not need escaping, as Python would print it
// differently.
std::string withComment(std::string s, const std::string& comment)
{
    const size_t at = s.rfind("comment ");
    return at == std::string::npos ? s : s.substr(0, at) + "comment ['" + comment + "']\n";
}

} // namespace

// Writes a comment twice into each kind of file and expects the rest of the state and the sound to
// stay equal. The first write goes through the program with the large cover loaded, the second
// through the library with a limit that keeps the cover out of memory.
TEST_F(AudioTagKeep, CommentWriteKeepsEveryOtherFieldCoverAndAudio)
{
    // Each file comes with pieces of text that its state must contain before the write.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"v23.mp3", {"TXXX:REPLAYGAIN_TRACK_GAIN ['-6.50 dB']", "POPM(email='rater@example.org', rating=196, count=7)",
                     "UFID(owner='http://musicbrainz.org'", "TBPM ['128']", "TSSE ['LAME 3.100']", "COMM:iTunNORM:eng",
                     "APIC:cövèr image/jpeg 3"}},
        {"v24.mp3", {"TXXX:MusicBrainz Album Id ['1b2c-3d']", "POPM(email='rater@example.org'", "TSSE ['LAME 3.100']",
                     "APIC:cövèr image/jpeg 3"}},
        {"keep.m4a", {"----:com.apple.iTunes:MusicBrainz Track Id", "tmpo [128]", "cpil True", "covr 13"}},
        {"keep.flac", {"MUSICBRAINZ_TRACKID=abc-123", "MOOD=calm", "ARTIST=Bob", "picture 3 front"}},
        {"keep.ogg", {"REPLAYGAIN_TRACK_GAIN=-6.50 dB", "MOOD=calm", "picture 3 front"}},
        {"keep.wav", {"IENG=Eve", "ISFT=Lavf", "INAM=Tïtle"}},
        {"keep.wma", {"MusicBrainz/Track Id", "WM/BeatsPerMinute [ASFDWordAttribute(128)]", "WM/Blob", "WM/EncodingSettings"}},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        const std::string path = copy(name);
        const std::string before = state(path), md5 = audioMd5(path);
        ASSERT_FALSE(md5.empty());
        // Without this check a field that mutagen does not show would be missing from both states,
        // and the comparison after the write would pass without having tested it.
        for (const std::string& e : expected)
            ASSERT_NE(before.find(e), std::string::npos) << e << " missing from the fixture:\n" << before;
        // 2.3 holds one value a text frame: the 2.4 tag's two artists become one, as 2.3 writes them.
        const std::string kept = name == "v24.mp3" ? replaced(before, "TPE1 ['Ann', 'Bob']", "TPE1 ['Ann/Bob']") : before;
        ASSERT_EQ(tool({"set", path, "comment=x"}).code, 0);
        // The whole state is compared, so a field lost, added, altered or moved fails here even if
        // it is not in the list of expected pieces.
        EXPECT_EQ(state(path), withComment(kept, "x"));
        EXPECT_EQ(audioMd5(path), md5);
        // The WAV and WMA fixtures have no cover. In the others it is at least 9 * 1024 * 1024 =
        // 9437184 bytes, and 146 segments of 65004 bytes bring it to about 9.49 million, so the
        // size in the dump starts with 9.
        if (name != "keep.wav" && name != "keep.wma") {
            EXPECT_NE(tool({"dump", path}).out.find("cover=<9"), std::string::npos) << "the large cover is read";
        }

        // A value larger than the library loads stays in the file as it was.
        AudioTagSetLoadLimit(1 << 20);
        {
            // The inner block destroys f before the limit is changed back and before other
            // programs read the file.
            AudioTagFile f;
            ASSERT_EQ(f.Open(attest::wide(path).c_str()), 0);
            // The limit of 1 << 20 is 1048576 bytes and the cover is over nine times that, so the
            // cover must not appear among the items. The state check after the save then shows
            // that it is still in the file.
            for (int i = 0; i < f.ItemCount(); ++i)
                EXPECT_NE(f.GetItem(i).id, AudioTagItem_CoverArt);
            const std::wstring y = L"y";
            ASSERT_EQ(f.SetValue(AudioTagItem{-1, AudioTagItem_Comment, 0, 4, y.c_str()}), 0);
            EXPECT_EQ(f.Save(), 0);
        }
        AudioTagSetLoadLimit(0);
        // The second write starts from the result of the first, so the expected state is again the
        // kept fields, now with y in place of x.
        EXPECT_EQ(state(path), withComment(kept, "y"));
        EXPECT_EQ(audioMd5(path), md5);
    }
}

// Puts the cover of over 9 MiB into four kinds of file and has it confirmed twice: the program's
// own dump must give its exact size and type, and mutagen must read back the same bytes.
TEST_F(AudioTagKeep, LargeCoverIsWrittenAndReadBack)
{
    const std::string sum = sha256(g_keepDir + "/cover.jpg");
    // A failed sha256sum would give an empty string, and searching for an empty string succeeds in
    // any text, so the check on the picture further down would prove nothing.
    ASSERT_EQ(sum.size(), 64u);
    for (const std::string& name : std::vector<std::string>{"full.mp3", "full.m4a", "a.flac", "a.ogg"}) {
        SCOPED_TRACE(name);
        std::string path = m_dir + "/" + name;
        // rfind with position 0 can match at the very start and nowhere else, so this asks whether
        // the name begins with "full". Those files are copied from the fixtures; the FLAC and Ogg
        // files are encoded on the spot.
        if (name.rfind("full", 0) == 0) {
            path = copy(name);
        } else {
            ASSERT_EQ(attest::run({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=d=1", path}).code, 0);
        }
        const std::string md5 = audioMd5(path);
        attest::Run r = tool({"cover", path, g_keepDir + "/cover.jpg"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(tool({"dump", path}).out.find("cover=<" + std::to_string(attest::fileSize(g_keepDir + "/cover.jpg")) +
                                                " bytes image/jpeg>"),
                  std::string::npos);
        // The State script prints the SHA-256 of the picture data for all four formats, so finding
        // the sum of cover.jpg means the picture is equal byte for byte.
        EXPECT_NE(state(path).find(sum), std::string::npos) << "mutagen reads the same picture";
        EXPECT_EQ(audioMd5(path), md5);
    }
}

// Unsynchronisation puts a 00 after each FF byte. The 2.3 fixture has it over the whole tag and
// the 2.4 fixture frame by frame; both must be read as plain text, and a new title must leave the
// other frames as they were.
TEST_F(AudioTagKeep, UnsynchronisedTagsAreReadAndEdited)
{
    for (const std::string& name : std::vector<std::string>{"v23.mp3", "v24.mp3"}) {
        SCOPED_TRACE(name);
        const std::string path = copy(name);
        const std::string raw = attest::readFile(path);
        // Guards the access to raw[5] below in case the copy is empty or cut short.
        ASSERT_GT(raw.size(), 20u);
        // Byte 5 of an ID3v2 header holds the flags, and 0x80 is the one for the whole tag. The
        // 2.4 fixture has 0 there and marks its frames instead, so it is not checked. The mask
        // also works where char is signed: -128 & 0x80 is 0x80.
        if (name == "v23.mp3") {
            ASSERT_EQ(raw[5] & 0x80, 0x80) << "the fixture's tag is unsynchronised";
        }
        attest::Run d = tool({"dump", path});
        EXPECT_NE(d.out.find("id3v2 title=Tïtle\n"), std::string::npos) << d.out;
        // The album is stored as UTF-16 with a byte order mark, FF FE, which the fixture turned
        // into FF 00 FE. The text comes out right only if the reader takes the added 00 away
        // again.
        EXPECT_NE(d.out.find("id3v2 album=Album\n"), std::string::npos) << d.out;
        std::string expected = state(path);
        const size_t at = expected.find("TIT2 ['Tïtle']");
        // replaced() would pass over a missing title in silence, so the title is looked up and
        // replaced by hand, and its absence stops the test.
        ASSERT_NE(at, std::string::npos) << expected;
        expected.replace(at, std::strlen("TIT2 ['Tïtle']"), "TIT2 ['Néw']");
        // A state that does not show the two artists apart passes through unchanged, so one line
        // serves both fixtures.
        expected = replaced(expected, "TPE1 ['Ann', 'Bob']", "TPE1 ['Ann/Bob']"); // one value in 2.3
        ASSERT_EQ(tool({"set", path, "title=Néw"}).code, 0);
        EXPECT_EQ(state(path), expected);
    }
}

// A full disk fails the write before anything of the original changed.
TEST_F(AudioTagKeep, FullDiskLeavesTheFileUnchanged)
{
    // A small file system of its own allows the disk to be filled to the byte without touching the
    // space of the machine.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string mnt = m_dir + "/mnt";
    ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=3m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Unmounts on each way out of the test, including the early return of a failed ASSERT, and so
    // before TearDown removes m_dir with the mount point in it. MNT_DETACH lets the unmount
    // succeed even if something still has a file open there.
    struct Unmount
    {
        std::string p;
        ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{mnt};
    for (const std::string& name : std::vector<std::string>{"full.m4a", "full.mp3"}) {
        // From no space at all up to 204800 bytes, so the write can run out at different stages.
        // For the MP3 even the largest amount is far below a whole second copy: 40 s at 128 kbit/s
        // is about 640000 bytes.
        for (long long free : {0LL, 8LL << 10, 64LL << 10, 128LL << 10, 200LL << 10}) {
            SCOPED_TRACE(name + " with " + std::to_string(free) + " bytes free");
            // Clears the filler and the copy of the previous round, so that the free space is
            // measured afresh. names() has read the folder to its end before the first file is
            // deleted.
            for (const std::string& n : names(mnt))
                ::unlink((mnt + "/" + n).c_str());
            const std::string path = copy(name, mnt);
            const std::string sum = sha256(path);
            struct statvfs vs;
            ASSERT_EQ(::statvfs(mnt.c_str(), &vs), 0);
            // f_bavail counts blocks of f_frsize bytes, so the product is the free space in bytes.
            const long long avail = (long long)vs.f_bavail * (long long)vs.f_frsize;
            // Were avail smaller, the difference below would be negative and turn into a huge
            // size_t for the filler.
            ASSERT_GT(avail, free);
            // The filler takes up all but the wanted amount: with 2400000 bytes available and 8192
            // to stay free it is 2391808 bytes long.
            ASSERT_TRUE(attest::writeFile(mnt + "/filler", std::string(size_t(avail - free), 'f')));
            attest::Run r = tool({"set", path, "title=" + std::string(3000, 't'), "comment=c"});
            EXPECT_NE(r.code, 0);
            EXPECT_NE(r.err.find("Error:"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("no space left"), std::string::npos) << r.err;
            EXPECT_EQ(sha256(path), sum);
            // The filler sorts before both names, as "fi" comes before "fu", so this is the order
            // names() returns.
            EXPECT_EQ(names(mnt), (std::vector<std::string>{"filler", name})) << "no temporary copy is left";
        }
        // With room, the same write goes through.
        ::unlink((mnt + "/filler").c_str());
        // The copy from the last round is still there, proven unchanged by its hash, so it can be
        // used for the write that has room.
        const std::string path = mnt + "/" + name;
        EXPECT_EQ(tool({"set", path, "title=" + std::string(3000, 't'), "comment=c"}).code, 0);
        EXPECT_EQ(names(mnt), (std::vector<std::string>{name}));
    }
}

// Killed at any moment, a write leaves the old file or the new one, and a copy beside it
// only as one the program knows for its own; the three tags of an MP3 always agree.
TEST_F(AudioTagKeep, KilledWritesLeaveOldOrNewFile)
{
    // The MP3 carries an ID3v2, an APE and an ID3v1 tag, so a write has several places to change;
    // the M4A stands for a file with a single set of tags.
    for (const std::string& name : std::vector<std::string>{"big.mp3", "big.m4a"}) {
        SCOPED_TRACE(name);
        const std::string path = copy(name);
        const std::string old = attest::readFile(path), md5 = audioMd5(path);
        ASSERT_FALSE(md5.empty());
        const std::vector<std::string> args = {attest::toolPath(), "set", path, "title=New", "comment=Written"};

        // One undisturbed write is timed first. It gives the span over which the kills are spread
        // and the exact bytes of the finished file.
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(attest::run(args).code, 0);
        const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const std::string updated = attest::readFile(path);
        // If the write changed nothing, old and new would be the same and the comparison after
        // each kill could not tell them apart.
        ASSERT_NE(updated, old);
        EXPECT_EQ(audioMd5(path), md5);
        attest::Run d = tool({"dump", path});
        if (name == "big.mp3") {
            for (const char* tag : {"id3v2", "ape", "id3v1"})
                EXPECT_NE(d.out.find(std::string(tag) + " title=New\n"), std::string::npos) << d.out;
            // A single tag left with the old title would show here as "=Old".
            EXPECT_EQ(d.out.find("=Old"), std::string::npos) << d.out;
        }

        // The kills fall at 5, 15 and so on up to 95 percent of the measured time. If a whole
        // write takes 0.2 s, the first comes after 0.01 s and the last after 0.19 s.
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            // A round before may have finished its write, so each one starts from the old content
            // again.
            ASSERT_TRUE(attest::writeFile(path, old));
            // posix_spawn wants an array of char pointers closed by a null pointer. They point
            // into the strings of args, which must therefore stay unchanged until the call is
            // done. It is used here instead of attest::run because the test needs the process id
            // for the kill.
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            pid_t pid = -1;
            ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
            // Spread over the time a whole write takes; any moment is a fair test.
            std::this_thread::sleep_for(std::chrono::duration<double>(full * (i + 0.5) / 10));
            ::kill(pid, SIGKILL);
            // Waiting makes sure that the process is gone before the file is read. The status is
            // not looked at, since a write may have finished before the signal. Until it has been
            // waited for, the process id is not given to another one, so the kill cannot hit a
            // stranger.
            int status = 0;
            ::waitpid(pid, &status, 0);
            const std::string now = attest::readFile(path);
            // A mixture of both, or a file cut short, equals neither of them and fails; the three
            // sizes in the message help to tell which it was.
            EXPECT_TRUE(now == old || now == updated)
                << "size " << now.size() << " (old " << old.size() << ", new " << updated.size() << ")";
            // What a killed write leaves beside the file is its own copy, recorded as made
            // before a byte went into it: the program's next start removes it.
            timespec later;
            ::clock_gettime(CLOCK_REALTIME, &later);
            // The time is taken after the process has ended, so it lies behind the copy which that
            // process made.
            kxmade::sweep(later);
            for (const std::string& n : names(m_dir)) {
                if (n == name)
                    continue;
                // For big.mp3 a leftover must begin with ".zvtag-big.mp3.", so it can be matched
                // to its original by name.
                EXPECT_EQ(n.rfind(".zvtag-" + name + ".", 0), 0u) << n;
                struct stat st;
                // An empty leftover is accepted: the process can die after creating the copy and
                // before recording it. It is deleted below so that the next round does not find
                // it.
                EXPECT_TRUE(::stat((m_dir + "/" + n).c_str(), &st) == 0 && st.st_size == 0)
                    << n << " was left with data and no record";
                ::unlink((m_dir + "/" + n).c_str());
            }
        }
        ::unlink(path.c_str());
    }
}

// A copy named as in KilledWritesLeaveOldOrNewFile, with ".zvtag-" in front and a dot behind,
// would need more than the 255 bytes Linux commonly allows for a name. The write must cope with
// that and leave just the file behind.
TEST_F(AudioTagKeep, FileNameOfFullLengthStillTakesAWrite)
{
    std::string name;
    // The length grows in steps of two bytes and stops at 246; with ".m4a" it is 250 bytes, which
    // is still a valid name.
    while (name.size() < 245)
        name += "\xC3\xA9"; // two bytes a character
    name += ".m4a";
    const std::string path = m_dir + "/" + name;
    ASSERT_TRUE(attest::copyFile(g_keepDir + "/full.m4a", path));
    ASSERT_EQ(tool({"set", path, "title=" + std::string(3000, 't')}).code, 0);
    EXPECT_NE(tool({"dump", path}).out.find("mp4 title=ttt"), std::string::npos);
    EXPECT_EQ(names(m_dir), (std::vector<std::string>{name}));
}

// The first half checks the messages for three unusable paths as the current user. The second runs
// the program as nobody, because root may read and write files whatever their mode says.
TEST_F(AudioTagKeep, ReadingNeedsNoWriteAccessAndErrorsSayWhy)
{
    const std::string mp3 = copy("full.mp3");
    ASSERT_EQ(tool({"set", mp3, "title=Readable"}).code, 0);
    // The extension is that of an MP3 but the content is plain text, so the name alone must not be
    // enough for a file to be accepted.
    const std::string text = m_dir + "/notes.mp3";
    ASSERT_TRUE(attest::writeFile(text, "just some words, no audio at all\n"));
    const std::vector<std::pair<std::string, std::string>> errors = {
        {m_dir + "/missing.mp3", "no such file"},
        {m_dir, "not a file"},
        {text, "not a recognised audio file"},
    };
    for (const auto& [path, words] : errors) {
        SCOPED_TRACE(path);
        attest::Run r = tool({"dump", path});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("Error: " + words), std::string::npos) << r.err;
    }

    // The checks above have already run at this point; a skip does not hide a failure they
    // reported.
    if (::geteuid() != 0 || !attest::have("runuser"))
        GTEST_SKIP() << "running as another user needs root and runuser";
    // A folder the other user can reach, the tool in it, the file read-only.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    // The build folder may be closed to the other user, so the program is copied to a place he can
    // reach.
    const std::string toolCopy = m_dir + "/audiotag";
    ASSERT_TRUE(attest::copyFile(attest::toolPath(), toolCopy));
    // Sets the mode outright, so it does not matter whether the copy kept the right to execute.
    ASSERT_EQ(::chmod(toolCopy.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(mp3.c_str(), 0444), 0);
    // The folders above m_dir can still bar the way. This probe separates that case, which says
    // nothing about the program, from a failed read.
    if (attest::run({"runuser", "-u", "nobody", "--", "test", "-r", mp3}).code != 0)
        GTEST_SKIP() << "the temporary folder is out of the other user's reach";
    // Puts runuser and the copied program in front of the arguments. The folder belongs to root
    // with mode 0755, so nobody can enter it but cannot create a file in it.
    const auto asNobody = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"runuser", "-u", "nobody", "--", toolCopy});
        return attest::run(args);
    };
    attest::Run r = asNobody({"dump", mp3});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("id3v2 title=Readable\n"), std::string::npos) << r.out;

    const std::string sum = sha256(mp3);
    r = asNobody({"set", mp3, "title=x"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not permitted"), std::string::npos) << r.err;
    EXPECT_EQ(sha256(mp3), sum);
    // The list holds the copied program and the two test files and nothing more, so the refused
    // write left no copy behind.
    EXPECT_EQ(names(m_dir), (std::vector<std::string>{"audiotag", "full.mp3", "notes.mp3"}));

    // With no permission bits left, reading must fail as well, and with the reason rather than as
    // an unknown format.
    ASSERT_EQ(::chmod(mp3.c_str(), 0), 0);
    r = asNobody({"dump", mp3});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Error: not permitted"), std::string::npos) << r.err;
}

namespace {

// mutagen's frames of an MP3 or AIFF file as "HashKey=text", sorted.
const char* const Frames = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1])
text = lambda v: [v.text] if isinstance(v.text, str) else v.text
print('\n'.join(sorted('%s=%s' % (k, '/'.join(map(str, text(v) if hasattr(v, 'text') else []))) for k, v in f.tags.items())))
)";

std::string framesOf(const std::string& path)
{
    attest::Run r = attest::run({attest::python(), "-c", Frames, path});
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

} // namespace

// A comment or lyrics frame in another language, or with a description, is a field of its
// own: a write of the comment or the lyrics changes the first one (the comment ffprobe
// shows), which keeps its language, and leaves the others. mutagen writes the frames of
// one kind sorted by language.
TEST_F(AudioTagKeep, CommentAndLyricsOfOtherLanguagesAreFieldsOfTheirOwn)
{
    // Saving a fresh ID3 object replaces the whole tag of the copy, so the frames of the v24.mp3
    // fixture are gone and the expected text can list all that is left.
    const char* const make = R"(
import sys
from mutagen.id3 import ID3, COMM, USLT
path, version, langs = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(',')
t = ID3()
for lang in langs:
    t.add(COMM(encoding=3, lang=lang, desc='', text='c ' + lang))
    t.add(USLT(encoding=1, lang=lang, desc='', text='l ' + lang))
t.add(COMM(encoding=3, lang='eng', desc='note', text='described'))
t.save(path, v2_version=version)
)";
    // One tag to build, the arguments for the write and the complete list of frames expected
    // afterwards.
    struct Case
    {
        int version;
        std::string languages;
        std::vector<std::string> args;
        std::string expected;
    };
    const std::string others = "COMM:note:eng=described\n";
    // The first case changes the German frames, which stand first in the file. In the second an
    // empty value removes the English comment, and the Japanese one stays as it is. The keys
    // without a description sort ahead of "COMM:note:eng" because a colon comes before letters.
    const std::vector<Case> cases = {
        {4, "deu,eng,jpn", {"comment=New", "lyrics=Neu"},
         "COMM::deu=New\nCOMM::eng=c eng\nCOMM::jpn=c jpn\n" + others +
             "USLT::deu=Neu\nUSLT::eng=l eng\nUSLT::jpn=l jpn\n"},
        {3, "eng,jpn", {"comment="}, "COMM::jpn=c jpn\n" + others + "USLT::eng=l eng\nUSLT::jpn=l jpn\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languages + " " + c.args.front());
        const std::string path = copy("v24.mp3");
        ASSERT_EQ(attest::run({attest::python(), "-c", make, path, std::to_string(c.version), c.languages}).code, 0);
        std::vector<std::string> args = {"set", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const attest::Run r = tool(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(framesOf(path), c.expected);
        // Where the first comment was removed, ffprobe would have no new text to show, so it is
        // asked in the first case alone.
        if (c.args.front() == "comment=New") {
            EXPECT_EQ(attest::run({"ffprobe", "-v", "error", "-show_entries", "format_tags=comment", "-of",
                                   "default=nw=1:nk=1", path}).out, "New\n");
        }
    }
}

// A WAV written to a pipe states no sizes (0xFFFFFFFF): a tag write gives the data chunk
// its real size as well as the RIFF header, so readers stop where the sound does.
TEST_F(AudioTagKeep, StreamedWavGetsBothSizesOnATagWrite)
{
    const std::string path = m_dir + "/streamed.wav";
    // The output goes through ffmpeg's pipe protocol, which cannot seek back to fill in the sizes,
    // even though the shell directs it into a file. The path is passed as $0, so the shell does
    // not interpret it as part of the command.
    const attest::Run made = attest::run({"sh", "-c", "ffmpeg -v error -nostdin -f lavfi -i sine=d=1 -f wav - > \"$0\"", path});
    ASSERT_EQ(made.code, 0) << made.err;
    // Reads four bytes with the lowest first: 88 58 01 00 in hex gives 0x00015888 = 88200. The
    // step through uint8_t is needed because a signed char of 0x80 or more would otherwise fill
    // the upper bits with ones.
    auto le32 = [](const std::string& d, size_t at) {
        return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
            uint32_t(uint8_t(d[at + 3])) << 24;
    };
    const std::string before = attest::readFile(path);
    ASSERT_EQ(le32(before, 4), 0xFFFFFFFFu) << "the fixture is not streamed";
    const std::string md5 = audioMd5(path);
    ASSERT_EQ(tool({"set", path, "title=T"}).code, 0);
    const std::string after = attest::readFile(path);
    // The size in a RIFF header does not count the eight bytes of "RIFF" and the size field
    // itself.
    EXPECT_EQ(le32(after, 4), after.size() - 8);
    // The search starts behind the first twelve bytes, which are "RIFF", the size and "WAVE".
    const size_t data = after.find("data", 12);
    ASSERT_NE(data, std::string::npos);
    // This holds only when the data chunk is the last one, so the test also requires that no tag
    // follows the sound. With "data" at 100 in a file of 88308 bytes the stated size must be
    // 88200.
    EXPECT_EQ(le32(after, data + 4), after.size() - data - 8);
    EXPECT_EQ(audioMd5(path), md5);
    EXPECT_NE(tool({"dump", path}).out.find("title=T"), std::string::npos);
}

// An AIFF file keeps its tags in an ID3 chunk: a write changes the fields named and keeps
// every other frame; a file without one gets one.
TEST_F(AudioTagKeep, AiffTagsAreTheIdThreeChunk)
{
    const std::string tagged = m_dir + "/tagged.aiff", plain = m_dir + "/plain.aif";
    // Covers both extensions, .aiff and .aif, with one second of sound each.
    for (const std::string& p : {tagged, plain})
        ASSERT_EQ(attest::run({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=d=1", p}).code, 0);
    const char* const make = R"(
import sys
from mutagen.aiff import AIFF
from mutagen.id3 import TIT2, TPE1, POPM, COMM
a = AIFF(sys.argv[1]); a.add_tags()
a.tags.add(TIT2(encoding=3, text='Old')); a.tags.add(TPE1(encoding=3, text='Ann'))
a.tags.add(POPM(email='r@example.org', rating=50, count=1)); a.tags.add(COMM(encoding=3, lang='deu', desc='', text='k'))
a.save()
)";
    ASSERT_EQ(attest::run({attest::python(), "-c", make, tagged}).code, 0);
    const std::string md5 = audioMd5(tagged);
    ASSERT_EQ(tool({"set", tagged, "title=New"}).code, 0);
    // The rating frame has no text to print, so this line shows that the frame and its address
    // survived; the title is the one value that changes.
    EXPECT_EQ(framesOf(tagged), "COMM::deu=k\nPOPM:r@example.org=\nTIT2=New\nTPE1=Ann\n");
    EXPECT_EQ(audioMd5(tagged), md5);
    EXPECT_NE(tool({"dump", tagged}).out.find("container: aiff"), std::string::npos);

    ASSERT_EQ(tool({"set", plain, "artist=Bo"}).code, 0);
    EXPECT_EQ(framesOf(plain), "TPE1=Bo\n");
    // Decodes the whole file and throws the result away. At log level error, an empty stderr means
    // ffmpeg found nothing wrong with the structure after the chunk was added.
    EXPECT_EQ(attest::run({"ffmpeg", "-v", "error", "-nostdin", "-i", plain, "-f", "null", "-"}).err, "");
}

// An ID3v2.2 tag (three-letter frames) is written back as 2.3 frame for frame: frames without
// a field of the library (TXX, UFI, POP, an iTunes TCP) keep their place and values, and the
// picture keeps its description and type with its image format as a MIME type.
TEST_F(AudioTagKeep, VersionTwoTwoTagKeepsEveryFrame)
{
    // Builds the tag by hand. A 2.2 frame is a three-letter name, a three-byte size with the
    // highest byte first, and the body, without flags. The 64 zero bytes at the end are padding
    // and are counted in the tag's size, which is stored with seven bits to a byte.
    const char* const make = R"(
import sys, subprocess
path, jpg = sys.argv[1], open(sys.argv[2], 'rb').read()
subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i', 'sine=d=1', '-map_metadata', '-1',
                '-id3v2_version', '0', path], check=True)
def f(name, body): return name + len(body).to_bytes(3, 'big') + body
body = (f(b'TT2', b'\x00Old') + f(b'TP1', b'\x01\xff\xfeA\x00n\x00n\x00') + f(b'TXX', b'\x00Custom\x00kept') +
        f(b'COM', b'\x00eng\x00words') + f(b'COM', b'\x00engnote\x00described') + f(b'TYE', b'\x002020') +
        f(b'TDA', b'\x000403') + f(b'UFI', b'http://example.org\x00f00d') + f(b'POP', b'r@example.org\x00\xc4\x03') +
        f(b'TCP', b'\x001') + f(b'PIC', b'\x00JPG\x03\x00' + jpg) + f(b'WXX', b'\x00home\x00http://example.org/'))
ss = lambda n: bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
audio = open(path, 'rb').read()
open(path, 'wb').write(b'ID3\x02\x00\x00' + ss(len(body) + 64) + body + bytes(64) + audio)
)";
    // Every frame as mutagen reads it, the picture by its fields; the text's encoding apart.
    const char* const dump = R"(
import sys, hashlib
from mutagen.id3 import ID3, APIC
t = ID3(sys.argv[1]); out = ['version %d.%d' % t.version[:2]]
for f in t.values():
    if isinstance(f, APIC): out.append('APIC %s %d %r %s' % (f.mime, f.type, f.desc, hashlib.sha256(f.data).hexdigest()))
    else:
        if hasattr(f, 'encoding'): f.encoding = 3
        out.append(repr(f))
print('\n'.join(sorted(out)))
)";
    const std::string path = m_dir + "/v22.mp3";
    ASSERT_EQ(attest::run({attest::python(), "-c", make, path, g_keepDir + "/small.jpg"}).code, 0);
    const std::string md5 = audioMd5(path);
    const attest::Run before = attest::run({attest::python(), "-c", dump, path});
    ASSERT_EQ(before.code, 0) << before.err;
    // Proves that mutagen understood the hand-made tag; otherwise a frame missing from both dumps
    // would go unnoticed.
    ASSERT_NE(before.out.find("TXXX(encoding=<Encoding.UTF8: 3>, desc='Custom', text=['kept'])"), std::string::npos)
        << before.out;
    // Two replacements describe all that may change, the version and the title. The rest of the
    // dump must match the first one exactly, including both comments and the hash of the picture.
    std::string expected = replaced(before.out, "version 2.2", "version 2.3");
    expected = replaced(expected, "text=['Old']", "text=['new']");

    ASSERT_EQ(tool({"set", path, "title=new"}).code, 0);
    const attest::Run after = attest::run({attest::python(), "-c", dump, path});
    EXPECT_EQ(after.out, expected);
    // The fixture's picture frame states the format JPG, type 3 and an empty description; in 2.3
    // these must read as image/jpeg, 3 and ''.
    EXPECT_NE(after.out.find("APIC image/jpeg 3 ''"), std::string::npos) << after.out;
    EXPECT_EQ(audioMd5(path), md5);
    EXPECT_NE(tool({"dump", path}).out.find("id3v2 title=new\n"), std::string::npos);
}
