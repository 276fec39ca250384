/*
 * Forwards usage events to the shared analytics manager, each click function sending a fixed event
 * id. Everything runs through one static guarded pointer, set by initGAConfig() and cleared by
 * releaseGAManager(); before the first and after the second, events are dropped silently.
 */
#include "QDQGADelegate.h"

#include "QProjectConfig.h"
#include "QZVGAManager.h"

// Being a QPointer, it turns null by itself when the manager is destroyed elsewhere, so the test
// in sendDQInfo() also covers that case.
QPointer<QZVGAManager> QDQGADelegate::m_manager;

QDQGADelegate::QDQGADelegate(QObject* parent) : QObject(parent) {}

// The manager is shared and the pointer static, so destroying one instance ends reporting for the
// static functions too, until initGAConfig() is called again.
QDQGADelegate::~QDQGADelegate()
{
    releaseGAManager();
}

QString QDQGADelegate::tablePath()
{
    return QZVProjectPath::getResourcePath() + "/projectConfig/DQ_GAConfigure.xml";
}

void QDQGADelegate::initGAConfig(QString clientId, QString eventName, QString reserved, QString legacyId)
{
    // The manager is fetched first, then given its strings, then the event table from the resource
    // folder.
    m_manager = QZVGAManager::GAManager();
    m_manager->initGAConfig(clientId, eventName, reserved, legacyId);
    m_manager->loadGAConfigureFile(tablePath());
}

void QDQGADelegate::releaseGAManager()
{
    QZVGAManager::releaseGAManager();
    m_manager = nullptr;
}

void QDQGADelegate::sendDQInfo(int id, QString value)
{
    // Without a manager the event is lost, not queued, so callers need not check whether analytics
    // is set up.
    if (m_manager)
        m_manager->sendGAInfo(id, value);
}

// These events carry no value: the id alone tells them apart, so each number must stay in step
// with the event table.
void QDQGADelegate::clickVideoConverter() { sendDQInfo(1, QString()); }
void QDQGADelegate::clickVideoCompressor() { sendDQInfo(2, QString()); }
void QDQGADelegate::clickVideoTrim() { sendDQInfo(3, QString()); }
void QDQGADelegate::clickVideoMerge() { sendDQInfo(6, QString()); }
void QDQGADelegate::clickVideoEdit() { sendDQInfo(7, QString()); }
void QDQGADelegate::clickVideoEditResize() { sendDQInfo(8, QString()); }
void QDQGADelegate::clickVideoEditEffect() { sendDQInfo(9, QString()); }
void QDQGADelegate::clickVideoEditSubtitle() { sendDQInfo(10, QString()); }
void QDQGADelegate::clickVideoEditAudio() { sendDQInfo(11, QString()); }
void QDQGADelegate::clickVideoEditSpeed() { sendDQInfo(12, QString()); }
void QDQGADelegate::clickVideoWatermaker() { sendDQInfo(13, QString()); }
void QDQGADelegate::clickVideoWatermakerAdd() { sendDQInfo(14, QString()); }
void QDQGADelegate::clickVideoWatermakerRemove() { sendDQInfo(15, QString()); }
void QDQGADelegate::clickRecorderScreen() { sendDQInfo(16, QString()); }
void QDQGADelegate::clickRecorderAudio() { sendDQInfo(17, QString()); }
void QDQGADelegate::clickRecorderWebcam() { sendDQInfo(18, QString()); }
void QDQGADelegate::clickRecorderGame() { sendDQInfo(19, QString()); }
void QDQGADelegate::clickRecorderWindow() { sendDQInfo(20, QString()); }
void QDQGADelegate::clickAudioConverter() { sendDQInfo(21, QString()); }
void QDQGADelegate::clickAudioMerge() { sendDQInfo(22, QString()); }
void QDQGADelegate::clickAudioTrim() { sendDQInfo(23, QString()); }
void QDQGADelegate::clickImageConverter() { sendDQInfo(26, QString()); }
void QDQGADelegate::clickImageStitcher() { sendDQInfo(27, QString()); }
void QDQGADelegate::clickImageWatermark() { sendDQInfo(28, QString()); }
void QDQGADelegate::clickImageWatermarkAdd() { sendDQInfo(29, QString()); }
void QDQGADelegate::clickImageWatermarkRemove() { sendDQInfo(30, QString()); }
void QDQGADelegate::clickSubtitleEditor() { sendDQInfo(31, QString()); }
void QDQGADelegate::clickVideoRepair() { sendDQInfo(32, QString()); }
void QDQGADelegate::clickMediaPlayer() { sendDQInfo(33, QString()); }

// Both states are reported here.
void QDQGADelegate::clickVideoTrimMerge(bool merge) { sendDQInfo(4, merge ? QStringLiteral("1") : QStringLiteral("0")); }
// One id serves both states and the value tells them apart: merging on sends 24 with "1", off
// sends 24 with "0".
void QDQGADelegate::clickAudioTrimMerge(bool merge) { sendDQInfo(24, merge ? QStringLiteral("1") : QStringLiteral("0")); }

#include "moc_QDQGADelegate.cpp"
