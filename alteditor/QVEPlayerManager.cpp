/*
 * Carries a media setting through the opening of the preview and hands it to the edit controls
 * once the player is ready. The setting goes to the widget first; when the widget reports that
 * opening has finished, openPlayerChanged fetches the play object and gives the setting to the
 * shared subject. Edits come back as a player update and are pushed into that same play object.
 * The play object is dropped whenever a new opening begins, so code between the two moments has to
 * cope with null.
 */
#include "QVEPlayerManager.h"

#include "QBaseVEMediaSetting.h"
#include "QDQVEPlayerWgt.h"
#include "QGestureEditWindow.h"
#include "QZVBaseCropController.h"
#include "QZVVEBaseWKGestureSubject.h"

#include "kxcodec.h"

// The observer base gets null because the subject does not exist yet; attaching comes after it is
// created in the body.
QVEPlayerManager::QVEPlayerManager(QObject* parent) : QObject(parent), QVEMediaSettingObserver(nullptr)
{
    m_subject = new QVEMediaSettingSubject;
    m_subject->attach(this);
    m_cropController = new QZVBaseCropController(this);
    m_subject->attach(m_cropController);
    m_gestureSubject = new QZVVEBaseWKGestureSubject(this);
    m_subject->attach(m_gestureSubject);
}

QVEPlayerManager::~QVEPlayerManager()
{
    // The widget may outlive us: its item editor must not keep our item subject.
    if (m_widget && m_widget->GestureEditWindow())
        m_widget->GestureEditWindow()->setGestureSubject(nullptr);
    // The default controller is also a QObject child, but Qt takes a deleted child off its
    // parent's list, so it is not deleted twice.
    delete m_cropController;
    m_cropController = nullptr;
    delete m_subject;
    m_subject = nullptr;
}

void QVEPlayerManager::setMediaSettingInfo(QBaseVEMediaSetting* setting)
{
    // The same setting again does not reopen the player; openPlayerObject is the way to force
    // that.
    if (setting == m_setting)
        return;
    if (m_setting) {
        m_setting->resetCompSetting();
        m_setting->resetAudioBgPlayObject();
    }
    m_setting = setting;
    // Belongs to the previous opening. Until openPlayerChanged sets it again, the size queries
    // answer 0 x 0.
    m_player = nullptr;
    if (!setting)
        return;
    setting->resetCompSetting();
    setting->resetAudioBgPlayObject();
    if (m_widget)
        m_widget->setOpenMediaSetting(setting);
}

void QVEPlayerManager::openPlayerObject()
{
    m_player = nullptr;
    if (m_setting && m_widget)
        m_widget->setOpenMediaSetting(m_setting);
}

void QVEPlayerManager::setPlayerWgtProxy(QDQVEPlayerWgt* widget)
{
    // Without this a replaced widget could still trigger openPlayerChanged.
    if (m_widget)
        disconnect(m_widget.data(), &QDQVEPlayerWgt::emitOpenFinishSet, this, &QVEPlayerManager::openPlayerChanged);
    m_widget = widget;
    if (widget) {
        connect(widget, &QDQVEPlayerWgt::emitOpenFinishSet, this, &QVEPlayerManager::openPlayerChanged);
        if (QGestureEditWindow* window = widget->GestureEditWindow())
            window->setGestureSubject(m_gestureSubject);
    }
    if (m_cropController && widget)
        m_cropController->setPlayerWgt(widget);
}

void QVEPlayerManager::connectPlayerCropCtrol()
{
    if (m_cropController && m_widget)
        m_cropController->setPlayerWgt(m_widget);
}

void QVEPlayerManager::setCropController(QZVBaseCropController* controller)
{
    // The controller already held must be turned away here, or it would be deleted below and then
    // attached again.
    if (!controller || controller == m_cropController)
        return;
    if (m_cropController) {
        m_subject->detach(m_cropController);
        delete m_cropController;
    }
    m_cropController = controller;
    m_subject->attach(controller);
    if (m_widget)
        controller->setPlayerWgt(m_widget);
}

void QVEPlayerManager::openPlayerChanged()
{
    m_player = nullptr;
    if (m_widget)
        m_player = m_widget->getPlayObject();
    if (m_gestureSubject && m_widget) {
        // Handed over before the setting, so an observer that setMediaSetting wakes already finds
        // the new preview size.
        const QSize preview = m_widget->previewVideoSize(nullptr);
        m_gestureSubject->setPlayPreviewWH(preview.width(), preview.height());
    }
    m_subject->setMediaSetting(m_setting);
}

void QVEPlayerManager::refreshMediaSetting()
{
    if (m_setting)
        m_setting->refreshMediaSetting(m_player);
}

void QVEPlayerManager::updatedPlayerSettingUi()
{
    refreshMediaSetting();
}

QSize QVEPlayerManager::getVideoSize()
{
    if (!m_player || KXCodec_PlayerHasVideo(m_player) == 0)
        return QSize(0, 0);
    return QSize(KXCodec_PlayerGetVideoWidth(m_player), KXCodec_PlayerGetVideoHeight(m_player));
}

QSize QVEPlayerManager::getAspectRatio()
{
    if (!m_player || KXCodec_PlayerHasVideo(m_player) == 0)
        return QSize(0, 0);
    return QSize(KXCodec_PlayerGetVideoAspectRatioX(m_player), KXCodec_PlayerGetVideoAspectRatioY(m_player));
}

#include "moc_QVEPlayerManager.cpp"
