#pragma once
// Fixtures of the screenshot window tests: a host that does what the
// recording front end does with the screenshot dialog, but with an injected
// monitor image; the settings object with a temporary snapshot folder; modal
// box answers and external programs run while events keep flowing.

#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "QZVScreenShotDlg.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace shottest {

// Runs a program while this process keeps serving X requests (the clipboard).
inline zvtest::RunResult runPumping(const QString& program, const QStringList& args, int timeoutMs = 20000)
{
    zvtest::RunResult r;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return r;
    p.closeWriteChannel();
    r.finished = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(2000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A capture of a 1280 x 720 monitor at a pixel ratio: grey, with a green
// 10 x 10 (logical) square at logical (100, 100).
inline QImage monitorCapture(double ratio)
{
    QImage img(int(1280 * ratio), int(720 * ratio), QImage::Format_RGB32);
    img.fill(QColor(90, 90, 90));
    QPainter p(&img);
    p.fillRect(QRectF(100 * ratio, 100 * ratio, 10 * ratio, 10 * ratio), QColor(0, 200, 0));
    return img;
}

// Settings installed for the dialog, snapshots into a temporary folder.
class ShotSettingsTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        settings->loadAppPath();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings); // loads the defaults
        settings->q_general.strSnapshotFormat = "PNG";
        settings->q_outputpath.strSnapshotOPath = homePath() + "/shots";
    }
    void TearDown() override
    {
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    QProjectSetting* settings = nullptr;
};

// What the front end does with a screenshot dialog, with an injected capture:
// create, place over the monitor, feed the image, listen, show, then start
// the edit on the picked rectangle.
struct ShotHost
{
    std::unique_ptr<QZVScreenShotDlg> dlg;
    QStringList log; // "save:<path>", "copy", "finished", in arrival order

    explicit ShotHost(const QImage& capture, const QRect& monitor = QRect(0, 0, 1280, 720))
    {
        dlg.reset(new QZVScreenShotDlg(nullptr));
        dlg->setGeometry(monitor);
        dlg->setSelectRect(monitor);
        dlg->setScreenImage(capture);
        QObject::connect(dlg.get(), &QZVScreenShotDlg::emitSaveFileFinish, [this](QString p) { log << "save:" + p; });
        QObject::connect(dlg.get(), &QZVScreenShotDlg::emitCopyClipFinish, [this] { log << "copy"; });
        QObject::connect(dlg.get(), &QZVScreenShotDlg::emitScreenShotFinished, [this] { log << "finished"; });
    }
    void show()
    {
        dlg->show();
        (void)QTest::qWaitFor([this] { return dlg->windowHandle() && dlg->windowHandle()->isExposed(); }, 10000);
    }
};

} // namespace shottest
