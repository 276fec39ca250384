#pragma once

#include "FormatAllInfo.h"
#include "RecordRegionInfo.h"
#include "convertedInfo.h"

#include <QDomDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The default output quality of one format.
struct QualitySet
{
    bool bOnlyAudio = false;
    QString V_Encoder;
    QString V_Resolution;
    QString V_FrameRate;
    QString V_BitRate;
    QString V_Quality;
    QString A_Encoder;
    QString A_Channel;
    QString A_SampleRate;
    QString A_BitRate;
};

// The container of a format.
struct FileFormatInfo
{
    QString V_Format;
    QString V_Extend;
};

// The older image-watermark record, kept in the "WaterMark_Item" section.
struct WatermarkImageSettings
{
    std::string imagePath; // UTF-8
    int loop = 0;
    int angle = 0;
    int alpha = 255;
    double scaleX = 100.0;
    double scaleY = 100.0;
    int posX = 0;
    int posY = 0;
    int border = 0;
    int marginV = 0;
    int marginH = 0;
    unsigned int align = 0;
};

// The older settings store: static operations over small XML files. Each call
// loads its file, works on it and writes it back whole; nothing is cached.
// Files of the application-data folder that do not parse are kept as
// "<name>.bad"; resource files are only ever read.
class QVideoSettingXml
{
public:
    QVideoSettingXml() {}

    // Loading and writing back.
    static bool isValidFile(const QString& path, QDomDocument& doc);
    static bool SaveXml(const QString& path, const QDomDocument& doc);

    // Format presets of the resources' VideoSetting.xml. The records belong to
    // the store and stay valid until the next call of the same reader.
    static FormatAllInfo* GetFormatAllInfo(const QString& formatId);
    static QualitySet* GetQuality(const QString& qualityTag, const QString& formatId);
    static FileFormatInfo* GetFormatInfo(const QString& formatId);
    static QString addUnit(const QString& value, const QString& key);
    static void analysisTextInfo(const std::string& text, std::vector<std::string>& list);
    static void analysisTextInfo(const std::string& text, const std::string& unit, std::vector<std::string>& list);

    // Items of VideoDefaultSetting.xml (or of `file` when given).
    static QString GetItemValue(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& file = QString());
    static bool SetItemValue(const QString& section, const QString& key, const QString& value,
                             const QString& file = QString());
    static QString GetItemValueIfHas(const QString& section, const QString& key, const QString& defaultValue,
                                     const QString& file = QString());
    static bool RemoveItem(const QString& section, const QString& file = QString());
    static QString getCaptureImgSuffix();
    static bool setCaptureImgSuffix(const QString& suffix);
    static QString getCaptrueImaSavePath();
    static bool setCaptrueImaPath(const QString& folder);
    static void AnalysisRecentRecordRect(QList<RecordRegionInfo>& regions, const QString& file = QString());
    static bool SaveRecentRecordRect(const QList<RecordRegionInfo>& regions, const QString& file = QString());

    // Default formats (VideoDefaultFormatSetting.xml) and the older watermark.
    static QualitySet* GetDefaultFormat(const QString& formatId, QualitySet* unused = nullptr);
    static bool SetDefaultFormat(const QString& formatId, QualitySet* format);
    static bool SetDefaultFormatValue(const QString& formatId, const QString& key, const QString& value);
    static QString GetDefaultFormatValue(const QString& formatId, const QString& key);
    static bool SaveWaterMarkInfo(WatermarkImageSettings settings);
    static void GetWaterMarkInfo(WatermarkImageSettings& settings);

    // Language description files.
    static QStringList GetLanguage(const QString& file);
    static QPair<QString, QString> GetLanguageFile(const QString& file, const QString& name);

    // Play lists in CustomedLists.xml.
    static bool AppendPlayList(const QString& name);
    static bool RemovePlayList(const QString& name);
    static bool RemoveAllPlayLists();
    static bool SetPlayListName(const QString& oldName, const QString& newName);
    static QStringList GetAllPlayLists();
    static std::string& trim(std::string& text);

    // The older converted-file history (History.xml) and ConvertedMd5.xml.
    static void SetConvertedPath(const QString& path);
    static QStringList GetConvertedPath();
    static void DeleteConvertedPath(const QStringList& paths);
    static void SaveConvertedInfo(convertedInfo* info);
    static convertedInfo* GetConvertedInfo(const QString& path);
    static void removeConvertedInfo(const QString& path);
    static void RemoveAllConvertedInfo();
    static void changeConvertedInfoPath(const QString& oldPath, const QString& newPath);
    static void changeConvertedInfoValue(const QString& path, const QString& key, const QString& value);
    static QString getPreferencePath(const QString& path);
    static void analysisConvertedInfo(QList<convertedInfo*>* list);
    static void SaveConvertedPathMd5(const QString& md5);
    static QString getConvertedPathMd5();

    // Paths of the store's files.
    static QString appDataFile(const QString& name);
    static QString defaultSettingFile();

private:
    enum class Load { OrCreate, Only, Direct };
    static bool loadDocument(const QString& path, QDomDocument& doc, Load rule, bool* existed = nullptr);
    static QDomElement findSection(const QDomDocument& doc, const QString& section);
    static QDomElement findFormat(const QDomDocument& doc, const QString& formatId);
    static QDomElement findHistoryItem(const QDomDocument& doc, const QString& path, bool slashes);
    static void readRecord(const QDomElement& item, convertedInfo* info);
    static QString ensureScreenshotValue(const QString& key, const QString& defaultValue);
    static bool setScreenshotValue(const QString& key, const QString& value);

    static FormatAllInfo* m_formatInfo;
    static QualitySet* m_highQualitySet;
    static FileFormatInfo* m_fileFormatInfo;
    static QualitySet* m_defaultQualitySet;
    static convertedInfo* m_convertInfo;
};
