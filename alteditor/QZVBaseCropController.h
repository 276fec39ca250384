#pragma once
// Turns hover and drag over the crop border frame into a new crop rectangle,
// and keeps that rectangle and the fractional crop record in step.

#include "QVEMediaSettingSubject.h"

#include <QObject>
#include <QPointer>

class QMouseEvent;
class QDQVEPlayerWgt;
class QZVBaseCropBorderFrame;

class QZVBaseCropController : public QObject, public QVECropControl
{
    Q_OBJECT
public:
    enum CursorAndState {
        None = 0,
        LeftEdge = 1,
        TopLeft = 2,
        TopEdge = 3,
        TopRight = 4,
        RightEdge = 5,
        BottomRight = 6,
        BottomEdge = 7,
        BottomLeft = 8,
        Inside = 9,
    };

    explicit QZVBaseCropController(QObject* parent = nullptr);

    void setCropBorderFrame(QZVBaseCropBorderFrame* frame);
    QZVBaseCropBorderFrame* cropBorderFrame() const { return m_frame; }
    // Takes the widget's border frame; null and the widget already held are ignored.
    void setPlayerWgt(QDQVEPlayerWgt* widget);
    QDQVEPlayerWgt* playerWgt() const;
    CursorAndState cursorState() const { return m_state; }

    void updatedCropInfoUi() override;
    virtual void setCursorAndState(QMouseEvent* e);
    virtual void setCursorType(CursorAndState state);
    virtual void setFrameGeomtry(QMouseEvent* e);
    virtual void updataCropSetting();

public slots:
    void onVideoFrameChange();
    void updateBorderFrame();

private slots:
    void mouseMoveEvent(QMouseEvent* e);
    void mousePressEvent(QMouseEvent* e);
    void mouseReleaseEvent(QMouseEvent* e);

private:
    // Neither is owned: the widget owns the frame and may go first.
    QPointer<QZVBaseCropBorderFrame> m_frame;
    QPointer<QDQVEPlayerWgt> m_playerWgt;
    CursorAndState m_state = None;
    int m_xOffset = 0;
    int m_yOffset = 0;
    bool m_pressed = false;
};
