/*
 * Paints the rows of the history list and lets the user edit a record's name in place.
 * QHistoryDelegate draws a cell from a strip image with one cell for each row state, plus a bar
 * and a cover; setDelegateInfo prepares the strips, loading them from files or drawing them.
 * QHistoryDelegateEx replaces that with a fixed layout, cover in column 0 and text in column 1,
 * and does not use the strips. Both fetch the record from the index while painting. An edit runs
 * from createEditor and setEditorData to commitAndCloseEditor, whose commitData signal leads the
 * view to call setModelData.
 */
#include "QHistoryDelegate.h"

#include "HistoryDisplay.h"
#include "QBaseDetailsModel.h"
#include "QBaseImageDraw.h"
#include "QHistoryChunk.h"
#include "QIAnyUtil.h"
#include "QProjectConfig.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {

// A state's cell (0 normal, 1 hover, 2 selected) of a four-cell strip.
QImage historyStripCell(const QImage* strip, int state)
{
    // A missing strip gives a null image, which the painting code tests for and skips.
    if (!strip || strip->isNull())
        return QImage();
    // Counted in the image's own pixels: in a strip 800 wide a cell is 200, so state 2 copies
    // columns 400 to 599. The fourth cell is not reached, as rowState returns 0 to 2.
    const int w = strip->width() / 4;
    QImage cell = strip->copy(w * state, 0, w, strip->height());
    cell.setDevicePixelRatio(strip->devicePixelRatio());
    return cell;
}

// paintItemBg reads entry 0 as the left inset, entry 2 as the right inset and entry 3 as the bar's
// height. The pointer refers into `info` and is valid only as long as that object.
const int* historyBarInsets(const QHistoryDelegateInfo& info, int state)
{
    return state == 2 ? info.selectedBar : state == 1 ? info.hoverBar : info.normalBar;
}

QColor historyBarColor(const QHistoryDelegateInfo& info, int state)
{
    return state == 2 ? info.selectedBarColor : state == 1 ? info.hoverBarColor : info.barColor;
}

}  // namespace

QHistoryDelegate::QHistoryDelegate(QObject* parent)
    : QZVControlStyleDelegate(parent)
{
}

QHistoryDelegate::~QHistoryDelegate()
{
    delete m_bgStrip;
    delete m_maskStrip;
}

// Strips that are drawn here have the colours and radii painted into them, the selected background
// colour included. A later change of such a colour reaches them only through another call.
void QHistoryDelegate::setDelegateInfo(QHistoryDelegateInfo& info)
{
    m_info = info;
    InitImageBg();
}

// The cast is unchecked, so the model behind this delegate must hold QHistoryChunk records. A null
// chunk stays null, and callers test for it.
QHistoryChunk* QHistoryDelegate::recordOf(const QModelIndex& index)
{
    return static_cast<QHistoryChunk*>(chunkFromIndex(index));
}

// Selection outranks hover, so a selected row under the mouse stays in state 2. Hover is compared
// by row, which makes the cells of a row change together.
int QHistoryDelegate::rowState(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (option.state & QStyle::State_Selected)
        return 2;
    return index.row() == hoverRow() ? 1 : 0;
}

void QHistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QZVControlStyleDelegate::paint(painter, option, index);
    if (!index.isValid() || !index.model())
        return;
    if (index.column() == m_info.coverColumn)
        paintCover(painter, option, index);
    else
        paintItemBg(painter, option, index);
    // Drawn last, so that the background or cover painted above does not hide it.
    drawControl(painter, option, index);
}

