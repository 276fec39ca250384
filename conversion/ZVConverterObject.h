#pragma once

#include "IAVConverter.h"
#include "VEEditConfig.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

class CAVEncodeParam;

// One export job: the encode parameters (owned), where the output goes, the
// source, the edit configuration, and the output path and name once started.
struct ConvertConfig
{
    ConvertConfig();
    ~ConvertConfig();
    ConvertConfig(const ConvertConfig& other);
    ConvertConfig& operator=(const ConvertConfig& other);
    void clear();

    CAVEncodeParam* pEncodeParam = nullptr;
    QString strOutputFolder;   // with or without a trailing separator
    QString strSourcePath;
    QString strSourceSuffix;   // after the last ".", empty when none
    QString strSourceFileName; // as the history shows it
    VEEditConfig editConfig;
    QString strOutputPath;     // set by startToConverter
    QString strOutputName;
};

Q_DECLARE_METATYPE(convertState)

// Runs one export through a converter and relays its worker-thread callbacks
// as signals on this object's thread. The output name is reserved by creating
// the file before the converter writes it; an export that does not finish
// removes that file.
class ZVConverterObject : public QObject
{
    Q_OBJECT
public:
    explicit ZVConverterObject(QObject* parent = nullptr);
    ~ZVConverterObject() override;

    void setConvertParamConfig(ConvertConfig config);
    ConvertConfig getConvertParamConfig() const;

    void startToConverter();
    // Stops the job. Unless its end was already emitted, it ends as cancelled
    // (progress 0, then finish false, through the relay), even when the
    // converter finished in the meantime: its file is removed.
    void onCancelConvert();

    static QString getOutputPath(QString folder, QString fileName, QString& outName);
    static QString getEditOutputPath(QString folder, QString fileName, QString& outName);

    void setConverProgress(unsigned int value, convertState state);
    static void convertPro(unsigned int value, void* user, convertState state);

    // Whether the last job ended because it was cancelled.
    bool wasCancelled() const { return m_lastState.load() == convertState_Cancelled; }
    // The last finished job converted only the readable part of a cut-off source.
    bool wasPartial() const { return m_partial.load(); }
    // Why the last job failed, in the engine's words; empty when it did not fail or the
    // engine gave no reason.
    QString failureReason() const { return m_failureReason; }

signals:
    void seedConvertPro(uint32_t pro, convertState state);
    void emitConvertedStart();
    void emitConvertedFinish(bool ok);
    void emitConvertProgress(uint value);

public slots:
    void UpdataConverPro(uint32_t pro, convertState state);

private:
    // Stops and joins the converter; the file the job reserved goes unless it
    // finished (and `keepFinished`).
    void destroyConverter(bool keepFinished = true);
    void discardReservedOutput();

    ConvertConfig m_config;
    IAVConverter* m_pConverter = nullptr;
    QString m_reservedPath;               // the file this job created and may remove
    QString m_failureReason;
    std::atomic<bool> m_partial {false};
    std::atomic<int> m_lastState {0};     // last state the converter sent
    // The relay runs behind the worker: an end the worker sent may still be
    // queued when the user cancels or a new job starts.
    bool m_endShown = true;               // this job's end was emitted
    bool m_cancelPending = false;         // its queued end is reported as cancelled
    int m_staleEnds = 0;                  // ends of earlier jobs still queued
};
