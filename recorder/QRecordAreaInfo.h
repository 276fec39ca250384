/*
 * Holds recording choices in memory behind plain getters and setters, with one shared object as
 * the meeting point for its users. Setters store what they are given without range checks, apart
 * from the numbered cursor options and indexes, and notify nobody. Callers therefore read values
 * again when they need them, and call Save() for the few that outlive the object.
 */
#pragma once

#include "QVideoSettingXml.h"
#include "QWndInfo.h"
#include "RecordRegionInfo.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QStringList>

// A cursor effect's look; the model keeps whatever value its callers give.
enum CursorEffectStyle : int { CursorEffectStyle_Default = 0 };

// The recording choices of the earlier settings layout, kept for the readers
// that still ask for them (the schedule strip). The area, the ratio lock and
// the recent regions live in the older item store and reach it only through
// Save(). One instance per process; main thread only.
class QRecordAreaInfo : public QObject
{
public:
    // The class keeps ownership of the returned pointer. It stays valid until ReleaseAreaInfo(),
    // so callers should fetch it again rather than hold it across a release.
    static QRecordAreaInfo* getAreaInfo();
    static void ReleaseAreaInfo();

    // Persists the current area, the ratio lock and the recent regions. Audio, cursor, schedule,
    // watermark, camera and window choices are not written and return to their defaults in a new
    // object.
    void Save();
    void ParseRecentlyRecordSizeInfo();
    // Writes the recent list alone; Save() already includes this step.
    void SaveRecentlyRecordSizeInfo();
    // Writes the default area into the store when text is not "x*y_w*h".
    static void GetXmlPointAndSize(const QString& text, QPoint& point, QSize& size);
    void swapPtAntSize();

    // The list getters return copies, so editing a result does not alter the model. Recent entries
    // are added through addRecentSize() or addRecentRect().
    QList<RecordRegionInfo> getPresetSizeList() const { return m_presets; }
    QStringList getCustomSizeList() const { return m_customSizes; }
    QList<RecordRegionInfo> getRecentSizeList() const { return m_recent; }
    void addRecentSize(const RecordRegionInfo& info);
    void addRecentRect();

    QPoint getStartPt() const { return m_startPt; }
    // Leaves the previous point alone. A caller that wants swapPtAntSize() to bring the old area
    // back must store it through the two previous-value setters first.
    void setStartPt(QPoint pt) { m_startPt = pt; }
    QSize getRecordSize() const { return m_recordSize; }
    void setRecordSize(QSize size) { m_recordSize = size; }
    // Only remembers the two ratio terms; the record size is not adjusted to them.
    void setScale(int w, int h) { m_scaleW = w; m_scaleH = h; }
    void getScale(int& w, int& h) const { w = m_scaleW; h = m_scaleH; }
    QPoint getStartPreviousPt() const { return m_prevStartPt; }
    void setStartPreviousPt(QPoint pt) { m_prevStartPt = pt; }
    QSize getRecordPreviousSize() const { return m_prevRecordSize; }
    void setRecordPreviousSize(QSize size) { m_prevRecordSize = size; }
    void setKeepScale(bool keep) { m_keepScale = keep; }
    bool getKeepScale() const { return m_keepScale; }

    // The type is a bit mask, so one call can switch several types: 3 changes bits 1 and 2 and
    // leaves the others as they were.
    void setAudioRecordType(int type, bool on) { setBits(m_audioTypes, type, on); }
    // True when at least one requested bit is set: with mask 1, asking for 3 gives true. Asking
    // for 0 gives false.
    bool getRecordAudioType(int type) const { return (m_audioTypes & type) != 0; }
    // Kept in a separate mask, so changing validity neither selects nor deselects an audio type.
    void setAudioRecordValid(int type, bool on) { setBits(m_audioValid, type, on); }
    bool getAudioRecordValid(int type) const { return (m_audioValid & type) != 0; }

    // Options 1 to 4; other numbers change nothing and read as on.
    void setCursorOption(int cursorOption, bool on);
    bool getCursorOption(int cursorOption) const;
    // Options 2 to 4 have an index; other numbers change nothing and read -1.
    void setCursorIndex(int cursorOption, int index);
    int getCursorIndex(int cursorOption) const;

    void setEShowEffStyle(CursorEffectStyle s) { m_showStyle = s; }
    CursorEffectStyle getEShowEffStyle() const { return m_showStyle; }
    void setELClickEffStyle(CursorEffectStyle s) { m_lClickStyle = s; }
    CursorEffectStyle getELClickEffStyle() const { return m_lClickStyle; }
    void setERClickEffStyle(CursorEffectStyle s) { m_rClickStyle = s; }
    CursorEffectStyle getERClickEffStyle() const { return m_rClickStyle; }
    void setColorShow(QColor c) { m_colorShow = c; }
    QColor getColorShow() const { return m_colorShow; }
    void setColorLClick(QColor c) { m_colorLClick = c; }
    QColor getColorLClick() const { return m_colorLClick; }
    void setColorRClick(QColor c) { m_colorRClick = c; }
    QColor getColorRClick() const { return m_colorRClick; }
    void setCursorSize(int size) { m_cursorSize = size; }
    int getCursorSize() const { return m_cursorSize; }
    void setCursorOpacity(int opacity) { m_cursorOpacity = opacity; }
    int getCursorOpacity() const { return m_cursorOpacity; }