// Returns the cell less the outer offsets, the area in which paintCover places the picture.
// Without a painter it returns the whole cell.
QRect QHistoryDelegate::paintItemBg(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const QRect cell = option.rect;
    if (!painter)
        return cell;
    const int state = rowState(option, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setPen(Qt::NoPen);
    // Fills the full cell, offsets included, so this colour shows through the transparent corners
    // of the strip and in the gaps around it.
    painter->fillRect(cell, m_info.bgColor);
    QRect bg = cell;
    const bool first = index.column() == 0;
    const bool last = index.column() == m_info.lastColumn;
    // Only the outer columns are inset at the sides, so the cells between them join up and the row
    // looks like one piece.
    if (first)
        bg.setLeft(cell.left() + m_info.imageOffsets[0]);
    if (last)
        bg.setRight(cell.right() - m_info.imageOffsets[2]);
    bg.setTop(cell.top() + m_info.imageOffsets[1]);
    QImage strip = getCurImageBg(option, index, false);
    if (!strip.isNull()) {
        // The state's cell is cut in three, so rounded ends appear only at the two ends of a row.
        // With a cell 200 wide a third is 66, and the last column copies columns 132 to 197. A
        // column that is both first and last takes the left slice.
        const int third = strip.width() / 3;
        const int part = first ? 0 : last ? 2 : 1;
        QImage slice = strip.copy(third * part, 0, third, strip.height());
        slice.setDevicePixelRatio(strip.devicePixelRatio());
        QBaseImageDraw::drawBtnImageBg(*painter, bg, slice, true);
    }
    const int* insets = historyBarInsets(m_info, state);
    // A height of zero or less turns the bar off for this state.
    if (insets[3] > 0) {
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: for a cell with
        // rows 0 to 59 and a bar height of 2, the bar covers rows 58 and 59.
        QRect bar(cell.left(), cell.bottom() - insets[3] + 1, cell.width(), insets[3]);
        if (first)
            bar.setLeft(cell.left() + m_info.imageOffsets[0] + insets[0]);
        if (last)
            bar.setRight(cell.right() - m_info.imageOffsets[2] - insets[2]);
        painter->fillRect(bar, historyBarColor(m_info, state));
    }
    painter->restore();
    return bg;
}

QRect QHistoryDelegate::paintCover(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // The background is painted before the record is looked up, so a cell without a record still
    // shows its row state.
    const QRect bg = paintItemBg(painter, option, index);
    QRect cover = bg.adjusted(m_info.coverMargins[0], m_info.coverMargins[1], -m_info.coverMargins[2],
                              -m_info.coverMargins[3]);
    QHistoryChunk* record = recordOf(index);
    if (!painter || !record)
        return cover;
    // Read from disk at each paint, so a replaced cover file shows at the next repaint. A missing
    // or unreadable file falls back to the default cover.
    QImage picture(record->Value(QStringLiteral("CoverPath")).toQString());
    if (picture.isNull())
        picture = QImage(m_info.defaultCoverPath);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!picture.isNull()) {
        picture.setDevicePixelRatio(2);
        const QSize size = picture.size();
        // Mode 1 shows the whole picture with black bars. A 1600x800 picture in a 120x90 cover is
        // fitted to 120x60, which leaves 15 rows of black above and below.
        if (m_info.coverDrawMode == 1) {
            painter->fillRect(cover, Qt::black);
            const QSize fit = QSize(size).scaled(cover.size(), Qt::KeepAspectRatio);
            QRect target(QPoint(0, 0), fit);
            target.moveCenter(cover.center());
            painter->drawImage(target, picture);
        } else if (m_info.coverDrawMode == 2) {
            // Mode 2 fills the cover from the part of the picture that CalcSrcRect returns.
            painter->drawImage(cover, picture, QIAnyUtil::CalcSrcRect(cover, size));
        } else {
            // Other modes stretch the whole picture over the cover, whatever its proportions.
            painter->drawImage(cover, picture);
        }
    }
    // Goes over the picture, since its coloured corners are what make the square picture look
    // rounded.
    QImage mask = getCurImageBg(option, index, true);
    if (!mask.isNull())
        QBaseImageDraw::drawBtnImageBg(*painter, cover, mask, true);
    painter->restore();
    return cover;
}

// Both strips are indexed by the same row state, so the corners masked around a cover change
// together with the background on hover and selection.
QImage QHistoryDelegate::getCurImageBg(const QStyleOptionViewItem& option, const QModelIndex& index, bool mask) const
{
    return historyStripCell(mask ? m_maskStrip : m_bgStrip, rowState(option, index));
}

QColor QHistoryDelegate::getCurTextCol(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return Qt::white;
}

