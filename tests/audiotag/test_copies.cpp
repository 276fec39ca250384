// Files that carry a field twice, or in a form the 2.3 rewrite must change, made by
// ffmpeg and mutagen: after a write no reader shows a stale copy, the ID3v2 tag is a
// true 2.3 tag, and the audio is untouched. Judged by mutagen and ffprobe.
#include "TestTools.h"
#include "ZvMediaCache.h"

#include <gtest/gtest.h>

namespace {

// Shared by the fixture maker and the judges.
const char* const CopiesPrelude = R"(
import sys, os, struct, subprocess, json, zlib
def ff(*a): subprocess.run(['ffmpeg', '-v', 'error', '-y', '-nostdin'] + list(a), check=True)
def ss(n): return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
def frame23(fid, body, flags=0): return fid + struct.pack('>I', len(body)) + bytes([0, flags]) + body
def tag23(frames): return b'ID3\x03\x00\x00' + ss(len(frames)) + frames
def bare_mp3(p): ff('-f', 'lavfi', '-i', 'sine=d=1', '-map_metadata', '-1', '-id3v2_version', '0', p)
)";

// Judges see p (the written copy), orig (the fixture) and dump(p) (the audiotag tool's
// listing as a dict "slot key" -> value).
const char* const JudgePrelude = R"(
p, orig, tool = sys.argv[1], sys.argv[2], sys.argv[3]
def probe(path):
    r = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'format_tags', '-of', 'json', path],
                       capture_output=True, text=True, check=True)
    tags = json.loads(r.stdout).get('format', {}).get('tags', {})
    return {k.lower(): v for k, v in tags.items() if k.lower() != 'encoder'}
def dump(path):
    out = subprocess.run([tool, 'dump', path], capture_output=True, text=True, check=True).stdout
    return dict(l.split('=', 1) for l in out.splitlines() if '=' in l)
def audio(path):
    return subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-i', path, '-map', '0:a', '-f', 'md5', '-'],
                          capture_output=True, text=True).stdout
# Every frame and chapter sub-frame in its 2.3 form: plain sizes that walk the tag,
# text encodings 0 or 1, no 2.4 frame that 2.3 has another form for.
ENCODED = ('COMM', 'USLT', 'SYLT', 'APIC', 'GEOB', 'IPLS', 'WXXX', 'USER', 'OWNE', 'COMR')
def true23(path):
    d = open(path, 'rb').read()
    if d[:3] != b'ID3' or d[3] != 3:
        return ['version %d' % d[3]]
    bad = []
    def walk(b):
        i = 0
        while i + 10 <= len(b) and b[i] != 0:
            fid = b[i:i+4].decode('latin-1'); n = struct.unpack('>I', b[i+4:i+8])[0]; body = b[i+10:i+10+n]
            if i + 10 + n > len(b):
                bad.append(fid + ' overruns'); return
            if fid in ('TDRC', 'TDOR', 'TIPL', 'TMCL'): bad.append(fid)
            if (fid[0] == 'T' or fid in ENCODED) and body and body[0] > 1: bad.append('%s encoding %d' % (fid, body[0]))
            if fid == 'CHAP': walk(body[body.index(0) + 17:])
            if fid == 'CTOC':
                j = body.index(0) + 1; count = body[j + 1]; j += 2
                for _ in range(count): j = body.index(0, j) + 1
                walk(body[j:])
            i += 10 + n
        if any(b[i:]): bad.append('bytes after the frames')
    walk(d[10:10 + ((d[6] << 21) | (d[7] << 14) | (d[8] << 7) | d[9])])
    return bad
)";

// One row is one fixture file, one run of the tool on a copy of it, and a Python judge whose
// output must match exactly.
struct CopyCase
{
    // Picks which of the two tests runs the row.
    bool copies; // a field the file carries twice, or else the 2.3 rewrite and the smaller faults
    const char* file;
    // Null when another row with the same file name makes the fixture, as for the second
    // id3chunk.wav and twotags.mp3 rows. The fixtures are all made before a row runs, so the order
    // of such rows does not matter.
    const char* make; // Python that makes the fixture p
    // Never empty: the first word is the tool's verb and the rest go after the file path, so
    // "set", "title=NEW" runs as audiotag set PATH title=NEW.
    std::vector<std::string> command;
    const char* judge; // Python that prints what readers show after the command
    // Compared as whole text, so spacing, Python's list quoting and the final newline count. Leave
    // out the line about the audio, which runCase adds.
    const char* expected;
};

