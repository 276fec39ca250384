/*
 * Dresses Qt controls in the program's dark look: images, colours, fonts, margins and sizes.
 * Callers hand a control over as an untyped pointer; the kit looks cast it to the class they need
 * and do nothing when the cast fails, while InitFont and InitPalette test only for null and take
 * any widget. Families of similar looks fill a small option struct or argument list and pass it to
 * one shared helper in the unnamed namespace, so a change there reaches the whole family. No state
 * is kept between calls. A look overwrites what was set before, so callers should make their own
 * adjustments afterwards.
 */
#include "QInitCtrlStyle.h"

#include "QBaseDrawWidget.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVColorPickerTool.h"
#include "QZVComboBox.h"
#include "QZVLineEdit.h"
#include "QZVMenu.h"
#include "QZVRadioButton.h"
#include "QZVSDComboBox.h"
#include "QZVScrollBar.h"
#include "QZVSpinBox.h"
#include "QZVTimeEdit.h"
#include "ZvSkinFonts.h"

#include <QAbstractItemView>
#include <QImage>
#include <QLabel>

namespace {

// The shared colours carry fixed roles across the looks: kText for enabled text, kGrey for
// disabled text and scroll handles, kRow for popup and menu rows, kDeep for the selected row.
// kDeep also serves as the dark text on the coloured OK buttons, so changing it touches both uses.
const QColor kText(0xFF, 0xFF, 0xFF);
const QColor kGrey(0x66, 0x66, 0x66);
const QColor kRow(0x31, 0x31, 0x31);
const QColor kDeep(0x18, 0x18, 0x18);
const QColor kButtonDisabled(0x77, 0x73, 0x73);
const QColor kResetText(0xC8, 0xC8, 0xC8);

// The path is appended as it stands with no separator added, so each path passed in starts with
// its own slash.
QString res(const char* path)
{
    return QZVProjectPath::getResourcePath(QString()) + QLatin1String(path);
}

// A cast from void* adjusts no address, so the pointer must hold the address of the control's
// QWidget part. Looks here also pass typed kit pointers straight to InitFont and InitPalette,
// which holds only while QWidget is the first base of those kit classes.
QWidget* widgetOf(void* p)
{
    return static_cast<QWidget*>(p);
}

// The control as the kit class a look expects; null for anything else, so a
// look handed the wrong control leaves it alone.
template <class T>
T* as(void* p)
{
    // qobject_cast reads the object's meta-object, so a control of another class gives null, but a
    // pointer to something that is not a live QWidget is undefined behaviour. Only null is caught
    // beforehand.
    return p ? qobject_cast<T*>(widgetOf(p)) : nullptr;
}

// Uses dynamic_cast where the other looks use qobject_cast, so QBaseDrawWidget need not be a
// QObject class itself. The result offers the drawing calls; window calls go through widgetOf on
// the same pointer.
QBaseDrawWidget* drawPart(void* p)
{
    return p ? dynamic_cast<QBaseDrawWidget*>(widgetOf(p)) : nullptr;
}

// QPalette::All writes the Active, Inactive and Disabled groups at once, so a separate disabled
// colour has to be set after this, never before.
void setAllGroups(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setBrush(QPalette::All, role, QBrush(c));
    w->setPalette(pal);
}

// Shared by InitDlg and InitDlgWithoutTransparent. The translucent form moves the title rectangle
// down by 8 and raises the move height by the same 8, from 22 to 30; the opaque form uses a null
// title rectangle.
void dialogFrame(void* p, bool translucent)
{
    QBaseDrawWidget* draw = drawPart(p);
    if (!draw)
        return;
    QWidget* w = widgetOf(p);
    w->setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Replaces the complete flag set, so hints the caller set earlier are lost. Qt hides a widget
    // whose window flags change, so the look belongs before show(), or show() must be called
    // again.
    w->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    w->setWindowTitle(QStringLiteral("Zenvora Screen Recorder"));
    draw->setTitleRect(translucent ? QRect(0, 8, 0, 0) : QRect());
    draw->setAlignment(Qt::AlignCenter);
    setAllGroups(w, QPalette::WindowText, kText);
    draw->setMoveTopHeight(translucent ? 30 : 22);
    draw->setStretchPolicy(QBaseDrawWidget::NoStretch);
    QInitCtrlStyle::InitFont(p, 12);
    draw->setGridViewInfo(rectSize(50, 50), rectSize(50, 50), rectSize(50, 60), rectSize(50, 60));
}

// Ends in InitDlg, so a dialog given one of the numbered backgrounds also gets the translucent
// frame, the 12 pixel font and the window flags. InitDlgWithoutTransparent called afterwards would
// turn the translucency off again and keep the image.
void background(void* p, const char* image)
{
    QBaseDrawWidget* draw = drawPart(p);
    if (!draw)
        return;
    draw->setBackgroundImage(res(image), true);
    InitDlg(p);
}

// Plain image buttons: face, text colours, optional size, font.
void imageButton(void* p, const char* face, const QColor& text, const QColor& disabled, int width, int height,
                 bool sized)
{
    QZVBaseButton* b = as<QZVBaseButton>(p);
    if (!b)
        return;
    b->setButtonImage(res(face), true);
    b->setTextColor(text, text, text, disabled);
    // The width alone decides: with a width of 0 the button keeps its present size even when a
    // height is given.
    if (sized && width > 0)
        b->resize(width, height);
    QInitCtrlStyle::InitFont(p, 12);
}

void checkBox(void* p, const char* on, const char* off, bool twoStates)
{
    QZVCheckBox* box = as<QZVCheckBox>(p);
    if (!box)
        return;
    box->setCheckImage(res(on), res(off), QString(), twoStates);
    QInitCtrlStyle::InitFont(p, 12);
    // The palette is read only now and changed group by group. All also covers Disabled, so the
    // grey for disabled text must come last or white would overwrite it.
    QPalette pal = box->palette();
    pal.setBrush(QPalette::All, QPalette::WindowText, kText);
    pal.setBrush(QPalette::Active, QPalette::WindowText, kText);
    pal.setBrush(QPalette::Disabled, QPalette::WindowText, kGrey);
    box->setPalette(pal);
}

// What every combo box look gives its face and popup. The row font is taken
// before the font step so the rows keep the family the box had.
template <class Box>
void comboBlock(Box* box, bool frameOff);

// There is no general body for comboBlock, only this specialization, so using it with another box
// class does not build until that class gets a specialization of its own.
template <>
void comboBlock(QZVComboBox* box, bool frameOff)
{
    box->setTextColor(kText, kText, kText, kGrey);
    box->setItemBorder(0, kGrey);
    box->setItemBgColor(kRow);
    box->setItemSelectedColor(kDeep);
    box->setItemTextColor(kText, kText, kText, kGrey);
    if (frameOff)
        box->setFrame(false);
    QFont rowFont = box->font();
    rowFont.setPixelSize(12);
    box->setItemFont(rowFont);
    QInitCtrlStyle::InitFont(box, 12);
    QInitCtrlStyle::InitPalette(box, QPalette::WindowText, kText);
}

// Options of one combo look; the defaults mean "leave alone" except for the row height of 20. A
// null face skips the background, the arrow image and the button mode together, so button is only
// useful along with a face.
struct ComboLook
{
    const char* face = nullptr;
    bool button = false;
    int buttonRight = 0;  // the button's left edge sits this far from the right end
    QMargins textMargins;
    bool alignVCenter = false;
    bool resize = false;
    bool rowTextMargins = false;
    int rowHeight = 20;   // 0: left at the kit's default
    int maxVisible = 0;
    int popupWidth = 0;
    bool frameOff = false;
};

// Applies the options in a fixed order and ends with comboBlock, which every look shares. The
// width matters for more than the size: the button's place is computed from it, so a look with a
// button needs the real width even if the box is resized later.
void imageCombo(void* p, int width, int height, const ComboLook& look)
{
    QZVComboBox* box = as<QZVComboBox>(p);
    if (!box)
        return;
    if (look.face) {
        box->setBackgroundImage(res(look.face));
        if (look.button)
            box->setButtonImage(res("/image/common/btn_arrow.png"), true);
        box->setBtnMode(true);
    }
    if (look.rowHeight > 0)
        box->setItemHeight(look.rowHeight);
    // The left margin is counted from the given width: a box 120 wide with buttonRight 18 gets
    // 102. It is worked out once, so giving the box another width later means applying the look
    // again.
    if (look.button)
        box->setBtnMargins(width - look.buttonRight, -1, 0, 0);
    // QMargins counts as null when all four sides are 0, which is also its default, so a look
    // cannot ask for zero margins explicitly; it just keeps what the box has.
    if (!look.textMargins.isNull())
        box->setDrawTextMargins(look.textMargins);
    // The qualified name calls the base class version directly, past any setAlignment that the
    // combo class declares or overrides.
    if (look.alignVCenter)
        box->QZVBaseRectImageDraw::setAlignment(Qt::AlignVCenter);
    if (look.resize)
        box->resize(width, height);
    if (look.rowTextMargins)
        box->setItemTextMargins(2, 0, 0, 0);
    if (look.maxVisible > 0)
        box->setMaxVisibleItems(look.maxVisible);
    if (look.popupWidth > 0)
        box->setItemWidth(look.popupWidth);
    comboBlock(box, look.frameOff);
}

void scrollBar(void* p, const QColor& bar);

// Options of the QZVSDComboBox looks. popupBar has no usable default: sdCombo calls it without a
// test, so each look must set it to one of the scroll bar functions.
struct SDComboLook
{
    const char* face = "/image/common/cmb_common.png";
    bool clickFocus = false;
    bool rightButton = false; // the button against the right margin (left -1)
    bool rowAlign = true;
    void (*popupBar)(void*) = nullptr;
};

// Two variants share this body. The ordinary one puts the button at width - 18, so 150 gives 132,
// and resizes only for a positive width; the rightButton one anchors the button to the right
// margin and always resizes.
void sdCombo(void* p, int width, int height, const SDComboLook& look)
{
    QZVSDComboBox* box = as<QZVSDComboBox>(p);
    if (!box)
        return;
    if (look.clickFocus)
        box->setFocusPolicy(Qt::ClickFocus);
    box->setBackgroundImage(res(look.face));
    box->setButtonImage(res("/image/common/btn_arrow.png"), true);
    box->setBtnMode(true);
    box->setItemHeight(20);
    // Kept in a lambda because the two variants apply the same colours at different points: before
    // the button margins in the ordinary look, after sizing in the rightButton look.
    auto colours = [&] {
        box->setTextColor(kText, kText, kText, kGrey);
        box->setItemBorder(0, kGrey);
        box->setItemBgColor(kRow);
        box->setItemSelectedColor(kDeep);
        box->setItemTextColor(kText, kText);
    };
    if (!look.rightButton)
        colours();
    box->setBtnMargins(look.rightButton ? -1 : width - 18, -1, 8, 0);
    if (look.rightButton) {
        box->setDrawTextMargins(8, 0, 17, 1);
        box->resize(width, height);
    }
    box->setItemTextMargins(2, 0, 0, 0);
    if (look.rightButton) {
        colours();
        box->setFrame(false);
    }
    // The delegate may be null, in which case the rows keep the alignment they have.
    if (look.rowAlign && box->comboBoxItemDelegate())
        box->comboBoxItemDelegate()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (!look.rightButton) {
        box->setDrawTextMargins(8, 0, 17, 1);
        if (width > 0)
            box->resize(width, height);
    }
    if (QAbstractItemView* view = box->view()) {
        QZVScrollBar* bar = new QZVScrollBar();
        look.popupBar(bar);
        // The view takes ownership of the new bar and deletes the one it had, so nothing is freed
        // here and applying the look a second time does not pile up bars.
        view->setVerticalScrollBar(bar);
    }
    // The row font is copied before InitFont changes the box, so rows keep the box's earlier
    // family and only take the 12 pixel size.
    QFont rowFont = box->font();
    rowFont.setPixelSize(12);
    box->setItemFont(rowFont);
    QInitCtrlStyle::InitFont(box, 12);
    QInitCtrlStyle::InitPalette(box, QPalette::WindowText, kText);
}

// Options of the time and date-time looks; the defaults are exactly InitTimeEdit. With
// alwaysResize off, a width of 0 or less keeps the current size.
struct TimeLook
{
    const char* bg = "/image/common/edit.png";
    QMargins buttons{-1, 4, 8, 4};
    const char* up = "/image/common/spinbox_arrow_up.png";
    const char* down = "/image/common/spinbox_arrow_down.png";
    const char* format = "hh:mm:ss";
    bool alwaysResize = true;
    int textLeft = 6;
    int font = 11;
};

void timeEdit(void* p, int width, int height, const TimeLook& look)
{
    QZVDateTimeEdit* e = as<QZVDateTimeEdit>(p);
    if (!e)
        return;
    // StrongFocus accepts Tab and clicks but not the wheel, so scrolling over the field does not
    // pull the focus to it.
    e->setFocusPolicy(Qt::StrongFocus);
    e->setWheelEnablePolicy(QZVBaseRectImageDraw::WheelWithFocus);
    e->setBackgroundImage(res(look.bg));
    e->setBtnMargins(look.buttons);
    e->setUpAndDownBtnImage(res(look.up), res(look.down), true);
    e->setDisplayFormat(QLatin1String(look.format));
    if (look.alwaysResize || width > 0)
        e->resize(width, height);
    e->setTextMargins(look.textLeft, 0, 0, 0);
    QInitCtrlStyle::InitFont(p, look.font);
    QInitCtrlStyle::InitPalette(p, QPalette::Text, kText);
    // InitPalette has just given Text the same white in all groups, and its own grey goes to
    // WindowText only. The palette is therefore read back afterwards to grey the disabled text; a
    // copy taken earlier would undo InitPalette.
    QPalette pal = e->palette();
    pal.setBrush(QPalette::Disabled, QPalette::Text, kGrey);
    e->setPalette(pal);
}

// Groove, track, step buttons and arrows all take the one colour passed in, so the bar melts into
// its surroundings and only the grey handle stands out. The handle keeps one colour when hovered
// or pressed.
void scrollBar(void* p, const QColor& bar)
{
    QZVScrollBar* sb = as<QZVScrollBar>(p);
    if (!sb)
        return;
    QZVScrollBarStyleAttribute a;
    a.grooveColor = bar;
    a.trackColor = bar;
    a.alwaysShowTrack = true;
    a.stepButtonColor = bar;
    a.arrowColor = bar;
    a.arrowPressedColor = bar;
    a.arrowHoverColor = bar;
    a.showArrows = false;
    a.handleColor = kGrey;
    a.handlePressedColor = kGrey;
    a.handleHoverColor = kGrey;
    a.handleMargin = 3;
    a.handleRadius = 2;
    sb->setStyleAttribute(a);
}

void lineEdit(void* p, const char* bg, int width, int height, int leftMargin)
{
    QZVLineEdit* e = as<QZVLineEdit>(p);
    if (!e)
        return;
    e->setBackgroundImage(res(bg));
    // No test for a positive width here, unlike the search edit and the spin boxes. A size of 0 by
    // 0 shrinks the edit to its minimum size, so a layout or a later resize has to supply the
    // final size.
    e->resize(width, height);
    e->setTextMargins(leftMargin, 0, 0, 0);
    QInitCtrlStyle::InitFont(p, 11);
    QInitCtrlStyle::InitPalette(p, QPalette::Text, kText);
    QPalette pal = e->palette();
    pal.setBrush(QPalette::Disabled, QPalette::Text, kGrey);
    e->setPalette(pal);
    e->setFocusPolicy(Qt::ClickFocus);
}

// A template because the integer and the double spin box are separate classes that offer the same
// calls. A width of 0 or less keeps the size; text colours and font come from spinText.
template <class Box>
void spinBox(Box* box, const char* bg, const char* up, const char* down, int width, int height)
{
    box->setFocusPolicy(Qt::StrongFocus);
    box->setWheelEnablePolicy(QZVBaseRectImageDraw::WheelWithFocus);
    box->setBackgroundImage(res(bg));
    box->setBtnMargins(-1, 4, 6, 4);
    box->setUpAndDownBtnImage(res(up), res(down), true);
    box->setTextMargins(2, 0, 0, 0);
    if (width > 0)
        box->resize(width, height);
}

template <class Box>
void spinText(Box* box)
{
    QInitCtrlStyle::InitFont(box, 12);
    QInitCtrlStyle::InitPalette(box, QPalette::WindowText, kText);
    // Read after InitPalette so that its WindowText colours survive the write-back. Text is set
    // for all groups first and greyed for Disabled second; the reverse order would leave disabled
    // numbers white.
    QPalette pal = box->palette();
    pal.setBrush(QPalette::All, QPalette::Text, kText);
    pal.setBrush(QPalette::Disabled, QPalette::Text, kGrey);
    box->setPalette(pal);
}

} // namespace

