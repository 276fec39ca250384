/*
 * Draws an optional background, then the image watermark, then the text watermark onto a paint
 * device. OnDrawWatermarkEx() sends 32-bit QImage frames through a pooled pixel blend and uses a
 * QPainter for other devices, while OnDrawWatermark() does everything with one QPainter. Both take
 * fresh copies of the settings from the installed sources at each call. PreProcessWatermarkImage()
 * can build the scaled and rotated picture beforehand; the pooled path then reuses it, so a later
 * change of path, scale, mirroring or angle shows there after another call to it, while opacity
 * and position are still read per frame.
 */
#include "QWatermarkPainter.h"

#include "CParallelTask.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextOption>
#include <QThread>
#include <QTransform>

#include <cmath>
#include <cstring>

void QWatermarkSettingsHolder::StoreTextScales(double scaleX, double scaleY)
{
    // The lambda holds the scales by value and locks when it runs, so a queued call needs nothing
    // from the caller's stack.
    auto apply = [this, scaleX, scaleY] {
        QMutexLocker g(&m_mutex);
        m_text.dScaleX = scaleX;
        m_text.dScaleY = scaleY;
    };
    if (QThread::currentThread() == thread())
        apply();
    else
        QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
}

QWatermarkPainter::QWatermarkPainter(QObject* parent) : QObject(parent)
{
    m_pPool = new CParallelTask(4, 0);
    m_pPool->SetRecyclable(true);
}

QWatermarkPainter::~QWatermarkPainter()
{
    delete m_pPool; // stops and joins the workers
    delete m_pPrepared;
}

void QWatermarkPainter::SetPaintDevice(QPaintDevice* device)
{
    // Null is ignored and the earlier device stays set. The device is borrowed: this class does
    // not delete it, so it must outlive the drawing calls.
    if (device)
        m_pDevice = device;
}

void QWatermarkPainter::SetWatermarkTextSetting(IWatermarkTextSource* source)
{
    if (source)
        m_pText = source;
}

void QWatermarkPainter::SetWatermarkImageSetting(IWatermarkImageSource* source)
{
    if (source)
        m_pImage = source;
}

bool QWatermarkPainter::loadCached(const QString& path)
{
    // The path is remembered even when loading fails; drawImageEx() therefore also checks for a
    // null image and tries again.
    m_strCachedPath = path;
    m_cachedImage = QImage();
    if (!m_cachedImage.load(path)) {
        // Raw bytes carry no file suffix, so this second attempt identifies the format from the
        // content alone.
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            m_cachedImage.loadFromData(f.readAll());
    }
    return !m_cachedImage.isNull();
}

