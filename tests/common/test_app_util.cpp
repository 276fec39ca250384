/*
 * Pins down the QIAnyUtil helpers by feeding them chosen input and comparing the exact result. The
 * geometry, text, widget and cursor checks need nothing on disk, and most of the first two run
 * through tables of input and expected value. The file checks share the AppUtilFiles fixture and
 * work below its homePath(), where they write real files before asking for names or records.
 * External programs such as ffmpeg, identify, md5sum and stat supply the expected values there, so
 * that the helpers are not measured against themselves.
 */
#include "QIAnyUtil.h"
#include "QProjectConfig.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <thread>

TEST(AppUtilRects, FitRectangle)
{
    // The picture is scaled to fit inside the area with its aspect kept, then centred. First row:
    // a square picture in 100x50 is limited by the height, so it becomes 50x50 and starts at x =
    // 10 + (100 - 50) / 2 = 35. A null area yields the picture's own size at the origin, and a
    // zero or negative side yields a null rectangle. Odd leftovers are halved downwards: 101 - 100
    // leaves an offset of 0, and 100 - 75 leaves 12.
    struct Case
    {
        QRect area;
        QSize size;
        QRect expected;
    } cases[] = {
        {QRect(10, 10, 100, 50), QSize(400, 400), QRect(35, 10, 50, 50)},
        {QRect(), QSize(320, 240), QRect(0, 0, 320, 240)},
        {QRect(0, 0, 100, 100), QSize(0, 240), QRect()},
        {QRect(0, 0, 100, 100), QSize(320, -1), QRect()},
        {QRect(0, 0, 101, 50), QSize(2, 1), QRect(0, 0, 100, 50)},
        // Taller picture than the area: full height, width rounded.
        {QRect(0, 0, 100, 100), QSize(3, 4), QRect(12, 0, 75, 100)},
        // Wider picture: full width, height rounded half up (100 * 9 / 16 = 56.25).
        {QRect(5, 5, 100, 100), QSize(16, 9), QRect(5, 27, 100, 56)},
    };
    for (const Case& c : cases) {
        const QRect r = QIAnyUtil::CalcDrawRect(c.area, c.size);
        EXPECT_EQ(r, c.expected) << c.size.width() << "x" << c.size.height();
        // isNull needs width and height to be exactly zero, which is stricter than an empty or
        // invalid rectangle.
        if (c.expected.isNull()) {
            EXPECT_TRUE(r.isNull());
        }
    }
}

TEST(AppUtilRects, CropRectangle)
{
    // The reverse of fitting: the result is the part of the picture, in picture coordinates, that
    // fills the area without distortion. For an area of 100x50 and a picture of 400x400 the full
    // width is kept, the height becomes 400 * 50 / 100 = 200, and centring puts the top at (400 -
    // 200) / 2 = 100.
    struct Case
    {
        QRect area;
        QSize size;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 100, 50), QSize(400, 400), QRect(0, 100, 400, 200)},
        // The area's position does not matter.
        {QRect(70, 30, 100, 50), QSize(400, 400), QRect(0, 100, 400, 200)},
        // Same aspect: the whole picture.
        {QRect(0, 0, 160, 90), QSize(1280, 720), QRect(0, 0, 1280, 720)},
        // Taller area than the picture: full height, centred columns.
        {QRect(0, 0, 50, 100), QSize(400, 400), QRect(100, 0, 200, 400)},
        {QRect(0, 0, 100, 50), QSize(0, 400), QRect()},
        // An empty area has no aspect to crop to.
        {QRect(0, 0, 0, 50), QSize(400, 400), QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QIAnyUtil::CalcSrcRect(c.area, c.size), c.expected) << c.area.width() << "x" << c.area.height();
}

