#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

// The application's dark look, one static function per control appearance.
// Every look takes the control as an untyped pointer (so it can be handed to
// the style registry) and does nothing for a null pointer or a control of
// another class. Images come from the resources at double resolution.

// Frame of a frameless dialog (a widget with a QBaseDrawWidget part).
void InitDlg(void* dialog);
void InitDlgWithoutTransparent(void* dialog);

class QInitCtrlStyle
{
public:
    QInitCtrlStyle() {}

    // Dialogs and backgrounds.
    static void InitBg1(void* dialog);
    static void InitBg2(void* dialog);
    static void InitBg3(void* dialog);
    static void InitBg4(void* dialog);
    static void InitBg5(void* dialog);
    static void InitBg7(void* dialog);
    static void InitBgHistory(void* window);
    static void InitCommonWgt(void* widget);

    // Font and palette steps shared by the looks.
    static void InitFont(void* control, int pixelSize);
    static void InitPalette(void* control, QPalette::ColorRole role, QColor color);

    // Labels.
    static void InitLabel(void* label, int width, int height, int pixelSize, QString text, bool adjust);
    static void InitLabelCallback(void* label);

    // Combo boxes.
    static void InitZVCombox(void* box);
    static void InitZVCombox1(void* box, int width, int height);
    static void InitZVCombox2(void* box, int width, int height);
    static void InitZVCombox3(void* box, int width, int height);
    static void InitZVComboxMain(void* box, int width, int height);
    static void InitZVCombox4(void* box, int width, int height);
    static void InitCheckboxCombox(void* box);
    static void InitScreenSDCombox(void* box);
    static void InitZVSDCombox(void* box, int width, int height);
    static void InitZVSDCombox1(void* box, int width, int height);
    static void InitZVSDCombox2(void* box, int width, int height);
    static void InitEditSDCombox(void* box, int width, int height);
    static void InitZVSDComboxCallback(void* box);

    // Scroll bars, menus, sliders.
    static void InitZvScrollBar(void* bar);
    static void InitZvScrollBar1(void* bar);
    static void InitZvScrollBar2(void* bar);
    static void InitZvMenu(void* menu);
    static void InitZVSlider(void* slider);

    // Buttons, check boxes, radio buttons.
    static void InitZVButton(void* button);
    static void InitZVButton(void* button, int width, int height);
    static void InitZVButton1(void* button, int width, int height);
    static void InitOKBtn(void* button);
    static void InitOKBtn(void* button, int width, int height);
    static void InitResetBtn(void* button, int width, int height);
    static void InitResetAllBtn(void* button, int width, int height);
    static void InitTabBtn(void* button);
    static void InitScrollTabBtn(void* button);
    static void InitZVButtonLikeComboBox(void* button, int width, int height);
    static void InitCheckBox(void* box);
    static void InitCheckBox1(void* box);
    static void InitCheckBoxHasDisabledState(void* box);
    static void InitAskCheckBox(void* box);
    static void InitRadio(void* button);
    static void InitRadio1(void* button);

    // Edits, spin boxes, colour picker.
    static void InitLineEdit(void* edit);
    static void InitLineEdit(void* edit, int width, int height);
    static void InitLineEdit1(void* edit, int width, int height);
    static void InitLineEditMain(void* edit, int width, int height);
    static void InitHotkeyLineEdit(void* edit, int width, int height);
    static void InitSearchEdit(void* edit, int width, int height);
    static void InitOutputPathTextEdit(void* edit);
    static void InitTextEdit(void* edit);
    static void InitTimeEdit(void* edit, int width, int height);
    static void InitTimeEdit1(void* edit, int width, int height);
    static void InitTimeEdit2(void* edit, int width, int height);
    static void InitDateTimeEdit(void* edit, int width, int height);
    static void InitDateTimeEdit1(void* edit, int width, int height);
    static void InitZVSpinBox(void* box, int width, int height, QString suffix);
    static void InitZVSpinBox1(void* box, int width, int height, QString suffix);
    static void InitZVDBSpinBox(void* box, int width, int height);
    static void InitColorPickerTool(void* tool);
};
