/*
 * Declares the widgets of the drawing tool box and the dialog that hosts it. The colour and width
 * rows each hold a current value and report a change through emitChangeFinished; the box has slots
 * with matching parameters. The box works on a QScreenToolBoxCtr and a QUndoStack that are handed
 * in through setters, and both pointers start null, so they have to be set before a style change
 * can reach an item or be undone. State travels between box and controller as ScreenDrawPro
 * values, which are copied and not shared.
 */
#pragma once
// The drawing tool box: the shape picker with action buttons, and a style
// row (size steps, font size, colour swatches). It never touches items
// itself: choices go to the controller, style changes onto the undo stack.

#include "QBaseDrawWidget.h"
#include "QScreenToolBoxCtr.h"
#include "QZVBaseButton.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPoint>

class QButtonGroup;
class QShortcut;
class QUndoStack;
class QZVComboBox;
class QZVSelectShapeWgt;

// A colour swatch: the outline face, filled with its colour; the two ring
// colours draw a ring when the first equals the swatch colour.
class QSCColorButton : public QZVBaseButton
{
    Q_OBJECT
public:
    explicit QSCColorButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The defaults keep a new swatch without a ring: m_ring is transparent, which is black with
    // alpha 0, and so it does not equal the opaque black in m_color.
    void setBgColor(const QColor& ring, const QColor& inner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::black;
    QColor m_ring = Qt::transparent;
    QColor m_ringInner = Qt::transparent;
};

class QSCLineColorWidget : public QZVWidget
{
    Q_OBJECT
public:
    explicit QSCLineColorWidget(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QButtonGroup* btnGroup() const { return m_group; }
    void cleanSelected();
    void resetControlLocation() override;
    // Static, so the palette can be read without creating a row.
    static QList<QColor> colorList();

signals:
    void emitChangeFinished(QColor color);

public slots:
    void OnRadioChange(int index);

private:
    QList<QColor> m_colors;
    QColor m_color;
    QButtonGroup* m_group = nullptr;
};

// The value held and returned here is a size step, not pixels, despite the name lineWidth.
// QScreenToolBoxCtr::getDrawSize turns it into pixels for a kind: step 1 is 18 for Eraser, 16 for
// ArrowLine and 14 for Marker.
class QSCLineWidthWidget : public QZVWidget
{
    Q_OBJECT
public:
    explicit QSCLineWidthWidget(QWidget* parent = nullptr);

    int lineWidth() const { return m_step; }
    void setLineWidth(int step);
    QButtonGroup* btnGroup() const { return m_group; }
    void cleanSelected();
    void resetControlLocation() override;

signals:
    void emitChangeFinished(int lineWidth);

public slots:
    void OnRadioChange(int index);

private:
    QList<int> m_steps;
    // Differs from the default step of 1 in ScreenDrawPro, so the row matches the controller only
    // once it has been given the controller's step.
    int m_step = 0;
    QButtonGroup* m_group = nullptr;
};

class QScreenToolBox : public QZVWidget
{
    Q_OBJECT
public:
    enum ToolType
    {
        ScreenShotTool = 0,
        RecordingDrawTool = 1,
        ImageEditTool = 2,
    };

    // The tool type is chosen here for the lifetime of the box: m_type has no default value and
    // there is no setter for it.
    explicit QScreenToolBox(ToolType tool, QWidget* parent = nullptr);
    ~QScreenToolBox() override;

    void setScreenShotCtrl(QScreenToolBoxCtr* ctrl);
    // Null until setScreenShotCtrl has supplied a controller.
    QScreenToolBoxCtr* screenShotCtrl() const { return m_ctrl; }
    void setUndoStack(QUndoStack* stack);
    void setCurScreenDrawPro(QGraphicsItem* item, ScreenDrawPro pro);
    void InitToolBox();
    void retranslateUi();
    void resetControlLocation() override;
    ToolType toolType() const { return m_type; }

