/*
 * Gathers helpers for fitting rectangles, placing windows, drawing cursors, turning sizes and
 * times into text and back, and naming and describing snapshots. For a snapshot, GetSnapshotPath()
 * supplies a file name, and once an image exists there WriteSnapshotInfoIntoXML() reads it back
 * into a record with a thumbnail. Profile and duration lookups go through function pointers that
 * two setters install; until then they do nothing or yield empty values.
 */
#include "QIAnyUtil.h"

#include "ZvOnScreen.h"
#include "ZvSafeWrite.h"

#include "MD5.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QUiAnyUtiliy.h"
#include "QZVProjectSetting.h"
#include "VRSettings.h"
#include "X11WindowList.h"
#include "ZvMacosInterface.h"
#include "ZvX11Pointer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <cmath>

namespace {

// Plain globals without a lock, so install them before other threads use the helpers.
ZvConverterInfoFun g_converterInfo = nullptr;
ZvFormatInfoAnalysisFun g_analysis = nullptr;
ZvFileDurationFun g_duration = nullptr;
ZvFileTimeFun g_fileTime = nullptr;

const QProjectSetting* projectSetting() { return QProjectSetting::installed(); }

QString snapshotFormat()
{
    // Without a settings object, the general record's default.
    const QProjectSetting* s = projectSetting();
    return s ? s->q_general.strSnapshotFormat : QString("JPG");
}

std::string md5Hex(const QString& text)
{
    // Hashes the UTF-8 bytes, so equal text gives the same digest whatever the locale.
    const QByteArray bytes = text.toUtf8();
    return MD5(std::string(bytes.constData(), size_t(bytes.size()))).hexdigest();
}

// The text after the last "/" once backslashes are slashes (all of it without one).
QString lastPathPart(QString path)
{
    path.replace('\\', '/');
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString afterLastDot(const QString& name)
{
    // A name without a dot comes back whole, so "picture" yields "picture" and not an empty
    // suffix.
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.mid(dot + 1);
}

} // namespace

void zvSetProfileLookupFuns(ZvConverterInfoFun converterInfo, ZvFormatInfoAnalysisFun analysis)
{
    g_converterInfo = converterInfo;
    g_analysis = analysis;
}

void zvSetFileDurationFuns(ZvFileDurationFun duration, ZvFileTimeFun time)
{
    g_duration = duration;
    g_fileTime = time;
}

// Fits the whole of size into area, centred and with its proportions kept. A 1920 x 1080 picture
// in an 800 x 600 area at the origin becomes 800 x 450 at y = 75.
QRect QIAnyUtil::CalcDrawRect(QRect area, QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QRect();
    // A null area, with width and height both 0, means no limit: the picture keeps its own size at
    // the origin.
    if (area.isNull())
        return QRect(0, 0, size.width(), size.height());
    const int W = area.width();
    const int H = area.height();
    int width;
    int height;
    // Compares the two aspect ratios by cross-multiplying, which avoids a division; 64-bit
    // products keep large sizes from overflowing.
    if (qint64(H) * size.width() > qint64(W) * size.height()) {
        width = W;
        height = int(double(W) * size.height() / size.width() + 0.5);
    } else {
        height = H;
        width = int(double(H) * size.width() / size.height() + 0.5);
    }
    return QRect(area.left() + (W - width) / 2, area.top() + (H - height) / 2, width, height);
}

// The counterpart of CalcDrawRect(): the largest centred part of size that has the area's
// proportions, in the picture's own coordinates. For an 800 x 600 area, a 1920 x 1080 picture is
// cut to 1440 x 1080 at x = 240. The area's position plays no part.
QRect QIAnyUtil::CalcSrcRect(QRect area, QSize size)
{
    const int W = area.width();
    const int H = area.height();
    // An empty area has no aspect ratio to crop to.
    if (size.width() <= 0 || size.height() <= 0 || W <= 0 || H <= 0)
        return QRect();
    int width;
    int height;
    if (qint64(H) * size.width() > qint64(W) * size.height()) {
        height = size.height();
        width = int(double(W) * size.height() / H + 0.5);
    } else {
        width = size.width();
        height = int(double(H) * size.width() / W + 0.5);
    }
    return QRect((size.width() - width) / 2, (size.height() - height) / 2, width, height);
}

void QIAnyUtil::MoveToCenterOfParentWidget(QWidget* widget, QWidget* parent)
{
    if (!widget || !parent)
        return;
    // The parent may be a widget inside a window: centred on it where it shows.
    zvscreen::centreOver(widget, parent);
}

void QIAnyUtil::SetDlgTopLevelForMac(QWidget* dialog)
{
    ZvMacosInterface::setWgtTopLevel(dialog);
}

void QIAnyUtil::SetWindowTopHint(QWidget& widget, bool onTop)
{
    Qt::WindowFlags flags = widget.windowFlags();
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    else
        flags &= ~Qt::WindowStaysOnTopHint;
    widget.setWindowFlags(flags);
    widget.setWindowState(Qt::WindowActive);
    // Changing window flags hides a widget in Qt, so it has to be shown again. A widget that was
    // hidden before the call is therefore visible after it.
    widget.show();
}

QRect QIAnyUtil::GetScreenGeometry(QPoint point)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(point))
            return screen->geometry();
    // A point on no screen gives a null rectangle, which callers should test for. Where screens
    // overlap, the first in Qt's list wins.
    return QRect();
}