// ---- dialogs and backgrounds ----

void InitDlg(void* dialog)
{
    dialogFrame(dialog, true);
}

void InitDlgWithoutTransparent(void* dialog)
{
    dialogFrame(dialog, false);
}

void QInitCtrlStyle::InitBg1(void* dialog) { background(dialog, "/image/common/bg_1.png"); }
void QInitCtrlStyle::InitBg2(void* dialog) { background(dialog, "/image/common/bg_2.png"); }
void QInitCtrlStyle::InitBg3(void* dialog) { background(dialog, "/image/common/bg_3.png"); }
void QInitCtrlStyle::InitBg4(void* dialog) { background(dialog, "/image/common/bg_4.png"); }
void QInitCtrlStyle::InitBg5(void* dialog) { background(dialog, "/image/common/bg_5.png"); }
void QInitCtrlStyle::InitBg7(void* dialog) { background(dialog, "/image/common/bg_7.png"); }

// The history window's variant of dialogFrame: an opaque, frameless ordinary window instead of a
// dialog. It sets no window title, and like any flag change it hides a window already on screen.
void QInitCtrlStyle::InitBgHistory(void* window)
{
    QBaseDrawWidget* draw = drawPart(window);
    if (!draw)
        return;
    QWidget* w = widgetOf(window);
    draw->setBackgroundImage(res("/image/history_dlg/bg_history.png"), true);
    w->setAttribute(Qt::WA_TranslucentBackground, false);
    Qt::WindowFlags flags = w->windowFlags();
    // Qt::Dialog contains the Qt::Window bit, so clearing it also clears Window, which is why the
    // next line puts Window back. Example: Dialog with the frameless hint is 0x803, becomes 0 here
    // and ends as 0x801. Other hints the caller set are kept, unlike in dialogFrame.
    flags &= ~Qt::WindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    w->setWindowFlags(flags | Qt::Window | Qt::FramelessWindowHint);
    draw->setTitleRect(QRect());
    draw->setAlignment(Qt::AlignCenter);
    setAllGroups(w, QPalette::WindowText, kText);
    draw->setMoveTopHeight(22);
    draw->setStretchPolicy(QBaseDrawWidget::NoStretch);
    InitFont(window, 12);
    draw->setGridViewInfo(rectSize(80, 80), rectSize(80, 80), rectSize(80, 80), rectSize(80, 80));
}

