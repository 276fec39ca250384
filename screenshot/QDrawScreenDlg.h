#pragma once
// Drawing over the screen while recording: a transparent desktop-sized
// surface with its own drawing widget, controller and undo stack, and the
// frameless window that carries it (one taking the mouse, one letting it through).

#include "QBaseDrawWidget.h"

#include "ZvBackdrop.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>

class QScreenToolBox;
class QScreenToolBoxCtr;
class QUndoStack;
class QZVScreenDrawWidget;

class QDrawScreenWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QDrawScreenWgt(QWidget* parent = nullptr);
    ~QDrawScreenWgt() override;

    void Init();
    QZVScreenDrawWidget* drawWidget() const { return m_drawWidget; }
    QScreenToolBoxCtr* toolBoxCtr() const { return m_ctrl; }
    QUndoStack* undoStack() const { return m_undoStack; }
    void setToolBox(QScreenToolBox* toolBox);
    void InitDrawDlg();
    void setDrawRect(const QRect& rect);
    void cleanAllSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QZVScreenDrawWidget* m_drawWidget = nullptr;
    QScreenToolBoxCtr* m_ctrl = nullptr;
    QUndoStack* m_undoStack = nullptr;
};

class QDrawScreenDlg : public QDialog
{
    Q_OBJECT
public:
    // passThrough: every click reaches the windows below and the window stays on top.
    explicit QDrawScreenDlg(bool passThrough, QWidget* parent = nullptr);

    void setDrawScreenWgt(QDrawScreenWgt* surface);
    QDrawScreenWgt* drawScreenWgt() const { return m_surface; }
    // Windows kept above this one while it shows (the tool box, the
    // recording toolbar): transient for it and in the window manager's
    // "above" layer, raised again whenever this one comes up.
    void setKeepAbove(const QList<QWidget*>& windows);
    void restack();
    // Windows the picture taken when drawing starts leaves out, as the
    // recording does (without a compositor that picture is what is recorded
    // under the strokes).
    void setLeftOutOfPicture(const QList<quintptr>& windows) { m_leftOut = windows; }

signals:
    // Escape: drawing ends as with the tool box's own way out.
    void emitLeaveDrawing();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void queueShape();

private:
    QRect drawRect() const;
    void updateShape();
    void releaseCompanions();

    QDrawScreenWgt* m_surface = nullptr;
    bool m_passThrough = false;
    // Drawing under a tiling manager: the window bypasses it.
    bool m_unmanaged = false;
    QTimer m_restackTimer;
    QList<QPointer<QWidget>> m_above;
    QList<quintptr> m_leftOut;
    struct Saved
    {
        QPointer<QWidget> window;
        quintptr transientFor = 0;
        bool keptAbove = false;
    };
    QList<Saved> m_saved;
    // The screen under the drawing area while drawing, when nothing can show through.
    ZvBackdrop m_backdrop;
    // The shapes last given to the X server, in the window's own
    // coordinates: what shows (all of it when m_shownWhole) and what takes
    // the pointer while drawing.
    QRegion m_shown;
    QRegion m_input;
    bool m_shownWhole = false;
    bool m_shapeKnown = false;
    bool m_shapeQueued = false;
};
