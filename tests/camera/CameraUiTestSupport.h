// Settings, frames and mouse helpers for the camera window tests.
#pragma once

#include "KXLogFile.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

// Waits up to 20 s for a condition while handling events, and fails the test
// when it does not come (Qt's QTRY_* macros only return from a GoogleTest body).
// ZV_WAIT_TRUE / ZV_WAIT_EQ come from ZvTestSupport.h.

namespace camui {

// A fresh settings object installed for the test, under a throw-away home.
class SettingsTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        cam = &settings->q_camera;
    }
    void TearDown() override
    {
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);  // deletes the settings
        settings = nullptr;
        TempHomeTest::TearDown();
    }
    QProjectSetting* settings = nullptr;
    CameraSetting* cam = nullptr;
};

// The application log of one test, read back without time stamps.
class LogLines
{
public:
    LogLines()
    {
        KXLogEnable(true);
        KXLogInit(m_dir.path().toUtf8().constData(), "log.txt");
    }
    ~LogLines()
    {
        KXLogClose();
        KXLogEnable(false);
    }
    QStringList lines() const
    {
        static const QRegularExpression stamp("^\\[[^\\]]*\\d\\d:\\d\\d:\\d\\d[^\\]]*\\] ");
        QStringList out;
        for (QString line : zvtest::readLines(m_dir.path() + "/log.txt"))
            out << line.remove(stamp);
        return out;
    }

private:
    QTemporaryDir m_dir;
};

inline QImage solid(QSize size, QColor color)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    return img;
}

// Left half `left`, right half `right`.
inline QImage halves(QSize size, QColor left, QColor right)
{
    QImage img = solid(size, right);
    QPainter p(&img);
    p.fillRect(0, 0, size.width() / 2, size.height(), left);
    return img;
}

inline bool near(QColor a, QColor b, int tol = 40)
{
    return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol && qAbs(a.blue() - b.blue()) <= tol;
}

// Sends a mouse event at the global cursor, after moving the cursor there,
// as the camera windows read the cursor rather than the event.
inline void mouseAt(QWidget* w, QEvent::Type type, QPoint global,
                    Qt::MouseButtons buttons = Qt::LeftButton)
{
    QCursor::setPos(global);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void drag(QWidget* w, QPoint from, QPoint to)
{
    mouseAt(w, QEvent::MouseButtonPress, from);
    mouseAt(w, QEvent::MouseMove, to);
    mouseAt(w, QEvent::MouseButtonRelease, to);
}

}  // namespace camui
