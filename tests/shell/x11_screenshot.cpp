// The main widget's screenshots on the test display: the monitor is really
// captured, the dialog opens over it, the picked rectangle is saved into the
// snapshot folder and the history, and the hint and the badge follow.
#include "AppIdentity.h"
#include "QCountButtonEx.h"
#include "QMainWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QZVColorPickerTool.h"
#include "QRecordCropDlg.h"
#include "QScreenShotHintDlg.h"
#include "QKeyListenerLineEdit.h"
#include "QScreenshotSettingsWgt.h"
#include "QZVShortCutItem.h"
#include "QScreenToolBox.h"
#include "QZVBaseButton.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "QZVScreenShotDlg.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QDialog>
#include <QTest>
#include <QWindow>

#include <cstdlib>

namespace {

// No sound server: the widget's input panel must not touch one that other tests use.
struct NoSoundForShotTests
{
    NoSoundForShotTests() { setenv("PULSE_SERVER", "unix:/nonexistent/zv-no-sound-server", 1); }
} noSoundForShotTests;

bool shotShellExposed(QWidget* w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

class MainWgtShotTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        if (!zvtest::haveDisplay())
            GTEST_SKIP() << "no X display (run through scripts/test)";
        zvapp::setupIdentity();
        m_settings = new QProjectSetting();
        m_settings->InitValues();
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
        m_settings->q_general.bWarningGameRecording = false;
        m_settings->q_outputpath.strSnapshotOPath = homePath() + "/snaps"; // no trailing "/"
    }
    void TearDown() override
    {
        delete m_widget;
        m_widget = nullptr;
        delete m_host;
        m_host = nullptr;
        ZvFileReveal::setBackend(nullptr);
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    void build(RecorderProjectMode mode)
    {
        m_host = new QWidget();
        m_host->resize(900, 284);
        m_widget = new QMainWgt(mode, m_host);
        m_widget->setGeometry(8, 30, 884, 246);
        m_host->move(1000, 700);
        m_host->show();
        ZV_WAIT_TRUE(shotShellExposed(m_host));
        QScreen* screen = QGuiApplication::primaryScreen();
        m_widget->OnScreenChanged(0, screen->geometry());
    }
    // Opens a screenshot and picks the rectangle as the native picker would.
    QZVScreenShotDlg* shoot(const QRect& rect)
    {
        m_widget->OnBtnScreenShot();
        // The picture comes once the screen is drawn again without the main window.
        if (!QTest::qWaitFor([&] { return m_widget->screenShotDlg() && m_widget->shotCrop(); }, 20000))
            return nullptr;
        QZVScreenShotDlg* dlg = m_widget->screenShotDlg();
        m_widget->shotCrop()->seedSelectAreaRect(rect);
        return dlg;
    }
    QString historyFile() const { return QZVProjectPath::getAppDataPath() + "/RecordHistory.xml"; }

    QProjectSetting* m_settings = nullptr;
    QWidget* m_host = nullptr;
    QMainWgt* m_widget = nullptr;
};

} // namespace

