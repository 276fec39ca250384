/*
 * Answers questions about media files through a probe that lives for one call, and formats times,
 * sizes and bit rates for display. The time texts share split(), which turns microseconds into
 * clock parts, so they round and cap alike. The file questions return an empty or zero result when
 * the probe cannot open the path. CommonFunc maps widget ids to top-level windows and activates
 * windows found in the X11 list.
 */
#include "ZVHelper.h"

#include "QUiCommonInterface.h"
#include "QWndInfo.h"
#include "X11WindowList.h"
#include "ZvX11Activate.h"
#include "kxcodec.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace {

// A probe that is closed and released on every way out.
class Probe
{
public:
    // Use it as a local object and do not copy it: each copy would release the same handle.
    Probe() : m_h(KXCodec_InfoCreate(-1)) {}
    ~Probe()
    {
        if (m_h) {
            KXCodec_InfoClose(m_h);
            KXCodec_InfoRelease(m_h);
        }
    }
    bool open(const QString& path)
    {
        return m_h && KXCodec_InfoOpen(m_h, path.toUtf8().constData()) == 1;
    }
    bool openDVD(const QString& path)
    {
        return m_h && KXCodec_InfoOpenDVD(m_h, path.toUtf8().constData()) == 1;
    }
    KXCodecInfoHandle h() const { return m_h; }

private:
    KXCodecInfoHandle m_h;
};

// Pads to two digits but never cuts, so 5 becomes "05" and 120 hours stay "120".
QString two(qint64 v) { return QString("%1").arg(v, 2, 10, QChar('0')); }

struct Parts
{
    qint64 ms, hours, minutes, seconds;
};

// 3725500000 us become 3725500 ms, split into 1 h, 2 min and 5 s; ms keeps the full total, not the
// remainder. The cap is applied before the cast, which could not hold a larger value, and stands
// for 596 h 31 min 23 s.
Parts split(unsigned long long us)
{
    // Milliseconds in a 32-bit count, as the other time texts keep them.
    // Held in a 32-bit count; longer times stop at its largest value.
    const qint32 ms = qint32(std::min(double(us) / 1000.0, 2147483647.0));
    return {ms, ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60};
}

bool hasStreams(KXCodecInfoHandle h)
{
    return KXCodec_InfoHasVideo(h) == 1 || KXCodec_InfoHasAudio(h) == 1;
}

} // namespace

bool ZVHelper::hasVedeoOrAudio(QString path)
{
    Probe p;
    return p.open(path) && hasStreams(p.h());
}

bool ZVHelper::isDVDDir(QString path)
{
    Probe p;
    return p.openDVD(path) && hasStreams(p.h());
}

unsigned long long ZVHelper::GetFileDuration(QString path)
{
    Probe p;
    // A file that opens but reports a duration of 0 gives the same result as one that does not
    // open; getFileTime() tells them apart, with "00:00:00" against an empty text.
    return p.open(path) ? KXCodec_InfoGetDuration(p.h()) : 0;
}

QString ZVHelper::getFileTime(QString path)
{
    Probe p;
    if (!p.open(path))
        return QString();
    return getTime(KXCodec_InfoGetDuration(p.h()));
}

QImage ZVHelper::getCoverImage(QString path)
{
    Probe p;
    if (!p.open(path))
        return QImage();
    QImage img;
    auto cover = (KXCodecPicture)KXCodec_InfoGetMetaData(p.h(), "cover_image");
    // A cover with data is used as it decodes; the video image is asked for only when there is no
    // such data.
    if (cover && KXCodec_PictureGetData(cover) && KXCodec_PictureGetSize(cover) > 0) {
        img.loadFromData(KXCodec_PictureGetData(cover), KXCodec_PictureGetSize(cover));
        return img;
    }
    unsigned char* buf = KXCodec_InfoGetVideoImage(p.h(), 0, 1, 0, 0, 0);
    if (!buf)
        return QImage();
    quint32 len = 0;
    // The length sits at offset 2, which is not aligned for a 32-bit read, hence memcpy. The bytes
    // 36 10 0E 00 mean 921654.
    memcpy(&len, buf + 2, 4); // the buffer's length, little-endian
    img.loadFromData(buf, int(len));
    // loadFromData has decoded the pixels into img by now, so the buffer can go back to the
    // library that made it.
    KXCodec_InfoFreeVideoImage(p.h(), buf);
    return img;
}

