/*
 * Applies the QInitCtrlStyle looks to fresh controls and reads back size, font, palette and
 * settings peculiar to the control type. TableOfLooks runs its looks from SkinCase rows, each with
 * a factory, a look and the expected result, while scroll bars, menus and dialog backgrounds have
 * tests of their own. Further tests cover the image files, null or foreign controls, the
 * QZVInitStyleManager registry and a golden image of a standard dialog. The registry and the
 * resource prefix are shared between tests, so a test that changes one has to put it back before
 * it ends.
 */
#include "QBaseDrawWidget.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVColorPickerTool.h"
#include "QZVComboBox.h"
#include "QZVInitStyleManager.h"
#include "QZVLineEdit.h"
#include "QZVMenu.h"
#include "QZVRadioButton.h"
#include "QZVSDComboBox.h"
#include "QZVScrollBar.h"
#include "QZVSpinBox.h"
#include "QZVStandardDialog.h"
#include "QZVTimeEdit.h"
#include "ZvSkinFonts.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QAbstractItemView>
#include <QLabel>
#include <QPainter>

#include <functional>

namespace {

// Text colour expected in the active palette group.
const QColor kWhite(0xFF, 0xFF, 0xFF);
// Text colour expected in the disabled palette group; the scroll bar handle and the menu's frame
// and separator use the same grey.
const QColor kGrey(0x66, 0x66, 0x66);
// Differs from the default QSize(), which is (-1, -1). Both are invalid, so the table can tell
// "must stay 77 x 33" from "do not look at the size".
const QSize kAnySize(-2, -2); // size not checked

// Fixture without state per test; it exists for the suite-wide set-up.
class CtrlSkins : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the first test of the suite, so the fonts are in place
    // before a look asks for Tahoma.
    static void SetUpTestSuite() { zvLoadSkinFonts(); }
};

// Nothing is put between the resource folder and the path, so the argument has to begin with a
// slash.
QString res(const QString& path)
{
    return QZVProjectPath::getResourcePath(QString()) + path;
}

// One skin applied to a fresh control that started 77 x 33 with text "x".
struct SkinCase
{
    // Goes into SCOPED_TRACE, so a failed check inside the shared loop names its row.
    const char* name;
    // Makes a control without a parent; the loop takes ownership of it through a unique_ptr.
    std::function<QWidget*()> make;
    // Takes void* like the looks themselves, so the compiler cannot notice a row that pairs a look
    // with the wrong control type.
    std::function<void(void*)> apply;
    QSize size;               // invalid: left at 77 x 33
    // With 0 the loop still demands that the font family is the one the control started with.
    int pixelSize;            // 0: font not checked
    QPalette::ColorRole role; // text colour role checked in the active group
    // An invalid colour skips the palette check, and role is then never looked up.
    QColor color;
    // May be nullptr. The lambdas here cast the widget with static_cast, so the type they name
    // must be the one given to make in the same row; a mismatch is undefined behaviour, not a
    // failed check.
    std::function<void(QWidget*)> extra;
};

// Turns a control type into a factory that fits SkinCase. T needs a default constructor and has to
// derive from QWidget, because the new T* is returned as a QWidget*.
template <class T>
std::function<QWidget*()> make()
{
    return [] { return new T; };
}

// Only for rows whose control is itself a QLineEdit, since the cast is unchecked. Date and time
// editors keep their line edit as a child and go through innerMargins.
QMargins editMargins(QWidget* w)
{
    return static_cast<QLineEdit*>(w)->textMargins();
}

// Finds the first QLineEdit below the control. If there is none, the result is -9 on all sides,
// which matches no expected margin, so the row fails without dereferencing null.
QMargins innerMargins(QWidget* w)
{
    QLineEdit* e = w->findChild<QLineEdit*>();
    return e ? e->textMargins() : QMargins(-9, -9, -9, -9);
}

// Reads the groove colour of the scroll bar in the combo box's popup list. If that bar is not a
// QZVScrollBar, qobject_cast gives null and the result is an invalid colour, which equals none of
// the expected greys.
QColor popupBarColor(QWidget* w)
{
    auto* bar = qobject_cast<QZVScrollBar*>(static_cast<QComboBox*>(w)->view()->verticalScrollBar());
    return bar ? bar->styleAttribute().grooveColor : QColor();
}

} // namespace

// The background tests below expect dialogs at exactly half the image size, so they depend on the
// even widths and heights checked here.
TEST_F(CtrlSkins, EverySkinImagePresentAtDoubleResolution)
{
    // Four-state strips are four even-width states; two-state images two.
    const struct { const char* path; int states; } images[] = {
        {"/image/common/btn_common.png", 4}, {"/image/common/btn_common1.png", 4},
        {"/image/common/btn_common_color.png", 4}, {"/image/common/btn_reset.png", 4},
        {"/image/common/btn_reset_all.png", 4}, {"/image/history_dlg/btn_tab.png", 4},
        {"/image/SettingDlg/btn_scrolltab.png", 4}, {"/image/cmb_main.png", 4},
        {"/image/common/cmb_common.png", 4}, {"/image/common/cmb_common1.png", 4},
        {"/image/common/btn_arrow.png", 4}, {"/image/common/spinbox_arrow_up.png", 4},
        {"/image/common/spinbox_arrow_down.png", 4}, {"/image/common/spinbox_arrow_up_1.png", 4},
        {"/image/common/spinbox_arrow_down_1.png", 4}, {"/image/common/slider_btn.png", 4},
        {"/image/common/btn_check_on_1.png", 2}, {"/image/common/btn_check_off_1.png", 2},
        {"/image/common/btn_check_on_2.png", 2}, {"/image/common/btn_check_off_2.png", 2},
        {"/image/common/Edit_selections_yes.png", 2}, {"/image/common/Edit_selections_no.png", 2},
        {"/image/common/btn_check_on.png", 1}, {"/image/common/btn_check_off.png", 1},
        {"/image/common/edit.png", 1}, {"/image/common/edit1.png", 1}, {"/image/common/edit2.png", 1},
        {"/image/edit_main.png", 1}, {"/image/common/search.png", 1}, {"/image/common/search_ico.png", 1},
        {"/image/SettingDlg/text_edit_path.png", 1}, {"/image/common/slider_bottom.png", 1},
        {"/image/common/slider_top.png", 1}, {"/image/history_dlg/bg_history.png", 1},
        {"/image/common/bg_1.png", 1}, {"/image/common/bg_2.png", 1}, {"/image/common/bg_3.png", 1},
        {"/image/common/bg_4.png", 1}, {"/image/common/bg_5.png", 1}, {"/image/common/bg_7.png", 1},
    };
    for (const auto& i : images) {
        const QImage img(res(i.path));
        // Has to stop the test: a null image is 0 x 0, and 0 would pass both remainder checks
        // below.
        ASSERT_FALSE(img.isNull()) << i.path;
        // A four-state strip must be a multiple of 8 px wide. At 640 px it holds four states of
        // 160 px, each 80 px wide on screen, whereas 642 leaves a remainder of 2 and fails.
        EXPECT_EQ(0, img.width() % (2 * i.states)) << i.path;
        EXPECT_EQ(0, img.height() % 2) << i.path;
    }
    // Dialog backgrounds hold the 50 px corner cells of the dialog frame twice over.
    EXPECT_GE(QImage(res("/image/common/bg_1.png")).width(), 200);
    EXPECT_GE(QImage(res("/image/history_dlg/bg_history.png")).width(), 320);
}

