// Trims and conversions keep every tag of their source that the output's container can
// hold, as mutagen reads them: binary and multi-language ID3v2 frames, APE tags, freeform
// MP4 atoms, the ID3 chunk of a WAV or AIFF file, Vorbis field names, ASF attribute
// types; a configured tag replaces only its own field.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs kxtool's convert on tagged sound files and compares the tags before and after, as mutagen
// reads them. One Python script makes and tags the sources in a cached folder, kxtool writes each
// result into a temporary folder, and a second script prints the tags of a file as JSON. Most
// cases take their expected tags from the source itself, so a tag added to the first script is
// covered without a change to the C++ code. The literal values in the tests have the form the
// second script prints, so the two must change together.
QString python() { return QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// The sources, tagged by mutagen.
const char* const Tagger = R"(
import sys, base64, subprocess
from mutagen.id3 import ID3, TIT2, TPE1, COMM, USLT, SYLT, POPM, UFID, RVA2, GEOB, WXXX, TXXX, APIC, TBPM
from mutagen.apev2 import APEv2
from mutagen.mp4 import MP4, MP4FreeForm, MP4Cover
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.oggopus import OggOpus
from mutagen.aiff import AIFF
from mutagen.wave import WAVE
from mutagen.asf import ASF, ASFDWordAttribute, ASFByteArrayAttribute
d = sys.argv[1]
def ff(name, *codec):
    subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i', 'sine=f=440:sample_rate=44100:d=4',
                    '-ac', '2'] + list(codec) + [d + '/' + name], check=True)
subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i', 'testsrc=size=32x32', '-frames:v', '1',
                d + '/cover.png'], check=True)
png = open(d + '/cover.png', 'rb').read()
def frames(t):
    t.add(TIT2(encoding=3, text='Title'))
    t.add(TPE1(encoding=3, text='Artist'))
    t.add(TBPM(encoding=0, text='120'))
    for lang in ('deu', 'eng', 'jpn'):
        t.add(COMM(encoding=3, lang=lang, desc='', text='comment ' + lang))
        t.add(USLT(encoding=1, lang=lang, desc='', text='lyrics ' + lang))
    t.add(SYLT(encoding=3, lang='eng', format=2, type=1, desc='', text=[('la', 1000), ('lo', 3000)]))
    t.add(POPM(email='rater@example.org', rating=196, count=3))
    t.add(UFID(owner='http://musicbrainz.org', data=b'f00d-beef'))
    t.add(RVA2(desc='track', channel=1, gain=-3.5, peak=0.9))
    t.add(GEOB(encoding=3, mime='application/octet-stream', filename='x.bin', desc='blob', data=b'\x00\x01binary'))
    t.add(WXXX(encoding=3, desc='home', url='http://example.org/'))
    t.add(TXXX(encoding=3, desc='MusicBrainz Album Id', text='1b2c-3d'))
    t.add(APIC(encoding=3, mime='image/png', type=3, desc='front', data=png))
ff('t.mp3', '-c:a', 'libmp3lame')
t = ID3(); frames(t); t.save(d + '/t.mp3', v2_version=4)
ff('v22.mp3', '-c:a', 'libmp3lame', '-map_metadata', '-1', '-id3v2_version', '0')
def f22(name, body): return name + len(body).to_bytes(3, 'big') + body
body = (f22(b'TT2', b'\x00Title') + f22(b'TXX', b'\x00Custom\x00kept') + f22(b'COM', b'\x00eng\x00words') +
        f22(b'UFI', b'http://example.org\x00f00d') + f22(b'PIC', b'\x00PNG\x03\x00' + png))
