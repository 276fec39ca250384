#pragma once

#include "QZVBaseButtonDraw.h"

#include <QPushButton>

// The kit's image push button; also the drop-down, arrow and thumb button of
// other controls. Reports presses, drags and releases with the press offset.
class QZVBaseButton : public QPushButton, public QZVBaseButtonDraw
{
    Q_OBJECT
public:
    explicit QZVBaseButton(QWidget* parent = nullptr);
    ~QZVBaseButton() override;

    void seedClick();

signals:
    void mouseMove(QMouseEvent* e, int x);
    void mouseDown(QMouseEvent* e, int x);
    void mouseRelease(QMouseEvent* e, int x);
    void mouseEnter(QEvent* event);
    void mouseLeave(QEvent* event);

public slots:
    void addItemCount();

protected:
    void timerEvent(QTimerEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
};
