/*
 * Binds the recorder's settings fields to named storage keys and converts those whose stored shape
 * differs from the one used at run time. Loading runs the base class first, then rebuilds the
 * working values from the stored ones; saving does the reverse and calls the base class last. When
 * the settings file is absent, the load takes values over from the older store instead. The two
 * watermark records are shared with another thread, so their accessors, their resets and the save
 * go through one mutex.
 */
#include "QProjectSetting.h"

#include "QProjectConfig.h"
#include "QVideoSettingXml.h"
#include "QZVProjectSetting.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Passed to BindStructList as the callback that grows the recent-regions list through an untyped
// pointer. The pointer must be a QList<RecordRegionInfo>*, because the static_cast cannot check
// it. Entries are appended and existing ones stay: a list of 2 with count 3 ends with 5. A null
// list or a count of zero or less changes nothing and returns false.
bool createRegions(void* list, int count)
{
    if (!list || count <= 0)
        return false;
    auto* regions = static_cast<QList<RecordRegionInfo>*>(list);
    for (int i = 0; i < count; ++i)
        regions->append(RecordRegionInfo());
    return true;
}

} // namespace

// The constructor leaves the fields at their in-class defaults and runs neither InitValues nor
// BindValues. A virtual call made by a base constructor would not reach these overrides either.
QProjectSetting::QProjectSetting() {}
QProjectSetting::~QProjectSetting() {}

QProjectSetting* QProjectSetting::installed()
{
    QZVProjectSetting* holder = QZVProjectSetting::projectInstance();
    // The cast gives null both when the holder has no config and when its config is of another
    // class, so callers must test the result.
    return holder ? dynamic_cast<QProjectSetting*>(holder->getProDataConfig()) : nullptr;
}

QMutex& QProjectSetting::watermarkMutex()
{
    // A function-local static is constructed once, on first use, even if two threads arrive
    // together. It is one mutex for the whole program, not one per settings object. QMutex is not
    // recursive by default, so code that holds it must not call the four watermark accessors,
    // which would deadlock.
    static QMutex mutex;
    return mutex;
}

WatermarkTextSetting QProjectSetting::textWatermark() const
{
    QMutexLocker lock(&watermarkMutex());
    // The copy to return is made before the lock is released, so the caller gets a consistent
    // snapshot and can read it without holding the mutex. Changes to the snapshot reach the
    // settings only through setTextWatermark.
    return q_textwatermark;
}

void QProjectSetting::setTextWatermark(const WatermarkTextSetting& setting)
{
    QMutexLocker lock(&watermarkMutex());
    q_textwatermark = setting;
}

WatermarkImageSetting QProjectSetting::imageWatermark() const
{
    QMutexLocker lock(&watermarkMutex());
    return q_imagewatermark;
}

void QProjectSetting::setImageWatermark(const WatermarkImageSetting& setting)
{
    QMutexLocker lock(&watermarkMutex());
    q_imagewatermark = setting;
}

// The result is that of the base load alone; the migration and the conversions do not affect it.
bool QProjectSetting::loadValues()
{
    // Checked before the base load, so the branch depends on the disk as it was before anything
    // here ran.
    const bool exists = QFileInfo::exists(m_strPath);
    bool loaded = false;
    if (exists) {
        loaded = QBaseCommonAppConfigure::loadValues();
        // Undoes the packing done in saveValues: the width sits in the rectangle's x and the
        // height in its y. A stored rectangle at (1280, 720) becomes a size of 1280 by 720.
        q_record.szRec = QSize(q_record.rcSizeShadow.x(), q_record.rcSizeShadow.y());
        q_record.ParseRecentlyRecordSizeInfoForOldWay();
        // The stored number counts seconds from 1970 in UTC, so the same instant is kept if the
        // time zone changes between save and load; only the local time shown differs.
        q_autostop.dtStopTime = QDateTime::fromSecsSinceEpoch(static_cast<quint64>(q_autostop.nStopTime), Qt::UTC).toLocalTime();
        // The camera mode is stored as separate numbers and put together here. The one result
        // seeds the initial settings, the current ones and the entry of the stored device, so all
        // three agree after a load.
        CameraSettings init;
        init.SetFormat(q_camera.nInitFormat);
        init.SetResolution(QSize(q_camera.nInitW, q_camera.nInitH));
        init.SetFrameRate(q_camera.nInitFramerate);
        q_camera.initSettings = init;
        q_camera.curSettings = init;
        q_camera.mapDeviceSettings.insert(q_camera.strInitDeviceID, init);
    } else {
        // Reached only while the settings file does not exist. Once a save has created it, later
        // loads take the other branch and the older store is no longer consulted. The conversions
        // above are not run here.
        const bool oldExists = QFileInfo::exists(QVideoSettingXml::defaultSettingFile());
        loaded = QBaseCommonAppConfigure::loadValues();
        if (oldExists) {
            // These calls follow the base load, so that load cannot overwrite what they take from
            // the older file.
            q_general.LoadOldSetting();
            q_mouse.LoadOldSetting();
            q_outputpath.LoadOldSetting();
            q_autostop.LoadOldSetting();
            q_hotkey.LoadOldSetting();
            q_textwatermark.LoadOldSetting();
            q_imagewatermark.LoadOldSetting();
            q_camera.LoadOldSetting();
            q_record.LoadOldSetting();
            q_oneoffautostop.LoadOldSetting();
        }
    }
    // Runs for both branches, after the recent list has been filled from either source.
    commonTail();
    return loaded;
}