// Scaled to the frame, mirrored and (for the pooled path) rotated; pictures
// with transparency end up straight-alpha ARGB32, the form the blend expects.
bool QWatermarkPainter::buildPicture(const WatermarkImageValues& v, bool rotate, Picture* out)
{
    // Both scales multiply: with m_dScale 0.5 and dScale 50 the factor is 0.25, so a picture 101
    // pixels wide becomes floor(25.25 + 0.5) = 25. A side that rounds to zero makes the build
    // fail.
    const double f = m_dScale * v.dScale / 100.0;
    out->w = (int)std::floor(m_cachedImage.width() * f + 0.5);
    out->h = (int)std::floor(m_cachedImage.height() * f + 0.5);
    if (out->w < 1 || out->h < 1)
        return false;
    QImage img = m_cachedImage.scaled(out->w, out->h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (v.bMirrorH || v.bMirrorV)
        img = img.mirrored(v.bMirrorH, v.bMirrorV);
    // Rotation enlarges the image to its bounding box, but out->w and out->h keep the size before
    // rotation. Callers place and tile by w and h and use the image's own size to find its corner.
    // Whole turns such as 360 or -720 skip the resampling.
    if (rotate && v.setting.angle % 360 != 0)
        img = img.transformed(QTransform().rotate(v.setting.angle), Qt::SmoothTransformation);
    out->image = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return !out->image.isNull();
}

bool QWatermarkPainter::PreProcessWatermarkImage()
{
    if (!m_pImage)
        return false;
    const WatermarkImageValues v = m_pImage->GetImageValues();
    if (v.strImagePath.isEmpty() || !QFileInfo::exists(v.strImagePath))
        return false;
    // The old picture goes before the new one is loaded, so a failure from here on leaves
    // HasPreparedImage() false and drawImageEx() builds its own picture. An empty or missing path
    // has already returned above and leaves an earlier prepared picture in place.
    delete m_pPrepared;
    m_pPrepared = nullptr;
    if (!loadCached(v.strImagePath)) {
        m_bPrepared = false;
        return false;
    }
    Picture pic;
    if (!buildPicture(v, true, &pic)) {
        m_bPrepared = false;
        m_nPreparedWidth = pic.w;
        m_nPreparedHeight = pic.h;
        return false;
    }
    m_nPreparedWidth = pic.w;
    m_nPreparedHeight = pic.h;
    m_pPrepared = new QImage(pic.image.copy());
    m_bPrepared = true;
    return true;
}

bool QWatermarkPainter::CopyImageData(uchar* dst, int bytesPerRow, int rows, int dstBytesPerLine, const uchar* src,
                                      int srcBytesPerRow, int srcRows, int srcBytesPerLine)
{
    // The source must cover the requested area. The two line strides may differ, since each row is
    // copied separately and padding bytes are left alone.
    if (!dst || !src || srcBytesPerRow < bytesPerRow || srcRows < rows)
        return false;
    for (int y = 0; y < rows; ++y)
        memcpy(dst + (size_t)y * dstBytesPerLine, src + (size_t)y * srcBytesPerLine, bytesPerRow);
    return true;
}

void QWatermarkPainter::SplitRows(int visibleRows, int part, int parts, int* first, int* count)
{
    *first = 0;
    *count = 0;
    if (visibleRows <= 0 || parts <= 0)
        return;
    // The last part takes the remainder: 10 rows in 4 parts give 2, 2, 2 and 4 rows starting at 0,
    // 2, 4 and 6. With fewer rows than parts, as with 3 rows in 4 parts, part 0 does them all.
    const int q = visibleRows / parts;
    if (q == 0) {
        if (part == 0)
            *count = visibleRows;
        return;
    }
    *first = part * q;
    *count = part == parts - 1 ? visibleRows - part * q : q;
}

namespace {

// Clips the job to the destination; false when nothing is visible.
bool clipJob(const WatermarkBlendParam* j, const uchar** src, uchar** dst, int* width, int* height)
{
    if (!j || !j->src || !j->dst || j->srcWidth <= 0 || j->srcHeight <= 0)
        return false;
    // A job that merely touches an edge passes this test and is rejected below, once its clipped
    // width or height comes out as zero.
    if (j->x + j->srcWidth < 0 || j->x > j->dstWidth || j->y + j->srcHeight < 0 || j->y > j->dstHeight)
        return false;
    int x = j->x, y = j->y, w = j->srcWidth, h = j->srcHeight;
    const uchar* s = j->src;
    // A negative position skips source pixels: x = -30 with width 100 on a 50-pixel destination
    // moves the source on by 30, leaves w = 70 at x = 0, and the right-edge clip then cuts w to
    // 50.
    if (x < 0) {
        s += (size_t)(-x) * j->srcBytesPerPixel;
        w += x;
        x = 0;
    }
    if (y < 0) {
        s += (size_t)(-y) * j->srcBytesPerLine;
        h += y;
        y = 0;
    }
    if (x + w > j->dstWidth)
        w = j->dstWidth - x;
    if (y + h > j->dstHeight)
        h = j->dstHeight - y;
    if (w <= 0 || h <= 0)
        return false;
    *src = s;
    *dst = j->dst + (size_t)y * j->dstBytesPerLine + (size_t)x * j->dstBytesPerPixel;
    *width = w;
    *height = h;
    return true;
}

inline int effectiveAlpha(int sa, int alpha)
{
    // Integer form of sa * alpha / 255: 128 and 128 give 4210943 >> 16 = 64. An opaque source
    // pixel yields exactly alpha, so nothing is lost at full coverage.
    return alpha == 255 ? sa : (sa * alpha * 257 + 255) >> 16;
}

void runWorker(void* job, int part, int parts, bool additive)
{
    const WatermarkBlendParam* j = static_cast<const WatermarkBlendParam*>(job);
    const uchar* src;
    uchar* dst;
    int w, h;
    if (!clipJob(j, &src, &dst, &w, &h))
        return;
    int first, count;
    // Each part clips the shared job for itself and writes its own rows. The ranges do not
    // overlap, so the workers need no lock among themselves.
    QWatermarkPainter::SplitRows(h, part, parts, &first, &count);
    for (int row = first; row < first + count; ++row) {
        const uchar* s = src + (size_t)row * j->srcBytesPerLine;
        uchar* d = dst + (size_t)row * j->dstBytesPerLine;
        // A plain copy replaces the alpha byte too and relies on source and destination having the
        // same pixel size.
        if (!j->blend) {
            memcpy(d, s, (size_t)w * j->srcBytesPerPixel);
            continue;
        }
        for (int x = 0; x < w; ++x, s += j->srcBytesPerPixel, d += j->dstBytesPerPixel) {
            const int A = effectiveAlpha(s[3], j->alpha);
            const int a = d[3];
            // Here the colour is taken from the source whatever its alpha, and only the alpha
            // values add up, capped at 255: 200 + 100 gives 255.
            if (additive) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = (uchar)qMin(255, a + A);
                continue;
            }
            // The mix below divides by 256, which would leave an opaque pixel slightly short of
            // its colour (a difference of 255 would give 254), so full alpha is copied directly.
            if (A == 255) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            } else if (A != 0) {
                // The difference is signed, so darker sources work as well: d = 100, s = 200, A =
                // 128 gives 100 + 50 = 150, and with the colours swapped 200 - 50 = 150.
                for (int c = 0; c < 3; ++c)
                    d[c] = (uchar)(d[c] + (((int)s[c] - (int)d[c]) * A >> 8));
            }
            // The result alpha is A + a - A * a / 255, so an opaque destination stays opaque: a =
            // 255 and A = 128 give 128 + 255 - 128 = 255.
            const int a2 = A == 255 ? a : (a * A * 257 + 255) >> 16;
            d[3] = (uchar)(A + a - a2);
        }
    }
}

