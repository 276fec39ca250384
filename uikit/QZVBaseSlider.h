/*
 * Declares the slider, which adds a thumb, mouse and key input to the progress bar. Its setValue()
 * and setOffset() hide the base versions instead of overriding them, so they should be called
 * through a QZVBaseSlider pointer to get the slider's handling.
 */
#pragma once

#include "QZVBaseProgress.h"

class QMouseEvent;
class QZVBaseButton;

// A progress bar with a draggable thumb: clicks and drags on the track jump
// to the point, arrow keys step by a hundredth of the range.
class QZVBaseSlider : public QZVBaseProgress
{
    Q_OBJECT
public:
    explicit QZVBaseSlider(QWidget* parent = nullptr);
    ~QZVBaseSlider() override;

    bool setBtnImage(QString path);
    void setOffset(int start, int end);
    QZVBaseButton* getButton() const;
    void setBtnOffset(int offset);
    // Gates PointToValue(), so it covers track clicks and drags of the thumb; arrow keys take
    // another path.
    void setEnabledPull(bool enable);
    bool enablePull() const;
    bool isPressed() const;

    double getValidLenght();
    double correctPoint(QPoint point);
    bool isValidRange(QPoint point);
    void valueToPoint(QPoint& point);
    void PointToValue(QPoint point);

    virtual void calcBtnPostion();
    // Virtual, so a subclass can choose a different step for the keys that lower or raise the
    // value.
    virtual void OnKeyLeftDown();
    virtual void OnKeyRightUp();

signals:
    // Carries percentValue(), the position as a fraction, after a mouse-driven change.
    void sendProgressValue(double v);
    void sendActiveValue(double v);
    void sendPressEvent(QMouseEvent* e);
    void sendReleseEvent(QMouseEvent* e);

public slots:
    void setValue(double val);
    void setValue(int val);

private slots:
    void btnMouseMove(QMouseEvent* e, int x);
    void btnMouseDown(QMouseEvent* e, int x);
    void btnMouseRelease(QMouseEvent* e, int x);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QPoint localPoint(QMouseEvent* e) const;
    void stepTo(double v);

    struct Private;
    Private* d;
};
