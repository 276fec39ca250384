#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QPainter;
class QPaintEvent;

// Painter of the kit's image check boxes and radio buttons: a check image
// chosen by the check state, an optional icon and the text to its right.
class QZVBaseBoxDraw
{
public:
    enum enumBoxType { CheckBoxType = 0, RadioButtonType = 1 };

    QZVBaseBoxDraw(QAbstractButton* owner, enumBoxType type);
    ~QZVBaseBoxDraw();

    // Images are held as implicitly shared copies whatever copy says, so
    // replacing them never leaves other boxes with freed images.
    void setCheckImage(QImage* checkedImage, QImage* uncheckedImage, QImage* partialImage, bool unused,
                       bool twoStates, bool copy);
    void setCheckImage(QString checkedImage, QString uncheckedImage, QString partialImage, bool unused,
                       bool twoStates);
    bool isCustomDraw();
    bool setBtnIcon(QString file);
    void setIconRect(QRect rect);
    void setTextRect(QRect rect);
    QRect textRect() const;
    QRect checkRect() const;
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a);
    void setData(const QVariant& v);
    QVariant getData();
    void setBgFillMode(bool on);
    void adjustSize();
    void paintEvent(QPaintEvent* e);
    // The size the check image and the whole text take, from the font's metrics.
    QSize boxSizeHint() const;
    // Where the text is drawn now.
    QRect textArea() const;
    // Widens the box to its text when it may (not in a layout, no fixed width),
    // up to its parent's right edge; text that still does not fit shows whole
    // in the tool tip. The boxes call it when shown and when their font changes.
    void fitText();

    virtual void DrawCheckImage(QPainter& painter);
    virtual void DrawIconImage(QPainter& painter);
    virtual void DrawCheckText(QPainter& painter);

private:
    struct Private;
    Private* d;
    QZVBaseBoxDraw(const QZVBaseBoxDraw&) = delete;
    QZVBaseBoxDraw& operator=(const QZVBaseBoxDraw&) = delete;
};
