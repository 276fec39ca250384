#pragma once
// Probing one source file for the framework: disc recognition, programmes,
// names, protection signs, the source description with estimated bit rates,
// the stream lists with language names, tags and the cover picture. Two
// engine probes are opened lazily and kept: one only recognises discs, the
// main one answers everything else.

#include "kxcodec.h"

#include <QString>
#include <QtGlobal>

class QBaseVEMediaInfo;
class QDQAudioTagInfo;
class QDQSrcVideoInfo;
class QImage;
class QVEAudioInfo;
class QVECropInfo;
class QVEEffectInfo;
class QVESubtitleInfo;
class QVEWatermarkInfo;

class QVEBaseMediaAnalyzer
{
public:
    QVEBaseMediaAnalyzer(QString path, bool* flag);
    QVEBaseMediaAnalyzer(const QVEBaseMediaAnalyzer&) = delete;
    QVEBaseMediaAnalyzer& operator=(const QVEBaseMediaAnalyzer&) = delete;
    // Not virtual: an analyser is never deleted through a base pointer.
    ~QVEBaseMediaAnalyzer();

    virtual bool IsDVDFile();
    virtual bool IsDVDEncrypt();
    virtual bool IsCDFileType();
    virtual bool isDVDBluray();
    virtual bool isAppleDrmFile(int program);
    virtual bool isAudibleDrmFile(int program);
    virtual QString dvdFileFormat();
    virtual bool checkIsDVDFile();
    virtual bool loadFileInfo();
    virtual bool setRefreshPrograme(int program);
    virtual QString getProgramName();
    virtual QString getFileSuffix();
    virtual QString getFileFormat();
    virtual QString getSrcShowFileFormat();
    virtual void initCropInfo(QVECropInfo*) {}
    virtual void initEffectInfo(QVEEffectInfo*) {}
    virtual void initAudioInfo(QVEAudioInfo* info);
    virtual void initSubtitleInfo(QVESubtitleInfo* info);
    virtual void initWatermarkInfoInfo(QVEWatermarkInfo*) {}

    KXCodecInfoHandle getVideoInfo();
    int getProgrCount();
    bool loadFileInfoForIndex(int index);
    bool getVEMediaInfo(QBaseVEMediaInfo& info, int program);
    bool getSrcVideoInfo(QDQSrcVideoInfo& info, int program);
    bool getAudioTagInfo(QDQAudioTagInfo& tags, int program);
    bool getMediaCoverImage(QImage& image, int width, int height, int program);

    QString path() const { return m_path; }
    int currentProgram() const { return m_currentProgram; }

    // One row of the stream-language table: two-letter code (may be empty), the two
    // three-letter codes, the English name.
    struct LanguageRow {
        const char* code2;
        const char* code3a;
        const char* code3b;
        const char* name;
    };
    static const LanguageRow* languageTable(); // ends with a row whose name is null
    static int languageTableSize();
    // The English name of a two- or three-letter code; "und" in any case is
    // "Undefined"; an unknown code gives an empty text.
    static QString languageName(const QString& code);
    // The names shown for a stream, from its language code, title and codec name.
    static QString audioStreamLabel(const QString& language, const QString& title, const QString& codecName);
    static QString subtitleStreamLabel(const QString& language, const QString& title, const QString& codecName);

    // Whole-file rate less the audio, when the stream reports no video rate. Computed
    // signed: a result of 999 or less (negative too) falls back to the whole-file rate.
    // 0 when the size or the duration is unknown.
    static quint32 estimatedVideoBitRate(qint64 fileSize, qint64 durationUs, qint64 audioBitRate);
    // An audio stream that reports no rate counts 80 kbit/s a channel.
    static qint64 audioBitRateOrGuess(qint64 audioBitRate, int channels);

    static QString charToQString(const char* text);
    static QString stdWToQString(const char* text); // NUL-terminated UTF-16
    static bool IsUTF8(const char* text);
    static QString HTMLTransfer(QString& text);

private:
    // loadFileInfo(), a main probe and the programme selected.
    bool readyFor(int program);
    QString metaText(const char* key) const;

    QString m_path;
    bool* m_flag = nullptr;                  // kept for the caller; not read
    KXCodecInfoHandle m_discProbe = nullptr;
    QString m_discKind;
    int m_scramble = 0;
    bool m_isDisc = false;
    KXCodecInfoHandle m_probe = nullptr;
    bool m_openFailed = false;
    int m_programCount = 0;
    int m_currentProgram = -1;
    QDQAudioTagInfo* m_tagCache = nullptr;   // owned
};
