// The media info manager on files made by ffmpeg: chapters, thumbnails, tags
// read through the engine, and tags written through the tag library and read
// back with ffprobe.
#include "ZVInfoClass.h"
#include "ZVInfoManager.h"
#include "ZvTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Media made once per build tree, shared by every test process.
class Media
{
public:
    // The constructor runs at the first call and once per process. Later calls return the same
    // object, whose scratch folder lasts until the process ends.
    static Media& get()
    {
        static Media media;
        return media;
    }
    // The folder name stays empty when ffmpeg or ffprobe is missing, because the constructor then
    // returns early.
    bool ok() const { return !m_dir.isEmpty(); }
    QString path(const QString& name) const { return m_dir + "/" + name; }

    // A path in this process's own folder: the media folder is shared and stays unchanged.
    QString scratch(const QString& name) const { return m_scratch.path() + "/" + name; }
    // A fresh copy in this process's own folder, for tests that change a file.
    QString copy(const QString& name, const QString& as) const
    {
        const QString to = scratch(as);
        // QFile::copy does not overwrite, so a file left under this name would otherwise stay in
        // place.
        QFile::remove(to);
        QFile::copy(path(name), to);
        // The tag tests write to the copy, so the owner needs write permission whatever the source
        // file allows.
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }

private:
    // Times are in milliseconds. The second chapter ends at 2500, off a whole second, so the tests
    // can tell the exact microsecond times from the text, which shows whole seconds. The percent
    // sign in its title must survive formatting.
    static constexpr const char* kChapters = ";FFMETADATA1\n"
                                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Intro\n"
                                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2500\ntitle=Main 100%\n"
                                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2500\nEND=3000\ntitle=End\n";
    // ffmpeg runs; "@name" is a file of the media folder.
    static QList<QStringList> commands()
    {
        // In the first run the chapter file is input 2, after the video and the tone, which is why
        // metadata and chapters are mapped from 2. The last run copies the cover as an attached
        // picture without encoding it again, so its bytes can be compared with cover.png.
        return {
            {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=10", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100", "-i", "@chapters.txt", "-map", "0:v", "-map", "1:a",
             "-map_metadata", "2", "-map_chapters", "2", "-t", "3", "-metadata", "title=Chaptered",
             "-metadata", "date=2021", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "@chapters.mp4"},
            {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=1", "-frames:v", "1", "-c:v", "libx264",
             "-preset", "ultrafast", "@big.mp4"},
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1", "-c:a", "aac", "@tone.m4a"},
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1", "-c:a", "libmp3lame", "@tone.mp3"},
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-i", "@cover.png", "-map", "0",
             "-map", "1", "-t", "1", "-c:a", "libmp3lame", "-c:v", "copy", "-disposition:v", "attached_pic",
             "-id3v2_version", "3", "@covered.mp3"},
        };
    }

    Media()
    {
        if (!zvtest::haveProgram("ffmpeg") || !zvtest::haveProgram("ffprobe"))
            return;
        // The key holds the chapter text and all commands, so changing them changes the key. The
        // cover is drawn in code and appears here only as words: whoever changes its size or
        // colour must change this string too, or the key stays the same.
        QString key = QString("engine info media: cover 200x100 #c81e28\n") + kChapters;
        for (const QStringList& c : commands())
            key += "\n" + c.join(' ');
        m_dir = zvtest::cachedFolder(key, [](const QString& dir) {
            // The chapter text and the cover are inputs of the ffmpeg runs, so they have to exist
            // before the loop.
            zvtest::writeFile(dir + "/chapters.txt", kChapters);
            QImage cover(200, 100, QImage::Format_RGB32);
            cover.fill(QColor(200, 30, 40));
            cover.save(dir + "/cover.png");
            // Each command is taken by value, because its @ names are replaced by full paths in
            // place. Only arguments that begin with @ are touched.
            for (QStringList args : commands()) {
                for (QString& a : args)
                    if (a.startsWith('@'))
                        a = dir + "/" + a.mid(1);
                if (!make(args))
                    return false;
            }
            return true;
        });
    }

    static bool make(QStringList args)
    {
        // Prepending in reverse order gives "-v error -y" before the arguments. With -y ffmpeg
        // overwrites an existing file instead of asking.
        args.prepend("-y");
        args.prepend("error");
        args.prepend("-v");
        const zvtest::RunResult r = zvtest::run("ffmpeg", args);
        if (r.exitCode != 0)
            ADD_FAILURE() << "ffmpeg " << args.join(' ').toStdString() << ": " << r.err.constData();
        return r.exitCode == 0;
    }

    QString m_dir;
    QTemporaryDir m_scratch;
};

