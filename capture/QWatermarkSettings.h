#pragma once

#include "WatermarkParams.h"

#include <QColor>
#include <QMutex>
#include <QObject>
#include <QString>

// What the watermark painter reads of the text watermark settings.
struct WatermarkTextValues
{
    QString strText;
    QString strFontName;
    QColor colorText = Qt::black;
    double dPointSize = 28.0;
    double dPosX = 0.0;      // fractions of the frame
    double dPosY = 0.0;
    double dScaleX = 100.0;  // percent of dPointSize
    double dScaleY = 100.0;
    int nWidth = 0;          // measured text box at 100 %
    int nHeight = 0;
    int nAlign = 8;          // -1 free, 0-8 grid cells row by row
    int nAngle = 0;          // degrees
    int nMarginH = 4;
    bool bVertically = false;
    bool bTiled = false;
    int nTileSpace = 20;
    int nTileStaggered = 0;  // twentieths of a tile
    TextWatermarkParam setting; // alpha, bold, italic, underline, strikeout
};

// What the watermark painter reads of the image watermark settings.
struct WatermarkImageValues
{
    QString strImagePath;
    double dPosX = 0.0;
    double dPosY = 0.0;
    double dScale = 100.0;   // percent of the picture's pixel size
    bool bMirrorH = false;
    bool bMirrorV = false;
    bool bTiled = false;
    int nAlign = 4;
    int nTileSpace = 20;
    int nTileStaggered = 0;
    ImageWatermarkParam setting; // angle, alpha
};

// Where the painter gets the text watermark from. The settings layer installs
// an implementation over its record; the painter draws from the copy it is
// handed, so an editor changing the record meanwhile never tears a frame.
class IWatermarkTextSource
{
public:
    virtual ~IWatermarkTextSource() = default;
    // A copy taken under the settings lock.
    virtual WatermarkTextValues GetTextValues() const = 0;
    // The painter clamped the font size; store these scales in the record.
    // May be called from a drawing thread: implementations apply it on the
    // GUI thread.
    virtual void StoreTextScales(double scaleX, double scaleY) = 0;
};

class IWatermarkImageSource
{
public:
    virtual ~IWatermarkImageSource() = default;
    virtual WatermarkImageValues GetImageValues() const = 0;
};

// The plain source: holds both records itself, under its own lock. Scale
// write-backs from other threads are queued to the holder's thread.
class QWatermarkSettingsHolder : public QObject, public IWatermarkTextSource, public IWatermarkImageSource
{
public:
    explicit QWatermarkSettingsHolder(QObject* parent = nullptr) : QObject(parent) {}

    void SetTextValues(const WatermarkTextValues& v)
    {
        QMutexLocker g(&m_mutex);
        m_text = v;
    }
    void SetImageValues(const WatermarkImageValues& v)
    {
        QMutexLocker g(&m_mutex);
        m_image = v;
    }
    WatermarkTextValues GetTextValues() const override
    {
        QMutexLocker g(&m_mutex);
        return m_text;
    }
    WatermarkImageValues GetImageValues() const override
    {
        QMutexLocker g(&m_mutex);
        return m_image;
    }
    void StoreTextScales(double scaleX, double scaleY) override;

private:
    mutable QMutex m_mutex;
    WatermarkTextValues m_text;
    WatermarkImageValues m_image;
};