// Runs each row through the same steps: make the control, give it a known size, apply the look,
// compare, then apply the look once more.
TEST_F(CtrlSkins, TableOfLooks)
{
    // Several rows pass a width or height of 0, and the outcome depends on the look. InitZVButton
    // and InitResetBtn fall back to 80 x 28 and drop the given height, InitLineEdit1 and
    // InitTimeEdit use the 0 as a real width, and InitSearchEdit and InitDateTimeEdit leave the
    // control at 77 x 33. QSize(0, 0) counts as valid in Qt, so it is compared like other sizes.
    const SkinCase cases[] = {
        {"InitZVButton", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitZVButton(p); }, QSize(80, 28),
         12, QPalette::ButtonText, QColor(), nullptr},
        {"InitZVButton sized", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitZVButton(p, 100, 30); },
         QSize(100, 30), 12, QPalette::ButtonText, QColor(), nullptr},
        {"InitZVButton width 0", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitZVButton(p, 0, 30); },
         QSize(80, 28), 12, QPalette::ButtonText, QColor(), nullptr},
        {"InitOKBtn", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitOKBtn(p, 90, 32); }, QSize(90, 32),
         12, QPalette::ButtonText, QColor(), nullptr},
        {"InitScrollTabBtn", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitScrollTabBtn(p); },
         QSize(164, 40), 12, QPalette::ButtonText, QColor(),
         [](QWidget* w) {
             auto* b = static_cast<QZVBaseButton*>(w);
             EXPECT_TRUE(b->isCheckable());
             // Only the left edge is compared, which is where the left-aligned text begins.
             EXPECT_EQ(20, b->textRect().left());
             EXPECT_EQ(Qt::AlignLeft | Qt::AlignVCenter, b->alignment());
         }},
        {"InitZVButtonLikeComboBox", make<QZVBaseButton>(),
         [](void* p) { QInitCtrlStyle::InitZVButtonLikeComboBox(p, 100, 30); }, QSize(100, 30), 12,
         QPalette::ButtonText, QColor(),
         [](QWidget* w) {
             auto* b = static_cast<QZVBaseButton*>(w);
             // Follows from the 100 x 30 button and a 10 x 6 icon: 100 - 82 - 10 leaves 8 px to
             // the right of it, and (30 - 6) / 2 puts its top at 12.
             EXPECT_EQ(QRect(82, 12, 10, 6), b->iconRect());
             EXPECT_EQ(8, b->textRect().left());
             EXPECT_EQ(78, b->textRect().width());
             EXPECT_TRUE(b->isCheckable());
             EXPECT_TRUE(b->isIconbtnMode());
         }},
        {"InitZVButton1", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitZVButton1(p, 81, 24); },
         QSize(81, 24), 12, QPalette::ButtonText, QColor(), nullptr},
        {"InitOKBtn registered form", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitOKBtn(p); },
         QSize(80, 28), 12, QPalette::ButtonText, QColor(), nullptr},
        {"InitResetBtn", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitResetBtn(p, 0, 24); },
         QSize(80, 28), 12, QPalette::ButtonText, QColor(), nullptr},
        {"InitResetAllBtn", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitResetAllBtn(p, 120, 30); },
         QSize(120, 30), 12, QPalette::ButtonText, QColor(), nullptr},
        {"InitTabBtn", make<QZVBaseButton>(), [](void* p) { QInitCtrlStyle::InitTabBtn(p); }, QSize(100, 30), 12,
         QPalette::ButtonText, QColor(),
         [](QWidget* w) { EXPECT_TRUE(static_cast<QZVBaseButton*>(w)->isCheckable()); }},
        {"InitLabel", make<QLabel>(), [](void* p) { QInitCtrlStyle::InitLabel(p, 120, 20, 14, "Hello", false); },
         QSize(120, 20), 14, QPalette::WindowText, kWhite,
         [](QWidget* w) {
             // The look sets the text as well, so text given to a label before the call is
             // replaced.
             EXPECT_EQ("Hello", static_cast<QLabel*>(w)->text());
             EXPECT_EQ(kGrey, w->palette().color(QPalette::Disabled, QPalette::WindowText));
         }},
        {"InitLabel no height", make<QLabel>(), [](void* p) { QInitCtrlStyle::InitLabel(p, 120, 0, 12, "a", false); },
         QSize(), 12, QPalette::WindowText, kWhite, nullptr},
        {"InitLabelCallback", make<QLabel>(), [](void* p) { QInitCtrlStyle::InitLabelCallback(p); }, QSize(), 12,
         QPalette::WindowText, kWhite,
         [](QWidget* w) { EXPECT_TRUE(static_cast<QLabel*>(w)->text().isEmpty()); }},
        {"InitCheckBox", make<QZVCheckBox>(), [](void* p) { QInitCtrlStyle::InitCheckBox(p); }, QSize(), 12,
         QPalette::WindowText, kWhite,
         [](QWidget* w) { EXPECT_EQ(kGrey, w->palette().color(QPalette::Disabled, QPalette::WindowText)); }},
        {"InitCheckBoxHasDisabledState", make<QZVCheckBox>(),
         [](void* p) { QInitCtrlStyle::InitCheckBoxHasDisabledState(p); }, QSize(), 12, QPalette::WindowText, kWhite,
         nullptr},
        {"InitAskCheckBox", make<QZVCheckBox>(), [](void* p) { QInitCtrlStyle::InitAskCheckBox(p); }, QSize(), 12,
         QPalette::WindowText, kWhite, nullptr},
        {"InitRadio", make<QZVRadioButton>(), [](void* p) { QInitCtrlStyle::InitRadio(p); }, QSize(), 12,
         QPalette::WindowText, kWhite,
         [](QWidget* w) { EXPECT_EQ(kGrey, w->palette().color(QPalette::Disabled, QPalette::WindowText)); }},
        {"InitLabel adjust", make<QLabel>(),
         [](void* p) { QInitCtrlStyle::InitLabel(p, 500, 500, 12, "Adjusted", true); }, kAnySize, 12,
         QPalette::WindowText, kWhite, [](QWidget* w) { EXPECT_EQ(w->sizeHint(), w->size()); }},
        {"InitCheckBox1", make<QZVCheckBox>(), [](void* p) { QInitCtrlStyle::InitCheckBox1(p); }, QSize(16, 16), 12,
         QPalette::WindowText, kWhite, nullptr},
        {"InitRadio1", make<QZVRadioButton>(), [](void* p) { QInitCtrlStyle::InitRadio1(p); }, kAnySize, 12,
         QPalette::WindowText, kWhite,
         [](QWidget* w) { EXPECT_TRUE(static_cast<QZVRadioButton*>(w)->text().isEmpty()); }},
        {"InitLineEdit registered form", make<QZVLineEdit>(), [](void* p) { QInitCtrlStyle::InitLineEdit(p); },
         QSize(0, 0), 11, QPalette::Text, kWhite,
         [](QWidget* w) {
             EXPECT_EQ(QMargins(4, 0, 0, 0), editMargins(w));
             EXPECT_EQ(kGrey, w->palette().color(QPalette::Disabled, QPalette::Text));
             // ClickFocus takes focus from the mouse but keeps the field out of the Tab order.
             EXPECT_EQ(Qt::ClickFocus, w->focusPolicy());
         }},
        {"InitLineEdit sized", make<QZVLineEdit>(), [](void* p) { QInitCtrlStyle::InitLineEdit(p, 120, 24); },
         QSize(120, 24), 11, QPalette::Text, kWhite, nullptr},
        {"InitLineEdit1", make<QZVLineEdit>(), [](void* p) { QInitCtrlStyle::InitLineEdit1(p, 0, 0); }, QSize(0, 0),
         11, QPalette::Text, kWhite, [](QWidget* w) { EXPECT_EQ(QMargins(4, 0, 0, 0), editMargins(w)); }},
        {"InitTextEdit", make<QZVTextEdit>(), [](void* p) { QInitCtrlStyle::InitTextEdit(p); }, QSize(), 0,
         QPalette::NoRole, QColor(),
         [](QWidget* w) {
             // The look lands on the nested editor, so font and colour are read from there. The
             // row itself has pixelSize 0 and no colour, which makes the loop check that the outer
             // control keeps its font family.
             QZVBaseTextEdit* inner = static_cast<QZVTextEdit*>(w)->baseTextEdit();
             // An ASSERT inside a lambda leaves only that lambda. It protects the dereferences
             // below, and the loop then goes on with this row and the next ones.
             ASSERT_TRUE(inner);
             EXPECT_EQ(11, inner->font().pixelSize());
             EXPECT_EQ("Tahoma", inner->font().family());
             EXPECT_EQ(kWhite, inner->palette().color(QPalette::Text));
             EXPECT_EQ(Qt::ScrollBarAlwaysOff, inner->verticalScrollBarPolicy());
             // Read from the outer control again, unlike the checks above.
             EXPECT_EQ(Qt::ClickFocus, w->focusPolicy());
         }},
        {"InitLineEditMain", make<QZVLineEdit>(), [](void* p) { QInitCtrlStyle::InitLineEditMain(p, 200, 32); },
         QSize(200, 32), 11, QPalette::Text, kWhite,
         [](QWidget* w) { EXPECT_EQ(QMargins(8, 0, 0, 0), editMargins(w)); }},
        {"InitHotkeyLineEdit", make<QZVLineEdit>(), [](void* p) { QInitCtrlStyle::InitHotkeyLineEdit(p, 150, 24); },
         QSize(150, 24), 11, QPalette::Text, kWhite,
         [](QWidget* w) {
             auto* e = static_cast<QZVLineEdit*>(w);
             EXPECT_TRUE(e->isReadOnly());
             EXPECT_EQ(Qt::NoContextMenu, e->contextMenuPolicy());
             // The qualified call reads the alignment QLineEdit itself uses for its text; a plain
             // alignment() would be looked up in QZVLineEdit first.
             EXPECT_EQ(Qt::Alignment(Qt::AlignCenter), e->QLineEdit::alignment());
         }},
        {"InitSearchEdit width 0", make<QZVLineEdit>(), [](void* p) { QInitCtrlStyle::InitSearchEdit(p, 0, 24); },
         QSize(), 11, QPalette::Text, kWhite,
         [](QWidget* w) { EXPECT_EQ(QMargins(30, 0, 0, 0), editMargins(w)); }},
        {"InitOutputPathTextEdit", make<QZVLineEdit>(), [](void* p) { QInitCtrlStyle::InitOutputPathTextEdit(p); },
         QSize(), 11, QPalette::Text, kWhite,
         [](QWidget* w) {
             EXPECT_TRUE(static_cast<QZVLineEdit*>(w)->isReadOnly());
             EXPECT_EQ(QMargins(4, 0, 0, 0), editMargins(w));
         }},
        {"InitZVSpinBox", make<QZVSpinBox>(), [](void* p) { QInitCtrlStyle::InitZVSpinBox(p, 60, 24, " %"); },
         QSize(60, 24), 12, QPalette::Text, kWhite,
         [](QWidget* w) {
             auto* b = static_cast<QZVSpinBox*>(w);
             EXPECT_EQ(" %", b->suffix());
             EXPECT_EQ(QZVBaseRectImageDraw::WheelWithFocus, b->getWheelEnablePolicy());
             // StrongFocus accepts Tab and click but not the wheel, so turning the wheel over a
             // spin box does not by itself give it the focus.
             EXPECT_EQ(Qt::StrongFocus, b->focusPolicy());
             EXPECT_EQ(kGrey, b->palette().color(QPalette::Disabled, QPalette::Text));
             // Both pointers are tested before upButton() is dereferenced in the next check.
             ASSERT_TRUE(b->upButton() && b->downButton());
             EXPECT_EQ(QSize(8, 7), b->upButton()->size());
         }},
        {"InitZVSpinBox1", make<QZVSpinBox>(), [](void* p) { QInitCtrlStyle::InitZVSpinBox1(p, 0, 24, " s"); },
         QSize(), 12, QPalette::Text, kWhite, [](QWidget* w) { EXPECT_EQ(" s", static_cast<QZVSpinBox*>(w)->suffix()); }},
        {"InitZVDBSpinBox", make<QZVDoubleSpinBox>(), [](void* p) { QInitCtrlStyle::InitZVDBSpinBox(p, 0, 24); },
         QSize(), 12, QPalette::Text, kWhite,
         [](QWidget* w) { EXPECT_TRUE(static_cast<QZVDoubleSpinBox*>(w)->suffix().isEmpty()); }},
        {"InitZVCombox1", make<QZVComboBox>(), [](void* p) { QInitCtrlStyle::InitZVCombox1(p, 120, 24); },
         QSize(120, 24), 12, QPalette::WindowText, kWhite,
         [](QWidget* w) {
             auto* b = static_cast<QZVComboBox*>(w);
             // QMargins lists left, top, right, bottom, so the text starts 8 px in and stops 17 px
             // short of the right edge. InitZVComboxMain differs by one pixel on the right and by
             // having a frame.
             EXPECT_EQ(QMargins(8, 0, 17, 1), b->drawTextMargins());
             EXPECT_TRUE(b->isBtnMode());
             EXPECT_FALSE(b->hasFrame());
             EXPECT_EQ(20, b->itemHeight());
         }},
        {"InitZVComboxMain", make<QZVComboBox>(), [](void* p) { QInitCtrlStyle::InitZVComboxMain(p, 200, 32); },
         QSize(200, 32), 12, QPalette::WindowText, kWhite,
         [](QWidget* w) {
             auto* b = static_cast<QZVComboBox*>(w);
             EXPECT_EQ(QMargins(8, 0, 18, 1), b->drawTextMargins());
             EXPECT_TRUE(b->hasFrame());
         }},
        {"InitZVCombox", make<QZVComboBox>(), [](void* p) { QInitCtrlStyle::InitZVCombox(p); }, QSize(), 12,
         QPalette::WindowText, kWhite,
         [](QWidget* w) {
             EXPECT_FALSE(static_cast<QZVComboBox*>(w)->isBtnMode());
             EXPECT_EQ(20, static_cast<QZVComboBox*>(w)->itemHeight());
         }},
        {"InitZVCombox2", make<QZVComboBox>(), [](void* p) { QInitCtrlStyle::InitZVCombox2(p, 100, 24); },
         QSize(100, 24), 12, QPalette::WindowText, kWhite,
         [](QWidget* w) {
             EXPECT_EQ(20, static_cast<QZVComboBox*>(w)->maxVisibleItems());
             EXPECT_TRUE(static_cast<QZVComboBox*>(w)->isBtnMode());
         }},
        {"InitZVCombox3", make<QZVComboBox>(), [](void* p) { QInitCtrlStyle::InitZVCombox3(p, 100, 24); },
         QSize(100, 24), 12, QPalette::WindowText, kWhite,
         [](QWidget* w) { EXPECT_EQ(QMargins(2, 0, 17, 1), static_cast<QZVComboBox*>(w)->drawTextMargins()); }},
        {"InitZVCombox4", make<QZVComboBox>(), [](void* p) { QInitCtrlStyle::InitZVCombox4(p, 100, 24); },
         QSize(100, 24), 12, QPalette::WindowText, kWhite,
         [](QWidget* w) { EXPECT_FALSE(static_cast<QZVComboBox*>(w)->hasFrame()); }},
        {"InitScreenSDCombox", make<QZVComboBox>(), [](void* p) { QInitCtrlStyle::InitScreenSDCombox(p); }, QSize(),
         12, QPalette::WindowText, kWhite,
         [](QWidget* w) { EXPECT_EQ(86, static_cast<QZVComboBox*>(w)->itemWidth()); }},
        {"InitCheckboxCombox", make<QZVComboBox>(), [](void* p) { QInitCtrlStyle::InitCheckboxCombox(p); }, QSize(),
         12, QPalette::WindowText, kWhite,
         [](QWidget* w) {
             EXPECT_EQ(25, static_cast<QZVComboBox*>(w)->itemHeight());
             EXPECT_EQ(86, static_cast<QZVComboBox*>(w)->itemWidth());
         }},
        {"InitZVSDCombox width 0", make<QZVSDComboBox>(), [](void* p) { QInitCtrlStyle::InitZVSDCombox(p, 0, 24); },
         QSize(), 12, QPalette::WindowText, kWhite,
         [](QWidget* w) {
             auto* b = static_cast<QZVSDComboBox*>(w);
             EXPECT_EQ(QMargins(8, 0, 17, 1), b->drawTextMargins());
             EXPECT_TRUE(b->isBtnMode());
             // The colour tells which scroll bar look the popup carries: 0x31 is what
             // ScrollBarsAndMenu expects of InitZvScrollBar2, and 0x18 what it expects of
             // InitZvScrollBar.
             EXPECT_EQ(QColor(0x31, 0x31, 0x31), popupBarColor(w));
             EXPECT_EQ(Qt::AlignLeft | Qt::AlignVCenter, b->comboBoxItemDelegate()->getAlignment());
         }},
        {"InitZVSDComboxCallback", make<QZVSDComboBox>(), [](void* p) { QInitCtrlStyle::InitZVSDComboxCallback(p); },
         QSize(0, 24), 12, QPalette::WindowText, kWhite,
         [](QWidget* w) {
             EXPECT_FALSE(static_cast<QZVSDComboBox*>(w)->hasFrame());
             EXPECT_EQ(QColor(0x18, 0x18, 0x18), popupBarColor(w));
         }},
        {"InitZVSDCombox1", make<QZVSDComboBox>(), [](void* p) { QInitCtrlStyle::InitZVSDCombox1(p, 120, 24); },
         QSize(120, 24), 12, QPalette::WindowText, kWhite,
         [](QWidget* w) { EXPECT_EQ(QColor(0x18, 0x18, 0x18), popupBarColor(w)); }},
        {"InitEditSDCombox", make<QZVSDComboBox>(), [](void* p) { QInitCtrlStyle::InitEditSDCombox(p, 150, 24); },
         QSize(150, 24), 12, QPalette::WindowText, kWhite,
         [](QWidget* w) { EXPECT_EQ(Qt::ClickFocus, w->focusPolicy()); }},
        {"InitTimeEdit width 0", make<QZVTimeEdit>(), [](void* p) { QInitCtrlStyle::InitTimeEdit(p, 0, 24); },
         QSize(0, 24), 11, QPalette::Text, kWhite,
         [](QWidget* w) {
             auto* e = static_cast<QZVTimeEdit*>(w);
             // Without an AP part in the format, Qt shows hh as a 24-hour value.
             EXPECT_EQ("hh:mm:ss", e->displayFormat());
             // The margins sit on the line edit inside the time editor, hence the search through
             // the children.
             EXPECT_EQ(QMargins(6, 0, 0, 0), innerMargins(w));
             EXPECT_EQ(QZVBaseRectImageDraw::WheelWithFocus, e->getWheelEnablePolicy());
             EXPECT_EQ(kGrey, e->palette().color(QPalette::Disabled, QPalette::Text));
             ASSERT_TRUE(e->upButton());
         }},
        {"InitTimeEdit1", make<QZVDateTimeEdit>(), [](void* p) { QInitCtrlStyle::InitTimeEdit1(p, 80, 26); },
         QSize(80, 26), 12, QPalette::Text, kWhite,
         [](QWidget* w) { EXPECT_EQ(QMargins(3, 0, 0, 0), innerMargins(w)); }},
        {"InitTimeEdit2", make<QZVDateTimeEdit>(), [](void* p) { QInitCtrlStyle::InitTimeEdit2(p, 90, 24); },
         QSize(90, 24), 11, QPalette::Text, kWhite, nullptr},
        {"InitDateTimeEdit1", make<QZVDateTimeEdit>(), [](void* p) { QInitCtrlStyle::InitDateTimeEdit1(p, 160, 24); },
         QSize(160, 24), 11, QPalette::Text, kWhite, nullptr},
        {"InitDateTimeEdit width 0", make<QZVDateTimeEdit>(),
         [](void* p) { QInitCtrlStyle::InitDateTimeEdit(p, 0, 24); }, QSize(), 11, QPalette::Text, kWhite,
         [](QWidget* w) { EXPECT_EQ("yyyy/MM/dd hh:mm:ss", static_cast<QZVDateTimeEdit*>(w)->displayFormat()); }},
        {"InitZVSlider", make<QZVBaseSlider>(), [](void* p) { QInitCtrlStyle::InitZVSlider(p); }, QSize(), 0,
         QPalette::NoRole, QColor(),
         [](QWidget* w) {
             auto* s = static_cast<QZVBaseSlider*>(w);
             EXPECT_EQ(QZVBaseProgress::Horizontal, s->progressPolicy());
             EXPECT_TRUE(s->format().isEmpty());
             // Protects the size check below, which dereferences the button.
             ASSERT_TRUE(s->getButton());
             EXPECT_EQ(QSize(12, 12), s->getButton()->size());
         }},
        {"InitColorPickerTool", make<QZVColorPickerTool>(), [](void* p) { QInitCtrlStyle::InitColorPickerTool(p); },
         QSize(), 0, QPalette::Text, kWhite,
         [](QWidget* w) {
             auto* t = static_cast<QZVColorPickerTool*>(w);
             // The row has pixelSize 0 because this look sets the size but keeps the font family,
             // while the loop's font check would demand Tahoma. The 14 px are therefore checked
             // here.
             EXPECT_EQ(14, t->font().pixelSize());
             EXPECT_EQ(QPoint(18, 18), t->drawPointOffset());
             // The fourth value is the alpha channel, so this window colour is black that lets
             // some of the background through.
             EXPECT_EQ(QColor(0, 0, 0, 200), t->palette().color(QPalette::Active, QPalette::Window));
             EXPECT_EQ(QColor(0x23, 0xED, 0xD3), t->palette().color(QPalette::Active, QPalette::Link));
         }},
    };
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The control is destroyed at the end of each pass, so no row sees what an earlier look
        // left behind.
        std::unique_ptr<QWidget> w(c.make());
        // No row expects 77 x 33 as a set size, so a control still at that size was not resized by
        // its look.
        w->resize(77, 33);
        // Has to be taken before the look runs, as it is the reference for rows with pixelSize 0.
        const QString family = w->font().family();
        c.apply(w.get());
        // Three cases: a valid size must match, the default QSize() means the control must still
        // be 77 x 33, and kAnySize skips the comparison because the result depends on font or
        // style.
        if (c.size.isValid())
            EXPECT_EQ(c.size, w->size());
        else if (c.size != kAnySize)
            EXPECT_EQ(QSize(77, 33), w->size());
        if (c.pixelSize) {
            EXPECT_EQ(c.pixelSize, w->font().pixelSize());
            EXPECT_EQ("Tahoma", w->font().family());
            // font().family() only returns the name that was asked for. QFontInfo reports the face
            // the font system really matched, so a Tahoma that cannot be found fails here although
            // the line above passes.
            EXPECT_EQ("Tahoma", QFontInfo(w->font()).family()) << "the Wine face should resolve";
        } else {
            EXPECT_EQ(family, w->font().family());
        }
        // The Active group is named because these controls are never shown; without a group,
        // color() would use the palette's current one.
        if (c.color.isValid())
            EXPECT_EQ(c.color, w->palette().color(QPalette::Active, c.role));
        if (c.extra)
            c.extra(w.get());
        // The same look again gives the same result.
        const QSize once = w->size();
        // A look that worked from the control's current size, for example by adding a margin to
        // it, would pass the first time and grow on this second call.
        c.apply(w.get());
        EXPECT_EQ(once, w->size());
    }
}

