/*
 * Tests two combo boxes: one that assembles its look from style sheet rules and can show rows as
 * widgets of its own, and one that adds a check box to each row. Pictures are written to a
 * temporary directory because the setters take file paths. Setting a background image switches the
 * plain combo box to its own row widgets, so the row tests do that before they add items. The
 * check box tests then go through ticks, the current row, the shown text and the signals, which
 * have to agree with one another.
 */
#include "QCheckboxCombobox.h"
#include "QZVComboBox.h"
#include "QZVBaseButton.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
int occurrences(const QString& s, const QString& what)
{
    return s.count(what);
}

// Writes a picture of one colour and returns its path. The directory is deleted together with dir,
// so dir has to outlive every use of the path.
QString writeImage(const QTemporaryDir& dir, const QString& name, QColor c, QSize size = QSize(64, 32))
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(c);
    const QString p = dir.path() + "/" + name;
    img.save(p);
    return p;
}

// Sends a press and a release straight to the box, so the popup need not be open.
void clickBox(QWidget* box)
{
    const QPoint p(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, p, box->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, box->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}
} // namespace

TEST(ComboBox, CutStyleStringTable)
{
    struct Case { const char* in; const char* start; const char* end; bool found; const char* out; };
    // Each row gives the text, the start and end marks, the result and the text left over. In the
    // last one the start mark is found but no end mark follows, so only "a{x: " is taken out and
    // "pre " and "1 tail" remain.
    const Case cases[] = {
        {"a{x: 1;}b{y: 2;}", "a{x: ", ";}", true, "b{y: 2;}"},
        {"b{y: 2;}a{x: 1;}", "a{x: ", ";}", true, "b{y: 2;}"},
        {"b{y: 2;}", "a{x: ", ";}", false, "b{y: 2;}"},
        {"pre a{x: 1 tail", "a{x: ", ";}", true, "pre 1 tail"},
    };
    for (const Case& c : cases) {
        // The text is changed in place, so each case works on a fresh copy.
        QString s = c.in;
        EXPECT_EQ(c.found, QZVComboBox::cutStyleString(s, c.start, c.end)) << c.in;
        EXPECT_EQ(QString(c.out), s) << c.in;
    }
}

TEST(ComboBox, RuleSettersKeepOneCopyAtTheEnd)
{
    QZVComboBox box;
    box.setItemBgColor(QColor(1, 2, 3));
    box.setItemHoverColor(QColor(4, 5, 6));
    box.setItemBgColor(QColor(7, 8, 9));
    // Setting the same value again must not add a second rule either.
    box.setItemBgColor(QColor(7, 8, 9));
    const QString sheet = box.assembledStyleSheet();
    EXPECT_EQ(1, occurrences(sheet, "QListView::item {background: "));
    // A rule that is set again moves to the end, here behind the hover rule, and only the newest
    // colour is left: 7, 8, 9 becomes #070809.
    EXPECT_TRUE(sheet.endsWith("QListView::item {background: #070809;}"));
    EXPECT_EQ(sheet, box.styleSheet());
    box.setItemWidth(150);
    box.setItemWidth(160);
    EXPECT_EQ(1, occurrences(box.assembledStyleSheet(), "min-width: "));
    EXPECT_TRUE(box.assembledStyleSheet().endsWith("min-width: 160px}"));
    box.setItemBorder(2, Qt::red);
    box.setItemBorder(3, Qt::blue);
    EXPECT_TRUE(box.assembledStyleSheet().endsWith(
        "QComboBox QAbstractItemView{background-color:gray; border: 3px solid #0000ff}"));
    // The border rule carries a background colour with it, and that part must not pile up either.
    EXPECT_EQ(1, occurrences(box.assembledStyleSheet(), "background-color:gray"));

    QTemporaryDir dir;
    const QString face = writeImage(dir, "face.png", Qt::white);
    QZVComboBox twice;
    twice.setBackgroundImage(face);
    twice.setBackgroundImage(face);
    // This rule is not replaced the way the item rules are: two calls leave two copies.
    EXPECT_EQ(2, occurrences(twice.assembledStyleSheet(), "QComboBox {background-color:transparent;border:none}"));
    EXPECT_TRUE(twice.isCustomRowMode());
}

