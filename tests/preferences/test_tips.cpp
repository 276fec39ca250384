/*
 * Exercises the tip icon and the panel it pops up by sending Enter and Leave events straight to
 * the widget, so no real pointer is needed. The first test follows showing, placing and hiding,
 * for the default panel and then for a caller's own. The second grabs the panel as an image and
 * reads one pixel of its edge.
 */
#include "QTips.h"

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <gtest/gtest.h>

namespace {

void sendHover(QWidget* w, QEvent::Type type)
{
    QEvent e(type);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(Tips, EnterShowsThePanelBelowTheTopLeftAndLeaveHidesIt)
{
    QWidget host;
    host.setGeometry(100, 120, 300, 200);
    QTips tips(&host);
    tips.setGeometry(10, 20, 16, 16);
    host.show();
    QTipsWidget* panel = tips.defaultPanel();
    ASSERT_FALSE(panel->isVisible());

    sendHover(&tips, QEvent::Enter);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(tips.mapToGlobal(QPoint(0, 50)), panel->pos());
    EXPECT_EQ(QSize(200, 50), panel->size());
    sendHover(&tips, QEvent::Leave);
    EXPECT_FALSE(panel->isVisible());

    // A caller's own panel takes the rectangle and replaces the default one.
    QWidget custom;
    tips.setCustomPanel(&custom);
    tips.setPanelGeometry(QRect(5, 30, 120, 40));
    sendHover(&tips, QEvent::Enter);
    EXPECT_TRUE(custom.isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(QRect(tips.mapToGlobal(QPoint(5, 30)), QSize(120, 40)), custom.geometry());
    sendHover(&tips, QEvent::Leave);
    EXPECT_FALSE(custom.isVisible());
}

TEST(Tips, FrameIsDrawnOnlyWithAPositiveWidth)
{
    QTips tips;
    tips.setPanelBackgroundColor(QColor(0, 0, 255));
    QTipsWidget* panel = tips.defaultPanel();
    const QImage framed = panel->grab().toImage();
    // The pixel (0, 25) lies on the left edge, halfway down the 50 pixel high panel. Setting the
    // alpha bits makes it comparable with QColor::rgb(), which is opaque.
    EXPECT_EQ(QColor(214, 214, 214).rgb(), framed.pixel(0, 25) | 0xff000000u);
    tips.setPanelFrameWidth(0);
    const QImage bare = panel->grab().toImage();
    EXPECT_EQ(QColor(0, 0, 255).rgb(), bare.pixel(0, 25) | 0xff000000u);
}
