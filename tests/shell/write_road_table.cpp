// The one write road, as a table: every road by which the program and its tools write a
// file (its own settings, History list, XML store, hotkeys and tasks as much as the
// user's screenshots, History snapshots, copies and kxtool's pictures) is tried onto its
// own source (the same path, a symbolic link, a hard link), into a full file system and
// into a read-only folder. Each must refuse or fail whole: every file that was there
// (the old file, the source) byte-identical, nothing new under the final name or beside
// it, nothing listed, and the reason in the message the user gets.
//
// A full disk is a small tmpfs filled up, a read-only folder a tmpfs remounted read-only
// (both need root, which is what CI runs as). Without mounting, a file-size limit
// (RLIMIT_FSIZE) stands in for the full disk and a folder without write permission for
// the read-only one (not for root, who may write there anyway: those rows are left out,
// with a note).

#include "KXCodecFake.h"
#include "KXSafeWrite.h"
#include "QBasePlayWidget.h"
#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "QProjectSetting.h"
#include "QTaskDaemonSettings.h"
#include "QXMLElement.h"
#include "QZVBaseButton.h"
#include "QZVMessageBox.h"
#include "QZVShortcutXmlConfig.h"
#include "ShotTestUtil.h"
#include "ZVXmlFiles.h"
#include "ZvSafeWrite.h"
#include "ZvSaveNotice.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

enum class Place { SamePath, Symlink, HardLink, Full, ReadOnly };

const char* placeName(Place p)
{
    switch (p) {
    case Place::SamePath: return "onto its own source (same path)";
    case Place::Symlink: return "onto its own source (symbolic link)";
    case Place::HardLink: return "onto its own source (hard link)";
    case Place::Full: return "into a full file system";
    case Place::ReadOnly: return "into a read-only folder";
    }
    return "";
}

// What a road did: whether it said it wrote, whether it listed a file, and the
// message the user got.
struct RoadOutcome
{
    bool ok = false;
    bool listed = false;
    QString message;
};

// One write by one road. `folder` holds the target; `target` is the final name (for
// the source rows the source itself, a link to it or a hard link of it); `source` is
// the file the road reads ("" when it reads none).
struct Road
{
    const char* name;
    bool hasSource; // takes part in the source rows
    bool ownFile;   // a file of the program's own (told through the save-failure notice)
    // The file the road writes in `folder` (for own files, it exists with old content).
    QString fileName;
    std::function<RoadOutcome(const QString& folder, const QString& target, const QString& source)> write;
    // The source of the source rows, copied into the row's folder (a video by default), and
    // whether the road takes part in the source rows only.
    QString (*source)() = nullptr;
    bool onlySourceRows = false;
};

// The folder's files (hidden ones too) and their bytes.
QMap<QString, QByteArray> filesIn(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& f :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        files.insert(f.fileName(), f.isSymLink() ? "link:" + QFile::encodeName(f.symLinkTarget())
                                                 : zvtest::readBytes(f.filePath()));
    }
    return files;
}

