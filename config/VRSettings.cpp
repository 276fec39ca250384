/*
 * Gives each settings group its defaults and moves its values to and from the old text store.
 * Reset sets the defaults, LoadOldSetting reads section and key pairs through the small helpers at
 * the top, and the groups that have a Save write the same pairs back. Both directions must agree
 * on key names and text forms, because a missing key silently gives a default. The game window
 * lists are separate: they come from XML files in the resource folder and are only read.
 */
#include "VRSettings.h"

#include "QProjectConfig.h"
#include "KXLogFile.h"
#include "QVideoSettingXml.h"

#include <QDomDocument>
#include <QFile>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace {

QString oldText(const char* section, const char* key, const QString& defaultValue)
{
    return QVideoSettingXml::GetItemValue(section, key, defaultValue, QString());
}
bool oldFlag(const char* section, const char* key, const char* defaultValue)
{
    // Only an exact "Y" is true; "y", "1" or "true" all read as false.
    return oldText(section, key, defaultValue) == "Y";
}
int oldInt(const char* section, const char* key, const char* defaultValue)
{
    // The default covers what the store lacks, not what fails to parse: a stored "abc" gives 0
    // even where the default is "500".
    return oldText(section, key, defaultValue).toInt(nullptr, 10);
}
double oldDouble(const char* section, const char* key, const char* defaultValue)
{
    return oldText(section, key, defaultValue).toDouble();
}
// A colour of the old store; a text that is no colour gives the default.
QRgb oldColor(const char* section, const char* key, QRgb defaultValue)
{
    QRgb v = defaultValue;
    // The default takes the same path as a stored colour, written as text by rgbName and parsed
    // back.
    QNodeValue::parseRgb(oldText(section, key, QNodeValue::rgbName(defaultValue)), &v);
    return v;
}
void setOld(const char* section, const char* key, const QString& value)
{
    QVideoSettingXml::SetItemValue(section, key, value, QString());
}
QString yn(bool flag) { return flag ? "Y" : "N"; }
// Keeps six significant digits, so 1234.5678 is stored as "1234.57". Large values get an exponent,
// which oldDouble reads back.
QString num(double value) { return QString::number(value, 'g', 6); }
QString documents() { return QZVProjectPath::getDocumentPath(QString(), QString()); }
bool oldFileExists() { return QFileInfo::exists(QVideoSettingXml::defaultSettingFile()); }

std::function<QString(int)>& stTextLookup()
{
    // A local static is built on first call, so a lookup can be installed even during static
    // initialisation.
    static std::function<QString(int)> lookup;
    return lookup;
}

} // namespace

QString VRSettingText::ResolutionString(const QSize& size)
{
    // Width comes first, as in "640*480". addRecentRect uses this text as the name of a recent
    // region.
    return QString("%1*%2").arg(size.width()).arg(size.height());
}

// General ---------------------------------------------------------------------

GeneralSetting::GeneralSetting() {}

void GeneralSetting::Reset()
{
    // The two halves can also be reset separately, so the other options can return to their
    // defaults while the reminders a user has switched off stay off.
    ResetButWarningSettings();
    ResetRemind();
}

void GeneralSetting::ResetButWarningSettings()
{
    bAutoStart = false;
    bSelfStart = true;
    bAdministrator = false;
    bShowCount = true;
    bShowBoundary = true;
    bHideWebcam = false;
    bHideToolBar = false;
    bOpenHistory = true;
    strSnapshotFormat = "JPG";
    bExcludeToolbar = true;
}

void GeneralSetting::ResetRemind()
{
    bWarningResetAllSetting = true;
    bWarningHotkeyOccupied = true;
    bWarningGameRecording = true;
    bWarningHideToolbar = true;
    bWarningExcludeFailed = true;
    bWarningTaskDisplay = true;
    bWarningDeleteTask = true;
    bWarningDeleteAllTask = true;
}

