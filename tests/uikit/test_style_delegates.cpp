/*
 * Paints a real table view offscreen and feeds mouse events straight to the cell delegates, then
 * checks pixels, return values and signals. Buttons and progress bars are drawn by the delegate as
 * pictures in the cell, from one widget group that is shared by the rows. The base delegate takes
 * enabled state from the record's columns; the control delegate also reads per-row attributes from
 * the record's control set. A test builds the table, hands it a delegate with use(), then changes
 * records, group or hover row before each new grab.
 */
#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QZVControlStyleDelegate.h"
#include "QZVImageRegistry.h"
#include "QZVStyleButton.h"
#include "ZvTestSupport.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>

#include <memory>

namespace {

// Draws four equal faces side by side: normal red, hover green, pressed blue and disabled grey.
// The colour found in a grab therefore tells which state was painted.
QImage makeStripStyleDelegates(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, QColor(128, 128, 128)};
    QPainter p(&img);
    for (int i = 0; i < 4; ++i)
        p.fillRect(i * w / 4, 0, w / 4, h, colours[i]);
    return img;
}

// Answers the title as display and decoration text.
class TitleModelStyleDelegates : public QBaseDetailsModel
{
public:
    using QBaseDetailsModel::QBaseDetailsModel;
    // Off by default, so titles appear as decoration just in the test that asks for it.
    bool decorate = false;
    QVariant data(const QModelIndex& index, int role) const override
    {
        IBaseChunk* c = chunkAt(index);
        if (c && (role == Qt::DisplayRole || (decorate && role == Qt::DecorationRole)))
            return QString::fromStdString(c->GetTitle());
        return QBaseDetailsModel::data(index, role);
    }
};

// One row, one column 100 px wide and 30 px high, painted by a table view.
struct Table
{
    // Members are destroyed from the bottom up: the group goes before its buttons, the view before
    // the model, and the model before the records it points to. Keep this order when adding
    // members.
    std::vector<std::unique_ptr<IBaseChunk>> owned;
    std::vector<IBaseChunk*> rows;
    TitleModelStyleDelegates model;
    QTableView view;
    std::vector<std::unique_ptr<QZVStyleButton>> buttons;
    QDelegateControl group{0};

    explicit Table(int buttonCount, int rowCount = 1)
    {
        for (int i = 0; i < rowCount; ++i) {
            owned.push_back(std::make_unique<IBaseChunk>(false));
            rows.push_back(owned.back().get());
        }
        model.setHeaderList({"a"});
        // Without this column 0 would be the check column, and a check box would get in the way of
        // the buttons.
        model.setCheckInColumn(-1);
        model.setDatas(&rows);
        QImage strip = makeStripStyleDelegates(160, 40);
        QImage none;
        for (int i = 0; i < buttonCount; ++i) {
            buttons.push_back(std::make_unique<QZVStyleButton>());
            // 160 by 40 gives faces of 40 by 40 image pixels, which are drawn 20 by 20 in the
            // cell.
            buttons.back()->setButtonImage(strip, none, false);
            group.addButton(buttons.back().get());
        }
        group.setDrawSpacing(4);
        view.setModel(&model);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        // Grid, frame, headers and scroll bars are all off and the view is as big as its cells, so
        // a pixel in the grabbed image has the same coordinates as in the cell rectangles.
        view.setShowGrid(false);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setColumnWidth(0, 100);
        for (int i = 0; i < rowCount; ++i)
            view.setRowHeight(i, 30);
        view.resize(100, 30 * rowCount);
    }
    // The view does not take ownership of the delegate, which must stay alive as long as the view
    // paints with it.
    void use(QZVBaseStyleDelegate* d)
    {
        d->addButtonWidget(&group);
        view.setItemDelegate(d);
    }
    QImage grab()
    {
        view.show();
        // A format without alpha makes the pixel colours opaque, so they compare equal to plain
        // QColor values.
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Runs of the red normal face along the middle of row 0: start and length.
    static QVector<QPair<int, int>> redRuns(const QImage& img, int y = 15)
    {
        QVector<QPair<int, int>> runs;
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixelColor(x, y) != QColor(Qt::red))
                continue;
            // The pixel extends the last run if it directly follows it. After {28, 20}, which
            // covers 28 to 47, a red pixel at 52 starts a new run.
            if (!runs.isEmpty() && runs.last().first + runs.last().second == x)
                ++runs.last().second;
            else
                runs.append({x, 1});
        }
        return runs;
    }
    QStyleOptionViewItem option(int row = 0) const
    {
        QStyleOptionViewItem opt;
        // Row 1 begins at y 30, so mouse positions are given in view coordinates: (10, 45) is the
        // middle of the second row.
        opt.rect = QRect(0, row * 30, 100, 30);
        opt.state = QStyle::State_Enabled;
        return opt;
    }
};