int gridColumn(int align)
{
    return align % 3;
}

} // namespace

void QWatermarkPainter::BlendWorker(void* job, int part, int parts)
{
    runWorker(job, part, parts, false);
}

void QWatermarkPainter::AdditiveWorker(void* job, int part, int parts)
{
    runWorker(job, part, parts, true);
}

QString QWatermarkPainter::VerticalText(const QString& text)
{
    QString s = text;
    if (s.size() <= 1)
        return s;
    // Running from the end keeps the positions still to be visited unchanged by the insertions:
    // "ABC" becomes "AB\nC" and then "A\nB\nC".
    for (int i = s.size() - 1; i >= 1; --i)
        if (s.at(i) != QLatin1Char('\n'))
            s.insert(i, QLatin1Char('\n'));
    return s;
}

// The centre of a watermark of half size (hw, hh): free at the fractions, or
// one of the nine cells (a value above 8 counts as the first).
QPointF QWatermarkPainter::cellCentre(int align, double dPosX, double dPosY, double hw, double hh, int W, int H,
                                      bool truncate) const
{
    // The fractions place the top-left corner, and the half size is added to reach the centre: W =
    // 1920, dPosX = 0.25 and hw = 50 give x = 530.
    if (align < 0) {
        double x = hw + W * dPosX, y = hh + H * dPosY;
        if (truncate) {
            x = std::trunc(x);
            y = std::trunc(y);
        }
        return QPointF(x, y);
    }
    if (align > 8)
        align = 0;
    // Cells count row by row, so align 5 is column 2, row 1: against the right edge and vertically
    // centred.
    const int col = gridColumn(align), row = align / 3;
    const double x = col == 0 ? hw : col == 1 ? (double)(W >> 1) : W - hw;
    const double y = row == 0 ? hh : row == 1 ? (double)(H >> 1) : H - hh;
    return QPointF(x, y);
}

void QWatermarkPainter::clearDevice(QPainter& p, int W, int H)
{
    const QPainter::CompositionMode old = p.compositionMode();
    // Source mode replaces the old pixels including their alpha; the default mode would let them
    // show through a translucent brush.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_bInvalidBrushMode)
        p.fillRect(QRect(0, 0, W, H), m_invalidBrushColor);
    else
        p.drawImage(0, 0, m_invalidBrushImage);
    p.setCompositionMode(old);
}