void GeneralSetting::LoadOldSetting()
{
    // Fields without a key here, such as bAutoStart and bWarningTaskDisplay, keep the value they
    // had before the call.
    bSelfStart = oldFlag("BasicSettings", "SelfStart", "Y");
    bAdministrator = oldFlag("BasicSettings", "Admin", "N");
    bShowCount = oldFlag("RecordingSettings", "ShowCountDown", "Y");
    bShowBoundary = oldFlag("RecordingSettings", "ShowBoundary", "Y");
    bHideWebcam = oldFlag("RecordingSettings", "HideWebcam", "N");
    bHideToolBar = oldFlag("RecordingSettings", "HideToolbar", "N");
    bOpenHistory = oldFlag("RecordingSettings", "OpenHistory", "Y");
    strSnapshotFormat = oldText("RecordingSettings", "SnapshotFormat", "JPG");
    bExcludeToolbar = oldFlag("RecordingSettings", "ExcludeToolbar", "Y");
    bWarningResetAllSetting = oldFlag("Remind", "SettingAllReset", "Y");
    bWarningHotkeyOccupied = oldFlag("Remind", "HotkeyOccupied", "Y");
    bWarningGameRecording = oldFlag("Remind", "GameRecording", "Y");
    bWarningHideToolbar = oldFlag("OTOOL_MSG", "Hide_otool_msg", "Y");
    bWarningExcludeFailed = oldFlag("Remind", "ExcludeFailed", "Y");
    bWarningDeleteTask = oldFlag("Remind", "TaskDelete", "Y");
    bWarningDeleteAllTask = oldFlag("Remind", "TaskDeleteAll", "Y");
}

void GeneralSetting::Save()
{
    setOld("BasicSettings", "SelfStart", yn(bSelfStart));
    setOld("BasicSettings", "Admin", yn(bAdministrator));
    setOld("RecordingSettings", "ShowCountDown", yn(bShowCount));
    setOld("RecordingSettings", "ShowBoundary", yn(bShowBoundary));
    setOld("RecordingSettings", "HideWebcam", yn(bHideWebcam));
    setOld("RecordingSettings", "HideToolbar", yn(bHideToolBar));
    setOld("RecordingSettings", "OpenHistory", yn(bOpenHistory));
    setOld("RecordingSettings", "SnapshotFormat", strSnapshotFormat);
    setOld("RecordingSettings", "ExcludeToolbar", yn(bExcludeToolbar));
    setOld("Remind", "SettingAllReset", yn(bWarningResetAllSetting));
    setOld("Remind", "HotkeyOccupied", yn(bWarningHotkeyOccupied));
    setOld("Remind", "GameRecording", yn(bWarningGameRecording));
    // This one reminder lives in its own section instead of "Remind". LoadOldSetting reads it from
    // the same place, so both must change together.
    setOld("OTOOL_MSG", "Hide_otool_msg", yn(bWarningHideToolbar));
    setOld("Remind", "ExcludeFailed", yn(bWarningExcludeFailed));
    setOld("Remind", "TaskDelete", yn(bWarningDeleteTask));
    setOld("Remind", "TaskDeleteAll", yn(bWarningDeleteAllTask));
}

// Output folders ----------------------------------------------------------------

void OutputPathSetting::Reset()
{
    const QString docs = documents();
    strVideoOPath = docs + "/Converted/Video/";
    strAudioOPath = docs + "/Converted/Audio/";
    strSnapshotOPath = docs + "/Converted/Snapshot/";
}

void OutputPathSetting::LoadOldSetting()
{
    // The defaults are built from the current documents folder at each call and match those in
    // Reset, including the closing slash.
    const QString docs = documents();
    strVideoOPath = oldText("OutputPath", "Video", docs + "/Converted/Video/");
    strAudioOPath = oldText("OutputPath", "Audio", docs + "/Converted/Audio/");
    strSnapshotOPath = oldText("OutputPath", "Snapshot", docs + "/Converted/Snapshot/");
}

// Camera ------------------------------------------------------------------------

CameraSetting::CameraSetting() {}

void CameraSetting::Reset()
{
    strCurDeviceID.clear();
    curSettings = CameraSettings();
    strInitDeviceID.clear();
    initSettings = CameraSettings();
    nInitFormat = nInitW = nInitH = nInitFramerate = 0;
    eAlignment = Align_BottomRight;
    eShape = Shape_Rectangle;
    bFlipH = bFlipV = false;
    nAngle = 0;
    bPreviewHidden = false;
    dPreviewX = dPreviewY = 0.0;
    dPreviewScaleW = dPreviewScaleH = 0.25;
    bCameraOn = false;
    bUseChroma = bAutoChroma = false;
    // A QRgb is laid out as alpha, red, green, blue, so this is opaque green.
    colorChroma = 0xff00ff00u;
    nThickness = 10;
    nTolerace = 5;
}

