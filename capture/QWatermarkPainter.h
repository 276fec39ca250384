#pragma once

#include "QWatermarkSettings.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

class CParallelTask;
class QPaintDevice;
class QPainter;

// The job one blend hands to the worker pool. Both pictures are 4 bytes per
// pixel in memory order blue, green, red, alpha.
struct WatermarkBlendParam
{
    bool blend = false;      // false: copy rows
    int x = 0;               // source's top-left in the destination
    int y = 0;
    int alpha = 255;         // overall opacity
    const uchar* src = nullptr;
    uchar* dst = nullptr;
    int srcWidth = 0;
    int srcHeight = 0;
    int srcBytesPerPixel = 4;
    int srcBytesPerLine = 0;
    int dstWidth = 0;
    int dstHeight = 0;
    int dstBytesPerPixel = 4;
    int dstBytesPerLine = 0;
};

// Draws the image and text watermarks into a frame. The image watermark is
// prepared once per recording and blended by a pool of four row ranges;
// small pictures and all text are drawn with a QPainter. One painter must not
// be used by two threads at once.
class QWatermarkPainter : public QObject
{
    Q_OBJECT
public:
    enum AlphaMixMode { AlphaBlend = 0, AlphaAdditive = 1 };

    explicit QWatermarkPainter(QObject* parent = nullptr);
    ~QWatermarkPainter() override;

    void SetPaintDevice(QPaintDevice* device);
    void SetWatermarkTextSetting(IWatermarkTextSource* source);
    void SetWatermarkImageSetting(IWatermarkImageSource* source);
    void SetScale(double scale) { m_dScale = scale; }
    void SetInvalidBrushColor(QColor c) { m_invalidBrushColor = c; }
    void SetIsInvalidBeforeDraw(bool on) { m_bInvalidBeforeDraw = on; }
    void SetInvalidBrushMode(bool colour) { m_bInvalidBrushMode = colour; }
    void SetInvalidBrushImage(const QImage& img) { m_invalidBrushImage = img.copy(); }
    void SetAlphaMixMode(AlphaMixMode mode) { m_eAlphaMixMode = mode; }

    bool PreProcessWatermarkImage();
    bool HasPreparedImage() const { return m_bPrepared && m_pPrepared && !m_pPrepared->isNull(); }

    static bool CopyImageData(uchar* dst, int bytesPerRow, int rows, int dstBytesPerLine, const uchar* src,
                              int srcBytesPerRow, int srcRows, int srcBytesPerLine);
    // Pool workers: part i of n of the job's visible rows.
    static void BlendWorker(void* job, int part, int parts);
    static void AdditiveWorker(void* job, int part, int parts);
    // The rows part i of n handles: first row and count (count 0: nothing).
    static void SplitRows(int visibleRows, int part, int parts, int* first, int* count);
    // "ABC" -> "A\nB\nC", keeping existing line feeds.
    static QString VerticalText(const QString& text);

public slots:
    bool OnDrawWatermarkEx();
    bool OnDrawWatermark();

private:
    struct Picture
    {
        QImage image;   // scaled, mirrored, maybe rotated
        int w = 0;      // scaled size before rotation
        int h = 0;
    };
    bool loadCached(const QString& path);
    bool buildPicture(const WatermarkImageValues& v, bool rotate, Picture* out);
    void clearDevice(QPainter& p, int W, int H);
    void drawImageEx(QImage* frame, const WatermarkImageValues& v);
    void drawImagePainter(QPainter& p, int W, int H, const WatermarkImageValues& v);
    void drawText(QPainter& p, int W, int H);
    QPointF cellCentre(int align, double dPosX, double dPosY, double hw, double hh, int W, int H, bool truncate) const;

    QPaintDevice* m_pDevice = nullptr;
    bool m_bInvalidBeforeDraw = false;
    bool m_bInvalidBrushMode = true;
    QColor m_invalidBrushColor = Qt::white;
    QImage m_invalidBrushImage;
    QString m_strCachedPath;
    QImage m_cachedImage;
    IWatermarkTextSource* m_pText = nullptr;
    IWatermarkImageSource* m_pImage = nullptr;
    double m_dScale = 1.0;
    bool m_bPrepared = false;
    QImage* m_pPrepared = nullptr;
    int m_nPreparedWidth = 0;
    int m_nPreparedHeight = 0;
    CParallelTask* m_pPool = nullptr;
    AlphaMixMode m_eAlphaMixMode = AlphaBlend;
};
