#pragma once

#include "QBaseDrawWidget.h"
#include "NineGridsAlignment.h"

#include <QSize>

#include <functional>

class QLabel;
class QNineGridsAlignmentWgt;
class QZVBaseButton;
class QZVBaseSlider;
class QZVCheckBox;
class QZVSpinBox;
class WatermarkImageSetting;

// The "Image" page of the watermark dialog: the picture, its size, opacity,
// rotation, mirroring and placement, on a private copy of the central record
// that only Save() writes back.
class QImageWatermarkWgt : public QZVWidget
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
    void ChangeSliderTopImage(bool enabled);
    void resetControlLocation() override;

    QZVBaseButton* m_btnImage = nullptr;
    QZVBaseButton* m_btnDel = nullptr;
    QLabel* m_labSize = nullptr;
    QLabel* m_labOpacity = nullptr;
    QLabel* m_labRotate = nullptr;
    QLabel* m_labMirror = nullptr;
    QLabel* m_labPosition = nullptr;
    QLabel* m_labSpace = nullptr;
    QLabel* m_labStaggered = nullptr;
    QZVBaseSlider* m_sliderSize = nullptr;
    QZVBaseSlider* m_sliderOpacity = nullptr;
    QZVBaseSlider* m_sliderRotate = nullptr;
    QZVBaseSlider* m_sliderSpace = nullptr;
    QZVBaseSlider* m_sliderStaggered = nullptr;
    QZVSpinBox* m_sbSize = nullptr;
    QZVSpinBox* m_sbOpacity = nullptr;
    QZVSpinBox* m_sbRotate = nullptr;
    QZVSpinBox* m_sbSpace = nullptr;
    QZVSpinBox* m_sbStaggered = nullptr;
    QZVCheckBox* m_chkTiled = nullptr;
    QZVBaseButton* m_btnMirrorH = nullptr;
    QZVBaseButton* m_btnMirrorV = nullptr;
    QNineGridsAlignmentWgt* m_wgtAlign = nullptr;

signals:
    void emitUpdateWatermarkImage();
    void emitUpdateImageGeometry();
    void emitUpdateImageRotate();
    void emitNewAddImage();

public slots:
    void OnUpdateCtrlsVal();

private slots:
    void on_m_sliderSize_valueChanged(double x);
    void on_m_sliderOpacity_valueChanged(double x);
    void on_m_sliderRotate_valueChanged(double x);
    void on_m_sliderSpace_valueChanged(double x);
    void on_m_sliderStaggered_valueChanged(double x);
    void on_m_sbSize_valueChanged(int a);
    void on_m_sbOpacity_valueChanged(int a);
    void on_m_sbRotate_valueChanged(int a);
    void on_m_sbSpace_valueChanged(int a);
    void on_m_sbStaggered_valueChanged(int a);
    void on_m_btnMirrorH_clicked();
    void on_m_btnMirrorV_clicked();
    void on_m_chkTiled_toggled(bool checked);
    void on_m_btnImage_clicked();
    void on_m_btnDel_clicked();
    void OnAlingmentChanged(NineGridsAlignment eAlign);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void InitCtrl();
    void retranslateUi();
    void showNoImage();

    WatermarkImageSetting* m_setting = nullptr;
    QSize m_canvasSize = QSize(-1, -1);
};
