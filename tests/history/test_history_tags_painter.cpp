// Audio tags and covers of history items, read back with outside tools, and
// the history rows as the painter draws them.
#include "QHistoryChunk.h"
#include "QHistoryDelegate.h"
#include "QHistoryListWgtEx.h"
#include "QHistoryManager.h"
#include "QProjectConfig.h"
#include "QTableViewEx.h"
#include "QVideoEditingSettings.h"
#include "QZVMessageBox.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {

// Gives a path in the application's data folder, for the history file the list loads and for the
// Temp folder that receives the cover thumbnails.
QString tagsAppData(const QString& name)
{
    return QZVProjectPath::getAppDataPath(QString(), QString()) + "/" + name;
}

// RecordHistory.xml with one record per (path, media type, new-file mark).
void writeTagHistory(const QList<std::tuple<QString, QString, bool>>& rows)
{
    // With automatic saving off, the file is written once, by the SaveHistory call at the end.
    // Tests call this helper before they create the list, because the list loads its history while
    // it is being constructed.
    QHistoryManager writer;
    writer.SetSaveAuto(false);
    // The time counts down, so the rows get 1000, 999, 998 and so on. Sorted by time with the
    // newest first, they appear in the order in which the caller gave them.
    unsigned long long created = 1000;
    for (const auto& row : rows) {
        auto* record = new QHistoryChunk(false);
        record->SetValue("FilePath", QNodeValue(std::get<0>(row)));
        record->SetValue("MediaType", QNodeValue(std::get<1>(row)));
        record->SetValue("IsNewFile", QNodeValue(std::get<2>(row)));
        record->SetValue("CreateTime", QNodeValue(created--));
        writer.AddHistoryItem(record, false);
    }
    ASSERT_TRUE(writer.SaveHistory(tagsAppData("RecordHistory.xml")));
}

// Returns a private copy of a two-second tone that carries a title and a date. The tests write
// tags into it, and a write into the shared file would change what other tests start from.
// QFile::copy does not overwrite, so a name can be used once per folder.
QString taggedTone(const QString& folder, const QString& name)
{
    const QString cached = zvtest::media("ht_tagged.mp3", {"-f", "lavfi", "-i", "sine=d=2", "-metadata", "title=T",
                                                           "-metadata", "date=2019"});
    const QString path = folder + "/" + name;
    QFile::copy(cached, path);
    return path;
}

// Encodes a plain square picture to JPEG in memory. The square shape matters for the cover test,
// where the thumbnail comes out with other proportions.
QByteArray jpegBytes(QColor color)
{
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Compares channel by channel and counts the limit itself as close: with an expected red of 100
// and a tolerance of 40, values from 60 to 140 pass.
bool near(QRgb pixel, QColor expected, int tolerance = 40)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance && qAbs(qGreen(pixel) - expected.green()) <= tolerance &&
           qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// How many pixels of the rectangle are close to the colour.
int countNear(const QImage& image, QRect rect, QColor color, int tolerance = 30)
{
    int n = 0;
    // Clipping keeps pixel() inside the image. A rectangle wholly outside becomes empty, its
    // bottom lies above its top, and the count is 0. For other rectangles bottom() and right()
    // name the last pixel inside, hence the <= in both loops.
    rect &= image.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (near(image.pixel(x, y), color, tolerance))
                ++n;
    return n;
}

class HistoryTagsTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class has to set up the home first, since homePath() is used for the media
        // folder below.
        zvtest::TempHomeTest::SetUp();
        ZV_REQUIRE_PROGRAM("ffmpeg");
        folder = homePath() + "/media";
        QDir().mkpath(folder);
    }
    QString folder;
};

}  // namespace

