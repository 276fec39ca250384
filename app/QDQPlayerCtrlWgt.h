/*
 * Declares the editing module's player bar, its volume pop-up and the lookup of its resource
 * folder. The bar fills in the abstract control's slots and adds signals for previous and next.
 * Its child widgets are open to callers through getters, but the bar owns them, and the pop-up is
 * replaced during use.
 */
#pragma once

#include "QBasePlayControl.h"
#include "QBaseDrawWidget.h"

class QLabel;
class QMouseEvent;
class QZVBaseButton;
class QZVBaseSlider;

// The editing module's resource folder, cached on first use.
class QDQUtil
{
public:
    static QString DQResourcePath();
    static QString DQProjectLogPath();

private:
    static QString s_resourcePath;
};

// The volume pop-up: a frameless dialog that hides as soon as it loses activation.
class QDownWgt : public QZVDialog
{
    Q_OBJECT
public:
    explicit QDownWgt(QWidget* parent = nullptr);
    ~QDownWgt() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The module's horizontal player bar: play and pause, previous and next, a seek
// slider, the time text, a volume button with its pop-up slider, full screen.
class QDQPlayerCtrlWgt : public QBasePlayControl
{
    Q_OBJECT
public:
    explicit QDQPlayerCtrlWgt(QWidget* parent = nullptr);
    ~QDQPlayerCtrlWgt() override;

    // The getters lend out the bar's own children: callers may restyle or hide them but must not
    // delete them.
    QZVBaseButton* playButton() const { return m_btnPlay; }
    QZVBaseButton* pauseButton() const { return m_btnPause; }
    QZVBaseButton* previousButton() const { return m_btnPre; }
    QZVBaseButton* nextButton() const { return m_btnNext; }
    QZVBaseButton* nextFrameButton() const { return m_btnNextFrame; }
    QZVBaseButton* previousFrameButton() const { return m_btnPreFrame; }
    QZVBaseButton* fullScreenButton() const { return m_btnFull; }
    QZVBaseButton* restoreButton() const { return m_btnRestore; }
    QZVBaseButton* volumeButton() const { return m_btnVolume; }
    QLabel* timeLabel() const { return m_lblTime; }
    QZVBaseSlider* seekSlider() const { return m_sliderSeek; }
    // This slider outlives the single pop-ups; it is moved into each new one.
    QZVBaseSlider* volumeSlider() const { return m_sliderVolume; }
    // Valid only until the next click on the volume button, which deletes this pop-up and makes
    // another. Ask again instead of storing the pointer.
    QDownWgt* volumePopup() const { return m_popup; }
    // Which face the volume button shows: true for the mute picture.
    bool volumeShowsMute() const { return m_muteShown; }

signals:
    // These two have no counterpart in the base class, so a player that knows only
    // QBasePlayControl cannot connect to them.
    void emitBtnNextClicked();
    void emitBtnPreClicked();

public slots:
    void showPlayOrPause(bool bPlay) override;
    void setPlayProSlider(double value) override;
    void setPlayLabelTime(qulonglong playTime, qulonglong duration) override;
    void setPlayVolumeSlider(uint value) override;
    void showFullScreen(bool bFull) override;
    // Does nothing in this bar, so the frame buttons keep whatever state they have.
    void setFrameBtnEnable(bool bEnable) override;
    virtual void setPlayNextEnable(bool enable);
    virtual void setPlayPreviousEnable(bool enable);
    virtual void OnVolumeSliderChange(double value);
    virtual void onBtnVolume();
    // Reads the current sizes of the bar and its children, so call it again after changing the
    // size of a button from outside.
    virtual void resetControlLocation();

protected slots:
    // Takes the slider's fraction, 0 to 1, unlike setPlayVolumeSlider, which takes 0 to 100.
    void OnVolumeChange(double value);
    void ChangeBtnVolImage(double value);
    void OnRenderVolumeChange(double value);
    void sliderSendPressEvent(QMouseEvent* e);
    void sliderSendReleseEvent(QMouseEvent* e);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void retranslateUi();
    QDownWgt* makePopup();

    QZVBaseButton* m_btnPlay = nullptr;
    QZVBaseButton* m_btnPause = nullptr;
    QZVBaseButton* m_btnPre = nullptr;
    QZVBaseButton* m_btnNext = nullptr;
    QZVBaseButton* m_btnNextFrame = nullptr;
    QZVBaseButton* m_btnPreFrame = nullptr;
    QZVBaseButton* m_btnFull = nullptr;
    QZVBaseButton* m_btnRestore = nullptr;
    QZVBaseButton* m_btnVolume = nullptr;
    QLabel* m_lblTime = nullptr;
    QZVBaseSlider* m_sliderSeek = nullptr;
    // Is replaced by onBtnVolume and deleted in the destructor, together with the slider inside
    // it.
    QDownWgt* m_popup = nullptr;
    QZVBaseSlider* m_sliderVolume = nullptr;
    // Written only by ChangeBtnVolImage, along with the picture, so the two agree.
    bool m_muteShown = false;
};