TEST_F(MainWgtShotTest, SavedScreenshotGoesToTheFolderTheHistoryAndTheHint)
{
    ZV_REQUIRE_PROGRAM("identify");
    ZV_REQUIRE_PROGRAM("convert");
    // Something known on the screen to be captured.
    QWidget marker;
    marker.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    QPalette green = marker.palette();
    green.setColor(QPalette::Window, QColor(0, 200, 0));
    marker.setPalette(green);
    marker.setAutoFillBackground(true);
    marker.setGeometry(100, 100, 400, 300);
    marker.show();
    ZV_WAIT_TRUE(shotShellExposed(&marker));
    QTest::qWait(200);
    build(ProjectMode_Full);

    QZVScreenShotDlg* dlg = shoot(QRect(150, 150, 200, 100));
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(m_widget->isScreenShotReady());
    EXPECT_FALSE(m_host->isVisible());
    EXPECT_FALSE(m_widget->shotMagnifier()->isVisible());
    EXPECT_EQ(dlg->selectRect(), QRect(150, 150, 200, 100));
    EXPECT_TRUE(dlg->toolBox()->isVisibleTo(dlg));
    // A second request while the dialog is open does nothing.
    m_widget->OnBtnScreenShot();
    zvtest::pumpEvents(200);
    EXPECT_EQ(m_widget->screenShotDlg(), dlg);

    QPointer<QZVScreenShotDlg> alive(dlg);
    dlg->toolBox()->saveButton()->click();
    ZV_WAIT_TRUE(alive.isNull());
    EXPECT_EQ(m_widget->screenShotDlg(), nullptr);
    EXPECT_TRUE(m_widget->isScreenShotReady());
    EXPECT_TRUE(m_host->isVisible());

    const QStringList files = QDir(homePath() + "/snaps").entryList({"ScreenCapture_*"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression("^ScreenCapture_\\d{17}\\.jpg$").match(files[0]).hasMatch()) << files[0].toStdString();
    const QString path = homePath() + "/snaps/" + files[0];
    EXPECT_EQ(zvtest::run("identify", {"-format", "%w %h", path}).out.trimmed(), "200 100");
    const QString rgb = QString::fromLatin1(
        zvtest::run("convert", {path, "-format", "%[fx:round(255*p{100,50}.r)],%[fx:round(255*p{100,50}.g)]", "info:"}).out);
    const QStringList c = rgb.split(',');
    ASSERT_EQ(c.size(), 2) << rgb.toStdString();
    EXPECT_LT(c[0].toInt(), 40);
    EXPECT_GT(c[1].toInt(), 160);

    // History entry of an image.
    const QDomDocument history = zvtest::loadXml(historyFile());
    const QString xml = history.toString();
    EXPECT_TRUE(xml.contains(path)) << xml.toStdString();
    EXPECT_TRUE(xml.contains("Image"));

    // Badge, and the hint at the bottom-right of the monitor.
    auto* badge = qobject_cast<QCountButtonEx*>(m_widget->historyButton());
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->haveHint());
    QScreenShotHintDlg* hint = m_widget->shotHint();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->type(), QScreenShotHintDlg::SaveFileHint);
    EXPECT_EQ(hint->path(), path);
    const QRect screen = m_widget->recordScreen();
    EXPECT_EQ(hint->geometry().right(), screen.right());
    EXPECT_EQ(hint->geometry().bottom(), screen.bottom() - 80);

    // A click on the hint reveals the file and closes it.
    QStringList revealed;
    ZvFileReveal::setBackend([&](const QString& p) {
        revealed << p;
        return true;
    });
    QTest::mouseClick(hint, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(revealed, QStringList{path});
    EXPECT_FALSE(hint->isVisible());
    // A file that is gone is not revealed.
    QFile::remove(path);
    hint->setType(QScreenShotHintDlg::SaveFileHint);
    hint->setPath(path);
    hint->showHint();
    QTest::mouseClick(hint, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(revealed.size(), 1);

    // Opening the history takes the badge off; the History window it opens is
    // closed again as soon as it runs.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dlg->reject();
    });
    closer.start(100);
    m_widget->historyButton()->click();
    closer.stop();
    EXPECT_FALSE(badge->haveHint());
}

// The monitor chosen for recording is gone (unplugged): a screenshot covers
// the screens there are, whatever monitor records, and picks and saves from
// them; the main window comes back for the next one. (A screen that cannot be
// read at all is told in the main widget's test without a display.)
TEST_F(MainWgtShotTest, ScreenshotWhenTheRecordingMonitorIsGoneCoversTheScreens)
{
    build(ProjectMode_Full);
    m_widget->OnScreenChanged(0, QRect(5000, 0, 1280, 720));
    QZVScreenShotDlg* dlg = shoot(QRect(150, 150, 200, 100));
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->geometry(), QGuiApplication::primaryScreen()->virtualGeometry());
    QImage picture;
    dlg->getScreenShot(picture);
    EXPECT_EQ(picture.size(), QSize(200, 100));
    dlg->emitScreenShotFinished();
    ZV_WAIT_TRUE(shotShellExposed(m_host));
    EXPECT_TRUE(m_widget->isScreenShotReady());
}

TEST_F(MainWgtShotTest, ScreenshotEditionKeepsResultsToItself)
{
    build(ProjectMode_Screenshot);
    for (bool save : {false, true}) {
        QZVScreenShotDlg* dlg = shoot(QRect(150, 150, 200, 100));
        ASSERT_TRUE(dlg);
        QSignalSpy saved(dlg, &QZVScreenShotDlg::emitSaveFileFinish);
        QPointer<QZVScreenShotDlg> alive(dlg);
        if (save)
            dlg->toolBox()->saveButton()->click();
        else
            dlg->toolBox()->copyButton()->click();
        EXPECT_EQ(saved.count(), save ? 1 : 0);
        ZV_WAIT_TRUE(alive.isNull());
        EXPECT_TRUE(m_widget->isScreenShotReady());
        EXPECT_TRUE(m_host->isVisible());
        EXPECT_EQ(m_widget->screenShotDlg(), nullptr);
        EXPECT_FALSE(m_widget->shotHint()->isVisible());
    }
    EXPECT_FALSE(QFileInfo::exists(historyFile()));
    EXPECT_EQ(QDir(homePath() + "/snaps").entryList({"ScreenCapture_*"}, QDir::Files).size(), 1);
}

