/*
 * Runs two background jobs on the codec library: one finds the stretches of sound in a file, the
 * other re-encodes a file for reverse playback work. Both share one protocol: start ends a running
 * job, fills the members the thread will read and launches it, while stop raises m_bStop and waits
 * for the thread to leave its loop. Results are plain members without a lock, so read them after
 * emitFinish. That signal comes after success, failure and stop alike.
 */
#include "QMediaSilenceDetectionThread.h"

#include "QProjectConfig.h"
#include "QZVMediaInterface.h"
#include "kxcodec.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>

// ---- silence detection ----

QMediaSilenceDetectionThread::~QMediaSilenceDetectionThread()
{
    // A QThread must not be destroyed while it runs, so the destructor waits for the job to end.
    stopDetect();
}

bool QMediaSilenceDetectionThread::startDetect(QString filePath, qlonglong silenceLen, qlonglong validLen)
{
    if (m_bProgressing && isRunning()) {
        m_bStop = true;
        wait();
        m_bProgressing = false;
    }
    // run() clears m_bProgressing before it emits its last signals, so a thread can still be
    // running when the test above is false. This wait covers that tail, and the members below are
    // then changed with no thread reading them.
    wait();
    m_bProgressing = true;
    m_bStop = false;
    m_path = filePath;
    m_minSilence = silenceLen;
    m_minSound = validLen;
    m_sections.clear();
    start(QThread::InheritPriority);
    return true;
}

void QMediaSilenceDetectionThread::stopDetect()
{
    if (isRunning()) {
        m_bStop = true;
        wait();
        m_bProgressing = false;
    }
}

// The list is flat: start and end times alternate, two entries to a section. It is empty after a
// stop, a failed open or a file with no sound long enough.
void QMediaSilenceDetectionThread::getValidSection(QList<qlonglong>& sections)
{
    sections = m_sections;
}

void QMediaSilenceDetectionThread::run()
{
    detect();
    // A stopped scan has seen just part of the file, so its sections are dropped rather than
    // passed off as a full result.
    if (m_bStop)
        m_sections.clear();
    m_bProgressing = false;
    emit emitProgress(100);
    emit emitFinish();
}

