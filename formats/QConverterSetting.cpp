/*
 * Creates and frees the process-wide output settings, one pair of objects for video and one for
 * audio, and turns short preset texts into numbers. InitSetting has to run before those pointers
 * are used, since they start null and return to null on release. The parsers cut the text at a
 * marker and convert what stands before it. Text that cannot be read gives 0, so callers cannot
 * tell it from a real zero.
 */
#include "QConverterSetting.h"

#include "QVideoSettingXml.h"

AttributeSetting* QConverterSetting::m_videoSetting = nullptr;
AttributeSetting* QConverterSetting::m_audioSetting = nullptr;
AttributeSetting* QConverterSetting::m_attributeSetting = nullptr;
ConverterFormatName* QConverterSetting::m_videoFormat = nullptr;
ConverterFormatName* QConverterSetting::m_audioFormat = nullptr;

namespace {

// The text in front of the first marker; empty when there is no marker.
QString before(const QString& text, const QString& marker, QString* after = nullptr)
{
    const int at = text.indexOf(marker);
    // Without a marker, after is left unwritten.
    if (at < 0)
        return QString();
    if (after)
        *after = text.mid(at + marker.size());
    return text.left(at).trimmed();
}

unsigned toUnsigned(const QString& text)
{
    bool ok = false;
    const unsigned value = text.trimmed().toUInt(&ok, 10);
    // Negative, fractional or overflowing text fails the conversion and gives 0.
    return ok ? value : 0;
}

} // namespace

void QConverterSetting::InitSetting()
{
    InitSetting(true);
    InitSetting(false);
}

void QConverterSetting::InitSetting(bool video)
{
    if (video) {
        // Existing objects are kept, so a repeated call does not reset their values.
        if (!m_videoSetting)
            m_videoSetting = new AttributeSetting();
        if (!m_videoFormat)
            m_videoFormat = new ConverterFormatName();
    } else {
        if (!m_audioSetting)
            m_audioSetting = new AttributeSetting();
        if (!m_audioFormat)
            m_audioFormat = new ConverterFormatName();
    }
}

void QConverterSetting::releaseSetting()
{
    releaseSetting(true);
    releaseSetting(false);
}

void QConverterSetting::releaseSetting(bool video)
{
    if (video) {
        delete m_videoSetting;
        // Nulling makes a second release harmless and lets the next InitSetting build a fresh
        // object.
        m_videoSetting = nullptr;
        delete m_videoFormat;
        m_videoFormat = nullptr;
    } else {
        delete m_audioSetting;
        m_audioSetting = nullptr;
        delete m_audioFormat;
        m_audioFormat = nullptr;
    }
}

void QConverterSetting::analysisResolution(QString& text, unsigned& width, unsigned& height)
{
    QString after;
    const QString first = before(text, QStringLiteral("*"), &after);
    // Tests text itself because first is also empty for "*1080", which has a marker and gives
    // width 0 and height 1080.
    if (text.indexOf(QLatin1Char('*')) < 0) {
        width = 0;
        height = 0;
        return;
    }
    width = toUnsigned(first);
    height = toUnsigned(after);
}

void QConverterSetting::analysisFrameRate(QString& text, double& fps)
{
    bool ok = false;
    // "29.97fps" gives 29.97, but a bare "25" has no marker and gives 0.
    const double value = before(text, QStringLiteral("f")).toDouble(&ok);
    fps = ok ? value : 0;
}

void QConverterSetting::analysisQuality(QString& text, unsigned& quality)
{
    bool ok = false;
    const int value = before(text, QStringLiteral("%")).toInt(&ok, 10);
    quality = ok ? unsigned(value) : 0;
}

void QConverterSetting::analysisBitRate(QString& text, unsigned& kbps)
{
    // "128kbps" gives 128; the result stays in kilobits, while AttributeSetting holds bit/s.
    kbps = toUnsigned(before(text, QStringLiteral("k")));
}

void QConverterSetting::analysisSample(QString& text, unsigned& hz)
{
    // The marker is a capital H: "44100Hz" gives 44100, while "44.1kHz" leaves "44.1k" and gives
    // 0.
    hz = toUnsigned(before(text, QStringLiteral("H")));
}

VideoQuality QConverterSetting::getFormatDefaultQuality(QString formatId)
{
    const QString value = QVideoSettingXml::GetDefaultFormatValue(formatId, QStringLiteral("QUALITY_VALUE"));
    // The stored digits run opposite to the enum: "0" means HighQuality, whose value is 1, and "1"
    // means SmallSize, whose value is 0. A plain cast would swap them.
    if (value.isEmpty() || value == QLatin1String("0"))
        return HighQuality;
    if (value == QLatin1String("1"))
        return SmallSize;
    return Customized;
}
