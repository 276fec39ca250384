// Native helpers, utilities, media texts, the property list writer and the
// HTTP request helper (against a scripted server on 127.0.0.1).
#include "KXComUtils.h"
#include "KXHttpRequest.h"
#include "QStatusbarObject.h"
#include "ZVHelper.h"
#include "ZvCommonInterface.h"
#include "ZvPrivileged.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

// Runs the event loop until the condition holds or the time is up, since signals and network
// replies are delivered only while events are processed. The condition is tested once more at the
// end, so one that comes true in the last round still counts.
bool waitFor(const std::function<bool()>& cond, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

} // namespace

// ---- media texts ----

TEST(ZVHelperText, TimeSizeAndBitRateTables)
{
    // Input is microseconds, cut down to whole units: 59999999 gives 59 s. Type 1 spells out the
    // units and starts at the largest one needed, type 0 is a clock with milliseconds, and type 2
    // counts minutes past 60 (3661 s is 61 min 01 s) and is blank for 30 s. An unknown type gives
    // an empty text.
    struct { unsigned long long us; int type; const char* text; } counts[] = {
        {59999999ULL, 1, "59 s"},
        {3600000000ULL, 1, "01 h 00 min 00 s"},
        {61000000ULL, 1, "01 min 01 s"},
        {3723456000ULL, 0, "01:02:03.456"},
        {5000ULL, 0, "00:00:00.005"},
        {30000000ULL, 2, ""},
        {61000000ULL, 2, "61 s"},
        {3661000000ULL, 2, "61 min 01 s"},
        {61000000ULL, 7, ""},
    };
    for (const auto& c : counts)
        EXPECT_EQ(ZVHelper::getCountStringTime(c.us, c.type), QString(c.text)) << c.us << " type " << c.type;

    EXPECT_EQ(ZVHelper::getPlayTime(61000000ULL, 3725000000ULL), "00:01:01 / 01:02:05");
    EXPECT_EQ(ZVHelper::getTime(0), "00:00:00");
    EXPECT_EQ(ZVHelper::getTime(360000000000ULL), "100:00:00"); // hours are not wrapped

    // Steps are 1024, with two decimals from KB upwards. Zero is written without a space, and a
    // negative number stays in bytes. The last row is 5 GB plus 536870912 bytes, half a GB, hence
    // 5.50.
    struct { long long bytes; const char* text; } sizes[] = {
        {0, "0B"}, {1, "1 B"}, {1023, "1023 B"}, {-5, "-5 B"}, {1024, "1.00 KB"}, {1536, "1.50 KB"},
        {1048576, "1.00 MB"}, {1073741824LL, "1.00 GB"}, {5LL * 1073741824LL + 536870912LL, "5.50 GB"},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(ZVHelper::getFileSizeToString(s.bytes), QString(s.text)) << s.bytes;

    // Rates use steps of 1000 and drop the remainder: 128999 / 1000 gives 128.
    struct { int bps; const char* text; } rates[] = {
        {999, "999 bps"}, {-3, "-3 bps"}, {1000, "1 kps"}, {128999, "128 kps"},
    };
    for (const auto& r : rates)
        EXPECT_EQ(ZVHelper::getBitRate(r.bps), QString(r.text)) << r.bps;
}

TEST(ZVHelperProbe, NonMediaFileAnswersNothing)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt");
    zvtest::writeFile(text, "just some words\n");
    // A file that is not media is an ordinary answer, not an error: the probes give false, zero,
    // an empty text or a null picture.
    EXPECT_FALSE(ZVHelper::hasVedeoOrAudio(text));
    EXPECT_FALSE(ZVHelper::isDVDDir(dir.path()));
    EXPECT_EQ(ZVHelper::GetFileDuration(text), 0u);
    EXPECT_TRUE(ZVHelper::getFileTime(text).isEmpty());
    EXPECT_TRUE(ZVHelper::getCoverImage(dir.filePath("missing.mp4")).isNull());
}

TEST(ZVHelperProbe, RealVideoHasDurationAndFirstPicture)
{
    ZV_REQUIRE_PROGRAM("ffmpeg");
    QTemporaryDir dir;
    const QString mp4 = dir.filePath("clip.mp4");
    // The clip is generated on the spot from ffmpeg's test sources: two seconds of 160 by 120
    // video with a tone.
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2",
                                    "-f", "lavfi", "-i", "sine=duration=2", "-shortest", "-c:v", "mpeg4", "-c:a", "aac", mp4});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(ZVHelper::hasVedeoOrAudio(mp4));
    const auto d = ZVHelper::GetFileDuration(mp4);
    // The duration is in microseconds. The range of 1.8 to 2.3 s leaves room for sound and picture
    // streams that do not end at exactly 2 s.
    EXPECT_GT(d, 1800000u);
    EXPECT_LT(d, 2300000u);
    EXPECT_EQ(ZVHelper::getFileTime(mp4), "00:00:02");
    const QImage cover = ZVHelper::getCoverImage(mp4);
    ASSERT_FALSE(cover.isNull());
    EXPECT_EQ(cover.size(), QSize(160, 120));
}

TEST(ZVHelperProbe, CoverArtComesBeforeTheFirstPicture)
{
    ZV_REQUIRE_PROGRAM("ffmpeg");
    QTemporaryDir dir;
    QImage red(32, 24, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(dir.filePath("cover.png")));
    const QString mp3 = dir.filePath("song.mp3");
    // The attached_pic disposition marks the PNG stream as cover art instead of an ordinary video
    // track.
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-i", dir.filePath("cover.png"),
                                    "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png",
                                    "-disposition:v:0", "attached_pic", "-id3v2_version", "3", mp3});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(ZVHelper::hasVedeoOrAudio(mp3));
    const QImage cover = ZVHelper::getCoverImage(mp3);
    ASSERT_FALSE(cover.isNull());
    EXPECT_EQ(cover.size(), QSize(32, 24));
    // PNG loses nothing, so the colour can be compared exactly.
    EXPECT_EQ(cover.pixelColor(5, 5), QColor(255, 0, 0));
}

