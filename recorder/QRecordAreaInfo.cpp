/*
 * Creates the single settings object on demand, fills it from the item store and writes part of it
 * back on request. The constructor reads the area, the ratio lock and the recent regions; setters
 * and the add methods then change memory only. Save() formats the area as text and stores it with
 * the lock and the recent list.
 */
#include "QRecordAreaInfo.h"

#include "QIAnyUtil.h"
#include "VRSettings.h"

#include <QCoreApplication>

#include <utility>

QRecordAreaInfo* QRecordAreaInfo::m_myself = nullptr;

QRecordAreaInfo* QRecordAreaInfo::getAreaInfo()
{
    if (!m_myself)
        m_myself = new QRecordAreaInfo();
    return m_myself;
}

// Deletes without saving, so changes since the last Save() are lost. The next getAreaInfo() builds
// a new object from the store.
void QRecordAreaInfo::ReleaseAreaInfo()
{
    delete m_myself;
    m_myself = nullptr;
}

QRecordAreaInfo::QRecordAreaInfo() : QObject(nullptr)
{
    const QString fullHd = QCoreApplication::translate("QRecordAreaInfo", "Full HD");
    const QString hd = QCoreApplication::translate("QRecordAreaInfo", "HD");
    m_presets = {
        {"1920*1080 (16:9) " + fullHd, QRect(0, 0, 1920, 1080)},
        {"1280*720 (16:9) " + hd, QRect(0, 0, 1280, 720)},
        {"854*480 (16:9)", QRect(0, 0, 854, 480)},
        {"1024*768 (4:3)", QRect(0, 0, 1024, 768)},
        {"640*480 (4:3)", QRect(0, 0, 640, 480)},
        {"480*360 (4:3)", QRect(0, 0, 480, 360)},
    };
    ParseRecentlyRecordSizeInfo();
    GetXmlPointAndSize(QVideoSettingXml::GetItemValue("XML_RECORD_AREA", "Area_value", "0*0_640*480"), m_startPt,
                       m_recordSize);
    // The previous area starts equal to the current one, so a swap before anything is changed has
    // no visible effect.
    m_prevStartPt = m_startPt;
    m_prevRecordSize = m_recordSize;
    m_keepScale = QVideoSettingXml::GetItemValue("XML_KEEP_SCALE", "KEEP_SCALE", "N") == "Y";
}

QRecordAreaInfo::~QRecordAreaInfo() = default;

void QRecordAreaInfo::GetXmlPointAndSize(const QString& text, QPoint& point, QSize& size)
{
    RecordSetting::GetXmlPointAndSize(text, point, size);
}

void QRecordAreaInfo::ParseRecentlyRecordSizeInfo()
{
    RecordSetting::ReadOldRecentRegions(m_recent);
}

void QRecordAreaInfo::SaveRecentlyRecordSizeInfo()
{
    QVideoSettingXml::SaveRecentRecordRect(m_recent);
}

void QRecordAreaInfo::Save()
{
    // Start (100, 50) with size 1280x720 becomes "100*50_1280*720", the form the constructor
    // parses again.
    QVideoSettingXml::SetItemValue("XML_RECORD_AREA", "Area_value",
                                   QString("%1*%2_%3*%4")
                                       .arg(m_startPt.x())
                                       .arg(m_startPt.y())
                                       .arg(m_recordSize.width())
                                       .arg(m_recordSize.height()));
    QVideoSettingXml::SetItemValue("XML_KEEP_SCALE", "KEEP_SCALE", m_keepScale ? "Y" : "N");
    SaveRecentlyRecordSizeInfo();
}

// Position and size are exchanged together so that they stay a pair; a second call restores the
// first state.
void QRecordAreaInfo::swapPtAntSize()
{
    std::swap(m_startPt, m_prevStartPt);
    std::swap(m_recordSize, m_prevRecordSize);
}

void QRecordAreaInfo::addRecentSize(const RecordRegionInfo& info)
{
    RecordSetting::AddRecentRegion(m_recent, info);
}

// Builds the entry from the current area, so the start point and size must be set before the call.
void QRecordAreaInfo::addRecentRect()
{
    addRecentSize(RecordRegionInfo(QIAnyUtil::ResolutionString(m_recordSize), QRect(m_startPt, m_recordSize)));
}

void QRecordAreaInfo::setCursorOption(int cursorOption, bool on)
{
    if (cursorOption >= 1 && cursorOption <= 4)
        m_cursorOptions[cursorOption - 1] = on;
}

bool QRecordAreaInfo::getCursorOption(int cursorOption) const
{
    if (cursorOption >= 1 && cursorOption <= 4)
        return m_cursorOptions[cursorOption - 1];
    return true;
}

// Option 1 has no index, so slots start at option 2: option 4 uses slot 2.
void QRecordAreaInfo::setCursorIndex(int cursorOption, int index)
{
    if (cursorOption >= 2 && cursorOption <= 4)
        m_cursorIndexes[cursorOption - 2] = index;
}

int QRecordAreaInfo::getCursorIndex(int cursorOption) const
{
    if (cursorOption >= 2 && cursorOption <= 4)
        return m_cursorIndexes[cursorOption - 2];
    return -1;
}
