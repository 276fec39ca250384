/*
 * Takes pictures of the desktop or of a single window on X11. QAutoCapturer owns the capturers and
 * passes calls to the current one, which CreateCapturer() supplies if its grabber could open the
 * display. In QX11Capturer the window id picks the path: a nonzero id reads that window's content,
 * and 0 reads the capture area of the desktop, less the windows left out. Window, filters and
 * screen are stored by the setters and combined afresh in Capture(), so a change takes effect with
 * the next picture.
 */
#include "QBaseCapturer.h"

#include "QWindowEnumerator.h"
#include "X11ScreenGrabber.h"
#include "ZvDevicePixels.h"

QBaseCapturer::QBaseCapturer(QObject* parent) : QObject(parent)
{
    // The primary screen is the capture area until SetScreen() or a window rectangle narrows or
    // replaces it.
    m_rcScreen = WCCommon::GetPrimaryScreenGeometry();
}

QBaseCapturer::~QBaseCapturer() = default;

bool QBaseCapturer::SetWindowFilters(QList<unsigned long long> ids, bool)
{
    m_lstWindowFilters = ids;
    return true;
}

bool QBaseCapturer::SetCapturedWindow(unsigned long long id, QRect rect)
{
    m_nWindowId = id;
    m_rcWindow = rect;
    return true;
}

// Returns a fully initialised capturer that the caller owns, or null for another type or when
// Init() fails.
QBaseCapturer* QBaseCapturer::CreateCapturer(CapturerType type)
{
    if (type != CapturerX11)
        return nullptr;
    QBaseCapturer* c = new QX11Capturer();
    if (!c->Init()) {
        delete c;
        return nullptr;
    }
    return c;
}

QX11Capturer::QX11Capturer(QObject* parent) : QBaseCapturer(parent)
{
    m_bCursorHidden = false;
    m_eType = CapturerX11;
}

QX11Capturer::~QX11Capturer() = default;

bool QX11Capturer::Init()
{
    m_grabber.reset(new zvx11::X11ScreenGrabber());
    return m_grabber->isOpen();
}

bool QX11Capturer::SetWindowFilters(QList<unsigned long long> ids, bool flag)
{
    QBaseCapturer::SetWindowFilters(ids, flag);
    // Only the windows beneath a left-out window that shows over the area are
    // kept off-screen: the server draws each of those twice.
    if (!ids.isEmpty() && m_grabber && !m_nWindowId) {
        // X11 window ids have 32 bits, so 0 and larger values are dropped before narrowing; a
        // plain cast could turn a large id into that of some other window.
        QList<uint32_t> leaveOut;
        for (unsigned long long id : LeaveOutList())
            if (id && id <= 0xFFFFFFFFull)
                leaveOut.append((uint32_t)id);
        m_grabber->prepareLeavingOut(zvpixels::toNative(CaptureArea()), leaveOut);
    }
    return true;
}

bool QX11Capturer::SetCapturedWindow(unsigned long long id, QRect rect)
{
    QBaseCapturer::SetCapturedWindow(id, rect);
    // Has to follow the base call, because applyTracking() reads the window id stored there.
    applyTracking();
    if (id && m_grabber)
        m_grabber->prepareComposite();
    return true;
}

QList<unsigned long long> QX11Capturer::LeaveOutList() const
{
    QList<unsigned long long> out = m_lstWindowFilters;
    // removeOne() takes out a single match: filters 5, 5, 7 with remain 5 leave 5, 7. An id that
    // is not among the filters changes nothing.
    for (unsigned long long id : m_lstWindowRemain)
        out.removeOne(id);
    return out;
}

QRect QX11Capturer::CaptureArea() const
{
    QRect screen = m_rcScreen;
    // Without a valid screen rectangle the root window's, converted to Qt's pixels, stands in.
    if (!screen.isValid() && m_grabber)
        screen = zvpixels::fromNative(m_grabber->rootRect());
    // QRect's right() is left + width - 1, so a default rectangle has right -1 against left 0 and
    // counts as unset, while a 1x1 one counts as set. On a 1920x1080 screen at the origin, a
    // 100x50 rectangle at x 1900 is clipped to a width of 20. One wholly off the screen ends up
    // empty, and Capture() then returns a null image.
    const bool haveRect = m_rcWindow.right() >= m_rcWindow.left() && m_rcWindow.bottom() >= m_rcWindow.top();
    // Always clipped, so the picture keeps its size when a window starts or
    // stops being left out.
    return haveRect ? m_rcWindow.intersected(screen) : screen;
}

QRect QX11Capturer::RectMapToGlobal(unsigned long long id, QRect rect)
{
    if (!id || id > 0xFFFFFFFFull || !m_grabber)
        return rect;
    QPoint pos;
    if (!m_grabber->connection().rootPosition((uint32_t)id, &pos))
        return rect;
    return rect.translated(zvpixels::fromNative(pos));
}

void QX11Capturer::SetTrackChanges(bool on)
{
    // The wish is kept apart from what the grabber is told, so tracking can resume when the
    // capture goes from a window back to the desktop.
    m_bTrackChanges = on;
    applyTracking();
}