// A folder for one row: on a tmpfs of its own where it can be mounted.
class RowDisk
{
public:
    explicit RowDisk(const char* size)
    {
        m_mounted = m_dir.isValid() && ::geteuid() == 0 &&
                    ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, size) == 0;
    }
    ~RowDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        else if (m_dir.isValid())
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

    // Fills the file system to its last byte.
    void fill()
    {
        QFile filler(m_dir.path() + "/.filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        for (int size : {64 * 1024, 4096, 1}) {
            const QByteArray block(size, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        filler.close();
    }
    bool remountReadOnly()
    {
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

private:
    QTemporaryDir m_dir{"/tmp/zvroad-XXXXXX"};
    bool m_mounted = false;
};

// A file-size limit of 0 bytes for this process while it lives: a write past it fails
// with EFBIG (SIGXFSZ ignored), as a full disk fails with ENOSPC.
class SizeLimit
{
public:
    SizeLimit()
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit none = m_old;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~SizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

// The message boxes shown without waiting (ShowMessageLater): their texts, and closed.
QString takeShownMessages()
{
    QString text;
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QZVMessageBox*>(w)) {
            if (box->isVisible()) {
                text += box->getMessage() + "\n";
                box->close();
            }
        }
    }
    QCoreApplication::processEvents();
    return text;
}

class WriteRoadTable : public shottest::ShotSettingsTest
{
protected:
    void SetUp() override
    {
        ShotSettingsTest::SetUp();
        ZvSafeWrite::setOwnFileFailureHandler([this](const QString& path, const QString& reason) {
            m_told << zvapp::saveFailureText(path, reason);
        });
    }
    void TearDown() override
    {
        ZvSafeWrite::setOwnFileFailureHandler(nullptr);
        takeShownMessages();
        ShotSettingsTest::TearDown();
    }

    // A file of the program's own road: `write` reports its result; the message is what
    // the save-failure notice was given.
    RoadOutcome ownFile(const std::function<bool()>& write)
    {
        m_told.clear();
        RoadOutcome out;
        out.ok = write();
        out.message = m_told.join("\n");
        return out;
    }

    static QString video()
    {
        static QString made;
        if (made.isEmpty()) {
            static QTemporaryDir media("/tmp/zvroad-media-XXXXXX");
            const QString path = media.path() + "/v.mp4";
            const zvtest::RunResult r = zvtest::run(
                "ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2",
                           "-pix_fmt", "yuv420p", path});
            if (r.exitCode == 0)
                made = path;
        }
        return made;
    }

    // A 64 × 64 picture, as a watermark or a cover.
    static QString picture()
    {
        static QString made;
        if (made.isEmpty()) {
            static QTemporaryDir media("/tmp/zvroad-png-XXXXXX");
            const QString path = media.path() + "/logo.png";
            const zvtest::RunResult r = zvtest::run(
                "ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1", path});
            if (r.exitCode == 0)
                made = path;
        }
        return made;
    }

    static QString subtitles()
    {
        static QString made;
        if (made.isEmpty()) {
            static QTemporaryDir media("/tmp/zvroad-srt-XXXXXX");
            const QString path = media.path() + "/s.srt";
            if (zvtest::writeFile(path, "1\n00:00:00,000 --> 00:00:01,500\nRoad\n\n"))
                made = path;
        }
        return made;
    }

    static QString wav()
    {
        static QString made;
        if (made.isEmpty()) {
            static QTemporaryDir media("/tmp/zvroad-wav-XXXXXX");
            const QString path = media.path() + "/tone.wav";
            const zvtest::RunResult r = zvtest::run(
                "ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", path});
            if (r.exitCode == 0)
                made = path;
        }
        return made;
    }

    std::vector<Road> roads();
    void runRow(const Road& road, Place place);

    QStringList m_told;
    bool m_fullByLimit = false;
};

// Runs a tool; with `limit` under a file-size limit of 0 bytes.
RoadOutcome runTool(const QString& tool, const QStringList& args, bool limit)
{
    RoadOutcome out;
    zvtest::RunResult r;
    if (limit)
        r = zvtest::run("sh", QStringList{"-c", "ulimit -f 0; exec \"$@\"", "sh", zvtest::binDir() + "/" + tool} + args,
                        60000);
    else
        r = zvtest::run(zvtest::binDir() + "/" + tool, args, 60000);
    out.ok = r.exitCode == 0;
    out.message = QString::fromUtf8(r.err);
    return out;
}

