#pragma once

#include "QBaseDrawWidget.h"

#include <QDateTime>

class QLabel;
class QTimer;
class QZVBaseButton;

namespace Ui {
class QScheduleWgt
{
public:
    QLabel* m_labSchedule = nullptr;
    QLabel* m_labTime = nullptr;
    QZVBaseButton* m_btnStop = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// A strip counting down to the scheduled start time of the older record-area
// model ("hh:mm:ss"), with a Stop button. It only reports: the owner starts
// the recording on emitStartRecord() and drops the strip on emitStopSchedule().
class QScheduleWgt : public QZVWidget, public Ui::QScheduleWgt
{
    Q_OBJECT
public:
    explicit QScheduleWgt(QWidget* parent = nullptr);
    ~QScheduleWgt() override;

    QDateTime endTime() const { return m_endTime; }
    // The next moment at the time of day startUs (microseconds since midnight),
    // seen at now: today when that time has not passed (to the second), else tomorrow.
    static QDateTime EndTimeFor(unsigned long long startUs, const QDateTime& now);
    // A remaining span in milliseconds as "hh:mm:ss".
    static QString RemainingText(qint64 ms);

    void resetControlLocation() override;

signals:
    void emitStopSchedule();
    void emitStartRecord();

protected slots:
    void OnTimer();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QDateTime m_endTime;
    QTimer* m_pTimer = nullptr;
};
