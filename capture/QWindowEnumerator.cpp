/*
 * Turns the X11 window list into window records with thumbnails, bare ids or bounds. Each
 * enumeration takes a fresh snapshot from the lazily created list object, runs the entries through
 * passesWindowFilter and keeps the order of the snapshot. The record methods go through
 * refreshRecords, which rebuilds m_records, and then hand out copies, so the next call can delete
 * the originals. The id and bounds methods skip that cache and read no pictures.
 */
#include "QWindowEnumerator.h"

#include "X11WindowList.h"

#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

QRect WCCommon::CalcDrawRect(QRect area, QSize size)
{
    // An empty size would mean dividing by zero below, so it ends here.
    if (size.width() <= 0 || size.height() <= 0)
        return QRect(0, 0, 0, 0);
    const int aw = area.width(), ah = area.height();
    const int sw = size.width(), sh = size.height();
    int w, h;
    // Compares the two aspect ratios by cross-multiplying, which avoids fractions. For a 200x100
    // area and a 400x100 size, 40000 > 20000, so width is the limit: w is 200, h is 50, and the
    // rectangle starts 25 below the area's top.
    if (ah * sw > aw * sh) {
        w = aw;
        h = (int)((double)aw * sh / sw + 0.5);
    } else {
        h = ah;
        w = (int)((double)ah * sw / sh + 0.5);
    }
    return QRect(area.left() + (aw - w) / 2, area.top() + (ah - h) / 2, w, h);
}

QRect WCCommon::GetPrimaryScreenGeometry()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // An empty rectangle means that there is no primary screen.
    return s ? s->geometry() : QRect();
}

QWindowEnumerator::QWindowEnumerator(QObject* parent) : QObject(parent) {}

QWindowEnumerator::~QWindowEnumerator()
{
    clearRecords();
}

zvx11::X11WindowList* QWindowEnumerator::list()
{
    if (!m_list)
        m_list.reset(new zvx11::X11WindowList());
    return m_list.get();
}

void QWindowEnumerator::clearRecords()
{
    // The list holds owning pointers, so they are deleted before it is emptied.
    qDeleteAll(m_records);
    m_records.clear();
}

bool QWindowEnumerator::passesWindowFilter(const zvx11::X11WindowEntry& e) const
{
    // FilterDefault is 0xFB, which lacks the 0x04 bit, so off-screen windows pass until a caller
    // sets FilterOffScreen.
    if (m_filters.testFlag(FilterOffScreen) && !e.onScreen)
        return false;
    // Both sides must be tiny for a window to be dropped here: 2x2 fails, while 1x500 passes.
    if (e.bounds.width() <= 2 && e.bounds.height() <= 2)
        return false;
    if (m_filters.testFlag(FilterLayerAlpha) && (e.layer != 0 || e.alpha < 0.00001))
        return false;
    if (e.name.isEmpty() && e.className.isEmpty())
        return false;
    return true;
}

