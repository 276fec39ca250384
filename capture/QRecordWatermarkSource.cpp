/*
 * Copies the recorder's text and image settings records into plain value structs for the painter
 * and writes adjusted text scales back into the text record. The getters and applyScales() take
 * the same project-wide mutex, so a copy holds both scales from before a write or both from after
 * it. A null record yields default values on reading and is ignored on writing.
 */
#include "QRecordWatermarkSource.h"

#include "QProjectSetting.h"
#include "VRSettings.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

QRecordWatermarkSource::QRecordWatermarkSource(WatermarkTextSetting* text, WatermarkImageSetting* image,
                                               QObject* parent)
    : QObject(parent), m_text(text), m_image(image)
{
}

// Takes no lock itself: a caller passing a record that other threads can change must hold the
// watermark mutex, as the getters below do.
WatermarkTextValues QRecordWatermarkSource::toValues(const WatermarkTextSetting& s)
{
    WatermarkTextValues v;
    v.strText = s.strText;
    v.strFontName = s.strFontName;
    // fromRgba() keeps the alpha byte, which the plain QColor(QRgb) constructor would drop.
    v.colorText = QColor::fromRgba(s.colorText);
    v.dPointSize = s.dPointSize;
    v.dPosX = s.dPosX;
    v.dPosY = s.dPosY;
    v.dScaleX = s.dScaleX;
    v.dScaleY = s.dScaleY;
    v.nWidth = s.nWidth;
    v.nHeight = s.nHeight;
    v.nAlign = s.nAlign;
    v.nAngle = s.nAngle;
    v.nMarginH = s.nMarginH;
    v.bVertically = s.bVertically;
    v.bTiled = s.bTiled;
    v.nTileSpace = s.nTileSpace;
    v.nTileStaggered = s.nTileStaggered;
    v.setting = s.setting;
    return v;
}

WatermarkImageValues QRecordWatermarkSource::toValues(const WatermarkImageSetting& s)
{
    WatermarkImageValues v;
    v.strImagePath = s.strImagePath;
    v.dPosX = s.dPosX;
    v.dPosY = s.dPosY;
    v.dScale = s.dScale;
    v.bMirrorH = s.bMirrorH;
    v.bMirrorV = s.bMirrorV;
    v.bTiled = s.bTiled;
    v.nAlign = s.nAlign;
    v.nTileSpace = s.nTileSpace;
    v.nTileStaggered = s.nTileStaggered;
    v.setting = s.setting;
    return v;
}

WatermarkTextValues QRecordWatermarkSource::GetTextValues() const
{
    if (!m_text)
        return WatermarkTextValues();
    // The returned copy is complete before the locker's destructor releases the mutex.
    QMutexLocker lock(&QProjectSetting::watermarkMutex());
    return toValues(*m_text);
}

WatermarkImageValues QRecordWatermarkSource::GetImageValues() const
{
    if (!m_image)
        return WatermarkImageValues();
    QMutexLocker lock(&QProjectSetting::watermarkMutex());
    return toValues(*m_image);
}

void QRecordWatermarkSource::applyScales(double scaleX, double scaleY)
{
    if (!m_text)
        return;
    QMutexLocker lock(&QProjectSetting::watermarkMutex());
    m_text->dScaleX = scaleX;
    m_text->dScaleY = scaleY;
}

void QRecordWatermarkSource::StoreTextScales(double scaleX, double scaleY)
{
    // From another thread the write is only queued, so a read straight afterwards can still return
    // the old scales.
    if (QThread::currentThread() == thread())
        applyScales(scaleX, scaleY);
    else
        QMetaObject::invokeMethod(this, [this, scaleX, scaleY] { applyScales(scaleX, scaleY); },
                                  Qt::QueuedConnection);
}

#include "moc_QRecordWatermarkSource.cpp"