std::vector<Road> WriteRoadTable::roads()
{
    std::vector<Road> list;

    list.push_back({"the settings (ProjectDatas.xml)", false, true, "ProjectDatas.xml",
                    [this](const QString&, const QString& target, const QString&) {
                        return ownFile([&] {
                            QProjectSetting s;
                            s.setAppPath(target);
                            s.q_general.strSnapshotFormat = "BMP"; // a change to save
                            return s.saveValues();
                        });
                    }});
    list.push_back({"the History list (RecordHistory.xml)", false, true, "RecordHistory.xml",
                    [this](const QString& folder, const QString& target, const QString&) {
                        return ownFile([&] {
                            QHistoryManager manager;
                            manager.SetSaveAuto(false);
                            auto* record = new QHistoryChunk(false);
                            record->SetValue("FilePath", QNodeValue(folder + "/REC_1.mp4"));
                            record->SetValue("MediaType", QNodeValue("Video"));
                            manager.AddHistoryItem(record, false);
                            return manager.SaveHistory(target);
                        });
                    }});
    list.push_back({"the XML store (formats, editor settings)", false, true, "VideoFormats.xml",
                    [this](const QString&, const QString& target, const QString&) {
                        return ownFile([&] {
                            QDomDocument doc;
                            doc.appendChild(doc.createElement("ROOTITEM")).appendChild(doc.createElement("NEW"));
                            return ZVXmlFiles::saveDom(target, doc);
                        });
                    }});
    list.push_back({"the hotkeys (shortcut.xml)", false, true, "shortcut.xml",
                    [this](const QString&, const QString& target, const QString&) {
                        return ownFile([&] {
                            QDomDocument doc;
                            QDomElement root = doc.createElement("ROOTITEM");
                            doc.appendChild(root);
                            QDomElement item = doc.createElement("st_item");
                            item.setAttribute("id", 1);
                            item.setAttribute("shortcut", "F9");
                            root.appendChild(item);
                            return QZVShortcutXmlConfig::SaveXml(target, doc);
                        });
                    }});
    list.push_back({"the tasks' launch script", false, true, "install.sh",
                    [this](const QString&, const QString& target, const QString&) {
                        return ownFile([&] {
                            QTaskDaemonSettings daemon;
                            daemon.setSettingsInfo({"zv.task", "planrunner", "/opt/zenvora"});
                            return daemon.createInstallFile(target);
                        });
                    }});
    list.push_back({"F6's screenshot save", false, false, QString(),
                    [this](const QString& folder, const QString&, const QString&) {
                        RoadOutcome out;
                        settings->q_outputpath.strSnapshotOPath = folder;
                        settings->q_general.strSnapshotFormat = "PNG";
                        shottest::ShotHost host(shottest::monitorCapture(1));
                        host.show();
                        host.dlg->onStartShot(QRect(100, 100, 400, 300));
                        zvtest::answerNextModal<QZVMessageBox>([&](QZVMessageBox* box) {
                            out.message = box->getMessage();
                            box->closeButton()->click();
                        });
                        host.dlg->OnBtnSaveFile();
                        for (const QString& entry : host.log)
                            out.listed = out.listed || entry.startsWith("save:");
                        out.ok = out.listed;
                        return out;
                    }});
    list.push_back({"History's snapshot", true, false, QString(),
                    [](const QString& folder, const QString& target, const QString& source) {
                        RoadOutcome out;
                        kxfake::FakeEngine fake;
                        fake.answer("PlayerGetVideoWidth", {8});
                        fake.answer("PlayerGetVideoHeight", {8});
                        fake.answer("PlayerCaptureVideoImage", {8});
                        fake.answer("PlayerGetVideoImageSize", {54 + 4 * 8 * 8});
                        QBasePlayWidget player(nullptr, true);
                        player.setPlayFile(source.isEmpty() ? folder + "/any.mp4" : source, 0, 0, nullptr);
                        QSignalSpy listed(&player, &QBasePlayWidget::emitScreenShotsPath);
                        if (!source.isEmpty()) {
                            out.ok = player.screenShots(target);
                            out.message = player.snapshotFailure();
                        } else {
                            player.setScreenShotsInfo(folder, "ScreenCapture", "PNG");
                            player.OnSnapshot();
                            out.message = takeShownMessages();
                            out.ok = !listed.isEmpty();
                        }
                        out.listed = !listed.isEmpty();
                        return out;
                    }});
    list.push_back({"a copy (ZvSafeWrite::copyFile: exports kept as they are)", true, false, "copy.mp4",
                    [](const QString& folder, const QString& target, const QString& source) {
                        RoadOutcome out;
                        const QString from = source.isEmpty() ? video() : source;
                        out.ok = ZvSafeWrite::copyFile(from, source.isEmpty() ? folder + "/copy.mp4" : target,
                                                       &out.message);
                        return out;
                    }});
    list.push_back({"kxtool snapshot", true, false, "o.bmp",
                    [this](const QString& folder, const QString& target, const QString& source) {
                        return runTool("kxtool",
                                       {"snapshot", source.isEmpty() ? video() : source, "--at", "1",
                                        source.isEmpty() ? folder + "/o.bmp" : target},
                                       source.isEmpty() && m_fullByLimit);
                    }});
    list.push_back({"kxtool thumb", true, false, "t.bmp",
                    [this](const QString& folder, const QString& target, const QString& source) {
                        return runTool("kxtool",
                                       {"thumb", source.isEmpty() ? video() : source,
                                        source.isEmpty() ? folder + "/t.bmp" : target, "--at", "1"},
                                       source.isEmpty() && m_fullByLimit);
                    }});
    // The cipher reads its input whole and writes the output by the road.
    for (const char* verb : {"cipher", "decipher"}) {
        list.push_back({verb == std::string("cipher") ? "kxtool cipher" : "kxtool decipher", true, false, "c.bin",
                        [this, verb](const QString& folder, const QString& target, const QString& source) {
                            return runTool("kxtool",
                                           {verb, "--key", "7", source.isEmpty() ? video() : source,
                                            source.isEmpty() ? folder + "/c.bin" : target},
                                           source.isEmpty() && m_fullByLimit);
                        }});
    }
    // A conversion reads more than its main input: never onto one of those either (its
    // source rows are onto the picture or the subtitles it reads).
    const auto convertRoad = [](const char* name, const char* option, QString (*input)(), const char* suffix) {
        return Road{name, true, false, "c.mp4",
                    [option, input, suffix](const QString& folder, const QString& target, const QString& source) {
                        const QString read = source.isEmpty() ? input() : source;
                        return runTool("kxtool",
                                       {"convert", video(), source.isEmpty() ? folder + "/c.mp4" : target, "--format",
                                        "mp4", "--size", "160x120", option, read + suffix},
                                       false);
                    },
                    input, true};
    };
    list.push_back(convertRoad("kxtool convert onto its watermark", "--watermark", &WriteRoadTable::picture, "@0,0,32,32"));
    list.push_back(convertRoad("kxtool convert onto its cover", "--cover", &WriteRoadTable::picture, ""));
    list.push_back(convertRoad("kxtool convert onto its subtitles", "--subtitles", &WriteRoadTable::subtitles, ""));
    // A tag write changes its own file: only the full and read-only rows (its source rows
    // are the file itself, by design). The tag library words a read-only disk "not permitted".
    list.push_back({"audiotag set", false, false, "tone.wav",
                    [this](const QString& folder, const QString& target, const QString&) {
                        const QString file = target.isEmpty() ? folder + "/tone.wav" : target;
                        if (!QFileInfo::exists(file) && !wav().isEmpty())
                            QFile::copy(wav(), file);
                        return runTool("audiotag", {"set", file, "title=Road"}, m_fullByLimit);
                    }});
    list.push_back({"History's rename (renameNoReplace)", false, false, "REC_2.mp4",
                    [](const QString& folder, const QString& target, const QString&) {
                        RoadOutcome out;
                        const QString from = target.isEmpty() ? folder + "/REC_2.mp4" : target;
                        if (!QFileInfo::exists(from))
                            zvtest::writeFile(from, "recording");
                        out.ok = ZvSafeWrite::renameNoReplace(from, folder + "/Renamed.mp4", &out.message);
                        return out;
                    }});
    return list;
}

