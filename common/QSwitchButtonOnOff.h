#pragma once

#include "QZVBaseSlider.h"

#include <QImage>
#include <QPoint>
#include <QVariant>
#include <QWidget>

class QPropertyAnimation;

// On/off switch drawn from a track strip and a knob strip (four looks each:
// normal, hover, pressed, off); a click slides the knob across in 125 ms.
class QSwitchButtonOnOff : public QWidget
{
    Q_OBJECT
public:
    explicit QSwitchButtonOnOff(QWidget* parent = nullptr);
    ~QSwitchButtonOnOff() override;

    void SetBottomImage(QString path);
    void SetTopImage(QString path);
    void ReleaseBackgroundImage();
    void ReleaseTopButtonImage();
    void InitAnimationProperty();
    void SetCurrentState(bool on);
    bool GetCurrentState() const { return m_state; }

    int look() const { return m_look; }
    QPoint knobPosition() const { return m_knobPos; }
    QPoint offPosition() const { return m_offPos; }
    QPoint onPosition() const { return m_onPos; }
    QPropertyAnimation* animation() const { return m_animation; }

signals:
    void emitClicked(bool bChecked);
    void emitClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private slots:
    void OnSliderAnimation(QVariant value);

private:
    // Cuts the strip into four frames; the strip's pixel size, empty when it does not load.
    QSize loadFrames(const QString& path, QImage* frames[4]);

    QImage* m_track[4] = {nullptr, nullptr, nullptr, nullptr};
    QImage* m_knob[4] = {nullptr, nullptr, nullptr, nullptr};
    QPropertyAnimation* m_animation = nullptr;
    bool m_pressed = false;
    int m_look = 0;
    bool m_state = false;
    QPoint m_offPos;
    QPoint m_onPos;
    QPoint m_knobPos;
};

// The kit's image slider with a disabled look: its fill image and its thumb
// follow the enabled state.
class QSliderDisabled : public QZVBaseSlider
{
    Q_OBJECT
public:
    explicit QSliderDisabled(QWidget* parent = nullptr);

public slots:
    void setEnabled(bool enabled);
};
