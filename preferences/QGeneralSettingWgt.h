#pragma once

#include "QBaseSettingWgt.h"

class QLabel;
class QZVBaseButton;
class QZVCheckBox;
class QZVSDComboBox;

// The "General" page: application options (update check, start at login,
// logging, closing the main panel, resetting silenced warnings) and the
// recording options. What it shows, loads and saves follows the project mode;
// three options are announced by signals rather than applied here.
class QGeneralSettingWgt : public QBaseSettingWgt
{
    Q_OBJECT
public:
    explicit QGeneralSettingWgt(QWidget* parent = nullptr);
    ~QGeneralSettingWgt() override;

    void RetranslateUi() override;
    void SaveSetting() override;
    QString GetTagName() override;
    void resetControlLocation() override;

    QLabel* m_labBasic = nullptr;
    QLabel* m_labLanguage = nullptr;
    QZVSDComboBox* m_cmbLanguage = nullptr;
    QLabel* m_labClose = nullptr;
    QZVSDComboBox* m_cmbClose = nullptr;
    QLabel* m_labReset = nullptr;
    QZVBaseButton* m_btnResetWarning = nullptr;
    QZVCheckBox* m_chkAutoUpdate = nullptr;
    QZVCheckBox* m_chkAutoStart = nullptr;
    QZVCheckBox* m_chkLog = nullptr;
    QZVCheckBox* m_chkLaunch = nullptr;
    QZVCheckBox* m_chkAdmin = nullptr;
    QLabel* m_labRecording = nullptr;
    QZVCheckBox* m_chkCountdown = nullptr;
    QZVCheckBox* m_chkBoundary = nullptr;
    QZVCheckBox* m_chkHideWebcam = nullptr;
    QZVCheckBox* m_chkHideToolbar = nullptr;
    QZVCheckBox* m_chkExcludeToolbar = nullptr;
    QZVCheckBox* m_chkHistory = nullptr;
    QLabel* m_labSnapshotFormat = nullptr;
    QZVSDComboBox* m_cmbSnapshotFormat = nullptr;

signals:
    void emitAutoUpdateChanged(bool on);
    void emitAutoStartChanged(bool on);
    void sigShowLogChanged(bool on);

public slots:
    void ResetDefault() override;
    void OnResetWarnings();
    void on_m_cmbClose_currentIndexChanged(QString text);

private:
    void InitCtrl();
    void InitCtrlVal();
    void HideCtrlsForDQ();
    int projectMode() const;

    bool m_resetWarnings = false;
};