ss = lambda n: bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
audio = open(d + '/v22.mp3', 'rb').read()
open(d + '/v22.mp3', 'wb').write(b'ID3\x02\x00\x00' + ss(len(body)) + body + audio)
ff('ape.mp3', '-c:a', 'libmp3lame', '-map_metadata', '-1', '-id3v2_version', '0')
a = APEv2(); a['Title'] = 'Title'; a['Artist'] = 'Artist'; a['MUSICBRAINZ_TRACKID'] = 'f00d'; a.save(d + '/ape.mp3')
ff('t.wav', '-c:a', 'pcm_s16le')
w = WAVE(d + '/t.wav'); w.add_tags(); frames(w.tags); w.save()
ff('t.aiff', '-c:a', 'pcm_s16be')
w = AIFF(d + '/t.aiff'); w.add_tags(); frames(w.tags); w.save()
ff('t.m4a', '-c:a', 'aac')
m = MP4(d + '/t.m4a')
m['\xa9nam'] = ['Title']; m['\xa9ART'] = ['Artist']; m['\xa9cmt'] = ['Comment']; m['tmpo'] = [120]; m['rtng'] = [1]
m['----:com.apple.iTunes:MusicBrainz Track Id'] = [MP4FreeForm(b'f00d-beef')]
m['----:com.apple.iTunes:CUSTOM'] = [MP4FreeForm(b'one'), MP4FreeForm(b'two')]
m['covr'] = [MP4Cover(png, imageformat=MP4Cover.FORMAT_PNG)]; m['trkn'] = [(3, 9)]; m['cpil'] = True
m.save()
front = Picture(); front.type = 3; front.mime = 'image/png'; front.desc = 'front'; front.data = png
back = Picture(); back.type = 4; back.mime = 'image/png'; back.desc = 'back'; back.data = png
ff('t.flac', '-c:a', 'flac')
f = FLAC(d + '/t.flac')
f['TITLE'] = 'Title'; f['ARTIST'] = ['A1', 'A2']; f['COMMENT'] = 'c'; f['MUSICBRAINZ_TRACKID'] = 'f00d'
f.add_picture(front); f.add_picture(back); f.save()
ff('id3.flac', '-c:a', 'flac')
f = FLAC(d + '/id3.flac'); f['TITLE'] = 'FLAC title'; f['ARTIST'] = 'FLAC artist'; f['ALBUM'] = 'FLAC album'; f.save()
t = ID3(); t.add(TIT2(encoding=3, text='ID3 title')); t.add(TXXX(encoding=3, desc='Custom', text='kept'))
t.save(d + '/id3.flac', v2_version=3)
for name, codec, kind in (('t.ogg', 'libvorbis', OggVorbis), ('t.opus', 'libopus', OggOpus)):
    ff(name, '-c:a', codec)
    o = kind(d + '/' + name)
    o['TITLE'] = 'Title'; o['ARTIST'] = ['A1', 'A2']; o['COMMENT'] = 'c'; o['MUSICBRAINZ_TRACKID'] = 'f00d'
    o['METADATA_BLOCK_PICTURE'] = [base64.b64encode(p.write()).decode() for p in (front, back)]
    o.save()
ff('t.wma', '-c:a', 'wmav2')
w = ASF(d + '/t.wma')
w['Title'] = 'Title'; w['Author'] = 'Artist'; w['WM/AlbumTitle'] = 'Album'; w['MusicBrainz/Track Id'] = 'f00d'
w['WM/Lyrics'] = 'lyrics'; w['WM/SharedUserRating'] = [ASFDWordAttribute(50)]
w['WM/Blob'] = [ASFByteArrayAttribute(bytes(range(256)))]
w.save()
)";

// mutagen's tags of a file as key -> text (long values by digest); `kind` "id3" reads a
// WAV's or AIFF's ID3 chunk beside an MP3's tag, "ape" the APE tag. The encoder a file
// names is the file's own and left out, and so is how ID3v2 text is encoded.
const char* const Reader = R"(
import sys, json, hashlib, mutagen
from mutagen.apev2 import APEv2
path, kind = sys.argv[1], sys.argv[2]
f = mutagen.File(path)
tags = APEv2(path) if kind == 'ape' else f.tags
out = {}
for k, v in (tags.items() if tags is not None else []):
    if k.lower() in ('tsse', '\xa9too', 'encoder', 'wm/encodingsettings'):
        continue
    if hasattr(v, 'encoding'):
        v.encoding = 3  # ID3v2.3 has no UTF-8: the text, not how it is stored
    text = repr(v)
    out[k] = text if len(text) < 160 else hashlib.sha256(text.encode()).hexdigest()
for p in getattr(f, 'pictures', []):
    out['picture %d %s' % (p.type, p.desc)] = hashlib.sha256(p.data).hexdigest()
print(json.dumps(out, sort_keys=True))
)";