void CameraSetting::LoadOldSetting()
{
    // The old store covers only part of the camera fields; resetting first gives the rest their
    // defaults instead of leftovers.
    Reset();
    strInitDeviceID = oldText("WebcamSettings", "Device", "");
    initSettings.SetFormat(oldInt("WebcamSettings", "Format", "0"));
    // "1280x720" splits into two parts and gives 1280 by 720. "1280x720x30" has three parts and
    // falls back to 0 by 0. Empty parts are kept, so "1280x" still has two and gives a height of
    // 0, which isApplicableSize rejects.
    const QStringList parts = oldText("WebcamSettings", "Resolution", "0x0").split('x', Qt::KeepEmptyParts);
    initSettings.SetResolution(parts.size() == 2 ? QSize(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10))
                                                 : QSize(0, 0));
    initSettings.SetFrameRate(oldInt("WebcamSettings", "FrameRate", "0"));
    const int shape = oldInt("WebcamSettings", "Shape", "0");
    // Only 0 and 1 are accepted from the store; any other number becomes 0.
    eShape = (shape == 0 || shape == 1) ? shape : 0;
    bFlipH = oldFlag("WebcamSettings", "FlipH", "N");
    bFlipV = oldFlag("WebcamSettings", "FlipV", "N");
    nAngle = oldInt("WebcamSettings", "Angle", "0");
    // Copied only after format, resolution and frame rate are filled in, so the current settings
    // and the entry for this device start out equal to the initial ones.
    curSettings = initSettings;
    mapDeviceSettings.insert(strInitDeviceID, initSettings);
}

bool CameraSetting::isApplicableSize(const CameraSettings& settings)
{
    // Both sides must be positive, so the 0 by 0 that stands for no stored resolution is not
    // applicable.
    return settings.GetResolution().width() > 0 && settings.GetResolution().height() > 0;
}

// Mouse -------------------------------------------------------------------------

void MouseSetting::Reset()
{
    bShow = true;
    nSize = 500;
    nOpacity = 255;
    bHighlightShow = false;
    eHmShow = 0;
    showColor = 0xfffcca00u;
    nShowIndex = 0;
    bHighlightLeftClick = false;
    eHmLeftClick = 0;
    leftClickColor = 0xffd9252bu;
    nLeftClickIndex = 0;
    bHighlightRightClick = false;
    eHmRightClick = 0;
    rightClickColor = 0xff3788e4u;
    nRightClickIndex = 0;
    bSoundLeftClick = false;
    // The default sound is looked up in the resource folder at each reset, so the stored path
    // follows where the resources are now.
    curSoundLeftFile = QZVProjectPath::getResourcePath(QString()) + "/Cursor/Sound/LMouseClick.mp3";
    soundLeftFiles.clear();
    bSoundRightClick = false;
    curSoundRightFile = QZVProjectPath::getResourcePath(QString()) + "/Cursor/Sound/RMouseClick.mp3";
    soundRightFiles.clear();
}

void MouseSetting::LoadOldSetting()
{
    // There is no Reset here, unlike in the camera and watermark groups. The click sound fields
    // have no old key and keep whatever they held.
    const char* s = "CURSOR_OPTION";
    bShow = oldFlag(s, "Cursor_Show_Value", "Y");
    bHighlightShow = oldFlag(s, "Cursor_Hight_Value", "N");
    eHmShow = oldInt(s, "ShowStyle", "0");
    showColor = oldColor(s, "ShowColor", 0xfffcca00u);
    nShowIndex = oldInt(s, "ShowImageIndex", "0");
    bHighlightLeftClick = oldFlag(s, "Cursor_Hight_Click_Value", "N");
    eHmLeftClick = oldInt(s, "LClickStyle", "0");
    leftClickColor = oldColor(s, "LClickColor", 0xffd9252bu);
    nLeftClickIndex = oldInt(s, "LClickImageIndex", "0");
    bHighlightRightClick = oldFlag(s, "Cursor_Hight_RClick_Value", "N");
    eHmRightClick = oldInt(s, "RClickStyle", "0");
    rightClickColor = oldColor(s, "RClickColor", 0xff3788e4u);
    nRightClickIndex = oldInt(s, "RClickImageIndex", "0");
    nSize = oldInt(s, "Size", "500");
    nOpacity = oldInt(s, "Opacity", "255");
}