void QProjectSetting::commonTail()
{
    // The first entry decides for the whole list: if its text has a '*', every entry is rewritten,
    // so "1920*1080" becomes "1920x1080". An empty list is ruled out first because first() needs
    // an element.
    if (!q_record.lstRecent.isEmpty() && q_record.lstRecent.first().text.contains('*')) {
        for (RecordRegionInfo& region : q_record.lstRecent)
            region.text.replace('*', 'x');
    }
    // Taken only now, since the recent list above is not covered by this mutex.
    QMutexLocker lock(&watermarkMutex());
    q_textwatermark.Reset();
    q_imagewatermark.Reset();
}

// Brings the stored counterparts up to date before the base save writes the bound fields. A new
// setting with a separate stored form needs its conversion here and the inverse in loadValues.
bool QProjectSetting::saveValues()
{
    q_autostop.nStopTime = q_autostop.dtStopTime.toSecsSinceEpoch();
    // A current device replaces the initial one, so the next load starts with it. Without one, the
    // initial device and mode loaded earlier are written back unchanged.
    if (!q_camera.strCurDeviceID.isEmpty()) {
        q_camera.strInitDeviceID = q_camera.strCurDeviceID;
        q_camera.initSettings = q_camera.curSettings;
    }
    q_camera.nInitFormat = q_camera.initSettings.GetFormat();
    q_camera.nInitW = q_camera.initSettings.GetResolution().width();
    q_camera.nInitH = q_camera.initSettings.GetResolution().height();
    q_camera.nInitFramerate = q_camera.initSettings.GetFrameRate();
    // Packs the size into the position of the rectangle: 1280 by 720 is held as x 1280, y 720 with
    // zero width and height. loadValues reads it back from x and y.
    q_record.rcSizeShadow = QRect(q_record.szRec.width(), q_record.szRec.height(), 0, 0);
    // Held until the base save returns, because the bound watermark fields must not change while
    // they are written. Nothing called from that save may lock this mutex again.
    QMutexLocker lock(&watermarkMutex());
    return QBaseCommonAppConfigure::saveValues();
}

void QProjectSetting::InitValues()
{
    QBaseCommonAppConfigure::InitValues();
    s_app_title = "Zenvora Screen Recorder";
    n_watermark_background = 0;
    // Neither mode is given a key in BindValues, so both start from these values and not from the
    // file.
    n_record_mode = RecordMode_Screen;
    n_project_mode = ProjectMode_Full;
    q_general.Reset();
    q_outputpath.Reset();
    q_mouse.Reset();
    q_autostop.Reset();
    q_hotkey.Reset();
    {
        // The inner block releases the mutex before the remaining resets, which do not touch the
        // watermark records.
        QMutexLocker lock(&watermarkMutex());
        q_textwatermark.Reset();
        q_imagewatermark.Reset();
    }
    q_camera.Reset();
    m_strDefaultOpenPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    q_record.Reset();
}

// Bindings pass addresses of this object's own fields, so each type tag must fit the field it is
// paired with. A field that is not bound here or in the base class is neither loaded nor saved by
// the base calls.
void QProjectSetting::BindValues()
{
    QBaseCommonAppConfigure::BindValues();
    m_setting.Bind("COMMON", "n_watermark_background", SETTING_VAL_INT, &n_watermark_background);
    BindGeneralSetting();
    BindMouseSetting();
    BindOutputPathSetting();
    BindAutoStopSetting();
    BindHotkeySetting();
    BindTextWatermarkSetting();
    BindImageWatermarkSetting();
    BindCameraSetting();
    BindRecordSetting();
}

