#pragma once

#include "QBaseWatermarkPageWgt.h"

#include <QSize>

#include <functional>

class QLabel;
class QZVBaseButton;
class QZVBaseSlider;
class QZVSpinBox;
class WatermarkImageSetting;

// The "Image" page of the watermark dialog: the picture, its size, opacity,
// rotation, mirroring and placement, on a private copy of the central record
// that only Save() writes back.
class QImageWatermarkWgt : public QBaseWatermarkPageWgt
{
    Q_OBJECT
public:
    // Asks for a picture file: (parent, start folder, filter) -> path or empty.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&)>;
    static void setFileChooser(FileChooser chooser);

    explicit QImageWatermarkWgt(QWidget* parent = nullptr);
    ~QImageWatermarkWgt() override;

    WatermarkImageSetting* GetWatermarkImageSetting() const { return m_setting; }
    void SetCanvasSize(QSize size) { m_canvasSize = size; }
    void Reset();
    void Save();
    void InitCtrlValue();
    void BlockCtrlsSignal(bool block);
    void resetControlLocation() override;

    QZVBaseButton* m_btnImage = nullptr;
    QLabel* m_labSize = nullptr;
    QLabel* m_labMirror = nullptr;
    QZVBaseSlider* m_sliderSize = nullptr;
    QZVSpinBox* m_sbSize = nullptr;
    QZVBaseButton* m_btnMirrorH = nullptr;
    QZVBaseButton* m_btnMirrorV = nullptr;

signals:
    void emitUpdateWatermarkImage();
    void emitUpdateImageGeometry();
    void emitUpdateImageRotate();
    void emitNewAddImage();

public slots:
    void OnUpdateCtrlsVal();

private slots:
    void on_m_sliderSize_valueChanged(double x);
    void on_m_sbSize_valueChanged(int a);
    void on_m_btnMirrorH_clicked();
    void on_m_btnMirrorV_clicked();
    void on_m_btnImage_clicked();
    void on_m_btnDel_clicked();

protected:
    PageFields pageFields() override;
    void emitPageChanged() override { emit emitUpdateWatermarkImage(); }
    void emitPageGeometry() override { emit emitUpdateImageGeometry(); }
    void emitPageRotate() override { emit emitUpdateImageRotate(); }

private:
    void InitCtrl();
    void retranslateUi();
    void showNoImage();

    WatermarkImageSetting* m_setting = nullptr;
    QSize m_canvasSize = QSize(-1, -1);
};
