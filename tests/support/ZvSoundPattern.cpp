/*
 * Writes test sounds as 16-bit stereo and works out from a recording what was played.
 * soundPattern() turns time into a level difference between the channels, and patternHeard() turns
 * each difference back into a time with the same two limits, so the two must change together.
 * MonitorRecording joins this to a live sink: start() launches parec into a file, and finish()
 * analyses that file until the pattern's end shows up. toneHz() does the like for plain tones,
 * from the left channel alone.
 */
#include "ZvSoundPattern.h"
#include "ZvTestSupport.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zvtest {

namespace {
// The two channels carry the pattern in antiphase: left minus right runs from
// kLow to kHigh over the whole length. A sound that plays on both channels alike
// beside it (another program's tone) cancels out of their difference; silence
// leaves it at 0, far below kLow.
constexpr int kLow = 8000;
constexpr int kHigh = 32000;
} // namespace

QByteArray soundPattern(double seconds)
{
    const int frames = int(seconds * kPatternRate);
    QByteArray raw(frames * 4, Qt::Uninitialized);
    auto* v = reinterpret_cast<qint16*>(raw.data());
    for (int i = 0; i < frames; ++i) {
        // Each channel carries half the difference: midway, 8000 + 12000 = 20000 gives 10000 on
        // the left and -10000 on the right. No half exceeds 16000, well inside 16 bits.
        const int half = (kLow + int(double(kHigh - kLow) * i / frames)) / 2;
        v[2 * i] = qToLittleEndian(qint16(half));
        v[2 * i + 1] = qToLittleEndian(qint16(-half));
    }
    return raw;
}

