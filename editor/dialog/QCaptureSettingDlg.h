#pragma once

#include "QBaseDrawWidget.h"

class QLabel;
class QZVBaseButton;
class QZVComboBox;
class QZVLineEdit;

namespace Ui {
class QCaptureSettingDlg
{
public:
    QLabel* m_labFormat = nullptr;
    QZVComboBox* m_cmbFormat = nullptr;
    QLabel* m_labPath = nullptr;
    QZVLineEdit* m_editPath = nullptr;
    QZVBaseButton* m_btnOpen = nullptr;
    QZVBaseButton* m_btnOk = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnMax = nullptr;

    void setupUi(QDialog* form);
    void retranslateUi(QDialog* form);
};
}  // namespace Ui

// The format and folder of the editor's snapshots, read from and written to
// the editor settings file; nothing is written before OK.
class QCaptureSettingDlg : public QZVDialog, public Ui::QCaptureSettingDlg
{
    Q_OBJECT
public:
    explicit QCaptureSettingDlg(QWidget* parent = nullptr);
    ~QCaptureSettingDlg() override;

    void initCbbSuffix();
    void setSavePath();
    QString chosenFolder() const { return m_strPath; }

signals:
    void emitDlgClose();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    void onOpenPath();
    void onOk();

private:
    void initControls();

    QString m_strPath;
};
