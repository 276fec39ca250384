#pragma once

#include "QZVTableView.h"

#include <QString>

class IBaseChunk;
class QZVBaseSortModel;

// The texts of one history entry that the media table's tool tip shows. The
// history library owns the entry type and its display formats, so it fills
// this record through the function it installs with
// QTableViewEx::setTipFieldsFunction.
struct MediaTipFields
{
    QString name;           // file base name, ".", last suffix
    QString title;
    QString artist;
    QString album;
    quint64 fileSize = 0;
    QString fileSizeText;   // automatic unit
    QString mediaType;      // "Video", "Audio", "Image", ...
    QString resolution;     // "%1x%2"
    QString durationText;   // "hh:mm:ss"
    QString createTimeText; // "yyyy-MM-dd hh:mm:ss", local time
};
typedef bool (*MediaTipFieldsFun)(IBaseChunk* row, MediaTipFields* out);

// The history list's table: a tool tip built from the row's entry, a signal
// when a click leaves nothing selected, and the screen point of a cell.
class QTableViewEx : public QZVTableView
{
    Q_OBJECT
public:
    explicit QTableViewEx(QWidget* parent = nullptr);

    void setSortModel(QZVBaseSortModel* model);
    QPoint getIndexPoint(const QModelIndex& index);

    static void setTipFieldsFunction(MediaTipFieldsFun fun);
    static QString entryDescription(const MediaTipFields& fields);

signals:
    void sigClickInvalidRect();

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

protected slots:
    QString showToolTipText(QModelIndex index) override;

private:
    QZVBaseSortModel* m_sortModel = nullptr;
};
