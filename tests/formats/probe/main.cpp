// Builds the video and the audio format managers as the recording front end
// does, gives each its initial current format, and exits, so a test can check
// what the exit writes. Prints the application-data folder.
#include "QProjectConfig.h"
#include "QZVFormatManager.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("ZenvoraTest");
    QCoreApplication::setApplicationName("formats_probe");
    const QString res = QZVProjectPath::getResourcePath();
    const QString data = QZVProjectPath::getAppDataPath(QString(), QString());
    {
        QObject owner;
        auto* video = new QZVFormatManager(&owner, QZVFormatManager::FormatFilters(0x18),
                                           res + "/config/FormatConfig.xml", data + "/format/FormatCostom.xml",
                                           data + "/format/FormatRecent.xml", data + "/format/FormatCurrent.xml");
        auto* audio = new QZVFormatManager(&owner, QZVFormatManager::FormatFilters(0x14),
                                           res + "/config/FormatConfig.xml", data + "/format/AFormatCostom.xml",
                                           data + "/format/AFormatRecent.xml", data + "/format/AFormatCurrent.xml");
        if (!video->currentFormat())
            video->setInitCurrentFormat("Video", "MP4", "Same as source");
        if (!audio->currentFormat())
            audio->setInitCurrentFormat("Audio", "MP3", "Same as source");
        std::printf("%s\n", data.toUtf8().constData());
    }
    return 0;
}