// ---- native helpers ----

TEST(ZvCommonInterfaceTest, Utf32ConversionOwnsItsBufferAndRejectsInvalidText)
{
    // One character each of one, two, three and four UTF-8 bytes. On Linux wchar_t has 32 bits, so
    // even U+1F3AC takes a single element, and the fifth comparison checks the terminating zero.
    auto ok = ZvCommonInterface::ConvertCharToUtft32("A\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xac");
    ASSERT_TRUE(ok);
    const wchar_t expected[] = {L'A', 0xE9, 0x20AC, 0x1F3AC, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(uint32_t(ok[i]), uint32_t(expected[i])) << i;
    // The text ends in the middle of a two-byte character.
    EXPECT_FALSE(ZvCommonInterface::ConvertCharToUtft32("bad \xc3"));
    EXPECT_FALSE(ZvCommonInterface::ConvertCharToUtft32("\xc0\xaf")); // overlong
    EXPECT_FALSE(ZvCommonInterface::ConvertCharToUtft32(nullptr));
}

TEST(ZvCommonInterfaceTest, ClocksSleepAndRevealGoThroughBackends)
{
    // Both threads may set this flag, so it is atomic. Each thread compares only its own
    // successive readings, which must never go backwards while the other reads the same clock.
    std::atomic<bool> decreased{false};
    auto worker = [&] {
        unsigned long long last = ZvCommonInterface::getSystemTime();
        for (int i = 0; i < 20000; ++i) {
            const unsigned long long now = ZvCommonInterface::getSystemTime();
            if (now < last)
                decreased = true;
            last = now;
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_FALSE(decreased);
    const auto t0 = ZvCommonInterface::getSystemTime();
    // Sleep and getSystemTime both count microseconds, so 20000 is 20 ms.
    ZvCommonInterface::Sleep(20000);
    EXPECT_GE(ZvCommonInterface::getSystemTime() - t0, 20000u);
    // The date is in microseconds too; a value in seconds or milliseconds would fall far short of
    // this bound.
    EXPECT_GT(ZvCommonInterface::getDateTime(), 1600000000ULL * 1000000ULL);

    QStringList revealed;
    // The backend records the path instead of opening a file manager. Repeated slashes are merged
    // and backslashes become slashes before it is called.
    ZvFileReveal::setBackend([&](const QString& p) { revealed << p; return true; });
    ZvCommonInterface::showFileInFolder("/tmp//a\\b//c.mp4");
    ZVHelper::setOpenFinder("/tmp//x\\y.mp4");
    // The backend holds a reference to a local list, so it must be removed before the test
    // returns.
    ZvFileReveal::setBackend(nullptr);
    EXPECT_EQ(revealed, QStringList({"/tmp/a/b/c.mp4", "/tmp/x/y.mp4"}));

    QList<ZvPower::Action> actions;
    // With this backend in place the two calls are only recorded; otherwise they would reach the
    // real power handling of the machine running the test.
    ZvPower::setBackend([&](ZvPower::Action a) { actions << a; return true; });
    ZvCommonInterface::shutdownComputer();
    ZvCommonInterface::sleepComputer();
    ZvPower::setBackend(nullptr);
    EXPECT_EQ(actions, QList<ZvPower::Action>({ZvPower::PowerOff, ZvPower::Suspend}));
}

TEST(ZvCommonInterfaceTest, WritableFolderTestUsesAFreeNameAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QString first = folder + "Zenvora Screen Recorder.txt";
    // A file of this name is already there. The check must neither overwrite it nor leave another
    // file behind.
    zvtest::writeFile(first, "keep me");
    EXPECT_TRUE(ZvCommonInterface::isWritableDir(folder));
    EXPECT_EQ(zvtest::readFile(first), "keep me");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"Zenvora Screen Recorder.txt"}));

    QDir(folder).mkdir("ro");
    // Reading and entering are allowed, writing is not.
    QFile::setPermissions(folder + "ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // As root the permissions are not enforced and the folder is writable.
    EXPECT_EQ(ZvCommonInterface::isWritableDir(folder + "ro/"), QFileInfo(folder + "ro").isWritable());
    EXPECT_TRUE(QDir(folder + "ro").entryList(QDir::Files).isEmpty());
}

TEST(ZvCommonInterfaceTest, PropertyListLoadsWithPlistlibAndIsWrittenOnce)
{
    ZV_REQUIRE_PROGRAM("python3");
    QTemporaryDir dir;
    const QString plist = dir.filePath("Info.plist");
    ZvCommonInterface::InitInfoToFile(plist.toUtf8().constData());
    // Prints each key with a pair of type name and value, such as "bool" and false, because JSON
    // alone would not show which Python type plistlib gave the entry.
    const char* check = R"(
import plistlib, sys, json
d = plistlib.load(open(sys.argv[1], 'rb'))
print(json.dumps({k: [type(v).__name__, v] for k, v in d.items()}))
)";
    auto r = zvtest::run("python3", {"-c", check, plist});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    // Element 1 of the pair is the value; element 0, used by the next helper, is the type name.
    auto str = [&](const char* k) { return o.value(k).toArray().at(1).toString(); };
    auto type = [&](const char* k) { return o.value(k).toArray().at(0).toString(); };
    EXPECT_EQ(str("CFBundleVersion"), "2.6.0.57");
    EXPECT_EQ(str("CFBundleShortVersionString"), "2.6.0");
    EXPECT_TRUE(str("SUFeedURL").startsWith("https://"));
    EXPECT_TRUE(str("SUFeedURL").endsWith("/api/product/version?pid=360&ver=2.6.0.57")) << str("SUFeedURL").toStdString();
    EXPECT_EQ(str("CFBundleDisplayName"), "Zenvora Screen Recorder");
    EXPECT_EQ(str("CFBundleIdentifier"), ZvCommonInterface::bundleIdentifier());
    EXPECT_FALSE(str("CFBundleIdentifier").contains(' '));
    EXPECT_EQ(str("SUPublicDSAKeyFile"), "DSAKeyFile.pem");
    EXPECT_EQ(type("SUEnableSystemProfiling"), "bool");
    EXPECT_FALSE(o.value("SUEnableSystemProfiling").toArray().at(1).toBool());
    EXPECT_FALSE(o.contains("NSAppTransportSecurity"));
    // The keys checked above are all there are, so an added entry must be counted here as well.
    EXPECT_EQ(o.size(), 7);
    for (const char* k : {"CFBundleVersion", "SUFeedURL", "CFBundleIdentifier"})
        EXPECT_EQ(type(k), "str") << k;

    // Comparing hashes shows that a second call leaves every byte of an up-to-date list as it was.
    auto sha = [&] { return zvtest::run("sha256sum", {plist}).out; };
    const QByteArray before = sha();
    ZvCommonInterface::InitInfoToFile(plist.toUtf8().constData());
    EXPECT_EQ(sha(), before);

    // A list with other keys gains ours and keeps its own.
    const QString other = dir.filePath("Other.plist");
    zvtest::writeFile(other, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Extra</key><integer>7</integer>"
                             "<key>NSAppTransportSecurity</key><dict><key>NSAllowsArbitraryLoads</key><true/></dict></dict></plist>");
    // Extra stays and the missing entries are added, but the list's own NSAppTransportSecurity is
    // taken out.
    ZvCommonInterface::InitInfoToFile(other.toUtf8().constData());
    r = zvtest::run("python3", {"-c", check, other});
    const QJsonObject o2 = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o2.value("Extra").toArray().at(1).toInt(), 7);
    EXPECT_EQ(o2.value("CFBundleShortVersionString").toArray().at(1).toString(), "2.6.0");
    EXPECT_FALSE(o2.contains("NSAppTransportSecurity"));

    // A broken list is left alone.
    const QString broken = dir.filePath("Broken.plist");
    zvtest::writeFile(broken, "<plist><dict><key>a</key>");
    ZvCommonInterface::InitInfoToFile(broken.toUtf8().constData());
    EXPECT_EQ(zvtest::readFile(broken), "<plist><dict><key>a</key>");

    // A folder that cannot be written gets no file and no partial file.
    ZvCommonInterface::InitInfoToFile(dir.filePath("absent/Info.plist").toUtf8().constData());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("absent")));
    QDir(dir.path()).mkdir("ro");
    QFile::setPermissions(dir.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root can write regardless of the mode, so the check runs only where the folder really
    // refuses writing.
    if (!QFileInfo(dir.filePath("ro")).isWritable()) {
        ZvCommonInterface::InitInfoToFile(dir.filePath("ro/Info.plist").toUtf8().constData());
        // Hidden entries are listed too, so that a leftover temporary file starting with a dot
        // would be noticed.
        EXPECT_TRUE(QDir(dir.filePath("ro")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
}

TEST(ZvCommonInterfaceTest, AppVersionFallsBackWithoutTheEntry)
{
    const QString file = ZvCommonInterface::getAppInfoFile();
    ASSERT_TRUE(file.endsWith("/Info.plist"));
    // The fallback version can be checked only when no property list lies at the expected place.
    if (!QFileInfo::exists(file)) {
        EXPECT_EQ(ZvCommonInterface::getAppVersion(), "2.6.0");
    }
    EXPECT_FALSE(ZvCommonInterface::SystemVersionInfo().isEmpty());
}

// ---- system utility class ----

TEST(KXComUtilsTest, Sha1MatchesSha1sum)
{
    ZV_REQUIRE_PROGRAM("sha1sum");
    // The empty text has a hash as well, and the last text shows that the UTF-8 bytes are hashed.
    for (const QString& text : {QString(""), QString("abc"), QString::fromUtf8("Zenvora – Aufnahme ✓ 录屏")}) {
        auto r = zvtest::run("sha1sum", {}, 10000, text.toUtf8());
        // sha1sum prints 40 hex digits followed by the file name, so only the first 40 characters
        // are compared.
        EXPECT_EQ(KXComUtils::sha1(text), QString::fromLatin1(r.out.left(40))) << text.toStdString();
    }
}

// Temporary files (screen grabs, intermediate files) go to a folder only this user may
// enter, never to one someone else made or opened up under the shared temporary folder.
TEST(KXComUtilsTest, TempFilesLiveInAPrivateFolder)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // The shared temporary folder is redirected to one of the test's own, so the attempts below do
    // not touch the real one.
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const QString own = shared.path() + QString("/zenvora-%1").arg(::geteuid());
    // Uses lstat so that a link is judged itself and not its target. The mask keeps the special
    // bits along with the permissions, and -1 stands for a missing path.
    auto mode = [](const QString& p) {
        struct stat st;
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // The first call creates the folder, named after the user id and open to its owner alone.
    EXPECT_EQ(KXComUtils::filePathForTempDirectory("grab.png"), own + "/grab.png");
    EXPECT_EQ(mode(own), 0700);
    // Someone opened it up, or put a link in its place: a folder of a name no one can
    // guess, noted in this user's cache folder, so the next call finds the same one.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(shared.path() + "/cache"));
    const QRegularExpression fallback("^" + QRegularExpression::escape(own) + "-[A-Za-z0-9]{6}/grab.png$");
    ::chmod(QFile::encodeName(own).constData(), 0777);
    // The folder is now open to everyone, so it is no longer used: the path moves to a folder with
    // six random characters added to the name, again with mode 0700.
    const QString made = KXComUtils::filePathForTempDirectory("grab.png");
    EXPECT_TRUE(fallback.match(made).hasMatch()) << made.toStdString();
    EXPECT_EQ(mode(QFileInfo(made).absolutePath()), 0700);
    QDir().rmdir(own);
    ASSERT_TRUE(QFile::link(shared.path(), own));
    // A link stands at the usual name now. The answer must be the same folder as before, which
    // shows that the noted name is used again instead of a new one being made each time.
    EXPECT_EQ(KXComUtils::filePathForTempDirectory("grab.png"), made);
    // Only root can give a folder away with chown. The mode is right in this case, so it is the
    // owner alone that makes the folder unusable.
    if (::geteuid() == 0) {
        // Another account's folder of that name.
        QFile::remove(own);
        ASSERT_TRUE(QDir().mkdir(own));
        ::chmod(QFile::encodeName(own).constData(), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
        EXPECT_EQ(KXComUtils::filePathForTempDirectory("grab.png"), made);
    }
    qputenv("XDG_CACHE_HOME", oldCache);
    // qgetenv gives an empty array both for an unset and for an empty variable, so an empty old
    // value is put back by unsetting it.
    if (oldCache.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    qputenv("TMPDIR", oldTmp);
    if (oldTmp.isEmpty())
        qunsetenv("TMPDIR");
}

TEST(KXComUtilsTest, TextAndSizeTables)
{
    // These sizes step by 1000 with one decimal, unlike the 1024 steps of ZVHelper, and never go
    // below KB: 999 bytes round to 1.0 KB and 3 bytes to 0.0 KB.
    struct { quint64 bytes; const char* text; } disk[] = {
        {999, "1.0 KB"}, {3, "0.0 KB"}, {1500000, "1.5 MB"}, {2500000000ULL, "2.5 GB"}, {3200000000000ULL, "3.2 TB"},
    };
    for (const auto& d : disk)
        EXPECT_EQ(KXComUtils::formatDiskSize(d.bytes), QString(d.text)) << d.bytes;

    // Blanks and dots at the start and the blank at the end go, and so do the colon and slash
    // inside; the dot before the extension stays.
    EXPECT_EQ(KXComUtils::fileNameByTrimmingSpecialCharacters("  ..my:file/name.mp4 "), "myfilename.mp4");
    EXPECT_EQ(KXComUtils::fileNameByTrimmingSpecialCharacters(""), "");
    EXPECT_EQ(KXComUtils::stringByTrimmingWhitespace(" \n a b \t\n"), "a b");
    EXPECT_EQ(KXComUtils::encStringByAddingPercentEscapes("a b&c=d/é?"), "a%20b%26c%3Dd%2F%C3%A9%3F");
    // Matching ignores case, so the X in the pattern finds both 1x and 22X, and $1 inserts the
    // digits.
    EXPECT_EQ(KXComUtils::stringByReplacingWithMatches("(\\d+)X", "1x 22X c", "<$1>"), "<1> <22> c");
    // A pattern that does not compile leaves the text unchanged.
    EXPECT_EQ(KXComUtils::stringByReplacingWithMatches("(", "keep", "z"), "keep");
    EXPECT_EQ(KXComUtils::stringByReplacingWithMatches("a", QString(), "z"), QString());

    // fitSize keeps the proportions and only shrinks: 100 by 50 stays, 400 by 200 is halved, and
    // 100 by 400 is halved to 50 by 200.
    EXPECT_EQ(KXComUtils::fitSize({100, 50}, {200, 200}), QSizeF(100, 50));
    EXPECT_EQ(KXComUtils::fitSize({400, 200}, {200, 200}), QSizeF(200, 100));
    EXPECT_EQ(KXComUtils::fitSize({100, 400}, {200, 200}), QSizeF(50, 200));
    // fillSize also enlarges: the factor 2 brings 100 by 50 to 200 by 100.
    EXPECT_EQ(KXComUtils::fillSize({100, 50}, {200, 200}), QSizeF(200, 100));
    EXPECT_TRUE(KXComUtils::croppedImage(QImage(), {10, 10}).isNull());
    QImage big(400, 200, QImage::Format_RGB32);
    big.fill(Qt::red);
    // The picture keeps its proportions and comes back as 200 by 100, not as a square.
    EXPECT_EQ(KXComUtils::croppedImage(big, {200, 200}).size(), QSize(200, 100));

    // Invalid values are replaced in place by empty strings, in nested maps too, while real values
    // such as 1 stay.
    QVariantMap d{{"a", QVariant()}, {"b", QVariantMap{{"c", QVariant()}, {"d", 1}}}};
    KXComUtils::safeDictionart(d);
    EXPECT_EQ(d["a"].toString(), "");
    EXPECT_EQ(d["b"].toMap()["c"].type(), QVariant::String);
    EXPECT_EQ(d["b"].toMap()["d"].toInt(), 1);

    // The first dot stays as the decimal point and the later parts are joined: 2, then 6, 0 and
    // 57, give 2.6057.
    EXPECT_DOUBLE_EQ(KXComUtils::versionFloat("2.6.0.57"), 2.6057);
    EXPECT_EQ(KXComUtils::versionFloat(""), 0.0);
}

TEST(KXComUtilsTest, BundleVersionsAndSystemVersion)
{
    QTemporaryDir dir;
    // Letters inside a part are ignored, so 1b counts as 1. A missing part is -1, and a fourth
    // part is dropped.
    struct { const char* version; int major, minor, bugfix; } cases[] = {
        {"2.6", 2, 6, -1}, {"3.1b.7x", 3, 1, 7}, {"", -1, -1, -1}, {"10.2.3.4", 10, 2, 3},
    };
    for (const auto& c : cases) {
        const QString bundle = dir.filePath(QString("B%1.driver").arg(c.version));
        QDir().mkpath(bundle + "/Contents");
        // The row with the empty version gets no property list at all, so it covers a bundle
        // without one.
        if (*c.version)
            zvtest::writeFile(bundle + "/Contents/Info.plist",
                              QString("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleVersion</key>"
                                      "<string>%1</string></dict></plist>").arg(c.version).toUtf8());
        int a = -1, b = -1, x = -1;
        KXComUtils::applicationVersion(bundle, &a, &b, &x);
        EXPECT_EQ(a, c.major) << c.version;
        EXPECT_EQ(b, c.minor) << c.version;
        EXPECT_EQ(x, c.bugfix) << c.version;
        EXPECT_TRUE(KXComUtils::checkIsExistsDir(bundle));
    }
    EXPECT_FALSE(KXComUtils::checkIsExistsDir(QString()));
    zvtest::writeFile(dir.filePath("plain"), "x");
    EXPECT_FALSE(KXComUtils::checkIsExistsDir(dir.filePath("plain")));

    const auto v = KXComUtils::osVerison();
    // The running version is not less than itself; raising the major number by one makes it so.
    EXPECT_FALSE(KXComUtils::isLessThanSystemVersion(int(v.major), int(v.minor), int(v.patch)));
    EXPECT_TRUE(KXComUtils::isLessThanSystemVersion(int(v.major) + 1, 0, 0));
    // The major number sits in the bits from 48 upwards, so packed versions compare correctly as
    // plain numbers.
    EXPECT_EQ(KXComUtils::systemVersionUInt64() >> 48, quint64(v.major));
}

class KXComUtilsFiles : public zvtest::TempHomeTest
{
};

TEST_F(KXComUtilsFiles, TrashRenameDeleteAndFolderSizes)
{
    const QString docs = KXComUtils::userDocumentsDirectory();
    QDir().mkpath(docs);
    const QString trash = KXComUtils::userTrashDirectory();
    QDir().mkpath(trash);
    // The plain name and the prefix 1_ are both taken, so the file moved below must become
    // 2_rec.mp4 and leave the two older ones alone.
    zvtest::writeFile(trash + "/rec.mp4", "old");
    zvtest::writeFile(trash + "/1_rec.mp4", "older");
    const QString file = docs + "/rec.mp4";
    zvtest::writeFile(file, "new!");
    ASSERT_TRUE(KXComUtils::moveToTrash(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(zvtest::readFile(trash + "/2_rec.mp4"), "new!");
    // The freedesktop trash keeps a .trashinfo file in the info folder beside the files; its Path
    // entry records where the file came from.
    EXPECT_TRUE(zvtest::readFile(QFileInfo(trash).path() + "/info/2_rec.mp4.trashinfo").contains("Path=" + docs + "/rec.mp4"));
    // The file is already gone, so a second move fails, as it does for an empty path.
    EXPECT_FALSE(KXComUtils::moveToTrash(file));
    EXPECT_FALSE(KXComUtils::moveToTrash(QString()));

    zvtest::writeFile(docs + "/a.txt", "12345");
    EXPECT_FALSE(KXComUtils::renameFile(docs + "/none.txt", "b.txt"));
    // The second argument is a bare name; the file stays in its folder.
    ASSERT_TRUE(KXComUtils::renameFile(docs + "/a.txt", "b.txt"));
    EXPECT_FALSE(QFileInfo::exists(docs + "/a.txt"));
    EXPECT_EQ(zvtest::readFile(docs + "/b.txt"), "12345");

    zvtest::writeFile(docs + "/.hidden", "xx");
    QDir().mkpath(docs + "/sub");
    zvtest::writeFile(docs + "/sub/deep.txt", "1234567");
    // The folder now holds b.txt, .hidden and sub. The listing leaves out the hidden file and the
    // subfolder.
    EXPECT_EQ(KXComUtils::filePathsOfDirectory(docs), QStringList({docs + "/b.txt"}));
    // Only the 5 bytes of b.txt are counted, not the 2 hidden ones or the 7 in the subfolder.
    EXPECT_EQ(KXComUtils::fileSize(docs, true), 5u);
    EXPECT_EQ(KXComUtils::fileSize(docs + "/sub/deep.txt", false), 7u);
    // With true the hidden file is skipped, leaving b.txt and sub; with false all three are
    // returned.
    EXPECT_EQ(KXComUtils::contentsOfDirectoryAtPath(docs, true).size(), 2);
    EXPECT_EQ(KXComUtils::contentsOfDirectoryAtPath(docs, false).size(), 3);
    // The name is looked up in the user's documents folder, so no path is given.
    EXPECT_TRUE(KXComUtils::deleteDocumentFile("b.txt"));
    EXPECT_FALSE(KXComUtils::deleteFile(QString()));
    // A folder passes this check as well; it asks whether the path exists, not what is there.
    EXPECT_TRUE(KXComUtils::checkIsExistsFile(docs + "/sub"));
    EXPECT_FALSE(KXComUtils::checkIsExistsFile(QString()));
}

TEST(KXComUtilsPrivileged, CommandsAreArgumentListsWithAbsolutePaths)
{
    QList<QStringList> calls;
    bool authorized = true;
    // The first function answers whether rights are granted. The second records each command as
    // the tool followed by its arguments, and fails as soon as one argument is /fail.
    ZvPrivileged::setBackend({[&] { return authorized; },
                              [&](const QString& tool, const QStringList& args) {
                                  calls << (QStringList{tool} + args);
                                  return !args.contains("/fail");
                              }});
    QTemporaryDir dir;
    // The name holds a space and a shell command. It must arrive as one unbroken argument, which
    // works only if no shell is involved.
    const QString src = dir.filePath("src dir; rm -rf ~");
    QDir().mkpath(src);
    EXPECT_TRUE(KXComUtils::copyItemAtPath(src, "/opt/dst", true));
    ASSERT_EQ(calls.size(), 3);
    // The old target is removed first, then the copy is made and handed to root. The -- ends the
    // options, so a path beginning with a dash is not read as one.
    EXPECT_EQ(calls[0], QStringList({"/bin/rm", "-rf", "--", "/opt/dst"}));
    EXPECT_EQ(calls[1], QStringList({"/bin/cp", "-pR", "--", src, "/opt/dst"}));
    EXPECT_EQ(calls[2], QStringList({"/bin/chown", "-R", "0:0", "--", "/opt/dst"}));

    calls.clear();
    EXPECT_FALSE(KXComUtils::AuthorizationExecuteMoveItemAtPath(src, "/fail", src, "/opt/x"));
    EXPECT_EQ(calls.size(), 1) << "stops at the first failure";

    calls.clear();
    // Each of these is refused before a command runs: a relative target, a missing source, a null
    // argument and, last, rights that were not granted. The empty call list below proves it.
    EXPECT_FALSE(KXComUtils::copyItemAtPath(src, "relative/dst", true));
    EXPECT_FALSE(KXComUtils::copyItemAtPath(dir.filePath("missing"), "/opt/dst", true));
    EXPECT_FALSE(KXComUtils::removeItemAtPath("/opt/x", nullptr));
    authorized = false;
    EXPECT_FALSE(KXComUtils::copyItemAtPath(src, "/opt/dst", true));
    EXPECT_TRUE(calls.isEmpty());
    // The backend refers to locals of this test, so it is cleared before they go out of scope.
    ZvPrivileged::setBackend({});
}

// ---- status-bar item ----

TEST(StatusBarItem, TimeTextIconAndClickPoint)
{
    EXPECT_EQ(QStatusbarObject::timeText(3723000000ULL), "01:02:03");
    EXPECT_EQ(QStatusbarObject::timeText(0), "00:00:00");
    EXPECT_EQ(QStatusbarObject::timeText(360000000000ULL), "100:00:00");

    QTemporaryDir dir;
    QImage green(40, 40, QImage::Format_ARGB32);
    green.fill(QColor(0, 200, 0));
    ASSERT_TRUE(green.save(dir.filePath("icon.png")));

    QStatusbarObject obj;
    QSignalSpy shown(&obj, &QStatusbarObject::emitShowRecorderView);
    obj.setStatusBarIcon(dir.filePath("icon.png"));
    // The file is missing on purpose, so that the pressed state has no picture of its own.
    obj.setStatusBarAlternateIcon(dir.filePath("missing.png"));
    obj.setRecorderTime(5000000); // hidden: nothing to show
    obj.showStatusBar();
    NSStatusBarView* view = NSStatusBarView::current();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->hasIcon());
    // The time set while the item was hidden has not been kept.
    EXPECT_EQ(view->time(), "00:00:00");
    obj.setRecorderTime(3723000000ULL);
    EXPECT_EQ(view->time(), "01:02:03");
    const QImage normal = view->render(false);
    EXPECT_EQ(normal.pixelColor(4, 4), QColor(0, 200, 0));
    const QImage pressed = view->render(true);
    EXPECT_EQ(pressed.pixelColor(4, 4), QColor(0, 118, 233)); // no alternate icon: the blue press colour

    obj.showStatusBar(); // keeps the first item
    EXPECT_EQ(NSStatusBarView::current(), view);
    obj.hideStatusBar();
    // Hiding twice must do no harm.
    obj.hideStatusBar();
    EXPECT_FALSE(NSStatusBarView::current());
    obj.showStatusBar();
    ASSERT_TRUE(NSStatusBarView::current());
    // Showing again builds a new view. The icon is kept by the object and set again, while the
    // time starts from zero.
    EXPECT_EQ(NSStatusBarView::current()->time(), "00:00:00");
    EXPECT_TRUE(NSStatusBarView::current()->hasIcon());

    NSStatusBarView::current()->OnShowPopover();
    ASSERT_EQ(shown.size(), 1);

    const QRect screen(0, 0, 1920, 1080);
    // For an item at the top of the screen the point is its lower edge, 0 + 24. For one at the
    // bottom it is the upper edge, 1056. Without a rectangle the given position is used.
    EXPECT_EQ(NSStatusBarView::popoverPoint(QRect(1800, 0, 24, 24), screen, {5, 5}), QPoint(1800, 24));
    EXPECT_EQ(NSStatusBarView::popoverPoint(QRect(1800, 1056, 24, 24), screen, {5, 5}), QPoint(1800, 1056));
    EXPECT_EQ(NSStatusBarView::popoverPoint(QRect(), screen, {5, 6}), QPoint(5, 6));

    QSignalSpy hidden(&obj, &QStatusbarObject::emitHideRecorderView);
    // A mouse press elsewhere makes the listener ask for the recorder view to be hidden, once.
    obj.globalMouseListener();
    EXPECT_EQ(hidden.size(), 1);
}

// ---- HTTP request helper ----

namespace {

// Keeps what the client reports so that tests can wait for it. A report and its info are added
// together, so the same index in both lists belongs to the same request.
class Recorder : public KXHttpRequestDelegate
{
public:
    QList<QVariantMap> started, reports, infos;
    QList<float> progress;
    void httpRequestStarted(KXHttpRequest*, const QVariantMap& info) override { started << info; }
    void httpRequestDidCompleted(KXHttpRequest*, const QVariantMap& report, const QVariantMap& info) override
    {
        reports << report;
        infos << info;
    }
    void httpRequestDownloadProgress(KXHttpRequest*, float f, const QVariantMap&) override { progress << f; }
};

// Runs each test against a Python server of its own on the local machine. The client is a single
// shared instance, so TearDown releases it and the next test starts with an empty queue.
class HttpTest : public ::testing::Test
{
protected:
    void SetUp() override { startServer({}); }
    // Skipping or a failed assertion leaves this function at once. GoogleTest then passes over the
    // test body but still calls TearDown, which therefore has to cope with a server that never
    // started.
    void startServer(const QStringList& extra)
    {
        if (!zvtest::haveProgram("python3"))
            GTEST_SKIP() << "python3 missing";
        m_server.setProgram("python3");
        m_server.setArguments(QStringList{"-W", "ignore", QDir(zvtest::sourceDir()).filePath("tests/app/http_test_server.py")} + extra);
        m_server.start();
        ASSERT_TRUE(m_server.waitForStarted(5000));
        ASSERT_TRUE(m_server.waitForReadyRead(10000));
        // The server writes its port as the first line of output, so reading it also shows that
        // the server is up.
        m_port = m_server.readLine().trimmed().toInt();
        ASSERT_GT(m_port, 0);
        m_http = KXHttpRequest::sharedInstance();
        m_http->setDelegate(&m_rec);
        // Long limits keep a slow machine from causing failures; the test of stalled downloads
        // shortens them itself.
        m_http->setTimeouts(15000, 60000, 15000);
    }
    void TearDown() override
    {
        // The client holds a pointer to m_rec, so it has to go before the fixture's members are
        // destroyed, and before the server stops.
        KXHttpRequest::releaseInstance();
        if (m_server.state() != QProcess::NotRunning) {
            // The closed input is the server's signal to end; it is killed only if it is still
            // running after three seconds.
            m_server.closeWriteChannel();
            if (!m_server.waitForFinished(3000)) {
                m_server.kill();
                m_server.waitForFinished(3000);
            }
        }
    }
    QString url(const QString& path) const
    {
        return QString("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_port).arg(path);
    }
    // Asks the server how often a path was requested. It replaces the client by a new one, which
    // drops pending requests and changed time limits, so tests call it last.
    int hits(const QString& path)
    {
        KXHttpRequest::releaseInstance();
        m_http = KXHttpRequest::sharedInstance();
        m_http->setDelegate(&m_rec);
        return QString::fromUtf8(m_http->syncRequestWithURLString(url("/hits?path=" + path), {}, {})).toInt();
    }

    QProcess m_server;
    QString m_scheme = "http";
    int m_port = 0;
    KXHttpRequest* m_http = nullptr;
    Recorder m_rec;
};

} // namespace

TEST_F(HttpTest, SameReqidIsSentOnceAndCanBeQueuedAgainAfterwards)
{
    const QVariantMap info{{"reqid", "check"}};
    m_http->requestWithURLString(url("/hello?delay=300"), {}, info);
    // The first request is still waiting for its delayed answer, so this one with the same reqid
    // is dropped.
    m_http->requestWithURLString(url("/hello?delay=300"), {}, info);
    EXPECT_TRUE(m_http->hasRequestTask("check"));
    m_http->requestWithURLString(url("/hello"), QVariantMap(), QVariantMap()); // no reqid: never a duplicate
    // Two reports are expected: one for check and one for the request without an id.
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 2; }));
    EXPECT_FALSE(m_http->hasRequestTask("check"));
    for (const QVariantMap& r : m_rec.reports) {
        EXPECT_EQ(r.value("reqcode").toInt(), 200);
        EXPECT_EQ(r.value("reqresult").toByteArray(), "hello");
    }
    EXPECT_EQ(m_rec.started.size(), 2);
    // Once the first request is finished its reqid is free again.
    m_http->requestWithURLString(url("/hello"), {}, info);
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 3; }));
    EXPECT_EQ(m_rec.infos.last().value("reqid").toString(), "check");
    // Twice check and once without an id makes 3; a duplicate that had been sent would make it 4.
    EXPECT_EQ(hits("/hello"), 3);
}

TEST_F(HttpTest, NotFoundIsAFailureAndFormsArePosted)
{
    m_http->requestWithURLString(url("/missing"), {}, {{"reqid", "m"}});
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 1; }));
    // A page that is not found is reported with the code 400, whatever the server's own status,
    // and carries no result.
    EXPECT_EQ(m_rec.reports[0].value("reqcode").toInt(), 400);
    EXPECT_FALSE(m_rec.reports[0].contains("reqresult"));

    // The blank, & and = in the value must be encoded, or the server would read them as
    // separators. The number arrives as text.
    m_http->requestWithURLString(url("/form"), {{"name", "a b&c=d"}, {"n", 5}}, {{"reqid", "f"}});
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 2; }));
    EXPECT_EQ(m_rec.reports[1].value("reqcode").toInt(), 200);
    const QJsonObject o = QJsonDocument::fromJson(m_rec.reports[1].value("reqresult").toByteArray()).object();
    EXPECT_EQ(o.value("name").toString(), "a b&c=d");
    EXPECT_EQ(o.value("n").toString(), "5");

    EXPECT_EQ(m_http->syncRequestWithURLString(url("/hello"), {}, {}), "hello");
    // A failed synchronous request returns a null array, which can be told apart from an empty
    // body.
    EXPECT_TRUE(m_http->syncRequestWithURLString(url("/missing"), {}, {}).isNull());
}

