// The colour swatch button: frame and swatch as painted, the tool tip.
#include "QColorButton.h"

#include <gtest/gtest.h>

#include <QImage>

TEST(ColorButton, SwatchInsetShowsTheFrame)
{
    const struct {
        int border;
        bool frameShows;
    } rows[] = { { 0, false }, { 4, true } };
    for (const auto& row : rows) {
        QColorButton b;
        b.resize(40, 24);
        b.SetBackgroundColor(Qt::white, false);
        b.SetForegroundColor(QColor(200, 10, 20), false);
        b.SetBorderWidth(row.border);
        const QImage shot = b.grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        EXPECT_EQ(shot.pixelColor(int(20 * dpr), int(12 * dpr)), QColor(200, 10, 20)) << row.border;
        // A pixel inside the frame band, clear of the rounded corners.
        EXPECT_EQ(shot.pixelColor(int(20 * dpr), int(1 * dpr)) == QColor(Qt::white), row.frameShows) << row.border;
    }
    QColorButton b;
    b.SetForegroundColor(QColor(18, 52, 86));
    EXPECT_EQ(b.toolTip(), "#123456");
    EXPECT_EQ(b.GetForegroundColor(), QColor(18, 52, 86));
}

TEST(ColorButton, SettingsPageLook)
{
    // The pages' configuration: border 4, frame (72,72,72), the stored colour.
    QColorButton b;
    b.resize(58, 22);
    b.SetBorderWidth(4);
    b.SetBackgroundColor(QColor(72, 72, 72), false);
    b.SetForegroundColor(QColor(252, 202, 0), false);
    const QImage shot = b.grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    EXPECT_EQ(QColor(72, 72, 72), shot.pixelColor(int(1 * dpr), int(11 * dpr)));
    EXPECT_EQ(QColor(252, 202, 0), shot.pixelColor(int(29 * dpr), int(11 * dpr)));
    EXPECT_EQ("#fcca00", b.toolTip());
}
