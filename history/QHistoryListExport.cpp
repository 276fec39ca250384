// Export of history items: the job parameters built from a record.
#include "QHistoryListWgtEx.h"

#include "CAVEncodeParam.h"
#include "HistoryDisplay.h"
#include "KXLogFile.h"
#include "QHistoryChunk.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "ZVConverterObject.h"

#include <QDebug>

void QHistoryListWgtEx::getConvertParamConfig(ConvertConfig& paramConfig, QHistoryChunk* chunk)
{
    if (!chunk)
        return;
    CAVEncodeParam encode;
    const QString format = chunk->Value(QStringLiteral("FormatType")).toQString();
    qDebug() << "------format:" << format;
    KXLog("[UI] %s", QStringLiteral("Format:%1").arg(format.toLower()).toUtf8().constData());
    if (!format.isEmpty())
        encode.setFormatName(format.toLower().toUtf8().constData());
    delete paramConfig.pEncodeParam;
    paramConfig.pEncodeParam = new CAVEncodeParam(encode);

    const QString path = chunk->Value(QStringLiteral("FilePath")).toQString();
    const QString mediaType = chunk->Value(QStringLiteral("MediaType")).toQString();
    OutputPathSetting defaults;
    defaults.Reset();
    const OutputPathSetting* folders = &defaults;
    if (auto* settings = dynamic_cast<QProjectSetting*>(QZVProjectSetting::projectInstance()->getProDataConfig()))
        folders = &settings->q_outputpath;
    if (mediaType == QLatin1String("Video"))
        paramConfig.strOutputFolder = folders->strVideoOPath;
    else if (mediaType == QLatin1String("Image"))
        paramConfig.strOutputFolder = folders->strSnapshotOPath;
    else
        paramConfig.strOutputFolder = folders->strAudioOPath;
    paramConfig.strSourcePath = path;
    paramConfig.strSourceFileName = DisplayFormat::filePathFormat(path, DisplayFileName);
    const int dot = paramConfig.strSourceFileName.lastIndexOf(QLatin1Char('.'));
    paramConfig.strSourceSuffix = dot >= 0 ? paramConfig.strSourceFileName.mid(dot + 1) : QString();
}