TEST_F(HttpTest, UploadIsMultipartWithFileDataField)
{
    const QByteArray jpeg(3000, '\xff');
    m_http->uploadWithURLString(url("/upload"), jpeg, "shot.jpg", {{"token", "t1"}}, {{"k", "v"}});
    // An invalid address is dropped without a report.
    m_http->uploadWithURLString("not a url", jpeg, "x.jpg", {}, {});
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 1; }));
    EXPECT_EQ(m_rec.infos[0].value("k").toString(), "v");
    const QJsonObject o = QJsonDocument::fromJson(m_rec.reports[0].value("reqresult").toByteArray()).object();
    const QJsonObject file = o.value("fileData").toObject();
    EXPECT_EQ(file.value("filename").toString(), "shot.jpg");
    EXPECT_EQ(file.value("type").toString(), "image/jpeg");
    EXPECT_EQ(file.value("size").toInt(), 3000);
    EXPECT_EQ(o.value("token").toObject().value("value").toString(), "t1");
    // Gives a late report for the invalid address the chance to arrive before the count is checked
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_rec.reports.size(), 1);
}

TEST_F(HttpTest, DownloadsResumeTheirOwnPartAndStalledOnesRetryThreeTimes)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath("file.bin");
    QByteArray part; // the first 300 bytes of an earlier attempt
    for (int i = 0; i < 300; ++i)
        part += char(i % 250);
    zvtest::writeFile(dest + ".part", part);
    m_http->downloadFileWithURLString(url("/file"), dest, {{"reqid", "d"}});
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 1; }));
    EXPECT_EQ(m_rec.reports[0].value("reqcode").toInt(), 200);
    QByteArray expected;
    // The pattern repeats every 250 bytes, so byte 300 must be 50. Had the server's data been
    // added from the beginning again, it would be 0 and the file too long.
    for (int i = 0; i < 1000; ++i)
        expected += char(i % 250);
    EXPECT_EQ(zvtest::readBytes(dest), expected);
    // The partial file must be gone once the download is complete.
    EXPECT_FALSE(QFileInfo::exists(dest + ".part"));
    ASSERT_FALSE(m_rec.progress.isEmpty());
    EXPECT_FLOAT_EQ(m_rec.progress.last(), 1.0f);

    const QString missing = dir.filePath("missing.bin");
    m_http->downloadFileWithURLString(url("/missing"), missing, {{"reqid", "m"}});
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 2; }));
    EXPECT_EQ(m_rec.reports[1].value("reqcode").toInt(), 400);
    // A failed download leaves neither the target nor a partial file behind.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(missing + ".part"));

    // The short limits let each stalled try fail quickly. The wait below is longer because four
    // tries must run out before the one report comes.
    m_http->setTimeouts(300, 300, 300);
    m_http->downloadFileWithURLString(url("/stall"), dir.filePath("stall.bin"), {{"reqid", "s"}});
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 3; }, 10000));
    EXPECT_EQ(m_rec.reports[2].value("reqcode").toInt(), 400);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("stall.bin")));
    m_http->setTimeouts(15000, 60000, 15000);
    EXPECT_EQ(hits("/stall"), 4) << "the first try and three retries";
}