void QHistoryDelegate::InitImageBg()
{
    delete m_bgStrip;
    delete m_maskStrip;
    m_bgStrip = nullptr;
    m_maskStrip = nullptr;
    // Returns null for an empty path, a missing file and a file that does not decode, so in these
    // three cases the strip is drawn by createRoundImage.
    auto load = [](const QString& path) -> QImage* {
        if (path.isEmpty() || !QFile::exists(path))
            return nullptr;
        auto* image = new QImage(path);
        if (image->isNull()) {
            delete image;
            return nullptr;
        }
        // With a ratio of 2 the image counts as half its pixel size when drawn: 800 pixels make
        // 400 logical units.
        image->setDevicePixelRatio(2);
        return image;
    };
    m_bgStrip = load(m_info.bgImagePath);
    m_maskStrip = load(m_info.maskImagePath);
    if (!m_bgStrip)
        m_bgStrip = createRoundImage(false);
    if (!m_maskStrip)
        m_maskStrip = createRoundImage(true);
}

// Draws a strip of four cells, 200x60 for the background or 80x80 for the mask. The caller owns
// the image.
QImage* QHistoryDelegate::createRoundImage(bool mask) const
{
    const int w = mask ? 320 : 800;
    const int h = mask ? 80 : 60;
    const int cellW = w / 4;
    const int radius = 2 * (mask ? m_info.maskRadius : m_info.bgRadius);
    auto* image = new QImage(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before shapes that do not cover it fully
    // are drawn.
    image->fill(Qt::transparent);
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // In the order of rowState: normal, hover, selected. The fourth cell repeats the normal
    // colour.
    const QColor fills[4] = {m_info.bgColor, m_info.hoverColor, getSelectedBackgroundColor(), m_info.bgColor};
    for (int i = 0; i < 4; ++i) {
        const QRectF cell(i * cellW, 0, cellW, h);
        QPainterPath path;
        path.addRoundedRect(cell, radius, radius);
        // Under the odd-even rule the area inside both the rounded shape and the full rectangle
        // counts twice and stays empty. Only the four corners outside the rounding are filled,
        // which leaves the cover visible in the middle.
        if (mask) {
            path.addRect(cell);
            path.setFillRule(Qt::OddEvenFill);
        }
        p.fillPath(path, fills[i]);
    }
    p.end();
    return image;
}

QHistoryDelegateEx::QHistoryDelegateEx(QObject* parent)
    : QHistoryDelegate(parent)
{
}

// Frees the images that replaceImage allocated for this class; the strips are deleted by the base
// destructor.
QHistoryDelegateEx::~QHistoryDelegateEx()
{
    delete m_itemBg;
    delete m_newAdd;
    delete m_error;
}

// Takes the pointer by reference, so the old image is freed and the slot cleared before a new one
// is tried. An empty path or missing file leaves it null, which also serves to remove an image.
void QHistoryDelegateEx::replaceImage(QImage*& slot, const QString& path)
{
    delete slot;
    slot = nullptr;
    if (path.isEmpty() || !QFile::exists(path))
        return;
    slot = new QImage(path);
    slot->setDevicePixelRatio(2);
}

void QHistoryDelegateEx::setItemBgImage(QString path)
{
    replaceImage(m_itemBg, path);
}

// Sets the badge that paintCover draws on records whose IsNewFile is true.
void QHistoryDelegateEx::setItemNewAddImage(QString path)
{
    replaceImage(m_newAdd, path);
}

// Sets the mark that paintCover centres on the cover of a deleted record.
void QHistoryDelegateEx::SetErrorImage(QString path)
{
    replaceImage(m_error, path);
}

void QHistoryDelegateEx::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Calls the base of QHistoryDelegate directly, so the strip background, the bar and the
    // drawControl step of QHistoryDelegate::paint are left out. Columns after the second get only
    // this base painting.
    QZVControlStyleDelegate::paint(painter, option, index);
    if (index.column() == 1)
        paintInfo(painter, option, index);
    else if (index.column() == 0)
        paintCover(painter, option, index);
}

// Column 0 starts its part 10 units in and column 1 ends 10 units early, so the two parts form one
// line with equal margins. It lies on the cell's last row, which paintInfo keeps free.
void QHistoryDelegateEx::drawBottomLine(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (!painter || (index.column() != 0 && index.column() != 1))
        return;
    const QRect r = option.rect;
    painter->save();
    painter->setPen(QPen(QColor(40, 40, 40), 1));
    if (index.column() == 1)
        painter->drawLine(r.left(), r.bottom(), r.right() - 10, r.bottom());
    else
        painter->drawLine(r.left() + 10, r.bottom(), r.right(), r.bottom());
    painter->restore();
}

