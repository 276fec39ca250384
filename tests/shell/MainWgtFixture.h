// The main widget on the offscreen platform, as the shell's widget test
// programs build it: fresh settings, the recording fake for the engine, a
// host standing in for the frame, and a closer for the modal windows it opens.
#pragma once

#include "AppIdentity.h"
#include "KXCodecFake.h"
#include "QMainWgt.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

namespace zvshelltest {

// No display and no sound server: the widget's input panel would otherwise
// change the default output of a server that the locked tests use. Set before
// the test program's application is made.
inline const bool kMainWgtWithoutDisplay = [] {
    unsetenv("DISPLAY");
    setenv("PULSE_SERVER", "unix:/nonexistent/zv-no-sound-server", 1);
    return true;
}();

// Closes every modal window that appears; with a describer, notes each as it
// describes it.
class ModalWindowCloser : public QObject
{
public:
    explicit ModalWindowCloser(std::function<QString(QWidget*)> describe = nullptr) : m_describe(std::move(describe))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (m_describe)
                seen << m_describe(modal);
            modal->close();
        });
        m_timer.start(20);
    }
    QStringList seen;

private:
    std::function<QString(QWidget*)> m_describe;
    QTimer m_timer;
};

class MainWgtFixture : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        zvapp::setupIdentity();
        m_fake = std::make_unique<kxfake::FakeEngine>();
        m_settings = new QProjectSetting();
        m_settings->InitValues();
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings); // loads the defaults
    }
    void TearDown() override
    {
        destroyWidget();
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        m_fake.reset();
        TempHomeTest::TearDown();
    }
    // The widget as the frame makes it; the event loop has not run yet.
    void create(RecorderProjectMode mode = ProjectMode_Full)
    {
        m_host = new QWidget();
        m_host->resize(900, 284);
        m_widget = new QMainWgt(mode, m_host);
        m_widget->setGeometry(8, 30, 884, 246);
    }
    void build(RecorderProjectMode mode = ProjectMode_Full)
    {
        create(mode);
        m_host->show();
        QTest::qWait(50);
    }
    void destroyWidget()
    {
        delete m_widget;
        m_widget = nullptr;
        delete m_host;
        m_host = nullptr;
    }
    // No count-down, no history window and no warnings in the way of a recording.
    void quietRecordingStarts()
    {
        m_settings->q_general.bShowCount = false;
        m_settings->q_general.bOpenHistory = false;
        m_settings->q_general.bWarningHideToolbar = false;
        m_settings->q_general.bWarningExcludeFailed = false; // no X server to leave windows out
    }

    std::unique_ptr<kxfake::FakeEngine> m_fake;
    QProjectSetting* m_settings = nullptr;
    QWidget* m_host = nullptr;
    QMainWgt* m_widget = nullptr;
};

} // namespace zvshelltest
