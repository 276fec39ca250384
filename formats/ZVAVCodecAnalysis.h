#pragma once

#include <string>

// Translates the short names of the format profile into what the media engine
// needs: codec ids, container names and frame rates as fractions.
// The container name of a probed format for the MP4 and Matroska families
// (by brand); any other format name comes back unchanged.
std::string zvFormatFamilyName(const std::string& engineFormat, const std::string& brand);

class ZVAVCodecAnalysis
{
public:
    ZVAVCodecAnalysis() {}

    unsigned codecIDOfFourcc(std::string name);
    std::string formatOfFourCC(std::string name);
    void GetVideoFrameRate(double fps, unsigned& num, unsigned& den);
    std::string formatOfCodecID(unsigned codecId, std::string& suffix);
    std::string formatForFormatName(std::string engineFormat, std::string brand);
};