void QHistoryDelegateEx::paintInfo(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QHistoryChunk* record = recordOf(index);
    if (!painter || !record)
        return;
    const QRect cell = option.rect;
    const int L = cell.left(), T = cell.top(), R = cell.right();
    const int H = cell.height();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hover = index.row() == hoverRow();
    const bool missing = record->isDeleted();

    // Leave the separator line free.
    QRect bg = cell;
    // The ratio is truncated, so 1.5 leaves one row free and 2 leaves two. qMax keeps at least one
    // row when the ratio falls below 1.
    const int dpr = painter->device() ? int(painter->device()->devicePixelRatioF()) : 1;
    bg.setBottom(cell.bottom() - qMax(1, dpr));
    painter->save();
    painter->setPen(Qt::NoPen);
    QColor bgColor = selected ? getSelectedBackgroundColor() : index.data(Qt::BackgroundRole).value<QColor>();
    painter->fillRect(bg, bgColor);
    painter->restore();

    // Selection decides first, then a deleted record, which is white or takes a highlight under
    // the mouse. Only the remaining rows use the model's foreground colour.
    QColor title;
    if (selected)
        title = getSelectedTextColor();
    else if (missing)
        title = hover ? QColor(33, 242, 215) : QColor(Qt::white);
    else
        title = index.data(Qt::ForegroundRole).value<QColor>();

    QFont font = index.data(Qt::FontRole).value<QFont>();
    // The model's font keeps its family and style but not its size. This must precede the
    // QFontMetrics, which would otherwise measure and elide for another size than the one drawn.
    font.setPixelSize(11);
    const QFontMetrics fm(font);
    const int fh = fm.height();

    painter->save();
    painter->setFont(font);
    painter->setPen(title);
    // A QRect made from two corners includes both, hence the - 1: with a font height of 14 the
    // title takes rows 16 to 29 of the cell.
    const QRect titleRect(QPoint(L, T + 16), QPoint(R - 10, T + 16 + fh - 1));
    const QString name = record->Value(QStringLiteral("FilePath"), DisplayFileName);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(name, Qt::ElideRight, titleRect.width()));
    painter->restore();

    // Grey applies only to a row at rest; a hovered or selected row uses the title's colour for
    // both lines.
    const QColor second = (!hover && !selected) ? QColor(153, 153, 153) : title;
    QString secondText;
    // Compares the stored media type, not its translation, so the choice does not depend on the
    // language. An image whose size is unknown gets an empty second line, as Resolution is then
    // empty.
    if (record->Value(QStringLiteral("MediaType")).toQString() == QLatin1String("Image"))
        secondText = record->Value(QStringLiteral("Resolution")).toQString();
    else
        secondText = DisplayFormat::timeFormat(record->Value(QStringLiteral("Duration")).toQUInt64(),
                                               DisplayTimeHMS);
    painter->save();
    painter->setFont(font);
    painter->setPen(second);
    const QRect secondRect(QPoint(L, T + 40), QPoint(R, T + 40 + fh - 1));
    painter->drawText(secondRect, Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(secondText, Qt::ElideRight, secondRect.width()));
    const QString size =
        DisplayFormat::sizeFormat(record->Value(QStringLiteral("FileSize")).toQUInt64(), DisplaySizeAuto);
    // The text is placed at the right by measuring it. With R = 299 and a width of 40 the
    // rectangle runs from 249 to 288, exactly 40 wide.
    const int w = fm.horizontalAdvance(size);
    const QRect sizeRect(QPoint(R - w - 10, T + 40), QPoint(R - 11, T + 40 + H / 4 - 1));
    painter->drawText(sizeRect, Qt::AlignLeft | Qt::AlignVCenter, size);
    painter->restore();
}

