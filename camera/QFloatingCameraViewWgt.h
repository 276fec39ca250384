#pragma once

#include "QMoveStretchWidget.h"

#include <QImage>
#include <QString>

class QCameraViewWgt;
class QZVBaseButton;

// A frameless, translucent camera window moved and resized with the mouse; a
// camera frame view fills it. It applies the camera picture settings, saves
// the next frame as a snapshot on request and reports its activation.
class QFloatingCameraViewWgt : public QMoveStretchWidget
{
    Q_OBJECT
public:
    explicit QFloatingCameraViewWgt(QWidget* parent = nullptr);
    ~QFloatingCameraViewWgt() override;

    void Invalidate();
    QCameraViewWgt* view() const { return m_pView; }
    void resetControlLocation() override;

signals:
    void emitSnapshot(QString path);
    void emitCameraLargeViewActivated();
    void emitMacUpdateSelf();

public slots:
    void OnUpdateFrame(QImage* frame);
    void OnUpdateFrame(QImage frame);
    void OnUpdateCameraView();
    void OnSnapshot() { m_bSnapshot = true; }

private slots:
    void OnUpdateWidget();
    void OnTest();

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    QCameraViewWgt* m_pView = nullptr;

private:
    void takeSnapshot(const QImage* frame);

    bool m_bSnapshot = false;
};

// The flip, rotate and hide buttons in the overlay's top-right corner.
class QFloatingCameraBtnWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QFloatingCameraBtnWgt(QWidget* parent = nullptr);
    ~QFloatingCameraBtnWgt() override;

    void setHidden(bool hidden) { QWidget::setHidden(hidden); }
    void retranslateUi();
    void resetControlLocation() override;

    QZVBaseButton* flipHButton() const { return m_btnFlipH; }
    QZVBaseButton* flipVButton() const { return m_btnFlipV; }
    QZVBaseButton* rotateButton() const { return m_btnRotate; }
    QZVBaseButton* hideButton() const { return m_btnHide; }

signals:
    void emitFlipH();
    void emitFilpV();
    void emitRotate();
    void emitHide();

private:
    void InitCtrl();

    QZVBaseButton* m_btnFlipH = nullptr;
    QZVBaseButton* m_btnFlipV = nullptr;
    QZVBaseButton* m_btnRotate = nullptr;
    QZVBaseButton* m_btnHide = nullptr;
};
