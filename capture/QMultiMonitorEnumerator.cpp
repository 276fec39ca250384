/*
 * Keeps a list of the monitors and, separately, the process-wide choice of one of them. A screen
 * signal from Qt leads to a full rebuild of the list and then to emitMonitorChanged, so receivers
 * find the new entries in place. The global part fills itself on first request from the monitor
 * under the cursor and keeps that answer. Both get their entries from ReadMonitors(), whose result
 * the caller must delete.
 */
#include "QMultiMonitorEnumerator.h"

#include "KXLogFile.h"
#include "ZvDevicePixels.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>
#include <QGuiApplication>
#include <QScreen>

QMultiMonitorEnumerator::QMultiMonitorEnumerator(QObject* parent) : QObject(parent)
{
    // Without an application object there is nothing to connect to, and the list then changes only
    // through direct calls.
    if (QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &QMultiMonitorEnumerator::OnScreenChanged);
        connect(app, &QGuiApplication::screenRemoved, this, &QMultiMonitorEnumerator::OnScreenChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &QMultiMonitorEnumerator::OnScreenChanged);
    }
    // QDesktopWidget needs a QApplication. Under one, both sets of connections are live, so a
    // single change of screens may rebuild and announce the list more than once.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QDesktopWidget* desk = QApplication::desktop();
        connect(desk, &QDesktopWidget::resized, this, [this](int i) { OnDesktopGeometryChanged(i); });
        connect(desk, &QDesktopWidget::screenCountChanged, this, [this](int i) { OnDesktopGeometryChanged(i); });
        connect(desk, &QDesktopWidget::primaryScreenChanged, this, [this]() { OnDesktopGeometryChanged(); });
    }
}

QMultiMonitorEnumerator::~QMultiMonitorEnumerator()
{
    ReleaseInfo();
}

QList<MonitorEntry*> QMultiMonitorEnumerator::ReadMonitors()
{
    // RandR's monitors (else Qt's screens), in Qt's coordinates like every
    // window that is placed on them.
    QList<MonitorEntry*> out;
    const QList<zvpixels::Monitor> monitors = zvpixels::monitors();
    for (int i = 0; i < monitors.size(); ++i) {
        const zvpixels::Monitor& m = monitors[i];
        MonitorEntry* e = new MonitorEntry;
        // The number counts from 0, so a nameless first monitor becomes "Display 0".
        e->name = m.name.isEmpty() ? QObject::tr("Display %1").arg(i) : m.name;
        e->geometry = m.geometry;
        e->main = m.primary;
        e->scale = zvpixels::ratioAt(m.geometry.topLeft());
        KXLog("[UI] Screen Name:%s", e->name.toUtf8().constData());
        out.append(e);
    }
    // A server may mark no monitor primary; the first one then is.
    bool anyMain = false;
    // A list that is not empty leaves here with a main monitor, which lazyInit() relies on for its
    // second choice.
    for (MonitorEntry* e : out)
        anyMain = anyMain || e->main;
    if (!anyMain && !out.isEmpty())
        out.first()->main = true;
    return out;
}

void QMultiMonitorEnumerator::EnumAllMonitors()
{
    // This deletes the old entries, so pointers taken from GetMonitorsInfo() end here and have to
    // be fetched again after emitMonitorChanged.
    ReleaseInfo();
    m_lstMonitors = ReadMonitors();
}

void QMultiMonitorEnumerator::OnDesktopGeometryChanged(int)
{
    EnumAllMonitors();
    emit emitMonitorChanged();
}

void QMultiMonitorEnumerator::OnScreenChanged(QScreen*)
{
    EnumAllMonitors();
    emit emitMonitorChanged();
}

void QMultiMonitorEnumerator::ReleaseInfo()
{
    qDeleteAll(m_lstMonitors);
    m_lstMonitors.clear();
}

QString QGlobalCurrentMonitorInfo::m_strFriendlyName;
QRect QGlobalCurrentMonitorInfo::m_rcGeometry;
QRect QGlobalCurrentMonitorInfo::m_rcMainScreen;

// Chooses the monitor under the cursor, then the main one, then Qt's primary screen. If none is
// found both values stay empty and the next call tries again.
void QGlobalCurrentMonitorInfo::lazyInit()
{
    // Either value counts as a choice already made: after SetName() alone the geometry is not
    // looked up.
    if (!m_strFriendlyName.isEmpty() || !m_rcGeometry.isNull())
        return;
    const QPoint pos = QCursor::pos();
    const QList<MonitorEntry*> monitors = QMultiMonitorEnumerator::ReadMonitors();
    for (MonitorEntry* m : monitors) {
        if (m->geometry.contains(pos)) {
            m_strFriendlyName = m->name;
            m_rcGeometry = m->geometry;
            break;
        }
    }
    if (m_strFriendlyName.isEmpty()) {
        for (MonitorEntry* m : monitors) {
            if (m->main) {
                m_strFriendlyName = m->name;
                m_rcGeometry = m->geometry;
                break;
            }
        }
    }
    if (m_strFriendlyName.isEmpty()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            m_strFriendlyName = s->name();
            m_rcGeometry = s->geometry();
        }
    }
    // The name and rectangle were copied out, so the entries can go.
    qDeleteAll(monitors);
}

QString QGlobalCurrentMonitorInfo::GetName()
{
    lazyInit();
    return m_strFriendlyName;
}

QRect QGlobalCurrentMonitorInfo::GetGeometry()
{
    lazyInit();
    return m_rcGeometry;
}

QRect QGlobalCurrentMonitorInfo::GetMainScreenRect()
{
    // Read once and then kept; later screen changes do not alter it unless a new rectangle is set.
    if (m_rcMainScreen.isNull()) {
        QScreen* s = QGuiApplication::primaryScreen();
        if (s)
            m_rcMainScreen = s->geometry();
    }
    return m_rcMainScreen;
}

#include "moc_QMultiMonitorEnumerator.cpp"
