#pragma once

#include <QObject>
#include <QRect>
#include <QRectF>

struct KXTransparentWindows;

// Darkens the recording monitor except for one clear rectangle (the record
// area) while the user chooses it. The window never takes the pointer.
// Without a compositor it is not shown at all.
class KXTransparent : public QObject
{
    Q_OBJECT
public:
    explicit KXTransparent(QObject* parent = nullptr);
    ~KXTransparent() override;

    void initTransWindows();
    // The X window id of the overlay, so captures can leave it out.
    quintptr winId();
    // A rectangle relative to the recording monitor.
    void setClearRect(QRect r);
    void setHidden(bool hidden);
    void hide();
    void show();
    // Places the window over a monitor given in global Qt coordinates.
    void setGeometry(QRect monitor);

    // The clear rectangle in view space for a monitor M (global Qt).
    static QRectF clearRectToView(const QRect& r, const QRect& M);

private:
    KXTransparentWindows* m_pWindows = nullptr;
};