// These looks are checked field by field through the style attributes, which the rows of
// TableOfLooks have no place for.
TEST_F(CtrlSkins, ScrollBarsAndMenu)
{
    const struct { void (*look)(void*); QColor bar; } bars[] = {
        {QInitCtrlStyle::InitZvScrollBar, QColor(0x18, 0x18, 0x18)},
        {QInitCtrlStyle::InitZvScrollBar1, QColor(0, 0, 0)},
        {QInitCtrlStyle::InitZvScrollBar2, QColor(0x31, 0x31, 0x31)},
    };
    for (const auto& b : bars) {
        QZVScrollBar bar(Qt::Vertical);
        b.look(&bar);
        const QZVScrollBarStyleAttribute a = bar.styleAttribute();
        // Groove, track and step buttons share one colour, so the three looks differ only in this
        // value and everything below is common to them.
        EXPECT_EQ(b.bar, a.grooveColor);
        EXPECT_EQ(b.bar, a.trackColor);
        EXPECT_EQ(b.bar, a.stepButtonColor);
        EXPECT_TRUE(a.alwaysShowTrack);
        EXPECT_FALSE(a.showArrows);
        EXPECT_EQ(kGrey, a.handleColor);
        // Equal to the normal handle colour, so hovering does not change the handle's colour.
        EXPECT_EQ(kGrey, a.handleHoverColor);
        EXPECT_EQ(3, a.handleMargin);
        EXPECT_EQ(2, a.handleRadius);
        EXPECT_EQ(11, a.extent);
        EXPECT_TRUE(a.handleImage.isNull());
    }

    QZVMenu menu;
    // Starts from a colour the look does not use, so the white expected below proves that an
    // earlier setting is overwritten.
    menu.setItemTextColor(Qt::red);
    QInitCtrlStyle::InitZvMenu(&menu);
    const QZVMenuStyleAttribute* m = menu.styleAttribute();
    EXPECT_EQ(0, m->frameWidth);
    EXPECT_EQ(kGrey, m->frameColor);
    EXPECT_EQ(QColor(0x31, 0x31, 0x31), m->areaColor);
    EXPECT_EQ(QColor(0x31, 0x31, 0x31), m->itemColor);
    EXPECT_EQ(kWhite, m->itemTextColor);
    EXPECT_EQ(QColor(0x18, 0x18, 0x18), m->itemSelectColor);
    EXPECT_EQ(kGrey, m->itemTextEabledColor);
    EXPECT_EQ(QColor(0x31, 0x31, 0x31), m->itemEabledColor);
    EXPECT_EQ(kGrey, m->separatorColor);
}

