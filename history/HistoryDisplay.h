#pragma once

#include <QString>

#include <cstdint>

// The forms in which history values are shown.
enum HistoryDisplay : int {
    DisplayDefault = 0,
    DisplayTranslated = 1,
    DisplayTimeHM = 3,
    DisplayTimeHMS = 4,
    DisplayTimeHMSMs = 5,
    DisplayFileName = 7,
    DisplayPathNoSuffix = 8,
    DisplayBaseName = 9,
    DisplaySizeAuto = 10,
    DisplaySizeB = 11,
    DisplaySizeKB = 12,
    DisplaySizeMB = 13,
    DisplaySizeGB = 14,
    DisplaySizeTB = 15,
    DisplayBitRateAuto = 16,
    DisplayBitRateBps = 17,
    DisplayBitRateKbps = 18,
    DisplayFrequencyAuto = 19,
    DisplayFrequencyHz = 20,
    DisplayFrequencyKHz = 21,
    DisplayFrequencyMHz = 22,
    DisplayFrequencyGHz = 23,
    DisplayChannelsCount = 24,
    DisplayChannelsLayout = 25,
    DisplayChannelsName = 26,
};

// Text of one history value in a chosen form. Units are powers of 1000;
// decimals are printed with two places and trailing zeros cut.
class DisplayFormat
{
public:
    static QString filePathFormat(QString path, HistoryDisplay display);
    static QString sizeFormat(uint64_t bytes, HistoryDisplay display);
    static QString timeFormat(uint64_t microseconds, HistoryDisplay display);
    // Local time, "yyyy-MM-dd hh:mm:ss"; the form is ignored.
    static QString dateTimeFormat(uint64_t seconds, HistoryDisplay display);
    static QString bitFormat(uint64_t bitsPerSecond, HistoryDisplay display);
    static QString frequencyFormat(uint64_t hertz, HistoryDisplay display);
    static QString channelsFormat(int channels, HistoryDisplay display);

    // Two decimals, then a trailing point and zeros removed ("1.50" -> "1.5", "2.00" -> "2").
    static QString trimmedDecimal(double value);
};
