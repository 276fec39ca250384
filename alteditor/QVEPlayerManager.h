#pragma once
// Joins a media setting to the preview player widget: owns the setting subject
// that the edit controls share, the crop controller and the watermark item
// subject, and pushes the edits into the player whenever a control asks.

#include "QVEMediaSettingSubject.h"

#include <QObject>
#include <QPointer>
#include <QSize>

class QBaseVEMediaSetting;
class QDQVEPlayerWgt;
class QZVBaseCropController;
class QZVVEBaseWKGestureSubject;

class QVEPlayerManager : public QObject, public QVEMediaSettingObserver
{
    Q_OBJECT
public:
    explicit QVEPlayerManager(QObject* parent = nullptr);
    // Deletes the crop controller before the subject: the subject's end
    // notifies nobody, the controller's lets go of the subject.
    ~QVEPlayerManager() override;

    virtual void setMediaSettingInfo(QBaseVEMediaSetting* setting);
    virtual void setPlayerWgtProxy(QDQVEPlayerWgt* widget);
    // Takes ownership of the new controller; null is ignored.
    virtual void setCropController(QZVBaseCropController* controller);
    virtual QZVBaseCropController* getCropController() { return m_cropController; }
    void updatedCropInfoUi() override {}
    void updatedPlayerSettingUi() override;

    void openPlayerObject();
    void connectPlayerCropCtrol();
    QVEMediaSettingSubject* settingObserverSubject() { return m_subject; }
    QSize getVideoSize();
    QSize getAspectRatio();

public slots:
    void openPlayerChanged();
    void refreshMediaSetting();

private:
    QBaseVEMediaSetting* m_setting = nullptr;    // not owned
    QVEMediaSettingSubject* m_subject = nullptr; // owned
    QPointer<QDQVEPlayerWgt> m_widget;           // not owned
    void* m_player = nullptr;                    // the widget's
    QZVBaseCropController* m_cropController = nullptr; // owned
    QZVVEBaseWKGestureSubject* m_gestureSubject = nullptr; // a child
};
