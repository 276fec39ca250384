#pragma once
// Paints one overlay picture for the engine: a transparent canvas the size of
// the preview with a picture drawn first and a text over it, each placed at a
// fraction or by an anchor, scaled, rotated, faded, or tiled in staggered rows.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

class QImage;
class QPainter;
class QPoint;
class QRect;

// Anchor codes: left 1, centre 0x10, right 0x20, plus top 8, centre 2, bottom 4; 0 places at x, y.
class QVETransformInfo
{
public:
    QVETransformInfo() { QVETransformInfo::reset(); }
    QVETransformInfo(const QVETransformInfo&) = default;
    QVETransformInfo& operator=(const QVETransformInfo&) = default;
    virtual ~QVETransformInfo() = default;
    virtual void reset();
    // The measured width and height are the painter's output: not compared.
    bool operator==(const QVETransformInfo& o) const;
    bool operator!=(const QVETransformInfo& o) const { return !(*this == o); }

    int nAlpha;                   // percent
    int nAngle;                   // degrees, clockwise about the item's centre
    double dScaleX, dScaleY;      // percent; below 1 drawn at 1
    double dX, dY;                // top-left, fractions of the canvas
    double dWidth, dHeight;       // measured size, fractions of the canvas
    int nAnchor;
    bool bTiled;
    int nSpacing;                 // unscaled pixels, one gap each side
    int nRowOffset;               // percent of a tile step
    double dSrcWidth, dSrcHeight; // pixel size of the loaded picture
};

class QVEPaintTextInfo
{
public:
    QVEPaintTextInfo() { QVEPaintTextInfo::reset(); }
    QVEPaintTextInfo(const QVEPaintTextInfo&) = default;
    QVEPaintTextInfo& operator=(const QVEPaintTextInfo&) = default;
    virtual ~QVEPaintTextInfo() = default;
    virtual void reset();
    bool operator==(const QVEPaintTextInfo& o) const;
    bool operator!=(const QVEPaintTextInfo& o) const { return !(*this == o); }

    QString strText;
    QFont font;
    bool bVertical;               // one character per line
    QColor color;
    QVETransformInfo transform;
};

class QVEPaintImageInfo
{
public:
    QVEPaintImageInfo() { QVEPaintImageInfo::reset(); }
    QVEPaintImageInfo(const QVEPaintImageInfo&) = default;
    QVEPaintImageInfo& operator=(const QVEPaintImageInfo&) = default;
    virtual ~QVEPaintImageInfo() = default;
    virtual void reset();
    bool operator==(const QVEPaintImageInfo& o) const;
    bool operator!=(const QVEPaintImageInfo& o) const { return !(*this == o); }

    QString strPath;
    bool bMirrorH, bMirrorV;
    QVETransformInfo transform;
};

class QVEBaseTextPainter : public QObject
{
    Q_OBJECT
public:
    explicit QVEBaseTextPainter(QObject* parent = nullptr);
    ~QVEBaseTextPainter() override;

    void setPlayPreviewWH(int width, int height);
    void createImage();
    void setTextInfo(const QVEPaintTextInfo& info);
    QVEPaintTextInfo getTextInfo() const { return m_textInfo; }
    // With fit, a newly loaded picture is sized to half the canvas.
    void setImageInfo(QVEPaintImageInfo info, bool fit);
    QVEPaintImageInfo getImageInfo() const { return m_imageInfo; }
    // The canvas (owned by the painter) while there is a text or a picture path; else null.
    QImage* textImage() const;

    void refreshPainter();

protected:
    virtual void refreshPaintImage(QPainter* painter, QRect rect);
    virtual void refreshPaintText(QPainter* painter, QRect rect);
    virtual void drawText(QPainter* painter, QString text, QPoint centre);
    virtual void drawImage(QPainter* painter, QImage& image, QPoint centre);
    virtual bool loadImage(QImage* image, QString path);
    // One read of the file, with the format detected (null) or forced.
    virtual bool readImageFile(QImage* image, const QString& path, const char* format);

    QFont drawFont() const;

private:
    void newCanvas();

    int m_nWidth = 0;
    int m_nHeight = 0;
    QImage* m_pCanvas = nullptr;
    QVEPaintTextInfo m_textInfo;
    QVEPaintImageInfo m_imageInfo;
    QImage* m_pImage = nullptr;
};
