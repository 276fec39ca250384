#pragma once

#include "QBaseDrawWidget.h"

class QAutoStopWgt;
class QLabel;
class QZVBaseButton;

namespace Ui {
// The recording auto-stop pop-up's form: OK and Cancel.
class QRecordingAutoStopWgt
{
public:
    QZVBaseButton* m_btnOK = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};
} // namespace Ui

// Frameless pop-up that edits the one-off auto-stop rule of the running
// recording. While a scheduled task controls the recording it shows only a
// hint instead.
class QRecordingAutoStopWgt : public QZVWidget, public Ui::QRecordingAutoStopWgt
{
    Q_OBJECT
public:
    explicit QRecordingAutoStopWgt(QWidget* parent = nullptr);
    ~QRecordingAutoStopWgt() override;

    // Reloads the editor from the records; call before every show.
    void RefreshSetting();
    void showTaskHint(bool bTask);
    void retranslateUi();
    void resetControlLocation() override;

    QAutoStopWgt* panel() const { return m_pAutoStopWgt; }
    QLabel* hintLabel() const { return m_labHint; }

signals:
    // After a successful OK: whether the one-off rule is on.
    void emitAutostop(bool bOn);
    // After OK or Cancel.
    void sigEditFinished();

private slots:
    void on_m_btnOK_clicked();
    void on_m_btnCancel_clicked();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QAutoStopWgt* m_pAutoStopWgt = nullptr;
    QLabel* m_labHint = nullptr;
};
