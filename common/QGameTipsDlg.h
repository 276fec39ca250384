#pragma once

#include "QBaseDrawWidget.h"

class QLabel;
class QZVBaseButton;
class QZVCheckBox;

namespace Ui {
// The game tips dialog's form.
class QGameTipsDlg
{
public:
    QLabel* m_labTip = nullptr;
    QZVCheckBox* m_chkRemind = nullptr;
    QZVBaseButton* m_btnOK = nullptr;
    QLabel* m_labText = nullptr;
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
} // namespace Ui

// Tips shown before a game recording, with a "Don't remind me" box tied to
// the general setting that asks for them.
class QGameTipsDlg : public QZVDialog, public Ui::QGameTipsDlg
{
    Q_OBJECT
public:
    explicit QGameTipsDlg(QWidget* parent = nullptr);
    ~QGameTipsDlg() override;

    virtual void resetControlLocation() override;

public slots:
    void OnDontRemind(bool bDontRemind);

protected:
    void paintEvent(QPaintEvent* e) override;
};