// A macro and not a function, because ASSERT_TRUE returns only from the function it stands in, and
// here that must be the test itself. The programs are checked first, so a missing one is not
// reported as media that failed to build.
#define REQUIRE_MEDIA()                                                   \
    do {                                                                  \
        ZV_REQUIRE_PROGRAM("ffmpeg");                                     \
        ZV_REQUIRE_PROGRAM("ffprobe");                                    \
        ASSERT_TRUE(Media::get().ok());                                   \
    } while (0)

// ffprobe's container tags, keys lower-cased.
QJsonObject ffprobeTags(const QString& path)
{
    const zvtest::RunResult r =
        zvtest::run("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "json", path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Only the container's tags are returned, although the streams are printed too. Keys are
    // lower-cased so that the tests can use one spelling for every file type.
    const QJsonObject tags = QJsonDocument::fromJson(r.out).object()["format"].toObject()["tags"].toObject();
    QJsonObject lower;
    for (auto it = tags.begin(); it != tags.end(); ++it)
        lower[it.key().toLower()] = it.value();
    return lower;
}

int attachedPictures(const QString& path)
{
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-show_entries", "stream_disposition=attached_pic", "-of", "csv=p=0", path});
    // ffprobe prints one line per stream, 1 for an attached picture and 0 otherwise. Counting
    // whole entries equal to 1 gives the number of pictures.
    return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts).count("1");
}

// The parent owns the manager, so tests do not delete it. The probe has to be created before a
// file is set, since setMediaFile refuses without one. A failure is recorded but the manager is
// still returned, because ASSERT cannot be used in a function that returns a value.
ZVInfoManager* openManager(const QString& path, QObject* parent)
{
    auto* m = new ZVInfoManager(parent);
    m->createrPlayer();
    EXPECT_TRUE(m->setMediaFile(path, 0, false)) << path.toStdString();
    return m;
}

} // namespace

TEST(InfoManager, ChaptersOfAnFfmpegFile)
{
    REQUIRE_MEDIA();
    QObject owner;
    ZVInfoManager* m = openManager(Media::get().path("chapters.mp4"), &owner);
    const QList<VEChapterInfo> list = m->getChapterInfo();
    // Three chapters give four entries: entry 0 stands for the whole file, and the chapters follow
    // from 1.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].title, QByteArray("Current"));
    EXPECT_EQ(list[0].text, QByteArray("Current, 00:00:00-00:00:03"));
    // Times are in microseconds, so this allows a tenth of a second around the 3 seconds asked of
    // ffmpeg.
    EXPECT_NEAR(double(list[0].duration), 3e6, 1e5);
    // The text cuts times down to whole seconds: 2500000 appears as 00:00:02, both as the end of
    // chapter 2 and as the start of chapter 3.
    const char* texts[] = {"  1, 00:00:00-00:00:01 (Intro)", "  2, 00:00:01-00:00:02 (Main 100%)",
                           "  3, 00:00:02-00:00:03 (End)"};
    const uint64_t starts[] = {0, 1000000, 2500000}, ends[] = {1000000, 2500000, 3000000};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(list[i].index, i);
        EXPECT_EQ(list[i].text, QByteArray(texts[i - 1]));
        EXPECT_EQ(list[i].startTime, starts[i - 1]);
        EXPECT_EQ(list[i].endTime, ends[i - 1]);
        EXPECT_EQ(list[i].startTime + list[i].duration, list[i].endTime);
    }

    ZVInfoManager* plain = openManager(Media::get().path("big.mp4"), &owner);
    // Without chapters the list is empty, with no entry for the whole file either.
    EXPECT_TRUE(plain->getChapterInfo().isEmpty());
}

