/*
 * Turns raw history numbers and paths into display text, with the HistoryDisplay argument choosing
 * the form. Apart from dateTimeFormat, the formatters test for the forms they know and send other
 * forms to a plain fallback: the raw number, the whole path or, for sizes, kilobytes. Scaled
 * sizes, bit rates and frequencies go through trimmedDecimal, so rounding and zero cutting are
 * settled in one place. The methods share no changing state and can be called in any order.
 */
#include "HistoryDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString DisplayFormat::trimmedDecimal(double value)
{
    // Matches an optional point and the zeros at the very end: "12.30" loses "0", "7.00" loses
    // ".00", and "1.05" has no match. Being static, the pattern is built once.
    static const QRegularExpression trailingZeros(QStringLiteral("(\\.){0,1}0+$"));
    QString text = QString::number(value, 'f', 2);
    // Only zeros after the point go: "5000.00" keeps its integer digits.
    if (text.contains(QLatin1Char('.')))
        text.remove(trailingZeros);
    return text;
}

QString DisplayFormat::filePathFormat(QString path, HistoryDisplay display)
{
    const QFileInfo info(path);
    QString result;
    switch (display) {
    case DisplayFileName:
        // The whole base name: a name with several points keeps its middle,
        // and a name without point shows as it is.
        result = info.fileName();
        break;
    case DisplayPathNoSuffix: {
        const QString name = info.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // The test dot > 0 instead of dot >= 0 keeps a name such as ".profile", whose first
        // character is its sole point. Just the last suffix goes: "a.tar.gz" becomes "a.tar". A
        // relative path comes out absolute, resolved against the working directory.
        result = info.absolutePath() + QLatin1Char('/') + (dot > 0 ? name.left(dot) : name);
        break;
    }
    case DisplayBaseName: {
        const QString name = info.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        result = dot > 0 ? name.left(dot) : name;
        break;
    }
    default:
        result = path;
        break;
    }
    // Done after the switch so that the untouched path of the default case gets forward slashes
    // too.
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString DisplayFormat::sizeFormat(uint64_t bytes, HistoryDisplay display)
{
    const double b = double(bytes);
    switch (display) {
    // The tests run from the largest unit down, so the first hit is the largest unit with a value
    // of at least 1: 1500000 gives "1.5 MB" and 999 stays "999 B".
    case DisplaySizeAuto:
        if (bytes >= 1000000000000ULL)
            return trimmedDecimal(b / 1e9 / 1000) + QStringLiteral(" TB");
        if (bytes >= 1000000000ULL)
            return trimmedDecimal(b / 1e9) + QStringLiteral(" GB");
        if (bytes >= 1000000ULL)
            return trimmedDecimal(b / 1e6) + QStringLiteral(" MB");
        if (bytes >= 1000ULL)
            return trimmedDecimal(b / 1000) + QStringLiteral(" KB");
        return QStringLiteral("%1 B").arg(bytes);
    case DisplaySizeB:
        return QStringLiteral("%1 B").arg(bytes);
    case DisplaySizeMB:
        return trimmedDecimal(b / 1e6) + QStringLiteral(" MB");
    case DisplaySizeGB:
        return trimmedDecimal(b / 1e9) + QStringLiteral(" GB");
    case DisplaySizeTB:
        return trimmedDecimal(b / 1e9 / 1000) + QStringLiteral(" TB");
    // DisplaySizeKB lands here together with forms that are not sizes; 500 bytes give "0.5 KB".
    default:
        return trimmedDecimal(b / 1000) + QStringLiteral(" KB");
    }
}

QString DisplayFormat::timeFormat(uint64_t microseconds, HistoryDisplay display)
{
    // These are whole totals, not clock fields; the remainders are taken when printing. 3725500000
    // microseconds give m = 3725500, s = 3725, n = 62 and h = 1.
    const uint64_t m = uint64_t(double(microseconds) / 1000.0);
    const uint64_t s = m / 1000;
    const uint64_t n = m / 60000;
    const uint64_t h = n / 60;
    const QLatin1Char zero('0');
    switch (display) {
    case DisplayTimeHM:
        // Hours are not wrapped at 24, and the width of 2 is a minimum, so 100 hours print as
        // "100:00".
        return QStringLiteral("%1:%2").arg(h, 2, 10, zero).arg(n % 60, 2, 10, zero);
    case DisplayTimeHMS:
        return QStringLiteral("%1:%2:%3").arg(h, 2, 10, zero).arg(n % 60, 2, 10, zero).arg(s % 60, 2, 10, zero);
    case DisplayTimeHMSMs:
        // The last field is the milliseconds left after the whole seconds: 3725500 - 3725000 =
        // 500, giving "01:02:05.500".
        return QStringLiteral("%1:%2:%3.%4")
            .arg(h, 2, 10, zero)
            .arg(n % 60, 2, 10, zero)
            .arg(s % 60, 2, 10, zero)
            .arg(m - 1000 * s, 3, 10, zero);
    default:
        return QString::number(microseconds);
    }
}

QString DisplayFormat::dateTimeFormat(uint64_t seconds, HistoryDisplay)
{
    // The low 32 bits are read as unsigned, which covers 1970 to early 2106; a larger value wraps
    // round to the start.
    const uint32_t low = uint32_t(seconds & 0xffffffffu);
    return QDateTime::fromSecsSinceEpoch(qint64(low), Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString DisplayFormat::bitFormat(uint64_t bitsPerSecond, HistoryDisplay display)
{
    switch (display) {
    case DisplayBitRateAuto:
        // The automatic form stops at kbps, so 1411200 shows as "1411.2 kbps".
        if (bitsPerSecond < 1000)
            return QStringLiteral("%1 bps").arg(bitsPerSecond);
        return trimmedDecimal(double(bitsPerSecond) / 1000) + QStringLiteral(" kbps");
    case DisplayBitRateBps:
        return QStringLiteral("%1 bps").arg(bitsPerSecond);
    case DisplayBitRateKbps:
        return trimmedDecimal(double(bitsPerSecond) / 1000) + QStringLiteral(" kbps");
    default:
        return QString::number(bitsPerSecond);
    }
}

QString DisplayFormat::frequencyFormat(uint64_t hertz, HistoryDisplay display)
{
    const double f = double(hertz);
    switch (display) {
    case DisplayFrequencyAuto:
        // Same descending order as in sizeFormat: 44100 fails the first two tests and gives "44.1
        // KHz".
        if (hertz >= 1000000000ULL)
            return trimmedDecimal(f / 1e9) + QStringLiteral(" GHz");
        if (hertz >= 1000000ULL)
            return trimmedDecimal(f / 1e6) + QStringLiteral(" MHz");
        if (hertz >= 1000ULL)
            return trimmedDecimal(f / 1000) + QStringLiteral(" KHz");
        return QStringLiteral("%1 Hz").arg(hertz);
    case DisplayFrequencyHz:
        return QStringLiteral("%1 Hz").arg(hertz);
    case DisplayFrequencyKHz:
        return trimmedDecimal(f / 1000) + QStringLiteral(" KHz");
    case DisplayFrequencyMHz:
        return trimmedDecimal(f / 1e6) + QStringLiteral(" MHz");
    case DisplayFrequencyGHz:
        return trimmedDecimal(f / 1e9) + QStringLiteral(" GHz");
    default:
        return QString::number(hertz);
    }
}

QString DisplayFormat::channelsFormat(int channels, HistoryDisplay display)
{
    // Catches zero and negative counts for every form before channels - 1 is computed below.
    if (channels <= 0)
        return QStringLiteral("0");
    if (display == DisplayChannelsName) {
        if (channels == 1)
            return QStringLiteral("Mono");
        if (channels == 2)
            return QStringLiteral("Stereo");
        if (channels < 6)
            return QStringLiteral("%1 %2").arg(channels).arg(QStringLiteral("Sound Channel"));
        return QStringLiteral("%1.1%2").arg(channels - 1).arg(QStringLiteral("Sound Channel"));
    }
    // From six channels on, one is counted as the ".1": 6 gives "5.1" and 8 gives "7.1". Smaller
    // counts fall through to the plain number.
    if (display == DisplayChannelsLayout && channels >= 6)
        return QStringLiteral("%1.1").arg(channels - 1);
    return QString::number(channels);
}
