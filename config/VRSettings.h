#pragma once

#include "CameraSettings.h"
#include "NineGridsAlignment.h"
#include "QNodeValue.h"
#include "QWndRecord.h"
#include "RecordMode.h"
#include "RecordRegionInfo.h"
#include "WatermarkParams.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace MEDIA_FORMAT {
class QFEFormatChunk;
}

// Base of every recorder settings record.
class VRBaseSetting
{
public:
    virtual ~VRBaseSetting() = default;
    virtual void Reset() {}
    virtual void Save() {}
};

// General options and the flags that show each warning again.
class GeneralSetting : public VRBaseSetting
{
public:
    GeneralSetting();
    void Reset() override;
    void Save() override;
    void ResetButWarningSettings();
    void ResetRemind();
    void LoadOldSetting();

    bool bAutoStart = false;
    bool bSelfStart = true;
    bool bAdministrator = false;
    bool bShowCount = true;
    bool bShowBoundary = true;
    bool bHideWebcam = false;
    bool bHideToolBar = false;
    bool bOpenHistory = true;
    QString strSnapshotFormat;
    bool bExcludeToolbar = true;
    bool bWarningResetAllSetting = true;
    bool bWarningHotkeyOccupied = true;
    bool bWarningGameRecording = true;
    bool bWarningHideToolbar = true;
    bool bWarningExcludeFailed = true;
    bool bWarningTaskDisplay = true;
    bool bWarningDeleteTask = true;
    bool bWarningDeleteAllTask = true;
};

// The three output folders.
class OutputPathSetting : public VRBaseSetting
{
public:
    void Reset() override;
    void Save() override {}
    void LoadOldSetting();

    QString strVideoOPath;
    QString strAudioOPath;
    QString strSnapshotOPath;
};

// The camera, its capture settings, picture placement and chroma key.
class CameraSetting : public VRBaseSetting
{
public:
    enum FrameShape { Shape_Rectangle = 0, Shape_Circle = 1 };

    CameraSetting();
    void Reset() override;
    void Save() override {}
    void LoadOldSetting();
    // A remembered per-device size is applied only when both sides are positive.
    static bool isApplicableSize(const CameraSettings& settings);
    // Rotates the picture by another 90 degrees.
    void rotate() { nAngle = (nAngle + 90) % 360; }

    // The camera chosen in this run (its device id; empty: none). Working state: the
    // camera record itself lives with the camera objects, off the settings.
    QString strCurDeviceID;
    CameraSettings curSettings;
    QString strInitDeviceID;
    CameraSettings initSettings;
    int nInitFormat = 0;
    int nInitW = 0;
    int nInitH = 0;
    int nInitFramerate = 0;
    NineGridsAlignment eAlignment = Align_BottomRight;
    int eShape = 0;
    bool bFlipH = false;
    bool bFlipV = false;
    int nAngle = 0;
    QMap<QString, CameraSettings> mapDeviceSettings;
    bool bPreviewHidden = false;
    double dPreviewX = 0.0;
    double dPreviewY = 0.0;
    double dPreviewScaleW = 0.25;
    double dPreviewScaleH = 0.25;
    bool bCameraOn = false;
    bool bUseChroma = false;
    bool bAutoChroma = false;
    QRgb colorChroma = 0xff00ff00u;
    int nThickness = 10;
    int nTolerace = 5;
};

// Cursor drawing, click effects and click sounds.
class MouseSetting : public VRBaseSetting
{
public:
    void Reset() override;
    void Save() override {}
    void LoadOldSetting();

    bool bShow = true;
    int nSize = 500;
    int nOpacity = 255;
    bool bHighlightShow = false;
    int eHmShow = 0;
    QRgb showColor = 0;
    int nShowIndex = 0;
    bool bHighlightLeftClick = false;
    int eHmLeftClick = 0;
    QRgb leftClickColor = 0;
    int nLeftClickIndex = 0;
    bool bHighlightRightClick = false;
    int eHmRightClick = 0;
    QRgb rightClickColor = 0;
    int nRightClickIndex = 0;
    bool bSoundLeftClick = false;
    QString curSoundLeftFile;
    QString soundLeftFiles;
    bool bSoundRightClick = false;
    QString curSoundRightFile;
    QString soundRightFiles;
};