TEST_F(HttpTest, AtMostFiveRequestsRunAtOnce)
{
    for (int i = 0; i < 8; ++i)
        m_http->requestWithURLString(url("/hello?delay=400"), {}, {{"reqid", QString("r%1").arg(i)}});
    // The count includes both running and waiting requests, so all eight are still there.
    EXPECT_EQ(m_http->queuedCount(), 8);
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 8; }, 10000));
    EXPECT_EQ(m_rec.started.size(), 8);
    // The server kept the highest number of requests it handled at once. Each takes 400 ms, so the
    // requests overlap and the limit of five is really reached.
    EXPECT_EQ(QString::fromUtf8(m_http->syncRequestWithURLString(url("/max"), {}, {})).toInt(), 5);
}

// The same tests' server, but speaking TLS with a certificate made on the spot and signed by
// itself, which no trusted authority vouches for.
class HttpsTest : public HttpTest
{
protected:
    void SetUp() override
    {
        if (!zvtest::haveProgram("openssl"))
            GTEST_SKIP() << "openssl missing";
        const QString cert = m_dir.filePath("cert.pem"), key = m_dir.filePath("key.pem");
        auto made = zvtest::run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                                            "-days", "1", "-keyout", key, "-out", cert});
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        // Set before the base SetUp could matter: that one is not called, as it would start a
        // plain server without the certificate.
        m_scheme = "https";
        startServer({"--tls", cert, key});
    }
    // Holds the certificate and key. The server has already stopped in TearDown when this folder
    // is deleted.
    QTemporaryDir m_dir;
};

