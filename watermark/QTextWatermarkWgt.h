#pragma once

#include "NineGridsAlignment.h"
#include "QBaseDrawWidget.h"

#include <QColor>

#include <functional>

class QColorButton;
class QLabel;
class QNineGridsAlignmentWgt;
class QZVBaseButton;
class QZVBaseSlider;
class QZVCheckBox;
class QZVSDComboBox;
class QZVSpinBox;
class QZVTextEdit;
class WatermarkTextSetting;

// The "Text" page of the watermark dialog: text, font, size, style, colour,
// opacity, rotation, grid placement and tiling, on a private copy of the
// central record that only Save() writes back. The text box is measured
// whenever text, font or style change.
class QTextWatermarkWgt : public QZVWidget
{
    Q_OBJECT
public:
    // Asks for a colour: (parent, start colour) -> colour, invalid when cancelled.
    using ColorChooser = std::function<QColor(QWidget*, const QColor&)>;
    static void setColorChooser(ColorChooser chooser);

    explicit QTextWatermarkWgt(QWidget* parent = nullptr);
    ~QTextWatermarkWgt() override;

    WatermarkTextSetting* GetWatermarkTextSetting() const { return m_setting; }
    void Reset();
    void Save();
    void InitCtrlValue();
    void CalcTextSize();
    void BlockCtrlsSignal(bool block);
    void ChangeSliderTopImage(bool enabled);
    void resetControlLocation() override;

    QLabel* m_labText = nullptr;
    QZVTextEdit* m_teText = nullptr;
    QZVBaseButton* m_btnDel = nullptr;
    QLabel* m_labStyle = nullptr;
    QZVSDComboBox* m_cmbFont = nullptr;
    QZVSDComboBox* m_cmbSize = nullptr;
    QColorButton* m_btnColor = nullptr;
    QZVBaseButton* m_btnBold = nullptr;
    QZVBaseButton* m_btnItalic = nullptr;
    QZVBaseButton* m_btnUnderLine = nullptr;
    QZVBaseButton* m_btnDeleteLine = nullptr;
    QZVBaseButton* m_btnVertically = nullptr;
    QLabel* m_labOpacity = nullptr;
    QZVBaseSlider* m_sliderOpacity = nullptr;
    QZVSpinBox* m_sbOpacity = nullptr;
    QLabel* m_labRotate = nullptr;
    QZVBaseSlider* m_sliderRotate = nullptr;
    QZVSpinBox* m_sbRotate = nullptr;
    QLabel* m_labPosition = nullptr;
    QNineGridsAlignmentWgt* m_wgtAlign = nullptr;
    QZVCheckBox* m_chkTiled = nullptr;
    QLabel* m_labSpace = nullptr;
    QZVBaseSlider* m_sliderSpace = nullptr;
    QZVSpinBox* m_sbSpace = nullptr;
    QLabel* m_labStaggered = nullptr;
    QZVBaseSlider* m_sliderStaggered = nullptr;
    QZVSpinBox* m_sbStaggered = nullptr;

signals:
    void emitUpdateWatermarkText();
    void emitShowTextGestureRect();
    void emitUpdateTextGeometry();
    void emitUpdateTextRotate();

public slots:
    void OnUpdateCtrlsVal();
    void OnUpdateFontSizeVal();

private slots:
    void on_m_teText_textChanged();
    void on_m_cmbFont_activated(int index);
    void on_m_cmbSize_activated(int index);
    void on_m_btnDel_clicked();
    void on_m_chkTiled_toggled(bool checked);
    void on_m_sliderOpacity_valueChanged(double x);
    void on_m_sliderRotate_valueChanged(double x);
    void on_m_sliderSpace_valueChanged(double x);
    void on_m_sliderStaggered_valueChanged(double x);
    void on_m_sbOpacity_valueChanged(int p);
    void on_m_sbRotate_valueChanged(int r);
    void on_m_sbSpace_valueChanged(int s);
    void on_m_sbStaggered_valueChanged(int s);
    void OnBtnColor();
    void OnBtnFont(bool checked);
    void OnAlingmentChanged(NineGridsAlignment a);
    void OnFontSizeEditFinished();
    void OnFontSizeEdited(QString text);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void InitCtrl();
    void retranslateUi();
    void selectSize(int size);
    void applySize(int size);

    WatermarkTextSetting* m_setting = nullptr;
};