// Needs a QZVWidget, not just any drawing widget, and leaves font, palette, flags and size alone.
void QInitCtrlStyle::InitCommonWgt(void* widget)
{
    QZVWidget* w = as<QZVWidget>(widget);
    if (!w)
        return;
    w->setStretchPolicy(QBaseDrawWidget::NoStretch);
    w->setBackgrounColor(kDeep);
}

// ---- font, palette, labels ----

void QInitCtrlStyle::InitFont(void* control, int pixelSize)
{
    if (!control)
        return;
    // Runs before the family is chosen, on each call with a control, so no look depends on another
    // one having been applied first.
    zvLoadSkinFonts();
    QWidget* w = widgetOf(control);
    // Starts from the control's own font, so weight, slant and underline survive; only family and
    // size change. A pixel size replaces any point size.
    QFont f = w->font();
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelSize);
    w->setFont(f);
}

void QInitCtrlStyle::InitPalette(void* control, QPalette::ColorRole role, QColor color)
{
    if (!control)
        return;
    QWidget* w = widgetOf(control);
    QPalette pal = w->palette();
    pal.setBrush(QPalette::All, role, QBrush(color));
    // Greys disabled WindowText whatever role was asked for. With role WindowText this must follow
    // the line above, which fills Disabled too; with role Text the disabled text stays in the
    // given colour, so callers that want it grey set it themselves.
    pal.setBrush(QPalette::Disabled, QPalette::WindowText, QBrush(kGrey));
    w->setPalette(pal);
}