TEST_F(HistoryTagsTest, ReadsTagsWithTheDateAsYearAndWritesThemBack)
{
    // Tags are read back with ffprobe and not with the list, so a mistake shared by the list's
    // reader and writer cannot hide itself.
    ZV_REQUIRE_PROGRAM("ffprobe");
    const QString tone = taggedTone(folder, "tone.mp3");
    writeTagHistory({{tone, "Audio", false}});
    QHistoryListWgtEx list;

    // The file's single date tag fills both year and date. A file that does not exist gives empty
    // tags and no failure.
    const VEAudioTagInfo tags = list.GetAudioTagInfo(tone);
    EXPECT_EQ(tags.title, "T");
    EXPECT_EQ(tags.year, "2019");
    EXPECT_EQ(tags.date, "2019");
    EXPECT_EQ(tags.cover_size, 0);
    EXPECT_EQ(list.GetAudioTagInfo(folder + "/missing.mp3").title, QByteArray());

    // Loading gave the audio record its tags; a changed title reaches the file.
    QVideoEditingSettings* settings = list.GetCurrentSettings();
    ASSERT_NE(settings, nullptr);
    VEAudioTagInfo stored;
    // The settings fill a copy. A change to it counts only after setAudioTagInfo, and reaches the
    // file only with WriteID3TagInfo.
    settings->getAudioTagInfo(stored);
    EXPECT_EQ(stored.title, "T");
    stored.title = "Neuer Titel";
    settings->setAudioTagInfo(stored);
    list.WriteID3TagInfo();
    // The options nw=1 and nk=1 leave out the section wrapper and the key name, so the output is
    // the bare title and a line break.
    const auto probe = zvtest::run("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of",
                                               "default=nw=1:nk=1", tone});
    EXPECT_EQ(QString::fromUtf8(probe.out).trimmed(), "Neuer Titel");

    // A write that fails says why in the tag writer's words, not a guess: here a file size
    // limit stands for a full disk (the tags go into a copy beside the file).
    QString shown;
    // The answer has to be arranged before the failing write: the message box is modal, and the
    // call that opens it does not return until the box is closed.
    zvtest::answerNextModal<QZVMessageBox>([&](QZVMessageBox* box) {
        shown = box->getMessage();
        box->buttons().last()->click();
    });
    stored.title = "Lost";
    settings->setAudioTagInfo(stored);
    {
        // The limit is 4096 bytes, less than the tagged copy needs. The inner block ends it before
        // the program below is started and before other output is written.
        zvtest::FileSizeLimit limit(4 * 1024);
        list.WriteID3TagInfo();
    }
    // The message names the tone itself, not the copy beside it that could not be written.
    EXPECT_EQ(shown.toStdString(), ("Failed to set audio tag into the file!\nNo space left on the disk: " + tone).toStdString());
    // The earlier title is still there: a failed write leaves the original file as it was.
    const auto kept = zvtest::run("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of",
                                              "default=nw=1:nk=1", tone});
    EXPECT_EQ(QString::fromUtf8(kept.out).trimmed(), "Neuer Titel");
}

TEST_F(HistoryTagsTest, ACoverBecomesAThumbnailNamedByThePicturePath)
{
    ZV_REQUIRE_PROGRAM("identify");
    writeTagHistory({{taggedTone(folder, "tone.mp3"), "Audio", false}});
    QHistoryListWgtEx list;
    // The list selects a record on loading. The lines below use it without a further check, so the
    // test has to stop here if there is none.
    ASSERT_NE(list.currentChunk(), nullptr);

    VEAudioTagInfo tags;
    tags.title = "Song";
    tags.album = "Album";
    tags.artist = "Artist";
    // No cover: the stored cover path stays.
    list.audioTagChange(tags, "C:\\pictures\\cover.png");
    // The tags reach the record even when no cover comes with them.
    EXPECT_EQ(list.currentChunk()->Value("Title").toQString(), "Song");
    EXPECT_EQ(list.currentChunk()->Value("CoverPath").toQString(), QString());

    tags.cover_image = jpegBytes(Qt::red);
    // Bytes and size are separate fields, and both are set to describe the same picture.
    tags.cover_size = tags.cover_image.size();
    list.audioTagChange(tags, "C:\\pictures\\cover.png");
    // The expected name is the MD5 of the picture's path, not of its content. The path is hashed
    // with forward slashes although the call above passed backslashes, so it is normalised before
    // hashing. Python works out the value independently of the code under test.
    const auto md5 = zvtest::run("python3", {"-c",
                                             "import hashlib, sys;"
                                             "print(hashlib.md5(sys.argv[1].encode('utf-8')).hexdigest())",
                                             "C:/pictures/cover.png"});
    const QString expected = tagsAppData("Temp/") + QString::fromUtf8(md5.out).trimmed() + ".JPG";
    EXPECT_EQ(list.currentChunk()->Value("CoverPath").toQString(), expected);
    EXPECT_EQ(list.currentChunk()->Value("Artist").toQString(), "Artist");
    // The 120 x 120 picture ends up as 60 x 45, the size of the cover frame that the row test
    // below measures.
    const auto identify = zvtest::run("identify", {"-format", "%m %w %h", expected});
    EXPECT_EQ(QString::fromUtf8(identify.out).trimmed(), "JPEG 60 45");

    // The same picture path again reuses the first thumbnail.
    const QByteArray first = zvtest::readBytes(expected);
    tags.cover_image = jpegBytes(Qt::blue);
    tags.cover_size = tags.cover_image.size();
    list.audioTagChange(tags, "C:/pictures/cover.png");
    // The picture was blue this time, so unchanged bytes mean that the file was not written again.
    // Both spellings of the path lead to the same name.
    EXPECT_EQ(zvtest::readBytes(expected), first);
}

