#pragma once

#include <string>

// Lookups between four-character codes, engine codec ids, container names
// and frame-rate fractions. The rows it shares with the format subsystem's
// table answer through that table.
class ZVAVCodecAnalysisApi
{
public:
    ZVAVCodecAnalysisApi() {}

    int codecIDOfFourcc(std::string code);
    std::string formatOfFourCC(std::string container, std::string codec);
    void GetVideoFrameRate(double fps, unsigned int& num, unsigned int& den);
    std::string formatOfCodecID(unsigned int codecId, std::string& suffix);
    std::string formatForFormatName(std::string formatName, std::string brand);
    unsigned int M4vCodecIDOfFourcc(unsigned int tag);
};
