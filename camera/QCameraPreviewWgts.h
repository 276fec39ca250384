#pragma once

#include "CameraInfo.h"
#include "QBaseDrawWidget.h"

#include <QImage>

class QTimer;

// The camera mode's preview pane. For now it shows the latest picture.
class QCameraPreviewWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QCameraPreviewWgt(QWidget* parent = nullptr);
    void setShowBackground(bool show) { m_bBackground = show; update(); }
    void retranslateUi() {}
    bool lastStartResult() const { return m_bStartOk; }

public slots:
    void OnCameraDeviceChanged(bool present) { m_bPresent = present; update(); }
    void OnUpdateFrame(QImage image);
    void OnCameraStartResult(bool ok);
    void OnUpdateCameraView() { update(); }

signals:
    void emitCameraSettingDlg();
    void emitMirrored(bool horizontal, bool vertical);
    void emitSnapshot();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_bBackground = false;
    bool m_bPresent = false;
    bool m_bStartOk = false;
};

// A window with the camera picture alone.
class QFloatingCameraViewWgt : public QWidget
{
    Q_OBJECT
public:
    explicit QFloatingCameraViewWgt(QWidget* parent = nullptr);
    void Invalidate();
    bool hasPicture() const { return !m_image.isNull(); }

public slots:
    void OnUpdateCameraView() { update(); }
    virtual void OnUpdateFrame(QImage image);

signals:
    void emitCameraLargeViewActivated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

    QImage m_image;
};

// The camera picture over the record area in screen and game modes; it is
// recorded with the screen.
class QVideoModePreviewWgt : public QFloatingCameraViewWgt
{
    Q_OBJECT
public:
    explicit QVideoModePreviewWgt(QWidget* parent = nullptr);
    void SetIsRecording(bool recording) { m_bRecording = recording; }
    // Hiding is at once; showing waits (100 ms retries) for a picture.
    void SetHiddenWaitImage(bool hidden);
    void retranslateUi() {}

public slots:
    void OnUpdateFrame(QImage image) override;

signals:
    void emitHideCameraPreview();
    void emitMovePos();

private:
    QTimer* m_pWaitTimer = nullptr;
    bool m_bRecording = false;
};

// The bar under the camera large view.
class QCameraToolbarWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QCameraToolbarWgt(QWidget* parent = nullptr);
    void retranslateUi() {}
    int systemVolume() const { return m_nSystem; }
    int micVolume() const { return m_nMic; }

public slots:
    void OnSystemVolume(int value) { m_nSystem = value; }
    void OnMicVolume(int value) { m_nMic = value; }
    void OnCameraDeviceChanged(bool present) { m_bPresent = present; }

signals:
    void emitRefreshCameraView();
    void emitSnapshot();
    void emitExitCameraLargeView();
    void emitCameraStartRecord();
    void emitWindowActivate();

protected:
    void changeEvent(QEvent* event) override;

private:
    int m_nSystem = 0;
    int m_nMic = 0;
    bool m_bPresent = false;
};

// The "Camera loading..." notice.
class QCameraOpeningDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QCameraOpeningDlg(QWidget* parent = nullptr);
    void retranslateUi() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
