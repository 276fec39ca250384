/*
 * Declares a radio button that joins Qt's class with two drawing helpers. QRadioButton has to stay
 * the first base, because moc expects the QObject side there.
 */
#pragma once

#include "QZVBaseBoxDraw.h"
#include "QZVBaseButtonDraw.h"

#include <QRadioButton>

// Radio button drawn either as an image radio button or as a four-state
// image button.
class QZVRadioButton : public QRadioButton, public QZVBaseBoxDraw, public QZVBaseButtonDraw
{
    Q_OBJECT
public:
    explicit QZVRadioButton(QWidget* parent = nullptr);
    ~QZVRadioButton() override;

    void setCheckImage(QString checkedImage, QString uncheckedImage, bool drawAsButton, bool twoStates);
    void adjustSize();
    QSize sizeHint() const override;
    // Both helpers have functions of this name and the next four; redeclaring them here avoids
    // ambiguous calls and lets the mode decide.
    bool setBtnIcon(QString file);
    void setIconRect(QRect rect);
    void setTextRect(QRect rect);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a);
    void seedClick();
    bool isDrawAsButton() const { return m_drawAsButton; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // False means drawn as a box, which holds until setCheckImage() says otherwise.
    bool m_drawAsButton = false;
};
