#pragma once

#include "GestureItem.h"
#include "QZVGOGestureData.h"

#include <QList>
#include <QWidget>

class QBaseGestureSubject;
class QZVGOGestureWidget;
class QZVGOGestureManager;

// Frameless transparent window laid over a preview. It places its gesture
// widget over the part of the preview that shows the video, converts the
// subject's items into editor items and back, and relays between the gesture
// manager and the subject. The subject is not owned.
class QGestureEditWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QGestureEditWindow(QWidget* parent = nullptr);
    ~QGestureEditWindow() override;

    // Call once per window: each call connects the subject again.
    void setGestureSubject(QBaseGestureSubject* subject);
    QBaseGestureSubject* gestureSubject() const { return m_pGestureSubject; }
    // Places the widget: the largest centred rectangle of the video's ratio.
    void setVideoElementSize(int width, int height);
    QZVGOGestureManager* getGestureManager() const { return m_pGestureManager; }
    QZVGOGestureWidget* getGestureWidget() const { return m_pGestureWidget; }

    static QZVGOGestureData gestureDataFromItem(const GestureItem& item);
    static GestureItem itemFromGestureSetting(const QZVGOGestureSetting& setting);
    static GestureItem defaultItem();

signals:
    void emitUndo();
    void emitRedo();

public slots:
    void resolutionChange();
    void itemSelectChanged(QList<GestureItem> list);
    void uptateItemGeometry(GestureItem item);
    void uptateItemRotate(GestureItem item);
    void prohibitOperation(bool bProhibit);
    void mousePressGetGestureDatas();
    void mousePressGetAllGestureDatas();
    void gestureGestureDataChange(QZVGOGestureSetting setting);
    void updateGestureData(QZVGOGestureSetting setting);
    void gestureOperateStart();
    void gestureOperateEnd();
    void deleteSeleteGestureData();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    static QList<QZVGOGestureData> gestureDatasFromItems(const QList<GestureItem>& items);

    QBaseGestureSubject* m_pGestureSubject = nullptr;
    QZVGOGestureWidget* m_pGestureWidget = nullptr;
    QZVGOGestureManager* m_pGestureManager = nullptr;
};
