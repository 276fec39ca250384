#pragma once

#include "QZVStandardDialog.h"

class QLabel;
class QZVBaseButton;
class QZVBaseProgress;

namespace Ui {
// The export progress dialog's form.
class QConvertProgressDlg
{
public:
    QZVBaseButton* m_btnCancel = nullptr;
    QLabel* m_lblConvert = nullptr;
    QZVBaseProgress* m_bpConvert = nullptr;
    QLabel* m_labPro = nullptr;
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
} // namespace Ui

// The modal window shown while an export runs: message, bar, percentage and
// Cancel. Cancel or the title close button closes it and emits emitCancel();
// closing it from code emits nothing.
class QConvertProgressDlg : public QZVDialogEx, public Ui::QConvertProgressDlg
{
    Q_OBJECT
public:
    explicit QConvertProgressDlg(QWidget* parent = nullptr);
    ~QConvertProgressDlg() override;

    void initControls();
    void setProgressValue(float value);
    void resetControlLocation() override;

signals:
    void emitCancel();

private slots:
    void onClose();
};