// With adjust set, width and height are ignored. Otherwise both must be positive, or the label
// keeps its size.
void QInitCtrlStyle::InitLabel(void* label, int width, int height, int pixelSize, QString text, bool adjust)
{
    QLabel* l = as<QLabel>(label);
    if (!l)
        return;
    InitFont(label, pixelSize);
    InitPalette(label, QPalette::WindowText, kText);
    // Font and text both come before adjustSize, which measures them; setting either later would
    // leave the label at a stale size.
    l->setText(text);
    if (adjust)
        l->adjustSize();
    else if (width > 0 && height > 0)
        l->resize(width, height);
}

void QInitCtrlStyle::InitLabelCallback(void* label)
{
    QLabel* l = as<QLabel>(label);
    if (!l)
        return;
    InitFont(label, 12);
    InitPalette(label, QPalette::WindowText, kText);
    l->setText(QString());
}

// ---- combo boxes ----

void QInitCtrlStyle::InitZVCombox(void* box)
{
    ComboLook look;
    imageCombo(box, 0, 0, look);
}

void QInitCtrlStyle::InitZVCombox1(void* box, int width, int height)
{
    ComboLook look;
    look.face = "/image/common/cmb_common.png";
    look.button = true;
    look.buttonRight = 18;
    look.textMargins = QMargins(8, 0, 17, 1);
    look.resize = true;
    look.rowTextMargins = true;
    look.frameOff = true;
    imageCombo(box, width, height, look);
}

