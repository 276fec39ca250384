/*
 * Implements copying, defaults and stream choice for the settings records. Equaliser copies go
 * through setBands, which is why VEEditConfig needs no copy code of its own. The stream methods
 * turn the selected flags of the track lists into a list position or a 64-bit mask, which
 * ZVConfigManager passes to the engine.
 */
#include "VEEditConfig.h"

#include <algorithm>

namespace {

// Queued signals carry these two records.
[[maybe_unused]] const int kCropSettingsType = qRegisterMetaType<VECropSettings>("VECropSettings");
[[maybe_unused]] const int kWatermarkSettingsType = qRegisterMetaType<VEWatermarkSettings>("VEWatermarkSettings");

double* copyOf(const double* values, int32_t count)
{
    // Tested before the cast below, where a negative count would become a huge size.
    if (!values || count <= 0)
        return nullptr;
    double* out = new double[size_t(count)];
    std::copy(values, values + count, out);
    return out;
}

// Masks hold one bit per list position; later positions cannot be copied.
constexpr int kMaskBits = 64;

} // namespace

VEEqualizeSettings::VEEqualizeSettings(const VEEqualizeSettings& other)
{
    // The pointers are already null from their initialisers, so the reset() inside setBands frees
    // nothing here.
    setBands(other.frequencies, other.gains, other.count);
}

VEEqualizeSettings& VEEqualizeSettings::operator=(const VEEqualizeSettings& other)
{
    if (this != &other)
        setBands(other.frequencies, other.gains, other.count);
    return *this;
}

VEEqualizeSettings::~VEEqualizeSettings()
{
    reset();
}

void VEEqualizeSettings::setBands(const double* newFrequencies, const double* newGains, int32_t newCount)
{
    double* f = nullptr;
    double* g = nullptr;
    int32_t n = 0;
    // Copies are made before reset() frees the old arrays, so the arguments may be the record's
    // own: with 10 bands, setBands(frequencies, gains, 5) keeps the first five.
    if (newFrequencies && newGains && newCount > 0) {
        f = copyOf(newFrequencies, newCount);
        g = copyOf(newGains, newCount);
        n = newCount;
    }
    reset();
    frequencies = f;
    gains = g;
    count = n;
}

void VEEqualizeSettings::reset()
{
    delete[] frequencies;
    delete[] gains;
    frequencies = nullptr;
    gains = nullptr;
    count = 0;
}

VEEditConfig::VEEditConfig()
{
    reset();
}

void VEEditConfig::reset()
{
    trimStartTime = 0;
    trimEndTime = 0;
    isTrim = false;
    cropSettings = VECropSettings();
    videoEffectSettings = VEVideoEffectSettings();
    videoEffectWkSettings = VEWatermarkSettings();
    frameWkSettings = VEWatermarkSettings();
    watermarkSettings = VEWatermarkSettings();
    // Must follow the assignments above, which leave width and height at 0.
    for (VEWatermarkSettings* w : {&videoEffectWkSettings, &frameWkSettings, &watermarkSettings}) {
        w->imageInfo.width = 1;
        w->imageInfo.height = 1;
    }
    videoEffectWkSettings.imageInfo.mixmodel = 1;
    subtitleInfo = VESubtitleValue_Info();
    subtitleSettings = VESubtitleSettings();
    audioBackgroundSettings = VEAudioBackgroundSettings();
    audioSettings.uVolume = 100;
    audioSettings.uSpeed = 100;
    audioSettings.uRated = 100;
    // Frees the band arrays; pointers taken from them earlier are dead after this.
    audioSettings.equalize.reset();
    audioTagInfo.reset();
    resolutionWidth = 0;
    resolutionHeight = 0;
    m_bLossless = false;
    m_fileFormat.clear();
    m_bDVD = false;
    m_programValueInfo = VEProgramValueInfo();
    subtitleTrackList.clear();
    audioTrackList.clear();
    m_bKeepWatermarkCount = false;
}

int VEEditConfig::firstSelectedAudioStream() const
{
    for (int i = 0; i < audioTrackList.size(); ++i)
        if (audioTrackList.at(i).selected)
            return i;
    return -1;
}

int VEEditConfig::firstSelectedSubtitleStream() const
{
    for (int i = 0; i < subtitleTrackList.size(); ++i)
        if (subtitleTrackList.at(i).selected)
            return i;
    return -1;
}

uint64_t VEEditConfig::audioCopyMask() const
{
    uint64_t mask = 0;
    // Entries 0 and 2 selected give 1 + 4 = 5. The 64-bit 1 is needed for positions past 30, and
    // the limit keeps the shift defined.
    for (int i = 0; i < audioTrackList.size() && i < kMaskBits; ++i)
        if (audioTrackList.at(i).selected)
            mask |= uint64_t(1) << i;
    return mask;
}

uint64_t VEEditConfig::subtitleCopyMask() const
{
    const bool mov = m_fileFormat == QLatin1String("mov");
    uint64_t mask = 0;
    for (int i = 0; i < subtitleTrackList.size() && i < kMaskBits; ++i) {
        const EVSubtitleTrack& t = subtitleTrackList.at(i);
        // Ends the walk, so later entries stay out even when selected.
        if (t.streamInfo.kind == 1)
            break;
        // With entry 0 captions and entry 1 not, both selected, mov gives 3 and another format
        // gives 2.
        if (t.selected && (mov || t.streamInfo.codecTag != VEClosedCaptionTag))
            mask |= uint64_t(1) << i;
    }
    return mask;
}
