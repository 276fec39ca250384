// A sound whose every instant can be told apart, to find which parts of it an
// output played: the two channels carry a ramp over the whole length in
// antiphase, so each sample heard tells where in the sound it was. Resampling
// keeps it, and a sound that plays on both channels alike beside it (another
// program's tone on the same output) cancels out of their difference.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace zvtest {

constexpr int kPatternRate = 44100; // s16le stereo, the test server's own format

// The pattern as raw samples and as a WAV file.
QByteArray soundPattern(double seconds);
bool writeSoundPatternWav(const QString& path, double seconds);

// A sine of `hz` at `rate` frames a second, s16le stereo, as a WAV file.
bool writeToneWav(const QString& path, double hz, int rate, double seconds);
// The pitch in Hz of a tone in a recording (s16le stereo at `rate`): the median
// period between the rising zero crossings of its loud part, so a gap or a click
// does not move it; 0 when less than a tenth of a second is loud.
double toneHz(const QByteArray& recording, int rate);

// What of a pattern of `seconds` a recording (raw, in the pattern's format) holds.
struct PatternHeard
{
    bool any = false;
    double firstMs = 0;   // the earliest part of the pattern heard
    double lastMs = 0;    // the latest
    int missingMs = 0;    // of the 10 ms stretches after the first one heard, the ones not heard
    QString describe() const;
};
PatternHeard patternHeard(const QByteArray& recording, double seconds);

// How far ahead a sink has rendered what it plays, in ms; -1 when it is not there.
int renderedAheadMs(const QString& sink);

// Records a sink's monitor in the pattern's format while it lives. The recorder
// asks for `latencyMs`: a long one, as a recorder with the default buffer asks,
// lets the sink render that far ahead while nothing else asks for less.
class MonitorRecording
{
public:
    // False when the recorder did not start recording within 20 s.
    bool start(const QString& sink, int latencyMs);
    // Waits until the end of a pattern of `seconds` has arrived (the recorder hands
    // its sound on a latency at a time), then stops the recorder and reads it.
    PatternHeard finish(double seconds);
    ~MonitorRecording();

private:
    QTemporaryDir m_dir;
    QProcess m_parec;
};

} // namespace zvtest