void QX11Capturer::ReleaseSpareMemory()
{
    if (m_grabber)
        m_grabber->releaseSpareMemory();
}

bool QX11Capturer::TracksChanges() const
{
    return m_grabber && m_grabber->tracksChanges();
}

void QX11Capturer::applyTracking()
{
    // A window's own content is read whole; changes would only pile up
    // in the server unasked.
    if (m_grabber)
        m_grabber->setTrackChanges(m_bTrackChanges && !m_nWindowId);
}

QImage QX11Capturer::Capture()
{
    if (!m_grabber || !m_grabber->isOpen())
        return QImage();
    if (m_nWindowId) {
        // An id that does not fit X11's 32 bits cannot name a window, so the result is a null
        // image.
        if (m_nWindowId > 0xFFFFFFFFull)
            return QImage();
        const bool haveRect = m_rcWindow.right() >= m_rcWindow.left() && m_rcWindow.bottom() >= m_rcWindow.top();
        return m_grabber->grabWindow((uint32_t)m_nWindowId, haveRect ? m_rcWindow : QRect());
    }
    // The area shown in Qt's pixels, read at the screen's own.
    const QRect area = zvpixels::toNative(CaptureArea());
    if (area.isEmpty())
        return QImage();
    // When the remain list cancels all the filters, this is empty and the plain area grab is used.
    const QList<unsigned long long> leaveOut = LeaveOutList();
    if (leaveOut.isEmpty())
        return m_grabber->grabArea(area);
    QList<uint32_t> ids;
    for (unsigned long long id : leaveOut)
        if (id && id <= 0xFFFFFFFFull)
            ids.append((uint32_t)id);
    return m_grabber->grabAreaExcluding(area, ids);
}

QAutoCapturer::QAutoCapturer(QObject* parent) : QObject(parent)
{
    // Made without a parent, so the list is the owner and DeleteCapturers() frees it.
    if (QBaseCapturer* c = QBaseCapturer::CreateCapturer(QBaseCapturer::CapturerX11))
        m_lstCapturers.append(c);
    m_pCurrent = m_lstCapturers.isEmpty() ? nullptr : m_lstCapturers.first();
}

QAutoCapturer::~QAutoCapturer()
{
    DeleteCapturers();
}

void QAutoCapturer::fallBack()
{
    if (!m_pCurrent)
        return;
    // The loop stops once the current capturer is supported. If no other one qualifies, the
    // current one stays in use.
    for (int i = 0; i < m_lstCapturers.size() && !m_pCurrent->IsSupported(); ++i) {
        QBaseCapturer* c = m_lstCapturers[i];
        if (c && c != m_pCurrent && c->IsSupported()) {
            m_pCurrent = c;
            // The replacement has not seen the earlier SetCaptureWindow() call, so it is given the
            // window and rectangle remembered here.
            m_pCurrent->SetCapturedWindow(m_nWindowId, m_rcWindow);
        }
    }
}

bool QAutoCapturer::SetCaptureWindow(unsigned long long id, QRect rect)
{
    // Stored before the null check and before fallBack(), which may hand both values to another
    // capturer.
    m_nWindowId = id;
    m_rcWindow = rect;
    if (!m_pCurrent)
        return false;
    m_pCurrent->SetCapturedWindow(id, rect);
    fallBack();
    return m_pCurrent->IsSupported();
}

bool QAutoCapturer::SetWindowFilters(QList<unsigned long long> ids, bool flag)
{
    return m_pCurrent ? m_pCurrent->SetWindowFilters(ids, flag) : false;
}

void QAutoCapturer::SetWindowRemain(QList<unsigned long long> ids)
{
    if (m_pCurrent)
        m_pCurrent->SetWindowRemain(ids);
}

void QAutoCapturer::SetCursorHidden(bool hidden)
{
    if (m_pCurrent)
        m_pCurrent->SetCursorHidden(hidden);
}

bool QAutoCapturer::IsCursorHidden()
{
    return m_pCurrent ? m_pCurrent->IsCursorHidden() : false;
}

void QAutoCapturer::CurrentScreenChanged(QRect rect)
{
    if (m_pCurrent)
        m_pCurrent->SetScreen(rect);
}

void QAutoCapturer::CheckCapturer()
{
    fallBack();
}

QImage QAutoCapturer::Capture()
{
    if (m_lstCapturers.isEmpty() || !m_pCurrent)
        return QImage();
    fallBack();
    return m_pCurrent->Capture();
}

void QAutoCapturer::SetTrackChanges(bool on)
{
    if (m_pCurrent)
        m_pCurrent->SetTrackChanges(on);
}

void QAutoCapturer::ReleaseSpareMemory()
{
    for (QBaseCapturer* c : m_lstCapturers)
        c->ReleaseSpareMemory();
}

void QAutoCapturer::DeleteCapturers()
{
    qDeleteAll(m_lstCapturers);
    m_lstCapturers.clear();
    // Prevents a dangling pointer: later calls find null and return false or a null image, or do
    // nothing.
    m_pCurrent = nullptr;
}
