/*
 * Dresses the video editor's controls by pushing images, colours, fonts and margins into widgets
 * that the caller owns. The calls are static and keep no state, so the look of a control depends
 * on the last call made on it. Fonts go through SetFontFamily or, for the combo boxes, straight
 * through the small font helper. Both combo looks share one colour helper, so a change there
 * reaches the two of them.
 */
#include "QVEInitCtrlStyle.h"

#include "QCheckboxCombobox.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVButtonExtend.h"
#include "QZVCheckBox.h"
#include "QZVComboBox.h"
#include "QZVLineEdit.h"
#include "QZVRadioButton.h"
#include "QZVScrollBar.h"
#include "QZVSpinBox.h"
#include "VECommonClass.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

QString veStyleImage(const char* name)
{
    // The two parts are joined as they are, so name has to bring its own leading slash, as in
    // "/btn_common.png".
    return VECommonClass::getCustomResPath() + QLatin1String(name);
}

const QColor veStyleWhite(255, 255, 255);
const QColor veStyleGrey(102, 102, 102);

// Window text white in every group, white when active, grey when disabled.
void veStyleBoxText(QWidget* w)
{
    QPalette pal = w->palette();
    // Must come first: All writes every colour group at once, so if it ran after the Disabled line
    // it would wipe out the grey.
    pal.setBrush(QPalette::All, QPalette::WindowText, QBrush(veStyleWhite));
    pal.setBrush(QPalette::Active, QPalette::WindowText, QBrush(veStyleWhite));
    pal.setBrush(QPalette::Disabled, QPalette::WindowText, QBrush(veStyleGrey));
    w->setPalette(pal);
}

// Face text colours and the popup's rows shared by both combo looks.
void veStyleComboColours(QZVComboBox* box)
{
    box->setTextColor(veStyleWhite, veStyleWhite, veStyleWhite, veStyleGrey);
    box->setItemBorder(1, QColor(64, 64, 64));
    box->setItemBgColor(QColor(49, 49, 49));
    box->setItemSelectedColor(QColor(24, 24, 24));
    box->setItemTextColor(veStyleWhite);
}

QFont veStyleFont(const QFont& base, const QString& family, int pixelSize)
{
    // Starting from the font passed in keeps its weight, italics and other traits; just the family
    // and the size change.
    QFont f = base;
    f.setFamily(family);
    f.setPixelSize(pixelSize);
    return f;
}

}  // namespace

void QVEInitCtrlStyle::SetFont(void* widget, int pixelSize)
{
    SetFontFamily(widget, QStringLiteral("Tahoma"), pixelSize);
}

void QVEInitCtrlStyle::SetFontFamily(void* widget, QString family, int pixelSize)
{
    // The address is taken as a QWidget without a check, so the object's QWidget part has to sit
    // at its very start.
    QWidget* w = static_cast<QWidget*>(widget);
    // QFont accepts only pixel sizes above zero, so a size of 0 or less leaves the widget's font
    // alone.
    if (!w || pixelSize <= 0)
        return;
    w->setFont(veStyleFont(w->font(), family, pixelSize));
}

void QVEInitCtrlStyle::SetPalette(void* widget, QPalette::ColorRole role, QColor color)
{
    QWidget* w = static_cast<QWidget*>(widget);
    if (!w)
        return;
    QPalette pal = w->palette();
    pal.setBrush(QPalette::All, role, QBrush(color));
    w->setPalette(pal);
}

void QVEInitCtrlStyle::SetLabel(QLabel* label, QString text, int pixelSize)
{
    if (!label)
        return;
    // Comes before the measuring, because the width below is taken from the label's current font.
    SetFont(label, pixelSize);
    label->resize(QFontMetrics(label->font()).horizontalAdvance(text), label->height());
    label->setText(text);
    SetPalette(label, QPalette::WindowText, veStyleWhite);
}

// Differs from SetLabel in leaving the width alone, so the label's owner or a layout has to make
// it wide enough for the text.
void QVEInitCtrlStyle::SetLabel2(QLabel* label, QString text, int pixelSize)
{
    if (!label)
        return;
    SetFont(label, pixelSize);
    label->setText(text);
    SetPalette(label, QPalette::WindowText, veStyleWhite);
}

void QVEInitCtrlStyle::SetZVButton(QZVBaseButton* button, int width, int height)
{
    if (!button)
        return;
    button->setButtonImage(veStyleImage("/btn_common.png"), true);
    const QColor text(250, 237, 237);
    button->setTextColor(text, text, text, QColor(76, 74, 85));
    button->resize(width, height);
    SetFont(button, 12);
}

void QVEInitCtrlStyle::SetZVButtonEx(QZVButtonExtend* button, int width, int height)
{
    SetZVButton(button, width, height);
    // The icon covers x 5 to 20 and the text starts at 26, a gap of five pixels. Both rectangles
    // are fixed and do not follow width and height: the text area ends at x 68 and y 21.
    button->setIconColorRect(QRect(5, 3, 16, 16));
    button->setTextRect(QRect(26, 0, 43, 22));
}

