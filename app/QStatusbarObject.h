#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>

class QSystemTrayIcon;
class ZvGlobalMouseMonitor;

// The recording item in the desktop's notification area: the icon with the
// elapsed time drawn into it (and in its tool tip). A click reports where the
// item is on the screen through a plain callback. There is one item at most.
class NSStatusBarView : public QObject
{
    Q_OBJECT
public:
    using ShowPopoverCallback = void (*)(QPointF point, void* object);

    // Replaces any earlier item.
    static NSStatusBarView* createStatusBarView();
    static void releaseStatusBarView();
    static NSStatusBarView* current();

    void setShowPopoverCallback(ShowPopoverCallback callback, void* object);
    // An unreadable file leaves no image.
    void setIcon(const QString& path);
    void setAlternateIcon(const QString& path);
    void setTime(const QString& text);
    QString time() const { return m_time; }
    bool hasIcon() const { return !m_image.isNull(); }

    // The picture of the item: the icon (the alternate one while pressed) with
    // the time across its lower part.
    QImage render(bool tracking) const;
    // Where a click places the toolbar for an item at that screen rectangle.
    static QPoint popoverPoint(const QRect& itemGeometry, const QRect& screen, QPoint cursor);
    // What a click does: calls the callback with the item's point.
    void OnShowPopover();
    QRect geometry() const;

private:
    NSStatusBarView();
    ~NSStatusBarView() override;
    void refresh();

    QImage m_image;
    QImage m_imageAlternate;
    QString m_time;
    bool isTracking = false;
    void* m_pObject = nullptr;
    ShowPopoverCallback m_ShowPopover = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
};

// Owns the item for the recording front end and turns its clicks and presses
// elsewhere on the desktop into signals.
class QStatusbarObject : public QObject
{
    Q_OBJECT
public:
    explicit QStatusbarObject(QObject* parent = nullptr);
    ~QStatusbarObject() override;

    void showStatusBar();
    void hideStatusBar();
    bool isShown() const { return m_view != nullptr; }
    void setRecorderTime(unsigned long long us);
    void setStatusBarIcon(const QString& path);
    void setStatusBarAlternateIcon(const QString& path);
    void showRecorderView(QPointF point);

    static QString timeText(unsigned long long us);

public slots:
    void globalMouseListener();

signals:
    void emitShowRecorderView(int x, int y);
    void emitHideRecorderView();

private:
    NSStatusBarView* m_view = nullptr;
    ZvGlobalMouseMonitor* m_monitor = nullptr;
    QString m_icon;
    QString m_alternateIcon;
};