namespace {
// Samples in s16le stereo as a WAV file.
bool writeWav(const QString& path, const QByteArray& data, int rate)
{
    QByteArray wav("RIFF");
    const auto u32 = [&](quint32 x) { x = qToLittleEndian(x); wav.append(reinterpret_cast<const char*>(&x), 4); };
    const auto u16 = [&](quint16 x) { x = qToLittleEndian(x); wav.append(reinterpret_cast<const char*>(&x), 2); };
    // Counts the bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data header,
    // then the samples.
    u32(quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(2);
    u32(quint32(rate));
    u32(quint32(rate) * 4);
    u16(4);
    u16(16);
    wav.append("data");
    u32(quint32(data.size()));
    return writeFile(path, wav + data);
}
} // namespace

bool writeSoundPatternWav(const QString& path, double seconds)
{
    return writeWav(path, soundPattern(seconds), kPatternRate);
}

bool writeToneWav(const QString& path, double hz, int rate, double seconds)
{
    const int frames = int(seconds * rate);
    QByteArray raw(frames * 4, Qt::Uninitialized);
    auto* v = reinterpret_cast<qint16*>(raw.data());
    for (int i = 0; i < frames; ++i) {
        const qint16 s = qint16(std::lround(16000.0 * std::sin(2.0 * M_PI * hz * i / rate)));
        v[2 * i] = v[2 * i + 1] = qToLittleEndian(s);
    }
    return writeWav(path, raw, rate);
}

double toneHz(const QByteArray& recording, int rate)
{
    const int n = recording.size() / 4;
    const auto* v = reinterpret_cast<const qint16*>(recording.constData());
    const auto left = [&](int i) { return double(qFromLittleEndian(v[2 * i])); };
    // Rising crossings in loud stretches (256 samples that reach an eighth of full
    // scale), each placed between its two samples.
    constexpr int kStretch = 256;
    std::vector<bool> loud(size_t(n / kStretch + 1), false);
    for (int i = 0; i < n; ++i)
        if (std::abs(left(i)) >= 4096)
            loud[size_t(i / kStretch)] = true;
    std::vector<double> crossings;
    for (int i = 1; i < n; ++i) {
        const double a = left(i - 1), b = left(i);
        // As a is negative and b is not, b - a cannot be zero; a = -100 and b = 300 put the
        // crossing at i - 1 + 0.25.
        if (a < 0 && b >= 0 && loud[size_t(i / kStretch)])
            crossings.push_back(i - 1 + (-a) / (b - a));
    }
    std::vector<double> periods;
    for (size_t k = 1; k < crossings.size(); ++k)
        periods.push_back(crossings[k] - crossings[k - 1]);
    if (periods.empty() || crossings.back() - crossings.front() < rate / 10)
        return 0;
    // A silent gap makes one overlong period, which the median passes over where a mean would not.
    // A middle period of 100.2 samples at 44100 gives about 440 Hz.
    std::nth_element(periods.begin(), periods.begin() + long(periods.size() / 2), periods.end());
    return rate / periods[periods.size() / 2];
}

PatternHeard patternHeard(const QByteArray& recording, double seconds)
{
    PatternHeard heard;
    const int n = recording.size() / 4;
    const double frames = seconds * kPatternRate;
    const auto* v = reinterpret_cast<const qint16*>(recording.constData());
    // Where in the pattern each sample was, or -1 for anything else.
    std::vector<double> at(size_t(n), -1.0);
    for (int i = 0; i < n; ++i) {
        // In a 3 s pattern a difference of 20000 maps to 0.5 * 132300 = frame 66150, which is 1500
        // ms.
        const int d = int(qFromLittleEndian(v[2 * i])) - int(qFromLittleEndian(v[2 * i + 1]));
        if (d >= kLow - 500 && d <= kHigh + 500)
            at[size_t(i)] = double(d - kLow) / (kHigh - kLow) * frames;
    }
    // A sample counts where the samples 8 before and after it follow on from it: the
    // edges of a cut, where the resampler blends the pattern with silence, do not.
    constexpr int span = 8;
    // Each channel holds a whole number, so the difference climbs in steps of 2, about 11 frames
    // each in a 3 s pattern. Over 8 samples the position then moves by 0 or 11, both within 16 of
    // the expected 8; longer patterns have coarser steps.
    const auto follows = [&](int from, int to) {
        return at[size_t(from)] >= 0 && at[size_t(to)] >= 0 && std::abs(at[size_t(to)] - at[size_t(from)] - (to - from)) < 2 * span;
    };
    std::vector<int> stretches(size_t(seconds * 100) + 1, 0); // samples heard of each 10 ms
    for (int i = span; i + span < n; ++i) {
        if (!follows(i - span, i) || !follows(i, i + span))
            continue;
        const double ms = at[size_t(i)] * 1000.0 / kPatternRate;
        if (!heard.any || ms < heard.firstMs)
            heard.firstMs = ms;
        if (!heard.any || ms > heard.lastMs)
            heard.lastMs = ms;
        heard.any = true;
        const size_t k = size_t(std::max(0.0, ms) / 10);
        if (k < stretches.size())
            ++stretches[k];
    }
    // The stretch holding the first sound may be heard only in part, so counting starts at the
    // next. It runs on to the pattern's end, so a sound cut short adds its tail. A stretch is
    // missing when fewer than 220 of its 441 samples were heard.
    if (heard.any)
        for (size_t k = size_t(std::max(0.0, heard.firstMs) / 10) + 1; k + 1 < stretches.size(); ++k)
            if (stretches[k] < kPatternRate / 200)
                heard.missingMs += 10;
    return heard;
}

QString PatternHeard::describe() const
{
    if (!any)
        return "nothing of the pattern heard";
    return QString("heard from %1 ms to %2 ms of the pattern, %3 ms missing between")
        .arg(firstMs, 0, 'f', 1).arg(lastMs, 0, 'f', 1).arg(missingMs);
}

int renderedAheadMs(const QString& sink)
{
    qputenv("LC_ALL", "C");
    for (const QString& s : QString::fromUtf8(run("pactl", {"list", "sinks"}).out).split("\n\n")) {
        if (!s.contains("\tName: " + sink + "\n"))
            continue;
        const int at = s.indexOf("\tLatency: ");
        return at < 0 ? -1 : s.mid(at + 10).section(' ', 0, 0).toInt() / 1000;
    }
    return -1;
}

bool MonitorRecording::start(const QString& sink, int latencyMs)
{
    m_parec.setStandardOutputFile(m_dir.filePath("heard.raw"));
    m_parec.start("parec", {"--raw", "--format=s16le", "--rate=" + QString::number(kPatternRate), "--channels=2",
                            "--latency-msec=" + QString::number(latencyMs), "-d", sink + ".monitor"});
    // A started process is not yet recording; its stream on the server shows that it is attached.
    return m_parec.waitForStarted(5000) &&
           QTest::qWaitFor([&] { return !pulseStreamsOf(m_parec.processId(), "source-outputs").isEmpty(); }, 20000);
}

PatternHeard MonitorRecording::finish(double seconds)
{
    PatternHeard heard;
    const auto read = [&] {
        QFile f(m_dir.filePath("heard.raw"));
        heard = f.open(QIODevice::ReadOnly) ? patternHeard(f.readAll(), seconds) : PatternHeard();
        return heard.lastMs >= seconds * 1000 - 30;
    };
    // Each poll analyses the whole file again. A timeout is not an error: the last read, once
    // parec has been told to stop, decides the result.
    QTest::qWaitFor(read, 20000);
    m_parec.terminate();
    m_parec.waitForFinished(5000);
    read();
    return heard;
}

// Stops the recorder when finish() was not reached, before m_dir and the file in it go away.
MonitorRecording::~MonitorRecording()
{
    if (m_parec.state() != QProcess::NotRunning) {
        m_parec.kill();
        m_parec.waitForFinished(5000);
    }
}

} // namespace zvtest