TEST(ComboBox, RowsTextSpacingAndWidth)
{
    QTemporaryDir dir;
    QZVComboBox box;
    box.resize(100, 24);
    box.setBackgroundImage(writeImage(dir, "face.png", Qt::white));
    box.addItem("First");
    // The first item becomes the current one, so it supplies both the shown text and the tool tip.
    EXPECT_EQ("First", box.drawText());
    EXPECT_EQ("First", box.toolTip());
    box.addItem("Second");
    box.addItem(QString(60, 'W'));
    box.setItemSpacing(3, Qt::black);
    box.setItemHeight(20);
    box.resetItemSize();
    QListWidget* list = box.rowList();
    ASSERT_EQ(3, list->count());
    // The heights fit a spacing of 3 split into 1 above and 2 below, with the outer edges left
    // out: 20 + 2 for the first row, 20 + 1 + 2 for the middle one and 20 + 1 for the last.
    EXPECT_EQ(22, list->item(0)->sizeHint().height());
    EXPECT_EQ(23, list->item(1)->sizeHint().height());
    EXPECT_EQ(21, list->item(2)->sizeHint().height());
    // The long row widens every row beyond the box.
    EXPECT_GT(box.itemWidth(), 100);
    EXPECT_EQ(box.itemWidth(), list->item(0)->sizeHint().width());

    box.setItemText(0, "Renamed");
    // Row 0 is current, so renaming it has to change the shown text as well.
    EXPECT_EQ("Renamed", box.drawText());
    box.removeItem(1);
    EXPECT_EQ(2, list->count());
    box.removeItem(7); // ignored
    EXPECT_FALSE(box.IsValid(2));
    box.addSeparator();
    // Rows 0 and 1 are left, and the separator turns up as a height on the last row that was there
    // before the call.
    EXPECT_EQ(1, box.rowWidget(1)->separatorHeight());
}

TEST(ComboBox, ItemFontStaysFixed)
{
    QTemporaryDir dir;
    QZVComboBox box;
    box.setBackgroundImage(writeImage(dir, "face.png", Qt::white));
    box.addItem("Row");
    QFont itemFont("DejaVu Sans", 17);
    box.setItemFont(itemFont);
    QFont other("DejaVu Sans", 9);
    box.setFont(other);
    // A font set for the items wins over a later setFont on the box, which changes the box alone.
    EXPECT_EQ(17, box.rowWidget(0)->font().pointSize());
    EXPECT_EQ(9, box.font().pointSize());
    box.setItemHoverColor(Qt::green);
    // The colour reaches a row that was created before it was set.
    EXPECT_TRUE(box.rowWidget(0)->itemAttribute().hoverColorSet);
}

TEST(ComboBox, DropButtonPlacement)
{
    QTemporaryDir dir;
    QZVComboBox box;
    box.resize(120, 30);
    box.setButtonImage(writeImage(dir, "arrow.png", Qt::gray, QSize(128, 30)), true);
    ASSERT_NE(nullptr, box.dropButton());
    box.resetBtnLocation();
    // One of the four states is 128 / 4 = 32 by 30 pixels, shown as 16 by 15. So x = 120 - 16 =
    // 104 and y = (30 - 15) / 2 = 7, rounded down.
    EXPECT_EQ(QPoint(104, 7), box.dropButton()->pos());
    box.setButtonImage(dir.path() + "/missing.png", false);
    // A missing picture removes the button that was there, while the keep-size flag still holds
    // the value from the first call.
    EXPECT_EQ(nullptr, box.dropButton());
    EXPECT_TRUE(box.buttonKeepSize());
}

