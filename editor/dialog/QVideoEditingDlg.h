/*
 * Joins a Ui class that holds the button pointers with the dialog class that inherits it, so the
 * buttons are direct members of the dialog. Edit settings travel as whole VEEditConfig values: by
 * reference in the two config methods, by value in the signal, and one copy is a member of the
 * dialog. QZVDialog has to stay first in the base list, because moc expects the QObject side
 * there.
 */
#pragma once

#include "QBaseDrawWidget.h"
#include "VEEditConfig.h"

#include <QImage>
#include <QString>

// Pointers to these types are all this header needs, so forward declarations do; code that calls
// through one must include its full header.
class QAction;
class QAudioTagForm;
class QMediaForm;
class QMessageOpacityForm;
class QTrimOperationForm;
class QVideoEditTag;
class QVideoEditingSettings;
class QZVBaseButton;
class QZVMenu;
class ZVInfoManager;
class ZVPlayerManager;

namespace Ui {
// Shares its name with the dialog, so inside the dialog the plain name means the dialog itself and
// this base has to be written Ui::QVideoEditingDlg. The pointers are null until something assigns
// them.
class QVideoEditingDlg
{
public:
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QZVBaseButton* m_btnOK = nullptr;
    QZVBaseButton* m_btnMax = nullptr;
    QZVBaseButton* m_btnNextFile = nullptr;
    QZVBaseButton* m_btnPreviousFile = nullptr;
    QZVBaseButton* m_btnRecognize = nullptr;

    void setupUi(QDialog* form);
    void retranslateUi(QDialog* form);
};
}  // namespace Ui

// The modal editor the history list opens on one recording: a preview with
// the trim page below it, or the tag page, chosen on a two-tab strip;
// snapshots of the preview go to the editor's snapshot folder. OK hands the
// trim range (and changed tags) back by signal, or writes changed tags into
// the file when there is no range.
class QVideoEditingDlg : public QZVDialog, public Ui::QVideoEditingDlg
{
    Q_OBJECT
public:
    explicit QVideoEditingDlg(QWidget* parent = nullptr);
    ~QVideoEditingDlg() override;

    // Q_INVOKABLE lets this be called by name through QMetaObject as well, so renaming it or
    // changing its parameters can break a caller without a compile error.
    Q_INVOKABLE void setVideoFile(QString path, unsigned int width, unsigned int height);
    Q_INVOKABLE void setHiddenTag(int index);
    void setEditConfig(VEEditConfig& config);
    void getEditConfig(VEEditConfig& config);
    QString getTrimTimeLength();
    void setIsWatermarkAudioStartTime(bool on);
    void setIsNoPlayerAudio(bool on) { m_bAudioPlayer = on; }
    void hideMediaForm();
    void updateMediaFormGeometry();

    // Parts for the owner's checks.
    ZVPlayerManager* playerManager() const { return m_pPlayerManager; }
    // These accessors return the member as it stands. Each pointer starts as nullptr, so a caller
    // must allow for null.
    ZVInfoManager* infoManager() const { return m_pInfoManager; }
    QVideoEditingSettings* editSettings() const { return m_pEditSettings; }
    QVideoEditTag* tabStrip() const { return m_pEditTag; }
    QMediaForm* mediaForm() const { return m_pMediaForm; }
    QTrimOperationForm* trimForm() const { return m_pTrimForm; }
    QAudioTagForm* tagForm() const { return m_pTagForm; }
    QZVMenu* snapshotMenu() const { return m_pSnapshotMenu; }
    QAction* openFolderAction() const { return m_pActOpenFolder; }
    QAction* settingsAction() const { return m_pActSettings; }
    QMessageOpacityForm* toast() const { return m_pToast; }
    QString snapshotFormat() const { return m_strImgSuffix; }
    QString snapshotFolder() const { return m_strImgPath; }
    int currentPage() const { return m_nCurrentPage; }

signals:
    // The argument is a copy, equaliser arrays included, so a receiver that changes its config
    // leaves m_editConfig alone.
    void emitConvertFile(VEEditConfig config);
    void emitAudioTagChange(VEAudioTagInfo tags, QString thumbnailPath);
    void emitMediaCoverImage(QImage image);
    void emitPreviousFile();
    void emitNextFile();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private slots:
    void selectedTag(int index);
    void isHaveVideo(bool flag);
    void onSnapshot();
    void onSnapshotMenu();
    void openImgPath();
    void showPathSettingDlg();
    void onOK();

private:
    void initControls();
    void initMenu();
    void ininScreenshotsInfo();
    void initEditTag();
    void InitSettings();
    void showOpacityMsgDlg(QString text);

    ZVPlayerManager* m_pPlayerManager = nullptr;
    ZVInfoManager* m_pInfoManager = nullptr;
    QVideoEditingSettings* m_pEditSettings = nullptr;
    QVideoEditTag* m_pEditTag = nullptr;
    int m_nCurrentPage = 0;
    QMediaForm* m_pMediaForm = nullptr;
    QTrimOperationForm* m_pTrimForm = nullptr;
    QAudioTagForm* m_pTagForm = nullptr;
    QZVMenu* m_pSnapshotMenu = nullptr;
    QAction* m_pActOpenFolder = nullptr;
    QAction* m_pActSettings = nullptr;
    QString m_strImgSuffix;
    QString m_strImgPath;
    QMessageOpacityForm* m_pToast = nullptr;
    VEEditConfig m_editConfig;
    // Unsigned: cast before subtracting, as 1280 - 1920 would wrap to 4294966656.
    unsigned int m_nWidth = 0;
    unsigned int m_nHeight = 0;
    QString m_strFilePath;
    bool m_bAudioPlayer = true;
    bool m_bFirstShow = false;
};