// Camera mode records the whole frame, so its rectangle starts at (0, 0) and has the size of the
// current, not the initial, resolution. Game and window modes use the bounds held for the target
// window.
QRect QProjectSetting::GetRecordRect() const
{
    switch (n_record_mode) {
    case RecordMode_Camera:
        return QRect(QPoint(0, 0), q_camera.curSettings.GetResolution());
    case RecordMode_Game:
    case RecordMode_Window:
        return q_record.wndWindowTarget.m_rcBounds;
    // Screen mode and any mode not named above use the chosen position and size.
    default:
        return QRect(q_record.posRec, q_record.szRec);
    }
}

// The key is spelled from the code itself: q_general with bShowCount gives "q_general.bShowCount".
// Renaming a record or a field therefore changes its key, and values saved under the old name are
// no longer found. The section is used as an ordinary expression and must be a string.
#define ZV_BIND(section, member, field, type) m_setting.Bind(section, #member "." #field, type, &member.field)

void QProjectSetting::BindGeneralSetting()
{
    const char* s = "GeneralSetting";
    ZV_BIND(s, q_general, bAdministrator, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bSelfStart, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bShowCount, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bShowBoundary, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bHideWebcam, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bHideToolBar, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bOpenHistory, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bExcludeToolbar, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bAutoStart, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bWarningResetAllSetting, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bWarningHotkeyOccupied, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bWarningGameRecording, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bWarningHideToolbar, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bWarningExcludeFailed, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bWarningDeleteAllTask, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bWarningDeleteTask, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, bWarningTaskDisplay, SETTING_VAL_BOOL);
    ZV_BIND(s, q_general, strSnapshotFormat, SETTING_VAL_STRING);
}

void QProjectSetting::BindMouseSetting()
{
    const char* s = "MouseSetting";
    ZV_BIND(s, q_mouse, bShow, SETTING_VAL_BOOL);
    ZV_BIND(s, q_mouse, nSize, SETTING_VAL_INT);
    ZV_BIND(s, q_mouse, nOpacity, SETTING_VAL_INT);
    ZV_BIND(s, q_mouse, bHighlightShow, SETTING_VAL_BOOL);
    ZV_BIND(s, q_mouse, eHmShow, SETTING_VAL_INT);
    ZV_BIND(s, q_mouse, showColor, SETTING_VAL_COLOR);
    ZV_BIND(s, q_mouse, nShowIndex, SETTING_VAL_INT);
    ZV_BIND(s, q_mouse, bHighlightLeftClick, SETTING_VAL_BOOL);
    ZV_BIND(s, q_mouse, eHmLeftClick, SETTING_VAL_INT);
    ZV_BIND(s, q_mouse, leftClickColor, SETTING_VAL_COLOR);
    ZV_BIND(s, q_mouse, nLeftClickIndex, SETTING_VAL_INT);
    ZV_BIND(s, q_mouse, bHighlightRightClick, SETTING_VAL_BOOL);
    ZV_BIND(s, q_mouse, eHmRightClick, SETTING_VAL_INT);
    ZV_BIND(s, q_mouse, rightClickColor, SETTING_VAL_COLOR);
    ZV_BIND(s, q_mouse, nRightClickIndex, SETTING_VAL_INT);
    ZV_BIND(s, q_mouse, bSoundLeftClick, SETTING_VAL_BOOL);
    ZV_BIND(s, q_mouse, curSoundLeftFile, SETTING_VAL_STRING);
    ZV_BIND(s, q_mouse, soundLeftFiles, SETTING_VAL_STRING);
    ZV_BIND(s, q_mouse, bSoundRightClick, SETTING_VAL_BOOL);
    ZV_BIND(s, q_mouse, curSoundRightFile, SETTING_VAL_STRING);
    ZV_BIND(s, q_mouse, soundRightFiles, SETTING_VAL_STRING);
}

void QProjectSetting::BindOutputPathSetting()
{
    const char* s = "OutputPathSetting";
    ZV_BIND(s, q_outputpath, strVideoOPath, SETTING_VAL_STRING);
    ZV_BIND(s, q_outputpath, strAudioOPath, SETTING_VAL_STRING);
    ZV_BIND(s, q_outputpath, strSnapshotOPath, SETTING_VAL_STRING);
}

