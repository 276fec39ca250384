#pragma once

#include <QList>
#include <QString>
#include <QThread>

#include <atomic>

// Finds the sections of a file that carry sound: decodes its audio, ignores
// sounds shorter than the minimum sound length and bridges silences shorter
// than the minimum silence length. Times in microseconds.
class QMediaSilenceDetectionThread : public QThread
{
    Q_OBJECT
public:
    explicit QMediaSilenceDetectionThread(QObject* parent = nullptr) : QThread(parent) {}
    ~QMediaSilenceDetectionThread() override;

    // Start and end of each section, one after another.
    void getValidSection(QList<qlonglong>& sections);
    bool getIsProgressing() const { return m_bProgressing; }

signals:
    void emitProgress(int nProgress);
    void emitFinish();

public slots:
    bool startDetect(QString filePath, qlonglong silenceLen, qlonglong validLen);
    void stopDetect();

protected:
    void run() override;

private:
    void detect();

    std::atomic<bool> m_bStop {false};
    std::atomic<bool> m_bProgressing {false};
    QString m_path;
    qlonglong m_minSilence = 0;
    qlonglong m_minSound = 0;
    QList<qlonglong> m_sections;
};

// Converts a video into the engine's frame dump at a bounded size, the
// material reverse playback is made from.
class QZVMediaInvertedConverter : public QThread
{
    Q_OBJECT
public:
    explicit QZVMediaInvertedConverter(QObject* parent = nullptr) : QThread(parent) {}
    ~QZVMediaInvertedConverter() override;

    bool getIsProgressing() const { return m_bProgressing; }
    bool getIsSuccessed() const { return m_bSucceeded; }
    int videoWidth() const { return m_width; }
    int videoHeight() const { return m_height; }

    static QString getTempFileName(QString path);
    static QString getTempFileFullPath(QString path);

signals:
    void emitProgress(int nProgress);
    void emitFinish();

public slots:
    bool startInvertConverter(QString inPath, QString outPut, int videoW, int videoH);
    void stopInvertConverter();

protected:
    void run() override;

private:
    std::atomic<bool> m_bProgressing {false};
    std::atomic<bool> m_bStop {false};
    std::atomic<bool> m_bSucceeded {false};
    QString m_inPath;
    QString m_outPath;
    int m_width = 0;
    int m_height = 0;
};
