#pragma once

#include <QObject>

// Whether the screen is composited: a compositing manager owns the
// selection _NET_WM_CM_S<screen>. Translucent windows blend with what lies
// beneath only then; without one their see-through parts show black.
// The one instance follows changes of that owner (a compositor started or
// stopped) and reports them. Without an X display nothing is composited.
class ZvCompositor : public QObject
{
    Q_OBJECT
public:
    static ZvCompositor* instance();
    // Asks the X server now.
    static bool isActive();
    // The last state seen by the instance.
    bool active() const { return m_active; }

signals:
    void activeChanged(bool active);

private:
    ZvCompositor();
    ~ZvCompositor() override;
    void recheck();

    class Filter;
    Filter* m_filter = nullptr;
    bool m_active = false;
};