QRect QIAnyUtil::GetWndRect(unsigned long long windowNumber)
{
    // X11 window ids have 32 bits, so the upper half is dropped; an id of 0 names no window.
    const uint32_t id = uint32_t(windowNumber & 0xffffffffull);
    if (!id)
        return QRect();
    zvx11::X11WindowList windows;
    zvx11::X11WindowEntry entry;
    if (!windows.isOpen() || !windows.windowEntry(id, &entry))
        return QRect();
    return entry.bounds;
}

bool QIAnyUtil::DrawCursor(QPainter* painter, void* cursorImage, QPoint position, QPoint hotSpot)
{
    // The cast is unchecked: the pointer must be null or point to a QImage, not to a native cursor
    // handle.
    const QImage* cursor = static_cast<const QImage*>(cursorImage);
    if (!painter || !cursor || cursor->isNull())
        return false;
    // Subtracting the hot spot puts the cursor's active point on position: with position (100,
    // 100) and hot spot (4, 3) the image starts at (96, 97).
    painter->drawImage(position - hotSpot, *cursor);
    return true;
}

bool QIAnyUtil::DrawCurrentCursor(QPainter* painter, QPoint position)
{
    if (!painter)
        return false;
    QImage cursor;
    QPoint hotSpot;
    if (!ZvX11Pointer::cursorImage(&cursor, &hotSpot) || cursor.isNull())
        return false;
    painter->drawImage(position - hotSpot, cursor);
    return true;
}

bool QIAnyUtil::DrawCursorEx(QImage* target, void* cursorImage, QPoint position, QPoint hotSpot)
{
    const QImage* cursor = static_cast<const QImage*>(cursorImage);
    if (!target || !cursor || target->isNull())
        return false;
    // A QImage accepts one active painter at a time, so the caller must not have another open on
    // target.
    QPainter painter(target);
    bool drawn = false;
    if (!cursor->isNull()) {
        painter.drawImage(position - hotSpot, *cursor);
        drawn = true;
    }
    painter.end();
    return drawn;
}

bool QIAnyUtil::DrawCurrentCursorEx(QImage* target, QPoint position)
{
    QImage cursor;
    QPoint hotSpot;
    if (!ZvX11Pointer::cursorImage(&cursor, &hotSpot))
        cursor = QImage();
    return DrawCursorEx(target, &cursor, position, hotSpot);
}

QString QIAnyUtil::size2String(unsigned long long bytes)
{
    const double b = double(bytes);
    // The limits are exclusive, so exactly 1024 bytes reads "1024 B", while 1536 reads "1.50 KB".
    if (bytes > 1073741824ull)
        return QString::asprintf("%.2f GB", b / 1073741824.0);
    if (bytes > 1048576ull)
        return QString::asprintf("%.2f MB", b / 1048576.0);
    if (bytes > 1024ull)
        return QString::asprintf("%.2f KB", b / 1024.0);
    return QString("%1 B").arg(bytes);
}

