/*
 * Checks that a source built on two settings objects hands out their values, and that text scales
 * stored from another thread reach the text setting only once the owner's thread runs its events.
 */
#include "QRecordWatermarkSource.h"
#include "VRSettings.h"
#include "ZvTestSupport.h"

#include <QThread>

TEST(RecordWatermarkSource, ReadsCopiesAndWritesScalesBackOnItsThread)
{
    WatermarkTextSetting text;
    text.strText = "Zenvora";
    text.dPointSize = 12;
    text.nAlign = 2;
    text.setting.alpha = 128;
    WatermarkImageSetting image;
    image.strImagePath = "/tmp/logo.png";
    image.dScale = 50;
    QRecordWatermarkSource source(&text, &image);

    WatermarkTextValues tv = source.GetTextValues();
    EXPECT_EQ("Zenvora", tv.strText);
    EXPECT_EQ(2, tv.nAlign);
    EXPECT_EQ(128, tv.setting.alpha);
    EXPECT_EQ(50.0, source.GetImageValues().dScale);

    // From a drawing thread the write-back waits for the owner's event loop.
    QThread* worker = QThread::create([&source] { source.StoreTextScales(8.5, 9.5); });
    worker->start();
    worker->wait();
    delete worker;
    // The worker has already ended, yet the default of 100 still stands, because the write is
    // queued until processEvents() runs.
    EXPECT_EQ(100.0, text.dScaleX);
    QCoreApplication::processEvents();
    EXPECT_EQ(8.5, text.dScaleX);
    EXPECT_EQ(9.5, text.dScaleY);

    // Null settings are allowed: reading gives empty values and storing does nothing.
    QRecordWatermarkSource empty(nullptr, nullptr);
    EXPECT_TRUE(empty.GetTextValues().strText.isEmpty());
    empty.StoreTextScales(1, 1);
}
