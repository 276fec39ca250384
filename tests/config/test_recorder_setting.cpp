/*
 * Checks the recorder's settings from defaults through migration and storage to the next start.
 * Most tests load a settings object in a temporary home, where values come from defaults, an older
 * XML file or ProjectDatas.xml. Tests about one start following another run a probe program as a
 * child process and read its "key=value" output, so that no state in memory can pass from one
 * start to the next. Others work directly on single records: regions, watermarks, hotkeys, game
 * filters and automatic stop. The last test fixes the stored key names and their order, then
 * follows values through save and load.
 */
#include "ConfigTestUtil.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QVideoSettingXml.h"
#include "QZVProjectSetting.h"

#include <QColor>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString probeRecorderSetting() { return zvtest::binDir() + "/config_probe"; }
// The probe is a program with a data folder of its own below the test's home, so its files are not
// the ones load() uses in this process.
QString probeDir(const QString& home) { return home + "/.local/share/ZenvoraProbe/Probe"; }

// Turns the probe's output into a map. Each line is cut at its first "=", so a value may hold more
// of them; lines without one, or with nothing before it, are skipped. A key that is printed twice
// keeps its last value, and a key that was not printed reads as an empty text.
QMap<QString, QString> parseRecorderSetting(const QByteArray& out)
{
    QMap<QString, QString> values;
    for (const QByteArray& line : out.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
    }
    return values;
}

// An XPath string() of a missing element is empty, so an expected "" does not show whether the
// element exists.
QString xpathRecorderSetting(const QString& expr, const QString& file)
{
    return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", expr, file}).out).trimmed();
}

} // namespace

// Gives each test its own home, with one helper that plays a start of the application and one that
// lays down the older file that start may find.
class RecorderSettingTest : public zvtest::TempHomeTest
{
protected:
    // A settings object loaded the way the application loads it.
    std::unique_ptr<QProjectSetting> load()
    {
        // Each call builds a separate object, so a second load() in the same test stands for a
        // later start and sees only what was saved to disk.
        auto s = std::make_unique<QProjectSetting>();
        s->loadAppPath();
        s->loadValues();
        return s;
    }
    // Replaces the whole older file. It has to be called before the load that is meant to read it.
    void oldFile(const QByteArray& xml) { zvtest::writeFile(QVideoSettingXml::defaultSettingFile(), xml); }
};