// Reads back the format of size2String(): a number, one space and an upper-case unit. Two decimals
// limit the precision, so 1500 bytes become "1.46 KB" and return as 1495. Text that does not fit
// the format gives 0.
unsigned long long QIAnyUtil::CalcSize(QString text)
{
    const QStringList parts = text.split(' ');
    if (parts.size() != 2)
        return 0;
    // An unknown unit leaves the factor at 0, which ends in the same 0 as an unreadable number.
    double factor = 0;
    const QString& unit = parts.at(1);
    if (unit == "B")
        factor = 1;
    else if (unit == "KB")
        factor = 1024;
    else if (unit == "MB")
        factor = 1048576;
    else if (unit == "GB")
        factor = 1073741824;
    bool ok = false;
    const double number = parts.at(0).toDouble(&ok);
    const double bytes = ok ? number * factor : 0;
    // Negative, not-a-number and out-of-range values have no byte count.
    if (!(bytes > 0) || bytes >= 18446744073709551615.0)
        return 0;
    return (unsigned long long)bytes;
}

QString QIAnyUtil::ResolutionString(int width, int height)
{
    return VRSettingText::ResolutionString(QSize(width, height));
}

QString QIAnyUtil::ResolutionString(QSize size)
{
    return VRSettingText::ResolutionString(size);
}

namespace {
// Whole seconds of a millisecond count, as a 32-bit number.
int wholeSeconds(long long ms)
{
    // Truncates towards zero, so 1999 gives 1 and -1999 gives -1. The limits come before the cast
    // because converting a double outside the range of int is undefined.
    const double s = std::trunc(double(ms) / 1000.0);
    if (s > 2147483647.0)
        return 2147483647;
    if (s < -2147483648.0)
        return -2147483647 - 1;
    return int(s);
}
} // namespace

QString QIAnyUtil::MsecConvertToTimeString(long long ms)
{
    const int s = wholeSeconds(ms);
    // Hours are not wrapped at a day: 90061000 ms gives "25:01:01".
    return QString("%1:%2:%3")
        .arg(s / 3600, 2, 10, QChar('0'))
        .arg((s / 60) % 60, 2, 10, QChar('0'))
        .arg(s % 60, 2, 10, QChar('0'));
}

QTime QIAnyUtil::MsecConvertToTime(long long ms)
{
    // Negative input gives an invalid QTime.
    if (ms < 0)
        return QTime();
    const int s = wholeSeconds(ms);
    // QTime accepts hours 0 to 23 only, so whole days are dropped: 90061000 ms gives 01:01:01,
    // unlike the string form.
    return QTime((s / 3600) % 24, (s / 60) % 60, s % 60, int(ms % 1000));
}

long long QIAnyUtil::TimeConvertToMs(QTime time)
{
    // Reverses MsecConvertToTime() for spans under a day: 01:01:01.500 gives 3661500.
    const int seconds = time.hour() * 3600 + time.minute() * 60 + time.second();
    return (long long)seconds * 1000 + time.msec();
}

QString QIAnyUtil::GetNameFromPath(QString path, bool fullName)
{
    if (path.isEmpty())
        return QString();
    path.replace('\\', '/');
    // A path without a separator is returned whole, whatever fullName says. Otherwise fullName
    // chooses between "b.png" and "png" for "a/b.png".
    if (!path.contains('/'))
        return path;
    const QString name = lastPathPart(path);
    return fullName ? name : afterLastDot(name);
}

QString QIAnyUtil::GetSnapshotPath(QString folder, QString prefix, QString format)
{
    if (folder.isEmpty())
        return QString();
    // The stamp has 17 digits, down to milliseconds, so names with the same prefix sort by time.
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz");
    if (format.isEmpty())
        format = "PNG";
    if (prefix.isEmpty())
        prefix = "Snapshot";
    const QString base = QString("%1_%2").arg(prefix, stamp);
    const QString ext = format.toLower();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    // Two snapshots within one millisecond must not overwrite each other.
    const QString name = QUiAnyUtiliy::findValidPathName(folder, base, ext, QString(), false);
    QString path = QString("%1/%2").arg(folder, name);
    QZVProjectPath::formatPath(path);
    return path;
}