TEST_F(MainWgtShotTest, ScreenshotHotkeyWithoutAnOpenWindow)
{
    build(ProjectMode_Full);
    QSignalSpy used(m_widget, &QMainWgt::emitHotkeyHasBeenUsed);
    m_widget->OnHotkeyEditing(false); // a hotkey field took the keyboard
    m_widget->OnHotkeyScreenshot();
    EXPECT_EQ(used.count(), 1);
    EXPECT_EQ(m_widget->screenShotDlg(), nullptr);
    m_widget->OnHotkeyEditing(true);
    // Main window hidden, no recording, screen mode: nothing happens.
    m_host->hide();
    m_widget->OnHotkeyScreenshot();
    EXPECT_EQ(m_widget->screenShotDlg(), nullptr);
    EXPECT_TRUE(m_widget->isScreenShotReady());
    EXPECT_EQ(used.count(), 1);
}

TEST_F(MainWgtShotTest, RecorderSnapshotBecomesAnImageHistoryEntry)
{
    build(ProjectMode_Full);
    ASSERT_TRUE(m_widget->recordObject());
    QDir().mkpath(homePath() + "/snaps");
    const QString path = homePath() + "/snaps/ScreenCapture_20260101120000000.jpg";
    QImage frame(320, 200, QImage::Format_RGB32);
    frame.fill(Qt::gray);
    ASSERT_TRUE(frame.save(path, "JPG"));
    emit m_widget->recordObject()->emitSnapshot(path);
    const QString xml = zvtest::readFile(historyFile());
    EXPECT_EQ(xml.count("<HISTORY_ITEM"), 1) << xml.toStdString();
    EXPECT_TRUE(xml.contains(path));
    EXPECT_TRUE(xml.contains("Image"));
    EXPECT_TRUE(xml.contains("320"));
}

TEST_F(MainWgtShotTest, ScreenshotEditionSettingsDialog)
{
    build(ProjectMode_Screenshot);
    QString duplicateShown;
    bool answered = false;
    auto* poll = new QTimer(m_widget);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* dlg = qobject_cast<QScreenshotSettingDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        poll->stop();
        auto* page = static_cast<QScreenshotSettingsWgt*>(dlg->page());
        // While the edit has the focus a pressed hotkey only shows the current one.
        emit page->emitHotkeyEnabled(false);
        page->m_leSnapshot->clear();
        m_widget->OnHotkeyScreenshot();
        duplicateShown = page->m_leSnapshot->text();
        emit page->emitHotkeyEnabled(true);
        page->OnHotkeyChanged(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
        dlg->getPolicyBtn(QZVStandardDialog::Ok)->click();
        answered = true;
    });
    poll->start(20);
    m_widget->SettingsDlgExec();
    ASSERT_TRUE(answered);
    EXPECT_EQ(duplicateShown, QZVShortCutItem::getShortCutString(Qt::Key_F6, Qt::NoModifier));
    EXPECT_EQ(m_settings->q_hotkey.strSnapshot, QString("100663296*%1").arg(int(Qt::Key_Y)));
    QZVBaseButton* shot = m_widget->findChild<QZVBaseButton*>("m_btnScreenShot");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->toolTip(),
              QString("Screenshot (%1)").arg(QZVShortCutItem::getShortCutString(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_EQ(m_widget->screenShotDlg(), nullptr);
}

TEST(MainWgtShotStatics, NewScreenshotPathAndMagnifierSide)
{
    zvtest::TempHome home;
    auto* settings = new QProjectSetting();
    settings->InitValues();
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    settings->q_outputpath.strSnapshotOPath = home.path() + "/shots";
    settings->q_general.strSnapshotFormat = "PNG";
    const QString path = QMainWgt::CreateNewScreenshotOutpath();
    EXPECT_TRUE(QFileInfo(home.path() + "/shots").isDir());
    EXPECT_TRUE(QRegularExpression("/shots/ScreenCapture_\\d{17}\\.PNG$").match(path).hasMatch()) << path.toStdString();
    settings->q_outputpath.strSnapshotOPath = home.path() + "/shots/";
    EXPECT_FALSE(QMainWgt::CreateNewScreenshotOutpath().contains("//"));
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);

    struct Case
    {
        QPoint global;
        QPoint offset;
    };
    const QRect screen(0, 0, 1920, 1080);
    const Case cases[] = {
        {QPoint(1820, 500), QPoint(-184, 18)}, // 100 px from the right edge
        {QPoint(1720, 500), QPoint(18, 18)},   // 200 px from it
        {QPoint(500, 1000), QPoint(18, -180)},
        {QPoint(1900, 1070), QPoint(-184, -180)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QMainWgt::MagnifierOffsetFor(screen, c.global), c.offset) << c.global.x() << "," << c.global.y();
}
