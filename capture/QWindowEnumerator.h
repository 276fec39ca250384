#pragma once

#include "QWndInfo.h"

#include <QFlags>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

#include <memory>

namespace zvx11 {
class X11WindowList;
struct X11WindowEntry;
}

// Small geometry helpers of the window list.
class WCCommon
{
public:
    // The largest rectangle of size's aspect centred in area; the null
    // rectangle for an empty size.
    static QRect CalcDrawRect(QRect area, QSize size);
    static QRect GetPrimaryScreenGeometry();
};

// Lists the desktop's windows, front to back, as records with thumbnails or
// as bare ids. Main thread only.
class QWindowEnumerator : public QObject
{
public:
    enum FilterReg {
        FilterNone = 0x00,
        FilterOwnProcess = 0x02,   // leave out this process's windows (records only)
        FilterOffScreen = 0x04,    // leave out windows that are not on screen
        FilterLayerAlpha = 0x08,   // leave out special layers and invisible windows
        FilterDefault = 0xFB,
    };
    Q_DECLARE_FLAGS(FilterRegs, FilterReg)

    explicit QWindowEnumerator(QObject* parent = nullptr);
    ~QWindowEnumerator() override;

    QList<QWndInfo*> EnumerateWindowInfoPtrs();
    QList<QWndInfo> EnumerateWindowInfos();
    QList<QWndInfo> EnumerateWindowInfosByPoint(QPoint pt);
    QList<QWndInfo> EnumerateWindowInfosByRect(QRect rect);
    QList<unsigned long long> EnumerateWindowIds();
    // Content-area bounds of the windows that pass the filters, front to
    // back, without reading their pictures.
    QList<QRect> EnumerateWindowBounds();
    QList<unsigned long long> EnumerateWindowIdsByRect(QRect rect);
    QList<unsigned long long> EnumerateIntersectedWindowIds(unsigned long long id);
    QList<unsigned long long> EnumeratorWindowIdsWithFavorByRect(QRect rect, FilterRegs flags = FilterRegs());

    void SetFilterRegs(FilterRegs flags) { m_filters = flags; }
    FilterRegs GetFilterRegs() const { return m_filters; }
    void SetThumbnailSize(QSize size);
    void SetDefaultWindowThumbnail(const QString& path);

private:
    enum class Select { All, Point, Rect };
    bool passesWindowFilter(const zvx11::X11WindowEntry& e) const;
    QWndInfo* buildRecord(const zvx11::X11WindowEntry& e);
    void refreshRecords(Select how, QPoint pt, QRect rect);
    void clearRecords();
    zvx11::X11WindowList* list();

    FilterRegs m_filters = FilterRegs(FilterDefault);
    QList<QWndInfo*> m_records;
    QString m_strDefaultThumbPath;
    QImage m_defaultThumb;
    QSize m_thumbSize = QSize(-1, -1);
    std::unique_ptr<zvx11::X11WindowList> m_list;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QWindowEnumerator::FilterRegs)