void QInitCtrlStyle::InitZVCombox2(void* box, int width, int height)
{
    ComboLook look;
    look.face = "/image/common/cmb_common.png";
    look.alignVCenter = true;
    look.resize = true;
    look.maxVisible = 20;
    imageCombo(box, width, height, look);
}

void QInitCtrlStyle::InitZVCombox3(void* box, int width, int height)
{
    ComboLook look;
    look.face = "/image/common/cmb_common.png";
    look.button = true;
    look.buttonRight = 13;
    look.textMargins = QMargins(2, 0, 17, 1);
    look.resize = true;
    look.maxVisible = 20;
    imageCombo(box, width, height, look);
}

void QInitCtrlStyle::InitZVComboxMain(void* box, int width, int height)
{
    ComboLook look;
    look.face = "/image/cmb_main.png";
    look.button = true;
    look.buttonRight = 18;
    look.textMargins = QMargins(8, 0, 18, 1);
    look.resize = true;
    look.rowTextMargins = true;
    imageCombo(box, width, height, look);
}

void QInitCtrlStyle::InitZVCombox4(void* box, int width, int height)
{
    ComboLook look;
    look.face = "/image/common/cmb_common1.png";
    look.button = true;
    look.buttonRight = 18;
    look.textMargins = QMargins(8, 0, 17, 1);
    look.resize = true;
    look.rowTextMargins = true;
    // Zero skips setItemHeight, which sets this look apart from the other image combos with their
    // 20 pixel rows.
    look.rowHeight = 0;
    look.frameOff = true;
    imageCombo(box, width, height, look);
}

void QInitCtrlStyle::InitCheckboxCombox(void* box)
{
    ComboLook look;
    look.rowHeight = 25;
    look.popupWidth = 86;
    imageCombo(box, 0, 0, look);
}

// Casts to QZVComboBox through imageCombo, while the other looks with SD in their names need a
// QZVSDComboBox.
void QInitCtrlStyle::InitScreenSDCombox(void* box)
{
    ComboLook look;
    look.popupWidth = 86;
    imageCombo(box, 0, 0, look);
}

void QInitCtrlStyle::InitZVSDCombox(void* box, int width, int height)
{
    SDComboLook look;
    // This bar is filled with kRow, the same colour as the popup rows, so its track blends into
    // the list. The looks that pass InitZvScrollBar get the darker kDeep track.
    look.popupBar = InitZvScrollBar2;
    sdCombo(box, width, height, look);
}

void QInitCtrlStyle::InitZVSDCombox1(void* box, int width, int height)
{
    SDComboLook look;
    look.face = "/image/common/cmb_common1.png";
    look.popupBar = InitZvScrollBar;
    sdCombo(box, width, height, look);
}

void QInitCtrlStyle::InitZVSDCombox2(void* box, int width, int height)
{
    SDComboLook look;
    look.rightButton = true;
    look.rowAlign = false;
    look.popupBar = InitZvScrollBar;
    sdCombo(box, width, height, look);
}

void QInitCtrlStyle::InitEditSDCombox(void* box, int width, int height)
{
    SDComboLook look;
    look.face = "/image/common/cmb_common1.png";
    look.clickFocus = true;
    look.popupBar = InitZvScrollBar2;
    sdCombo(box, width, height, look);
}

void QInitCtrlStyle::InitZVSDComboxCallback(void* box)
{
    // The zero width does not disturb the button, which this look places from the right margin.
    // The box is still resized to 0 by 24, within its minimum size, so its real width has to come
    // from a layout or a later resize.
    InitZVSDCombox2(box, 0, 24);
}

