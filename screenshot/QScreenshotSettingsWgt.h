/*
 * Offers a settings page for the screenshot hotkey, image format and folder, and a dialog that
 * shows one page at a time. The page edits private copies that reach the settings through
 * SaveSetting. The dialog takes over the page passed to setShowWgt and lays it out above its
 * buttons.
 */
#pragma once

#include "QBaseSettingWgt.h"
#include "QZVStandardDialog.h"

class QKeyListenerLineEdit;
class QLabel;
class QZVBaseButton;
class QZVLineEdit;
class QZVSDComboBox;
class QZVShortCutItem;

// Screenshot settings: image format, output folder and the screenshot hotkey.
// Only the hotkey row is visible; the format and folder still load, reset and save.
class QScreenshotSettingsWgt : public QBaseSettingWgt
{
    Q_OBJECT
public:
    explicit QScreenshotSettingsWgt(QWidget* parent = nullptr);

    // Adds the format entries and makes connections, so it is meant to run once, and before
    // InitCtrlVal, which just loads values.
    void InitCtrl();
    void InitCtrlVal();

    void RetranslateUi() override;
    void SaveSetting() override;
    QString GetTagName() override;
    void resetControlLocation() override;

    // These three return the values being edited, which can differ from the stored ones until
    // SaveSetting.
    QString editedFolder() const { return m_strPath; }
    Qt::Key editedKey() const { return m_key; }
    Qt::KeyboardModifiers editedModifiers() const { return m_modifiers; }

    QZVSDComboBox* m_cmbSnapshotFormat = nullptr;
    QLabel* m_labSnapshotFormat = nullptr;
    QLabel* m_labSnapshot = nullptr;
    QKeyListenerLineEdit* m_leSnapshot = nullptr;
    QLabel* m_labSnapshotPath = nullptr;
    QZVBaseButton* m_btnSnapshotOpenPath = nullptr;
    QZVLineEdit* m_leSnapshotPath = nullptr;
    QZVBaseButton* m_btnSnapshotSelectPath = nullptr;

signals:
    void emitHotkeyEnabled(bool on);

public slots:
    void ResetDefault() override;
    void OnDuplicateHotkey();
    void OnHotkeyChanged(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void on_m_btnSnapshotSelectPath_clicked();
    void on_m_btnSnapshotOpenPath_clicked();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    static QZVShortCutItem* snapshotItem();
    void showFolder();

    QString m_strPath;
    // Key 0 stands for no combination loaded yet.
    Qt::Key m_key = Qt::Key(0);
    Qt::KeyboardModifiers m_modifiers;
};

// The small "Settings" dialog of screenshot mode around one settings page.
class QScreenshotSettingDlg : public QZVStandardDialog
{
    Q_OBJECT
public:
    explicit QScreenshotSettingDlg(QWidget* parent = nullptr);
    ~QScreenshotSettingDlg() override;

    void setShowWgt(QBaseSettingWgt* page);
    void resetControlLocation() override;

    QBaseSettingWgt* page() const { return m_page; }
    QZVBaseButton* resetButton() const { return m_btnReset; }

private:
    // Null until setShowWgt; deleted by the destructor.
    QBaseSettingWgt* m_page = nullptr;
    QZVBaseButton* m_btnReset = nullptr;
};