TEST_F(CtrlSkins, EveryBackgroundLook)
{
    const struct { void (*look)(void*); const char* image; } looks[] = {
        {QInitCtrlStyle::InitBg1, "/image/common/bg_1.png"}, {QInitCtrlStyle::InitBg2, "/image/common/bg_2.png"},
        {QInitCtrlStyle::InitBg3, "/image/common/bg_3.png"}, {QInitCtrlStyle::InitBg4, "/image/common/bg_4.png"},
        {QInitCtrlStyle::InitBg5, "/image/common/bg_5.png"}, {QInitCtrlStyle::InitBg7, "/image/common/bg_7.png"},
    };
    for (const auto& l : looks) {
        SCOPED_TRACE(l.image);
        // A new dialog for each look, since a background look also changes flags, size and stretch
        // policy.
        QZVDialog dlg;
        l.look(&dlg);
        // Images are drawn at half their pixel size, and since their sides are even the division
        // loses nothing.
        EXPECT_EQ(QImage(res(l.image)).size() / 2, dlg.size());
        EXPECT_EQ(QBaseDrawWidget::NoStretch, dlg.stretchPolicy());
        EXPECT_EQ(Qt::WindowFlags(Qt::Dialog | Qt::FramelessWindowHint), dlg.windowFlags());
    }
}

