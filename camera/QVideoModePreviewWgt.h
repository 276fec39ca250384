#pragma once

#include "QFloatingCameraViewWgt.h"

class QTimer;

// The camera picture over the screen in screen and window recording: the
// floating camera window with a flip/rotate/hide strip, a wait for the first
// picture before showing, and its place and size kept in the camera record.
class QVideoModePreviewWgt : public QFloatingCameraViewWgt
{
    Q_OBJECT
public:
    explicit QVideoModePreviewWgt(QWidget* parent = nullptr);
    ~QVideoModePreviewWgt() override;

    void InitCtrl();
    void OperateBtnWgt(bool create);
    void SetIsRecording(bool recording);
    void RefreshSettingPreviewGeometry();
    void retranslateUi();
    void resetControlLocation() override;
    QFloatingCameraBtnWgt* buttonStrip() const { return m_pBtnWgt; }
    bool IsWaiting() const;

signals:
    void emitHideCameraPreview();
    void emitMovePos();

public slots:
    void SetHiddenWaitImage(bool hidden);
    void OnBtnHide();

private slots:
    void OnBtnMirrorH();
    void OnBtnMirrorV();
    void OnBtnRotate();
    void OnCheckHasImage();

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QFloatingCameraBtnWgt* m_pBtnWgt = nullptr;
    QTimer* m_pWaitTimer = nullptr;
    bool m_bRecording = false;
};
