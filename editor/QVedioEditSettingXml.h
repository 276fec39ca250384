#pragma once

#include <QDomDocument>
#include <QString>

// The editor's own two settings, the snapshot format and folder, kept in
// "VedioEditDefaultSetting.xml" in the application-data folder. Every read
// fills in a missing value with its default and writes the file back.
class QVedioEditSettingXml
{
public:
    static QString getCaptureImgSuffix();
    static void setCaptureImgSuffix(QString suffix);
    static QString getCaptrueImaSavePath();
    static void setCaptrueImaPath(QString folder);

    static QString GetItemValue(QString item, QString attribute, QString defaultValue);
    static void SetItemValue(QString item, QString attribute, QString value);

    // Loads a file; one that does not parse is kept as "<path>.bad" and read
    // as an empty document. False only when the file cannot be opened.
    static bool isValidFile(QString path, QDomDocument& document);
    // Writes the whole document atomically.
    static bool SaveXml(QString path, QDomDocument document);

    static QString filePath();

private:
    static QString readValue(const QString& item, const QString& attribute,
                             const QString& defaultValue, bool storeDefault);
    static void writeValue(const QString& item, const QString& attribute, const QString& value);
};
