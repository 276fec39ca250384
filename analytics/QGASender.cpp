/*
 * Turns user interface actions into numbered analytics events. One shared object is created on
 * first use, and its slots all end in send(), which hands the id and an optional text value to
 * QZVGAManager. Nothing is queued or stored here, so the slots do not depend on one another or on
 * any order of calls. ReleaseGASender destroys the object, and the next GASenderObject call would
 * build a new one.
 */
#include "QGASender.h"

#include "QZVGAManager.h"

namespace {
// Created and released without a lock, so both belong on one thread. The object also lives in the
// thread that first asks for it, which is where queued slot calls run.
QGASender* s_sender = nullptr;
}

QGASender::QGASender() : QObject(nullptr) {}
QGASender::~QGASender() = default;

QGASender* QGASender::GASenderObject()
{
    if (!s_sender)
        s_sender = new QGASender;
    return s_sender;
}

void QGASender::ReleaseGASender()
{
    // Deleting null does nothing, so a release without prior use is fine. Qt drops the object's
    // signal connections on deletion, but a pointer a caller has kept becomes invalid.
    delete s_sender;
    s_sender = nullptr;
}

// The single way out for events. Slots without extra data leave value at its default, a null
// string.
void QGASender::send(int id, const QString& value)
{
    QZVGAManager::GAManager()->sendGAInfo(id, value);
}

void QGASender::OnScreenRecord() { send(1); }
void QGASender::OnSoundRecord() { send(2); }
void QGASender::OnCameraRecord() { send(3); }
void QGASender::OnWindowRecord() { send(4); }
void QGASender::OnGameRecord() { send(5); }
void QGASender::OnRecordAreaFullScreen() { send(15); }
void QGASender::OnRecordAreaSelect() { send(16); }
void QGASender::OnScreenModeCameraAlign() { send(17); }
void QGASender::OnScreenModeCameraSetting() { send(18); }
void QGASender::OnCameraModeCameraSetting() { send(19); }
void QGASender::OnCameraModeBtnRecord() { send(20); }
void QGASender::OnCameraModeMax() { send(21); }
void QGASender::OnCameraModeMin() { send(22); }
void QGASender::OnCameraModeMaxBtnRecord() { send(23); }
void QGASender::OnGameTipsDontShow() { send(24); }
void QGASender::OnWatermarkClick() { send(1); }
void QGASender::OnAutostopClick() { send(2); }
void QGASender::OnHistoryClick() { send(3); }
void QGASender::OnPreferencesClick() { send(4); }
void QGASender::OnRecordingPauseClick() { send(6); }
void QGASender::OnRecordingCutClick() { send(7); }
void QGASender::OnRecordingSnapshotClick() { send(8); }
void QGASender::OnRecordingAutostopClick() { send(9); }
void QGASender::OnRecordingMinimizeClick() { send(10); }
void QGASender::OnWatermarkTextClick() { send(11); }
void QGASender::OnWatermarkImageClick() { send(12); }
void QGASender::OnAutostopConditionRecordlengthClick() { send(13); }
void QGASender::OnAutostopConditionStoptimeClick() { send(14); }
void QGASender::OnHistoryTrimClick() { send(15); }
void QGASender::OnHistorySnapshotClick() { send(16); }
void QGASender::OnPreferencesVideoHighqualityClick() { send(29); }
void QGASender::OnPreferencesVideoSmallsizeClick() { send(30); }
void QGASender::OnPreferencesVideoCustomizedClick() { send(31); }
void QGASender::OnPreferencesVideoCustomizedSetClick() { send(32); }
void QGASender::OnTaskscheduler() { send(36); }
void QGASender::OnScreenShot() { send(37); }
void QGASender::OnScreenShotCopy() { send(38); }
void QGASender::OnScreenShotSave() { send(39); }
void QGASender::OnScreenShotClose() { send(40); }
void QGASender::OnRecordingDraw() { send(41); }
void QGASender::OnRecordingDrawPen() { send(42); }
void QGASender::OnRecordingDrawHighlight() { send(43); }
void QGASender::OnRecordingDrawNumber() { send(44); }
void QGASender::OnRecordingDrawText() { send(45); }
void QGASender::OnHistoryImageEdit() { send(46); }
void QGASender::OnHistoryImageCrop() { send(47); }
void QGASender::OnPreferenWebcamProperty() { send(48); }
void QGASender::OnPreferenMouseAddSound() { send(52); }
// The text is passed on unchanged as the event's value.
void QGASender::OnGameInfo(QString strInfo) { send(25, strInfo); }
// The index becomes the value, not part of the id: index 2 sends id 5 with "2".
void QGASender::OnScreenrecordingDisplayClick(int idx) { send(5, QString::number(idx)); }

// Only ticking a box is reported, never unticking it.
void QGASender::OnPreferencesGenralCountdownClick(bool checked)
{
    // A tick sends id 17 with the constant value "1"; an untick returns without reaching send().
    // The slots below with a bool argument work the same way, each with its own id.
    if (checked)
        send(17, QStringLiteral("1"));
}
void QGASender::OnPreferencesGenralBoundaryClick(bool checked)
{
    if (checked)
        send(19, QStringLiteral("1"));
}
void QGASender::OnPreferencesGenralHidewebcamClick(bool checked)
{
    if (checked)
        send(21, QStringLiteral("1"));
}
void QGASender::OnPreferencesGenralHidetoolbarClick(bool checked)
{
    if (checked)
        send(23, QStringLiteral("1"));
}
void QGASender::OnPreferencesGenralExcludetoolbarClick(bool checked)
{
    if (checked)
        send(25, QStringLiteral("1"));
}
void QGASender::OnPreferencesGenralOpenhistoryClick(bool checked)
{
    if (checked)
        send(27, QStringLiteral("1"));
}
void QGASender::OnPreferenWebcamKeyColor(bool bCheck)
{
    if (bCheck)
        send(49, QStringLiteral("1"));
}
void QGASender::OnPreferenMouseLeftSound(bool bCheck)
{
    if (bCheck)
        send(50, QStringLiteral("1"));
}
void QGASender::OnPreferenMouseRightSound(bool bCheck)
{
    if (bCheck)
        send(51, QStringLiteral("1"));
}

#include "moc_QGASender.cpp"
