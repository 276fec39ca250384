/*
 * Declares a check box widget that can paint itself from images through a second base class, or
 * fall back to Qt's look.
 */
#pragma once

#include "QZVBaseBoxDraw.h"

#include <QCheckBox>

// Image check box; a click anywhere on it, text included, toggles it.
class QZVCheckBox : public QCheckBox, public QZVBaseBoxDraw
{
    Q_OBJECT
public:
    explicit QZVCheckBox(QWidget* parent = nullptr);
    ~QZVCheckBox() override;

    void setCheckImage(QString checkedImage, QString uncheckedImage, QString partialImage, bool twoStates);
    void setCheckImage(QImage* checkedImage, QImage* uncheckedImage, QImage* partialImage, bool twoStates,
                       bool copy);
    // Hides QWidget::adjustSize(), which is not virtual, so a call through a QWidget pointer runs
    // Qt's version.
    void adjustSize();
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override;
};