namespace {

struct TileGrid
{
    int tw = 1, th = 1, cols = 0, rows = 0, offset = 0;
};

// Tile sizes never drop below one pixel: no division by zero, no endless grid.
TileGrid makeGrid(int tw, int th, int W, int H, int staggered)
{
    // The counts round up so that partial tiles cover the edge: W = 1000 with tw = 300 gives 4
    // columns. The offset starts odd rows to the left: staggered 10 gives 150 - 300 = -150, half a
    // tile, and staggered 0 gives a full tile, which lines up with the even rows. That shift is
    // why the callers draw one extra tile in odd rows.
    TileGrid g;
    g.tw = qMax(1, tw);
    g.th = qMax(1, th);
    g.cols = (W - 1 + g.tw) / g.tw;
    g.rows = (H - 1 + g.th) / g.th;
    g.offset = (staggered * g.tw) / 20 - g.tw;
    return g;
}

} // namespace

void QWatermarkPainter::drawImageEx(QImage* frame, const WatermarkImageValues& v)
{
    Picture pic;
    if (HasPreparedImage()) {
        pic.image = *m_pPrepared;
        pic.w = m_nPreparedWidth;
        pic.h = m_nPreparedHeight;
    } else {
        // The decoded file is reused from frame to frame while the path stays the same, ignoring
        // case; scaling and rotation are still repeated on each call.
        if (m_strCachedPath.compare(v.strImagePath, Qt::CaseInsensitive) != 0 || m_cachedImage.isNull())
            loadCached(v.strImagePath);
        if (m_cachedImage.isNull() || !buildPicture(v, true, &pic))
            return;
    }
    const int W = frame->width(), H = frame->height();
    const int rw = pic.image.width(), rh = pic.image.height();
    const int hw = pic.w / 2, hh = pic.h / 2;

    WatermarkBlendParam job;
    // Rows can be copied outright only when no pixel can be see-through. A rotated picture has
    // transparent corners, so it is blended.
    job.blend = pic.image.hasAlphaChannel() || v.setting.alpha != 255 || v.setting.angle % 360 != 0;
    job.alpha = v.setting.alpha;
    job.src = pic.image.constBits();
    job.srcWidth = rw;
    job.srcHeight = rh;
    job.srcBytesPerPixel = pic.image.depth() / 8;
    job.srcBytesPerLine = pic.image.bytesPerLine();
    // bits() detaches a frame that shares its pixels, which may copy it, so the pointer is fetched
    // once here before any worker writes.
    job.dst = frame->bits();
    job.dstWidth = W;
    job.dstHeight = H;
    job.dstBytesPerPixel = frame->depth() / 8;
    job.dstBytesPerLine = frame->bytesPerLine();
    ParallelTaskFunc fn = m_eAlphaMixMode == AlphaAdditive ? &AdditiveWorker : &BlendWorker;

    if (v.bTiled) {
        // The spacing applies on both sides of a tile: nTileSpace 20 at scale 1 adds 40 pixels, so
        // a picture 100 wide repeats every 140.
        const double s = v.nTileSpace * 2 * m_dScale;
        const TileGrid g = makeGrid((int)std::floor(pic.w + s + 0.5), (int)std::floor(pic.h + s + 0.5), W, H,
                                    v.nTileStaggered);
        for (int k = 0; k < g.rows; ++k) {
            const bool odd = k & 1;
            const int cy = (int)std::floor(g.th * 0.5 + 0.5) + k * g.th;
            int cx = (int)std::trunc((odd ? g.offset : 0) + g.tw * 0.5 + 0.5);
            for (int i = 0; i < g.cols + (odd ? 1 : 0); ++i, cx += g.tw) {
                job.x = cx - rw / 2;
                job.y = cy - rh / 2;
                // The one job on the stack is rewritten for the next tile, so this loop depends on
                // RunTask() being finished with it when it returns.
                m_pPool->RunTask(fn, &job);
            }
        }
        return;
    }
    const QPointF c = cellCentre(v.nAlign, v.dPosX, v.dPosY, hw, hh, W, H, true);
    // If either side is below 41 pixels before rotation, the picture is drawn by a QPainter, with
    // the overall opacity set on the painter instead of in the job.
    if (pic.h < 41 || pic.w < 41) {
        QPainter p(frame);
        p.setOpacity(v.setting.alpha / 255.0);
        p.translate(c);
        p.drawImage(QPointF(-rw / 2, -rh / 2), pic.image);
        return;
    }
    job.x = (int)c.x() - rw / 2;
    job.y = (int)c.y() - rh / 2;
    if (QRect(job.x, job.y, rw, rh).intersects(QRect(0, 0, W, H)))
        m_pPool->RunTask(fn, &job);
}

