#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QLabel;
class QZVBaseButton;
class QZVButtonExtend;
class QZVLineEdit;
class QZVBaseSlider;
class QZVRadioButton;
class QZVCheckBox;
class QZVScrollBar;
class QZVComboBox;
class QZVDoubleSpinBox;

// The video editor's control looks, one call per control. Images come from
// the editor's image folder; the family is always Tahoma, sizes in pixels.
// Members taking a widget pointer leave a null control alone, except where
// noted.
class QVEInitCtrlStyle
{
public:
    QVEInitCtrlStyle() {}

    static void SetFont(void* widget, int pixelSize);
    static void SetFontFamily(void* widget, QString family, int pixelSize);
    static void SetPalette(void* widget, QPalette::ColorRole role, QColor color);
    // Fits the label's width to the text in the new font; the height stays.
    static void SetLabel(QLabel* label, QString text, int pixelSize);
    static void SetLabel2(QLabel* label, QString text, int pixelSize);
    static void SetZVButton(QZVBaseButton* button, int width, int height);
    // Requires a button.
    static void SetZVButtonEx(QZVButtonExtend* button, int width, int height);
    static void SetQZVLineEdit(QZVLineEdit* edit);
    static void SetQZVSlider(QZVBaseSlider* slider);
    static void SetRadioButton(QZVRadioButton* button);
    static void SetCheckBox(QZVCheckBox* box);
    // Requires a bar.
    static void SetQZVScrollBar(QZVScrollBar* bar);
    // Requires a box.
    static void SetQZVComboBox(QZVComboBox* box);
    // Requires a box.
    static void SetQZVDoubleSpinBox(QZVDoubleSpinBox* box);
    // A check-box combo box (QCheckboxCombobox).
    static void InitZVCheckCombox(void* box);
};
