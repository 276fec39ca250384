#pragma once

#include "QZVStandardDialog.h"

class QLabel;
class QZVCheckBox;

// The notice that the recording toolbar went to the tray, with a
// do-not-show-again box.
class QRecorderMessage : public QZVStandardDialog
{
    Q_OBJECT
public:
    explicit QRecorderMessage(QWidget* parent = nullptr);
    ~QRecorderMessage() override;

    // True while the do-not-show-again box is not ticked.
    bool isShowThisDlg() const;
    QZVCheckBox* checkBox() const { return m_check; }

protected:
    void resetControlLocation() override;

private:
    QLabel* m_text = nullptr;
    QZVCheckBox* m_check = nullptr;
};