    void setManuallyAble(bool on) { m_manually = on; }
    bool getManuallyAble() const { return m_manually; }
    void setTimingLenght(unsigned long long len) { m_timingLength = len; }
    unsigned long long getTimingLenght() const { return m_timingLength; }
    void setScheduleAble(bool on) { m_scheduleOn = on; }
    bool getScheduleAble() const { return m_scheduleOn; }
    // Times of day in microseconds since midnight.
    void setScheduleStartTime(unsigned long long us) { m_scheduleStart = us; }
    unsigned long long getScheduleStartTime() const { return m_scheduleStart; }
    // The values need 64 bits: 08:30 is 30,600 seconds, or 30,600,000,000 microseconds. Start and
    // end are not compared, so an end earlier than the start is stored as given.
    void setScheduleEndTime(unsigned long long us) { m_scheduleEnd = us; }
    unsigned long long getScheduleEndTime() const { return m_scheduleEnd; }
    void setDialogTop(bool on) { m_dialogTop = on; }
    bool getDialogTop() const { return m_dialogTop; }

    void setWatermarkSetting(const WatermarkImageSettings& s) { m_watermark = s; }
    WatermarkImageSettings getWatermarkSetting() const { return m_watermark; }
    void SetIsVideoWithCamera(bool on) { m_withCamera = on; }
    bool GetIsVideoWithCamera() const { return m_withCamera; }
    void setBCameraMirrorH(bool on) { m_mirrorH = on; }
    bool getBCameraMirrorH() const { return m_mirrorH; }
    void setBCameraMirrorV(bool on) { m_mirrorV = on; }
    bool getBCameraMirrorV() const { return m_mirrorV; }

    void setWndInfo(const QWndInfo& info) { m_wnd = info; }
    QWndInfo getWndInfo() const { return m_wnd; }
    // Points into this object, so writes through it take effect at once, and it dangles after
    // ReleaseAreaInfo(). getWndInfo() returns an independent copy instead.
    QWndInfo* getWndInfoPtr() { return &m_wnd; }
    void setGameInfo(const QWndInfo& info) { m_game = info; }
    QWndInfo getGameInfo() const { return m_game; }
    QWndInfo* getGameInfoPtr() { return &m_game; }

private:
    // Private together with the destructor, so that creation and deletion go through the two
    // static functions and a second instance cannot arise outside the class.
    QRecordAreaInfo();
    ~QRecordAreaInfo() override;
    // With mask 5 and bits 3, switching on gives 7 and switching off gives 4; bits outside the
    // argument keep their value.
    static void setBits(int& mask, int bits, bool on) { mask = on ? (mask | bits) : (mask & ~bits); }

    // Null before the first getAreaInfo() and again after a release, which is what triggers a new
    // construction.
    static QRecordAreaInfo* m_myself;

    QList<RecordRegionInfo> m_presets;
    QStringList m_customSizes;
    QList<RecordRegionInfo> m_recent;
    QPoint m_startPt;
    QSize m_recordSize = QSize(640, 480);
    int m_scaleW = 1;
    int m_scaleH = 1;
    // Second half of the swap pair. The constructor overwrites it with the loaded area, and Save()
    // does not store it.
    QPoint m_prevStartPt;
    QSize m_prevRecordSize = QSize(640, 480);
    bool m_keepScale = false;
    int m_audioTypes = 0;
    int m_audioValid = 0;
    // Indexed by option number minus 1, so only option 1 starts switched on.
    bool m_cursorOptions[4] = {true, false, false, false};
    // Indexed by option number minus 2; slot 0 belongs to option 2. Resizing it means changing the
    // range checks in both index accessors as well.
    int m_cursorIndexes[3] = {0, 0, 0};
    CursorEffectStyle m_showStyle = CursorEffectStyle_Default;
    CursorEffectStyle m_lClickStyle = CursorEffectStyle_Default;
    CursorEffectStyle m_rClickStyle = CursorEffectStyle_Default;
    QColor m_colorShow = QColor(252, 202, 0);
    QColor m_colorLClick = QColor(217, 37, 43);
    QColor m_colorRClick = QColor(55, 136, 228);
    int m_cursorSize = 500;
    int m_cursorOpacity = 255;
    bool m_manually = false;
    unsigned long long m_timingLength = 0;
    bool m_scheduleOn = false;
    unsigned long long m_scheduleStart = 0;
    unsigned long long m_scheduleEnd = 0;
    bool m_dialogTop = false;
    WatermarkImageSettings m_watermark;
    bool m_withCamera = false;
    bool m_mirrorH = false;
    bool m_mirrorV = false;
    QWndInfo m_wnd;
    QWndInfo m_game;
};