using Runs = QVector<QPair<int, int>>;

// Calls the delegate directly instead of going through the view, so the result is the delegate's
// own answer to whether it handled the event.
bool sendMouse(QZVBaseStyleDelegate& d, Table& t, QEvent::Type type, QPoint pos, int row = 0)
{
    QMouseEvent ev(type, pos, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    return d.editorEvent(&ev, &t.model, t.option(row), t.model.index(row, 0));
}

} // namespace

TEST(StyleDelegate, TwoButtonsCentredInCell)
{
    Table t(2);
    QZVBaseStyleDelegate d;
    t.use(&d);
    t.group.setHoverShow(false);
    // Two buttons of 20 and a gap of 4 take 44 pixels, so the group starts at (100 - 44) / 2 = 28
    // and the second button at 28 + 24 = 52. Aligned right it starts at 100 - 44 = 56.
    EXPECT_EQ(Runs({{28, 20}, {52, 20}}), Table::redRuns(t.grab()));

    t.group.setDrawAlignment(Qt::AlignRight);
    EXPECT_EQ(Runs({{56, 20}, {80, 20}}), Table::redRuns(t.grab()));
    t.group.setDrawAlignment(Qt::AlignLeft);
    EXPECT_EQ(Runs({{0, 20}, {24, 20}}), Table::redRuns(t.grab()));

    t.buttons[0]->setShow(false);
    // A button hidden through setShow keeps its place: the second one stays at 24 and does not
    // move to the left edge.
    EXPECT_EQ(Runs({{24, 20}}), Table::redRuns(t.grab()));
}

TEST(StyleDelegate, HoverOnlyGroupShowsOnHoverRowAndDisabledCellGreysOut)
{
    Table t(2);
    QZVBaseStyleDelegate d;
    t.use(&d);
    // Groups are hover-only unless told otherwise, so nothing is drawn until row 0 is the hover
    // row.
    EXPECT_TRUE(Table::redRuns(t.grab()).isEmpty());
    d.setHoverRow(0);
    EXPECT_EQ(Runs({{28, 20}, {52, 20}}), Table::redRuns(t.grab()));

    t.rows[0]->setColumnEnable(0, false);
    QImage img = t.grab();
    EXPECT_TRUE(Table::redRuns(img).isEmpty());
    // (38, 15) lies inside the first button, which covers 28 to 47. The disabled cell shows its
    // grey face there, and the plain background once the hover row is gone.
    EXPECT_EQ(QColor(128, 128, 128), img.pixelColor(38, 15));
    d.setHoverRow(-1);
    EXPECT_EQ(QColor(35, 35, 35), t.grab().pixelColor(38, 15));
}

TEST(StyleDelegate, ButtonEventsSetStatesAndSignals)
{
    Table t(2);
    QZVBaseStyleDelegate d;
    t.use(&d);
    QSignalSpy delegateClicks(&d, &QZVBaseStyleDelegate::clickWidgt);
    QSignalSpy buttonClicks(t.buttons[1].get(), &QZVStyleButton::emitClickIndex);

    // x 60 falls in the second button, 52 to 71. Button state 2 is pressed and 0 is normal.
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseButtonPress, {60, 15}));
    EXPECT_EQ(2, t.buttons[1]->getBtnState());
    EXPECT_EQ(0, t.buttons[0]->getBtnState());
    EXPECT_TRUE(d.mouseInCtrlRect());
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseButtonRelease, {60, 15}));
    EXPECT_EQ(1, buttonClicks.count());
    EXPECT_EQ(1, delegateClicks.count());

    // The hover face is painted where the mouse is.
    d.setHoverRow(0);
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseMove, {60, 15}));
    EXPECT_EQ(QColor(Qt::green), t.grab().pixelColor(60, 15));

    t.rows[0]->setColumnEnable(0, false);
    // In a disabled cell the release is still handled and the delegate still reports the click,
    // but the button's own signal stays silent. Listeners on the delegate have to check the
    // enabled state themselves.
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseButtonRelease, {60, 15}));
    EXPECT_EQ(1, buttonClicks.count());
    EXPECT_EQ(2, delegateClicks.count());

    // Leaving a hovered button is handled so the cell repaints.
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseMove, {5, 15}));
    EXPECT_FALSE(d.mouseInCtrlRect());
    // An event that is not a mouse event must not set the flag again.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    d.editorEvent(&key, &t.model, t.option(), t.model.index(0, 0));
    EXPECT_FALSE(d.mouseInCtrlRect());
}