TEST(InfoManager, ThumbnailsKeepTheShape)
{
    REQUIRE_MEDIA();
    QObject owner;
    ZVInfoManager* big = openManager(Media::get().path("big.mp4"), &owner);
    EXPECT_EQ(big->getInfoClass()->GetVideoWidth_Info(), 1920);
    EXPECT_EQ(big->getInfoClass()->GetVideoHeight_Info(), 1080);
    const QImage thumb = big->getThumbnail(120);
    // The shorter side becomes 120 and the longer follows: 120 * 1920 / 1080 = 213.3, cut to 213.
    EXPECT_EQ(thumb.size(), QSize(213, 120));

    // Cover art wins over the picture; pictures no larger than the size stay as they are.
    ZVInfoManager* covered = openManager(Media::get().path("covered.mp3"), &owner);
    const QImage cover = covered->getThumbnail(120);
    // The cover's shorter side is 100, below the 120 asked for, so it is not enlarged.
    EXPECT_EQ(cover.size(), QSize(200, 100));
    EXPECT_EQ(QColor(cover.pixel(100, 50)), QColor(200, 30, 40));

    ZVInfoManager* tone = openManager(Media::get().path("tone.m4a"), &owner);
    EXPECT_TRUE(tone->getThumbnail(120).isNull()) << "audio without cover art";
    ZVInfoManager none(&owner);
    EXPECT_TRUE(none.getThumbnail(120).isNull()) << "no probe";
}

TEST(InfoManager, ScalingRules)
{
    struct Case {
        QSize source;
        int size;
        QSize expected;
    };
    // The size limits the shorter side, whichever that is, and the longer side is cut to a whole
    // number: 481 x 1000 gives 120 * 1000 / 481 = 249.5 and so 249. A 300 x 120 picture stays as
    // it is although its longer side is well above the size.
    const Case cases[] = {
        {{1920, 1080}, 120, {213, 120}},  // two steps, through 852 x 480
        {{1080, 1920}, 120, {120, 213}},
        {{400, 400}, 120, {120, 120}},
        {{500, 500}, 120, {120, 120}},
        {{120, 50}, 120, {120, 50}},       // shorter side at most the size: unchanged
        {{300, 120}, 120, {300, 120}},
        {{481, 1000}, 120, {120, 249}},
    };
    for (const Case& k : cases) {
        QImage image(k.source, QImage::Format_RGB32);
        image.fill(Qt::blue);
        EXPECT_EQ(ZVInfoManager::scaleImage(image, k.size).size(), k.expected) << k.source.width() << "x" << k.source.height();
    }
    EXPECT_TRUE(ZVInfoManager::scaleImage(QImage(), 120).isNull());

    // A thumbnail buffer is decoded with the length it carries at offset 2.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    const uint32_t length = uint32_t(bmp.size());
    // A BMP file stores its length from offset 2, low byte first. An 8 x 4 picture is small enough
    // for two bytes to hold it, and the changes below rely on that.
    ASSERT_EQ(uint8_t(bmp[2]) | uint8_t(bmp[3]) << 8, int(length));
    // The bytes added at the end are not part of the picture. The function gets no length
    // argument, so the value at offset 2 is all that tells it where the data stops.
    QByteArray padded = bmp + QByteArray(64, '\xEE');
    EXPECT_EQ(ZVInfoManager::scaleImageFromUChar(reinterpret_cast<const uchar*>(padded.constData()), 120).size(),
              QSize(8, 4));
    // The buffer now claims 20 bytes, while a BMP file header and info header together take 54.
    padded[2] = char(20);  // claims less than the header: nothing to decode
    padded[3] = 0;
    EXPECT_TRUE(ZVInfoManager::scaleImageFromUChar(reinterpret_cast<const uchar*>(padded.constData()), 120).isNull());
    EXPECT_TRUE(ZVInfoManager::scaleImageFromUChar(nullptr, 120).isNull());
    EXPECT_TRUE(ZVInfoManager::scaleImageFromChar(nullptr, 120).isNull());
}

TEST(InfoManager, TagsReadThroughTheEngine)
{
    REQUIRE_MEDIA();
    QObject owner;
    ZVInfoManager* m = openManager(Media::get().path("chapters.mp4"), &owner);
    const VEAudioTagInfo tags = m->getAudioTagInfo();
    EXPECT_EQ(tags.title, QByteArray("Chaptered"));
    EXPECT_EQ(tags.date, QByteArray("2021"));
    EXPECT_EQ(tags.year, QByteArray("2021")) << "the year takes the date";
    EXPECT_TRUE(tags.artist.isEmpty());
    // An ordinary video stream does not count as cover art.
    EXPECT_EQ(tags.cover_size, 0);

    ZVInfoManager* covered = openManager(Media::get().path("covered.mp3"), &owner);
    const VEAudioTagInfo withCover = covered->getAudioTagInfo();
    const QByteArray png = zvtest::readBytes(Media::get().path("cover.png"));
    EXPECT_EQ(withCover.cover_size, png.size());
    // The cover comes back byte for byte as the PNG file, not decoded and encoded again.
    EXPECT_EQ(withCover.cover_image, png);

    ZVInfoManager none(&owner);
    EXPECT_TRUE(none.getAudioTagInfo().title.isEmpty());
}

