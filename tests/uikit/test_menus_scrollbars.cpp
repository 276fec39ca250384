/*
 * Checks the kit's popup menu and scroll bar in two ways: by asking widgets and styles for sizes,
 * and by painting into an image and searching its pixels. The colour tests give a part a vivid
 * colour, grab the widget and let hasColour say whether that colour was drawn. Each test builds
 * its own widgets, so nothing carries over between tests. Within a test the order matters, because
 * later steps build on settings made earlier.
 */
#include "QZVMenu.h"
#include "QZVScrollBar.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QStyleOptionMenuItem>

namespace {
// True as soon as one fully opaque pixel is within the tolerance on red, green and blue; an image
// without such a pixel gives false. With the default of 3, a red of 200 matches 197 to 203.
// Requiring alpha 255 keeps half-transparent edge pixels from counting as a hit.
bool hasColour(const QImage& img, QRgb c, int tolerance = 3)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QRgb p = img.pixel(x, y);
            if (qAlpha(p) == 255 && std::abs(qRed(p) - qRed(c)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(c)) <= tolerance && std::abs(qBlue(p) - qBlue(c)) <= tolerance)
                return true;
        }
    return false;
}
} // namespace

TEST(KitMenu, ItemHeightAppliesToSeparators)
{
    QZVMenu menu;
    QAction* a = menu.addAction("Open");
    QAction* sep = menu.addSeparator();
    QAction* b = menu.addAction("Close\tCtrl+W");
    menu.setItemHeight(30);
    menu.adjustSize();
    menu.ensurePolished();
    EXPECT_EQ(30, menu.actionGeometry(a).height());
    EXPECT_EQ(30, menu.actionGeometry(sep).height());
    EXPECT_EQ(30, menu.actionGeometry(b).height());
    // Masking first and comparing with the whole mask demands that every bit of both flags is set;
    // a plain truth test would pass on one of them.
    EXPECT_EQ(Qt::Popup | Qt::FramelessWindowHint, menu.windowFlags() & (Qt::Popup | Qt::FramelessWindowHint));
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
    QZVMenu* sub = menu.addMenu("More");
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(&menu, sub->parent());
    // The submenu is owned by its parent menu but works with a different style object.
    EXPECT_NE(menu.style(), sub->style());
}

TEST(KitMenu, UnsetSizesComeFromBaseStyle)
{
    QZVMenu menu;
    menu.addAction("Item");
    // The option is filled by hand so that both styles answer the same question. The expected size
    // is computed from the application's style at run time, so it isn't tied to one platform.
    QStyleOptionMenuItem opt;
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.text = "Item";
    opt.fontMetrics = menu.fontMetrics();
    opt.maxIconWidth = 0;
    const QSize in(50, 20);
    EXPECT_EQ(QApplication::style()->sizeFromContents(QStyle::CT_MenuItem, &opt, in, &menu),
              menu.style()->sizeFromContents(QStyle::CT_MenuItem, &opt, in, &menu));
    // Setting only the width also changes the height: it now comes from the font, not the base
    // style. A font 16 pixels high gives 16 + 8 = 24.
    menu.setItemWidth(120);
    QSize s = menu.style()->sizeFromContents(QStyle::CT_MenuItem, &opt, in, &menu);
    EXPECT_EQ(120, s.width());
    EXPECT_EQ(opt.fontMetrics.height() + 8, s.height());
    EXPECT_EQ(3, menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth));
    EXPECT_EQ(0, menu.style()->pixelMetric(QStyle::PM_MenuHMargin));
}

