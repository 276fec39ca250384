// The preview canvas: size from the record area, background by mode, the
// painter's drawing, coalesced redraws and the full-screen rendition.
#include "QCustomToolTip.h"
#include "QMultiMonitorEnumerator.h"
#include "QWatermarkViewWgt.h"
#include "WatermarkTestSettings.h"

#include <QTest>

using wmtest::WatermarkTest;

TEST_F(WatermarkTest, CanvasFollowsRecordAreaAndBackground)
{
    QWatermarkViewWgt view;
    EXPECT_EQ(view.GetCanvasSize(), QSize(530, 298));
    const QImage checker = view.canvasImage();
    // The checker has two tones; white and black fill the whole picture.
    EXPECT_NE(checker.pixel(5, 5), checker.pixel(15, 5));
    view.SetBackgourndMode(QWatermarkViewWgt::Light);
    EXPECT_EQ(view.canvasImage().pixelColor(100, 100), QColor(Qt::white));
    view.SetBackgourndMode(QWatermarkViewWgt::Dark);
    EXPECT_EQ(view.canvasImage().pixelColor(100, 100), QColor(Qt::black));

    // Without a record area the canvas falls back to 530 x 309.
    settings->q_record.szRec = QSize(-1, -1);
    view.SetBackgourndMode(QWatermarkViewWgt::Dark);
    EXPECT_EQ(view.GetCanvasSize(), QSize(530, 309));
}

TEST_F(WatermarkTest, TextAtBottomRightDrawsOnlyThere)
{
    QWatermarkViewWgt view;
    view.SetBackgourndMode(QWatermarkViewWgt::Dark);
    const QImage clean = view.canvasImage();
    WatermarkTextSetting text;
    text.strText = "Hello";
    text.colorText = qRgb(255, 255, 255);
    text.nWidth = 60;
    text.nHeight = 30;
    text.nAlign = 8;
    view.SetWatermarkTextSetting(&text);
    view.resize(530, 298);
    view.OnNeedUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(view.redrawCount() > 0, 20000);
    const QRect area = wmtest::changedArea(view.canvasImage(), clean);
    ASSERT_FALSE(area.isEmpty());
    EXPECT_GE(area.left(), 530 / 2);
    EXPECT_GE(area.top(), 298 / 2);
    // What the widget shows is that picture.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(wmtest::changedArea(shown.scaled(530, 298), clean).isEmpty(), false);
}

TEST_F(WatermarkTest, EditsWithinOneTickRedrawOnce)
{
    QWatermarkViewWgt view;
    WatermarkTextSetting text;
    text.strText = "A";
    view.SetWatermarkTextSetting(&text);
    // Five edits announced back to back reach the painter once.
    for (int i = 0; i < 5; ++i)
        view.OnNeedUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(view.redrawCount() >= 1, 20000);
    QTest::qWait(200);
    EXPECT_EQ(view.redrawCount(), 1);
}

TEST_F(WatermarkTest, FullScreenRebuildsAtMonitorSize)
{
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1280, 1024));
    QWatermarkViewWgt view;
    view.SetFullScreen(true);
    EXPECT_EQ(view.GetCanvasSize(), QSize(1280, 720));
    EXPECT_DOUBLE_EQ(view.painterScale(), 1280.0 / 530.0);
    EXPECT_TRUE(view.tipWidget()->isVisibleTo(&view));
    view.SetFullScreen(false);
    EXPECT_EQ(view.GetCanvasSize(), QSize(530, 298));
    EXPECT_DOUBLE_EQ(view.painterScale(), 1.0);
}