// The null calls have no result to compare; reaching the next line is the check.
TEST_F(CtrlSkins, NullAndForeignControlsAreLeftAlone)
{
    QInitCtrlStyle::InitZVButton(nullptr);
    QInitCtrlStyle::InitLineEdit(nullptr);
    QInitCtrlStyle::InitHotkeyLineEdit(nullptr, 10, 10);
    InitDlg(nullptr);
    QInitCtrlStyle::InitBg1(nullptr);
    QInitCtrlStyle::InitFont(nullptr, 12);
    // A plain QLabel handed to a button look keeps its font and size.
    QLabel label("x");
    label.resize(77, 33);
    const QFont f = label.font();
    // The label arrives as void*, so the mismatch shows only at run time. Had the look been
    // applied, the size would be 100 x 30 instead of 77 x 33.
    QInitCtrlStyle::InitZVButton(&label, 100, 30);
    QInitCtrlStyle::InitBg4(&label);
    EXPECT_EQ(QSize(77, 33), label.size());
    EXPECT_EQ(f, label.font());
}

// Walks through the dialog frame with and without transparency, a background that cannot be
// loaded, the history window and the common panel.
TEST_F(CtrlSkins, DialogFrameAndBackgrounds)
{
    QZVDialog dlg;
    // Set beforehand to show that the frame step replaces the flags: neither Tool nor the
    // stay-on-top hint may remain in the exact comparison below.
    dlg.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    QInitCtrlStyle::InitBg4(&dlg);
    EXPECT_EQ(Qt::WindowFlags(Qt::Dialog | Qt::FramelessWindowHint), dlg.windowFlags());
    EXPECT_TRUE(dlg.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ("Zenvora Screen Recorder", dlg.windowTitle());
    EXPECT_EQ(30, dlg.moveTopHeight());
    // The image made it resizable; the frame step takes that back.
    EXPECT_EQ(QBaseDrawWidget::NoStretch, dlg.stretchPolicy());
    const QImage bg(res("/image/common/bg_4.png"));
    EXPECT_EQ(bg.size() / 2, dlg.size());
    // The minimum equals the size, so the dialog cannot be made smaller than its background.
    EXPECT_EQ(bg.size() / 2, dlg.minimumSize());
    EXPECT_EQ("Tahoma", dlg.font().family());
    EXPECT_EQ(12, dlg.font().pixelSize());
    // Unlike the label look, which turns disabled text grey, the dialog keeps it white in the
    // disabled group.
    EXPECT_EQ(kWhite, dlg.palette().color(QPalette::Disabled, QPalette::WindowText));
    EXPECT_EQ(Qt::Alignment(Qt::AlignCenter), dlg.alignment());

    QZVDialog plain;
    InitDlgWithoutTransparent(&plain);
    EXPECT_FALSE(plain.testAttribute(Qt::WA_TranslucentBackground));
    // The variant without transparency has a move area of 22 px at the top instead of 30; the
    // history window below uses 22 as well.
    EXPECT_EQ(22, plain.moveTopHeight());

    // A missing background keeps the size but the frame still applies.
    QZVDialog missing;
    missing.resize(300, 200);
    // Points the resource lookup at a folder that does not exist, so that the background image
    // cannot be loaded.
    QZVProjectPath::setResourcePathPrefix("no-such-skin");
    QInitCtrlStyle::InitBg1(&missing);
    // Has to come straight after the look: the prefix is static state, and the history check below
    // loads its image through res().
    QZVProjectPath::setResourcePathPrefix(QString());
    EXPECT_EQ(QSize(300, 200), missing.size());
    EXPECT_EQ(Qt::WindowFlags(Qt::Dialog | Qt::FramelessWindowHint), missing.windowFlags());
    EXPECT_EQ(30, missing.moveTopHeight());

    QZVWidget history;
    history.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    history.setWindowTitle("keep");
    // Read back from the widget, so the expectation starts from the flags it really holds.
    const Qt::WindowFlags before = history.windowFlags();
    QInitCtrlStyle::InitBgHistory(&history);
    // Qt::Dialog is 0x3 and includes the Qt::Window bit 0x1. Masking it out clears both bits, so
    // Window has to be added again or the widget would no longer be a top-level window. Other
    // flags, such as stay-on-top, pass through unchanged.
    EXPECT_EQ((before & ~Qt::WindowFlags(Qt::Dialog)) | Qt::Window | Qt::FramelessWindowHint, history.windowFlags());
    EXPECT_TRUE(history.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Qt::Window, history.windowType());
    // The dialog frame above sets a title of its own, whereas this look must leave the existing
    // one.
    EXPECT_EQ("keep", history.windowTitle());
    EXPECT_EQ(22, history.moveTopHeight());
    EXPECT_EQ(QImage(res("/image/history_dlg/bg_history.png")).size() / 2, history.size());

    QZVWidget panel;
    QInitCtrlStyle::InitCommonWgt(&panel);
    EXPECT_EQ(QColor(0x18, 0x18, 0x18), panel.getBackgrounColor());
    EXPECT_EQ(QBaseDrawWidget::NoStretch, panel.stretchPolicy());
}

namespace {
// A Qt message handler is a plain function pointer and cannot carry a target of its own, so the
// collected texts live at namespace scope.
QStringList g_messages;
// Keeps the text only and passes nothing on, so while it is installed messages do not reach the
// usual output.
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages << text;
}
} // namespace

