#pragma once

#include "convertedInfo.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTime>

class QImage;
class QPainter;
class QWidget;
struct AttributeSetting;
struct FormatAllInfo;
struct QualitySet;
enum VideoQuality : int;

// Helpers that the windows and the engines share: fit and crop rectangles,
// snapshot and task names, size, resolution and time texts, screen and window
// bounds, cursor drawing, dialog placement, and the lookup of a format's output
// attributes in the format profile list. Static members only.
class QIAnyUtil
{
public:
    QIAnyUtil() = delete;

    // The largest rectangle of the size's aspect ratio centred in the area.
    static QRect CalcDrawRect(QRect area, QSize size);
    // The centred part of a size-d picture that has the area's aspect ratio.
    static QRect CalcSrcRect(QRect area, QSize size);
    static void MoveToCenterOfParentWidget(QWidget* widget, QWidget* parent);
    static void SetDlgTopLevelForMac(QWidget* dialog);
    static void SetWindowTopHint(QWidget& widget, bool onTop);
    static QRect GetScreenGeometry(QPoint point);
    // Content area of an X11 top-level window (low 32 bits of the number) in
    // root coordinates; the null rectangle when there is no such window.
    static QRect GetWndRect(unsigned long long windowNumber);

    // cursorImage is a QImage*; its hot spot lands on the position.
    static bool DrawCursor(QPainter* painter, void* cursorImage, QPoint position, QPoint hotSpot);
    static bool DrawCurrentCursor(QPainter* painter, QPoint position);
    static bool DrawCursorEx(QImage* target, void* cursorImage, QPoint position, QPoint hotSpot);
    static bool DrawCurrentCursorEx(QImage* target, QPoint position);

    static QString size2String(unsigned long long bytes);
    static unsigned long long CalcSize(QString text);
    static QString ResolutionString(int width, int height);
    static QString ResolutionString(QSize size);
    static QString MsecConvertToTimeString(long long ms);
    static QTime MsecConvertToTime(long long ms);
    static long long TimeConvertToMs(QTime time);
    static QString GetNameFromPath(QString path, bool fullName);

    // A free path for a new snapshot file in the folder (created when missing).
    static QString GetSnapshotPath(QString folder, QString prefix, QString format);
    // The history record of a snapshot image; writes its thumbnail once.
    static convertedInfo WriteSnapshotInfoIntoXML(QString imagePath);
    // A name for a new scheduled task, never the same twice in one process.
    static QString GetTaskName();
    // The running executable, the program the scheduler starts.
    static QString GetApplicationPath();

    static QString dndTmpPath() { return QString(); }
    static bool IsRunAsAdministrator() { return true; }
    static void GainAdminPrivileges() {}

    // Output attributes of a format of the profile list for a quality choice.
    static void getConverterInfo(QString category, QString formatId, VideoQuality quality, AttributeSetting* target);
    static void analysisFormatInfo(FormatAllInfo* profile, VideoQuality quality, QualitySet* stored,
                                   AttributeSetting* target);
};

// The bodies that need the format profile reader and the media engine live
// above this library; the program installs them at start-up. Until then the
// profile lookup leaves its target unchanged and a file has no duration.
typedef void (*ZvConverterInfoFun)(const QString& category, const QString& formatId, VideoQuality quality,
                                   AttributeSetting* target);
typedef void (*ZvFormatInfoAnalysisFun)(FormatAllInfo* profile, VideoQuality quality, QualitySet* stored,
                                        AttributeSetting* target);
typedef unsigned long long (*ZvFileDurationFun)(QString path); // microseconds
typedef QString (*ZvFileTimeFun)(QString path);                  // "hh:mm:ss", empty when unknown
void zvSetProfileLookupFuns(ZvConverterInfoFun converterInfo, ZvFormatInfoAnalysisFun analysis);
void zvSetFileDurationFuns(ZvFileDurationFun duration, ZvFileTimeFun time);