QString ZVHelper::getTime(unsigned long long us)
{
    const Parts t = split(us);
    return QString("%1:%2:%3").arg(two(t.hours), two(t.minutes), two(t.seconds));
}

QString ZVHelper::getPlayTime(unsigned long long position, unsigned long long duration)
{
    return QString("%1 / %2").arg(getTime(position), getTime(duration));
}

// For 3725.5 s type 0 gives "01:02:05.500", type 1 "01 h 02 min 05 s" and type 2 "62 min 05 s". An
// unknown type gives an empty text.
QString ZVHelper::getCountStringTime(unsigned long long us, int type)
{
    const Parts t = split(us);
    switch (type) {
    case 0:
        return QString("%1:%2:%3.%4")
            .arg(two(t.hours), two(t.minutes), two(t.seconds))
            .arg(t.ms % 1000, 3, 10, QChar('0'));
    case 1:
        if (t.ms >= 3600000)
            return QString("%1 h %2 min %3 s").arg(two(t.hours), two(t.minutes), two(t.seconds));
        if (t.ms >= 60000)
            return QString("%1 min %2 s").arg(two(t.minutes), two(t.seconds));
        return QString("%1 s").arg(two(t.seconds));
    // 65 s appear as "65 s" here, where type 1 writes "01 min 05 s"; less than a minute gives an
    // empty text.
    case 2:
        // One unit coarser than type 1: total minutes and seconds, then seconds.
        if (t.ms >= 3600000)
            return QString("%1 min %2 s").arg(two(t.ms / 60000), two(t.seconds));
        if (t.ms >= 60000)
            return QString("%1 s").arg(two(t.ms / 1000));
        return QString();
    default:
        return QString();
    }
}

// Units are powers of 1024 and the unit is chosen before rounding: 1536 gives "1.50 KB", and
// 1048575 is still below a megabyte and shows as "1024.00 KB".
QString ZVHelper::getFileSizeToString(long long bytes)
{
    if (bytes == 0)
        return QString("0B");
    const long long gb = 1073741824LL, mb = 1048576LL, kb = 1024LL;
    if (bytes >= gb)
        return QString("%1 GB").arg(double(float(double(bytes) / gb)), 0, 'f', 2);
    if (bytes >= mb)
        return QString("%1 MB").arg(double(float(double(bytes) / mb)), 0, 'f', 2);
    if (bytes >= kb)
        return QString("%1 KB").arg(double(float(double(bytes) / kb)), 0, 'f', 2);
    return QString("%1 B").arg(bytes);
}

QString ZVHelper::getBitRate(int bitsPerSecond)
{
    if (bitsPerSecond < 1000)
        return QString("%1 bps").arg(bitsPerSecond);
    // Whole thousands only, the rest is cut off: 1999 gives "1 kps".
    return QString("%1 kps").arg(bitsPerSecond / 1000);
}

void ZVHelper::showFileInFolder(std::string path) { QUiCommonInterface::showFileInFolder(path); }

void ZVHelper::setOpenFinder(QString path) { QUiCommonInterface::showFileInFolder(path.toStdString()); }

unsigned int CommonFunc::ConvertWinId(unsigned long long winId)
{
    if (!winId)
        return 0;
    QWidget* w = QWidget::find(WId(winId));
    if (!w)
        return 0;
    // The given id may belong to a native child, so the search goes up to the top-level widget. A
    // window without a native handle yields 0, and internalWinId() is used because winId() would
    // create one.
    QWidget* top = w->window();
    if (!top->windowHandle())
        return 0;
    return unsigned(top->internalWinId());
}

bool CommonFunc::ActivateMacApp(const QWndInfo* window)
{
    if (!window)
        return false;
    // X11 ids fit in 32 bits, so only the low half of the stored number counts: 0x100000005
    // becomes 5.
    const uint32_t id = uint32_t(window->m_nWindowId & 0xffffffffu);
    zvx11::X11WindowList list;
    zvx11::X11WindowEntry entry;
    if (!id || !list.isOpen() || !list.windowEntry(id, &entry) || entry.bounds.isEmpty())
        return false;
    // The true that follows says the request was made, not that the window has come to the front.
    ZvX11Activate::activateWindow(id);
    return true;
}
