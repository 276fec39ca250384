#pragma once

#include "MediaFormatRecords.h"
#include "QDQFormatSetting.h"
#include "QFECostomFormatList.h"
#include "QMediaFormatList.h"
#include "QRecentFormatList.h"

#include <QFlags>
#include <QString>

// Owns one complete set of output formats: the template tree, the value lists,
// the custom and recent formats and the current format, which it keeps in a
// file of its own and publishes as a flat description.
class QZVFormatManager : public QDQBaseFromatManager
{
    Q_OBJECT
public:
    enum FormatFilter {
        NoFilter = 0x2,
        DropVideoKind = 0x4,
        DropAudioKind = 0x8,
        DropOtherKind = 0x10,
        SourceFileOnly = 0x20,
    };
    Q_DECLARE_FLAGS(FormatFilters, FormatFilter)

    QZVFormatManager(QObject* parent, FormatFilters filter, QString templatePath, QString customPath,
                     QString recentPath, QString currentPath);
    ~QZVFormatManager() override;

    QDQBaseFormatSetting* createFormatSetting() override;
    void InitFormatSetting() override {}

    void loadData(QString path);
    void readDataNode(QString path);
    void saveDate(QString path);
    void readCurFormat(QString path);
    void saveCurFormat(QString path);

    QFEBaseChunk* getRootNode() const { return m_root; }
    QMediaFormatList* FormatList() const { return m_formatList; }
    QFECostomFormatList* CostomList();
    QRecentFormatList* RecentList();
    MEDIA_FORMAT::QFEFormatChunk* currentFormat() const { return m_current; }
    void clearMediaDatas();

    bool setCurrentFormat(QString categorie, QString mediaType, QString encoder);
    void setInitCurrentFormat(QString categorie, QString mediaType, QString encoder);
    void setCurrentFormat(const MEDIA_FORMAT::QFEFormatChunk& format);
    void releaseCurFormat();

    // The published description of the current format.
    using QDQFormatSettingObserver::getFormatInfo;
    bool getFormatInfo(QDQFormatInfo& out, QString categorie, QString mediaType, QString encoder);
    bool getMediaChunk(MEDIA_FORMAT::MediaEncoderChunk& out, QString categorie, QString mediaType, QString encoder);

    void setFormatFilter(FormatFilters flags);
    bool FileTypeChunkFilter(MEDIA_FORMAT::QMediaTypeChunk* mediaType, FormatFilters flags);
    void setUseSourceFile(bool use);

    FormatFilters formatFilter() const { return m_filter; }
    QString templatePath() const { return m_templatePath; }
    QString currentFormatPath() const { return m_currentPath; }

    // The flat description of a chosen format (reset values when it is unbound).
    static QDQFormatInfo formatChunkToFormatInfo(const MEDIA_FORMAT::QFEFormatChunk& format);

private:
    bool bind(MEDIA_FORMAT::QFEFormatChunk* format);
    void publishCurrent();

    QMediaFormatList* m_formatList = nullptr;
    QString m_templatePath;
    QString m_currentPath;
    QFEBaseChunk* m_root = nullptr;
    QFECostomFormatList* m_costomList = nullptr;
    QRecentFormatList* m_recentList = nullptr;
    MEDIA_FORMAT::QFEFormatChunk* m_current = nullptr;
    FormatFilters m_filter;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QZVFormatManager::FormatFilters)

// The same description for callers outside the manager.
QDQFormatInfo formatChunkToFormatInfo(const MEDIA_FORMAT::QFEFormatChunk& format);