TEST(AppUtilTexts, SizesBothWays)
{
    // A unit is left only when its limit is exceeded, so 1024 still prints as bytes and 1025 is
    // the first value in KB. Bytes carry no decimals, larger units carry two. GB is the last unit,
    // which is why 5 * 1024 GB prints as 5120.00 GB.
    const QPair<unsigned long long, QString> sizes[] = {
        {0, "0 B"},          {1024, "1024 B"},           {1025, "1.00 KB"},          {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"}, {1073741824, "1024.00 MB"}, {1073741825, "1.00 GB"},
        {5ull * 1073741824ull * 1024ull, "5120.00 GB"},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(QIAnyUtil::size2String(s.first), s.second) << s.first;

    // The text must be a non-negative number, exactly one space and a unit in capitals; the other
    // forms here give 0. Fractions are allowed: 1.5 * 1048576 = 1572864. A result of 0 therefore
    // does not tell a bad text from a size of zero.
    const QPair<QString, unsigned long long> texts[] = {
        {"2 KB", 2048},  {"1.5 MB", 1572864}, {"3 B", 3},  {"1 GB", 1073741824}, {"2KB", 0},
        {"2 kb", 0},     {"2  KB", 0},        {"x KB", 0}, {"-2 KB", 0},         {"", 0},
    };
    for (const auto& t : texts)
        EXPECT_EQ(QIAnyUtil::CalcSize(t.first), t.second) << t.first.toStdString();

    EXPECT_EQ(QIAnyUtil::ResolutionString(1280, 720), "1280*720");
    EXPECT_EQ(QIAnyUtil::ResolutionString(QSize(1920, 1080)), "1920*1080");
}

TEST(AppUtilTexts, TimesAndDurations)
{
    // Milliseconds are cut off, not rounded, so 59999 stays at 59 seconds. Hours do not wrap after
    // a day and may take more than two digits.
    const QPair<long long, QString> durations[] = {
        {3723000, "01:02:03"}, {999, "00:00:00"}, {100LL * 3600 * 1000, "100:00:00"}, {59999, "00:00:59"},
    };
    for (const auto& d : durations)
        EXPECT_EQ(QIAnyUtil::MsecConvertToTimeString(d.first), d.second) << d.first;

    // Unlike the duration text, a QTime cannot pass 24 hours, so whole days drop out: 90000000 -
    // 86400000 = 3600000, which is one hour. A negative count gives an invalid time.
    EXPECT_EQ(QIAnyUtil::MsecConvertToTime(90000000), QTime(1, 0, 0, 0));
    EXPECT_EQ(QIAnyUtil::MsecConvertToTime(3723004), QTime(1, 2, 3, 4));
    EXPECT_FALSE(QIAnyUtil::MsecConvertToTime(-1).isValid());
    EXPECT_EQ(QIAnyUtil::TimeConvertToMs(QTime(1, 2, 3, 4)), 3723004);
    EXPECT_EQ(QIAnyUtil::TimeConvertToMs(QTime(23, 59, 59, 999)), 86399999);
}

TEST(AppUtilTexts, NameFromPath)
{
    // Both slash and backslash separate folders. With full set to false the part after the last
    // dot is returned, but the whole name comes back when it has no dot, or when the path has no
    // folder at all, as with the bare clip.mp4.
    struct Case
    {
        QString path;
        bool full;
        QString expected;
    } cases[] = {
        {"C:\\dir\\clip.mp4", true, "clip.mp4"}, {"C:\\dir\\clip.mp4", false, "mp4"},
        {"clip.mp4", false, "clip.mp4"},          {"/a/b/archive.tar.gz", false, "gz"},
        {"/a/b/README", false, "README"},         {"/a/b/", true, ""},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QIAnyUtil::GetNameFromPath(c.path, c.full), c.expected) << c.path.toStdString();
}

class AppUtilFiles : public zvtest::TempHomeTest
{
};

TEST_F(AppUtilFiles, SnapshotPathCreatesFolderAndNeverReturnsATakenName)
{
    const QString root = homePath() + "/s";
    // The doubled and trailing slashes must be gone from the result and the format must come back
    // in lower case.
    const QString path = QIAnyUtil::GetSnapshotPath(root + "//x/", "ScreenCapture", "JPG");
    // The root is escaped because a dot or another special character in the temporary path would
    // otherwise act as a pattern. The 17 digits are a time stamp down to the millisecond: 8 for
    // the date, 6 for the time, 3 for the milliseconds.
    const QRegularExpression form("^" + QRegularExpression::escape(root) + "/x/ScreenCapture_[0-9]{17}\\.jpg$");
    EXPECT_TRUE(form.match(path).hasMatch()) << path.toStdString();
    EXPECT_TRUE(QDir(root + "/x").exists());

    // Empty prefix and format.
    const QString plain = QIAnyUtil::GetSnapshotPath(root, "", "");
    EXPECT_TRUE(QRegularExpression("/Snapshot_[0-9]{17}\\.png$").match(plain).hasMatch()) << plain.toStdString();

    // No folder: no path, and nothing is created.
    auto everything = [this] {
        // Walks the whole home folder, hidden entries included, so that a file or folder created
        // anywhere below it changes the list.
        QStringList all;
        QDirIterator it(homePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        return all;
    };
    const QStringList before = everything();
    EXPECT_EQ(QIAnyUtil::GetSnapshotPath("", "ScreenCapture", "JPG"), "");
    EXPECT_EQ(everything(), before);

    // Names already on disk are never handed out again.
    for (int i = 0; i < 50; ++i) {
        // The call only hands out a name and leaves the file to the caller, so the loop writes
        // each file itself. Without that write, two calls within one millisecond would have no
        // taken name to avoid.
        const QString p = QIAnyUtil::GetSnapshotPath(root, "Cap", "PNG");
        ASSERT_FALSE(QFileInfo::exists(p)) << p.toStdString();
        ASSERT_TRUE(zvtest::writeFile(p, "x"));
    }
}

TEST_F(AppUtilFiles, SnapshotPathNumbersATakenName)
{
    // Take the name of every millisecond of the next ten seconds, so the next
    // call finds its stamp taken.
    const QString root = homePath() + "/pin";
    QDir().mkpath(root);
    QString next;
    // Filling the window costs time, and on a slow disk the clock may run past it before the call.
    // Such an attempt proves nothing and is repeated with a fresh start, up to five times.
    for (int attempt = 0; attempt < 5 && next.isEmpty(); ++attempt) {
        const QDateTime start = QDateTime::currentDateTime();
        for (int ms = 0; ms < 10000; ++ms)
            zvtest::writeFile(QString("%1/P_%2.jpg").arg(root, start.addMSecs(ms).toString("yyyyMMddhhmmsszzz")), "x");
        const QString candidate = QIAnyUtil::GetSnapshotPath(root, "P", "JPG");
        // The clock is read after the call, so if it is still inside the window, the stamp used by
        // the call was inside it too.
        if (start.msecsTo(QDateTime::currentDateTime()) < 10000) // else the clock left the filled window
            next = candidate;
    }
    ASSERT_FALSE(next.isEmpty());
    // The stamp stays as it is and the first free number, here 1, is put before the suffix.
    EXPECT_TRUE(QRegularExpression("/P_[0-9]{17}-1\\.jpg$").match(next).hasMatch()) << next.toStdString();
    EXPECT_FALSE(QFileInfo::exists(next));
}

TEST_F(AppUtilFiles, SnapshotRecordAndThumbnail)
{
    ZV_REQUIRE_PROGRAM("ffmpeg");
    ZV_REQUIRE_PROGRAM("identify");
    // The space in the folder name checks that such a path survives the whole way.
    const QString png = homePath() + "/shots dir/p.png";
    QDir().mkpath(QFileInfo(png).path());
    ASSERT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x480", "-frames:v", "1", png})
                  .exitCode,
              0);

    const convertedInfo info = QIAnyUtil::WriteSnapshotInfoIntoXML(png);
    // The thumbnail is named after the MD5 of the path's UTF-8 text, not of the image data, so the
    // path goes to md5sum as its input. The tool prints more after the sum, hence the cut to 32
    // hex digits.
    const QString md5 = QString::fromLatin1(zvtest::run("md5sum", {}, 60000, png.toUtf8()).out.left(32));
    const QString thumb = QZVProjectPath::getAppDataPath() + "/Temp/" + md5 + ".JPG";
    EXPECT_EQ(info.strImgPath, thumb);
    ASSERT_TRUE(QFileInfo::exists(thumb));
    // The aspect is kept: 640x480 at a width of 60 gives a height of 60 * 480 / 640 = 45.
    EXPECT_EQ(zvtest::run("identify", {"-format", "%m %wx%h", thumb}).out, "JPEG 60x45");

    EXPECT_EQ(info.strConvertedPath, png);
    EXPECT_EQ(info.strResolution, "640*480");
    EXPECT_EQ(info.nWidth, 640);
    EXPECT_EQ(info.nHeight, 480);
    EXPECT_EQ(info.strFormat, "png");
    EXPECT_EQ(info.strExtend, "png");
    const unsigned long long bytes = zvtest::run("stat", {"-c", "%s", png}).out.trimmed().toULongLong();
    EXPECT_EQ(info.llFileSize, qint64(bytes));
    EXPECT_EQ(info.strSize, QIAnyUtil::size2String(bytes));
    EXPECT_TRUE(info.bImageFile && info.bNewFile);
    EXPECT_GT(info.llCreateTime, 0);

    // A second call keeps the thumbnail as it is.
    const QDateTime mtime = QFileInfo(thumb).lastModified();
    // Lets the clock move on, so that a rewritten thumbnail would show a different modification
    // time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const convertedInfo again = QIAnyUtil::WriteSnapshotInfoIntoXML(png);
    EXPECT_EQ(again.strImgPath, thumb);
    EXPECT_EQ(QFileInfo(thumb).lastModified(), mtime);
}

TEST_F(AppUtilFiles, UnreadableImageGivesAnEmptyRecordWithoutThumbnail)
{
    const QString bad = homePath() + "/broken.png";
    zvtest::writeFile(bad, "not an image");
    const convertedInfo info = QIAnyUtil::WriteSnapshotInfoIntoXML(bad);
    // A picture that cannot be decoded still yields a record: the resolution is zero, the size is
    // that of the 12 bytes written above, and the thumbnail path is filled in although no file
    // stands there. Callers cannot take a non-empty path as proof of a thumbnail.
    EXPECT_EQ(info.strResolution, "0*0");
    EXPECT_EQ(info.llFileSize, 12);
    EXPECT_TRUE(info.strImgPath.endsWith(".JPG"));
    EXPECT_FALSE(QFileInfo::exists(info.strImgPath));
}

TEST(AppUtilNames, TaskNamesNeverRepeatAndApplicationPathIsExecutable)
{
    // A set drops duplicates, so 500 entries at the end mean that no name came twice.
    QSet<QString> names;
    for (int i = 0; i < 500; ++i) {
        const QString name = QIAnyUtil::GetTaskName();
        EXPECT_TRUE(QRegularExpression("^[^ ]*\\{[0-9a-f]{32}\\}$").match(name).hasMatch()) << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 500);

    const QString app = QIAnyUtil::GetApplicationPath();
    EXPECT_EQ(zvtest::run("test", {"-x", app}).exitCode, 0) << app.toStdString();
    EXPECT_FALSE(app.contains("//"));
}

TEST(AppUtilWidgets, CentringOverTheParent)
{
    QWidget parent;
    parent.setGeometry(100, 200, 400, 300);
    QWidget smaller;
    smaller.setGeometry(0, 0, 101, 51);
    QIAnyUtil::MoveToCenterOfParentWidget(&smaller, &parent);
    // Half the free space on each side, rounded down: (400 - 101) / 2 = 149 and (300 - 51) / 2 =
    // 124.
    EXPECT_EQ(smaller.pos(), QPoint(100 + 149, 200 + 124));

    // Larger than the parent: up and left by half the difference, toward zero.
    QWidget larger;
    larger.setGeometry(0, 0, 503, 401);
    QIAnyUtil::MoveToCenterOfParentWidget(&larger, &parent);
    // The differences are -103 and -101; halved toward zero they give -51 and -50, where rounding
    // down would give -52 and -51.
    EXPECT_EQ(larger.pos(), QPoint(100 - 51, 200 - 50));

    // With either widget null the call must do nothing, so the position from the step before, (49,
    // 150), has to remain.
    QIAnyUtil::MoveToCenterOfParentWidget(nullptr, &parent);
    QIAnyUtil::MoveToCenterOfParentWidget(&larger, nullptr);
    EXPECT_EQ(larger.pos(), QPoint(49, 150));

    // A widget inside a window: centred on it where it shows on the screen.
    QWidget inner(&parent);
    inner.setGeometry(8, 30, 200, 100);
    QIAnyUtil::MoveToCenterOfParentWidget(&smaller, &inner);
    // The inner widget's position is relative to its parent, so both offsets add up before the
    // free half, (200 - 101) / 2 = 49 and (100 - 51) / 2 = 24, is added.
    EXPECT_EQ(smaller.pos(), QPoint(100 + 8 + 49, 200 + 30 + 24));
}

TEST(AppUtilCursor, DrawsThePictureWithItsHotSpotOnThePosition)
{
    QImage cursor(4, 3, QImage::Format_ARGB32_Premultiplied);
    cursor.fill(QColor(255, 0, 0));
    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    ASSERT_TRUE(QIAnyUtil::DrawCursorEx(&target, &cursor, QPoint(10, 10), QPoint(1, 2)));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // The hot spot is taken off the position: (10, 10) - (1, 2) puts the top left corner
            // at (9, 8), and the 4x3 picture covers x 9 to 12 and y 8 to 10. The target starts
            // transparent, so alpha alone shows where something was drawn.
            const bool inside = x >= 9 && x < 13 && y >= 8 && y < 11;
            EXPECT_EQ(qAlpha(target.pixel(x, y)), inside ? 255 : 0) << x << "," << y;
        }

    QImage none;
    QImage nullTarget;
    EXPECT_FALSE(QIAnyUtil::DrawCursorEx(&target, &none, QPoint(), QPoint()));
    EXPECT_FALSE(QIAnyUtil::DrawCursorEx(&target, nullptr, QPoint(), QPoint()));
    EXPECT_FALSE(QIAnyUtil::DrawCursorEx(&nullTarget, &cursor, QPoint(), QPoint()));
    EXPECT_FALSE(QIAnyUtil::DrawCursorEx(nullptr, &cursor, QPoint(), QPoint()));

    // An image takes only one active painter at a time, so this one is opened after the checks
    // that pass the target itself.
    QPainter painter(&target);
    EXPECT_TRUE(QIAnyUtil::DrawCursor(&painter, &cursor, QPoint(0, 0), QPoint(0, 0)));
    EXPECT_FALSE(QIAnyUtil::DrawCursor(&painter, &none, QPoint(), QPoint()));
    EXPECT_FALSE(QIAnyUtil::DrawCursor(nullptr, &cursor, QPoint(), QPoint()));
    EXPECT_FALSE(QIAnyUtil::DrawCurrentCursor(nullptr, QPoint()));
}