void QVEInitCtrlStyle::SetQZVLineEdit(QZVLineEdit* edit)
{
    if (!edit)
        return;
    edit->setBackgroundImage(veStyleImage("/edit_background.png"));
    edit->onlyInputNumber();
    edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    SetFont(edit, 12);
    SetPalette(edit, QPalette::Text, veStyleWhite);
}

void QVEInitCtrlStyle::SetQZVSlider(QZVBaseSlider* slider)
{
    if (!slider)
        return;
    slider->setProgressPolicy(QZVBaseProgress::ProgressPolicy(1));
    slider->setBottomImage(veStyleImage("/slider_bottom.png"));
    slider->setTopImage(veStyleImage("/slider_top.png"));
    slider->setBtnImage(veStyleImage("/slider_image.png"));
    slider->setOffset(0, 0);
    slider->setBtnOffset(-4);
    slider->setFormat(QString());
}

void QVEInitCtrlStyle::SetRadioButton(QZVRadioButton* button)
{
    if (!button)
        return;
    button->setCheckImage(veStyleImage("/Edit_selections_yes.png"), veStyleImage("/Edit_selections_no.png"),
                          false, false);
    SetFont(button, 12);
    veStyleBoxText(button);
}

void QVEInitCtrlStyle::SetCheckBox(QZVCheckBox* box)
{
    if (!box)
        return;
    box->setCheckImage(veStyleImage("/btn_check_on.png"), veStyleImage("/btn_check_off.png"), QString(), false);
    SetFont(box, 12);
    veStyleBoxText(box);
}

void QVEInitCtrlStyle::SetQZVScrollBar(QZVScrollBar* bar)
{
    // Works on a copy of the current style and writes it back at the end, so attributes not named
    // here keep their values and the bar does not change before the last line.
    QZVScrollBarStyleAttribute a = bar->styleAttribute();
    const QColor dark(36, 36, 36);
    const QColor handle(56, 56, 56);
    a.alwaysShowTrack = true;
    a.grooveColor = dark;
    a.trackColor = dark;
    a.stepButtonColor = dark;
    a.handleColor = handle;
    a.handlePressedColor = handle;
    a.handleHoverColor = handle;
    a.arrowColor = handle;
    a.arrowPressedColor = handle;
    a.arrowHoverColor = handle;
    a.handleMargin = 1;
    bar->setStyleAttribute(a);
}

void QVEInitCtrlStyle::SetQZVComboBox(QZVComboBox* box)
{
    box->setBackgroundImage(veStyleImage("/edit_background.png"));
    box->setButtonImage(veStyleImage("/cbb_trigonometric.png"), true);
    box->setBtnMode(true);
    box->setDrawTextMargins(5, 0, 22, 0);
    box->setMaxVisibleItems(16);
    veStyleComboColours(box);
    box->setItemTextMargins(5, 0, 0, 0);
    box->setFont(veStyleFont(box->font(), QStringLiteral("Tahoma"), 11));
}

void QVEInitCtrlStyle::InitZVCheckCombox(void* box)
{
    // A null pointer or a widget of another class ends up as null here and is left untouched.
    // qobject_cast reads the object's type, so box must still point to a live QWidget.
    QCheckboxCombobox* b = box ? qobject_cast<QCheckboxCombobox*>(static_cast<QWidget*>(box)) : nullptr;
    if (!b)
        return;
    b->setBackgroundImage(veStyleImage("/edit_background.png"));
    b->setButtonImage(veStyleImage("/cbb_trigonometric.png"), true);
    b->setBtnMode(true);
    b->setCheckImage(veStyleImage("/btn_check_on.png"), veStyleImage("/btn_check_off.png"));
    b->setIconBtnMode(true);
    b->setDrawTextMargins(5, 0, 22, 0);
    veStyleComboColours(b);
    b->setFont(veStyleFont(b->font(), QStringLiteral("Tahoma"), 11));
    b->setCheckboxPos(QPoint(2, -1));
    // The left margin is 18 against 5 in the plain combo box, which leaves room for the check box
    // placed at x 2.
    b->setItemTextMargins(18, 1, 1, 1);
    b->setMaxVisibleItems(20);
    b->setSeparatorColor(QColor(36, 36, 36));
}

void QVEInitCtrlStyle::SetQZVDoubleSpinBox(QZVDoubleSpinBox* box)
{
    box->setBackgroundImage(veStyleImage("/spinBox_bg.png"));
    box->setUpAndDownBtnImage(veStyleImage("/spinBox_up.png"), veStyleImage("/spinBox_down.png"), true);
    box->resize(78, 22);
    box->setTextMargins(3, 0, 0, 0);
    SetPalette(box, QPalette::Text, veStyleWhite);
}
