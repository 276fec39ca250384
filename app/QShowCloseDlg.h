#pragma once

#include "QZVStandardDialog.h"

class QZVRadioButton;
class QZVCheckBox;
class QZVBaseButton;

class Ui_QShowCloseDlg
{
public:
    QZVRadioButton* m_radioMin = nullptr;
    QZVRadioButton* m_radioClose = nullptr;
    QZVCheckBox* m_chkNote = nullptr;
    QZVBaseButton* m_btnOk = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui {
class QShowCloseDlg : public Ui_QShowCloseDlg {};
}

// Asks what closing the main window means: minimise or exit, with a
// "Don't remind me" box. The answer is stored by the caller.
class QShowCloseDlg : public QZVDialogEx
{
    Q_OBJECT
public:
    explicit QShowCloseDlg(QWidget* parent = nullptr);
    ~QShowCloseDlg() override;

    bool isNoShowThisDlg() const;
    bool isCloseDlg() const;
    void ChangeRadioBtnTextColor(QZVRadioButton* button);
    void InitSelf();

    Ui::QShowCloseDlg* form() { return &ui; }

public slots:
    void OnClickRadio();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resetControlLocation() override;

private:
    Ui::QShowCloseDlg ui;
};
