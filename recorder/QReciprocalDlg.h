#pragma once

#include "ZvBackdrop.h"

#include <QDialog>
#include <QString>

class QEventLoop;
class QTimer;

namespace Ui {
// The countdown's form: empty, everything is painted.
class QReciprocalDlg
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
} // namespace Ui

// The three-second countdown before a recording: a large 3, 2, 1 over 30
// ticks of 100 ms, with the hotkeys for start/stop, pause/resume and
// screenshot (cut in the audio recorder) below. It hides itself when the
// count is over, which ends the caller's exec(). It never takes the keyboard
// from the window the user types in: exec() shows it without activating it
// and blocks no other window while it counts.
class QReciprocalDlg : public QDialog, public Ui::QReciprocalDlg
{
    Q_OBJECT
public:
    explicit QReciprocalDlg(QWidget* parent = nullptr);
    ~QReciprocalDlg() override;

    int counter() const { return m_nCount; }
    // 3, 2 or 1 while counting; 0 before the first tick and after the last.
    int shownDigit() const;
    bool isTicking() const;
    // The key texts (0 start/stop, 1 pause/resume, 2 cut or screenshot) and
    // the label under the third one.
    QString keyText(int index) const;
    QString thirdLabel() const;

public slots:
    void OnReciprocalCount();
    int exec() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool cutHint() const;

    QTimer* m_timer = nullptr;
    QEventLoop* m_loop = nullptr; // the wait of exec()
    // The screen beneath, painted under the boxes when nothing can show through.
    ZvBackdrop m_backdrop;
    int m_nCount = 30;
    QString m_strKeyStartStop;
    QString m_strKeyPauseResume;
    QString m_strKeyThird;
};