// ---- scroll bars, menus, sliders ----

void QInitCtrlStyle::InitZvScrollBar(void* bar) { scrollBar(bar, kDeep); }
void QInitCtrlStyle::InitZvScrollBar1(void* bar) { scrollBar(bar, QColor(0, 0, 0)); }
void QInitCtrlStyle::InitZvScrollBar2(void* bar) { scrollBar(bar, kRow); }

// Follows the colour scheme of the combo popups: kRow behind the rows, kDeep for the selected one,
// grey for disabled text. Font and size stay as they are.
void QInitCtrlStyle::InitZvMenu(void* menu)
{
    QZVMenu* m = as<QZVMenu>(menu);
    if (!m)
        return;
    m->setFrameWidth(0);
    m->setFrameColor(kGrey);
    m->setAreaColor(kRow);
    m->setItemColor(kRow);
    m->setItemTextColor(kText);
    m->setItemSelectColor(kDeep);
    m->setItemTextEabledColor(kGrey);
    m->setItemEabledColor(kRow);
    m->setSeparatorColor(kGrey);
}

void QInitCtrlStyle::InitZVSlider(void* slider)
{
    QZVBaseSlider* s = as<QZVBaseSlider>(slider);
    if (!s)
        return;
    s->setProgressPolicy(QZVBaseProgress::Horizontal);
    s->setBottomImage(res("/image/common/slider_bottom.png"));
    s->setTopImage(res("/image/common/slider_top.png"));
    s->setBtnImage(res("/image/common/slider_btn.png"));
    s->setOffset(4, 4);
    s->setFormat(QString(""));
}

// ---- buttons ----

void QInitCtrlStyle::InitZVButton(void* button)
{
    imageButton(button, "/image/common/btn_common.png", kText, kButtonDisabled, 0, 0, false);
}

void QInitCtrlStyle::InitZVButton(void* button, int width, int height)
{
    imageButton(button, "/image/common/btn_common.png", kText, kButtonDisabled, width, height, true);
}

void QInitCtrlStyle::InitZVButton1(void* button, int width, int height)
{
    imageButton(button, "/image/common/btn_common1.png", kText, kButtonDisabled, width, height, true);
}

void QInitCtrlStyle::InitOKBtn(void* button)
{
    imageButton(button, "/image/common/btn_common_color.png", kDeep, kButtonDisabled, 0, 0, false);
}

void QInitCtrlStyle::InitOKBtn(void* button, int width, int height)
{
    imageButton(button, "/image/common/btn_common_color.png", kDeep, kButtonDisabled, width, height, true);
}

void QInitCtrlStyle::InitResetBtn(void* button, int width, int height)
{
    imageButton(button, "/image/common/btn_reset.png", kResetText, kButtonDisabled, width, height, true);
}

void QInitCtrlStyle::InitResetAllBtn(void* button, int width, int height)
{
    imageButton(button, "/image/common/btn_reset_all.png", kText, kButtonDisabled, width, height, true);
}

void QInitCtrlStyle::InitTabBtn(void* button)
{
    QZVBaseButton* b = as<QZVBaseButton>(button);
    if (!b)
        return;
    b->setButtonImage(res("/image/history_dlg/btn_tab.png"), true);
    b->setTextColor(kText, kText, kText, kButtonDisabled);
    // Checkable makes a click toggle the button. No button group is set up here, so keeping just
    // one tab checked is up to the owner.
    b->setCheckable(true);
    InitFont(button, 12);
}