// dtStopTime has no binding; nStopTime carries it, set in saveValues and converted back in
// loadValues.
void QProjectSetting::BindAutoStopSetting()
{
    const char* s = "AutoStopSetting";
    ZV_BIND(s, q_autostop, eStopMode, SETTING_VAL_INT);
    ZV_BIND(s, q_autostop, eRecordComplete, SETTING_VAL_INT);
    ZV_BIND(s, q_autostop, nLength, SETTING_VAL_INT64);
    ZV_BIND(s, q_autostop, bAutoStop, SETTING_VAL_BOOL);
    ZV_BIND(s, q_autostop, bRepeat, SETTING_VAL_BOOL);
    // Seconds since 1970 outgrow an int in 2038; the text is the same decimal.
    ZV_BIND(s, q_autostop, nStopTime, SETTING_VAL_INT64);
}

void QProjectSetting::BindHotkeySetting()
{
    const char* s = "HotKeySetting";
    ZV_BIND(s, q_hotkey, strStartStop, SETTING_VAL_STRING);
    ZV_BIND(s, q_hotkey, strPauseResume, SETTING_VAL_STRING);
    ZV_BIND(s, q_hotkey, strSnapshot, SETTING_VAL_STRING);
    ZV_BIND(s, q_hotkey, strCut, SETTING_VAL_STRING);
    ZV_BIND(s, q_hotkey, strHideWebcam, SETTING_VAL_STRING);
    ZV_BIND(s, q_hotkey, strHideToolbar, SETTING_VAL_STRING);
}

void QProjectSetting::BindVideoFormatSetting()
{
    const char* s = "VideoFormatSetting";
    ZV_BIND(s, q_vformat, categories, SETTING_VAL_STRING);
    ZV_BIND(s, q_vformat, strID, SETTING_VAL_STRING);
    ZV_BIND(s, q_vformat, title, SETTING_VAL_STRING);
}

void QProjectSetting::BindAudioFormatSetting()
{
    const char* s = "AudioFormatSetting";
    ZV_BIND(s, q_aformat, categories, SETTING_VAL_STRING);
    ZV_BIND(s, q_aformat, strID, SETTING_VAL_STRING);
    ZV_BIND(s, q_aformat, title, SETTING_VAL_STRING);
}

void QProjectSetting::BindTextWatermarkSetting()
{
    const char* s = "WatermarkTextSetting";
    ZV_BIND(s, q_textwatermark, strText, SETTING_VAL_STRING);
    ZV_BIND(s, q_textwatermark, strFontName, SETTING_VAL_STRING);
    ZV_BIND(s, q_textwatermark, colorText, SETTING_VAL_COLOR);
    ZV_BIND(s, q_textwatermark, dPointSize, SETTING_VAL_DOUBLE);
    ZV_BIND(s, q_textwatermark, dPosX, SETTING_VAL_DOUBLE);
    ZV_BIND(s, q_textwatermark, dPosY, SETTING_VAL_DOUBLE);
    ZV_BIND(s, q_textwatermark, dScaleX, SETTING_VAL_DOUBLE);
    ZV_BIND(s, q_textwatermark, dScaleY, SETTING_VAL_DOUBLE);
    ZV_BIND(s, q_textwatermark, dStretch, SETTING_VAL_DOUBLE);
    ZV_BIND(s, q_textwatermark, bVertically, SETTING_VAL_BOOL);
    ZV_BIND(s, q_textwatermark, bTiled, SETTING_VAL_BOOL);
    ZV_BIND(s, q_textwatermark, nAlign, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, nAngle, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, nHeight, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, nWidth, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, nMarginH, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, nTileSpace, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, nTileStaggered, SETTING_VAL_INT);
    // A dotted field works in the macro too: the key becomes "q_textwatermark.setting.bold" and
    // the address is that of the nested member.
    ZV_BIND(s, q_textwatermark, setting.bold, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, setting.italic, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, setting.underline, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, setting.strikeout, SETTING_VAL_INT);
    ZV_BIND(s, q_textwatermark, setting.alpha, SETTING_VAL_INT);
}