TEST(StyleDelegate, CheckBoxClicksReportWithoutChangingTheRow)
{
    QTemporaryDir dir;
    QImage box(32, 32, QImage::Format_ARGB32);
    box.fill(Qt::white);
    ASSERT_TRUE(box.save(dir.filePath("c.png")));
    Table t(0, 2);
    QZVBaseStyleDelegate d;
    t.use(&d);
    QSignalSpy spy(&d, &QZVBaseStyleDelegate::emitCheckStateChange);

    // No check column: nothing is reported.
    EXPECT_FALSE(sendMouse(d, t, QEvent::MouseButtonPress, {10, 15}));
    EXPECT_EQ(0, spy.count());

    d.setCheckInColumn(0);
    // The image is 32 pixels wide and high, and the box takes half of that, 16 by 16.
    d.setCheckboxImage(dir.filePath("c.png"), "", dir.filePath("c.png"));
    EXPECT_EQ(16, d.checkboxWidth());
    EXPECT_EQ(16, d.checkboxHeight());
    t.rows[0]->SetCheck(2);
    // The box spans x 5..20, y 7..22 of the cell.
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseButtonPress, {10, 15}));
    ASSERT_EQ(1, spy.count());
    // The signal's second argument is the state asked for: 0 for a checked row, 2 for an unchecked
    // one. The record still holds 2 afterwards, so whoever receives the signal has to store the
    // new state.
    EXPECT_EQ(0, spy.takeFirst().at(1).toInt());
    EXPECT_EQ(2, t.rows[0]->GetCheck());
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseButtonPress, {10, 45}, 1));
    EXPECT_EQ(2, spy.takeFirst().at(1).toInt());

    // A release in the check column is handled even far from the box and reports nothing. A press
    // at x 2 misses the box, which starts at 5.
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseButtonRelease, {90, 15}));
    EXPECT_FALSE(sendMouse(d, t, QEvent::MouseButtonPress, {2, 15}));
    EXPECT_EQ(0, spy.count());
    // Widens the clickable area by 4, so it starts at 5 - 4 = 1 and x 2 now hits.
    d.setCheckboxOffest(4);
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseButtonPress, {2, 15}));
    EXPECT_EQ(1, spy.count());

    // A locked check box neither handles the press nor reports it, so the count stays at 1.
    t.rows[1]->setCheckEnable(false);
    EXPECT_FALSE(sendMouse(d, t, QEvent::MouseButtonPress, {10, 45}, 1));
    EXPECT_EQ(1, spy.count());

    // The box is painted from the checked image.
    QImage img = t.grab();
    EXPECT_EQ(QColor(Qt::white), img.pixelColor(12, 15));
    EXPECT_NE(QColor(Qt::white), img.pixelColor(30, 15));
}

TEST(StyleDelegate, SelectedDeletedRowKeepsDeletedTextColour)
{
    Table t(0);
    QZVBaseStyleDelegate d;
    t.use(&d);
    d.setCheckInColumn(0);
    d.setDrawBottomLine(false);
    // Full block characters fill their whole cell, so the scan line crosses solid stretches of the
    // text colour rather than blended glyph edges.
    t.rows[0]->SetTitle("\u2588\u2588\u2588\u2588\u2588\u2588");
    t.rows[0]->setIsDeleted(true);
    QFont font("DejaVu Sans");
    font.setPixelSize(20);
    t.model.setTextFont(font);
    t.view.selectRow(0);
    QImage img = t.grab();
    int deleted = 0, selectedText = 0;
    for (int x = 0; x < 100; ++x) {
        QColor c = img.pixelColor(x, 15);
        deleted += c == QColor(255, 140, 71);
        selectedText += c == QColor(38, 38, 38);
    }
    EXPECT_GT(deleted, 10);
    // The deleted colour must win over the selected text colour, while the background still
    // changes to the selected one.
    EXPECT_EQ(0, selectedText);
    EXPECT_EQ(QColor(254, 202, 113), img.pixelColor(2, 2)); // selected background
}