// Hotkeys -----------------------------------------------------------------------

namespace {
const int kAlt = 134217728;
// Ties one member of HotKeySetting to its old key and its default. Reset, LoadOldSetting and Save
// all loop over the table, so a new hotkey needs just one more row.
struct HotKeyRow
{
    QString HotKeySetting::*field;
    const char* oldKey;
    int modifiers;
    int key;
};
const HotKeyRow kHotKeys[] = {
    {&HotKeySetting::strStartStop, "Stop_shortcut", 0, 16777270},
    {&HotKeySetting::strPauseResume, "Pause_shortcut", 0, 16777271},
    {&HotKeySetting::strSnapshot, "Screenshot_shortcut", 0, 16777269},
    {&HotKeySetting::strCut, "Cut_shortcut", kAlt, 78},
    {&HotKeySetting::strHideWebcam, "HideWebcam", 0, 16777272},
    {&HotKeySetting::strHideToolbar, "HideToolbar", 0, 16777273},
};
QString defaultHotKey(const HotKeyRow& row)
{
    // Both branches give modifiers, a star, then the key: "0*16777270" for start and stop,
    // "134217728*78" for the row that uses kAlt.
    return row.modifiers == 0 ? QString("0*%1").arg(row.key) : QString("%1*%2").arg(row.modifiers).arg(row.key);
}
} // namespace

HotKeySetting::HotKeySetting()
{
    // Defaults go in first because LoadOldSetting returns early when there is no old file.
    Reset();
    LoadOldSetting();
}

void HotKeySetting::Reset()
{
    for (const HotKeyRow& row : kHotKeys)
        this->*row.field = defaultHotKey(row);
}

void HotKeySetting::LoadOldSetting()
{
    if (!oldFileExists())
        return;
    // Each row passes its own default, so a single absent hotkey falls back without touching the
    // others.
    for (const HotKeyRow& row : kHotKeys)
        this->*row.field = QVideoSettingXml::GetItemValueIfHas("SHORTCUT_SET", row.oldKey, defaultHotKey(row), QString());
}

void HotKeySetting::Save()
{
    for (const HotKeyRow& row : kHotKeys)
        setOld("SHORTCUT_SET", row.oldKey, this->*row.field);
}

QString HotKeySetting::GetStTextForId(int id) const
{
    const auto& lookup = stTextLookup();
    // Calling an empty std::function throws, so without an installed lookup the result is an empty
    // string.
    return lookup ? lookup(id) : QString();
}

void HotKeySetting::setStTextLookup(std::function<QString(int)> lookup)
{
    stTextLookup() = std::move(lookup);
}

// Auto-stop ---------------------------------------------------------------------

AutoStopSetting& AutoStopSetting::operator=(const AutoStopSetting& other)
{
    // Copies field by field, so a member added to the class must be added here as well or
    // assignment will leave it behind.
    if (this != &other) {
        eStopMode = other.eStopMode;
        eRecordComplete = other.eRecordComplete;
        bAutoStop = other.bAutoStop;
        bRepeat = other.bRepeat;
        nLength = other.nLength;
        dtStopTime = other.dtStopTime;
        nStopTime = other.nStopTime;
    }
    return *this;
}

void AutoStopSetting::Reset()
{
    eStopMode = 0;
    eRecordComplete = 0;
    nLength = 0;
    bAutoStop = false;
    bRepeat = false;
    // The default stop time is one hour ahead. nStopTime is the same moment in seconds since the
    // epoch and must be recomputed whenever dtStopTime changes.
    dtStopTime = QDateTime::currentDateTime().addSecs(3600);
    nStopTime = dtStopTime.toSecsSinceEpoch();
}

