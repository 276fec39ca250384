/*
 * Paints the file list so that the cells of a row join into one rounded band, and opens an editor
 * in the name column for renaming. setRoundDelegateInfo has to run first: it builds the band and
 * mask images, and while these are null the band and the mask are left out. paint sends the cover
 * column to paintCover and the others to paintItemBg, which paintCover also calls for its own
 * background. Both take the image section for the state that cellState reports. The editor methods
 * read and write the title on the row record itself, not through the model.
 */
#include "QDQBaseDelegate.h"

#include "IBaseChunk.h"
#include "QBaseImageDraw.h"
#include "QDQBaseChunk.h"
#include "QZVImageRegistry.h"
#include "QZVLineEdit.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

QDQBaseDelegate::QDQBaseDelegate(QObject* parent) : QZVControlStyleDelegate(parent) {}

QDQBaseDelegate::~QDQBaseDelegate() = default;

void QDQBaseDelegate::setRoundDelegateInfo(QDQDelegateInfo& info)
{
    // Stored before the images are made, because createRoundImage takes its colours and radii from
    // m_info.
    m_info = info;
    m_bandImage = QImage();
    m_maskImage = QImage();
    if (!info.strBandImage.isEmpty() && QFile::exists(info.strBandImage))
        m_bandImage = QImage(info.strBandImage);
    if (!info.strCoverMaskImage.isEmpty() && QFile::exists(info.strCoverMaskImage))
        m_maskImage = QImage(info.strCoverMaskImage);
    // Still null when no path was given, the file is missing or it does not load; a generated
    // image then takes its place.
    if (m_bandImage.isNull())
        m_bandImage = createRoundImage(false);
    if (m_maskImage.isNull())
        m_maskImage = createRoundImage(true);
}

QImage QDQBaseDelegate::createRoundImage(bool cover) const
{
    const int sectionW = cover ? 80 : 200;
    const int H = cover ? 80 : 60;
    // The image has twice the logical resolution, so the radius is doubled too: a band radius of 8
    // becomes 16 pixels in a section 60 pixels high.
    const double radius = 2.0 * (cover ? m_info.nCoverRadius : m_info.nBandRadius);
    QImage image(sectionW * 4, H, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // The order must match the numbers cellState returns, since getCurImageBg uses them as section
    // positions. The fourth section repeats the normal colour.
    const QColor colours[4] = {m_info.cellColor, m_info.hoverColor, getSelectedBackgroundColor(), m_info.cellColor};
    for (int i = 0; i < 4; ++i) {
        const QRectF section(i * sectionW, 0, sectionW, H);
        QPainterPath rounded;
        rounded.addRoundedRect(section, radius, radius);
        QPainterPath path;
        if (cover) {
            // Only the corners outside the rounding: the mask rounds the cover.
            path.setFillRule(Qt::OddEvenFill);
            path.addRect(section);
            path.addPath(rounded);
        } else {
            path = rounded;
        }
        p.setBrush(colours[i]);
        p.drawPath(path);
    }
    return image;
}

// Selection is tested before hover, so a selected row under the mouse counts as 2, not 1.
int QDQBaseDelegate::cellState(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (option.state & QStyle::State_Selected)
        return 2;
    if (index.row() == hoverRow())
        return 1;
    return 0;
}

QImage QDQBaseDelegate::getCurImageBg(const QStyleOptionViewItem& option, const QModelIndex& index, bool cover) const
{
    const QImage& image = cover ? m_maskImage : m_bandImage;
    if (image.isNull())
        return QImage();
    const int quarter = image.width() / 4;
    // In a generated band of 800 pixels a section is 200 wide, so state 2 is copied from x = 400.
    return image.copy(cellState(option, index) * quarter, 0, quarter, image.height());
}

QColor QDQBaseDelegate::getCurTextCol(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return Qt::white;
}

void QDQBaseDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class paints first and drawControl runs last, so the controls lie on top of the
    // band and the cover.
    QZVControlStyleDelegate::paint(painter, option, index);
    if (index.column() == m_info.nCoverColumn)
        paintCover(painter, option, index);
    else
        paintItemBg(painter, option, index);
    drawControl(painter, option, index);
}

