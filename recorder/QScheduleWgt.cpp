/*
 * Counts down to a start time of day and tells the owner when it is reached. The constructor turns
 * the stored start time into one fixed date and time, and a repeating timer compares the clock
 * with it, refreshing the text until the moment comes. Stop merely forwards a signal and leaves
 * the timer running, so the owner has to drop the strip.
 */
#include "QScheduleWgt.h"

#include "QProjectConfig.h"
#include "QRecordAreaInfo.h"
#include "QZVBaseButton.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

void Ui::QScheduleWgt::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QScheduleWgt"));
    form->resize(298, 115);
    m_labSchedule = new QLabel(form);
    m_labSchedule->setObjectName(QStringLiteral("m_labSchedule"));
    m_labTime = new QLabel(form);
    m_labTime->setObjectName(QStringLiteral("m_labTime"));
    m_btnStop = new QZVBaseButton(form);
    m_btnStop->setObjectName(QStringLiteral("m_btnStop"));
    retranslateUi(form);
}

void Ui::QScheduleWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QScheduleWgt", "Form"));
    m_labSchedule->setText(QCoreApplication::translate("QScheduleWgt", "TextLabel"));
    m_labTime->setText(QCoreApplication::translate("QScheduleWgt", "TextLabel"));
    m_btnStop->setText(QString());
}

namespace {
void styleScheduleLabel(QLabel* label, const QString& text, QSize size)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    label->setText(text);
    label->resize(size);
}
} // namespace

QScheduleWgt::QScheduleWgt(QWidget* parent) : QZVWidget(parent)
{
    setupUi(this);
    setBackgrounColor(QColor(56, 56, 56));
    styleScheduleLabel(m_labSchedule, tr("The schedule task remains"), QSize(160, 20));
    styleScheduleLabel(m_labTime, QStringLiteral("00:00:00"), QSize(150, 20));
    m_btnStop->setButtonImage(QZVProjectPath::getResourcePath() + "/image/record_tool_dlg/btn_record_stop.png", true);
    m_btnStop->setToolTip(tr("Stop"));
    connect(m_btnStop, &QZVBaseButton::clicked, this, &QScheduleWgt::emitStopSchedule);

    // Computed once: the schedule must be set before this widget is created, and later changes to
    // it are not picked up.
    m_endTime = EndTimeFor(QRecordAreaInfo::getAreaInfo()->getScheduleStartTime(), QDateTime::currentDateTime());
    m_pTimer = new QTimer(this);
    // Ticking five times a second keeps the display close to the clock; a one-second timer running
    // slightly late could skip a second.
    m_pTimer->setInterval(200);
    connect(m_pTimer, &QTimer::timeout, this, &QScheduleWgt::OnTimer);
    m_pTimer->start();
}

QScheduleWgt::~QScheduleWgt()
{
    m_pTimer->stop();
    delete m_pTimer;
    m_pTimer = nullptr;
}

QDateTime QScheduleWgt::EndTimeFor(unsigned long long startUs, const QDateTime& now)
{
    // For example, 52,200,000,000 us is 52,200,000 ms, which gives 14:30:00. A value of 25 hours
    // wraps to 01:00:00.
    const unsigned long long ms = startUs / 1000;
    // Hours wrap so that an out-of-range value still names a time of day.
    const QTime target(int((ms / 3600000) % 24), int((ms / 60000) % 60), int((ms / 1000) % 60));
    const QTime current = now.time();
    // Milliseconds are dropped for the comparison. At 14:30:00.400 a 14:30:00 target still counts
    // as today and starts on the first tick; with them it would wait until tomorrow.
    const QTime currentSecond(current.hour(), current.minute(), current.second());
    QDateTime end(now.date(), target);
    if (target < currentSecond)
        end = end.addDays(1);
    return end;
}

QString QScheduleWgt::RemainingText(qint64 ms)
{
    // Fractions of a second are cut off, so 3,661,500 ms reads "01:01:01" and the last second
    // reads "00:00:00". OnTimer() passes positive spans only.
    return QString("%1:%2:%3")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
}

void QScheduleWgt::OnTimer()
{
    // Measured against the wall clock on each tick, so late or missed ticks add no drift, and a
    // changed system clock shifts the countdown.
    const qint64 remaining = QDateTime::currentDateTime().msecsTo(m_endTime);
    if (remaining <= 0) {
        // Stopped before the signal so that the start is announced once, even if a receiver runs
        // its own event loop.
        m_pTimer->stop();
        emit emitStartRecord();
        return;
    }
    m_labTime->setText(RemainingText(remaining));
}

void QScheduleWgt::resetControlLocation()
{
    // Centres the two label rows as a block: at height 115 with 20 pixel labels, the first is at y
    // = 36.
    const int y = (height() - 2 * m_labSchedule->height() - 2) / 2;
    m_labSchedule->move(16, y);
    // bottom() is the last row inside the label, so adding 2 leaves a one-pixel gap: 55 + 2 = 57.
    m_labTime->move(16, m_labSchedule->geometry().bottom() + 2);
    m_btnStop->move(width() - m_btnStop->width() - 16, (height() - m_btnStop->height()) / 2);
}

void QScheduleWgt::showEvent(QShowEvent* e)
{
    QZVWidget::showEvent(e);
    // The constructor places nothing, so the first show does the initial layout.
    resetControlLocation();
}

void QScheduleWgt::resizeEvent(QResizeEvent* e)
{
    QZVWidget::resizeEvent(e);
    resetControlLocation();
}

#include "moc_QScheduleWgt.cpp"