// Returns a new record that the caller must own; refreshRecords puts it into m_records. The title
// falls back to the class name, and the filter has already made sure that one of the two is set.
QWndInfo* QWindowEnumerator::buildRecord(const zvx11::X11WindowEntry& e)
{
    QWndInfo* info = new QWndInfo();
    info->m_nWindowId = e.id;
    info->m_rcBounds = e.bounds;
    info->m_strTitle = e.name.isEmpty() ? e.className : e.name;
    info->m_nProcessId = e.pid;
    info->m_strBundleIdentifier = e.className;
    info->m_strBundlePath = zvx11::X11WindowList::executableOf(e.pid);

    const QImage picture = list()->windowImage(e.id);
    if (!picture.isNull()) {
        QImage thumb;
        // A negative thumbnail size, the initial state, means full size.
        if (m_thumbSize.width() < 0 || m_thumbSize.height() < 0 || m_thumbSize == picture.size()) {
            thumb = picture.copy();
        } else {
            // Only the size of the fitted rectangle is used, so a thumbnail keeps the window's
            // aspect and may be smaller than m_thumbSize along one side.
            const QRect target = WCCommon::CalcDrawRect(QRect(QPoint(0, 0), m_thumbSize), picture.size());
            thumb = picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        info->m_pThumbnail = new QImage(thumb);
    } else if (!m_defaultThumb.isNull()) {
        info->m_pThumbnail = new QImage(m_defaultThumb);
    }
    return info;
}

void QWindowEnumerator::refreshRecords(Select how, QPoint pt, QRect rect)
{
    // Invalidates the records of the previous call, which is why the public methods return copies.
    clearRecords();
    QList<zvx11::X11WindowEntry> entries;
    list()->clientWindows(&entries);
    const int self = (int)getpid();
    for (const zvx11::X11WindowEntry& e : entries) {
        // The tests all come before buildRecord, because that reads the window's picture and looks
        // up its executable.
        if (!passesWindowFilter(e))
            continue;
        if (how == Select::Point && !e.bounds.contains(pt))
            continue;
        if (how == Select::Rect && !e.bounds.intersects(rect))
            continue;
        if (m_filters.testFlag(FilterOwnProcess) && e.pid == self)
            continue;
        m_records.append(buildRecord(e));
    }
}

QList<QWndInfo*> QWindowEnumerator::EnumerateWindowInfoPtrs()
{
    refreshRecords(Select::All, QPoint(), QRect());
    QList<QWndInfo*> out;
    // The caller gets its own objects and must delete them; m_records keeps the originals.
    for (QWndInfo* r : m_records)
        out.append(new QWndInfo(*r));
    return out;
}

QList<QWndInfo> QWindowEnumerator::EnumerateWindowInfos()
{
    refreshRecords(Select::All, QPoint(), QRect());
    QList<QWndInfo> out;
    for (QWndInfo* r : m_records)
        out.append(*r);
    return out;
}

QList<QWndInfo> QWindowEnumerator::EnumerateWindowInfosByPoint(QPoint pt)
{
    refreshRecords(Select::Point, pt, QRect());
    QList<QWndInfo> out;
    for (QWndInfo* r : m_records)
        out.append(*r);
    return out;
}

QList<QWndInfo> QWindowEnumerator::EnumerateWindowInfosByRect(QRect rect)
{
    refreshRecords(Select::Rect, QPoint(), rect);
    QList<QWndInfo> out;
    for (QWndInfo* r : m_records)
        out.append(*r);
    return out;
}

// Ids of this process's own windows are included whatever FilterOwnProcess says; only the records
// and EnumerateWindowBounds honour that flag.
QList<unsigned long long> QWindowEnumerator::EnumerateWindowIds()
{
    QList<unsigned long long> out;
    QList<zvx11::X11WindowEntry> entries;
    list()->clientWindows(&entries);
    for (const zvx11::X11WindowEntry& e : entries)
        if (passesWindowFilter(e) && e.id)
            out.append(e.id);
    return out;
}

QList<QRect> QWindowEnumerator::EnumerateWindowBounds()
{
    QList<QRect> out;
    QList<zvx11::X11WindowEntry> entries;
    list()->clientWindows(&entries);
    const int self = (int)getpid();
    for (const zvx11::X11WindowEntry& e : entries) {
        if (!passesWindowFilter(e))
            continue;
        if (m_filters.testFlag(FilterOwnProcess) && e.pid == self)
            continue;
        out.append(e.bounds);
    }
    return out;
}

QList<unsigned long long> QWindowEnumerator::EnumerateWindowIdsByRect(QRect rect)
{
    QList<unsigned long long> out;
    QList<zvx11::X11WindowEntry> entries;
    list()->clientWindows(&entries);
    for (const zvx11::X11WindowEntry& e : entries)
        if (passesWindowFilter(e) && e.bounds.intersects(rect))
            out.append(e.id);
    return out;
}

QList<unsigned long long> QWindowEnumerator::EnumerateIntersectedWindowIds(unsigned long long id)
{
    zvx11::X11WindowEntry e;
    // The range is checked before the cast, since 0x100000001 would otherwise be cut down to
    // window 1.
    if (id == 0 || id > 0xFFFFFFFFull || !list()->windowEntry((uint32_t)id, &e))
        return {};
    // Stricter than the general filter: one tiny side is enough to give an empty result.
    if (e.bounds.width() <= 2 || e.bounds.height() <= 2)
        return {};
    QList<unsigned long long> out = EnumerateWindowIdsByRect(e.bounds);
    // A window intersects itself, so its own id is taken out; nothing happens if the filter had
    // already dropped it.
    out.removeOne(id);
    return out;
}

QList<unsigned long long> QWindowEnumerator::EnumeratorWindowIdsWithFavorByRect(QRect rect, FilterRegs)
{
    // Every window of this process, hidden and unmanaged ones included.
    QList<unsigned long long> out;
    QList<zvx11::X11WindowEntry> entries;
    list()->allWindows(&entries);
    const int self = (int)getpid();
    // Ownership and overlap are the only tests here; passesWindowFilter is not applied.
    for (const zvx11::X11WindowEntry& e : entries)
        if (e.pid == self && e.bounds.intersects(rect))
            out.append(e.id);
    return out;
}

void QWindowEnumerator::SetThumbnailSize(QSize size)
{
    m_thumbSize = size;
    // The default picture is stretched to exactly this size, unlike window pictures, which keep
    // their aspect. SetDefaultWindowThumbnail does the same, so the two setters can be called in
    // either order.
    if (!m_defaultThumb.isNull() && m_defaultThumb.size() != size && size.width() > 0 && size.height() > 0)
        m_defaultThumb = m_defaultThumb.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void QWindowEnumerator::SetDefaultWindowThumbnail(const QString& path)
{
    m_strDefaultThumbPath = path;
    // A file that fails to load leaves a null image, and buildRecord then sets no thumbnail for
    // windows without a picture.
    m_defaultThumb = QImage(path);
    if (!m_defaultThumb.isNull() && m_thumbSize.width() > 0 && m_thumbSize.height() > 0 &&
        m_defaultThumb.size() != m_thumbSize)
        m_defaultThumb = m_defaultThumb.scaled(m_thumbSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