TEST(InfoManager, MediaFileChoice)
{
    REQUIRE_MEDIA();
    QObject owner;
    ZVInfoManager m(&owner);
    EXPECT_FALSE(m.setMediaFile(Media::get().path("tone.m4a"), 0, false)) << "no probe yet";
    m.createrPlayer();
    ZVInfoClass* probe = m.getInfoClass();
    m.createrPlayer();
    // A second call keeps the existing probe, so pointers taken from getInfoClass() stay good.
    EXPECT_EQ(m.getInfoClass(), probe);
    EXPECT_FALSE(m.setMediaFile(Media::get().scratch("missing.mp4"), 0, false));
    EXPECT_EQ(m.mediaPath(), Media::get().scratch("missing.mp4")) << "the path is kept for the tag writer";
    const QString plain = Media::get().scratch("plain.txt");
    // This file exists, unlike the missing one above, so here the refusal comes from its content.
    zvtest::writeFile(plain, "plain text, not media\n");
    EXPECT_FALSE(m.setMediaFile(plain, 0, false)) << "not media";
    // The same file is accepted two lines on with the last argument false, so it is the disc flag
    // alone that is refused.
    EXPECT_FALSE(m.setMediaFile(Media::get().path("tone.m4a"), 0, true)) << "no disc support";
    EXPECT_TRUE(m.setMediaFile(Media::get().path("tone.m4a"), 0, false));
    EXPECT_TRUE(m.getInfoClass()->HasAudio_Info());
    EXPECT_FALSE(m.getInfoClass()->HasVideo_Info());
}

TEST(InfoManager, WrittenTagsShowInFfprobe)
{
    REQUIRE_MEDIA();
    VEAudioTagInfo tags;
    tags.title = "\xC3\x89t\xC3\xA9 \xE4\xB8\xAD 100%";  // "Été 中 100%"
    tags.artist = "Artist";
    tags.album = "Album";
    tags.genre = "Jazz";
    tags.year = "2024";
    tags.date = "1999";  // never written
    tags.track = "7";
    tags.comment = "Comment";
    tags.album_artist = "Band";
    tags.composer = "Composer";
    tags.cover_image = zvtest::readBytes(Media::get().path("cover.png"));
    tags.cover_size = tags.cover_image.size();

    // The two files cover MP4 tags and ID3 tags with the same expectations.
    for (const QString name : {"tone.m4a", "tone.mp3"}) {
        SCOPED_TRACE(name.toStdString());
        // The suffix is kept, so the copies are tagged.m4a and tagged.mp3. The shared originals
        // stay as they are for other tests.
        const QString file = Media::get().copy(name, "tagged." + QFileInfo(name).suffix());
        QObject owner;
        ZVInfoManager* m = openManager(file, &owner);
        EXPECT_TRUE(m->setAudioTag(tags));
        // ffprobe reads the file independently of the tag library, so an error made alike in
        // writing and reading cannot hide.
        const QJsonObject got = ffprobeTags(file);
        EXPECT_EQ(got["title"].toString(), QString::fromUtf8(tags.title));
        EXPECT_EQ(got["artist"].toString(), "Artist");
        EXPECT_EQ(got["album"].toString(), "Album");
        EXPECT_EQ(got["genre"].toString(), "Jazz");
        // The date that ffprobe shows comes from the year field; 1999 would mean the date field
        // had been written.
        EXPECT_EQ(got["date"].toString(), "2024");
        // A track tag may carry a total after a slash, so only the part before it is compared.
        EXPECT_EQ(got["track"].toString().section('/', 0, 0), "7");
        EXPECT_EQ(got["comment"].toString(), "Comment");
        EXPECT_EQ(got["album_artist"].toString(), "Band");
        EXPECT_EQ(got["composer"].toString(), "Composer");
        EXPECT_EQ(attachedPictures(file), 1);

        // Read back through the engine: the same text, the same cover.
        ZVInfoManager* again = openManager(file, &owner);
        const VEAudioTagInfo read = again->getAudioTagInfo();
        EXPECT_EQ(read.title, tags.title);
        EXPECT_EQ(read.cover_image, tags.cover_image);

        // Writing again replaces the tags rather than adding to them.
        VEAudioTagInfo fewer;
        fewer.title = "Only";
        // The path is passed explicitly this time and names the same file. Fields left empty must
        // remove what the first write stored, the cover included.
        EXPECT_TRUE(m->setAudioTag(fewer, file));
        const QJsonObject after = ffprobeTags(file);
        EXPECT_EQ(after["title"].toString(), "Only");
        EXPECT_FALSE(after.contains("artist"));
        EXPECT_EQ(attachedPictures(file), 0);
    }
}