TEST_F(HistoryTagsTest, RowsShowTheMissingMarkAndTheNewFileCell)
{
    const QString clipSource = zvtest::media("ht_clip.mp4", {"-f", "lavfi", "-i", "testsrc=d=1:s=160x120:r=10"});
    const QString kept = folder + "/kept.mp4", gone = folder + "/gone.mp4", fresh = folder + "/fresh.mp4";
    for (const QString& path : {kept, gone, fresh})
        QFile::copy(clipSource, path);
    // Only the last record carries the new-file mark. The falling create times place the records
    // in rows 0, 1 and 2 of the sorted view.
    writeTagHistory({{kept, "Video", false}, {gone, "Video", false}, {fresh, "Video", true}});

    QHistoryListWgtEx list;
    // The rows are measured with visualRect and grabbed as pixels later, so the list needs a real
    // size and has to be shown.
    list.resize(400, 260);
    list.show();
    list.SetSortMode(QHistorySortModelEx::SortByTime, false);
    ASSERT_EQ(list.sortModel()->rowCount(), 3);
    // Grey row text, so the white title of a missing file stands out.
    list.sortModel()->setItemTextColor(QColor(90, 90, 90), QColor(90, 90, 90));
    // The file goes after loading, so its record is already in the list and the press is what
    // finds the file missing.
    QFile::remove(gone);
    // A press marks the missing file; the question is closed unanswered.
    auto* poll = new QTimer(&list);
    // The question blocks inside ClickItemView. The timer keeps firing in the box's own event
    // loop, finds the box, stops itself and closes it with result 0; without it the test would
    // hang.
    QObject::connect(poll, &QTimer::timeout, [poll]() {
        if (auto* box = qobject_cast<QZVMessageBox*>(QApplication::activeModalWidget())) {
            poll->stop();
            box->done(0);
        }
    });
    poll->start(20);
    list.ClickItemView(list.sortModel()->index(1, 0));
    // An empty path leaves the delegate without a new-file picture, which brings up the red cell
    // checked at the end.
    list.historyDelegate()->setItemNewAddImage(QString());
    ASSERT_EQ(list.historyDelegate()->newAddImage(), nullptr);
    // Selected or current rows may be painted differently, so both are cleared before the pixels
    // are counted.
    list.historyView()->clearSelection();
    list.historyView()->setCurrentIndex(QModelIndex());

    const QImage image = list.historyView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QTableViewEx* view = list.historyView();
    // These rectangles are relative to the viewport, as is the grabbed image, so no offset has to
    // be added.
    const QRect keptCover = view->visualRect(list.sortModel()->index(0, 0));
    const QRect goneCover = view->visualRect(list.sortModel()->index(1, 0));
    const QRect goneInfo = view->visualRect(list.sortModel()->index(1, 1));
    const QRect keptInfo = view->visualRect(list.sortModel()->index(0, 1));
    const QRect freshCover = view->visualRect(list.sortModel()->index(2, 0));
    const qreal dpr = image.devicePixelRatio();
    // The rectangles are in logical pixels, the image in device pixels. At a ratio of 2 the 60 x
    // 45 frame covers 120 x 90 image pixels.
    auto px = [dpr](QRect r) { return QRect(r.topLeft() * dpr, r.size() * dpr); };

    // The error mark (a red disc) sits in the middle of the missing file's cover.
    const QRect goneFrame(goneCover.left() + 10, goneCover.top() + (goneCover.height() - 45) / 2, 60, 45);
    EXPECT_GT(countNear(image, px(goneFrame), QColor(0xE5, 0x48, 0x4D)), 50);
    const QRect keptFrame(keptCover.left() + 10, keptCover.top() + (keptCover.height() - 45) / 2, 60, 45);
    // The same clip without a mark has no pixel near this red, so the count above comes from the
    // mark and not from the cover picture.
    EXPECT_EQ(countNear(image, px(keptFrame), QColor(0xE5, 0x48, 0x4D)), 0);
    // Its title is white; the kept file's title keeps the grey row text.
    const QRect titleBand(goneInfo.left(), goneInfo.top() + 16, goneInfo.width() - 10, 14);
    EXPECT_GT(countNear(image, px(titleBand), Qt::white, 60), 5);
    const QRect keptTitle(keptInfo.left(), keptInfo.top() + 16, keptInfo.width() - 10, 14);
    EXPECT_EQ(countNear(image, px(keptTitle), Qt::white, 60), 0);
    // Without a new-file mark the new file's whole cover cell is red.
    const QRect corner(freshCover.left() + 1, freshCover.top() + 1, 6, 6);
    // The corner lies left of the cover frame, which starts 10 pixels in, so no picture covers it.
    // Every pixel has to match: 36 at a ratio of 1, 144 at a ratio of 2.
    EXPECT_EQ(countNear(image, px(corner), QColor(255, 0, 0), 10), px(corner).width() * px(corner).height());
    EXPECT_EQ(countNear(image, px(QRect(keptCover.left() + 1, keptCover.top() + 1, 6, 6)), QColor(255, 0, 0), 10), 0);
}

