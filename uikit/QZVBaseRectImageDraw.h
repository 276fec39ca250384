/*
 * Declares a helper that a widget creates for itself and calls from its event handlers. It is not
 * a widget and receives no events on its own, so btnState() stays correct only if the owner
 * forwards press, release, enter, leave and enabled-change events. The virtual drawing methods are
 * the points where a subclass can change the look.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;
class QPainter;
class QMouseEvent;
class QEvent;
class QPaintEvent;

// Painter of the kit's rectangular input controls (edits, spin boxes, combo
// boxes): background (whole or a four-state strip), an icon, an own text,
// and the control's mouse-wheel policy.
class QZVBaseRectImageDraw
{
public:
    enum WheelPolicy { WheelAlways = 0, WheelNever = 1, WheelWithFocus = 2 };

    explicit QZVBaseRectImageDraw(QWidget* owner);
    ~QZVBaseRectImageDraw();

    bool setBackgroundImage(QString file);
    bool setBackgroundImage(QImage image);
    bool setRectIcon(QString file);
    bool setRectIcon(QImage image);
    // A zero width or height is taken from the icon, and a top of -1 centres it in the owner.
    void setIconRect(QRect rect);
    QRect iconRect() const;
    void setDrawText(QString text);
    QString drawText() const;
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a);
    void setTextDrawable(bool on);
    bool isTextDrawable();
    void setDrawTextMargins(int left, int top, int right, int bottom);
    void setDrawTextMargins(const QMargins& m);
    QMargins drawTextMargins();
    void setTextColor(QColor color);
    void setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled);
    QColor drawTextColor();

    // Switches the background from one whole image to a four-state strip and makes the text colour
    // follow the state. The icon has its own switch, setIconBtnMode().
    void setBtnMode(bool on);
    bool isBtnMode() const;
    void setIconBtnMode(bool on);
    bool IsIconBtnMode() const;
    void setCheckState(bool on);
    void setFocusDraw(bool on);
    void setWheelEnablePolicy(WheelPolicy policy);
    WheelPolicy getWheelEnablePolicy();
    bool isCustomDraw();
    int btnState() const;

    bool mousePressEventDraw(QMouseEvent* e);
    void mouseReleaseEventDraw(QMouseEvent* e);
    void enterEventDraw(QEvent* e);
    void leaveEventDraw(QEvent* e);
    void changeEventDraw(QEvent* e);
    void resetBtnState();
    void paintEvent(QPaintEvent* e);

    // True when the owner's wheel handler should pass the event on.
    bool wheelAllowed() const;

    virtual bool drawHaveFocus();
    virtual void drawBackgroundImage(QPainter& painter);
    virtual void drawIcon(QPainter& painter);
    virtual void drawRectText(QPainter& painter);

private:
    struct Private;
    Private* d;
    // Copying is ruled out because the destructor deletes d; two copies would delete the same
    // object twice.
    QZVBaseRectImageDraw(const QZVBaseRectImageDraw&) = delete;
    QZVBaseRectImageDraw& operator=(const QZVBaseRectImageDraw&) = delete;
};
