#pragma once

#include "QWatermarkSettings.h"

class WatermarkTextSetting;
class WatermarkImageSetting;

// The watermark painter's view of the recorder's settings records. Every read
// copies the record under the settings' watermark lock; the painter's clamped
// text scales are written back on the thread that owns this object (the GUI
// thread), under the same lock.
class QRecordWatermarkSource : public QObject, public IWatermarkTextSource, public IWatermarkImageSource
{
    Q_OBJECT
public:
    QRecordWatermarkSource(WatermarkTextSetting* text, WatermarkImageSetting* image, QObject* parent = nullptr);

    WatermarkTextValues GetTextValues() const override;
    void StoreTextScales(double scaleX, double scaleY) override;
    WatermarkImageValues GetImageValues() const override;

    static WatermarkTextValues toValues(const WatermarkTextSetting& s);
    static WatermarkImageValues toValues(const WatermarkImageSetting& s);

private:
    void applyScales(double scaleX, double scaleY);

    WatermarkTextSetting* m_text;
    WatermarkImageSetting* m_image;
};
