/*
 * Declares the settings page for the three output folders. Its widgets are created in the
 * constructor, its button slots are bound by object name, and its private path members carry the
 * values from loading through editing to SaveSetting().
 */
#pragma once

#include "QBaseSettingWgt.h"

class QLabel;
class QZVBaseButton;
class QZVLineEdit;

// The "Files" page: the video, audio and screenshot output folders. It keeps
// its own copy of the three paths and stores them only on OK.
class QOutputPathSettingWgt : public QBaseSettingWgt
{
    Q_OBJECT
public:
    explicit QOutputPathSettingWgt(QWidget* parent = nullptr);
    ~QOutputPathSettingWgt() override;

    void RetranslateUi() override;
    void SaveSetting() override;
    QString GetTagName() override;
    void resetControlLocation() override;

    // These return the page's working copy, which can differ from the stored settings until
    // SaveSetting() runs.
    QString videoPath() const { return m_videoPath; }
    QString audioPath() const { return m_audioPath; }
    QString snapshotPath() const { return m_snapshotPath; }

    QLabel* m_labVideo = nullptr;
    QZVLineEdit* m_leVideo = nullptr;
    QZVBaseButton* m_btnVideoSelectPath = nullptr;
    QZVBaseButton* m_btnVideoOpenPath = nullptr;
    QLabel* m_labAudio = nullptr;
    QZVLineEdit* m_leAudio = nullptr;
    QZVBaseButton* m_btnAudioSelectPath = nullptr;
    QZVBaseButton* m_btnAudioOpenPath = nullptr;
    QLabel* m_labSnapshot = nullptr;
    QZVLineEdit* m_leSnapshot = nullptr;
    QZVBaseButton* m_btnSnapshotSelectPath = nullptr;
    QZVBaseButton* m_btnSnapshotOpenPath = nullptr;

public slots:
    void ResetDefault() override;
    // Qt binds these by the pattern "on_", object name, "_clicked", so a slot name must change
    // together with the name set in the constructor.
    void on_m_btnVideoSelectPath_clicked();
    void on_m_btnAudioSelectPath_clicked();
    void on_m_btnSnapshotSelectPath_clicked();
    void on_m_btnVideoOpenPath_clicked();
    void on_m_btnAudioOpenPath_clicked();
    void on_m_btnSnapshotOpenPath_clicked();

private:
    void InitCtrl();
    void choose(QString& path, QZVLineEdit* field);
    void open(const QString& path);
    static void showPath(QZVLineEdit* field, const QString& path);
    int projectMode() const;

    // Filled from the settings in InitCtrl(); empty if none are installed.
    QString m_videoPath;
    QString m_audioPath;
    QString m_snapshotPath;
};
