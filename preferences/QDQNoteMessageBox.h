#pragma once

#include "QZVMessageBox.h"

class QZVBaseButton;
class QZVCheckBox;

// The kit's message box with its own OK and Cancel buttons and a
// "Don't remind me again." check box; the caller reads the box's state with
// getChecked() after the box closes, however it was closed.
class QDQNoteMessageBox : public QZVMessageBox
{
    Q_OBJECT
public:
    explicit QDQNoteMessageBox(QWidget* parent = nullptr);
    ~QDQNoteMessageBox() override;

    void setMessageIcon(QZVMessageBox::Icon icon) { QZVMessageBox::setMessageIcon(icon); }
    void setMessage(QString message) { QZVMessageBox::setMessage(message); }
    void setBtnOkText(QString text);
    void setShowBtnCancel(bool show);
    bool getChecked() const { return m_checked; }
    void setChecked(bool checked);
    QString strCheck() const { return m_strCheck; }
    void setStrCheck(const QString& text);

    QZVBaseButton* okButton() const { return m_btnOk; }
    QZVBaseButton* cancelButton() const { return m_btnCancel; }
    QZVCheckBox* checkBox() const { return m_checkBox; }

public slots:
    void OnBtnChecked(bool bCheck);

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void drawMessage(QPainter* painter) override;
    void resetControlLocation() override;

private:
    void Init();
    void InitCtrl();

    QZVBaseButton* m_btnOk = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QZVCheckBox* m_checkBox = nullptr;
    QString m_strCheck;
    bool m_checked = false;
};
