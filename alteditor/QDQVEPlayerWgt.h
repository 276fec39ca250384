#pragma once
// The framework's preview: the history's player widget with the crop border
// frame over its source picture and the overlay-item editor over its preview,
// opened from a media setting on a thread of its own.

#include "QBasePlayWidget.h"
#include "QPlayerOpenThread.h"
#include "QZVBaseCropBorderFrame.h"

#include <QPointer>
#include <QSize>

class QBaseVEMediaSetting;
class QDQVEPlayerWgt;
class QGestureEditWindow;

class QDQVEPlayerOpenThread : public QPlayerOpenThread
{
    Q_OBJECT
public:
    explicit QDQVEPlayerOpenThread(QObject* parent = nullptr);

    KXCodecPlayerHandle creatOpenPlayer(QString path, uint key, uint a, uint b) override;
    KXCodecPlayerHandle creatInitPlayer() override;
    void initPlayerParam() override;

    void setPlayWgt(QDQVEPlayerWgt* widget) { m_widget = widget; }
    // Waits for a running open first: the open uses the setting on its thread.
    void setMediaInfoSetting(QBaseVEMediaSetting* setting);
    QBaseVEMediaSetting* mediaInfoSetting() const { return m_setting; }
    QSize getVideoSize();
    QSize getAspectRatio();

private:
    QDQVEPlayerWgt* m_widget = nullptr;       // not owned
    QBaseVEMediaSetting* m_setting = nullptr; // not owned
};

class QDQVEPlayerWgt : public QBasePlayWidget
{
    Q_OBJECT
public:
    explicit QDQVEPlayerWgt(QWidget* parent = nullptr);
    ~QDQVEPlayerWgt() override;

    void ResizeVideoWindow() override;
    void resetControlLocation() override;
    bool OpenFinishSet() override;

    virtual void setCropBorderFrameHide(bool hide);
    virtual void setWKGestureEditWindowHide(bool hide);
    virtual void resetBorderFrameLocation();
    virtual void updateGestureOperatingPos();

    // Opens the setting's source at an open size of at most 1024 pixels wide.
    void setOpenMediaSetting(QBaseVEMediaSetting* setting);
    void setCropBorderFrame(QZVBaseCropBorderFrame* frame);
    QZVBaseCropBorderFrame* cropBorderFrame() const { return m_cropFrame; }
    QGestureEditWindow* GestureEditWindow() const { return m_gestureWindow; }
    QSize originalResolutionRatio() const { return m_displayRatio; }

signals:
    void emitOpenFinishSet();

public slots:
    void setOriginalResolutionRatio(QSize ratio);

private:
    QPointer<QZVBaseCropBorderFrame> m_cropFrame;
    QSize m_displayRatio {0, 0};
    QGestureEditWindow* m_gestureWindow = nullptr;
    bool m_hasSection = false;
};