// The cut is made at the last dot, so earlier dots stay in the name, and a name without a dot is
// offered whole.
TEST(HistoryPainter, TheEditorOffersTheNameWithoutItsExtension)
{
    struct Case
    {
        const char* shown;
        const char* offered;
    };
    const Case cases[] = {{"clip.mp4", "clip"}, {"My.Clip.final.mov", "My.Clip.final"}, {"README", "README"}};
    for (const Case& c : cases)
        EXPECT_EQ(QHistoryDelegateEx::editableName(c.shown), c.offered) << c.shown;
}

TEST(HistoryPainter, GeneratedStripsHaveFourStateCells)
{
    QHistoryDelegate painter;
    QHistoryDelegateInfo info;
    info.bgColor = QColor(10, 20, 30);
    info.hoverColor = QColor(200, 0, 0);
    info.maskRadius = 10;
    // The selected colour is set on the painter while the other two come with the info. Setting
    // the info afterwards must not reset it, as the third cell shows.
    painter.setSelectedBackgroundColor(QColor(0, 200, 0));
    painter.setDelegateInfo(info);
    const QImage strip = painter.backgroundStrip();
    ASSERT_EQ(strip.size(), QSize(800, 60));
    // Four cells of 200 pixels stand side by side, and each sample is taken in the middle of one:
    // normal, hover and selected, then a fourth that uses the normal background again.
    EXPECT_EQ(QColor(strip.pixel(100, 30)), info.bgColor);
    EXPECT_EQ(QColor(strip.pixel(300, 30)), info.hoverColor);
    EXPECT_EQ(QColor(strip.pixel(500, 30)), QColor(0, 200, 0));
    EXPECT_EQ(QColor(strip.pixel(700, 30)), info.bgColor);
    const QImage mask = painter.maskStrip();
    // The mask has four cells of 80 x 80. Point (40, 40) is the centre of the first, and (0, 0)
    // lies outside its corner rounding of radius 10.
    ASSERT_EQ(mask.size(), QSize(320, 80));
    EXPECT_EQ(qAlpha(mask.pixel(40, 40)), 0) << "the middle of a mask cell stays clear";
    EXPECT_GT(qAlpha(mask.pixel(0, 0)), 0) << "its corners are filled";
}
