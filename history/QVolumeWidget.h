#pragma once

#include "QBaseDrawWidget.h"

class QZVBaseSlider;

// The small frameless popup with a vertical volume slider that a player bar
// opens over its volume button. It hides itself when it loses activation.
class QVolumeWidget : public QZVDialog
{
    Q_OBJECT
public:
    explicit QVolumeWidget(QWidget* parent = nullptr);
    ~QVolumeWidget() override;

    QZVBaseSlider* GetSlider() const { return m_slider; }
    void SetStaysOn(bool on);
    void resetControlLocation() override;

signals:
    void emitVolumeChange(double value);

public slots:
    void OnSetVolume(double value);

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QZVBaseSlider* m_slider = nullptr;
};
