#pragma once

#include <QString>

#include <string>

// One encoder the format presets can name: the title shown, the four-character
// key stored in the presets, and the codec id handed to the media engine.
struct ZVEncoder
{
    const char* title;
    const char* key;
    int codecId;
};

// One file format of the presets and the engine's container (muxer) name for it.
struct ZVFileFormat
{
    const char* name;
    const char* formatName;
};

// The fixed tables that tie preset names to what the media engine understands.
// Holds no data; create it as a local value.
class QFormatAnalysisManager
{
public:
    QFormatAnalysisManager() {}

    virtual int getEncoderArray(const ZVEncoder** table, bool video);
    virtual int getCodecIDForEncodeKey(QString key);
    virtual int getFileFormatArray(const ZVFileFormat** table);
    virtual QString getFileFormatForName(QString name);
    virtual int getSuffixArray(char*** list);
    virtual std::string formatForFormatName(std::string engineFormat, std::string brand);
    virtual QString showFormatForFormatName(QString format, QString suffix);
};