const std::vector<CopyCase>& copyCases()
{
    // Expected values show what must survive as well as what must change. In descriptions.wma the
    // artist is still listed twice while the title is NEW once and OLD nowhere. In v1.mp3 the
    // artist Zoë fits ISO-8859-1 and appears in the ID3v1 tag, but the Japanese comment does not,
    // so it must be missing there and whole in ID3v2. In the second twotags.mp3 row the artist
    // exists only in the second tag and has to be kept, while the empty album value removes the
    // album of both tags.
    static const std::vector<CopyCase> cases = {
        // ffmpeg writes title and artist to the Content Description and again as attributes.
        {true, "descriptions.wma",
         "ff('-f', 'lavfi', '-i', 'sine=d=1', '-c:a', 'wmav2', '-metadata', 'title=OLD', '-metadata', 'artist=OLDA', p)",
         {"set", "title=NEW"},
         R"(
from mutagen.asf import ASF
t = probe(p); print(t.get('title'), t.get('artist'))
print(sorted(str(v) for k, vs in ASF(p).tags.items() if k.lower() in ('title', 'author') for v in vs))
)",
         "NEW OLDA\n['NEW', 'OLDA', 'OLDA']\n"},
        // An "id3 " chunk beside LIST INFO, as mutagen adds it.
        {true, "id3chunk.wav", R"(
from mutagen.wave import WAVE
from mutagen.id3 import TIT2, TPE1, TALB
ff('-f', 'lavfi', '-i', 'sine=d=1', '-metadata', 'title=OLD', '-metadata', 'artist=OLDA', p)
w = WAVE(p); w.add_tags()
w.tags.add(TIT2(encoding=3, text='OLD')); w.tags.add(TPE1(encoding=3, text='OLDA')); w.tags.add(TALB(encoding=3, text='KEEP'))
w.save()
)",
         {"set", "title=NEW"},
         R"(
from mutagen.wave import WAVE
t = WAVE(p).tags; print(t['TIT2'].text, t['TPE1'].text, t['TALB'].text)
print(sorted(probe(p).items()))
)",
         "['NEW'] ['OLDA'] ['KEEP']\n[('artist', 'OLDA'), ('title', 'NEW')]\n"},
        {true, "id3chunk.wav", nullptr, {"clear"}, R"(
from mutagen.wave import WAVE
print(WAVE(p).tags, probe(p))
)",
         "None {}\n"},
        // A full 2.4 date and frames that 2.4 writes in forms 2.3 lacks.
        {false, "v24frames.mp3", R"(
from mutagen.id3 import ID3, TDRC, SYLT, RVA2, CHAP, CTOC, CTOCFlags, TIT2, TIPL, TMCL, TDOR, TXXX, APIC
bare_mp3(p)
t = ID3()
t.add(TDRC(encoding=3, text='2021-05-06T12:30'))
t.add(SYLT(encoding=3, lang='eng', format=2, type=1, desc='dé', text=[('ünö', 1000), ('dös', 2000)]))
t.add(RVA2(desc='track', channel=1, gain=-3.5, peak=0.9))
t.add(CHAP(element_id='ch0', start_time=0, end_time=1000, sub_frames=[TIT2(encoding=3, text='Kapitel ö' * 20)]))
t.add(CTOC(element_id='toc', flags=CTOCFlags.TOP_LEVEL, child_element_ids=['ch0'], sub_frames=[TIT2(encoding=3, text='Inhält')]))
t.add(TIPL(encoding=3, people=[['producer', 'Pé'], ['mix', 'Mö']]))
t.add(TMCL(encoding=3, people=[['guitar', 'Gü']]))
t.add(TDOR(encoding=3, text='1999-01-02'))
t.add(TXXX(encoding=3, desc='mood', text=['calm', 'dark']))
t.add(APIC(encoding=3, mime='image/png', type=3, desc='fröнт', data=b'\x89PNG\r\n\x1a\n' + bytes(40)))
t.save(p, v2_version=4)
)",
         {"set", "comment=x"},
         R"(
from mutagen.id3 import ID3
print(true23(p))
print(probe(p).get('date'), dump(p).get('id3v2 year'))
t = ID3(p)
print(t['TDRC'].text[0], t['TDOR'].text[0], sorted(t['TIPL'].people), t['RVA2:track'].gain)
print(t.getall('SYLT')[0].desc, t.getall('SYLT')[0].text, t['TXXX:mood'].text, t.getall('APIC')[0].desc)
print(t.getall('CHAP')[0].sub_frames['TIT2'].text[0] == 'Kapitel ö' * 20, t.getall('CTOC')[0].sub_frames['TIT2'].text)
)",
         "[]\n2021-05-06 12:30 2021-05-06T12:30\n2021-05-06 12:30:00 1999 [['guitar', 'Gü'], ['mix', 'Mö'], "
         "['producer', 'Pé']] -3.5\ndé [('ünö', 1000), ('dös', 2000)] ['calm/dark'] fröнт\nTrue ['Inhält']\n"},
        // Values 2.4 lists, which 2.3 joins by "/".
        {false, "values.mp3", R"(
from mutagen.id3 import ID3, TIT2, TPE1
bare_mp3(p)
t = ID3(); t.add(TIT2(encoding=3, text=['A', 'B'])); t.add(TPE1(encoding=1, text=['Ann', 'Bob'])); t.save(p, v2_version=4)
)",
         {"set", "comment=x"},
         R"(
