/*
 * Runs the countdown of a message box: a one-second timer rewrites the message and finally closes
 * the box with result 1. The wording comes from a template with a %1 slot, and the setters rebuild
 * the text from the current count. Closing goes through stopAndReset, so the box can be shown
 * again.
 */
#include "QShutdownTipsDlg.h"

#include "ZvRecorderSettings.h"

#include <QTimer>

QShutdownTipsDlg::QShutdownTipsDlg(QWidget* parent) : QZVMessageBox(parent)
{
    // The template must be set before rebuildMessage fills in its number.
    m_strTemplate = tr("Computer will shut down after %1 seconds.");
    setTitle(zvRecorderSettings().s_app_title);
    rebuildMessage(m_nCount);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &QShutdownTipsDlg::OnCountDown);
}

QShutdownTipsDlg::~QShutdownTipsDlg()
{
    m_timer->stop();
    // Deleting the timer also takes it off this dialog's child list, so it is not deleted twice.
    delete m_timer;
}

void QShutdownTipsDlg::rebuildMessage(int seconds)
{
    setMessage(m_strTemplate.arg(seconds));
    update();
}

void QShutdownTipsDlg::SetIsSleep(bool bSleep)
{
    m_strTemplate = bSleep ? tr("Computer will sleep after %1 seconds.")
                           : tr("Computer will shut down after %1 seconds.");
    rebuildMessage(m_nCount);
}

void QShutdownTipsDlg::SetCountDownTime(int seconds)
{
    m_nStart = seconds;
    m_nCount = seconds;
    // The text shows the new count rather than the old start value.
    rebuildMessage(m_nCount);
}

void QShutdownTipsDlg::StartCountDown()
{
    // Starting an active timer again would restart its interval and delay the next tick.
    if (!m_timer->isActive())
        m_timer->start(1000);
}

bool QShutdownTipsDlg::isCounting() const
{
    return m_timer->isActive();
}

void QShutdownTipsDlg::stopAndReset()
{
    m_timer->stop();
    m_nCount = m_nStart;
}

void QShutdownTipsDlg::done(int result)
{
    stopAndReset();
    QZVMessageBox::done(result);
}

void QShutdownTipsDlg::OnBtnClose()
{
    stopAndReset();
    QZVMessageBox::OnBtnClose();
}

void QShutdownTipsDlg::OnBtnDone()
{
    stopAndReset();
    QZVMessageBox::OnBtnDone();
}

void QShutdownTipsDlg::OnCountDown()
{
    const int n = m_nCount;
    if (n <= 0) {
        // Time is up: act as the action button would. done() resets the count,
        // so a reused box counts from the start again.
        done(1);
        return;
    }
    // The text shows the count before it is lowered. From 2, the first tick shows 2 and stores 1,
    // the second shows 1 and stores 0, and the third calls done(1).
    m_nCount = n - 1;
    rebuildMessage(n);
}

#include "moc_QShutdownTipsDlg.cpp"
