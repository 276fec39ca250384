/*
 * Tests the controls used inside view cells: a button that paints itself from a strip of state
 * pictures, the attributes kept for each control, and a group that sums the widths of its widgets.
 * The button is painted through its style with a state chosen by the test, so neither a window nor
 * a real mouse is involved. The two containers are handed pointers to controls on the stack and
 * looked up by pointer or by index, including ones that have no entry.
 */
#include "IBaseChunk.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QZVStyleButton.h"
#include "ZvTestSupport.h"

#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTemporaryDir>

namespace {

// A four-state strip at double resolution: red, green, blue, grey quarters.
QImage makeStrip(int w, int h)
{
    // The width should divide by four: for 160 the quarters start at 0, 40, 80 and 120.
    QImage img(w, h, QImage::Format_ARGB32);
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, QColor(128, 128, 128)};
    QPainter p(&img);
    for (int i = 0; i < 4; ++i)
        p.fillRect(i * w / 4, 0, w / 4, h, colours[i]);
    return img;
}

// Paints the button with a chosen state, whatever state the widget itself is in, and returns the
// middle pixel. The style takes the state from the option, so hover and press need no events.
QColor paintedFace(QZVStyleButton& button, QStyle::State state)
{
    QImage out(button.size(), QImage::Format_ARGB32);
    // Black is none of the expected colours, so a face that was not painted fails the comparison.
    out.fill(Qt::black);
    QPainter p(&out);
    QStyleOptionButton opt;
    opt.rect = QRect(QPoint(0, 0), button.size());
    opt.state = state;
    button.style()->drawControl(QStyle::CE_PushButton, &opt, &p, &button);
    p.end();
    return out.pixelColor(out.width() / 2, out.height() / 2);
}

} // namespace

TEST(StyleButton, StripGivesSizeAndStateQuarters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("strip.png");
    ASSERT_TRUE(makeStrip(160, 40).save(path));

    QZVStyleButton button;
    button.resize(7, 7);
    EXPECT_FALSE(button.setButtonImage(dir.filePath("missing.png"), "", false));
    // A file that cannot be loaded must leave the size alone.
    EXPECT_EQ(QSize(7, 7), button.size());

    ASSERT_TRUE(button.setButtonImage(path, "", false));
    // 160 / 4 = 40 pixels square for one state, shown at half that size.
    EXPECT_EQ(QSize(20, 20), button.size());
    EXPECT_EQ(button.normalImage().size(), button.selectedImage().size());
    // With no path for the selected strip, the normal one stands in for it.
    EXPECT_EQ(button.normalImage().pixel(10, 10), button.selectedImage().pixel(10, 10));

    button.SetBgSelected(false);
    EXPECT_EQ(QColor(Qt::red), paintedFace(button, QStyle::State_Enabled));
    EXPECT_EQ(QColor(Qt::green), paintedFace(button, QStyle::State_Enabled | QStyle::State_MouseOver));
    EXPECT_EQ(QColor(Qt::blue), paintedFace(button, QStyle::State_Enabled | QStyle::State_Sunken));
    // Without State_Enabled the disabled quarter is used.
    EXPECT_EQ(QColor(128, 128, 128), paintedFace(button, QStyle::State_None));

    QImage null;
    // A null image is refused in the same way as a missing file.
    EXPECT_FALSE(button.setButtonImage(null, null, false));
}

TEST(StyleButton, SelectedStripIsUsedWhenSelected)
{
    QImage normal = makeStrip(160, 40);
    QImage selected(160, 40, QImage::Format_ARGB32);
    // One colour in all four quarters, so the result depends on which strip is chosen and not on
    // the state.
    selected.fill(Qt::yellow);
    QZVStyleButton button;
    ASSERT_TRUE(button.setButtonImage(normal, selected, true));
    button.SetBgSelected(true);
    EXPECT_EQ(QColor(Qt::yellow), paintedFace(button, QStyle::State_Enabled));
    button.SetBgSelected(false);
    EXPECT_EQ(QColor(Qt::red), paintedFace(button, QStyle::State_Enabled));

    QSignalSpy spy(&button, &QZVStyleButton::emitClickIndex);
    // The signal is emitted even for an invalid index.
    button.clickWidgt(QModelIndex());
    EXPECT_EQ(1, spy.count());
}

TEST(ChunkControl, AddingAgainGivesFreshDefaults)
{
    QZVStyleButton a, b;
    QChunkControl set;
    set.addControl(nullptr, ControlButton);
    // Adding null is ignored, and a control that was not added has no attributes.
    EXPECT_EQ(nullptr, set.getControlAttribute(&a));
    set.addControl(&a, ControlProgress);
    ControlAttribute* attr = set.getControlAttribute(&a);
    ASSERT_NE(nullptr, attr);
    EXPECT_EQ(ControlProgress, attr->type);
    // The attributes are changed through the returned pointer, so that adding the control again
    // has something to reset.
    attr->hidden = true;
    attr->toolTip = "x";
    set.addControl(&a, ControlButton);
    // Looked up again because the earlier pointer belongs to the entry as it was before the second
    // addControl.
    attr = set.getControlAttribute(&a);
    EXPECT_FALSE(attr->hidden);
    EXPECT_TRUE(attr->enabled);
    EXPECT_FALSE(attr->hoverOnly);
    EXPECT_TRUE(attr->toolTip.isEmpty());
    EXPECT_EQ(0.0, attr->value);
    EXPECT_EQ(ControlButton, attr->type);
    EXPECT_EQ(nullptr, set.getControlAttribute(&b));
}

TEST(DelegateControl, SummedWidthFollowsRefreshOnly)
{
    QZVStyleButton a, b;
    QZVStyleProgress bar;
    a.resize(30, 20);
    b.resize(20, 20);
    bar.resize(10, 5);
    QDelegateControl group(3);
    EXPECT_EQ(3, group.column());
    EXPECT_EQ(Qt::Alignment(Qt::AlignCenter), group.drawAlignment());
    EXPECT_TRUE(group.hoverShow());
    EXPECT_FALSE(group.customDraw());
    EXPECT_TRUE(group.addButton(&a));
    EXPECT_TRUE(group.addButton(&b));
    EXPECT_EQ(50, group.allWidgetWidth());
    a.resize(40, 20);
    // The sum, 30 + 20, is stored. Resizing a member does not change it until the refresh, which
    // gives 40 + 20 = 60.
    EXPECT_EQ(50, group.allWidgetWidth());
    group.refreshAllWidgetWidth();
    EXPECT_EQ(60, group.allWidgetWidth());

    EXPECT_TRUE(group.addProgress(&bar));
    // The progress bar counts as a member, yet asking for it by index gives null.
    EXPECT_EQ(3, group.count());
    EXPECT_EQ(&b, group.widgetFromIndex(1));
    EXPECT_EQ(nullptr, group.widgetFromIndex(2)); // not a button
    EXPECT_EQ(nullptr, group.widgetFromIndex(3));
    EXPECT_EQ(nullptr, group.widgetFromIndex(-1));
}