void QWatermarkPainter::drawImagePainter(QPainter& p, int W, int H, const WatermarkImageValues& v)
{
    // Loads the file again on every call, and does not use the prepared picture.
    if (!loadCached(v.strImagePath))
        return;
    Picture pic;
    // Rotation is left out of the picture because place() turns the painter around the centre
    // instead.
    if (!buildPicture(v, false, &pic))
        return;
    const double hw = std::floor(pic.w * 0.5 + 0.5), hh = std::floor(pic.h * 0.5 + 0.5);
    // The outer save keeps the opacity from leaking into the text that OnDrawWatermark() draws
    // next with the same painter.
    p.save();
    p.setOpacity(v.setting.alpha / 255.0);
    auto place = [&](QPointF centre) {
        p.save();
        p.translate(centre);
        p.rotate(v.setting.angle);
        p.drawImage(QPointF(-hw, -hh), pic.image);
        p.restore();
    };
    if (v.bTiled) {
        const double s = v.nTileSpace * 2 * m_dScale;
        const TileGrid g = makeGrid((int)std::floor(pic.w + s + 0.5), (int)std::floor(pic.h + s + 0.5), W, H,
                                    v.nTileStaggered);
        for (int k = 0; k < g.rows; ++k) {
            const bool odd = k & 1;
            const double cy = std::floor(g.th * 0.5 + 0.5) + k * g.th;
            double cx = (odd ? g.offset : 0) + std::floor(g.tw * 0.5 + 0.5);
            for (int i = 0; i < g.cols + (odd ? 1 : 0); ++i, cx += g.tw)
                place(QPointF(cx, cy));
        }
    } else {
        place(cellCentre(v.nAlign, v.dPosX, v.dPosY, hw, hh, W, H, false));
    }
    p.restore();
}

void QWatermarkPainter::drawText(QPainter& p, int W, int H)
{
    WatermarkTextValues v = m_pText->GetTextValues();
    // Written as a negated comparison so that NaN is rejected too; the clamps below divide by the
    // point size.
    if (v.strText.isEmpty() || !(v.dPointSize > 0))
        return; // no size to draw at
    p.save();
    p.setOpacity(v.setting.alpha / 255.0);
    p.setPen(v.colorText);

    double pt = v.dScaleX * v.dPointSize / 100.0;
    // The font size is held between 1 and 1000 points, judged by dScaleX alone, and both scales
    // are replaced together. For size 28 at 2 percent, pt is 0.56, so both become 100 / 28 = 3.57
    // percent and pt is 1. Storing them keeps the record in step with what is drawn.
    if (pt < 1.0) {
        v.dScaleX = v.dScaleY = 100.0 / v.dPointSize;
        pt = 1.0;
        m_pText->StoreTextScales(v.dScaleX, v.dScaleY);
    } else if (pt > 1000.0) {
        v.dScaleX = v.dScaleY = 100000.0 / v.dPointSize;
        pt = 1000.0;
        m_pText->StoreTextScales(v.dScaleX, v.dScaleY);
    }
    QFont font = p.font();
    QString family = v.strFontName;
    // Windows marks the vertical variant of a font with a leading '@'; removing it selects the
    // ordinary family.
    if (family.startsWith(QLatin1Char('@')))
        family.remove(0, 1);
    font.setFamily(family);
    font.setPointSizeF(pt);
    font.setBold(v.setting.bold != 0);
    font.setItalic(v.setting.italic != 0);
    font.setUnderline(v.setting.underline != 0);
    font.setStrikeOut(v.setting.strikeout != 0);
    p.setFont(font);

    // The margin counts on both sides: nWidth 200, margin 4 and 50 percent give 208 * 0.5 = 104.
    // The frame scale is left out because the painter's own scale adds it while drawing.
    const int w = (int)((2 * v.nMarginH + v.nWidth) * v.dScaleX / 100.0);
    const int h = (int)(v.nHeight * v.dScaleY / 100.0);
    QTextOption opt(Qt::AlignCenter);
    opt.setWrapMode(QTextOption::WordWrap);
    const QString text = v.bVertically ? VerticalText(v.strText) : v.strText;
    // sw and sh are the box size in frame pixels, used for placing and tiling, while box stays
    // unscaled and centred on the origin so that the text turns around its middle.
    const double sw = std::floor(m_dScale * w + 0.5), sh = std::floor(m_dScale * h + 0.5);
    const QRectF box(-std::floor(w * 0.5 + 0.5), -std::floor(h * 0.5 + 0.5), w, h);

    if (!v.bTiled) {
        const double hw = std::floor(sw * 0.5 + 0.5), hh = std::floor(sh * 0.5 + 0.5);
        p.translate(cellCentre(v.nAlign, v.dPosX, v.dPosY, hw, hh, W, H, false));
        p.rotate(v.nAngle);
        p.scale(m_dScale, m_dScale);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.drawText(box, text, opt);
    } else {
        const double s = v.nTileSpace * 2 * m_dScale;
        const TileGrid g = makeGrid((int)std::trunc(sw + s), (int)std::trunc(sh + s), W, H, v.nTileStaggered);
        for (int k = 0; k < g.rows; ++k) {
            const bool odd = k & 1;
            const double cy = std::floor(g.th * 0.5 + 0.5) + k * g.th;
            double cx = (odd ? g.offset : 0) + std::floor(g.tw * 0.5 + 0.5);
            for (int i = 0; i < g.cols + (odd ? 1 : 0); ++i, cx += g.tw) {
                // Transforms accumulate on a painter, so each tile starts again from the saved
                // state.
                p.save();
                p.translate(cx, cy);
                p.rotate(v.nAngle);
                p.scale(m_dScale, m_dScale);
                p.setRenderHint(QPainter::TextAntialiasing);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawText(box, text, opt);
                p.restore();
            }
        }
    }
    p.restore();
}