TEST(CheckCombo, MultiCheckShowsFirstTicked)
{
    QTemporaryDir dir;
    QCheckboxCombobox box;
    box.setBackgroundImage(writeImage(dir, "face.png", Qt::white));
    box.setCheckImage(writeImage(dir, "on.png", Qt::blue, QSize(32, 32)), writeImage(dir, "off.png", Qt::white, QSize(32, 32)));
    box.addItem("A");
    box.addItem("B");
    box.addItem("C");
    QSignalSpy states(&box, &QCheckboxCombobox::emitStateChange);
    QSignalSpy clicks(&box, &QCheckboxCombobox::emitClickCheckbox);
    clickBox(box.checkBox(2));
    ASSERT_EQ(1, states.count());
    EXPECT_EQ(2, states[0][0].toInt());
    // The arguments are the row and the new state; 2 is Qt::Checked.
    EXPECT_EQ(2, states[0][1].toInt());
    EXPECT_EQ("C", box.drawText());
    EXPECT_EQ("C", box.toolTip());
    clickBox(box.checkBox(0));
    ASSERT_EQ(2, states.count());
    EXPECT_EQ(0, states[1][0].toInt());
    EXPECT_EQ(2, states[1][1].toInt());
    // The text follows row order and not click order: A was ticked after C but comes first.
    EXPECT_EQ("A", box.drawText());
    EXPECT_EQ(2, clicks.count());
    box.setCheckState(0, false);
    box.setCheckState(2, false);
    EXPECT_EQ(QString(), box.drawText());
    EXPECT_EQ(QString(), box.toolTip());
    // A row that does not exist counts as unticked.
    EXPECT_FALSE(box.itemCheckState(9));

    // New images do not disturb the boxes that exist.
    box.setCheckImage(writeImage(dir, "on2.png", Qt::red, QSize(32, 32)), writeImage(dir, "off2.png", Qt::gray, QSize(32, 32)));
    // There is nothing to compare; the box only has to paint after the images were replaced.
    box.checkBox(1)->grab();
}

TEST(CheckCombo, SingleCheckFollowsCurrentRow)
{
    QTemporaryDir dir;
    QCheckboxCombobox box;
    box.setBackgroundImage(writeImage(dir, "face.png", Qt::white));
    box.addItems({"A", "B", "C"});
    box.setCheckAll(true);
    box.setCurrentIndex(2);
    // Leaving multi-check mode with all three rows ticked keeps only the tick of the current row,
    // 2.
    box.setCheckMode(false);
    EXPECT_FALSE(box.itemCheckState(0));
    EXPECT_FALSE(box.itemCheckState(1));
    EXPECT_TRUE(box.itemCheckState(2));
    EXPECT_EQ("C", box.drawText());
    // A press on a box selects its row instead of toggling it.
    clickBox(box.checkBox(0));
    EXPECT_EQ(0, box.currentIndex());
    EXPECT_TRUE(box.itemCheckState(0));
    EXPECT_FALSE(box.itemCheckState(2));
    EXPECT_EQ("A", box.drawText());
    int ticked = 0;
    for (int i = 0; i < 3; ++i)
        ticked += box.itemCheckState(i) ? 1 : 0;
    // Counts over all rows, so a tick left behind on any of them would show.
    EXPECT_EQ(1, ticked);
    // The current row set with the signals blocked, then ticked, as the
    // monitor picker follows the monitor of the main window: still one tick.
    const bool blocked = box.blockSignals(true);
    box.setCurrentIndex(1);
    // Puts back the earlier setting instead of plain false, so a block set further out would stay
    // in force.
    box.blockSignals(blocked);
    box.setCheckState(1, true);
    EXPECT_FALSE(box.itemCheckState(0));
    EXPECT_TRUE(box.itemCheckState(1));
    // Filled again as the monitor picker is when the monitors change: the rows
    // gone took their boxes along.
    const bool quiet = box.blockSignals(true);
    box.clear();
    box.addItems({"D", "E"});
    box.blockSignals(quiet);
    box.setCurrentIndex(1);
    EXPECT_FALSE(box.itemCheckState(0));
    EXPECT_TRUE(box.itemCheckState(1));
}

TEST(CheckCombo, HiddenBoxesAndDeletion)
{
    QTemporaryDir dir;
    QCheckboxCombobox box;
    box.setBackgroundImage(writeImage(dir, "face.png", Qt::white));
    box.setItemCheckboxable(false);
    box.addItems({"A", "B"});
    // isHidden reports whether the box itself was hidden. isVisible would be false for every row
    // while the popup is closed.
    EXPECT_TRUE(box.checkBox(0)->isHidden());
    box.setItemCheckboxable(true);
    EXPECT_FALSE(box.checkBox(0)->isHidden());
    box.setCheckState(1, true);
    EXPECT_EQ("B", box.getSelectItemText());
    box.removeItem(1);
    // The tick goes with its row, so no selected text is left.
    EXPECT_EQ(QString(), box.getSelectItemText());
    box.clearItemWidgt();
    // This drops the row widgets, so a box can no longer be looked up; the rows themselves are
    // removed by the next call.
    EXPECT_EQ(nullptr, box.checkBox(0));
    box.deleteAllItem();
    EXPECT_EQ(0, box.count());
}