void AutoStopSetting::LoadOldSetting()
{
    bAutoStop = oldFlag("AutoStop", "IsAuto", "N");
    bRepeat = oldFlag("AutoStop", "IsRepeat", "N");
    eStopMode = oldInt("AutoStop", "StopMode", "0");
    eRecordComplete = oldInt("AutoStop", "Complete", "0");
    nLength = static_cast<qint64>(oldText("AutoStop", "Length", "0").toULongLong(nullptr, 10));
    const QString stop = oldText("AutoStop", "StopTime", "");
    // Read once, so that the default and the check for a past time are measured from the same
    // instant.
    const QDateTime now = QDateTime::currentDateTime();
    dtStopTime = now.addSecs(3600);
    if (!stop.isEmpty()) {
        // Qt's text date form, with English names whatever the locale.
        QDateTime parsed = QLocale::c().toDateTime(stop, "ddd MMM d hh:mm:ss yyyy");
        // The first parse expects English day and month names; Qt's own text form is tried only
        // when that fails.
        if (!parsed.isValid())
            parsed = QDateTime::fromString(stop, Qt::TextDate);
        // A stop time that has passed is dropped. At 10:00 a stored 09:30 becomes 11:00, while a
        // stored 10:20 is kept.
        if (parsed.isValid() && now < parsed)
            dtStopTime = parsed;
    }
    // Done last, after either the default or the stored time has been settled, so the two forms
    // agree.
    nStopTime = dtStopTime.toSecsSinceEpoch();
}

// Record area -------------------------------------------------------------------

RecordSetting::RecordSetting() {}

QList<RecordRegionInfo> RecordSetting::presetRegions()
{
    // Translated on every call, so a list built after a language change has the new words. Each
    // region starts at the origin and carries only a size.
    const QString fullHd = QCoreApplication::translate("RecordSetting", "Full HD");
    const QString hd = QCoreApplication::translate("RecordSetting", "HD");
    return {
        {"1920x1080 (16:9) " + fullHd, QRect(0, 0, 1920, 1080)},
        {"1280x720 (16:9) " + hd, QRect(0, 0, 1280, 720)},
        {"854x480 (16:9)", QRect(0, 0, 854, 480)},
        {"1024x768 (4:3)", QRect(0, 0, 1024, 768)},
        {"640x480 (4:3)", QRect(0, 0, 640, 480)},
        {"480x360 (4:3)", QRect(0, 0, 480, 360)},
    };
}

void RecordSetting::Reset()
{
    n_watermark_background = 0;
    posRec = QPoint(0, 0);
    szRec = QSize(640, 480);
    rcSizeShadow = QRect(640, 480, 0, 0);
    bKeepScale = false;
    nScaleW = 1;
    nScaleH = 1;
    lstPreset = presetRegions();
    lstRecent.clear();
    bSystemAudio = true;
    bSystemAudioUsable = false;
    bMicAudio = false;
    bMicAudioUsable = false;
    bDlgTop = false;
    eSortMode = 0;
    bSortAscend = true;
}

void RecordSetting::LoadOldSetting()
{
    lstPreset = presetRegions();
    // Fills lstRecent only if it is empty, so loading again keeps the entries already gathered.
    ParseRecentlyRecordSizeInfoForOldWay();
    n_watermark_background = 0;
    GetXmlPointAndSize(oldText("XML_RECORD_AREA", "Area_value", "0*0_640*480"), posRec, szRec);
    bKeepScale = oldFlag("XML_KEEP_SCALE", "KEEP_SCALE", "N");
    bSystemAudio = oldFlag("XML_AUDIO_RECORD_TYPE", "BOOL_SYSTEM_AUDIO_", "Y");
    bMicAudio = oldFlag("XML_AUDIO_RECORD_TYPE", "BOOL_MIC_AUDIO_", "N");
    const QString sortMode = oldText("History_Sort", "Sort_Mode", "0");
    const QString sortAscend = oldText("History_Sort", "Sort_Ascend", "2");
    // Only "1" means ascending. The default "2" therefore gives false when the key is absent,
    // whereas Reset sets true.
    bSortAscend = sortAscend == "1";
    // Modes 1 and 2 are taken as they are; any other text gives mode 0.
    eSortMode = sortMode == "1" ? 1 : sortMode == "2" ? 2 : 0;
}

