/*
 * Declares a camera pane whose public slots take in frames and camera state, while its private
 * slots take button clicks and images that are already transformed. The controls come from the Ui
 * base, so the pane reaches them as its own members. The inline setters only store a flag; they
 * ask for no repaint.
 */
#pragma once

#include "QBaseDrawWidget.h"

#include <QImage>

class QCameraFrameTransformThread;
class QZVBaseButton;

namespace Ui {
// The pane's form: created and named here, placed by resetControlLocation.
class QCameraPreviewWgt
{
public:
    QZVBaseButton* m_btnCameraDlg = nullptr;
    QZVBaseButton* m_btnMirrorH = nullptr;
    QZVBaseButton* m_btnMirrorV = nullptr;
    QZVBaseButton* m_btnRotate = nullptr;
    QZVBaseButton* m_btnSnapshot = nullptr;
    QWidget* m_wgtView = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// The camera pane of webcam recording: a 98-px picture strip over a bar with
// flip, rotate and snapshot on the left and the large-window button on the right.
class QCameraPreviewWgt : public QZVWidget, public Ui::QCameraPreviewWgt
{
    Q_OBJECT
public:
    explicit QCameraPreviewWgt(QWidget* parent = nullptr);
    ~QCameraPreviewWgt() override;

    void retranslateUi();
    // Takes effect at the next paint, since update() is not called here.
    void setShowBackground(bool show) { m_bShowBackground = show; }
    // Null until setupUi has created the form's controls.
    QWidget* GetViewWidget() const { return m_wgtView; }
    void SetViewWidgetHidden(bool hidden);
    void ShowPreview(bool show) { m_bPreviewEnabled = show; }
    void SetBtnEnabled(bool enabled);
    void GetMirrorState(bool& h, bool& v) const;
    bool HasImage() const { return !m_curImage.isNull(); }
    QCameraFrameTransformThread* transformThread() const { return m_pThread; }

    void resetControlLocation() override;

signals:
    void emitCameraSettingDlg();
    void emitSnapshot();

public slots:
    // QImage is implicitly shared, so passing it by value copies no pixels unless one side writes
    // to them.
    void OnUpdateFrame(QImage frame);
    void OnCameraDeviceChanged(bool present);
    void OnCameraStartResult(bool ok);
    void OnUpdateCameraView();

private slots:
    void OnUpdateTransformedFrame(QImage img);
    void OnBtnMirrorHorizon();
    void OnBtnMirrorVertical();
    void OnBtnRotate();
    void OnBtnSnapshot();

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void copyFlipsToParams();

    // Null while there is no picture, which is exactly what HasImage() tests.
    QImage m_curImage;
    QImage m_noCameraImage;
    bool m_bPreviewEnabled = true;
    // This flag and the next start as true, so the camera counts as started and present until told
    // otherwise.
    bool m_bCameraStarted = true;
    bool m_bCameraPresent = true;
    bool m_bShowBackground = false;
    bool m_bMirrorH = false;
    bool m_bMirrorV = false;
    QCameraFrameTransformThread* m_pThread = nullptr;
};