void QInitCtrlStyle::InitScrollTabBtn(void* button)
{
    QZVBaseButton* b = as<QZVBaseButton>(button);
    if (!b)
        return;
    b->setButtonImage(res("/image/SettingDlg/btn_scrolltab.png"), true);
    b->setTextColor(kText, kText, kText, kGrey);
    b->setCheckable(true);
    b->setTextRect(QRect(20, 0, 0, 0));
    b->resize(164, 40);
    InitFont(button, 12);
    b->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The text and icon rectangles are computed from the arguments, not from the button's actual size,
// so pass the real size; a width of 0 skips the resize but still gives rectangles with negative
// values. Apply the look again after changing the size.
void QInitCtrlStyle::InitZVButtonLikeComboBox(void* button, int width, int height)
{
    QZVBaseButton* b = as<QZVBaseButton>(button);
    if (!b)
        return;
    b->setButtonImage(res("/image/cmb_main.png"), true);
    b->setTextColor(kText, kText, kText, kGrey);
    if (width > 0)
        b->resize(width, height);
    b->setAlignment(Qt::AlignVCenter);
    b->setTextRect(QRect(8, 0, width - 22, 0));
    InitFont(button, 12);
    b->setBtnIcon(res("/image/common/btn_arrow.png"));
    b->setIconBtnMode(true);
    // For a button of 200 by 24 the arrow sits at x 182 and y 9, since (24 - 5) / 2 drops the
    // fraction. Being 10 wide, it ends 8 short of the right edge.
    b->setIconRect(QRect(width - 18, (height - 5) / 2, 10, 6));
    b->setCheckable(true);
}

// ---- check boxes and radio buttons ----

void QInitCtrlStyle::InitCheckBox(void* box)
{
    checkBox(box, "/image/common/btn_check_on.png", "/image/common/btn_check_off.png", false);
}

void QInitCtrlStyle::InitCheckBox1(void* box)
{
    // checkBox does not report whether its cast succeeded, so the test is repeated here; without
    // it the resize below would act on a null pointer or on a control of another class.
    if (!as<QZVCheckBox>(box))
        return;
    checkBox(box, "/image/common/btn_check_on_1.png", "/image/common/btn_check_off_1.png", true);
    // Sized to one state of the two-state off image at its logical size.
    const QImage off(res("/image/common/btn_check_off_1.png"));
    // An off image of 80 by 40 gives a box of 20 by 20: the width is halved for the two states
    // and, like the height, once more for the logical size. If the image cannot be loaded, its
    // size is 0 by 0 and so is the one requested here.
    widgetOf(box)->resize(off.width() / 4, off.height() / 2);
}

void QInitCtrlStyle::InitCheckBoxHasDisabledState(void* box)
{
    checkBox(box, "/image/common/btn_check_on_2.png", "/image/common/btn_check_off_2.png", true);
}

void QInitCtrlStyle::InitAskCheckBox(void* box)
{
    checkBox(box, "/image/common/btn_check_on.png", "/image/common/btn_check_off.png", false);
}

void QInitCtrlStyle::InitRadio(void* button)
{
    QZVRadioButton* r = as<QZVRadioButton>(button);
    if (!r)
        return;
    r->setCheckImage(res("/image/common/Edit_selections_yes.png"), res("/image/common/Edit_selections_no.png"),
                     false, true);
    InitFont(button, 12);
    QPalette pal = r->palette();
    pal.setBrush(QPalette::All, QPalette::WindowText, kText);
    pal.setBrush(QPalette::Disabled, QPalette::WindowText, kGrey);
    r->setPalette(pal);
}

// Like InitRadio but for a button without a caption, and with a different last argument to
// setCheckImage.
void QInitCtrlStyle::InitRadio1(void* button)
{
    QZVRadioButton* r = as<QZVRadioButton>(button);
    if (!r)
        return;
    r->setCheckImage(res("/image/common/Edit_selections_yes.png"), res("/image/common/Edit_selections_no.png"),
                     false, false);
    InitFont(button, 12);
    QPalette pal = r->palette();
    pal.setBrush(QPalette::All, QPalette::WindowText, kText);
    pal.setBrush(QPalette::Active, QPalette::WindowText, kText);
    pal.setBrush(QPalette::Disabled, QPalette::WindowText, kGrey);
    r->setPalette(pal);
    r->setText(QString());
    // Must follow the clearing of the text, so that the size is measured for a button without a
    // caption.
    r->adjustSize();
}

// ---- edits ----

void QInitCtrlStyle::InitLineEdit(void* edit)
{
    InitLineEdit(edit, 0, 0);
}

void QInitCtrlStyle::InitLineEdit(void* edit, int width, int height)
{
    lineEdit(edit, "/image/common/edit.png", width, height, 4);
}

void QInitCtrlStyle::InitLineEdit1(void* edit, int width, int height)
{
    lineEdit(edit, "/image/common/edit1.png", width, height, 4);
}

void QInitCtrlStyle::InitLineEditMain(void* edit, int width, int height)
{
    lineEdit(edit, "/image/edit_main.png", width, height, 8);
}

void QInitCtrlStyle::InitHotkeyLineEdit(void* edit, int width, int height)
{
    QZVLineEdit* e = as<QZVLineEdit>(edit);
    if (!e)
        return;
    InitLineEdit(edit, width, height);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setReadOnly(true);
    // Qt's line edit switches to the arrow cursor when it is made read-only, so the I-beam has to
    // be set after setReadOnly.
    e->setCursor(Qt::IBeamCursor);
    e->setAlignment(Qt::AlignCenter);
}

void QInitCtrlStyle::InitSearchEdit(void* edit, int width, int height)
{
    QZVLineEdit* e = as<QZVLineEdit>(edit);
    if (!e)
        return;
    e->setBackgroundImage(res("/image/common/search.png"));
    e->setRectIcon(res("/image/common/search_ico.png"));
    e->setIconRect(QRect(10, -1, 0, 0));
    // The text starts at 30 to stay clear of the icon, which begins at 10. Moving or enlarging the
    // icon means changing this margin too.
    e->setTextMargins(30, 0, 0, 0);
    InitFont(edit, 11);
    InitPalette(edit, QPalette::Text, kText);
    if (width > 0)
        e->resize(width, height);
    e->setFocusPolicy(Qt::ClickFocus);
}

// Takes a QZVLineEdit, although the name speaks of a text edit. The size is left to the caller;
// being read-only, the field still lets the user select and copy the path.
void QInitCtrlStyle::InitOutputPathTextEdit(void* edit)
{
    QZVLineEdit* e = as<QZVLineEdit>(edit);
    if (!e)
        return;
    e->setBackgroundImage(res("/image/SettingDlg/text_edit_path.png"));
    e->setAlignment(Qt::AlignVCenter);
    e->setReadOnly(true);
    InitFont(edit, 11);
    InitPalette(edit, QPalette::Text, kText);
    e->setTextMargins(4, 0, 0, 0);
    e->setFocusPolicy(Qt::ClickFocus);
}

void QInitCtrlStyle::InitTextEdit(void* edit)
{
    QZVTextEdit* e = as<QZVTextEdit>(edit);
    if (!e)
        return;
    e->setBackgroundImage(res("/image/common/edit.png"));
    // The outer control carries the background and margins, the inner edit holds the text. Font
    // and text colour therefore go to the inner one, which may be null.
    if (QZVBaseTextEdit* inner = e->baseTextEdit()) {
        // Hides the bar only; longer text still scrolls with the cursor or the wheel.
        inner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        InitFont(inner, 11);
        InitPalette(inner, QPalette::Text, kText);
        inner->setFocusPolicy(Qt::ClickFocus);
    }
    e->setEditMargins(3, 0, 0, 0);
    e->setFocusPolicy(Qt::ClickFocus);
}

// ---- time edits ----

void QInitCtrlStyle::InitTimeEdit(void* edit, int width, int height)
{
    timeEdit(edit, width, height, TimeLook());
}

void QInitCtrlStyle::InitTimeEdit1(void* edit, int width, int height)
{
    TimeLook look;
    look.bg = "/image/common/edit2.png";
    look.buttons = QMargins(-1, 6, 6, 6);
    look.textLeft = 3;
    look.font = 12;
    timeEdit(edit, width, height, look);
}

void QInitCtrlStyle::InitTimeEdit2(void* edit, int width, int height)
{
    TimeLook look;
    look.up = "/image/common/spinbox_arrow_up_1.png";
    look.down = "/image/common/spinbox_arrow_down_1.png";
    timeEdit(edit, width, height, look);
}

void QInitCtrlStyle::InitDateTimeEdit(void* edit, int width, int height)
{
    TimeLook look;
    // Case matters in Qt date formats: MM is the month and mm the minutes.
    look.format = "yyyy/MM/dd hh:mm:ss";
    look.alwaysResize = false;
    timeEdit(edit, width, height, look);
}

void QInitCtrlStyle::InitDateTimeEdit1(void* edit, int width, int height)
{
    TimeLook look;
    look.up = "/image/common/spinbox_arrow_up_1.png";
    look.down = "/image/common/spinbox_arrow_down_1.png";
    look.format = "yyyy/MM/dd hh:mm:ss";
    look.alwaysResize = false;
    timeEdit(edit, width, height, look);
}

// ---- spin boxes ----

void QInitCtrlStyle::InitZVSpinBox(void* box, int width, int height, QString suffix)
{
    QZVSpinBox* b = as<QZVSpinBox>(box);
    if (!b)
        return;
    spinText(b);
    b->setSuffix(suffix);
    spinBox(b, "/image/common/edit1.png", "/image/common/spinbox_arrow_up.png",
            "/image/common/spinbox_arrow_down.png", width, height);
}

void QInitCtrlStyle::InitZVSpinBox1(void* box, int width, int height, QString suffix)
{
    QZVSpinBox* b = as<QZVSpinBox>(box);
    if (!b)
        return;
    spinText(b);
    b->setSuffix(suffix);
    spinBox(b, "/image/common/edit.png", "/image/common/spinbox_arrow_up_1.png",
            "/image/common/spinbox_arrow_down_1.png", width, height);
}

void QInitCtrlStyle::InitZVDBSpinBox(void* box, int width, int height)
{
    QZVDoubleSpinBox* b = as<QZVDoubleSpinBox>(box);
    if (!b)
        return;
    spinText(b);
    spinBox(b, "/image/common/edit1.png", "/image/common/spinbox_arrow_up.png",
            "/image/common/spinbox_arrow_down.png", width, height);
}

// ---- colour picker ----

void QInitCtrlStyle::InitColorPickerTool(void* tool)
{
    QZVColorPickerTool* t = as<QZVColorPickerTool>(tool);
    if (!t)
        return;
    t->setAutoCursorTrack(false);
    t->setTextAlignment(Qt::AlignCenter);
    t->setDrawColorBlock(false);
    t->setDrawPointOffset(18, 18);
    t->setDrawWidth(164);
    t->setMagnifierHeight(120);
    t->setDrawTextHeight(40);
    t->setDrawTextFrame(true);
    t->setFrameWidth(1, 1);
    t->setScale(4);
    // Only the size of the tool's font changes; InitFont is not used, so the family stays as it
    // was.
    QFont f = t->font();
    f.setPixelSize(14);
    t->setFont(f);
    QPalette pal = t->palette();
    // An alpha of 200 out of 255 lets the screen show through the panel a little. Only the groups
    // named here change, so the Inactive colours stay as they were.
    pal.setColor(QPalette::Active, QPalette::Window, QColor(0, 0, 0, 200));
    pal.setColor(QPalette::Active, QPalette::Highlight, kText);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, kText);
    pal.setColor(QPalette::Active, QPalette::Text, kText);
    pal.setColor(QPalette::Active, QPalette::Link, QColor(0x23, 0xED, 0xD3));
    t->setPalette(pal);
}