void RecordSetting::GetXmlPointAndSize(const QString& text, QPoint& point, QSize& size)
{
    // The results are preset, so a part that does not parse keeps its default. "100*50_1280*720"
    // gives the point 100, 50 and the size 1280 by 720.
    point = QPoint(0, 0);
    size = QSize(640, 480);
    const int underscore = text.indexOf('_');
    if (underscore >= 0) {
        const QString pos = text.left(underscore);
        const QString sz = text.mid(underscore + 1);
        const int p = pos.indexOf('*');
        if (p >= 0)
            point = QPoint(pos.left(p).toInt(nullptr, 10), pos.mid(p + 1).toInt(nullptr, 10));
        const int s = sz.indexOf('*');
        if (s >= 0)
            size = QSize(sz.left(s).toInt(nullptr, 10), sz.mid(s + 1).toInt(nullptr, 10));
        // Both stars must be present for the text to count as well formed; otherwise control falls
        // through to the line that rewrites the stored value.
        if (p >= 0 && s >= 0)
            return;
    }
    // Reached for malformed text only. The store gets the default area, so the next load parses
    // normally.
    setOld("XML_RECORD_AREA", "Area_value", "0*0_640*480");
}

void RecordSetting::ParseRecentlyRecordSizeInfoForOldWay()
{
    if (!oldFileExists())
        return;
    // The sources are tried in order: entries already in memory, then the list read by
    // AnalysisRecentRecordRect, then the single joined text below. The first that yields anything
    // ends the search.
    if (lstRecent.isEmpty())
        QVideoSettingXml::AnalysisRecentRecordRect(lstRecent, QString());
    if (!lstRecent.isEmpty())
        return;
    const QString text = QVideoSettingXml::GetItemValueIfHas("RecentlyUsedRegion", "Region", "", QString());
    if (text.isEmpty())
        return;
    // Each region takes five parts: name, x, y, width and height. Keeping 250 parts therefore
    // limits the list to 50 regions, the same limit as in addRecentSize.
    QStringList parts = text.split('_', Qt::SkipEmptyParts).mid(0, 250);
    // An incomplete last group is ignored. With 12 parts the loop runs for 0 and 5, then stops at
    // 10 because 14 is past the end.
    for (int i = 0; i + 4 < parts.size(); i += 5)
        lstRecent.append(RecordRegionInfo(parts[i], QRect(parts[i + 1].toInt(nullptr, 10), parts[i + 2].toInt(nullptr, 10),
                                                          parts[i + 3].toInt(nullptr, 10), parts[i + 4].toInt(nullptr, 10))));
}

void RecordSetting::addRecentRect()
{
    addRecentSize(RecordRegionInfo(VRSettingText::ResolutionString(szRec), QRect(posRec, szRec)));
}

void RecordSetting::addRecentSize(const RecordRegionInfo& info)
{
    // Keeps the newest region first without duplicates. One already in front changes nothing, and
    // one further back is removed before it is put in front again.
    const int at = lstRecent.indexOf(info);
    if (at == 0)
        return;
    if (at > 0)
        lstRecent.removeAt(at);
    lstRecent.prepend(info);
    // One entry is added per call, so dropping one is enough: 51 entries go back to 50.
    if (lstRecent.size() >= 51)
        lstRecent.removeLast();
}

void RecordSetting::SaveRecentlyRecordSizeInfo()
{
    // Adding a region changes only the list in memory; it is stored when this is called.
    QVideoSettingXml::SaveRecentRecordRect(lstRecent, QString());
}

// Watermarks --------------------------------------------------------------------

void WatermarkTextSetting::Reset()
{
    setting = TextWatermarkParam();
    strText.clear();
    strFontName.clear();
    colorText = 0xff000000u;
    dPointSize = 28.0;
    dPosX = dPosY = 0.0;
    dScaleX = dScaleY = 100.0;
    dStretch = 1.0;
    nWidth = nHeight = 0;
    nAlign = 8;
    nAngle = 0;
    nMarginH = 4;
    bVertically = bTiled = false;
    nTileSpace = 20;
    nTileStaggered = 0;
}

