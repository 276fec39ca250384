#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QScreen;

// One monitor.
struct MonitorEntry
{
    QString name;
    QRect geometry;      // global coordinates, top-left origin
    bool main = false;
    double scale = 1.0;
};

// The monitor list, rebuilt and announced whenever the screens change.
class QMultiMonitorEnumerator : public QObject
{
    Q_OBJECT
public:
    explicit QMultiMonitorEnumerator(QObject* parent = nullptr);
    ~QMultiMonitorEnumerator() override;

    void EnumAllMonitors();
    // Entries stay owned by the enumerator until the next rebuild.
    QList<MonitorEntry*> GetMonitorsInfo() const { return m_lstMonitors; }

    // RandR 1.5 monitors when the server has them, else Qt's screens; the
    // caller owns the entries.
    static QList<MonitorEntry*> ReadMonitors();

signals:
    void emitMonitorChanged();

public slots:
    void OnDesktopGeometryChanged(int nScreenIdx = -1);
    void OnScreenChanged(QScreen* screen);
    void ReleaseInfo();

private:
    QList<MonitorEntry*> m_lstMonitors;
};

// The monitor chosen for recording and the main screen, process-wide.
class QGlobalCurrentMonitorInfo
{
public:
    static QString GetName();
    static QRect GetGeometry();
    static void SetName(const QString& name) { m_strFriendlyName = name; }
    static void SetGeometry(const QRect& rect) { m_rcGeometry = rect; }
    static QRect GetMainScreenRect();
    static void SetMainScreenRect(const QRect& rect) { m_rcMainScreen = rect; }

    static QString m_strFriendlyName;
    static QRect m_rcGeometry;
    static QRect m_rcMainScreen;

private:
    static void lazyInit();
};