// The cover is always 60x45, 10 units from the left and centred in height: a cell 65 high puts it
// 10 below the top. The same rectangle is returned when there is no painter or record.
QRect QHistoryDelegateEx::paintCover(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const QRect cell = option.rect;
    const int H = cell.height();
    const QRect cover(cell.left() + 10, cell.top() + (H - 45) / 2, 60, 45);
    if (!painter)
        return cover;
    QHistoryChunk* record = recordOf(index);
    if (!record)
        return cover;
    painter->save();
    const QString coverPath = record->Value(QStringLiteral("CoverPath")).toQString();
    // The stock icon replaces only an empty path. A path whose file cannot be read gives a null
    // picture, and the cover stays black.
    const QImage picture(coverPath.isEmpty()
                             ? QZVProjectPath::getResourcePath() + QStringLiteral("/image/history_dlg/item_icon.png")
                             : coverPath);
    painter->fillRect(cover, Qt::black);
    if (!picture.isNull()) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(cover, picture, QIAnyUtil::CalcSrcRect(cover, picture.size()));
    }
    if (record->isDeleted() && m_error) {
        // Half the pixel size, in keeping with the ratio of 2 set in replaceImage: a 48x48 image
        // is drawn as 24x24.
        const QSize half = m_error->size() / 2;
        QRect mark(QPoint(0, 0), half);
        mark.moveCenter(cover.center());
        painter->drawImage(mark, *m_error);
    }
    // Follows the cover and the deleted mark, so the badge lies on top of them. It is anchored to
    // the corner of the cell, not of the cover.
    if (record->Value(QStringLiteral("IsNewFile")).toBool()) {
        if (m_newAdd)
            painter->drawImage(QRect(cell.topLeft(), m_newAdd->size() / 2), *m_newAdd);
        else
            painter->fillRect(cell, QColor(255, 0, 0));
    }
    painter->restore();
    return cover;
}

// Cuts at the last dot only: "clip.final.mp4" becomes "clip.final". A name without a dot is
// unchanged, and one whose only dot comes first becomes empty.
QString QHistoryDelegateEx::editableName(const QString& shown)
{
    const int dot = shown.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? shown.left(dot) : shown;
}

QWidget* QHistoryDelegateEx::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (index.column() != 1)
        return QZVControlStyleDelegate::createEditor(parent, option, index);
    auto* edit = new QLineEdit(parent);
    // QLineEdit emits editingFinished on Return and on losing focus, so clicking elsewhere commits
    // the text as well.
    connect(edit, &QLineEdit::editingFinished, this, &QHistoryDelegateEx::commitAndCloseEditor);
    return edit;
}

// The type check matters as much as the column: an editor that is not a QLineEdit is left to the
// base class.
void QHistoryDelegateEx::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (index.column() != 1 || !edit) {
        QZVControlStyleDelegate::setEditorData(editor, index);
        return;
    }
    edit->setText(editableName(index.data(Qt::DisplayRole).toString()));
}

void QHistoryDelegateEx::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (index.column() != 1 || !edit || !model) {
        QZVControlStyleDelegate::setModelData(editor, model, index);
        return;
    }
    // Sent under DisplayRole, not the usual EditRole, so the model has to accept edits under that
    // role. The text goes as typed, without the suffix that editableName removed, and it is sent
    // even when nothing was changed.
    model->setData(index, edit->text(), Qt::DisplayRole);
}

void QHistoryDelegateEx::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    if (index.column() != 1 || !editor) {
        QZVControlStyleDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    const QRect r = option.rect;
    // Covers rows 15 to 34 of the cell, 20 units high, which lies over the title that paintInfo
    // starts at row 16. The right margin of 10 matches the title's.
    editor->setGeometry(QRect(QPoint(r.left(), r.top() + 15), QPoint(r.right() - 10, r.top() + 34)));
}

void QHistoryDelegateEx::commitAndCloseEditor()
{
    // The editor is known only as the signal's sender, so a direct call of this slot finds none
    // and does nothing.
    auto* edit = qobject_cast<QLineEdit*>(sender());
    if (!edit)
        return;
    // The commit must come before the close: setModelData still reads the text from the editor,
    // which the view disposes of once it is closed.
    emit commitData(edit);
    emit closeEditor(edit, QAbstractItemDelegate::NoHint);
}

#include "moc_QHistoryDelegate.cpp"