// The tag record holds no lyrics and one comment: a write keeps the file's lyrics and the
// comments in other languages (the comment is the first, which mutagen writes in German).
TEST(InfoManager, TagWriteKeepsLyricsAndOtherLanguages)
{
    REQUIRE_MEDIA();
    // The system's Python is preferred when it exists, and otherwise the one on the search path is
    // used. The same interpreter runs the import check and both scripts.
    const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (zvtest::run(python, {"-c", "import mutagen"}).exitCode != 0)
        GTEST_SKIP() << "mutagen is not installed";
    const QString file = Media::get().copy("tone.mp3", "languages.mp3");
    // The script gives the file a comment and lyrics in German and in English, four frames that
    // differ only in type and language.
    const char* tag = R"(
import sys
from mutagen.id3 import ID3, COMM, USLT
t = ID3()
for lang in ('deu', 'eng'):
    t.add(COMM(encoding=3, lang=lang, desc='', text='c ' + lang))
    t.add(USLT(encoding=3, lang=lang, desc='', text='l ' + lang))
t.save(sys.argv[1])
)";
    ASSERT_EQ(zvtest::run(python, {"-c", tag, file}).exitCode, 0);
    VEAudioTagInfo tags;
    tags.title = "T";
    tags.comment = "New";
    QObject owner;
    ZVInfoManager* m = openManager(file, &owner);
    EXPECT_TRUE(m->setAudioTag(tags));
    // Prints the comment and lyrics frames sorted by key, so the order in the file does not
    // matter. Comment frames hold a list of texts and lyrics frames a single string, which the
    // helper evens out.
    const char* read = R"(
import sys
from mutagen.id3 import ID3
text = lambda v: v.text if isinstance(v.text, str) else v.text[0]
print(' '.join(sorted('%s=%s' % (k, text(v)) for k, v in ID3(sys.argv[1]).items() if k[:4] in ('COMM', 'USLT'))))
)";
    const auto r = zvtest::run(python, {"-c", read, file});
    // Only the German comment takes the new text; the other three frames keep theirs. The title is
    // written too but is not printed, as the script shows no other frame types.
    EXPECT_EQ(QString::fromUtf8(r.out.trimmed()), "COMM::deu=New COMM::eng=c eng USLT::deu=l deu USLT::eng=l eng")
        << r.err.constData();
}

TEST(InfoManager, TagWriterReportsFilesItCannotTag)
{
    REQUIRE_MEDIA();
    VEAudioTagInfo tags;
    tags.title = "T";
    QObject owner;
    ZVInfoManager m(&owner);
    m.createrPlayer();
    // The file does not exist, so the call fails, but the path is kept and the tag writer below
    // uses it.
    m.setMediaFile(Media::get().scratch("gone.mp3"), 0, false);
    EXPECT_FALSE(m.setAudioTag(tags)) << "missing file";
    EXPECT_EQ(m.lastTagError(), "no such file");
    const QString text = Media::get().scratch("notes.txt");
    zvtest::writeFile(text, "plain text, not media");
    // A path given here takes the place of the one kept by the manager, so the error changes from
    // a missing file to an unrecognised one.
    EXPECT_FALSE(m.setAudioTag(tags, text));
    EXPECT_EQ(m.lastTagError(), "not a recognised audio file");
    EXPECT_EQ(zvtest::readFile(text), "plain text, not media") << "left untouched";
    EXPECT_FALSE(m.setAudioTag(tags, QString())) << "no path";
}