void WriteRoadTable::runRow(const Road& road, Place place)
{
    SCOPED_TRACE(std::string(road.name) + " " + placeName(place));
    const bool sourceRow = place == Place::SamePath || place == Place::Symlink || place == Place::HardLink;
    RowDisk disk("size=512k");
    const QString folder = disk.path() + (disk.mounted() ? QString() : QStringLiteral("/row"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // What is there before: the old file of an own-file road, and for the source rows the
    // source (a video) with its link.
    QString target = road.fileName.isEmpty() ? QString() : folder + "/" + road.fileName;
    QString source;
    if (road.ownFile)
        ASSERT_TRUE(zvtest::writeFile(target, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<ROOTITEM><OLD>kept"
                                              "</OLD></ROOTITEM>\n" + QByteArray(20000, ' ')));
    // A road that changes a file in place finds it there before the disk is full or read-only.
    if (road.fileName == "tone.wav")
        ASSERT_TRUE(QFile::copy(wav(), target)) << "ffmpeg made no sound";
    if (road.fileName == "REC_2.mp4")
        ASSERT_TRUE(zvtest::writeFile(target, "recording"));
    if (sourceRow) {
        const QString original = road.source ? road.source() : video();
        ASSERT_FALSE(original.isEmpty()) << "ffmpeg made no source";
        const QString sourceName = QFileInfo(original).fileName();
        source = folder + "/" + sourceName;
        ASSERT_TRUE(QFile::copy(original, source));
        if (place == Place::SamePath) {
            target = source;
        } else if (place == Place::Symlink) {
            target = folder + "/l.bmp";
            ASSERT_TRUE(QFile::link(sourceName, target));
        } else {
            target = folder + "/h.bmp";
            ASSERT_EQ(0, ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()));
        }
    }
    const char* reason = nullptr;
    RoadOutcome out;
    std::unique_ptr<SizeLimit> limit;
    m_fullByLimit = false;
    if (place == Place::Full) {
        if (disk.mounted()) {
            disk.fill();
            reason = "no space";
        } else {
            // Without a mount: a file-size limit of 0 bytes.
            m_fullByLimit = true;
            reason = "no space";
        }
    } else if (place == Place::ReadOnly) {
        if (disk.mounted()) {
            ASSERT_TRUE(disk.remountReadOnly());
            reason = QString(road.name).startsWith("audiotag") ? "not permitted" : "read-only";
        } else if (::geteuid() != 0) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            reason = "not permitted";
        } else {
            std::printf("[  NOTE    ] %s: no read-only row (root without a mount writes anywhere)\n", road.name);
            return;
        }
    } else {
        reason = "its own source";
    }
    const QMap<QString, QByteArray> before = filesIn(folder);
    const QString fullRowFolder = folder;
    {
        if (m_fullByLimit && !QString(road.name).startsWith("kxtool") && !QString(road.name).startsWith("audiotag"))
            limit.reset(new SizeLimit);
        out = road.write(folder, target, source);
        limit.reset();
    }
    EXPECT_FALSE(out.ok) << "it says it wrote";
    EXPECT_FALSE(out.listed) << "it listed a file that was not written";
    const QMap<QString, QByteArray> after = filesIn(fullRowFolder);
    EXPECT_EQ(before.keys(), after.keys()) << "files came or went";
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
    EXPECT_TRUE(out.message.contains(reason, Qt::CaseInsensitive))
        << "the message does not say \"" << reason << "\": " << out.message.toStdString();
    if (place == Place::ReadOnly && !disk.mounted())
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST_F(WriteRoadTable, EveryRoadRefusesItsSourceAndFailsWholeOnAFullOrReadOnlyDisk)
{
    ZV_REQUIRE_PROGRAM("ffmpeg");
    ASSERT_TRUE(QFileInfo::exists(zvtest::binDir() + "/kxtool")) << "kxtool is not built";
    {
        RowDisk probe("size=64k");
        if (!probe.mounted())
            std::printf("[  NOTE    ] no tmpfs mount here: a file-size limit stands in for the full disk%s\n",
                        ::geteuid() == 0 ? "; root writes into any folder, so the read-only rows are left out" : "");
    }
    for (const Road& road : roads()) {
        for (Place place : {Place::SamePath, Place::Symlink, Place::HardLink, Place::Full, Place::ReadOnly}) {
            const bool sourceRow = place == Place::SamePath || place == Place::Symlink || place == Place::HardLink;
            if (sourceRow ? !road.hasSource : road.onlySourceRows)
                continue;
            // A rename takes no room: only the read-only folder stops it.
            if (place == Place::Full && QString(road.name).contains("rename"))
                continue;
            runRow(road, place);
        }
    }
}

// The same writes where nothing is in the way: each road writes its file whole.
TEST_F(WriteRoadTable, EveryRoadWritesWholeWhereItCan)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        if (QString(road.name).startsWith("kxtool") || QString(road.name).startsWith("a copy"))
            if (video().isEmpty())
                continue;
        const QString target = road.fileName.isEmpty() ? QString() : folder + "/" + road.fileName;
        const RoadOutcome out = road.write(folder, target, QString());
        EXPECT_TRUE(out.ok) << out.message.toStdString();
        EXPECT_TRUE(out.message.isEmpty() || out.ok) << out.message.toStdString();
    }
    // Nothing but finished files is left: no temporary file beside them.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.startsWith(".")) << name.toStdString();
}