TEST_F(RecorderSettingTest, DefaultsWithoutAnyFile)
{
    auto s = load();
    EXPECT_EQ(s->s_app_title, "Zenvora Screen Recorder");
    EXPECT_EQ(s->m_strDefaultOpenPath, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Loading alone writes neither file; the new one appears only with a save.
    EXPECT_FALSE(QFileInfo::exists(s->configPath()));
    EXPECT_FALSE(QFileInfo::exists(QVideoSettingXml::defaultSettingFile()));

    const GeneralSetting& g = s->q_general;
    EXPECT_TRUE(g.bSelfStart && g.bShowCount && g.bShowBoundary && g.bOpenHistory && g.bExcludeToolbar);
    EXPECT_FALSE(g.bAutoStart || g.bAdministrator || g.bHideWebcam || g.bHideToolBar);
    EXPECT_EQ(g.strSnapshotFormat, "JPG");
    const QString docs = QZVProjectPath::getDocumentPath();
    EXPECT_EQ(s->q_outputpath.strVideoOPath, docs + "/Converted/Video/");
    EXPECT_EQ(s->q_outputpath.strSnapshotOPath, docs + "/Converted/Snapshot/");
    EXPECT_TRUE(s->q_mouse.bShow);
    EXPECT_EQ(s->q_mouse.nSize, 500);
    // qRgb() sets full alpha, so these comparisons also require the default colours to be opaque.
    EXPECT_EQ(s->q_mouse.showColor, qRgb(0xfc, 0xca, 0x00));
    EXPECT_EQ(s->q_mouse.leftClickColor, qRgb(0xd9, 0x25, 0x2b));
    EXPECT_EQ(s->q_mouse.rightClickColor, qRgb(0x37, 0x88, 0xe4));
    // Only the end is compared, because the front of the path depends on where the program is
    // installed.
    EXPECT_TRUE(s->q_mouse.curSoundLeftFile.endsWith("/Resources/Cursor/Sound/LMouseClick.mp3"));
    EXPECT_EQ(s->q_hotkey.strStartStop, "0*16777270");
    EXPECT_EQ(s->q_hotkey.strCut, "134217728*78");
    EXPECT_EQ(s->q_hotkey.strHideToolbar, "0*16777273");
    EXPECT_FALSE(s->q_autostop.bAutoStop);
    // The default stop time is one hour after loading. The clock runs on between the load and this
    // line, hence the margin of 5 seconds.
    EXPECT_NEAR(s->q_autostop.dtStopTime.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch() + 3600, 5);
    EXPECT_EQ(s->q_camera.colorChroma, qRgb(0, 255, 0));
    EXPECT_EQ(s->q_camera.eAlignment, Align_BottomRight);
    EXPECT_DOUBLE_EQ(s->q_camera.dPreviewScaleW, 0.25);
    EXPECT_EQ(s->q_record.posRec, QPoint(0, 0));
    EXPECT_EQ(s->q_record.szRec, QSize(640, 480));
    EXPECT_TRUE(s->q_record.bSystemAudio);
    EXPECT_FALSE(s->q_record.bMicAudio);
    EXPECT_EQ(s->q_record.lstPreset.size(), 6);
    EXPECT_EQ(s->q_record.lstPreset[2].text, "854x480 (16:9)");
    EXPECT_TRUE(s->q_record.lstRecent.isEmpty());
    EXPECT_TRUE(s->q_record.bSortAscend);
    EXPECT_EQ(s->q_textwatermark.nAlign, 8);
    EXPECT_EQ(s->q_textwatermark.colorText, qRgb(0, 0, 0));
    EXPECT_EQ(s->q_imagewatermark.nAlign, 4);
    EXPECT_EQ(s->q_imagewatermark.setting.alpha, 255);
    EXPECT_TRUE(s->q_hotkey.GetStTextForId(1).isEmpty());
}

TEST_F(RecorderSettingTest, OldFileKeysMigrate)
{
    const QByteArray fixture = zvtest::readBytes(zvtest::fixturePath("config/migrate/VideoDefaultSetting.xml"));
    oldFile(fixture);
    auto s = load();
    EXPECT_FALSE(s->q_general.bShowCount); // only "Y" is true
    EXPECT_TRUE(s->q_general.bHideWebcam);
    EXPECT_TRUE(s->q_general.bSelfStart);
    EXPECT_EQ(s->q_general.strSnapshotFormat, "PNG");
    EXPECT_TRUE(s->q_general.bWarningDeleteTask);

    EXPECT_EQ(s->q_camera.strInitDeviceID, "/dev/video0");
    // One stored resolution has to reach three places: the starting settings, the current ones and
    // the entry for the device in the map. The checks here and below cover each of them.
    EXPECT_EQ(s->q_camera.initSettings.GetResolution(), QSize(1280, 720));
    EXPECT_EQ(s->q_camera.curSettings.GetFrameRate(), 30);
    EXPECT_EQ(s->q_camera.eShape, 0); // 2 is no shape
    EXPECT_TRUE(s->q_camera.bFlipH);
    EXPECT_EQ(s->q_camera.nAngle, 90);
    EXPECT_EQ(s->q_camera.mapDeviceSettings.value("/dev/video0").GetResolution(), QSize(1280, 720));

    EXPECT_EQ(s->q_record.posRec, QPoint(10, 20));
    EXPECT_EQ(s->q_record.szRec, QSize(800, 600));
    EXPECT_FALSE(s->q_record.bSystemAudio);
    EXPECT_TRUE(s->q_record.bMicAudio);
    EXPECT_EQ(s->q_record.eSortMode, 2);
    EXPECT_FALSE(s->q_record.bSortAscend); // a missing Sort_Ascend
    ASSERT_EQ(s->q_record.lstRecent.size(), 2);
    EXPECT_EQ(s->q_record.lstRecent[0].text, "1920x1080");
    // A region may have a negative x, as on a screen to the left of the main one, and the sign has
    // to survive the migration.
    EXPECT_EQ(s->q_record.lstRecent[1].rect, QRect(-1280, 0, 1280, 720));

    EXPECT_FALSE(s->q_mouse.bShow);
    EXPECT_EQ(s->q_mouse.eHmShow, 1);
    EXPECT_EQ(s->q_mouse.nShowIndex, 3);
    EXPECT_EQ(s->q_mouse.leftClickColor, qRgb(0, 255, 0));
    EXPECT_EQ(s->q_mouse.nOpacity, 255);

    EXPECT_EQ(s->q_hotkey.strCut, "67108864*88");
    EXPECT_EQ(s->q_hotkey.strStartStop, "0*16777270");

    EXPECT_TRUE(s->q_autostop.bAutoStop);
    EXPECT_EQ(s->q_autostop.nLength, 5400000);
    EXPECT_EQ(s->q_autostop.eRecordComplete, 1);
    // A stop time in the past becomes one hour from now.
    EXPECT_NEAR(s->q_autostop.nStopTime, QDateTime::currentSecsSinceEpoch() + 3600, 5);
    // The one-off copy receives the same length as the saved automatic stop when the settings are
    // loaded.
    EXPECT_EQ(s->q_oneoffautostop.nLength, 5400000);

    EXPECT_EQ(s->q_outputpath.strVideoOPath, QZVProjectPath::getDocumentPath() + "/Converted/Video/");
    EXPECT_EQ(s->q_outputpath.strAudioOPath, "/music/");
    // Watermarks start every run from their defaults.
    EXPECT_TRUE(s->q_textwatermark.strText.isEmpty());
    EXPECT_TRUE(s->q_imagewatermark.strImagePath.isEmpty());
}

TEST_F(RecorderSettingTest, OldTextFormsOfRegionsAndTimes)
{
    // Both variables live across the cases, so a fallback has to be written by the call itself.
    // The first case leaves 10,20 and 800x600 behind, and the second must turn them into 0,0 and
    // 640x480.
    QPoint p;
    QSize sz;
    struct Case { const char* text; QPoint point; QSize size; bool rewritten; };
    // The form is x*y_w*h, and each half falls back by itself. "800*600" has no "_", so both
    // halves are defaults; "10*20_800" keeps its point and loses only the size. In both cases the
    // stored item is replaced by the full default "0*0_640*480", even where the returned point was
    // good.
    for (const Case& c : {Case{"10*20_800*600", {10, 20}, {800, 600}, false}, {"800*600", {0, 0}, {640, 480}, true},
                          {"10*20_800", {10, 20}, {640, 480}, true}}) {
        // The "x" is a marker: if it is still there after the call, the item was not rewritten.
        oldFile("<ROOTITEM><XML_RECORD_AREA Area_value=\"x\"/></ROOTITEM>");
        RecordSetting::GetXmlPointAndSize(c.text, p, sz);
        EXPECT_EQ(p, c.point) << c.text;
        EXPECT_EQ(sz, c.size) << c.text;
        EXPECT_EQ(QVideoSettingXml::GetItemValueIfHas("XML_RECORD_AREA", "Area_value", ""),
                  c.rewritten ? "0*0_640*480" : "x") << c.text;
    }

    // Five fields make one region: name, x, y, width and height. "A_0_0_100_50" and
    // "B_10_10_200_100" are complete; "C_10" is cut short and is dropped without harm to the two
    // before it.
    oldFile("<ROOTITEM><RecentlyUsedRegion Region=\"A_0_0_100_50_B_10_10_200_100_C_10\"/></ROOTITEM>");
    RecordSetting r;
    r.Reset();
    r.ParseRecentlyRecordSizeInfoForOldWay();
    ASSERT_EQ(r.lstRecent.size(), 2);
    EXPECT_EQ(r.lstRecent[1], RecordRegionInfo("B", QRect(10, 10, 200, 100)));

    // The time must lie ahead, since one that has passed would be replaced by an hour from now.
    const QDateTime future = QDateTime::currentDateTime().addDays(1);
    // The C locale gives English day and month names whatever the language of the machine. The
    // text has no milliseconds, which is why the result is compared in whole seconds.
    const QString text = QLocale::c().toString(future, "ddd MMM d hh:mm:ss yyyy");
    oldFile("<ROOTITEM><AutoStop StopTime=\"" + text.toUtf8() + "\"/></ROOTITEM>");
    AutoStopSetting a;
    a.LoadOldSetting();
    EXPECT_EQ(a.nStopTime, future.toSecsSinceEpoch());
}

TEST_F(RecorderSettingTest, RecentRegionRules)
{
    RecordSetting r;
    r.Reset();
    // The three differ in name and rectangle, so none can be taken for another.
    const RecordRegionInfo a("A", QRect(0, 0, 10, 10)), b("B", QRect(0, 0, 20, 20)), c("C", QRect(1, 1, 10, 10));
    r.addRecentSize(c);
    r.addRecentSize(b);
    r.addRecentSize(a);
    r.addRecentSize(c);
    // The newest entry is first and none appears twice. After c, b and a the list is a, b, c;
    // adding c again moves it to the front and gives c, a, b.
    EXPECT_EQ(r.lstRecent, QList<RecordRegionInfo>({c, a, b}));
    r.addRecentSize(c);
    EXPECT_EQ(r.lstRecent.size(), 3);
    r.szRec = QSize(1280, 720);
    // Builds the entry from the current recording region and names it after its size. The second
    // call finds the same entry at the front and adds nothing.
    r.addRecentRect();
    r.addRecentRect();
    EXPECT_EQ(r.lstRecent[0].text, "1280*720");
    EXPECT_EQ(r.lstRecent.size(), 4);
    // The sixty entries share a name and differ only in x, so they count as separate regions. With
    // the four already there the list would reach 64; it is cut at 50 from the old end, which
    // leaves x = 59 in front.
    for (int i = 0; i < 60; ++i)
        r.addRecentSize(RecordRegionInfo("n", QRect(i, 0, 5, 5)));
    EXPECT_EQ(r.lstRecent.size(), 50);
    EXPECT_EQ(r.lstRecent[0].rect.left(), 59);
}

TEST_F(RecorderSettingTest, RecordRectByMode)
{
    QProjectSetting s;
    // InitValues() gives the defaults without reading a file, so the size of 640x480 in the screen
    // mode below is the default one.
    s.InitValues();
    s.q_camera.curSettings.SetResolution(QSize(1280, 720));
    s.q_record.posRec = QPoint(100, 50);
    s.q_record.wndWindowTarget.m_rcBounds = QRect(5, 6, 70, 80);
    s.n_record_mode = RecordMode_Camera;
    // Each mode takes its rectangle from a different record: the camera from its resolution,
    // placed at 0,0; the screen from position and size; the game from the bounds of the target
    // window. The three sources hold different values, so a mix-up shows.
    EXPECT_EQ(s.GetRecordRect(), QRect(0, 0, 1280, 720));
    s.n_record_mode = RecordMode_Screen;
    EXPECT_EQ(s.GetRecordRect(), QRect(100, 50, 640, 480));
    s.n_record_mode = RecordMode_Game;
    EXPECT_EQ(s.GetRecordRect(), QRect(5, 6, 70, 80));
    // Settings that were never given a resolution do not count as usable.
    EXPECT_FALSE(CameraSetting::isApplicableSize(CameraSettings()));
    CameraSettings ok;
    ok.SetResolution(QSize(640, 480));
    EXPECT_TRUE(CameraSetting::isApplicableSize(ok));
    s.q_camera.rotate();
    s.q_camera.rotate();
    s.q_camera.rotate();
    s.q_camera.rotate();
    // Four turns come back to 0 and not to 360, so the stored angle stays within one circle.
    EXPECT_EQ(s.q_camera.nAngle, 0);
}

TEST_F(RecorderSettingTest, FirstStartMigratesAndSecondStartReadsProjectDatas)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    ZV_REQUIRE_PROGRAM("xmlstarlet");
    const QString dir = probeDir(homePath());
    // The probe has not run yet, so its folder does not exist, and QFile::copy() would not create
    // it.
    QDir().mkpath(dir);
    QFile::copy(zvtest::fixturePath("config/migrate/VideoDefaultSetting.xml"), dir + "/VideoDefaultSetting.xml");
    // There is no ProjectDatas.xml at this point, so this run migrates the older file and saves
    // the result.
    zvtest::RunResult r = zvtest::run(probeRecorderSetting(), {"recorder"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString file = dir + "/ProjectDatas.xml";
    // Prints the name of each element below the root in file order. The empty part after the last
    // newline is skipped.
    const QStringList sections = QString::fromUtf8(
        zvtest::run("xmlstarlet", {"sel", "-t", "-m", "/Root_Item/*", "-v", "name()", "-n", file}).out).split('\n', Qt::SkipEmptyParts);
    // The list of regions has no section around it: each region is an element of its own, so the
    // two migrated ones show up as the same name twice.
    EXPECT_EQ(sections, QStringList({"COMMON", "GeneralSetting", "MouseSetting", "OutputPathSetting", "AutoStopSetting",
                                     "HotKeySetting", "WatermarkTextSetting", "WatermarkImageSetting", "CameraSetting",
                                     "q_record.lstRecent_RecordRegionInfo", "q_record.lstRecent_RecordRegionInfo"}));
    EXPECT_EQ(xpathRecorderSetting("string(//q_general.bShowCount)", file), "0");
    EXPECT_EQ(xpathRecorderSetting("string(//q_camera.nInitW)", file), "1280");
    EXPECT_EQ(xpathRecorderSetting("string(/Root_Item/COMMON/q_record.posRec)", file), "10,20");
    // A size is stored as four numbers, such as 640,480,0,0, of which the first two are the size.
    EXPECT_EQ(xpathRecorderSetting("string(/Root_Item/COMMON/q_record.szRec)", file).section(',', 0, 1), "800,600");
    EXPECT_EQ(xpathRecorderSetting("string(/Root_Item/COMMON/*[1])", file), "");
    // XPath counts from 1, so these are the seventh and eighth keys. The watermark background is
    // stored twice, once by itself and once under q_record, and both have to stay in place.
    EXPECT_EQ(xpathRecorderSetting("name(/Root_Item/COMMON/*[7])", file), "n_watermark_background");
    EXPECT_EQ(xpathRecorderSetting("name(/Root_Item/COMMON/*[8])", file), "q_record.n_watermark_background");

    // Taken after the first run rather than from the fixture, so the comparison below is only
    // about what the second start does to the older file.
    const QByteArray oldAfterFirst = zvtest::readBytes(dir + "/VideoDefaultSetting.xml");
    r = zvtest::run(probeRecorderSetting(), {"recorder"});
    ASSERT_EQ(r.exitCode, 0);
    const QMap<QString, QString> v = parseRecorderSetting(r.out);
    EXPECT_EQ(v["bShowCount"], "0");
    EXPECT_EQ(v["nInitW"], "1280");
    EXPECT_EQ(v["posRec"], "10,20");
    EXPECT_EQ(v["szRec"], "800,600");
    EXPECT_EQ(zvtest::readBytes(dir + "/VideoDefaultSetting.xml"), oldAfterFirst);
}

TEST_F(RecorderSettingTest, RecentListWatermarkResetAndOneOffFlag)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    ZV_REQUIRE_PROGRAM("xmlstarlet");
    const QString file = probeDir(homePath()) + "/ProjectDatas.xml";
    // 51 additions are one more than the list holds, so the first one has to fall out.
    zvtest::RunResult r = zvtest::run(probeRecorderSetting(), {"recorder", "addrecent=51", "wmtext=hello", "oneoff=1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(parseRecorderSetting(r.out)["recent"], "50");
    EXPECT_EQ(xpathRecorderSetting("count(/Root_Item/q_record.lstRecent_RecordRegionInfo)", file), "50");
    // XPath position 1 is the first in the file, which is the region added last; the newest-first
    // order is kept on disk.
    EXPECT_EQ(xpathRecorderSetting("string(/Root_Item/q_record.lstRecent_RecordRegionInfo[1]/q_record.lstRecent.text)", file), "150*100");
    // The written watermark text and the task's completion action.
    EXPECT_EQ(xpathRecorderSetting("string(//q_textwatermark.strText)", file), "hello");
    EXPECT_EQ(xpathRecorderSetting("string(//q_autostop.eRecordComplete)", file), "0");

    // An outside edit of the watermark does not survive the next start.
    zvtest::run("xmlstarlet", {"ed", "-L", "-u", "//q_textwatermark.strText", "-v", "edited", file});
    r = zvtest::run(probeRecorderSetting(), {"recorder"});
    const QMap<QString, QString> v = parseRecorderSetting(r.out);
    // The watermark text is empty again although the file said "edited", while the recent regions
    // beside it are read back in full.
    EXPECT_EQ(v["wmtext"], "");
    EXPECT_EQ(v["recent"], "50");
    EXPECT_EQ(v["firstRecent"], "150x100"); // "*" becomes "x" on load
    EXPECT_EQ(v["complete"], "0");
}

TEST_F(RecorderSettingTest, BrokenProjectDatasGivesDefaultsAndBadCopy)
{
    const QString dir = probeDir(homePath());
    QDir().mkpath(dir);
    // Neither element is closed, so the parser has to refuse the file.
    zvtest::writeFile(dir + "/ProjectDatas.xml", "<Root_Item><COMMON>");
    zvtest::RunResult r = zvtest::run(probeRecorderSetting(), {"recorder"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(parseRecorderSetting(r.out)["szRec"], "640,480");
    EXPECT_EQ(zvtest::readBytes(dir + "/ProjectDatas.xml.bad"), "<Root_Item><COMMON>");
    EXPECT_TRUE(zvtest::readFile(dir + "/log.txt").contains("Error:"));
    // The same run saved a readable file under the usual name, so the broken copy and the new file
    // now stand side by side.
    EXPECT_FALSE(zvtest::loadXml(dir + "/ProjectDatas.xml").documentElement().isNull());
}

TEST_F(RecorderSettingTest, GameFilterLists)
{
    const GameFilter app{"SuperTuxKart", "", ""};
    // Empty fields of the filter are not compared, so only the first one decides here, and letter
    // case does not matter. The other texts can be anything.
    EXPECT_TRUE(app.Compare({"supertuxkart", "x", "any title"}));
    EXPECT_FALSE(app.Compare({"Other", "", ""}));
    // With two fields set, both must agree: "steam" with "GAME" matches, "steam" with "Store" does
    // not.
    const GameFilter both{"Steam", "", "Game"};
    EXPECT_TRUE(both == GameFilter({"steam", "", "GAME"}));
    EXPECT_FALSE(both == GameFilter({"steam", "", "Store"}));
    // A filter with no field set matches nothing, not even another empty one. If empty fields
    // alone were enough, such an entry would match every window.
    EXPECT_FALSE(GameFilter().Compare(GameFilter()));
    EXPECT_FALSE(GameFilter({"", "", ""}).Compare({"a", "b", "c"}));

    // The shipped lists.
    GameFilterSetting shipped;
    EXPECT_FALSE(shipped.lstAccepted.isEmpty());
    // Some entry of the rejecting list has to match the recorder itself, so that its own window is
    // not taken for a game.
    EXPECT_TRUE(std::any_of(shipped.lstAbandoned.begin(), shipped.lstAbandoned.end(), [](const GameFilter& f) {
        return f.Compare({"zenvora-screen-recorder", "", "Zenvora Screen Recorder"});
    }));
}

TEST_F(RecorderSettingTest, WatermarkRecordsFromTheOlderFile)
{
    oldFile(zvtest::readBytes(zvtest::fixturePath("config/migrate/VideoDefaultSetting.xml")));
    WatermarkTextSetting text;
    text.LoadOldSetting();
    EXPECT_EQ(text.strText, "old text");
    // Text that is not a number is read as 0 and does not fall back to a default.
    EXPECT_EQ(text.setting.alpha, 0); // "abc"
    EXPECT_FALSE(text.bVertically);   // "y" is not "Y"
    EXPECT_EQ(text.colorText, qRgb(0, 0, 0));
    EXPECT_DOUBLE_EQ(text.dPointSize, 28.0);
    EXPECT_EQ(text.nAlign, 8);

    WatermarkImageSetting image;
    image.LoadOldSetting();
    EXPECT_EQ(image.strImagePath, "/img.png");
    // The key is spelled this way in the older files. Reader and writer must both keep the
    // spelling, or a stored mirror setting would be lost.
    EXPECT_TRUE(image.bMirrorV); // read under "filpv"
    EXPECT_FALSE(image.bMirrorH);
    EXPECT_EQ(image.nAlign, 4);

    // The older writer keeps the six-digit form and the "filpv" key.
    text.dPosX = 0.123456789;
    text.Save();
    // Numbers are written with six significant digits: 0.123456789 becomes "0.123457", and 28.0
    // becomes "28" with no decimal point.
    EXPECT_EQ(QVideoSettingXml::GetItemValueIfHas("TextWatermark", "posx", ""), "0.123457");
    EXPECT_EQ(QVideoSettingXml::GetItemValueIfHas("TextWatermark", "pointsize", ""), "28");
    image.bMirrorV = false;
    image.Save();
    EXPECT_EQ(QVideoSettingXml::GetItemValueIfHas("ImageWatermark", "filpv", ""), "N");

    WatermarkSetting pair;
    // Only the background is in the file, so the two records inside the pair must come out with
    // their own defaults.
    oldFile("<ROOTITEM><WatermarkView background=\"2\"/></ROOTITEM>");
    pair.LoadOldSetting();
    EXPECT_EQ(pair.nBackground, 2);
    EXPECT_TRUE(pair.textSetting.strText.isEmpty());
    EXPECT_EQ(pair.imageSetting.nAlign, 4);

    // Copies through the locked accessors are whole.
    QProjectSetting s;
    s.InitValues();
    // The accessor returns a copy, so the edits below change nothing in the settings until
    // setTextWatermark() puts the whole record back. The line break and the nested bold flag show
    // that no part is left behind.
    WatermarkTextSetting edited = s.textWatermark();
    edited.strText = "two\nlines";
    edited.setting.bold = 1;
    s.setTextWatermark(edited);
    EXPECT_EQ(s.textWatermark().strText, "two\nlines");
    EXPECT_EQ(s.q_textwatermark.setting.bold, 1);
}

TEST_F(RecorderSettingTest, GeneralRemindersAndHotkeyLookup)
{
    GeneralSetting g;
    g.Reset();
    g.strSnapshotFormat = "PNG";
    g.bWarningDeleteTask = false;
    g.bShowCount = false;
    // Brings back only the reminder flags; the user's other choices, such as bShowCount, stay.
    // Reset() further down restores the whole record.
    g.ResetRemind();
    EXPECT_TRUE(g.bWarningDeleteTask);
    EXPECT_FALSE(g.bShowCount);
    g.Reset();
    EXPECT_EQ(g.strSnapshotFormat, "JPG");

    HotKeySetting h;
    EXPECT_EQ(h.GetStTextForId(1), "");
    // The lookup is set on the class and not on an object, so h sees it although it was created
    // earlier. An id the function does not know gives an empty text.
    HotKeySetting::setStTextLookup([](int id) { return id == 1 ? QString("F7") : QString(); });
    EXPECT_EQ(h.GetStTextForId(1), "F7");
    EXPECT_EQ(h.GetStTextForId(9), "");
    // Clears the shared lookup again, because the defaults test expects an empty text when none is
    // installed.
    HotKeySetting::setStTextLookup(nullptr);

    // Without an old file nothing is migrated, even onto changed texts.
    h.strCut = "changed";
    h.LoadOldSetting();
    EXPECT_EQ(h.strCut, "changed");
    EXPECT_FALSE(QFileInfo::exists(QVideoSettingXml::defaultSettingFile()));

    OneOffAutoStopSetting once;
    once.bInUse = true;
    AutoStopSetting saved;
    saved.Reset();
    saved.nLength = 42;
    // Assigning saved settings copies their values but leaves the one-off's own bInUse flag alone,
    // so refreshing the values does not end its use.
    once = saved;
    EXPECT_TRUE(once.bInUse);
    EXPECT_EQ(once.nLength, 42);
}

TEST_F(RecorderSettingTest, EveryKeyInItsSectionAndOrder)
{
    auto s = load();
    // A list without entries would leave no element to check, so one region is put in.
    s->q_record.lstRecent = {{"a", QRect(1, 2, 3, 4)}};
    ASSERT_TRUE(s->saveValues());
    const QDomElement root = zvtest::loadXml(s->configPath()).documentElement();
    // Joins the key names of the first section with the given name, in file order. A missing
    // section gives an empty text, which then differs from the expected row.
    auto keys = [&root](const QString& section) {
        QStringList names;
        for (QDomElement e = root.firstChildElement(section).firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            names << e.tagName();
        return names.join(' ');
    };
    struct Row { const char* section; const char* keys; };
    // Each row is the exact order in the file, so a key that is added, renamed or moved makes its
    // row fail. Names are parted by one space, and a literal that continues on the next line has
    // to end with that space.
    const Row rows[] = {
        {"COMMON", "sc_display_language sc_default_open_path bc_pop_close_message bc_auto_update bc_auto_close_min "
                   "bc_show_logs n_watermark_background q_record.n_watermark_background q_record.nScaleW "
                   "q_record.nScaleH q_record.bKeepScale q_record.bSystemAudio q_record.bMicAudio q_record.bDlgTop "
                   "q_record.eSortMode q_record.bSortAscend q_record.posRec q_record.szRec"},
        {"GeneralSetting", "q_general.bAdministrator q_general.bSelfStart q_general.bShowCount q_general.bShowBoundary "
                           "q_general.bHideWebcam q_general.bHideToolBar q_general.bOpenHistory q_general.bExcludeToolbar "
                           "q_general.bAutoStart q_general.bWarningResetAllSetting q_general.bWarningHotkeyOccupied "
                           "q_general.bWarningGameRecording q_general.bWarningHideToolbar q_general.bWarningExcludeFailed "
                           "q_general.bWarningDeleteAllTask q_general.bWarningDeleteTask q_general.bWarningTaskDisplay "
                           "q_general.strSnapshotFormat"},
        {"MouseSetting", "q_mouse.bShow q_mouse.nSize q_mouse.nOpacity q_mouse.bHighlightShow q_mouse.eHmShow "
                         "q_mouse.showColor q_mouse.nShowIndex q_mouse.bHighlightLeftClick q_mouse.eHmLeftClick "
                         "q_mouse.leftClickColor q_mouse.nLeftClickIndex q_mouse.bHighlightRightClick "
                         "q_mouse.eHmRightClick q_mouse.rightClickColor q_mouse.nRightClickIndex q_mouse.bSoundLeftClick "
                         "q_mouse.curSoundLeftFile q_mouse.soundLeftFiles q_mouse.bSoundRightClick "
                         "q_mouse.curSoundRightFile q_mouse.soundRightFiles"},
        {"OutputPathSetting", "q_outputpath.strVideoOPath q_outputpath.strAudioOPath q_outputpath.strSnapshotOPath"},
        {"AutoStopSetting", "q_autostop.eStopMode q_autostop.eRecordComplete q_autostop.nLength q_autostop.bAutoStop "
                            "q_autostop.bRepeat q_autostop.nStopTime"},
        {"HotKeySetting", "q_hotkey.strStartStop q_hotkey.strPauseResume q_hotkey.strSnapshot q_hotkey.strCut "
                          "q_hotkey.strHideWebcam q_hotkey.strHideToolbar"},
        {"WatermarkTextSetting", "q_textwatermark.strText q_textwatermark.strFontName q_textwatermark.colorText "
                                 "q_textwatermark.dPointSize q_textwatermark.dPosX q_textwatermark.dPosY "
                                 "q_textwatermark.dScaleX q_textwatermark.dScaleY q_textwatermark.dStretch "
                                 "q_textwatermark.bVertically q_textwatermark.bTiled q_textwatermark.nAlign "
                                 "q_textwatermark.nAngle q_textwatermark.nHeight q_textwatermark.nWidth "
                                 "q_textwatermark.nMarginH q_textwatermark.nTileSpace q_textwatermark.nTileStaggered "
                                 "q_textwatermark.setting.bold q_textwatermark.setting.italic "
                                 "q_textwatermark.setting.underline q_textwatermark.setting.strikeout "
                                 "q_textwatermark.setting.alpha"},
        {"WatermarkImageSetting", "q_imagewatermark.strImagePath q_imagewatermark.dPosX q_imagewatermark.dPosY "
                                  "q_imagewatermark.dScale q_imagewatermark.bMirrorH q_imagewatermark.bMirrorV "
                                  "q_imagewatermark.bTiled q_imagewatermark.nAlign q_imagewatermark.nWidth "
                                  "q_imagewatermark.nHeight q_imagewatermark.nTileSpace q_imagewatermark.nTileStaggered "
                                  "q_imagewatermark.setting.alpha q_imagewatermark.setting.angle"},
        {"CameraSetting", "q_camera.bFlipH q_camera.bFlipV q_camera.nAngle q_camera.eShape q_camera.strInitDeviceID "
                          "q_camera.nInitFormat q_camera.nInitW q_camera.nInitH q_camera.nInitFramerate "
                          "q_camera.bUseChroma q_camera.bAutoChroma q_camera.colorChroma q_camera.nThickness "
                          "q_camera.nTolerace"},
        {"q_record.lstRecent_RecordRegionInfo", "q_record.lstRecent.text q_record.lstRecent.rect"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(keys(r.section), QString(r.keys)) << r.section;

    // Stored text forms of a few defaults.
    const QDomElement common = root.firstChildElement("COMMON");
    EXPECT_EQ(common.firstChildElement("q_record.szRec").text(), "640,480,0,0");
    EXPECT_EQ(root.firstChildElement("MouseSetting").firstChildElement("q_mouse.showColor").text(), "#fcca00");
    EXPECT_EQ(root.firstChildElement("CameraSetting").firstChildElement("q_camera.colorChroma").text(), "#00ff00");
    // A width of -1 stands for a camera that has not been set up yet.
    EXPECT_EQ(root.firstChildElement("CameraSetting").firstChildElement("q_camera.nInitW").text(), "-1");

    // And back: a stored colour comes back opaque, the size from the first two numbers.
    s->q_mouse.showColor = qRgba(1, 2, 3, 100);
    s->q_record.szRec = QSize(1366, 768);
    s->q_camera.curSettings.SetResolution(QSize(1280, 720));
    ASSERT_TRUE(s->saveValues());
    auto again = load();
    // The stored form is "#010203", with no room for the alpha of 100, so the colour comes back
    // with full alpha.
    EXPECT_EQ(again->q_mouse.showColor, qRgb(1, 2, 3));
    EXPECT_EQ(again->q_record.szRec, QSize(1366, 768));
    // Two saves still give one entry, so saving replaces the list in the file and does not add to
    // it.
    EXPECT_EQ(again->q_record.lstRecent, QList<RecordRegionInfo>({{"a", QRect(1, 2, 3, 4)}}));
    EXPECT_EQ(again->q_camera.curSettings.GetResolution(), QSize(-1, -1)); // no camera chosen: not taken over

    // A camera chosen in this run is stored as the one to start with, with its settings.
    again->q_camera.strCurDeviceID = "/dev/video3";
    // The same kind of change as before, but now with strCurDeviceID set. That makes the save keep
    // it: 640x360 comes back below, where the earlier 1280x720 came back as -1.
    again->q_camera.curSettings.SetResolution(QSize(640, 360));
    ASSERT_TRUE(again->saveValues());
    auto third = load();
    // The device moves from the current to the starting id through the file, so the next start
    // opens with it while its own current id is still empty.
    EXPECT_EQ(third->q_camera.strInitDeviceID, "/dev/video3");
    EXPECT_EQ(third->q_camera.curSettings.GetResolution(), QSize(640, 360));
    EXPECT_TRUE(third->q_camera.strCurDeviceID.isEmpty()); // working state, not stored
}