QRect QDQBaseDelegate::paintItemBg(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return QRect();
    const QRect cell = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setPen(Qt::NoPen);
    // The whole cell is filled first, so its colour shows in the margins and behind the
    // transparent corners of the band.
    painter->fillRect(cell, m_info.cellColor);
    QImage band = getCurImageBg(option, index, false);
    if (band.isNull()) {
        // This early way out needs its own restore to balance the save above.
        painter->restore();
        return cell;
    }
    const int column = index.column();
    // The band section is cut into left end, middle and right end, so neighbouring cells form one
    // shape. With a section of 200 pixels a third is 66.
    const int third = band.width() / 3;
    QRect bandRect(cell.left(), cell.top() + m_info.bandMargins.top(), cell.width(),
                   cell.height() - m_info.bandMargins.top());
    QImage part;
    if (column == 0) {
        part = band.copy(0, 0, third, band.height());
        bandRect.setLeft(cell.left() + m_info.bandMargins.left());
    } else if (column == m_info.nLastColumn) {
        // Counted from the right edge, so the rounded end is complete even when the width does not
        // divide by three: 200 - 66 starts the copy at 134.
        part = band.copy(band.width() - third, 0, third, band.height());
        bandRect.setRight(cell.right() - m_info.bandMargins.right());
    } else {
        part = band.copy(third, 0, third, band.height());
    }
    QBaseImageDraw::drawBtnImageBg(*painter, bandRect, part, true);

    const int state = cellState(option, index);
    const QMargins& lm = state == 2 ? m_info.lineMarginsSelected : state == 1 ? m_info.lineMarginsHover
                                                                             : m_info.lineMarginsNormal;
    const QColor& lineColour = state == 2 ? m_info.lineColorSelected : state == 1 ? m_info.lineColorHover
                                                                                  : m_info.lineColor;
    // The bottom margin serves as the line's thickness; 0 draws no line. The left and right insets
    // apply at the first and last column, so the line runs unbroken through the cells between
    // them.
    if (lm.bottom() > 0) {
        int left = bandRect.left();
        int right = bandRect.right();
        if (column == 0)
            left += lm.left();
        if (column == m_info.nLastColumn)
            right -= lm.right();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: with a bottom of 59
        // and a thickness of 2 the line fills rows 58 and 59.
        painter->fillRect(QRect(QPoint(left, cell.bottom() - lm.bottom() + 1), QPoint(right, cell.bottom())),
                          lineColour);
    }
    painter->restore();
    return bandRect;
}

void QDQBaseDelegate::paintCover(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    // The margins come off the band rectangle, not the cell, so the cover follows the band's own
    // insets.
    const QRect rect = paintItemBg(painter, option, index).marginsRemoved(m_info.coverMargins);
    IBaseChunk* row = chunkFromIndex(index);
    // Tokens are only looked up, never read as addresses.
    QImage cover = row ? QZVImageRegistry::imageFromText(QString::fromStdString(row->getThumbnailImage())) : QImage();
    // Used for a row without a registered cover and for an index without a row. The file is loaded
    // again on each such paint.
    if (cover.isNull() && !m_info.strDefaultCover.isEmpty())
        cover = QImage(m_info.strDefaultCover);

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!cover.isNull() && rect.width() > 0 && rect.height() > 0) {
        // Covers are double resolution: their logical size is half their pixels.
        const double lw = cover.width() / 2.0;
        const double lh = cover.height() / 2.0;
        switch (m_info.nCoverDrawMode) {
        case 1: {
            painter->fillRect(rect, QColor(0, 0, 0));
            // Fits by height first and falls back to the width when that is too wide. A 1920 by
            // 1080 cover has a logical size of 960 by 540; in a 100 by 100 cell the height gives
            // 177, so it becomes 100 by 56 with 22 black rows above it.
            int dw = int(lw * rect.height() / lh);
            int dh = rect.height();
            if (dw > rect.width()) {
                dw = rect.width();
                dh = int(lh * rect.width() / lw);
            }
            const QRect target(rect.x() + rect.width() / 2 - dw / 2, rect.y() + rect.height() / 2 - dh / 2, dw, dh);
            painter->drawImage(target, cover);
            break;
        }
        case 2: {
            // Cuts the cover to the cell's shape around its centre. The same 960 by 540 cover in a
            // square cell keeps 540 of its width, starting at 210.
            const double ratio = double(rect.width()) / rect.height();
            QRectF source(0, 0, lw, lh);
            if (ratio > lw / lh) {
                const int keptH = int(lw / ratio + 0.5);
                source = QRectF(0, (lh - keptH) / 2, lw, keptH);
            } else {
                const int keptW = int(lh * ratio + 0.5);
                source = QRectF((lw - keptW) / 2, 0, keptW, lh);
            }
            // The source rectangle was worked out in logical units and drawImage wants image
            // pixels, so everything is doubled: 210 and 540 become 420 and 1080.
            painter->drawImage(QRectF(rect), cover,
                               QRectF(source.x() * 2, source.y() * 2, source.width() * 2, source.height() * 2));
            break;
        }
        default:
            painter->drawImage(rect, cover);
            break;
        }
    }
    painter->restore();

    // The mask comes last so that it rounds the corners of the progress and failure overlays as
    // well as those of the picture.
    paintProgress(painter, index, rect);
    paintFailBg(painter, index, rect);
    QImage mask = getCurImageBg(option, index, true);
    if (!mask.isNull())
        QBaseImageDraw::drawBtnImageBg(*painter, rect, mask, true);
}

