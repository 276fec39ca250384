/*
 * Declares the camera tool bar in two layers: a Ui class that owns the control pointers and
 * creates the controls, and the widget that inherits it and adds behaviour. Clicks enter through
 * the private slots and leave as signals, while volume enters through public slots or setAudioData
 * and ends in m_nLevel. The control types are only forward declared, since pointers are enough
 * here.
 */
#pragma once

#include "QBaseDrawWidget.h"

#include <QPoint>
#include <QRect>

class QLabel;
class QLumpProgress;
class QZVBaseButton;

namespace Ui {
class QCameraToolbarWgt
{
public:
    // These stay null until setupUi runs; the form passed to it becomes the Qt parent and deletes
    // the controls.
    QZVBaseButton* m_btnRec = nullptr;
    QLabel* m_labRec = nullptr;
    QLabel* m_labTime = nullptr;
    QLumpProgress* m_wgtVolL = nullptr;
    QLumpProgress* m_wgtVolR = nullptr;
    QZVBaseButton* m_btnFilpH = nullptr;
    QZVBaseButton* m_btnRotate = nullptr;
    QZVBaseButton* m_btnSnapshot = nullptr;
    QZVBaseButton* m_btnReturn = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// The floating bar under the large camera window of webcam recording: record,
// sound level meters, flip, rotate, snapshot and return. Flip and rotate
// change the camera record; everything else is reported by signal.
class QCameraToolbarWgt : public QZVWidget, public Ui::QCameraToolbarWgt
{
    Q_OBJECT
public:
    explicit QCameraToolbarWgt(QWidget* parent = nullptr);
    ~QCameraToolbarWgt() override;

    // Hides the Ui overload that takes a form; this one sets tool tips and the record label.
    void retranslateUi();
    void SetVolume(int value);
    void setAudioData(unsigned char* data, int sps);
    int Level() const { return m_nLevel; }
    void resetControlLocation() override;

signals:
    void emitCameraStartRecord();
    void emitRefreshCameraView();
    void emitExitCameraLargeView();
    void emitSnapshot();
    void emitCameraToolBarHidden(bool bHidden);
    void emitWindowActivate();

public slots:
    void OnCameraDeviceChanged(bool bHasCamera);
    void OnSystemVolume(int nVol);
    void OnMicVolume(int nVol);

private slots:
    void on_m_btnRec_clicked();
    void on_m_btnSnapshot_clicked();
    void on_m_btnFilpH_clicked();
    void on_m_btnRotate_clicked();
    void on_m_btnReturn_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void InitCtrl();
    void applyLevel(int step, bool floor);
    static int jitter(int value);

    bool m_bPressed = false;
    // Cursor and geometry at the press, valid while m_bPressed is true.
    QPoint m_ptPress;
    QRect m_rcPress;
    // Smoothed level shared by the system, microphone and raw audio inputs.
    int m_nLevel = 0;
};
