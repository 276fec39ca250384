#pragma once

#include <QWidget>

// The abstract control bar of a player: a player widget drives it through
// these slots and listens to its signals. The progress a bar receives is a
// percentage (0 to 100); the one it sends is a fraction of the duration.
class QBasePlayControl : public QWidget
{
    Q_OBJECT
public:
    explicit QBasePlayControl(QWidget* parent = nullptr) : QWidget(parent) {}
    ~QBasePlayControl() override {}

signals:
    void emitPlay();
    void emitPause();
    void emitStop();
    void emitScreenShot();
    void emitProgressChange(double value);
    void emitVolumeChange(uint value);
    void emitFullScreen();
    void emitExitFullScreen();
    void emitFrameStepUp();
    void emitFrameStepDown();
    void emitRendererVolumeChange(uint value);
    void emitBeginSeekAsync();
    void emitEndSeekAsync();

public slots:
    virtual void showPlayOrPause(bool bPlay) = 0;
    virtual void setPlayProSlider(double value) = 0;
    virtual void setPlayLabelTime(qulonglong playTime, qulonglong duration) = 0;
    virtual void setPlayVolumeSlider(uint value) = 0;
    virtual void showFullScreen(bool bFull) = 0;
    virtual void setPlayRendererVolumeSlider(uint) {}
    virtual void playFinished() { emit emitStop(); }
    virtual void setFrameBtnEnable(bool) {}
    virtual void setPlayerOpenStart() {}
    virtual void setPlayerOpenFinish() {}
};