// The cached sources are shared between runs and are only read here; whatever kxtool writes goes
// into this fixture's own folder.
class TagCarry : public ::testing::Test {
protected:
    // The checks for programs come before the test body because both scripts need them. A skip or
    // a failed assertion in here keeps the body from running at all.
    void SetUp() override {
        KX_REQUIRE_FFMPEG();
        ZV_REQUIRE_PROGRAM("python3");
        // Having python3 does not mean having mutagen, so the import is tried with the same
        // interpreter that later runs the scripts.
        if (zvtest::run(python(), {"-c", "import mutagen"}).exitCode != 0) GTEST_SKIP() << "mutagen is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }
    // With -c, Python puts the file into sys.argv[1] and the kind into sys.argv[2]. Only "ape"
    // changes what is read; with another kind, the empty one included, mutagen picks the tags by
    // the file's format. The exit code is checked with EXPECT because ASSERT needs a function that
    // returns void. Output that is not JSON gives an empty object, which the caller's comparison
    // then reports.
    static QJsonObject tagsOf(const QString& file, const QString& kind) {
        const auto r = zvtest::run(python(), {"-c", Reader, file, kind});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return QJsonDocument::fromJson(r.out).object();
    }
    // Removed with its contents when the fixture is destroyed, at the end of the test.
    QTemporaryDir m_dir{QDir::tempPath() + "/kxtags-XXXXXX"};
};

}  // namespace

