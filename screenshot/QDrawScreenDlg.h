#pragma once
// Drawing over the screen while recording: a transparent desktop-sized
// surface with its own drawing widget, controller and undo stack, and the
// frameless window that carries it (one taking the mouse, one letting it through).

#include "QBaseDrawWidget.h"

#include <QDialog>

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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QDrawScreenWgt* m_surface = nullptr;
};