bool QWatermarkPainter::OnDrawWatermarkEx()
{
    // A true result means that a device and at least one source were set, not that something was
    // drawn.
    if (!m_pDevice || (!m_pText && !m_pImage))
        return false;
    const int W = m_pDevice->width();
    const int H = m_pDevice->height();
    if (m_bInvalidBeforeDraw) {
        // The block ends this painter before the pixels are written directly and before another
        // painter opens on the device, as a paint device takes one active painter at a time.
        QPainter p(m_pDevice);
        clearDevice(p, W, H);
    }
    if (m_pImage) {
        const WatermarkImageValues v = m_pImage->GetImageValues();
        if (!v.strImagePath.isEmpty() && QFileInfo::exists(v.strImagePath)) {
            // The device type check is what makes the downcast valid. The blend steps through
            // 4-byte pixels, hence the depth test.
            QImage* frame = m_pDevice->devType() == QInternal::Image ? static_cast<QImage*>(m_pDevice) : nullptr;
            if (frame && frame->depth() == 32) {
                drawImageEx(frame, v);
            } else {
                // The pooled blend writes pixels directly; anything else is drawn.
                QPainter p(m_pDevice);
                drawImagePainter(p, W, H, v);
            }
        }
    }
    if (m_pText) {
        // No painter for an empty text: starting one on a picture the screen
        // grabber still shares would copy the whole picture.
        const WatermarkTextValues v = m_pText->GetTextValues();
        // drawText() fetches its own copy and repeats this test, since the settings can change
        // between the two reads.
        if (!v.strText.isEmpty() && v.dPointSize > 0) {
            QPainter p(m_pDevice);
            drawText(p, W, H);
        }
    }
    return true;
}

bool QWatermarkPainter::OnDrawWatermark()
{
    if (!m_pDevice || (!m_pText && !m_pImage))
        return false;
    // A single painter serves the background, image and text here, so this path suits devices that
    // are not images and leaves the pool and the prepared picture unused.
    QPainter p(m_pDevice);
    const int W = m_pDevice->width();
    const int H = m_pDevice->height();
    if (m_bInvalidBeforeDraw)
        clearDevice(p, W, H);
    if (m_pImage) {
        const WatermarkImageValues v = m_pImage->GetImageValues();
        if (!v.strImagePath.isEmpty() && QFileInfo::exists(v.strImagePath))
            drawImagePainter(p, W, H, v);
    }
    if (m_pText)
        drawText(p, W, H);
    return true;
}

#include "moc_QWatermarkPainter.cpp"