TEST(StyleDelegate, BottomLineAndRoundedEnds)
{
    Table t(0);
    QZVBaseStyleDelegate d;
    t.use(&d);
    QImage img = t.grab();
    // The line is the last pixel row of the 30 high cell, y 29; y 28 is already background.
    EXPECT_EQ(QColor(28, 28, 28), img.pixelColor(50, 29));
    EXPECT_EQ(QColor(35, 35, 35), img.pixelColor(50, 28));

    QZVDrawViewRoundedInfo info;
    info.radius = 8;
    info.color = QColor(Qt::magenta);
    d.setDrawRoundedInfo(info);
    img = t.grab();
    // The table's one column is both the first and the last, so the left and right ends are
    // rounded together. The corner pixels outside the curve take the given colour.
    EXPECT_EQ(QColor(Qt::magenta), img.pixelColor(0, 0));
    EXPECT_EQ(QColor(Qt::magenta), img.pixelColor(99, 0));
    EXPECT_EQ(QColor(35, 35, 35), img.pixelColor(50, 10));
    EXPECT_EQ(QColor(35, 35, 35), img.pixelColor(8, 15));
}

// Three buttons that the row's control set knows by address, with hover-only drawing off. The
// delegate is declared after the table, so it is destroyed first.
class ControlDelegateTest : public ::testing::Test
{
protected:
    Table t{3};
    QZVControlStyleDelegate d;
    void SetUp() override
    {
        t.use(&d);
        t.group.setHoverShow(false);
        for (auto& b : t.buttons)
            t.rows[0]->getChunkControl()->addControl(b.get(), ControlButton);
    }
    // Looks the attributes up anew at every call, because assigning to the record replaces its set
    // and would leave a kept pointer dangling.
    ControlAttribute* attr(int i) { return t.rows[0]->getChunkControl()->getControlAttribute(t.buttons[i].get()); }
};

TEST_F(ControlDelegateTest, HiddenWidgetsCloseUpHoverOnlyOnesKeepTheirRoom)
{
    // Three buttons and two gaps take 68 pixels and start at (100 - 68) / 2 = 16. With the middle
    // one hidden, 44 pixels remain and the group is centred again at 28.
    EXPECT_EQ(Runs({{16, 20}, {40, 20}, {64, 20}}), Table::redRuns(t.grab()));
    attr(1)->hidden = true;
    EXPECT_EQ(Runs({{28, 20}, {52, 20}}), Table::redRuns(t.grab()));
    attr(1)->hidden = false;
    attr(1)->hoverOnly = true;
    // The hover-only button still counts in the width, so the group starts at 16 as with three
    // buttons. The third button is drawn at 40, and the free room is at the right end.
    EXPECT_EQ(Runs({{16, 20}, {40, 20}}), Table::redRuns(t.grab()));
    d.setHoverRow(0);
    EXPECT_EQ(Runs({{16, 20}, {40, 20}, {64, 20}}), Table::redRuns(t.grab()));

    // A widget missing from the row's set counts as hidden.
    t.rows[0]->getChunkControl()->addControl(t.buttons[1].get(), ControlButton);
    *t.rows[0] = IBaseChunk(false);
    // Assigning in place keeps the record's address, which the model holds, but empties its
    // control set, so none of the three buttons is drawn.
    EXPECT_TRUE(Table::redRuns(t.grab()).isEmpty());
}

TEST_F(ControlDelegateTest, ReleaseOnEnabledAndDisabledButtons)
{
    QSignalSpy delegateClicks(&d, &QZVBaseStyleDelegate::clickWidgt);
    QSignalSpy first(t.buttons[0].get(), &QZVStyleButton::emitClickIndex);
    // x 20 falls in the first button, 16 to 35. After the release it is in state 1, since the
    // mouse is still over it.
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseButtonRelease, {20, 15}));
    EXPECT_EQ(1, first.count());
    EXPECT_EQ(1, delegateClicks.count());
    EXPECT_EQ(1, t.buttons[0]->getBtnState());

    // Disables the button for this row alone. As with a disabled cell, the delegate reports the
    // click and the button does not.
    attr(0)->enabled = false;
    EXPECT_TRUE(sendMouse(d, t, QEvent::MouseButtonRelease, {20, 15}));
    EXPECT_EQ(1, first.count());
    EXPECT_EQ(2, delegateClicks.count());
    EXPECT_EQ(QColor(128, 128, 128), t.grab().pixelColor(20, 15));

    // Every widget hidden: events go to the default handling.
    for (int i = 0; i < 3; ++i)
        attr(i)->hidden = true;
    EXPECT_FALSE(sendMouse(d, t, QEvent::MouseButtonRelease, {20, 15}));
}