    // The parts, for hosts and tests.
    QZVSelectShapeWgt* shapePicker() const { return m_picker; }
    QSCLineColorWidget* colorRow() const { return m_colorRow; }
    QSCLineWidthWidget* widthRow() const { return m_widthRow; }
    QZVComboBox* fontCombo() const { return m_fontCombo; }
    QZVWidget* toolPanel() const { return m_toolPanel; }
    QZVWidget* stylePanel() const { return m_stylePanel; }
    QZVBaseButton* undoButton() const { return m_btnUndo; }
    QZVBaseButton* deleteButton() const { return m_btnDelete; }
    QZVBaseButton* clearButton() const { return m_btnClear; }
    QZVBaseButton* saveButton() const { return m_btnSave; }
    QZVBaseButton* copyButton() const { return m_btnCopy; }
    QZVBaseButton* closeButton() const { return m_btnClose; }
    QZVBaseButton* exportButton() const { return m_btnExport; }
    QZVBaseButton* cancelButton() const { return m_btnCancel; }
    QShortcut* undoShortcut() const { return m_undoShortcut; }

signals:
    void emitDrawProChange();
    void emitDrawShapeChanged();
    void emitOnBtnSaveFile();
    void emitOnBtnSaveClip();
    void emitOnBtnClose();
    void emitOnBtnChilkedCut(bool bCut);
    void emitOnBtnExport();
    void emitOnBtnCancel();
    void emitDeleteSelected();

public slots:
    // Takes the same value that the controller sends with emitRefreshProUI. Its three show flags
    // say which style rows apply: for a Text item size is off, while colour and font size are on.
    void InitToolBoxWgt(ScreenDrawPro pro);
    // On a selection the controller announces true before it sends the new state with
    // emitRefreshProUI. On a deselection it announces false and sends no state, so the last style
    // remains.
    void OnHaveSelectItem(bool bHave);
    void OnDrawCountChange(int count);
    void OnShowDrawWgt(bool bShow);
    void setBtnExportEnable(bool bEnable);
    void setBtnCancelEnable(bool bEnable);
    void cleanShapeSelected();
    void OnActDelete();

protected slots:
    void OnLineColorChanged(QColor color);
    void OnLineWidthChanged(int width);
    // The size arrives as text from the combo, whereas ScreenDrawPro and the controller's
    // setFontSize hold it as an int.
    void OnFontSizeChanged(QString strFont);
    void OnShapeChanged(int type);
    // Has the signature of QUndoStack::canUndoChanged, which reports whether a step is left to
    // undo.
    void canUndo(bool bCan);
    void OnUndo();

protected:
    // By Qt's rule, returning true stops the event from reaching the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLayoutVisibility();
    // The caller has to copy the old state with getScreenDrawPro before it calls a controller
    // setter, because the setters overwrite that state in place. Note that QUndoStack::push runs
    // the command's redo() at once.
    void pushStyleChange(const ScreenDrawPro& before, const char* text);

    ToolType m_type;
    QScreenToolBoxCtr* m_ctrl = nullptr;
    QUndoStack* m_undoStack = nullptr;
    QShortcut* m_undoShortcut = nullptr;
    QZVWidget* m_toolPanel = nullptr;
    QZVWidget* m_stylePanel = nullptr;
    QZVSelectShapeWgt* m_picker = nullptr;
    QSCLineColorWidget* m_colorRow = nullptr;
    QSCLineWidthWidget* m_widthRow = nullptr;
    QZVComboBox* m_fontCombo = nullptr;
    QZVBaseButton* m_btnUndo = nullptr;
    QZVBaseButton* m_btnDelete = nullptr;
    QZVBaseButton* m_btnClear = nullptr;
    QZVBaseButton* m_btnSave = nullptr;
    QZVBaseButton* m_btnCopy = nullptr;
    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QZVBaseButton* m_btnExport = nullptr;
    bool m_haveSelect = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// The frameless window that hosts the recording layout of the tool box.
class QScreenToolBoxDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QScreenToolBoxDlg(QWidget* parent = nullptr);
    ~QScreenToolBoxDlg() override;

    QScreenToolBox* drawToolBox() const { return m_toolBox; }
    void InitToolBox();
    // The part of the window the tool box paints (window coordinates).
    QRect shownArea() const;

signals:
    // Escape while the tool box has the keyboard.
    void emitLeaveDrawing();

protected:
    // QDialog's own handler answers Escape with reject(), which hides the dialog, so passing that
    // key on to the base class has a different effect from emitting emitLeaveDrawing.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateShape();

    QScreenToolBox* m_toolBox = nullptr;
    // QImage is not a QObject, so Qt's parent and child ownership does not release it as it does a
    // child widget.
    QImage* m_backdrop = nullptr;
};