// The key combinations of the six hotkeys as "modifiers*key" texts.
class HotKeySetting : public VRBaseSetting
{
public:
    HotKeySetting();
    void Reset() override;
    void Save() override;
    void LoadOldSetting();

    // The display text of the key combination assigned to a hotkey id, from
    // the application's hotkey manager; empty until the manager installs it.
    QString GetStTextForId(int id) const;
    static void setStTextLookup(std::function<QString(int)> lookup);

    QString strStartStop;
    QString strPauseResume;
    QString strSnapshot;
    QString strCut;
    QString strHideWebcam;
    QString strHideToolbar;
};

// The saved auto-stop rule.
class AutoStopSetting : public VRBaseSetting
{
public:
    AutoStopSetting() = default;
    AutoStopSetting(const AutoStopSetting& other) : VRBaseSetting() { *this = other; }
    AutoStopSetting& operator=(const AutoStopSetting& other);
    void Reset() override;
    void Save() override {}
    void LoadOldSetting();

    int eStopMode = 0;       // 0 by length, 1 at a time
    int eRecordComplete = 0; // 0 nothing, 1 quit, 2 sleep, 3 shut down
    bool bAutoStop = false;
    bool bRepeat = false;
    qint64 nLength = 0; // milliseconds
    QDateTime dtStopTime;
    qint64 nStopTime = 0; // dtStopTime in seconds since 1970 UTC
};

// The auto-stop values of the running or next recording only; never stored.
class OneOffAutoStopSetting : public AutoStopSetting
{
public:
    OneOffAutoStopSetting() = default;
    OneOffAutoStopSetting& operator=(const AutoStopSetting& other)
    {
        AutoStopSetting::operator=(other);
        return *this;
    }

    bool bInUse = false;
    bool bFromTask = false;
};

// Record area, audio inputs, history sorting and the recent regions.
class RecordSetting : public VRBaseSetting
{
public:
    RecordSetting();
    void Reset() override;
    void LoadOldSetting();
    void ParseRecentlyRecordSizeInfoForOldWay();
    static void GetXmlPointAndSize(const QString& text, QPoint& point, QSize& size);
    void addRecentRect();
    void addRecentSize(const RecordRegionInfo& info);
    void SaveRecentlyRecordSizeInfo();
    static QList<RecordRegionInfo> presetRegions();

    int n_watermark_background = 0;
    QWndRecord wndWindowTarget;
    QWndRecord wndGameTarget;
    QPoint posRec;
    QSize szRec = QSize(-1, -1);
    bool bKeepScale = false;
    int nScaleW = 1;
    int nScaleH = 1;
    QList<RecordRegionInfo> lstPreset;
    QList<RecordRegionInfo> lstRecent;
    bool bSystemAudio = true;
    bool bSystemAudioUsable = false;
    bool bMicAudio = false;
    bool bMicAudioUsable = false;
    bool bDlgTop = false;
    int eSortMode = 0;
    bool bSortAscend = true;

    // szRec travels in the file as a rectangle whose first two numbers are the size.
    QRect rcSizeShadow;
};

// The text watermark drawn into recordings.
class WatermarkTextSetting : public VRBaseSetting
{
public:
    WatermarkTextSetting() = default;
    WatermarkTextSetting(const WatermarkTextSetting& other) = default;
    WatermarkTextSetting& operator=(const WatermarkTextSetting& other) = default;
    void Reset() override;
    void Save() override;
    void LoadOldSetting();

    TextWatermarkParam setting;
    QString strText;
    QString strFontName;
    QRgb colorText = 0;
    double dPointSize = 28.0;
    double dPosX = 0.0;
    double dPosY = 0.0;
    double dScaleX = 100.0;
    double dScaleY = 100.0;
    double dStretch = 1.0;
    int nWidth = 0;
    int nHeight = 0;
    int nAlign = 8;
    int nAngle = 0;
    int nMarginH = 4;
    bool bVertically = false;
    bool bTiled = false;
    int nTileSpace = 20;
    int nTileStaggered = 0;
};

// The image watermark drawn into recordings.
class WatermarkImageSetting : public VRBaseSetting
{
public:
    WatermarkImageSetting() = default;
    WatermarkImageSetting(const WatermarkImageSetting& other) = default;
    WatermarkImageSetting& operator=(const WatermarkImageSetting& other) = default;
    void Reset() override;
    void Save() override;
    void LoadOldSetting();

