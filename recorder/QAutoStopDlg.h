#pragma once

#include "QBaseDrawWidget.h"

class QAutoStopWgt;
class QZVBaseButton;

namespace Ui {
// The auto-stop dialog's form: title buttons, OK and Cancel.
class QAutoStopDlg
{
public:
    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnOK = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnRestore = nullptr;
    QZVBaseButton* m_btnMax = nullptr;
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
} // namespace Ui

// Modal dialog around the editor of the saved auto-stop rule. OK saves (and
// so replaces any one-off rule); Cancel and close leave every record as it is.
class QAutoStopDlg : public QZVDialog, public Ui::QAutoStopDlg
{
    Q_OBJECT
public:
    explicit QAutoStopDlg(QWidget* parent = nullptr);
    ~QAutoStopDlg() override;

    void retranslateUi();
    void resetControlLocation() override;
    QAutoStopWgt* panel() const { return m_pAutoStopWgt; }

private slots:
    void OnBtnOK();

private:
    QAutoStopWgt* m_pAutoStopWgt = nullptr;
};
