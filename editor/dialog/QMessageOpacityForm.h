#pragma once

#include "QBaseDrawWidget.h"

class QCheckBox;
class QLabel;
class QTimer;
class QZVBaseButton;

namespace Ui {
class QMessageOpacityForm
{
public:
    QLabel* m_lblText = nullptr;
    QLabel* m_lblSuppport = nullptr;
    QCheckBox* m_ckbNote = nullptr;
    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnOk = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnMax = nullptr;

    void setupUi(QDialog* form);
    void retranslateUi(QDialog* form);
};
}  // namespace Ui

// A short message at the top right of the screen that holds for a second,
// then fades and closes by itself; the mouse over it keeps it opaque.
class QMessageOpacityForm : public QZVDialog, public Ui::QMessageOpacityForm
{
    Q_OBJECT
public:
    explicit QMessageOpacityForm(QWidget* parent = nullptr);
    ~QMessageOpacityForm() override;

    void startOpacity();
    void setMessageText(QString text);
    void setMessageText(QString text, int x, int y);
    void setShowlink(int x, int y, bool show);
    void setCheckShow(bool show);
    void setIsOpacity(bool on) { m_bOpacity = on; }
    void setXmlSetting() {}

    QTimer* fadeTimer() const { return m_pTimer; }

signals:
    void NoShowMsgDlg();

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private slots:
    void onTimer();
    void onClose();
    void openUrl(QString link);

private:
    void initControls();

    QTimer* m_pTimer = nullptr;
    bool m_bOpacity = true;
};