void QMediaSilenceDetectionThread::detect()
{
    if (m_path.isEmpty() || !QFile::exists(m_path))
        return;
    KXCodecStreamHandle stream = QZVMediaInterface::createDecryptStream(m_path, 0);
    if (!stream)
        return;
    KXCodecPlayerHandle player = KXCodec_PlayerCreate(2);
    if (!player) {
        KXCodec_StreamRelease(stream);
        return;
    }
    KXCodec_PlayerSetAudioOutputFormat(player, 1, 3);
    // One value stands for three checks: a failed open, a file without audio and an unknown length
    // all give 0 and share the cleanup below. The comma expression makes the speed change run
    // before the duration is read.
    const uint64_t duration = KXCodec_PlayerOpenStream(player, stream, 0, 0, 0, 1) && KXCodec_PlayerHasAudio(player)
                                  ? (KXCodec_PlayerChangeSpeed(player, 0), KXCodec_PlayerGetDuration(player))
                                  : 0;
    if (duration == 0) {
        KXCodec_PlayerRelease(player);
        KXCodec_StreamRelease(stream);
        return;
    }
    KXCodec_PlayerSetAudioParamA(player, 1, -50);

    // Lead-in: the decoder is run through its first seconds once, then rewound.
    while (KXCodecFrameHandle f = KXCodec_PlayerGetAudioFrame(player)) {
        const int64_t t = KXCodec_FrameGetTime(f);
        KXCodec_FrameRelease(f);
        if (t >= 5000001)
            break;
    }
    KXCodec_PlayerStop(player);

    KXCodecFrameHandle frame = KXCodec_PlayerGetAudioFrame(player);
    qlonglong time = 0, lastLength = 0, sectionStart = -1;
    int lastProgress = 0;
    // Starting as silent lets sound in the very first frame open a section at that frame's time.
    bool wasSilent = true;
    QList<qlonglong> work;
    while (!m_bStop) {
        bool silent = true;
        if (frame) {
            time = KXCodec_FrameGetTime(frame);
            lastLength = qlonglong(KXCodec_FrameGetDuration(frame));
            silent = KXCodec_FrameIsSilent(frame, 0.001) != 0;
        } else {
            // At the end of the stream the time moves past the last frame, and silent stays true.
            // Sound that lasts to the end is thereby closed at its real end, not at the start of
            // its last frame.
            time += lastLength;
        }
        const float share = float(time) * 100.0f / float(duration);
        const int progress = share >= 100.0f ? 100 : share <= 0 ? 0 : int(share);
        if (progress > lastProgress) {
            lastProgress = progress;
            emit emitProgress(progress);
        }
        if (wasSilent && !silent) {
            sectionStart = time;
        } else if (!wasSilent && silent) {
            // Sound shorter than m_minSound is dropped here, before any merging, so several short
            // bursts close together do not add up to a section.
            if (sectionStart >= 0 && time - sectionStart >= m_minSound) {
                work << sectionStart << time;
                qDebug() << "sound section" << sectionStart << time;
            }
        }
        wasSilent = silent;
        // The exit comes after the transition test so that the closing pass without a frame can
        // still store the last section.
        if (!frame)
            break;
        KXCodec_FrameRelease(frame);
        frame = KXCodec_PlayerGetAudioFrame(player);
    }
    const qlonglong finalTime = time;

    // Silence shorter than m_minSilence at either end is counted as sound. With a minimum of 500
    // and a length of 10000, a section 300 to 9800 becomes 0 to 10000.
    if (!work.isEmpty()) {
        if (work.first() < m_minSilence)
            work.first() = 0;
        if (finalTime - work.last() < m_minSilence)
            work.last() = finalTime;
        // Neighbouring sections are joined while the gap between them is below m_minSilence. With
        // a minimum of 500, 1000-2000 and 2300-3000 become 1000-3000, and a next section at 3500
        // starts a new run because its gap is exactly 500.
        qlonglong runStart = work.at(0), runEnd = work.at(1);
        for (int i = 2; i + 1 < work.size() && !m_bStop; i += 2) {
            const qlonglong a = work.at(i), b = work.at(i + 1);
            if (a - runEnd < m_minSilence) {
                runEnd = b;
            } else {
                m_sections << runStart << runEnd;
                runStart = a;
                runEnd = b;
            }
        }
        // The loop stores a run when it meets a long gap, so the last run is still pending here.
        if (runStart < runEnd)
            m_sections << runStart << runEnd;
    }
    // A frame is left over when m_bStop ended the loop; at the end of the stream it is null.
    if (frame)
        KXCodec_FrameRelease(frame);
    KXCodec_PlayerRelease(player);
    KXCodec_StreamRelease(stream);
}

// ---- reverse conversion ----

QZVMediaInvertedConverter::~QZVMediaInvertedConverter()
{
    stopInvertConverter();
}

bool QZVMediaInvertedConverter::startInvertConverter(QString inPath, QString outPut, int videoW, int videoH)
{
    if (m_bProgressing && isRunning()) {
        m_bStop = true;
        wait();
        m_bProgressing = false;
    }
    wait();
    m_bStop = false;
    m_bProgressing = true;
    m_bSucceeded = false;
    m_inPath = inPath;
    m_outPath = outPut;
    m_width = videoW;
    m_height = videoH;
    QZVProjectPath::formatPath(m_inPath);
    QZVProjectPath::formatPath(m_outPath);
    start(QThread::InheritPriority);
    return true;
}

void QZVMediaInvertedConverter::stopInvertConverter()
{
    if (isRunning()) {
        m_bStop = true;
        wait();
        m_bProgressing = false;
    }
}

// The name is an MD5 hex digest without an extension. It depends on the path text alone, so the
// same path gives the same name each time, while another spelling of it gives a different one.
QString QZVMediaInvertedConverter::getTempFileName(QString path)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8() + "Inverted", QCryptographicHash::Md5).toHex());
}