void WatermarkTextSetting::LoadOldSetting()
{
    // Resetting first also replaces the nested setting object, so its members without an old key
    // do not survive from an earlier load.
    Reset();
    const char* s = "TextWatermark";
    strText = oldText(s, "text", "");
    strFontName = oldText(s, "fontname", "");
    colorText = oldColor(s, "color", 0xff000000u);
    dPointSize = oldDouble(s, "pointsize", "28");
    dPosX = oldDouble(s, "posx", "0");
    dPosY = oldDouble(s, "posy", "0");
    dScaleX = oldDouble(s, "scalex", "100");
    dScaleY = oldDouble(s, "scaley", "100");
    dStretch = oldDouble(s, "stretch", "1");
    nWidth = oldInt(s, "width", "0");
    nHeight = oldInt(s, "height", "0");
    nAlign = oldInt(s, "align", "8");
    nAngle = oldInt(s, "angle", "0");
    nMarginH = oldInt(s, "marginh", "4");
    bVertically = oldFlag(s, "vertical", "N");
    bTiled = oldFlag(s, "tile", "N");
    nTileSpace = oldInt(s, "tilespace", "20");
    nTileStaggered = oldInt(s, "tilestagger", "0");
    // These style switches are stored as numbers, not as "Y" or "N", and Save writes them the same
    // way.
    setting.bold = oldInt(s, "bold", "0");
    setting.italic = oldInt(s, "italic", "0");
    setting.underline = oldInt(s, "underline", "0");
    setting.strikeout = oldInt(s, "deleteline", "0");
    setting.alpha = oldInt(s, "alpha", "255");
}

void WatermarkTextSetting::Save()
{
    const char* s = "TextWatermark";
    setOld(s, "text", strText);
    // Positions and scales pass through num and may lose digits: 0.12345678 is stored as
    // "0.123457" and comes back as that.
    setOld(s, "posx", num(dPosX));
    setOld(s, "posy", num(dPosY));
    setOld(s, "scalex", num(dScaleX));
    setOld(s, "scaley", num(dScaleY));
    setOld(s, "width", QString::number(nWidth));
    setOld(s, "height", QString::number(nHeight));
    setOld(s, "align", QString::number(nAlign));
    setOld(s, "tile", yn(bTiled));
    setOld(s, "tilespace", QString::number(nTileSpace));
    setOld(s, "tilestagger", QString::number(nTileStaggered));
    setOld(s, "angle", QString::number(nAngle));
    setOld(s, "alpha", QString::number(setting.alpha));
    setOld(s, "stretch", num(dStretch));
    setOld(s, "marginh", QString::number(nMarginH));
    setOld(s, "vertical", yn(bVertically));
    setOld(s, "fontname", strFontName);
    setOld(s, "color", QNodeValue::rgbName(colorText));
    setOld(s, "bold", QString::number(setting.bold));
    setOld(s, "italic", QString::number(setting.italic));
    setOld(s, "underline", QString::number(setting.underline));
    setOld(s, "deleteline", QString::number(setting.strikeout));
    setOld(s, "pointsize", num(dPointSize));
}

void WatermarkImageSetting::Reset()
{
    setting = ImageWatermarkParam();
    strImagePath.clear();
    bMirrorH = bMirrorV = false;
    dPosX = dPosY = 0.0;
    dScale = 100.0;
    nWidth = nHeight = 0;
    // The image default differs from the 8 of the text watermark. LoadOldSetting repeats it as
    // "4", so change both together.
    nAlign = 4;
    bTiled = false;
    nTileSpace = 20;
    nTileStaggered = 0;
}

void WatermarkImageSetting::LoadOldSetting()
{
    Reset();
    const char* s = "ImageWatermark";
    strImagePath = oldText(s, "file", "");
    dPosX = oldDouble(s, "posx", "0");
    dPosY = oldDouble(s, "posy", "0");
    dScale = oldDouble(s, "scale", "100");
    nWidth = oldInt(s, "width", "0");
    nHeight = oldInt(s, "height", "0");
    nAlign = oldInt(s, "align", "4");
    bMirrorH = oldFlag(s, "fliph", "N");
    // The key is spelled this way in Save too. Changing it in one place, or in both, would make
    // existing stores read as "N".
    bMirrorV = oldFlag(s, "filpv", "N");
    bTiled = oldFlag(s, "tile", "N");
    nTileSpace = oldInt(s, "tilespace", "20");
    nTileStaggered = oldInt(s, "tilestagger", "0");
    setting.angle = oldInt(s, "angle", "0");
    setting.alpha = oldInt(s, "alpha", "255");
}