// Registers looks by control type, one of them under a tag, and checks that InitStyle finds them
// and reports a miss.
TEST_F(CtrlSkins, RegistryHandsOutTheRegisteredLooks)
{
    QZVInitStyleManager* m = QZVInitStyleManager::getInstance();
    m->setControlStyleFun(ZV_UI::ControlBackground, QInitCtrlStyle::InitBg4, "ZVABOUT_DLG");
    // The cast picks the overload that takes only the control; the same name also accepts a width
    // and a height.
    m->setControlStyleFun(ZV_UI::ControlPushButton, static_cast<void (*)(void*)>(QInitCtrlStyle::InitZVButton));
    m->setControlStyleFun(ZV_UI::ControlLineEdit, static_cast<void (*)(void*)>(QInitCtrlStyle::InitLineEdit));
    m->setControlStyleFun(ZV_UI::ControlLabel, QInitCtrlStyle::InitLabelCallback);
    m->setControlStyleFun(ZV_UI::ControlComboBox, QInitCtrlStyle::InitZVSDComboxCallback);

    QZVSDComboBox combo;
    EXPECT_TRUE(QZVInitStyleManager::InitStyle(&combo, ZV_UI::ControlComboBox));
    // The same 0 x 24 that TableOfLooks expects of InitZVSDComboxCallback, which shows that the
    // registered function ran.
    EXPECT_EQ(QSize(0, 24), combo.size());
    QLabel label("old");
    EXPECT_TRUE(QZVInitStyleManager::InitStyle(&label, ZV_UI::ControlLabel));
    // InitLabelCallback clears the text, so the vanished "old" is the sign that the look was
    // applied.
    EXPECT_TRUE(label.text().isEmpty());

    QZVBaseButton btn;
    EXPECT_TRUE(QZVInitStyleManager::InitStyle(&btn, ZV_UI::ControlPushButton, "", "bottom"));
    EXPECT_EQ(QSize(80, 28), btn.size());
    EXPECT_EQ("Tahoma", btn.font().family());

    QZVDialog about;
    EXPECT_TRUE(QZVInitStyleManager::InitStyle(&about, ZV_UI::ControlBackground, "ZVABOUT_DLG"));
    EXPECT_EQ(QImage(res("/image/common/bg_4.png")).size() / 2, about.size());

    // A tag never falls back to "Common".
    QZVLineEdit edit;
    edit.resize(77, 33);
    // Emptied first, because the count below must cover this single lookup.
    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    // The result is stored and checked only after the old handler is back, so output from a
    // failing check is not swallowed by collect.
    const bool found = QZVInitStyleManager::InitStyle(&edit, ZV_UI::ControlLineEdit, "ZVLINEEIDT_SEARCH", "file type");
    qInstallMessageHandler(old);
    EXPECT_FALSE(found);
    EXPECT_EQ(QSize(77, 33), edit.size());
    // Protects first(), which must not be called on an empty list, and also shows that the miss is
    // reported exactly once.
    ASSERT_EQ(1, g_messages.size());
    // type(12) is the numeric value of ZV_UI::ControlLineEdit, so renumbering that enum changes
    // this text. The note is the fourth argument of InitStyle.
    EXPECT_EQ("Warning!!!QZVInitStyleManager::InitStyle:type(12)tagName(ZVLINEEIDT_SEARCH) StyleFun not "
              "configured!note(file type)",
              g_messages.first());
    // The manager is a singleton, and looks left in it would still apply in tests that run later.
    m->releaseAll();
}

