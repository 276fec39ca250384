#pragma once

#include "QBasePlayControl.h"
#include "VEEditConfig.h"

#include <QTime>

#include <functional>

class QLabel;
class QMouseEvent;
class QVEDualSlider;
class QVideoEditingSettings;
class QVolumeWidget;
class QZVBaseButton;
class QZVBaseSlider;
class QZVTimeEdit;

// The History window's control bar: play and pause, position, time, volume
// popup, snapshot, full screen, and a trim mode whose range goes into the
// edit configuration of the settings the window hands over. Times are
// microseconds inside, hours:minutes:seconds on screen.
class QHistoryPlayControlWgt : public QBasePlayControl
{
    Q_OBJECT
public:
    explicit QHistoryPlayControlWgt(QWidget* parent = nullptr);
    ~QHistoryPlayControlWgt() override;

    // Usage events of the bar (15 trim, 16 snapshot) leave through this
    // function, which the application installs at start-up.
    static void setUsageSender(std::function<void(int event)> sender);

    void SetBackgroundColor(QColor color);
    void SetDialogMode(bool on);
    void SetIsTrimMode(bool on);
    void SetIsFullscreenMode(bool on);
    void SetMaxShow(bool on) { m_bMaxShow = on; }
    void SetSnapshotEnabled(bool on);
    void SetPlayPro(qint64 pos);
    bool ContainsMouse(QPoint globalPos);
    void SetCtrlHiddenByTrim(bool trim);
    bool isTrimMode() const { return m_bTrimMode; }
    bool isFullScreenMode() const { return m_bFullScreen; }
    qulonglong duration() const { return m_duration; }

    QZVBaseButton* m_btnPlay = nullptr;
    QZVBaseSlider* m_sliderProgress = nullptr;
    QZVBaseButton* m_btnTrim = nullptr;
    QZVBaseButton* m_btnSnapshot = nullptr;
    QZVBaseButton* m_btnVolume = nullptr;
    QZVBaseButton* m_btnFullScreen = nullptr;
    QZVBaseButton* m_btnExport = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QVEDualSlider* m_sliderTrim = nullptr;
    QLabel* m_labTime = nullptr;
    QLabel* m_labStart = nullptr;
    QLabel* m_labDuration = nullptr;
    QLabel* m_labEnd = nullptr;
    QZVTimeEdit* m_teStart = nullptr;
    QZVTimeEdit* m_teEnd = nullptr;
    QZVBaseButton* m_btnPause = nullptr;
    QVolumeWidget* volumeWidget() const { return m_volume; }

signals:
    void emitTrimMode(bool bTrim);
    void emitExport(bool deleteSource);

public slots:
    void showPlayOrPause(bool bPlay) override;
    void setPlayProSlider(double value) override;
    void setPlayLabelTime(qulonglong playTime, qulonglong duration) override;
    void setPlayVolumeSlider(uint value) override;
    void showFullScreen(bool bFull) override;
    void OnSetEditSettings(QVideoEditingSettings* settings);

    void on_m_btnPlay_clicked();
    void on_m_btnPause_clicked();
    void on_m_btnTrim_clicked();
    void on_m_btnSnapshot_clicked();
    void on_m_btnExport_clicked();
    void on_m_btnCancel_clicked();
    void on_m_btnVolume_clicked();
    void on_m_btnFullScreen_clicked();
    void on_m_teStart_timeChanged(QTime time);
    void on_m_teEnd_timeChanged(QTime time);

    void OnVolumeChange(double value);
    void OnSliderMousePressed(QMouseEvent* e);
    void OnSliderMouseReleased(QMouseEvent* e);
    void OnSliderChanged(double value);
    void OnSliderTrimStartChanged(double value);
    void OnSliderTrimEndChanged(double value);

    // The trim start or end put at the play position (the "Start" and "End"
    // labels are clicked for it).
    void setTrimAtPlayHead(bool start);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void setupUi();
    void InitCtrl();
    void SetCtrlHidden();
    void resetControlPosition();
    void CalcDuration();
    void applyTrimRange(const VEEditConfig& config);
    void updateTrimEnabled();
    static qulonglong timeToUs(const QTime& t);
    static QTime usToTime(qulonglong us);
    static QString hms(qulonglong us);

    bool m_bTrimMode = false;
    bool m_bFullScreen = false;
    QVolumeWidget* m_volume = nullptr;
    qulonglong m_duration = 0;
    QVideoEditingSettings* m_pEditSettings = nullptr;
    VEEditConfig m_savedConfig;
    bool m_bMaxShow = false;
    qulonglong m_playTime = 0; // microseconds, as last shown
};