void QDQBaseDelegate::paintProgress(QPainter* painter, const QModelIndex& index, const QRect& rect) const
{
    // A row of another type, or no row at all, gives null here and gets no overlay.
    auto* row = dynamic_cast<QDQBaseChunk*>(chunkFromIndex(index));
    if (!row || row->progress() <= 0)
        return;
    const int progress = row->progress();
    painter->save();
    painter->fillRect(rect, m_info.progressShade);
    // The done part grows up from the bottom edge: a progress of 25000 in a cover 80 pixels high
    // fills the lowest 20 and reads 25.0%.
    const int done = int(rect.height() * (progress / 100000.0));
    if (done > 0)
        painter->fillRect(QRect(rect.left(), rect.bottom() - done + 1, rect.width(), done), m_info.progressColor);
    painter->setPen(m_info.progressTextColor);
    painter->drawText(rect, Qt::AlignCenter, QStringLiteral("%1%").arg(progress / 1000.0, 0, 'f', 1));
    painter->restore();
}

void QDQBaseDelegate::paintFailBg(QPainter* painter, const QModelIndex& index, const QRect& rect) const
{
    auto* row = dynamic_cast<QDQBaseChunk*>(chunkFromIndex(index));
    if (row && row->isFail())
        painter->fillRect(rect, m_info.failShade);
}

QWidget* QDQBaseDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // With no editor returned the view opens none, so other columns stay read-only, and so does
    // the name column while renaming is switched off.
    if (!m_rename || index.column() != m_info.nNameColumn)
        return nullptr;
    auto* editor = new QZVLineEdit(parent);
    // No character a file name cannot hold.
    editor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]*")), editor));
    // Takes the font of the cell where the model supplies one; updateEditorGeometry measures the
    // title with the editor's font.
    const QVariant font = index.data(Qt::FontRole);
    if (font.canConvert<QFont>())
        editor->setFont(font.value<QFont>());
    return editor;
}

void QDQBaseDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    IBaseChunk* row = chunkFromIndex(index);
    if (line && row)
        line->setText(QString::fromStdString(row->GetTitle()));
}

void QDQBaseDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    IBaseChunk* row = chunkFromIndex(index);
    if (!line || !row)
        return;
    row->SetTitle(line->text().toStdString());
    // A new title can change the layout of the hovered row, so listeners are told to place its
    // buttons again. The cast is needed because this method is const and the signal is not.
    if (index.row() == hoverRow())
        emit const_cast<QDQBaseDelegate*>(this)->adjustStyleBtnPos(index);
}

void QDQBaseDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    if (!editor || index.column() != m_info.nNameColumn)
        return;
    const QRect cell = option.rect;
    IBaseChunk* row = chunkFromIndex(index);
    const QString title = row ? QString::fromStdString(row->GetTitle()) : QString();
    const int textW = QFontMetrics(editor->font()).horizontalAdvance(title);
    // The editor is as wide as the title but at least the minimum width, and the share of the cell
    // caps both. With a minimum of 120, a share of 0.5 and a cell of 400, a title of 40 gives 120
    // and one of 300 gives 200.
    const int w = qMin(qMax(m_info.nEditorMinWidth, textW), int(cell.width() * m_info.dEditorWidthShare));
    const QRect& e = m_info.editorRect;
    // The editor rectangle is an offset from the cell's top left corner; its right edge moves out
    // by the computed width, with 2 pixels added on either side.
    editor->setGeometry(QRect(QPoint(cell.x() + e.left() - 2, cell.y() + e.top()),
                              QPoint(cell.x() + e.right() + w + 2, cell.y() + e.bottom())));
}

bool QDQBaseDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    if (index.row() == hoverRow())
        return QZVControlStyleDelegate::editorControlEvent(event, model, option, index);
    // The event reached a row that is not the hovered one: the buttons are moved to it before the
    // base class handles the event. The event then counts as handled, whatever the base class
    // answers.
    emit adjustStyleBtnPos(index);
    QZVControlStyleDelegate::editorControlEvent(event, model, option, index);
    return true;
}

#include "moc_QDQBaseDelegate.cpp"
