#pragma once

#include "QZVStandardDialog.h"

class QLabel;
class QZVBaseButton;
class QZVCheckBox;

namespace Ui {
// The tray notice's form.
class QRecorderMessage
{
public:
    QZVBaseButton* m_btnOk = nullptr;
    QLabel* m_labMsg = nullptr;
    QZVCheckBox* m_chkNote = nullptr;
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
} // namespace Ui

// The notice that the recording toolbar went to the tray, with a
// "Don't remind me" box. OK and the close button both hide it (emitHidden).
class QRecorderMessage : public QZVDialogEx, public Ui::QRecorderMessage
{
    Q_OBJECT
public:
    explicit QRecorderMessage(QWidget* parent = nullptr);
    ~QRecorderMessage() override;

    // True while "Don't remind me" is not ticked.
    bool isShowThisDlg() const;
    QZVCheckBox* checkBox() const { return m_chkNote; }

    void Init();
    void InitBtn();

signals:
    void emitHidden();

protected:
    void resetControlLocation() override;
    void hideEvent(QHideEvent* event) override;
};
