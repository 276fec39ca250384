#pragma once

#include "QBaseWatermarkPageWgt.h"

#include <QColor>

#include <functional>

class QColorButton;
class QLabel;
class QZVBaseButton;
class QZVSDComboBox;
class QZVTextEdit;
class WatermarkTextSetting;

// The "Text" page of the watermark dialog: text, font, size, style, colour,
// opacity, rotation, grid placement and tiling, on a private copy of the
// central record that only Save() writes back. The text box is measured
// whenever text, font or style change.
class QTextWatermarkWgt : public QBaseWatermarkPageWgt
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
    void resetControlLocation() override;

    QLabel* m_labText = nullptr;
    QZVTextEdit* m_teText = nullptr;
    QLabel* m_labStyle = nullptr;
    QZVSDComboBox* m_cmbFont = nullptr;
    QZVSDComboBox* m_cmbSize = nullptr;
    QColorButton* m_btnColor = nullptr;
    QZVBaseButton* m_btnBold = nullptr;
    QZVBaseButton* m_btnItalic = nullptr;
    QZVBaseButton* m_btnUnderLine = nullptr;
    QZVBaseButton* m_btnDeleteLine = nullptr;
    QZVBaseButton* m_btnVertically = nullptr;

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
    void OnBtnColor();
    void OnBtnFont(bool checked);
    void OnFontSizeEditFinished();
    void OnFontSizeEdited(QString text);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    PageFields pageFields() override;
    void emitPageChanged() override { emit emitUpdateWatermarkText(); }
    void emitPageGeometry() override { emit emitUpdateTextGeometry(); }
    void emitPageRotate() override { emit emitUpdateTextRotate(); }

private:
    void InitCtrl();
    void retranslateUi();
    void selectSize(int size);
    void applySize(int size);

    WatermarkTextSetting* m_setting = nullptr;
};
