#pragma once

#include <string>
#include <vector>

// The complete option set of one output format for a chosen encoder combination.
// Value lists carry their units (" fps", " kbps", " HZ") with a leading blank.
struct FormatAllInfo
{
    bool bOnlyAudio = false;
    std::vector<std::string> videoEncoders;
    std::vector<std::string> resolutions;
    std::vector<std::string> frameRates;
    std::vector<std::string> videoBitrates;
    std::vector<std::string> audioEncoders;
    std::vector<std::string> channelsList;
    std::vector<std::string> sampleRates;
    std::vector<std::string> audioBitrates;
    std::string ext;
    std::string category;
    std::string formatId;
    std::string videoEncoder;
    std::string resolution;
    std::string videoBitrateLow;
    std::string videoBitrateHigh;
    std::string videoBitrateDefault;
    std::string frameRate;
    std::string audioEncoder;
    std::string channels;
    std::string audioBitrateLow;
    std::string audioBitrateHigh;
    std::string audioBitrateDefault;
    std::string sampleRate;
    bool bAuto = false;
};