// Returns a filled record; the only file written here is the thumbnail. An image that cannot be
// read gives a size of 0 x 0 and no new thumbnail.
convertedInfo QIAnyUtil::WriteSnapshotInfoIntoXML(QString imagePath)
{
    convertedInfo info;
    const QImage image(imagePath);
    const int width = image.isNull() ? 0 : image.width();
    const int height = image.isNull() ? 0 : image.height();

    info.strConvertedPath = imagePath;
    const QString suffix = afterLastDot(lastPathPart(imagePath));
    info.strFormat = suffix;
    info.strExtend = suffix;

    const QFileInfo file(imagePath);
    info.llFileSize = file.size();
    info.strSize = size2String((unsigned long long)info.llFileSize);
    // Some file systems record no birth time; the metadata change time then stands in for it.
    QDateTime created = file.birthTime();
    if (!created.isValid())
        created = file.metadataChangeTime();
    info.strCreateTime = created.toString("dd-MM-yyyy hh:mm");
    info.llCreateTime = created.isValid() ? created.toSecsSinceEpoch() : 0;

    info.strTime = g_fileTime ? g_fileTime(imagePath) : QString();
    info.llDuration = g_duration ? qint64(g_duration(imagePath)) : 0;
    info.strResolution = ResolutionString(width, height);
    info.nWidth = width;
    info.nHeight = height;
    info.bImageFile = true;
    info.bNewFile = true;

    const QString format = snapshotFormat();
    const QString folder = QZVProjectPath::getAppDataPath(QString(), QString()) + "/Temp";
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    // The name is the digest of the image's path plus the snapshot format, so the same path finds
    // its existing thumbnail again and skips the scaling.
    const QString thumbPath =
        folder + QString("/%1").arg(QString::fromStdString(md5Hex(info.strConvertedPath)) + "." + format);
    if (!QFileInfo::exists(thumbPath) && !image.isNull()) {
        // Fits the picture into 60 x 45 with its proportions kept: 600 x 600 becomes 45 x 45.
        const QImage thumb = image.scaled(60, 45, Qt::KeepAspectRatio, Qt::FastTransformation);
        ZvSafeFile out(thumbPath);
        // Commits only after the encoder has succeeded. An existing thumbnail is not rebuilt, so a
        // partial one would stay in use.
        if (out.open(QIODevice::WriteOnly) && thumb.save(&out, format.toUtf8().constData()))
            out.commit();
        else
            out.cancelWriting();
    }
    // Set even when no thumbnail could be written, so a reader must allow for a missing file.
    info.strImgPath = thumbPath;
    return info;
}

QString QIAnyUtil::GetTaskName()
{
    // Atomic, so threads asking in the same millisecond still get different numbers. It restarts
    // with the process, where the time part keeps the stamps apart.
    static std::atomic<unsigned long long> counter{0};
    const QProjectSetting* s = projectSetting();
    QString title = s ? s->s_app_title : QString();
    title.remove(' ');
    // Milliseconds and a counter: tasks are keyed on their name.
    const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz") +
                          QString(" #%1").arg(counter.fetch_add(1));
    // The result is the title without spaces followed by the digest in braces; with no title only
    // the braces part remains.
    return QString("%1{%2}").arg(title, QString::fromStdString(md5Hex(stamp))).trimmed();
}

QString QIAnyUtil::GetApplicationPath()
{
    // This is the path of the executable itself, not of its folder.
    QString path = QCoreApplication::applicationFilePath();
    QZVProjectPath::formatPath(path);
    return path;
}

void QIAnyUtil::getConverterInfo(QString category, QString formatId, VideoQuality quality, AttributeSetting* target)
{
    // Without a target or an installed function the call has no effect, and the caller is not
    // told.
    if (target && g_converterInfo)
        g_converterInfo(category, formatId, quality, target);
}

void QIAnyUtil::analysisFormatInfo(FormatAllInfo* profile, VideoQuality quality, QualitySet* stored,
                                   AttributeSetting* target)
{
    // Unlike profile and target, stored is passed on unchecked, so the installed function has to
    // expect null there.
    if (profile && target && g_analysis)
        g_analysis(profile, quality, stored, target);
}
