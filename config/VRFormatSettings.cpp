/*
 * Supplies defaults and old-store loading for the video, audio and snapshot formats, and manages
 * the single GlobalSettings object. Video and audio loading is delegated to one registered
 * function, told apart by its flag, while the snapshot format reads and writes its two texts
 * itself.
 */
#include "QVideoSettingXml.h"
#include "VRSettings.h"

namespace {
ZvFormatMigrationFun g_migration = nullptr;
}

void zvSetFormatMigrationFun(ZvFormatMigrationFun fun)
{
    // Must be registered before LoadOldSetting is called on a format record; with none set, those
    // calls do nothing.
    g_migration = fun;
}

// Video and audio format records ---------------------------------------------

VideoFormatSetting::~VideoFormatSetting() = default;

void VideoFormatSetting::Reset()
{
    pFormatChunk = nullptr;
    categories = "General Video";
    strID = "4000";
}

void VideoFormatSetting::LoadOldSetting()
{
    // The argument selects the record kind: true for video here, false for audio below.
    if (g_migration)
        g_migration(true);
}

AudioFormatSetting::~AudioFormatSetting() = default;

void AudioFormatSetting::Reset()
{
    pFormatChunk = nullptr;
    categories = "General Audio";
    strID = "5000";
}

void AudioFormatSetting::LoadOldSetting()
{
    if (g_migration)
        g_migration(false);
}

// Snapshot image format --------------------------------------------------------

ImageFormatSetting::~ImageFormatSetting() = default;

void ImageFormatSetting::Reset()
{
    strFormatName = "JPG";
    strFormat = "JPG";
}

void ImageFormatSetting::Save()
{
    // Section and key names must match those in LoadOldSetting, or the stored choice reads back as
    // "JPG".
    QVideoSettingXml::SetItemValue("SnapshotFormat", "FormatName", strFormatName, QString());
    QVideoSettingXml::SetItemValue("SnapshotFormat", "Format", strFormat, QString());
}

void ImageFormatSetting::LoadOldSetting()
{
    strFormatName = QVideoSettingXml::GetItemValue("SnapshotFormat", "FormatName", "JPG", QString());
    strFormat = QVideoSettingXml::GetItemValue("SnapshotFormat", "Format", "JPG", QString());
}

// Global settings ----------------------------------------------------------------

GlobalSettings* GlobalSettings::m_pSelf = nullptr;

GlobalSettings::GlobalSettings()
    : m_pVideoFormatSetting(new VideoFormatSetting()), m_pAudioFormatSetting(new AudioFormatSetting())
{
}

GlobalSettings::~GlobalSettings()
{
    delete m_pVideoFormatSetting;
    m_pVideoFormatSetting = nullptr;
    delete m_pAudioFormatSetting;
    m_pAudioFormatSetting = nullptr;
}

GlobalSettings* GlobalSettings::GetGlobalSettings()
{
    // Created on first use. After DeleteGlobalSettings the next call builds a new object, so
    // callers must not keep the old pointer.
    if (!m_pSelf)
        m_pSelf = new GlobalSettings();
    return m_pSelf;
}

void GlobalSettings::DeleteGlobalSettings()
{
    // The destructor frees the two records, once.
    delete m_pSelf;
    m_pSelf = nullptr;
}