// Checks the button order by position first, then compares the rendered dialog with a stored
// picture.
TEST_F(CtrlSkins, StandardDialogButtonsMatchGoldenImage)
{
    // Registered before the dialog exists, so the look is already in place when the dialog sets up
    // its buttons.
    QZVInitStyleManager::getInstance()->setControlStyleFun(
        ZV_UI::ControlPushButton, static_cast<void (*)(void*)>(QInitCtrlStyle::InitZVButton));
    QZVStandardDialog dlg;
    QInitCtrlStyle::InitBg1(&dlg);
    // Must follow InitBg1, which sets the dialog to half its image's size and would undo an
    // earlier resize.
    dlg.resize(360, 200);
    dlg.setButtonPolicy(QZVStandardDialog::Cancel | QZVStandardDialog::Ok);
    QZVBaseButton* ok = dlg.getPolicyBtn(QZVStandardDialog::Ok);
    QZVBaseButton* cancel = dlg.getPolicyBtn(QZVStandardDialog::Cancel);
    ASSERT_TRUE(ok && cancel);
    ok->setText("OK");
    cancel->setText("Cancel");
    dlg.setDlgTitle("Options");
    EXPECT_EQ("Tahoma", ok->font().family());
    // The button texts have changed since the policy was set, so the controls are placed again
    // before their positions are compared.
    dlg.resetControlLocation();
    EXPECT_LT(cancel->x(), ok->x());
    // Swaps the two buttons at once; no further call to resetControlLocation() is needed before
    // the check.
    dlg.setCancelOkLocat(true);
    EXPECT_LT(ok->x(), cancel->x());
    // Back to Cancel on the left, the order the picture is taken in.
    dlg.setCancelOkLocat(false);

    QImage shot(dlg.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised memory, so pixels the dialog does not paint would otherwise
    // hold random values.
    shot.fill(Qt::transparent);
    dlg.render(&shot);
    shot = shot.convertToFormat(QImage::Format_ARGB32);
    // Done before the picture file is read, so a missing or mismatched file cannot end the test
    // with the button look still registered.
    QZVInitStyleManager::getInstance()->releaseAll();

    const QString golden = zvtest::fixturePath("common/standard_dialog_ok_cancel.png");
    // Only the presence of the variable counts, not its value. The new picture is saved and then
    // read back by the comparison below, so an update run compares the shot with itself.
    if (qEnvironmentVariableIsSet("ZV_UPDATE_GOLDEN")) {
        // QImage::save does not create folders, so the path has to exist first.
        QDir().mkpath(QFileInfo(golden).path());
        ASSERT_TRUE(shot.save(golden));
    }
    const QImage want = QImage(golden).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(want.isNull()) << "missing " << golden.toStdString();
    // Has to stop the test on a mismatch, since the loop uses the golden image's coordinates to
    // read pixels of the shot.
    ASSERT_EQ(want.size(), shot.size());
    // Text anti-aliasing may differ by a few levels; the layout may not.
    int off = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = want.pixel(x, y), b = shot.pixel(x, y);
            // A pixel counts once if at least one channel differs by more than 24: 100 against 124
            // still passes, 100 against 125 does not. Alpha is included, so a change in the
            // transparent edge is noticed too.
            if (qAbs(qRed(a) - qRed(b)) > 24 || qAbs(qGreen(a) - qGreen(b)) > 24 || qAbs(qBlue(a) - qBlue(b)) > 24 ||
                qAbs(qAlpha(a) - qAlpha(b)) > 24)
                ++off;
        }
    // The limit is half a percent of the pixels. At 360 x 200 that is 72000 / 200 = 360, so 359
    // differing pixels pass and 360 fail.
    EXPECT_LT(off, want.width() * want.height() / 200) << off << " pixels differ";
}