void QProjectSetting::BindImageWatermarkSetting()
{
    const char* s = "WatermarkImageSetting";
    ZV_BIND(s, q_imagewatermark, strImagePath, SETTING_VAL_STRING);
    ZV_BIND(s, q_imagewatermark, dPosX, SETTING_VAL_DOUBLE);
    ZV_BIND(s, q_imagewatermark, dPosY, SETTING_VAL_DOUBLE);
    ZV_BIND(s, q_imagewatermark, dScale, SETTING_VAL_DOUBLE);
    ZV_BIND(s, q_imagewatermark, bMirrorH, SETTING_VAL_BOOL);
    ZV_BIND(s, q_imagewatermark, bMirrorV, SETTING_VAL_BOOL);
    ZV_BIND(s, q_imagewatermark, bTiled, SETTING_VAL_BOOL);
    ZV_BIND(s, q_imagewatermark, nAlign, SETTING_VAL_INT);
    ZV_BIND(s, q_imagewatermark, nWidth, SETTING_VAL_INT);
    ZV_BIND(s, q_imagewatermark, nHeight, SETTING_VAL_INT);
    ZV_BIND(s, q_imagewatermark, nTileSpace, SETTING_VAL_INT);
    ZV_BIND(s, q_imagewatermark, nTileStaggered, SETTING_VAL_INT);
    ZV_BIND(s, q_imagewatermark, setting.alpha, SETTING_VAL_INT);
    ZV_BIND(s, q_imagewatermark, setting.angle, SETTING_VAL_INT);
}

void QProjectSetting::BindCameraSetting()
{
    const char* s = "CameraSetting";
    ZV_BIND(s, q_camera, bFlipH, SETTING_VAL_BOOL);
    ZV_BIND(s, q_camera, bFlipV, SETTING_VAL_BOOL);
    ZV_BIND(s, q_camera, nAngle, SETTING_VAL_INT);
    ZV_BIND(s, q_camera, eShape, SETTING_VAL_INT);
    // This and the four nInit fields below are the stored form of the initial camera. The current
    // settings and the per-device map are not bound; loadValues rebuilds them from these.
    ZV_BIND(s, q_camera, strInitDeviceID, SETTING_VAL_STRING);
    ZV_BIND(s, q_camera, nInitFormat, SETTING_VAL_INT);
    ZV_BIND(s, q_camera, nInitW, SETTING_VAL_INT);
    ZV_BIND(s, q_camera, nInitH, SETTING_VAL_INT);
    ZV_BIND(s, q_camera, nInitFramerate, SETTING_VAL_INT);
    ZV_BIND(s, q_camera, bUseChroma, SETTING_VAL_BOOL);
    ZV_BIND(s, q_camera, bAutoChroma, SETTING_VAL_BOOL);
    ZV_BIND(s, q_camera, colorChroma, SETTING_VAL_COLOR);
    ZV_BIND(s, q_camera, nThickness, SETTING_VAL_INT);
    // The spelling of nTolerace is part of the stored key, so it has to stay for saved files to be
    // read.
    ZV_BIND(s, q_camera, nTolerace, SETTING_VAL_INT);
}

void QProjectSetting::BindRecordSetting()
{
    const char* s = "COMMON";
    // Shares its section with the binding made directly in BindValues; the "q_record." prefix
    // keeps the two keys apart.
    ZV_BIND(s, q_record, n_watermark_background, SETTING_VAL_INT);
    ZV_BIND(s, q_record, nScaleW, SETTING_VAL_INT);
    ZV_BIND(s, q_record, nScaleH, SETTING_VAL_INT);
    ZV_BIND(s, q_record, bKeepScale, SETTING_VAL_BOOL);
    ZV_BIND(s, q_record, bSystemAudio, SETTING_VAL_BOOL);
    ZV_BIND(s, q_record, bMicAudio, SETTING_VAL_BOOL);
    ZV_BIND(s, q_record, bDlgTop, SETTING_VAL_BOOL);
    ZV_BIND(s, q_record, eSortMode, SETTING_VAL_INT);
    ZV_BIND(s, q_record, bSortAscend, SETTING_VAL_BOOL);
    ZV_BIND(s, q_record, posRec, SETTING_VAL_POINT);
    // The size rides in a rectangle so that the stored text keeps its old form.
    m_setting.Bind(s, "q_record.szRec", SETTING_VAL_RECT, &q_record.rcSizeShadow);
    const char* list = "q_record.lstRecent_RecordRegionInfo";
    // Each call binds one field of the list's entries: the offset says where that field lies
    // inside a RecordRegionInfo, and createRegions supplies entries. Storing another field of the
    // entries takes another call of this kind.
    m_setting.BindStructList(list, "q_record.lstRecent.text", settingListOf(SETTING_VAL_STRING), &q_record.lstRecent,
                             CBaseSetting::fieldOffset(&RecordRegionInfo::text), createRegions);
    m_setting.BindStructList(list, "q_record.lstRecent.rect", settingListOf(SETTING_VAL_RECT), &q_record.lstRecent,
                             CBaseSetting::fieldOffset(&RecordRegionInfo::rect), createRegions);
}
