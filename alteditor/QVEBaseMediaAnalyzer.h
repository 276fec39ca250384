#pragma once
// Probing one source file for the framework. So far: the text helpers, the
// stream-language names and the bit-rate estimate the source description uses.

#include <QString>
#include <QtGlobal>

class QVEBaseMediaAnalyzer
{
public:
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
};
