#pragma once

#include "QZVStandardDialog.h"

class QLabel;
class QZVBaseButton;

namespace Ui {
// The question dialog's form.
class AskMessageDlg
{
public:
    QZVBaseButton* m_btnCancel = nullptr;
    QZVBaseButton* m_btnDelete = nullptr;
    QZVBaseButton* m_btnMove = nullptr;
    QLabel* m_labMsg = nullptr;
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
} // namespace Ui

// Asks what to do with files leaving the history list: move them off the list
// (result 1), delete them (2) or cancel (0).
class AskMessageDlg : public QZVDialogEx, public Ui::AskMessageDlg
{
    Q_OBJECT
public:
    explicit AskMessageDlg(QWidget* parent = nullptr);
    ~AskMessageDlg() override;

    void setMsgText(QString text);

public slots:
    void OnBtnDeleted();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void layoutControls();
    QString m_msgText;
};
