#pragma once

#include "QBaseDrawWidget.h"

class QLabel;
class QProgressIndicator;
class QTimer;

namespace Ui {
class QCameraOpeningDlg
{
public:
    QProgressIndicator* m_wgtIndicator = nullptr;
    QLabel* m_labText = nullptr;

    void setupUi(QDialog* form);
    void retranslateUi(QDialog* form);
};
} // namespace Ui

// The translucent "Camera loading..." box with a spinner shown while a camera
// starts; keys are swallowed, and it can hide itself after a wait time.
class QCameraOpeningDlg : public QZVDialog, public Ui::QCameraOpeningDlg
{
    Q_OBJECT
public:
    explicit QCameraOpeningDlg(QWidget* parent = nullptr);
    ~QCameraOpeningDlg() override;

    void SetWaitTime(int ms) { m_nWaitTime = ms; }
    int WaitTime() const { return m_nWaitTime; }
    bool IsTimerActive() const;
    void retranslateUi();
    void resetControlLocation() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    int m_nWaitTime = -1;
    QTimer* m_pTimer = nullptr;
};