    ImageWatermarkParam setting;
    QString strImagePath;
    bool bMirrorH = false;
    bool bMirrorV = false;
    double dPosX = 0.0;
    double dPosY = 0.0;
    double dScale = 100.0;
    int nWidth = 0;
    int nHeight = 0;
    int nAlign = 4;
    bool bTiled = false;
    int nTileSpace = 20;
    int nTileStaggered = 0;
};

// A text and an image watermark with the preview background, as the older
// settings file keeps them.
class WatermarkSetting : public VRBaseSetting
{
public:
    void Reset() override;
    void Save() override;
    void LoadOldSetting();

    int nBackground = 0;
    WatermarkTextSetting textSetting;
    WatermarkImageSetting imageSetting;
};

// One entry of a game window list. As a pattern, its empty texts match anything.
struct GameFilter
{
    QString AppName;    // the window's WM_CLASS class
    QString ClassName;
    QString WindowName; // the window title

    bool Compare(const GameFilter& other) const;
    bool operator==(const GameFilter& other) const { return Compare(other); }
};

// The shipped lists of known games and of windows that are never games.
class GameFilterSetting : public VRBaseSetting
{
public:
    GameFilterSetting();
    void Reset() override;
    void Refresh();
    static void AnalyseXml(const QString& fileName, QList<GameFilter>& list);

    QList<GameFilter> lstAccepted;
    QList<GameFilter> lstAbandoned;
};

// The chosen video output format: category and id in the format profile list,
// and its title. The format managers keep the choice in their own files, so
// the settings object neither resets, binds nor stores these texts.
class VideoFormatSetting : public VRBaseSetting
{
public:
    ~VideoFormatSetting() override;
    void Reset() override;
    void Save() override {}
    // Carries the older file's format choice into the global converter format.
    void LoadOldSetting();

    QString categories;
    QString strID;
    QString title;
    // The video format manager's current chunk; never dereferenced or freed here.
    MEDIA_FORMAT::QFEFormatChunk* pFormatChunk = nullptr;
};

// The audio twin of VideoFormatSetting.
class AudioFormatSetting : public VRBaseSetting
{
public:
    ~AudioFormatSetting() override;
    void Reset() override;
    void Save() override {}
    void LoadOldSetting();

    QString categories;
    QString strID;
    QString title;
    MEDIA_FORMAT::QFEFormatChunk* pFormatChunk = nullptr;
};

// The snapshot image format, kept in the older settings file only.
class ImageFormatSetting : public VRBaseSetting
{
public:
    ~ImageFormatSetting() override;
    void Reset() override;
    void Save() override;
    void LoadOldSetting();

    QString strFormatName;
    QString strFormat;
};

// The migration of the older file's format choice needs the format profile
// list and the converter settings, which sit above this library; the program
// installs it at start-up. Until then LoadOldSetting of the two format records
// does nothing. The argument is true for the video record.
typedef void (*ZvFormatMigrationFun)(bool video);
void zvSetFormatMigrationFun(ZvFormatMigrationFun fun);

// A process-wide holder of one video and one audio format record and the
// current recording mode, made on first request.
class GlobalSettings
{
public:
    static GlobalSettings* GetGlobalSettings();
    static void DeleteGlobalSettings();

    void Save() {}
    void Reset() {}
    void SetCurRecordMode(Record_Mode mode) { m_curRecordMode = mode; }
    Record_Mode GetCurRecordMode() const { return m_curRecordMode; }
    QRect GetRecordRect() const { return QRect(); }

    VideoFormatSetting* m_pVideoFormatSetting = nullptr;
    AudioFormatSetting* m_pAudioFormatSetting = nullptr;
    Record_Mode m_curRecordMode = RecordMode_Screen;

private:
    GlobalSettings();
    ~GlobalSettings();
    GlobalSettings(const GlobalSettings&) = delete;
    GlobalSettings& operator=(const GlobalSettings&) = delete;

    static GlobalSettings* m_pSelf;
};

// Helpers shared with the interface utilities.
namespace VRSettingText {
// "W*H", as recent regions are named.
QString ResolutionString(const QSize& size);
}