from mutagen.id3 import ID3
d = dump(p); print(d['id3v2 title'], d['id3v2 artist'])
t = probe(p); print(t['title'], t['artist'], ID3(p, translate=False)['TPE1'].text)
)",
         "A/B Ann/Bob\nA/B Ann/Bob ['Ann/Bob']\n"},
        // A 2.3 frame compressed with zlib, and one with a group byte.
        {false, "zlib.mp3", R"(
bare_mp3(p)
album = b'\x01' + 'Zipped Älbum'.encode('utf-16')
frames = frame23(b'TIT2', b'\x00Plain') + frame23(b'TALB', struct.pack('>I', len(album)) + zlib.compress(album), 0x80)
frames += frame23(b'TPE1', b'\x07\x00Grouped', 0x20)
audio = open(p, 'rb').read(); open(p, 'wb').write(tag23(frames) + audio)
)",
         {"set", "title=NEW"},
         R"(
from mutagen.id3 import ID3
d = dump(p); print(d.get('id3v2 album'), d.get('id3v2 artist'))
t = ID3(p); print(t['TIT2'].text, t['TALB'].text)
)",
         "Zipped Älbum Grouped\n['NEW'] ['Zipped Älbum']\n"},
        // A genre reference refined by its own name.
        {false, "genre.mp3", R"(
from mutagen.id3 import ID3, TCON
bare_mp3(p)
t = ID3(); t.add(TCON(encoding=0, text='(17)Rock')); t.save(p, v2_version=3)
)",
         {"set", "title=x"},
         R"(
from mutagen.id3 import ID3
print(dump(p).get('id3v2 genre'), probe(p).get('genre'), ID3(p)['TCON'].genres)
)",
         "Rock Rock ['Rock']\n"},
        // ID3v1 has no encoding field: readers take ISO-8859-1.
        {false, "v1.mp3", R"(
from mutagen.id3 import ID3, TIT2
bare_mp3(p)
t = ID3(); t.add(TIT2(encoding=3, text='T')); t.save(p, v2_version=3, v1=2)
)",
         {"set", "comment=日本語", "artist=Zoë"},
         R"(
from mutagen.id3 import ID3, ParseID3v1
v1 = ParseID3v1(open(p, 'rb').read()[-128:])
print(v1['TPE1'].text, 'COMM' in v1, ID3(p).getall('COMM')[0].text)
)",
         "['Zoë'] False ['日本語']\n"},
        // Two ID3v2 tags back to back: ffprobe reads both.
        {true, "twotags.mp3", R"(
bare_mp3(p)
enc = lambda s: b'\x01' + s.encode('utf-16')
first = tag23(frame23(b'TIT2', enc('FIRST')) + frame23(b'TALB', enc('ALB1')))
second = tag23(frame23(b'TIT2', enc('SECOND')) + frame23(b'TALB', enc('ALB2')) + frame23(b'TPE1', enc('ART2')))
audio = open(p, 'rb').read(); open(p, 'wb').write(first + second + audio)
)",
         {"clear"},
         R"(
from mutagen.id3 import ID3, ID3NoHeaderError
try: ID3(p); print('tag', probe(p))
except ID3NoHeaderError: print('no tag', probe(p))
)",
         "no tag {}\n"},
        {true, "twotags.mp3", nullptr, {"set", "title=NEW", "album="}, R"(
print(sorted(probe(p).items()), sorted(dump(p).items()))
)",
         "[('artist', 'ART2'), ('title', 'NEW')] [('id3v2 artist', 'ART2'), ('id3v2 title', 'NEW')]\n"},
    };
    return cases;
}

