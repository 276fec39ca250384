#pragma once

#include "QZVMessageBox.h"

class QTimer;

// Message box that counts down the seconds before the computer sleeps or
// shuts down after a recording; it accepts itself (result 1) when the count
// runs out. Every way out stops the count and resets it to its start value.
class QShutdownTipsDlg : public QZVMessageBox
{
    Q_OBJECT
public:
    explicit QShutdownTipsDlg(QWidget* parent = nullptr);
    ~QShutdownTipsDlg() override;

    void SetIsSleep(bool bSleep);
    // Start value and current count, in seconds.
    void SetCountDownTime(int seconds);
    // Starts the one-second ticks unless they already run.
    void StartCountDown();

    int countValue() const { return m_nCount; }
    int startValue() const { return m_nStart; }
    bool isCounting() const;

    // Every way the box ends passes here: the timer stops and the count resets.
    void done(int result) override;

public slots:
    void OnBtnClose();
    void OnBtnDone();

private slots:
    void OnCountDown();

private:
    void rebuildMessage(int seconds);
    void stopAndReset();

    QString m_strTemplate;
    int m_nStart = 30;
    int m_nCount = 30;
    QTimer* m_timer = nullptr;
};