QString QZVMediaInvertedConverter::getTempFileFullPath(QString path)
{
    QString folder = QZVProjectPath::getTempSavePath(QString(), QString()) + "/Reverse";
    QZVProjectPath::formatPath(folder);
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    QString full = QString("%1/%2").arg(folder, getTempFileName(path));
    QZVProjectPath::formatPath(full);
    return full;
}

void QZVMediaInvertedConverter::run()
{
    const QByteArray output = m_outPath.toUtf8();
    KXCodecConverterHandle converter = KXCodec_ConverterCreate(-1);
    KXCodecConfigHandle config = KXCodec_ConfigCreate();
    if (m_width > 0 && m_height > 0) {
        int w = m_width, h = m_height;
        // The longer side is limited to 1280 and the other follows, rounded up to even: 1920x1080
        // becomes 1280x720, and 1920x1082 gives 721, then 722. Smaller sizes are not touched and
        // may stay odd, which the codec choice below handles. A size of zero or less skips all of
        // this and leaves size and codec unset.
        if (qMax(w, h) > 1280) {
            if (w > h) {
                h = h * 1280 / w;
                w = 1280;
                if (h % 2)
                    ++h;
            } else {
                w = w * 1280 / h;
                h = 1280;
                if (w % 2)
                    ++w;
            }
            m_width = w;
            m_height = h;
        }
        KXCodec_ConfigSetVideoSize(config, uint32_t(w), uint32_t(h));
        if (w % 2 || h % 2) {
            KXCodec_ConfigSetVideoCodec(config, 8);  // MJPEG takes odd sizes
            KXCodec_ConfigSetVideoQuality(config, 90);
        } else {
            KXCodec_ConfigSetVideoCodec(config, 28);
            KXCodec_ConfigSetVideoQuality(config, 60);
        }
    }
    bool succeeded = false;
    KXCodecStreamHandle stream = QZVMediaInterface::createDecryptStream(m_inPath, 0);
    if (stream && converter &&
        KXCodec_ConverterOpenStream(converter, stream, output.isEmpty() ? nullptr : output.constData(), "framedump",
                                    config)) {
        KXCodec_StreamRelease(stream);
        // Clearing the handle keeps the cleanup below from releasing the stream twice; after a
        // failed open it is still set and is released there.
        stream = nullptr;
        if (KXCodec_ConverterStart(converter) == 1) {
            int lastProgress = 0;
            for (;;) {
                if (KXCodec_ConverterIsCompleted(converter) == 1) {
                    succeeded = true;
                    break;
                }
                if (m_bStop) {
                    KXCodec_ConverterStop(converter);
                    break;
                }
                if (KXCodec_ConverterIsStopped(converter) == 1)
                    break;  // the engine gave up
                const uint64_t total = KXCodec_ConverterGetTotalTime(converter);
                // The total can be 0, which would divide by zero. Otherwise 3000 of 12000 reports
                // 25, and qMin holds the value at 100 if the current time runs past the total.
                if (total) {
                    const int progress = int(qMin<uint64_t>(100, KXCodec_ConverterGetCurrentTime(converter) * 100 / total));
                    if (progress > lastProgress) {
                        lastProgress = progress;
                        emit emitProgress(progress);
                    }
                }
                // A short pause keeps the poll from taking a whole core.
                msleep(100);
            }
        }
    }
    if (stream)
        KXCodec_StreamRelease(stream);
    KXCodec_ConfigRelease(config);
    if (converter) {
        KXCodec_ConverterClose(converter);
        KXCodec_ConverterRelease(converter);
    }
    if (m_bStop)
        QFile::remove(m_outPath);
    // The result is stored before emitFinish so that a slot can read it; the 100 sent first is
    // also sent after a failure and does not mean success.
    m_bSucceeded = succeeded;
    m_bProgressing = false;
    emit emitProgress(100);
    emit emitFinish();
}

#include "moc_QMediaSilenceDetectionThread.cpp"
