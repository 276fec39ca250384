#pragma once
// A desktop-sized translucent window on which the user drags out a
// rectangle, with a crosshair through the pointer and the magnifier beside
// it. Outside its point-to-rectangle mode it is the plain record-area frame.

#include "QVariableSizeWgt.h"

#include <QPoint>
#include <QRect>

class QZVColorPickerTool;

class QSelectRectDlg : public QVariableSizeWgt
{
    Q_OBJECT
public:
    enum SelectState
    {
        SelectIdle = 0,
        SelectDragging = 1,
        SelectDone = 2,
    };

    explicit QSelectRectDlg(QWidget* parent = nullptr);
    ~QSelectRectDlg() override;

    void showPointGetRectMode(bool on);
    bool isPointGetRectMode() const { return m_pointMode; }
    void initFullScreenWidget();
    static QRect getRect(const QPoint& a, const QPoint& b);
    // The magnifier's text for a rectangle: "(WxH)", empty without one.
    static QString magnifierText(const QRect* rect);

    QRect selectRect() const { return m_selectRect; }
    SelectState selectState() const { return m_state; }
    QZVColorPickerTool* magnifier() const { return m_magnifier; }

signals:
    void emitSelectAreaRect(QRect rect);
    void emitSelectingAreaRect(QRect rect);
    void emitCursorPos(QPoint pt);

public slots:
    void OnSelectRectFinish();
    void OnRefreshMagnifier(QPoint pt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void init();
    void drawSelectRect(QPainter& painter);
    void setSelection(const QRect& rect);

    QRect m_selectRect;
    bool m_pointMode = false;
    SelectState m_state = SelectIdle;
    QPoint m_ptStart;
    QPoint m_ptCurrent;
    QZVColorPickerTool* m_magnifier = nullptr;
    QRect m_textRect;
};
