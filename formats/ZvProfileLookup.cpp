/*
 * Works out the settings for one output format and writes them into an AttributeSetting.
 * zvMigrateOldFormat reads the saved category and id and passes them to zvProfileConverterInfo,
 * which finds the profile in the plist and, for Customized quality, the stored QualitySet.
 * zvProfileAnalysisFormatInfo then merges the two field by field, with stored text taking
 * precedence and a placeholder such as Auto usually giving way to the profile's text. Values
 * travel as text and are parsed into numbers just before they are assigned. The migration also
 * fills a format record held in QConverterSetting's static members.
 */
#include "ZvProfileLookup.h"

#include "FormatAllInfo.h"
#include "QPlistRead.h"
#include "QProjectConfig.h"
#include "QVideoSettingXml.h"
#include "VRSettings.h"
#include "ZVAVCodecAnalysis.h"

namespace {

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString text(const std::string& value)
{
    return QString::fromUtf8(value.data(), int(value.size()));
}

// Stored values that stand for the profile's own value.
bool isPlaceholder(const QString& value)
{
    return value == QLatin1String("Original") || value == QLatin1String("Auto") || value == QLatin1String("Smart Fit");
}

// With an empty name getResourcePath gives the Resources folder, or the prefix folder below it
// when a prefix is set, and the profile is looked for there.
QString profilePath()
{
    return QZVProjectPath::getResourcePath(QString()) + "/profile/profiles_mac.plist";
}

int codecId(const QString& fourcc)
{
    if (fourcc.isEmpty())
        return -1;
    return int(ZVAVCodecAnalysis().codecIDOfFourcc(utf8(fourcc.trimmed())));
}

// The attributes hold bit rates in bit/s; the profile's texts are in kbit/s.
uint32_t bitRate(QString value)
{
    unsigned kbps = 0;
    QConverterSetting::analysisBitRate(value, kbps);
    // The product is formed in 64 bits and capped before it is narrowed: 1500 kbit/s gives
    // 1500000, while 5000000 kbit/s would need 5000000000 and becomes 4294967295.
    return uint32_t(qMin<unsigned long long>(kbps * 1000ull, 0xffffffffull));
}

} // namespace

void zvProfileConverterInfo(const QString& category, const QString& formatId, VideoQuality quality,
                            AttributeSetting* target)
{
    if (!target)
        return;
    QString videoEncoder, resolution, audioEncoder, channels;
    QualitySet* stored = nullptr;
    if (quality == Customized) {
        stored = QVideoSettingXml::GetDefaultFormat(formatId);
        if (stored) {
            videoEncoder = stored->V_Encoder;
            resolution = stored->V_Resolution;
            audioEncoder = stored->A_Encoder;
            channels = stored->A_Channel;
        } else {
            // Without a stored set a Customized request is treated as HighQuality, and the four
            // lookup texts stay empty as they do for the presets.
            quality = HighQuality;
        }
    }
    QPlistRead* reader = QPlistRead::getPlistRead(utf8(profilePath()));
    FormatAllInfo* profile =
        reader ? reader->GetFormatInfoForPlist(utf8(category), utf8(formatId), utf8(videoEncoder), utf8(resolution),
                                               utf8(audioEncoder), utf8(channels))
               : nullptr;
    // If no reader or profile was found, profile is null and this call leaves target untouched.
    zvProfileAnalysisFormatInfo(profile, quality, stored, target);
}