TEST_F(TagCarry, TrimsAndConversionsKeepEveryTagTheOutputCanHold) {
    // The name passed for the folder holds the whole text of the script, so an edit to the script
    // changes the name too and sources made by the old text are not taken for the new ones.
    const QString src = zvtest::cachedFolder(QString("kxconvtags sources\n") + Tagger, [](const QString& dir) {
        // The script runs its ffmpeg calls with check=True, so one that fails raises an exception
        // and gives a nonzero exit code, and the folder is reported as not made.
        const auto r = zvtest::run(python(), {"-c", Tagger, dir}, 120000);
        // The assertion after this call sees only an empty path, so the reason has to be printed
        // here.
        if (r.exitCode != 0) std::fprintf(stderr, "%s\n", r.err.constData());
        return r.exitCode == 0;
    });
    ASSERT_FALSE(src.isEmpty());
    struct Case {
        QString source;
        QStringList args;  // after SOURCE DESTINATION
        QString dst;
        QString kind;  // what mutagen reads: "" the file's tags, "ape" its APE tag
        // Keys left out must keep the source's value. A value here has to be shorter than 160
        // characters, since the reader replaces longer ones by a digest.
        QMap<QString, QString> changed;  // key -> the value it must have now, as mutagen shows it
    };
    // The range is start:length, so 1:2 takes 1 s to 3 s out of sources that last 4 s. Times
    // inside tags are not expected to move with it: the synchronised lyrics at 1000 and 3000 ms
    // must come out as they were.
    const QString trim = "--range", range = "1:2";
    // Source and result hold the same kind of tag in each case, so their keys can be compared
    // directly; MP3 into WAV works because both carry ID3. In the retagged case the source has
    // comments in deu, eng and jpn: the new text is expected in COMM::deu, and the other two must
    // stay. The frames of v22.mp3 have three-letter names, which mutagen turns into the newer ones
    // on loading, TT2 into TIT2, so both sides show the same keys.
    const QList<Case> cases = {
        {"t.mp3", {"--copy", trim, range}, "trim.mp3", "", {}},
        {"t.mp3", {}, "encoded.mp3", "", {}},
        {"t.mp3", {"--copy", trim, range, "--tag", "title=New", "--tag", "comment=Neu"}, "retagged.mp3", "",
         {{"TIT2", "TIT2(encoding=<Encoding.UTF8: 3>, text=['New'])"},
          {"COMM::deu", "COMM(encoding=<Encoding.UTF8: 3>, lang='deu', desc='', text=['Neu'])"}}},
        {"ape.mp3", {"--copy", trim, range}, "ape-trim.mp3", "ape", {}},
        {"t.wav", {"--copy", trim, range}, "trim.wav", "", {}},
        {"t.aiff", {"--copy", trim, range}, "trim.aiff", "", {}},
        {"t.mp3", {}, "from-mp3.wav", "", {}},
        {"v22.mp3", {"--copy", trim, range}, "trim22.mp3", "", {}},
        {"t.m4a", {"--copy", trim, range}, "trim.m4a", "", {}},
        {"t.m4a", {}, "encoded.m4a", "", {}},
        {"t.flac", {"--copy", trim, range}, "trim.flac", "", {}},
        {"t.ogg", {"--copy", trim, range}, "trim.ogg", "", {}},
        {"t.opus", {}, "encoded.opus", "", {}},
        {"t.wma", {"--copy", trim, range, "--format", "asf"}, "trim.wma", "", {}},
    };
    // A failed ASSERT in the loop leaves the whole test, later cases included, while a failed
    // EXPECT lets it go on.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.source + " -> " + c.dst).toStdString());
        const QString dst = m_dir.path() + "/" + c.dst;
        const auto r = zvtest::run(zvtest::binDir() + "/kxtool", QStringList{"convert", src + "/" + c.source, dst} + c.args,
                                   180000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // The same words are required in the log at the end of this test, so a change of the
        // message shows up there instead of making this check pass for nothing.
        EXPECT_FALSE(r.err.contains("cannot be kept")) << r.err.constData();
        // ffmpeg can report a damaged packet and still exit with 0, so its error output is
        // compared, not its exit code.
        EXPECT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", dst, "-f", "null", "-"}).err, QByteArray());
        QJsonObject expected = tagsOf(src + "/" + c.source, c.kind);
        // An empty object would let the comparison of the expected keys pass without comparing
        // anything.
        ASSERT_GT(expected.size(), 1);
        // For the retagged case this overwrites TIT2 and COMM::deu and leaves the remaining keys
        // as read from the source.
        for (auto it = c.changed.begin(); it != c.changed.end(); ++it) expected[it.key()] = it.value();
        const QJsonObject got = tagsOf(dst, c.kind);
        // A tag that was lost reads as an empty string, which differs from the text expected for
        // it.
        for (const QString& key : expected.keys())
            EXPECT_EQ(got[key].toString(), expected[key].toString()) << key.toStdString();
        // The other direction: nothing may be added. The encoder's name, which a new file may well
        // gain, does not count because the reader leaves it out.
        for (const QString& key : got.keys()) EXPECT_TRUE(expected.contains(key)) << "new: " << key.toStdString();
    }
    // A FLAC's own fields, beside an ID3v2 tag in front of it, go into an MP3 where that
    // tag lacks them.
    {
        // The title is in both tags and the ID3 one must win. Custom exists only in the ID3 tag,
        // artist and album only in the FLAC fields, so the result has to be a union of the two.
        // The source's ID3 tag is version 2.3, yet the values show UTF8 because the reader sets
        // that encoding before printing.
        const QString dst = m_dir.path() + "/from-flac.mp3";
        const auto r = zvtest::run(zvtest::binDir() + "/kxtool", {"convert", src + "/id3.flac", dst}, 180000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject got = tagsOf(dst, "");
        EXPECT_EQ(got["TIT2"].toString(), "TIT2(encoding=<Encoding.UTF8: 3>, text=['ID3 title'])");
        EXPECT_EQ(got["TXXX:Custom"].toString(), "TXXX(encoding=<Encoding.UTF8: 3>, desc='Custom', text=['kept'])");
        EXPECT_EQ(got["TPE1"].toString(), "TPE1(encoding=<Encoding.UTF8: 3>, text=['FLAC artist'])");
        EXPECT_EQ(got["TALB"].toString(), "TALB(encoding=<Encoding.UTF8: 3>, text=['FLAC album'])");
    }
    // Into a container with tags of another kind the text frames go as its fields; the log
    // names the frames that have none there.
    const auto r = zvtest::run(zvtest::binDir() + "/kxtool", {"convert", src + "/t.mp3", m_dir.path() + "/other.m4a"}, 180000);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The pattern needs POPM before UFID and both on one line, since a dot does not match a line
    // break. The name ipod is what ffmpeg calls its muxer for .m4a files.
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QRegularExpression("the tag frames .*POPM.*UFID.* cannot be kept in ipod")))
        << r.err.constData();
    // The title has a field of its own in MP4, so its frame must not be named as lost.
    EXPECT_FALSE(r.err.contains("TIT2")) << r.err.constData();
}
