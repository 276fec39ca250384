#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QCheckboxCombobox;
class QVEDualSlider;
class QVideoEditingSettings;
class QZVBaseButton;

namespace Ui {
class QTrimOperationForm
{
public:
    QZVBaseButton* m_btnPlay = nullptr;
    QZVBaseButton* m_btnPause = nullptr;
    QVEDualSlider* m_TrimDSlider = nullptr;
    QZVBaseButton* m_btnPrevious = nullptr;
    QZVBaseButton* m_btnNext = nullptr;
    QZVBaseButton* m_btnTrimPlay = nullptr;
    QZVBaseButton* m_btnTrimPause = nullptr;
    QZVBaseButton* m_btnTrimStop = nullptr;
    QZVBaseButton* m_btnSnapshot = nullptr;
    QZVBaseButton* m_btnSnapshotMenu = nullptr;
    QZVBaseButton* m_btnTrim = nullptr;
    QZVBaseButton* m_btnReset = nullptr;
    QLabel* m_lblTime = nullptr;
    QLabel* m_lblStartTime = nullptr;
    QLabel* m_lblEndTime = nullptr;
    QCheckboxCombobox* m_cbbChater = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
}  // namespace Ui

// Transport and trim controls of the editing dialog. It never drives the
// player itself: it emits what the user asks for and shows what the player
// reports. The trim range lives in the edit settings (trim times and chapter
// entry 0); a handle at fraction f of the slider stands for
// trim start + f x play length.
class QTrimOperationForm : public QWidget, public Ui::QTrimOperationForm
{
    Q_OBJECT
public:
    explicit QTrimOperationForm(QWidget* parent = nullptr);
    ~QTrimOperationForm() override;

    void setEditSettings(QVideoEditingSettings* settings) { m_pEditSettings = settings; }
    void setDisableSnapshot(bool disable);
    void trimDSliderEnable(bool enable);
    void saveTrimTime();
    void updateLocation();

    // "hh:mm:ss.mmm" and "hh:mm:ss" of microseconds; hours grow past two digits.
    static QString timeToString(unsigned long long microseconds);
    static QString timeToString2(unsigned long long microseconds);

signals:
    void emitPreviousStep(bool isSeek, float pos);
    void emitNextStep(bool isSeek, float pos);
    void emitTrimPlay(float startPos, float endPos);
    void emitTrimPause();
    void emitPause();
    void emitStop();
    void emitPlay();
    void emitSliderSendPlayProToPlay(double value);
    void emitSliderMousePress();
    void emitSliderMouseRelease();
    void emitSnapshot();
    void emitSnapshotMenu();
    void emitTrim(uint64_t startTime, uint64_t endTime);
    void emitTrimChapter(uint64_t startTime, uint64_t endTime);
    void emitReset();

public slots:
    void showPlayOrPause(bool bPlay);
    void showTrimPlayOrPause(bool bTrimPlay);
    void setTime(QString time);
    void setPlayProcess(double value);
    void playFinish();
    void setStartEndProgressValue(float value);
    void trimTimeChange(uint64_t trimStartTime, uint64_t trimEndTime);

    void onPrevious();
    void onNext();
    void onTrimPlay();
    void onTrimPause();
    void onBtnPlay();
    void onBtnPause();
    void onBtnStop();
    void onTrim();
    void onReset();
    void startProgressValue(double startPro);
    void endProgressValue(double endPro);
    void chapterSelectedChanged(int index);
    void loadingSetting();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent*) override {}

private:
    void initControls();
    void resetSlider();
    // Entry 0 of the settings' own chapter list and combo item 0 become (start, end).
    void rewriteCurrentEntry(uint64_t start, uint64_t end);
    // The handle fractions as times of the current section.
    void handleTimes(uint64_t& start, uint64_t& end, bool& endAtRight);
    void showEndTime(uint64_t end);
    void showStartTime(uint64_t start);

    QVideoEditingSettings* m_pEditSettings = nullptr;
};
