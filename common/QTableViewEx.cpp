/*
 * Adds entry tool tips, cell positions and an empty-selection signal to the table. A tip request
 * passes from the view's index through the sort model to the source row, whose entry an installed
 * function turns into texts for entryDescription(). The sort model is also used in the other
 * direction, to find where a source row is displayed.
 */
#include "QTableViewEx.h"

#include "IBaseChunk.h"
#include "QZVBaseSortModel.h"

#include <QCoreApplication>

namespace {
// Shared by every table in the process; until it is set, columns 0 and 1 have no tip.
MediaTipFieldsFun g_tipFields = nullptr;
}

QTableViewEx::QTableViewEx(QWidget* parent) : QZVTableView(parent)
{
    setAttribute(Qt::WA_MouseTracking);
}

// The model is kept here as well because the tip and position code map indexes through it.
void QTableViewEx::setSortModel(QZVBaseSortModel* model)
{
    QZVTableView::setSortModel(model);
    m_sortModel = model;
}

void QTableViewEx::setTipFieldsFunction(MediaTipFieldsFun fun)
{
    g_tipFields = fun;
}

QString QTableViewEx::entryDescription(const MediaTipFields& f)
{
    QString text = QStringLiteral("Name: %1\n").arg(f.name);
    if (!f.title.isEmpty())
        text += QStringLiteral("Title: %1\n").arg(f.title);
    if (!f.artist.isEmpty())
        text += QStringLiteral("Artist: %1\n").arg(f.artist);
    if (!f.album.isEmpty())
        text += QStringLiteral("Album: %1\n").arg(f.album);
    if (f.fileSize != 0)
        text += QStringLiteral("File size: %1\n").arg(f.fileSizeText);
    // An image gets a resolution but no duration, audio the reverse, and video both.
    if (f.mediaType == QLatin1String("Video") || f.mediaType == QLatin1String("Image"))
        text += QStringLiteral("Resolution: %1\n").arg(f.resolution);
    if (f.mediaType == QLatin1String("Video") || f.mediaType == QLatin1String("Audio"))
        text += QStringLiteral("Duration: %1\n").arg(f.durationText);
    text += QStringLiteral("Create time: %1").arg(f.createTimeText);
    return text;
}

QString QTableViewEx::showToolTipText(QModelIndex index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return QString();
    if (!m_sortModel)
        return QZVTableView::showToolTipText(index);
    // Columns 0 and 1 fall through to the entry's description; columns 2 to 5 have fixed hints.
    switch (index.column()) {
    case 0:
    case 1:
        break;
    case 2:
        return QCoreApplication::translate("QObject", "Edit Name");
    case 3:
        return QCoreApplication::translate("QObject", "Open file location");
    case 4:
        return QCoreApplication::translate("QObject", "Edit");
    case 5:
        return QCoreApplication::translate("QObject", "Delete");
    default:
        return QString();
    }
    // The internal pointer is the entry only in a source index; a sort model's index carries the
    // proxy's own data, so it must be mapped before the cast.
    const QModelIndex source = index.model() == m_sortModel ? m_sortModel->mapToSource(index) : index;
    auto* row = static_cast<IBaseChunk*>(source.internalPointer());
    MediaTipFields fields;
    if (!row || !g_tipFields || !g_tipFields(row, &fields))
        return QString();
    return entryDescription(fields);
}

// With a sort model set, the index must belong to the source model, not to the view.
QPoint QTableViewEx::getIndexPoint(const QModelIndex& index)
{
    if (!index.isValid() && !m_sortModel)
        return QPoint(0, 0);
    // Without a sort model the index is the view's own.
    const QModelIndex viewIndex = m_sortModel ? m_sortModel->mapFromSource(index) : index;
    const QRect r = visualRect(viewIndex);
    return mapToGlobal(QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2));
}

void QTableViewEx::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    // The argument holds just the newly selected cells, so the signal also follows a change that
    // only deselects, whether or not a click caused it.
    if (selected.isEmpty())
        emit sigClickInvalidRect();
}

#include "moc_QTableViewEx.cpp"
