#pragma once

#include "QBaseDrawWidget.h"
#include "VRSettings.h"

#include <QColor>
#include <QImage>

class QCameraFrameTransformThread;

// The painted camera picture: frames are mirrored, rotated, fitted and
// optionally cut to a circle on the view's own transform thread, and the last
// result is painted fitted into the view; a placeholder shows without one.
class QCameraViewWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QCameraViewWgt(QWidget* parent = nullptr);
    ~QCameraViewWgt() override;

    void SetImage(QImage* image);
    void SetImage(QImage image);
    bool HasImage() const { return !m_curImage.isNull(); }
    void SetMirror(bool h, bool v);
    void SetMirrorH(bool h);
    void GetMirror(bool& h, bool& v) const;
    void SetAngle(int degrees);
    void SetShape(CameraSetting::FrameShape shape);
    CameraSetting::FrameShape GetShape() const;
    void NeedFirstFrameRefresh() { m_bFirstFramePending = true; }
    void SetBackgroundColor(QColor color);
    void setShowBackground(bool show) { m_bShowBackground = show; }
    QCameraFrameTransformThread* transformThread() const { return m_pThread; }

    // Draws a transformed frame at `target` as the camera views do: through a
    // transparent pixmap, or source-atop over the background picture.
    static void DrawFrame(QPainter& painter, const QImage& frame, const QRect& target, bool showBackground);

signals:
    void sigFirstFrameDrawFinished();

private slots:
    void OnUpdateTransformedFrame(QImage img);

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void setTarget();

    QColor m_bgColor = Qt::black;
    QImage m_noCameraImage;
    QImage m_curImage;
    QCameraFrameTransformThread* m_pThread = nullptr;
    bool m_bShowBackground = false;
    bool m_bFirstFramePending = true;
};
