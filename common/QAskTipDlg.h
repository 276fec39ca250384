#pragma once

#include "QZVMessageBox.h"

class QZVCheckBox;

// The kit's message box with a "Don't remind me" check box whose state is
// written into a bool the caller binds.
class QAskTipDlg : public QZVMessageBox
{
    Q_OBJECT
public:
    enum DlgStyle { CheckBoxInButtonBand = 0, CheckBoxUnderText = 1 };

    explicit QAskTipDlg(QWidget* parent = nullptr);
    ~QAskTipDlg() override;

    void SetAskText(QString text);
    void SetAskVar(bool* var);
    void SetDlgStyle(DlgStyle style);
    QZVCheckBox* askCheckBox() const { return m_checkBox; }

    void resetControlLocation() override;

public slots:
    void OnDontAskAgain(bool bDont);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void keepRoomForCheckBox();
    bool* m_var = nullptr;
    QZVCheckBox* m_checkBox = nullptr;
    DlgStyle m_style = CheckBoxInButtonBand;
};