TEST_F(ControlDelegateTest, RecordToolTipOverridesButtonToolTip)
{
    t.buttons[0]->setToolTip("own");
    t.view.show();
    sendMouse(d, t, QEvent::MouseMove, {20, 15});
    EXPECT_EQ("own", QToolTip::text());
    attr(0)->toolTip = "row";
    sendMouse(d, t, QEvent::MouseMove, {20, 15});
    EXPECT_EQ("row", QToolTip::text());
    // The tooltip text is global to the application, so it is cleared for the tests that follow.
    QToolTip::hideText();
}

namespace {
// Records the progress option it is asked to draw.
class RecordingStyle : public QProxyStyle
{
public:
    // Mutable because drawControl is const in QStyle and still has to record what it was given.
    mutable QStyleOptionProgressBar last;
    mutable int calls = 0;
    void drawControl(ControlElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override
    {
        if (e == CE_ProgressBar) {
            // Copies the option, since the caller's one is gone after the paint. The cast gives
            // null for another option type, so it is done just for the progress bar element.
            last = *qstyleoption_cast<const QStyleOptionProgressBar*>(o);
            ++calls;
        }
        QProxyStyle::drawControl(e, o, p, w);
    }
};
} // namespace

TEST(ControlDelegate, ProgressShowsTruncatedRowValue)
{
    Table t(0);
    QZVControlStyleDelegate d;
    QZVStyleProgress bar;
    bar.resize(60, 10);
    bar.setRange(0, 100);
    RecordingStyle* style = new RecordingStyle;
    // setStyle does not take ownership. The style is deleted by hand below, after the bar has let
    // go of it.
    bar.setStyle(style);
    t.group.addProgress(&bar);
    t.group.setHoverShow(false);
    t.use(&d);
    t.rows[0]->getChunkControl()->addControl(&bar, ControlProgress);
    t.rows[0]->getChunkControl()->getControlAttribute(&bar)->value = 42.9;
    t.grab();
    ASSERT_GT(style->calls, 0);
    // The row value 42.9 is cut to 42, not rounded to 43.
    EXPECT_EQ(42, style->last.progress);
    EXPECT_EQ("%50", style->last.text);
    // The bar keeps its own size and is centred in the cell: (100 - 60) / 2 = 20 and (30 - 10) / 2
    // = 10.
    EXPECT_EQ(QRect(20, 10, 60, 10), style->last.rect);
    // A progress bar takes no clicks, so the release goes unhandled although it is over the bar.
    EXPECT_FALSE(sendMouse(d, t, QEvent::MouseButtonRelease, {50, 15}));
    bar.setStyle(nullptr);
    delete style;
}

// A decoration text is never read as an address: an unknown "0x…" text is a
// (missing) file, a registered token names a live image.
TEST(StyleDelegate, AddressLikeDecorationTextIsHarmless)
{
    Table t(0);
    QZVBaseStyleDelegate d;
    t.use(&d);
    t.model.decorate = true;
    d.setDrawImageColumn(0);
    d.setImageDrawType(QZVViewDrawDelegate::PhotoStretch);
    t.rows[0]->SetTitle("0xdeadbeef");
    EXPECT_TRUE(d.getDrawImage(t.model.index(0, 0)).isNull());
    QImage img = t.grab();
    EXPECT_EQ(QColor(35, 35, 35), img.pixelColor(50, 15));

    QImage cover(20, 20, QImage::Format_ARGB32);
    cover.fill(Qt::cyan);
    // Its address serves as the key under which the image is registered and later removed.
    int owner = 0;
    QString token = QZVImageRegistry::registerImage(&owner, cover);
    EXPECT_TRUE(token.startsWith("0x"));
    t.rows[0]->SetTitle(token.toStdString());
    EXPECT_EQ(QColor(Qt::cyan), t.grab().pixelColor(50, 15));
    QZVImageRegistry::unregisterImage(&owner);
    // The title still holds the old token, but after the removal it no longer names an image, so
    // the cell falls back to plain background.
    EXPECT_TRUE(d.getDrawImage(t.model.index(0, 0)).isNull());
    EXPECT_EQ(QColor(35, 35, 35), t.grab().pixelColor(50, 15));
}