void WatermarkImageSetting::Save()
{
    const char* s = "ImageWatermark";
    setOld(s, "file", strImagePath);
    setOld(s, "posx", num(dPosX));
    setOld(s, "posy", num(dPosY));
    setOld(s, "scale", num(dScale));
    setOld(s, "width", QString::number(nWidth));
    setOld(s, "height", QString::number(nHeight));
    setOld(s, "align", QString::number(nAlign));
    setOld(s, "fliph", yn(bMirrorH));
    setOld(s, "filpv", yn(bMirrorV));
    setOld(s, "tile", yn(bTiled));
    setOld(s, "tilespace", QString::number(nTileSpace));
    setOld(s, "tilestagger", QString::number(nTileStaggered));
    // The angle of an image watermark is a member of the nested setting object, while the text
    // watermark keeps its own in nAngle.
    setOld(s, "angle", QString::number(setting.angle));
    setOld(s, "alpha", QString::number(setting.alpha));
}

void WatermarkSetting::Reset()
{
    // Only the background is handled here; the two watermark groups look after their own fields
    // and sections.
    nBackground = 0;
    textSetting.Reset();
    imageSetting.Reset();
}

void WatermarkSetting::Save()
{
    setOld("WatermarkView", "background", QString::number(nBackground));
    textSetting.Save();
    imageSetting.Save();
}

void WatermarkSetting::LoadOldSetting()
{
    nBackground = oldInt("WatermarkView", "background", "0");
    textSetting.LoadOldSetting();
    imageSetting.LoadOldSetting();
}

// Game window lists --------------------------------------------------------------

bool GameFilter::Compare(const GameFilter& other) const
{
    // A filter with no criteria matches nothing. Without this check the code below would let it
    // match every window.
    if (AppName.isEmpty() && ClassName.isEmpty() && WindowName.isEmpty())
        return false;
    // Empty fields of this filter act as wildcards, and the filled ones must all match, ignoring
    // case. The order matters: a filter with just "Game.exe" matches a window with that program
    // and class "X", but the reverse comparison fails on the class.
    bool match = true;
    if (!AppName.isEmpty())
        match = AppName.compare(other.AppName, Qt::CaseInsensitive) == 0;
    if (!ClassName.isEmpty())
        match = match && ClassName.compare(other.ClassName, Qt::CaseInsensitive) == 0;
    if (!WindowName.isEmpty())
        match = match && WindowName.compare(other.WindowName, Qt::CaseInsensitive) == 0;
    return match;
}

GameFilterSetting::GameFilterSetting()
{
    // The lists are filled on construction, so the resource path must already be usable by then.
    Refresh();
}

void GameFilterSetting::Reset()
{
    lstAccepted.clear();
    lstAbandoned.clear();
}

void GameFilterSetting::Refresh()
{
    // Each file is handled on its own; trouble with one list leaves the other's loading
    // unaffected.
    AnalyseXml("GameAccepted.xml", lstAccepted);
    AnalyseXml("GameAbandoned.xml", lstAbandoned);
}

void GameFilterSetting::AnalyseXml(const QString& fileName, QList<GameFilter>& list)
{
    const QString path = QZVProjectPath::getResourcePath(QString()) + "/" + fileName;
    QFile file(path);
    if (!file.exists()) {
        KXLog("[UI] xml file does not exist!");
        return;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        KXLog("[UI] xml file open failed!");
        return;
    }
    QDomDocument doc;
    QString message;
    // Namespace processing is off, so tag and attribute names are compared exactly as written in
    // the file.
    if (!doc.setContent(&file, false, &message)) {
        KXLog("[UI] %s", QString("Xml Path:%1").arg(path).toUtf8().constData());
        // The parser's message goes in as an argument, so a percent sign inside it is not taken
        // for a format code.
        KXLog("[UI] %s", message.toUtf8().constData());
        KXLog("[UI] Error: the game list %s does not parse; keeping the previous list", path.toUtf8().constData());
        return;
    }
    // Cleared only once the document has parsed, so a missing, unreadable or malformed file keeps
    // the previous list.
    list.clear();
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        // Comments and other tags are passed over. An absent attribute reads as empty, which
        // Compare treats as a wildcard.
        if (e.isNull() || e.tagName() != "Item")
            continue;
        list.append(GameFilter{e.attribute("AppName"), e.attribute("ClassName"), e.attribute("WindowName")});
    }
}