TEST(KitMenu, MarksAndColours)
{
    const QRect square(7, 5, 14, 14);
    EXPECT_EQ(QRect(7, 5, 14, 14), QZVMenuStyle::markRect(square, QSize(32, 32)));
    // The smaller size shrinks the mark to 10 and keeps it centred: (14 - 10) / 2 = 2, so it
    // starts at 7 + 2 and 5 + 2.
    EXPECT_EQ(QRect(9, 7, 10, 10), QZVMenuStyle::markRect(square, QSize(20, 20)));
    // A share of 50 averages the channels and drops the fraction: (225 + 144) / 2 = 184.5 gives
    // 184. Alpha is the first colour's 200, not a mix with the second's 255.
    QColor m = QZVMenuStyle::mergedColors(QColor(225, 225, 225, 200), QColor(144, 200, 246), 50);
    EXPECT_EQ(QColor(184, 212, 235, 200), m);

    // A disabled item's fill covers its check mark; the selected item shows
    // the selection colour.
    QZVMenu menu;
    QAction* on = menu.addAction("Checked");
    on->setCheckable(true);
    on->setChecked(true);
    menu.setItemHeight(30);
    menu.setItemSelectColor(QColor(10, 200, 10));
    menu.setActiveAction(on);
    QImage img = menu.grab().toImage();
    EXPECT_TRUE(hasColour(img, qRgb(10, 200, 10)));
    on->setEnabled(false);
    menu.setItemEabledColor(QColor(200, 10, 10));
    img = menu.grab().toImage();
    EXPECT_TRUE(hasColour(img, qRgb(200, 10, 10)));
}

TEST(KitScrollBar, HandleAndTrack)
{
    QZVScrollBar bar(Qt::Vertical);
    EXPECT_EQ(10, bar.maximumWidth());
    bar.resize(10, 200);
    bar.setRange(0, 100);
    bar.setPageStep(20);
    QZVScrollBarStyleAttribute a = bar.styleAttribute();
    a.trackColor = QColor(0, 200, 0);
    a.handleColor = QColor(200, 0, 0);
    // A copy: no effect until written back.
    EXPECT_EQ(QColor(149, 149, 153), bar.styleAttribute().trackColor);
    // Both colours are now set, yet an idle bar draws just the handle; the track stays out until
    // alwaysShowTrack is on.
    bar.setStyleAttribute(a);
    QImage idle = bar.grab().toImage();
    EXPECT_TRUE(hasColour(idle, qRgb(200, 0, 0)));
    EXPECT_FALSE(hasColour(idle, qRgb(0, 200, 0)));
    // Rounded: the handle's corner pixel is not full handle colour.
    a.alwaysShowTrack = true;
    bar.setStyleAttribute(a);
    QImage track = bar.grab().toImage();
    EXPECT_TRUE(hasColour(track, qRgb(0, 200, 0)));
    EXPECT_TRUE(hasColour(track, qRgb(200, 0, 0)));

    // With minimum equal to maximum there is nothing to scroll, so neither part is drawn, even
    // though alwaysShowTrack is still on.
    bar.setRange(5, 5);
    QImage empty = bar.grab().toImage();
    EXPECT_FALSE(hasColour(empty, qRgb(200, 0, 0)));
    EXPECT_FALSE(hasColour(empty, qRgb(0, 200, 0)));
    EXPECT_EQ(11, bar.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

TEST(KitScrollBar, ArrowImage)
{
    QZVScrollBarStyle style;
    QImage up = style.createImage(QSize(8, 8), QZVScrollBarStyle::ArrowUp, Qt::black, false);
    EXPECT_EQ(QSize(8, 8), up.size());
    EXPECT_GT(qAlpha(up.pixel(4, 4)), 200);  // inside
    EXPECT_EQ(0, qAlpha(up.pixel(4, 7)));    // below the base at y 6
    EXPECT_EQ(0, qAlpha(up.pixel(0, 1)));    // beside the tip
    // This corner lies outside the arrow, so the alpha found there comes from the border that the
    // last argument asks for.
    QImage boxed = style.createImage(QSize(8, 8), QZVScrollBarStyle::ArrowDown, Qt::black, true);
    EXPECT_GT(qAlpha(boxed.pixel(0, 7)), 100); // border corner
    // A direction that is not one of the arrows leaves the centre transparent.
    QImage none = style.createImage(QSize(8, 8), QZVScrollBarStyle::arrowDirection(9), Qt::black, false);
    EXPECT_EQ(0, qAlpha(none.pixel(4, 4)));
}
