/*
 * Declares an integer and a double spin box with the same skinning interface, each joining a Qt
 * spin box to the drawn face of QZVBaseRectImageDraw. The buttons, their margins and the repeat
 * timer live behind d, which the button setters and event handlers share. The two have no common
 * base of their own, so a change to the shared interface belongs in both classes and in the macro
 * that defines them.
 */
#pragma once

#include "QZVBaseRectImageDraw.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

class QZVBaseButton;

// Skinned spin boxes with optional image arrow buttons that step on a click
// and repeat while held.
class QZVSpinBox : public QSpinBox, public QZVBaseRectImageDraw
{
    Q_OBJECT
public:
    explicit QZVSpinBox(QWidget* parent = nullptr);
    ~QZVSpinBox() override;

    void setBackgroundImage(QString file);
    // Both buttons disappear when the upImage file does not exist. Without fixedSize they split
    // the height between the margins.
    void setUpAndDownBtnImage(QString upImage, QString downImage, bool fixedSize);
    // A negative left aligns to the right at the next placement: box width 100, button width 20
    // and right 5 give left 75.
    void setBtnMargins(int left, int top, int right, int bottom);
    void setBtnMargins(const QMargins& m);
    void setTextMargins(int left, int top, int right, int bottom);
    void setBtnMode(bool on);
    void resetBtnLocation();
    QZVBaseButton* upButton() const;
    QZVBaseButton* downButton() const;

signals:
    void emitStartEditing();

private slots:
    // Connected by name through SLOT(), so this spelling and that of releseBtn() must match
    // ZvSpinButtons; a mismatch shows only at run time.
    void pressBtn();
    void releseBtn();

protected:
    void timerEvent(QTimerEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct Private;
    Private* d;
};

class QZVDoubleSpinBox : public QDoubleSpinBox, public QZVBaseRectImageDraw
{
    Q_OBJECT
public:
    explicit QZVDoubleSpinBox(QWidget* parent = nullptr);
    ~QZVDoubleSpinBox() override;

    void setBackgroundImage(QString file);
    void setUpAndDownBtnImage(QString upImage, QString downImage, bool fixedSize);
    void setBtnMargins(int left, int top, int right, int bottom);
    void setBtnMargins(const QMargins& m);
    void setTextMargins(int left, int top, int right, int bottom);
    void setBtnMode(bool on);
    void resetBtnLocation();
    QZVBaseButton* upButton() const;
    QZVBaseButton* downButton() const;

signals:
    void emitStartEditing();

private slots:
    // Uses sender() to tell up from down, so a direct call would repeat downwards.
    void pressBtn();
    void releseBtn();

protected:
    void timerEvent(QTimerEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    struct Private;
    Private* d;
};
