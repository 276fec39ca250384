/*
 * Defines the audio format and tag records and the QObject that turns audio into tags. A caller
 * picks one Create slot, pushes frames if it used a track, polls GetRecognizerCompleted and reads
 * the tags. A new Create call replaces the running session.
 */
#pragma once

#include "kxcodec.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

struct ZVRecognizerAudioFormat
{
    // Also the index getBitDepth looks up.
    uint32_t sampleFormat = 0;  // engine sample format 0..4
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t channelLayout = 0;  // 0: not set
};

// Tags the recognizer found.
struct RecognizerTagInfo
{
    QByteArray title, artist, album_artist, composer, album, genre, track, year, date, grouping, comment, disc,
        disc_size, disc_clip, lyrics, copyright, cover;
    // Bytes in cover, 0 without one.
    int cover_length = 0;
};

// Feeds the engine's audio recognizer from pushed frames, a caller's track or
// a file, and reads the tags it returns.
class ZVAudioRecognizer : public QObject
{
    Q_OBJECT
public:
    explicit ZVAudioRecognizer(QObject* parent = nullptr);
    ~ZVAudioRecognizer() override;

    bool GetRecognizerCompleted();
    RecognizerTagInfo GetAudioTagInfo();
    RecognizerTagInfo getRecognizerTagInfo() { return GetAudioTagInfo(); }
    static uint32_t getBitDepth(uint32_t sampleFormat);

    // True only for track sessions; a file session leaves it false.
    bool isStarted() const { return m_bStarted; }
    bool isOverflow() const { return m_bOverflow; }

public slots:
    void CreateAudioRecognizer(ZVRecognizerAudioFormat format);
    void CreateAudioRecognizer(KXCodecTrackHandle track);
    void CreateAudioRecognizerFromFilepath(QString path);
    void StopRecognizer();
    void RecognizerAudioFrane(KXCodecFrameHandle frame);
    void ReleaseAudioRecognizer();

private:
    void startOnTrack();

    bool m_bStarted = false;
    bool m_bCompleted = false;
    // Stays set until the session is released.
    bool m_bOverflow = false;
    // One counted reference, null in a file session.
    KXCodecTrackHandle m_track = nullptr;
    // Created once and reused by every session.
    KXCodecRecognizerHandle m_recognizer = nullptr;
    ZVRecognizerAudioFormat m_format;
};