// SetUp provides the fixtures and an empty work folder, a test body runs its rows on copies in
// that folder, and TearDown deletes it. Rows read the fixtures folder but do not write to it.
class AudioTagCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp returns at once and keeps the test body from
        // running. TearDown still runs, and removeTree does nothing while m_dir is empty.
        if (!attest::have("ffmpeg") || !attest::have("ffprobe"))
            GTEST_SKIP() << "ffmpeg is not installed";
        // Asks the same interpreter that later runs the scripts, since another Python on the
        // machine may have different packages.
        if (attest::run({attest::python(), "-c", "import mutagen"}).code != 0)
            GTEST_SKIP() << "mutagen is not installed";
        // One script makes the whole set in a single Python run: the prelude with its imports and
        // helpers, then each row's code with p set to its target path, then the audio checksums.
        // Helper names and variables carry over from row to row, so a row must not redefine what a
        // later one needs.
        std::string script = CopiesPrelude;
        for (const CopyCase& c : copyCases())
            if (c.make)
                script += "\np = os.path.join(sys.argv[1], '" + std::string(c.file) + "')\n" + c.make + "\n";
        // The decoded audio of each fixture, to compare the written copies with.
        script += R"(
for f in os.listdir(sys.argv[1]):
    md5 = subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-i', os.path.join(sys.argv[1], f), '-map', '0:a',
                          '-f', 'md5', '-'], capture_output=True, text=True, check=True).stdout
    open(os.path.join(sys.argv[1], f + '.md5'), 'w').write(md5)
)";
        // The name holds the full script, so changing a row's fixture code or the prelude also
        // changes the name asked for. The final loop lists the folder before it writes a checksum,
        // so it does not try to decode its own .md5 files.
        m_fixtures = zvtest::cachedFolder("audiotag copies fixtures " + script, [&](const std::string& d) {
            attest::Run r = attest::run({attest::python(), "-c", script, d});
            if (r.code != 0)
                std::fprintf(stderr, "%s\n", r.err.c_str());
            // One failed step makes Python exit with an error, and the whole set then counts as
            // not made.
            return r.code == 0;
        });
        ASSERT_FALSE(m_fixtures.empty()) << "ffmpeg and mutagen could not make the fixtures";
        m_dir = attest::makeTempDir();
    }
    void TearDown() override { attest::removeTree(m_dir); }
    void runCases(bool copies)
    {
        for (const CopyCase& c : copyCases())
            if (c.copies == copies)
                runCase(c);
    }
    // Copies the fixture, runs the tool on the copy, then lets Python read the result. A failed
    // assertion returns from this method only, so runCases still goes on to the remaining rows.
    void runCase(const CopyCase& c)
    {
        std::string args;
        for (const std::string& a : c.command)
            args += " " + a;
        // The command is part of the trace because two rows can share a file: id3chunk.wav is run
        // once with set and once with clear.
        SCOPED_TRACE(std::string(c.file) + args);
        const std::string orig = m_fixtures + "/" + c.file, path = m_dir + "/" + c.file;
        // Rows that share a file also share this path. The copy overwrites what the previous row
        // left, so each row starts from the untouched fixture.
        ASSERT_TRUE(attest::copyFile(orig, path));
        std::vector<std::string> command = {attest::toolPath(), c.command[0], path};
        command.insert(command.end(), c.command.begin() + 1, c.command.end());
        attest::Run w = attest::run(command);
        // Judging a file the tool failed to write would only add misleading errors, so the row
        // ends here.
        ASSERT_EQ(w.code, 0) << w.err;
        // CopiesPrelude has to come first, since JudgePrelude relies on its imports. The last line
        // decodes the written copy and compares its checksum with the one saved beside the
        // fixture. An empty checksum, which a failed decode can give, counts as changed audio.
        const std::string judge = std::string(CopiesPrelude) + JudgePrelude + c.judge +
            "\nprint('audio kept' if audio(p) == open(orig + '.md5').read() and audio(p) else 'audio changed')\n";
        // With -c, Python's sys.argv[0] is the option itself, so these three arrive as argv[1] to
        // argv[3], in the order JudgePrelude unpacks them.
        attest::Run r = attest::run({attest::python(), "-c", judge, path, orig, attest::toolPath()});
        // If the judge raises an exception its output is cut short and the comparison fails; the
        // traceback from stderr is then shown as the reason.
        EXPECT_EQ(r.out, std::string(c.expected) + "audio kept\n") << r.err;
    }
    std::string m_fixtures, m_dir;
};

} // namespace

// These rows hold a field in two places, such as LIST INFO and an "id3 " chunk, and readers differ
// in which one they show. Updating one place alone would leave the old value visible to some of
// them.
TEST_F(AudioTagCopies, AWriteLeavesNoStaleCopyOfAFieldTheFileCarriesTwice)
{
    runCases(true);
}

// The other rows: 2.4 frames turned into 2.3 ones, joined values, compressed and grouped frames,
// genre references and ID3v1 text.
TEST_F(AudioTagCopies, TheRewrittenId3v2IsTrueVersion23AndTextReadsAsWritten)
{
    runCases(false);
}