void zvProfileAnalysisFormatInfo(FormatAllInfo* profile, VideoQuality quality, QualitySet* stored,
                                 AttributeSetting* target)
{
    if (!profile || !target)
        return;
    const FormatAllInfo& p = *profile;
    AttributeSetting& t = *target;
    ZVAVCodecAnalysis codecs;
    // The stored value when there is a stored set, else the profile's.
    auto pick = [stored](QString QualitySet::*field, const std::string& fromProfile) {
        return stored ? stored->*field : text(fromProfile);
    };
    // Only the placeholder words are replaced; an empty stored value stays empty.
    auto orProfile = [](const QString& value, const std::string& fromProfile) {
        return isPlaceholder(value) ? text(fromProfile) : value;
    };

    t.bOnlyAudio = p.bOnlyAudio;
    t.strFormat = text(codecs.formatOfFourCC(p.ext));
    t.strSuffix = text(p.ext);

    if (quality == HighQuality) {
        t.nQuality = 80;
    } else if (quality == SmallSize) {
        t.nQuality = 50;
    } else {
        QString value = stored ? stored->V_Quality : QString();
        // A customized quality that is absent, empty or a placeholder is parsed from the default
        // text instead.
        if (value.isEmpty() || isPlaceholder(value))
            value = "70 %";
        unsigned q = 0;
        QConverterSetting::analysisQuality(value, q);
        t.nQuality = int32_t(q);
    }

    // Audio-only output resets the same video fields that the other branch fills, so a reused
    // target keeps none of their old values. The frame rate becomes 0/1, which avoids a zero
    // denominator.
    if (p.bOnlyAudio) {
        t.strVideoEncoder.clear();
        t.nVideoCodecID = -1;
        t.nWidth = 0;
        t.nHeight = 0;
        t.nFrameRateNum = 0;
        t.nFrameRateDen = 1;
        t.nVideoBitrate = 0;
        t.nQuality = -1;
    } else {
        QString encoder = pick(&QualitySet::V_Encoder, p.videoEncoder);
        // An empty stored encoder also falls back to the profile here, which orProfile alone would
        // not do.
        if (encoder.isEmpty() || isPlaceholder(encoder))
            encoder = text(p.videoEncoder);
        t.strVideoEncoder = encoder;
        t.nVideoCodecID = codecId(encoder);

        // The stored resolution goes to the parser as it is, placeholder words included. Without a
        // stored set, a bAuto profile passes empty text instead of its own resolution.
        QString size = stored ? stored->V_Resolution : (p.bAuto ? QString() : text(p.resolution));
        unsigned width = 0, height = 0;
        QConverterSetting::analysisResolution(size, width, height);
        t.nWidth = width;
        t.nHeight = height;

        QString rate = orProfile(pick(&QualitySet::V_FrameRate, p.frameRate), p.frameRate);
        double fps = 0;
        QConverterSetting::analysisFrameRate(rate, fps);
        unsigned num = 0, den = 1;
        codecs.GetVideoFrameRate(fps, num, den);
        t.nFrameRateNum = num;
        t.nFrameRateDen = den;

        if (quality == HighQuality) {
            t.nVideoBitrate = bitRate(text(p.videoBitrateHigh));
        } else if (quality == SmallSize) {
            t.nVideoBitrate = bitRate(text(p.videoBitrateLow));
        } else if (!stored) {
            // A direct call without a stored set: the profile's default rate.
            t.nVideoBitrate = bitRate(text(p.videoBitrateDefault));
        } else if (isPlaceholder(stored->V_BitRate)) {
            t.nVideoBitrate = bitRate(text(p.videoBitrateDefault));
        } else {
            t.nVideoBitrate = bitRate(stored->V_BitRate);
            // An explicit stored rate drops the quality figure worked out above, and so does a
            // profile without bAuto just below. The figure survives only for a bAuto video profile
            // whose rate comes from the profile.
            t.nQuality = -1;
        }
        if (!p.bAuto)
            t.nQuality = -1;
    }

    const QString audioEncoder = orProfile(pick(&QualitySet::A_Encoder, p.audioEncoder), p.audioEncoder);
    t.strAudioEncoder = audioEncoder;
    t.nAudioCodecID = codecId(audioEncoder);

    bool ok = false;
    // Text that is not a whole decimal number, or is zero or negative, gives 0 channels: "2" gives
    // 2, while "stereo" fails to convert and gives 0.
    const int channels = orProfile(pick(&QualitySet::A_Channel, p.channels), p.channels).trimmed().toInt(&ok, 10);
    t.nChannels = ok && channels > 0 ? uint32_t(channels) : 0;

    QString sample = orProfile(pick(&QualitySet::A_SampleRate, p.sampleRate), p.sampleRate);
    unsigned hz = 0;
    QConverterSetting::analysisSample(sample, hz);
    t.nSampleRate = hz;

    if (quality == HighQuality)
        t.nAudioBitrate = bitRate(text(p.audioBitrateHigh));
    else if (quality == SmallSize)
        t.nAudioBitrate = bitRate(text(p.audioBitrateLow));
    else
        t.nAudioBitrate = bitRate(orProfile(pick(&QualitySet::A_BitRate, p.audioBitrateDefault), p.audioBitrateDefault));
}

// Carries the saved format choice, video or audio, into the static settings. The format record for
// that side must exist by the time it is filled at the end.
void zvMigrateOldFormat(bool video)
{
    QConverterSetting::InitSetting(video);
    const QString category = QVideoSettingXml::GetItemValue("FormatSet", video ? "Video_Categories" : "Audio_Categories",
                                                            video ? "General Video" : "General Audio", QString());
    const QString id =
        QVideoSettingXml::GetItemValue("FormatSet", video ? "Video_Id" : "Audio_Id", video ? "4000" : "5000", QString());
    const VideoQuality quality = QConverterSetting::getFormatDefaultQuality(id);
    zvProfileConverterInfo(category, id, quality,
                           video ? QConverterSetting::m_videoSetting : QConverterSetting::m_audioSetting);

    QPlistRead* reader = QPlistRead::getPlistRead(utf8(profilePath()));
    // Without a reader the title is empty, but the category and id are still recorded.
    const std::string title = reader ? reader->getFormatInfoForKey(utf8(category), utf8(id), "title") : std::string();
    ConverterFormatName* format = video ? QConverterSetting::m_videoFormat : QConverterSetting::m_audioFormat;
    format->category = category;
    format->id = id;
    format->title = text(title);
}
