#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QPainter;
class QMouseEvent;
class QEvent;
class QFocusEvent;
class QTimerEvent;
class QPaintEvent;

// Painter of the kit's image buttons: a four-state face strip (normal, hover,
// pressed, disabled side by side), an icon, text colours per state, a
// flashing mode and a numeric badge. The owning button forwards its events.
class QZVBaseButtonDraw
{
public:
    explicit QZVBaseButtonDraw(QAbstractButton* owner);
    ~QZVBaseButtonDraw();

    bool setButtonImage(QString file, bool gridView);
    // The face is held as an implicitly shared copy whatever copy says, so a
    // caller that frees its image never leaves the button with a dangling one.
    void setButtonImage(QImage* image, bool gridView, bool copy);
    bool setButtonImage(QImage& image, bool gridView);
    QImage* getButtonImage();
    bool isCustomDraw();
    void setBtnState(int state);
    int getBtnState();
    void setStaticState(bool on);
    void setGridView(bool on);

    void setTextColor(QColor color);
    void setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled);
    void setTextRect(QRect rect);
    QRect textRect();
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a);

    bool setBtnIcon(QString file);
    bool setBtnIcon(QImage image);
    void setIconBtnMode(bool on);
    bool isIconbtnMode();
    void setIconRect(QRect rect);
    QRect iconRect() const;

    void addItemCount();
    void resetCount();
    int itmeCount();
    void setTagPixelSize(int size);
    void setTagRect(QRect rect);
    void setTagBgImage(QString image, QString alternateImage);
    void setTagBgAlternateColor(QColor color, QColor alternate);
    void setTagTextAlternateColor(QColor color, QColor alternate);
    void setAlternateEffect(bool on, int intervalMs);

    void startFlicker(int intervalMs);
    void stopFlicker();
    bool isFlickering() const;

    void setTag(int tag);
    int getTag();
    void setDoneSign(int sign);
    int getDoneSign();
    void setEnterIsChangeMouse(bool on);
    bool getEnterIsChangeMouse();
    int getMouseMapValue();
    int getPressMapValueY();

    virtual void setUserVariant(const QVariant& v);
    virtual QVariant getUserVariant();
    virtual QColor currentDrawColor();
    virtual void focusInEvent(QFocusEvent* e);
    virtual void focusOutEvent(QFocusEvent* e);
    virtual void DrawBackground(QPainter& painter);
    virtual void DrawButtonText(QPainter& painter);
    virtual void DrawFocus(QPainter& painter);
    virtual void DrawIcon(QPainter& painter);
    virtual void DrawFlicker(QPainter& painter);
    virtual void DrawDigitalTag(QPainter& painter);

    bool mousePressEvent(QMouseEvent* e);
    bool mouseReleaseEvent(QMouseEvent* e);
    bool mouseMoveEvent(QMouseEvent* e);
    void enterEvent(QEvent* e);
    void leaveEvent(QEvent* e);
    void changeEvent(QEvent* e);
    void timerEvent(QTimerEvent* e);
    void paintEvent(QPaintEvent* e);

    // Segment s (0..3) of a four-state strip.
    static QImage stateSegment(const QImage& strip, int s);

private:
    struct Private;
    Private* d;
    QZVBaseButtonDraw(const QZVBaseButtonDraw&) = delete;
    QZVBaseButtonDraw& operator=(const QZVBaseButtonDraw&) = delete;
};
