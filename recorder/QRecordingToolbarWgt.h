#pragma once

#include "QBaseDrawWidget.h"
#include "RecordMode.h"

#include <QPoint>

#include <cstdint>

class QLabel;
class QLumpProgress;
class QTimer;
class QZVBaseButton;

namespace Ui {
// The recording toolbar's form; the level bars and the draw button are made
// in code.
class QRecordingToolbarWgt
{
public:
    QZVBaseButton* m_btnPlay = nullptr;
    QZVBaseButton* m_btnPause = nullptr;
    QZVBaseButton* m_btnStop = nullptr;
    QZVBaseButton* m_btnCut = nullptr;
    QZVBaseButton* m_btnSnapshot = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnAutoStop = nullptr;
    QZVBaseButton* m_btnContinue = nullptr;
    QLabel* m_labTime = nullptr;
    QLumpProgress* m_proVolume = nullptr;
    QWidget* m_wgtView = nullptr;
    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};
} // namespace Ui

// The strip that stands in for the main widget's controls while a recording
// runs. It only reports clicks as signals and shows what it is told: the
// elapsed time, two audio level bars and which of pause and resume applies.
// Dragging it reports offsets from the press point so the main window can move.
class QRecordingToolbarWgt : public QZVWidget, public Ui::QRecordingToolbarWgt
{
    Q_OBJECT
public:
    explicit QRecordingToolbarWgt(QWidget* parent = nullptr);
    ~QRecordingToolbarWgt() override;

    void retranslateUi();
    // Recording: pause shows; not recording (paused): resume shows.
    void setRecordState(bool recording);
    void SetRecordMode(Record_Mode mode);
    void setRecordMode(bool record);
    void setBtnAutoChecked(bool checked);
    void setBtnDrawChecked(bool checked);
    QWidget* GetViewWidget();
    // Starts (true) or stops the lowering of the level bars to zero.
    void VolumeDecreaseToZero(bool start);
    // A sound buffer with a 44-byte header; `bytes` is the buffer's length.
    // Nothing past it is read, whatever the header claims.
    void setAudioData(unsigned char* data, int bytes);

    // State for callers and tests.
    Record_Mode recordMode() const { return m_eRecordMode; }
    bool recordFlag() const { return m_bRecord; }
    QZVBaseButton* drawButton() const { return m_btnDraw; }
    QLumpProgress* leftLevelBar() const { return m_proLeft; }
    QLumpProgress* rightLevelBar() const { return m_proRight; }
    unsigned levelMemory(int index) const { return (index >= 0 && index < 3) ? m_nMemory[index] : 0u; }
    bool isDecaying() const;

    void resetControlLocation() override;

public slots:
    // Elapsed time in microseconds, shown as hh:mm:ss.
    void RecordTime(uint64_t us);
    void OnSetAutoStopBtnImage(bool bOn);
    // Levels from a block of `samples` values per channel, channel after
    // channel; read during the call only.
    void OnSetAudioWaveData(uint16_t* data, uint32_t samples, uint32_t channels, bool freq);

signals:
    void emitContinueRecord();
    void emitPauseRecord();
    void emitStopRecord();
    void emitCutRecord();
    void emitSnapshotRecord();
    void emitAutoStopRecord();
    void emitMinRecord();
    void emitDrawScreen();
    void emitPress();
    void emitMoveOffset(QPoint offset);

private slots:
    void OnVolTurnToZero();
    void OnBtnPause();
    void OnBtnContinue();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // Averages `count` values into a level 0..100 and smooths it with a memory.
    static unsigned smoothedLevel(const uint16_t* values, uint32_t count, unsigned& memory);

    QZVBaseButton* m_btnDraw = nullptr;
    QLumpProgress* m_proLeft = nullptr;
    QLumpProgress* m_proRight = nullptr;
    QTimer* m_timerDecay = nullptr;
    Record_Mode m_eRecordMode = RecordMode_Screen;
    bool m_bRecord = true;
    unsigned m_nMemory[3] = {0, 0, 0};
    bool m_bPressed = false;
    QPoint m_ptPress;
};