TEST_F(HttpsTest, UnverifiedCertificatesAreRefused)
{
    m_http->requestWithURLString(url("/hello"), {}, {{"reqid", "tls"}});
    const QString dest = m_dir.filePath("got.bin");
    m_http->downloadFileWithURLString(url("/file"), dest, {{"reqid", "tlsfile"}});
    // Both requests must end in a failure report rather than hang or go through.
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 2; }));
    for (const QVariantMap& r : m_rec.reports)
        EXPECT_EQ(r.value("reqcode").toInt(), 400);
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_TRUE(m_http->syncRequestWithURLString(url("/hello"), {}, {}).isNull());
}

TEST_F(HttpTest, CancelledRequestsAreNotReported)
{
    m_http->requestWithURLString(url("/hello?delay=500"), {}, {{"reqid", "c1"}});
    m_http->requestWithURLString(url("/hello?delay=500"), {}, {{"reqid", "c2"}});
    // The cancelled request leaves the queue at once, while its neighbour is not affected.
    m_http->cancelRequestByTaskId("c1");
    EXPECT_FALSE(m_http->hasRequestTask("c1"));
    EXPECT_TRUE(m_http->hasRequestTask("c2"));
    // Both had the same delay, so c1 would have been reported at about the same time; the single
    // report belongs to c2.
    ASSERT_TRUE(waitFor([&] { return m_rec.reports.size() == 1; }));
    EXPECT_EQ(m_rec.infos[0].value("reqid").toString(), "c2");
    m_http->requestWithURLString(url("/hello?delay=500"), {}, {{"reqid", "c3"}});
    m_http->cancelAllRequest();
    EXPECT_EQ(m_http->queuedCount(), 0);
}
