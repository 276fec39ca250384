/*
 * Builds the drawing tool box in three layouts (screenshot, recording, image editing) and the
 * frameless window that carries the recording one. A shape, colour, width or font size chosen here
 * goes to the controller set by setScreenShotCtrl; style changes also become commands on the undo
 * stack when an item is current. The controller reports back the current style, the selection and
 * the item count, which set the rows and enable the buttons. The controller and the stack must be
 * handed in before the controls have any effect on a drawing.
 */
#include "QScreenToolBox.h"

#include "QZVComboBox.h"
#include "QZVSCStyleChangeCommand.h"
#include "QZVScreenDrawWidget.h"
#include "QZVSelectShapeWgt.h"

#include "QGASender.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "ZvCompositor.h"
#include "ZvWindowHints.h"
#include "ZvWindowShape.h"

#include <QButtonGroup>
#include <QKeySequence>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QUndoStack>

namespace {
const int kToolBoxSwatchSize = 19;

QString toolBoxImage(const char* name)
{
    return QZVProjectPath::getResourcePath() + "/image/ScreenShot/" + name;
}

// The last pixel inside the widget, as QRect::right() counts: x = 10 and width 20 give 29. A
// neighbour placed at this plus 22 therefore has 21 px of free space before it.
int rightOf(const QWidget* w) { return w->x() + w->width() - 1; }

// For the y of a child inside the panel, in the panel's coordinates.
int centredY(const QWidget* panel, const QWidget* w) { return panel->height() / 2 - w->height() / 2; }

void setRowWindow(QZVWidget* row)
{
    row->setBackgrounColor(Qt::transparent);
    row->setFocusPolicy(Qt::ClickFocus);
    row->setWindowFlags(row->windowFlags() | Qt::NoDropShadowWindowHint);
}
} // namespace

// ---------------------------------------------------------------- swatch

QSCColorButton::QSCColorButton(QWidget* parent)
    : QZVBaseButton(parent)
{
    setFixedSize(kToolBoxSwatchSize, kToolBoxSwatchSize);
    setCheckable(true);
    setButtonImage(toolBoxImage("btn_outline.png"), true);
}

void QSCColorButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

// Has an effect just on a swatch whose own colour equals ring: paintEvent then sets a thin line of
// the inner colour around it, so the colour stands out from its outline.
void QSCColorButton::setBgColor(const QColor& ring, const QColor& inner)
{
    m_ring = ring;
    m_ringInner = inner;
    update();
}

void QSCColorButton::paintEvent(QPaintEvent* event)
{
    // The base paints the outline image first; the colour then fills the area inside a 2 px
    // margin, leaving the outline visible.
    QZVBaseButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRect clip(2, 2, width() - 4, height() - 4);
    painter.setClipRect(clip);
    const int state = const_cast<QSCColorButton*>(this)->getBtnState();
    // States of the kit: 0 normal, 1 hover.
    if ((state == 0 || state == 1) && m_ring == m_color) {
        // The inner colour fills the clip and the swatch colour covers it again one pixel further
        // in, which leaves a 1 px line between outline and colour.
        painter.fillRect(clip, m_ringInner);
        painter.fillRect(QRect(3, 3, width() - 6, height() - 6), m_color);
    } else {
        painter.fillRect(clip, m_color);
    }
}

// ---------------------------------------------------------------- colour row

QList<QColor> QSCLineColorWidget::colorList()
{
    // The position in this list is also the button id in the group, and the first entry is the
    // colour checked at the start.
    return {QColor(255, 0, 0),   QColor(255, 133, 0), QColor(254, 254, 4),   QColor(0, 254, 0),
            QColor(255, 0, 255), QColor(42, 88, 255), QColor(255, 255, 255), QColor(0, 0, 0)};
}

QSCLineColorWidget::QSCLineColorWidget(QWidget* parent)
    : QZVWidget(parent)
    , m_colors(colorList())
    , m_color(m_colors.first())
{
    setRowWindow(this);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(false);
    for (int i = 0; i < m_colors.size(); ++i) {
        auto* swatch = new QSCColorButton(this);
        swatch->setColor(m_colors.at(i));
        m_group->addButton(swatch, i);
    }
    m_group->button(0)->setChecked(true);
    m_group->setExclusive(true);
    connect(m_group, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &QSCLineColorWidget::OnRadioChange);
}

// A click on the current colour ends here, so it puts no empty step on the undo stack. The signal
// leads to QScreenToolBox::OnLineColorChanged.
void QSCLineColorWidget::OnRadioChange(int index)
{
    if (index < 0 || index >= m_colors.size() || m_colors.at(index) == m_color)
        return;
    m_color = m_colors.at(index);
    emit emitChangeFinished(m_color);
}

// Shows a colour without reporting it: buttonClicked comes from clicks, not from setChecked, so no
// change signal follows. A colour outside the list leaves every swatch unchecked.
void QSCLineColorWidget::setColor(const QColor& color)
{
    m_color = color;
    m_group->setExclusive(false);
    for (QAbstractButton* btn : m_group->buttons())
        btn->setChecked(static_cast<QSCColorButton*>(btn)->color() == color);
    m_group->setExclusive(true);
}

void QSCLineColorWidget::cleanSelected()
{
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the row is cleared.
    m_group->setExclusive(false);
    for (QAbstractButton* btn : m_group->buttons())
        btn->setChecked(false);
    m_group->setExclusive(true);
}

void QSCLineColorWidget::resetControlLocation()
{
    if (!m_group)
        return;
    const int n = m_colors.size();
    // Spreads the swatches over the row, counting 18 px for each: a width of 240 with 8 colours
    // gives (240 - 144) / 7 = 13, so they start at 0, 31, 62 and so on up to 217. The division
    // needs at least two colours.
    const int gap = (width() - 18 * n) / (n - 1);
    for (int i = 0; i < n; ++i)
        if (QAbstractButton* btn = m_group->button(i))
            btn->move(i * (18 + gap), height() / 2 - 9);
}

// ---------------------------------------------------------------- width row

QSCLineWidthWidget::QSCLineWidthWidget(QWidget* parent)
    : QZVWidget(parent)
    , m_steps({0, 1, 2, 3})
{
    setRowWindow(this);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(false);
    // A step serves as the group id and as the value sent out, while the image names count from 1:
    // step 0 shows btn_size_1.png.
    for (int step : m_steps) {
        auto* btn = new QZVBaseButton(this);
        btn->setCheckable(true);
        btn->setButtonImage(toolBoxImage("btn_size_%1.png").arg(step + 1), true);
        m_group->addButton(btn, step);
    }
    m_group->button(0)->setChecked(true);
    m_step = 0;
    m_group->setExclusive(true);
    connect(m_group, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &QSCLineWidthWidget::OnRadioChange);
}

void QSCLineWidthWidget::OnRadioChange(int index)
{
    if (index < 0 || index >= m_steps.size() || m_steps.at(index) == m_step)
        return;
    m_step = m_steps.at(index);
    emit emitChangeFinished(m_step);
}

// Silent like the colour row's setter; a step without a button leaves the row with nothing
// checked.
void QSCLineWidthWidget::setLineWidth(int step)
{
    m_step = step;
    m_group->setExclusive(false);
    for (QAbstractButton* btn : m_group->buttons())
        btn->setChecked(m_group->id(btn) == step);
    m_group->setExclusive(true);
}

void QSCLineWidthWidget::cleanSelected()
{
    m_group->setExclusive(false);
    for (QAbstractButton* btn : m_group->buttons())
        btn->setChecked(false);
    m_group->setExclusive(true);
}

// Packs the buttons from the left with 20 px between them, using each button's own width, as the
// images may differ in size.
void QSCLineWidthWidget::resetControlLocation()
{
    if (!m_group)
        return;
    int x = 0;
    for (QAbstractButton* btn : m_group->buttons()) {
        btn->move(x, height() / 2 - btn->height() / 2);
        x += btn->width() + 20;
    }
}

// ---------------------------------------------------------------- tool box

QScreenToolBox::QScreenToolBox(ToolType tool, QWidget* parent)
    : QZVWidget(parent)
    , m_type(tool)
{
    setWindowFlags(windowFlags() | Qt::NoDropShadowWindowHint);
    setBackgrounColor(tool == ImageEditTool ? QColor(34, 34, 34) : QColor(24, 24, 24, 225));

    m_undoShortcut = new QShortcut(QKeySequence(QKeySequence::fromString("Ctrl+Z", QKeySequence::NativeText)), this);
    m_undoShortcut->setContext(Qt::WindowShortcut);
    m_toolPanel = new QZVWidget(this);
    m_toolPanel->setBackgrounColor(Qt::transparent);
    m_stylePanel = new QZVWidget(this);
    m_stylePanel->setBackgrounColor(Qt::transparent);
    m_colorRow = new QSCLineColorWidget(m_stylePanel);
    m_widthRow = new QSCLineWidthWidget(m_stylePanel);
    m_fontCombo = new QZVComboBox(m_stylePanel);
    m_picker = new QZVSelectShapeWgt(m_toolPanel);
    auto imageButton = [this](const char* file) {
        auto* btn = new QZVBaseButton(m_toolPanel);
        btn->setButtonImage(toolBoxImage(file), true);
        return btn;
    };
    m_btnUndo = imageButton("btn_undo.png");
    m_btnDelete = imageButton("btn_delete.png");
    m_btnClear = imageButton("btn_clear.png");
    m_btnSave = imageButton("btn_save.png");
    m_btnCopy = imageButton("btn_copy.png");
    m_btnClose = imageButton("btn_close.png");
    m_btnCancel = new QZVBaseButton(this);
    m_btnExport = new QZVBaseButton(this);

    QInitCtrlStyle::InitZVButton(m_btnCancel, 75, 25);
    QInitCtrlStyle::InitOKBtn(m_btnExport, 75, 25);
    QInitCtrlStyle::InitZVCombox1(m_fontCombo, 70, 22);
    // Filled before currentIndexChanged is connected below, so selecting the first entry here does
    // not count as a change by the user.
    m_fontCombo->addItems({"14", "16", "20", "24", "32", "48", "72"});
    m_fontCombo->hide();

    retranslateUi();
    QGASender* ga = QGASender::GASenderObject();
    connect(m_btnSave, &QAbstractButton::clicked, ga, &QGASender::OnScreenShotSave);
    connect(m_btnCopy, &QAbstractButton::clicked, ga, &QGASender::OnScreenShotCopy);
    connect(m_btnClose, &QAbstractButton::clicked, ga, &QGASender::OnScreenShotClose);
    connect(m_btnSave, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnSaveFile);
    connect(m_btnCopy, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnSaveClip);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnClose);
    connect(m_btnExport, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnExport);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnCancel);
    connect(m_picker, &QZVSelectShapeWgt::emitBtnSelectClip, this, &QScreenToolBox::emitOnBtnChilkedCut);
    connect(m_fontCombo, QOverload<const QString&>::of(&QComboBox::currentIndexChanged), this,
            &QScreenToolBox::OnFontSizeChanged);
    connect(m_colorRow, &QSCLineColorWidget::emitChangeFinished, this, &QScreenToolBox::OnLineColorChanged);
    connect(m_widthRow, &QSCLineWidthWidget::emitChangeFinished, this, &QScreenToolBox::OnLineWidthChanged);
    connect(m_picker, &QZVSelectShapeWgt::emitSelectShapeChange, this, &QScreenToolBox::OnShapeChanged);
    connect(m_picker, &QZVSelectShapeWgt::emitCreateItemEnable, this, &QScreenToolBox::OnShowDrawWgt);
    connect(m_undoShortcut, &QShortcut::activated, this, &QScreenToolBox::OnUndo);

    // These stay off until something reports work for them: the controller for delete and clear,
    // the undo stack for undo, and the owner, through setBtnExportEnable, for export.
    m_btnDelete->setEnabled(false);
    m_btnClear->setEnabled(false);
    m_btnUndo->setEnabled(false);
    m_btnExport->setEnabled(false);
    applyLayoutVisibility();
    if (m_type == RecordingDrawTool)
        m_undoShortcut->setEnabled(false); // for good: only the button undoes while recording
    m_stylePanel->hide();
    // The box watches itself so that eventFilter sees presses on its background first and can drag
    // it; the other two layouts stay where their owner puts them.
    if (m_type == ScreenShotTool)
        installEventFilter(this);
    update();
}

QScreenToolBox::~QScreenToolBox()
{
    delete m_undoShortcut;
}

// Sets what each layout offers, both at construction and on every InitToolBox. Recording has no
// delete button and keeps m_haveSelect false, so OnActDelete does nothing there. The button lists
// in resetControlLocation must match these choices, or a hidden button would leave a hole in the
// row.
void QScreenToolBox::applyLayoutVisibility()
{
    m_picker->setUseClipBtn(m_type == ImageEditTool);
    m_picker->setUseEraserBtn(m_type == RecordingDrawTool);
    const bool shot = m_type == ScreenShotTool;
    const bool rec = m_type == RecordingDrawTool;
    const bool edit = m_type == ImageEditTool;
    m_btnExport->setVisible(edit);
    m_btnCancel->setVisible(edit);
    m_btnClose->setVisible(shot);
    m_btnSave->setVisible(shot);
    m_btnCopy->setVisible(shot);
    m_btnDelete->setVisible(!rec);
    if (rec)
        m_haveSelect = false;
}

void QScreenToolBox::retranslateUi()
{
    m_picker->retranslateUi();
    m_btnUndo->setToolTip(QObject::tr("Undo"));
    m_btnDelete->setToolTip(QObject::tr("Delete"));
    m_btnClear->setToolTip(QObject::tr("Clear"));
    m_btnSave->setToolTip(QObject::tr("Save to file"));
    m_btnCopy->setToolTip(QObject::tr("Copy to clipboard"));
    m_btnClose->setToolTip(QObject::tr("Close"));
    m_btnExport->setText(QObject::tr("Export"));
    m_btnCancel->setText(QObject::tr("Cancel"));
}

// Wires both directions between the box and the controller. Call it once per controller: the
// connections are not unique, and a second call would run each slot twice. Null is ignored and
// keeps the former controller.
void QScreenToolBox::setScreenShotCtrl(QScreenToolBoxCtr* ctrl)
{
    if (!ctrl)
        return;
    m_ctrl = ctrl;
    connect(ctrl, &QScreenToolBoxCtr::emitRefreshProUI, this, &QScreenToolBox::InitToolBoxWgt);
    connect(this, &QScreenToolBox::emitDrawProChange, ctrl, &QScreenToolBoxCtr::onRefreshItemData);
    connect(m_btnDelete, &QAbstractButton::clicked, ctrl, &QZVScreenDrawProEditorCtrl::emitOnBtnDelete);
    // The same path as the delete button, for a deletion asked through OnActDelete.
    connect(this, &QScreenToolBox::emitDeleteSelected, ctrl, &QZVScreenDrawProEditorCtrl::emitOnBtnDelete);
    connect(m_btnClear, &QAbstractButton::clicked, ctrl, &QZVScreenDrawProEditorCtrl::emitOnBtnClearAll);
    connect(ctrl, &QZVScreenDrawProEditorCtrl::emitHaveSelectItem, this, &QScreenToolBox::OnHaveSelectItem);
    connect(ctrl, &QZVScreenDrawProEditorCtrl::emitDrawCountChange, this, &QScreenToolBox::OnDrawCountChange);
    connect(m_picker, &QZVSelectShapeWgt::emitCreateItemEnable, ctrl, &QZVScreenDrawProEditorCtrl::emitDrawEnable);
}

// Accepts null, after which OnUndo does nothing. As with the controller, calling it twice with one
// stack doubles the connections, and a click would then undo two steps.
void QScreenToolBox::setUndoStack(QUndoStack* stack)
{
    m_undoStack = stack;
    if (!stack)
        return;
    connect(stack, &QUndoStack::canUndoChanged, this, &QScreenToolBox::canUndo);
    connect(m_btnUndo, &QAbstractButton::clicked, this, &QScreenToolBox::OnUndo);
}

// Hands a style to the controller for one item. The rows follow only if that item is the current
// one, so restyling another item does not change what the box shows.
void QScreenToolBox::setCurScreenDrawPro(QGraphicsItem* item, ScreenDrawPro pro)
{
    if (!item || !m_ctrl)
        return;
    m_ctrl->refreshItemData(item, pro);
    if (item == m_ctrl->getCurItem())
        InitToolBoxWgt(pro);
}

// Second half of each style change: the caller has read the old style and set the new one in the
// controller, and must have checked m_ctrl. The signal first runs the controller's
// onRefreshItemData, then the new style is read back for the command.
void QScreenToolBox::pushStyleChange(const ScreenDrawPro& before, const char* text)
{
    emit emitDrawProChange();
    ScreenDrawPro after;
    m_ctrl->getScreenDrawPro(after);
    QZVScreenDrawWidget* drawWidget = m_ctrl->getDrawWidget();
    // With no current item there is nothing to undo; the new style stays in the controller.
    // Leaving before the command is created also means none is left without an owner.
    if (!m_undoStack || !m_ctrl->getCurItem() || !drawWidget)
        return;
    auto* cmd = new QZVSCStyleChangeCommand(this, drawWidget->drawScene(), m_ctrl->getCurItemId(), before, after);
    cmd->setText(QString::fromLatin1(text));
    // The stack takes ownership and calls redo() at once, so the command's redo() runs when the
    // style has already been set.
    m_undoStack->push(cmd);
}

void QScreenToolBox::OnLineColorChanged(QColor color)
{
    if (!m_ctrl)
        return;
    ScreenDrawPro before;
    // Read before the controller changes; taken later, it would equal the new style and the undo
    // step would bring nothing back.
    m_ctrl->getScreenDrawPro(before);
    m_ctrl->setDrawColor(color);
    pushStyleChange(before, "Style-ColorChange");
}

void QScreenToolBox::OnLineWidthChanged(int width)
{
    if (!m_ctrl)
        return;
    ScreenDrawPro before;
    m_ctrl->getScreenDrawPro(before);
    m_ctrl->setDrawSizeType(width);
    pushStyleChange(before, "Style-PenWidthChange");
}

void QScreenToolBox::OnFontSizeChanged(QString strFont)
{
    if (!m_ctrl)
        return;
    ScreenDrawPro before;
    m_ctrl->getScreenDrawPro(before);
    // Text that is no number becomes 0; the entries of the list are plain numbers.
    m_ctrl->setFontSize(strFont.toInt(nullptr, 10));
    pushStyleChange(before, "Style-FontSizeChange");
}

void QScreenToolBox::OnShapeChanged(int type)
{
    if (m_ctrl) {
        // Goes out before the controller learns the new type, so a directly connected slot, such
        // as the scene's createItemTypeChange, runs while the old one is still set.
        emit emitDrawShapeChanged();
        m_ctrl->OnSelectShapeChanged(type);
    }
    if (m_type != RecordingDrawTool)
        return;
    QGASender* ga = QGASender::GASenderObject();
    // Just these four kinds are counted, and only in the recording layout; others pass without a
    // report.
    switch (type) {
    case QZVItemKind::Path: ga->OnRecordingDrawPen(); break;
    case QZVItemKind::Text: ga->OnRecordingDrawText(); break;
    case QZVItemKind::SortTag: ga->OnRecordingDrawNumber(); break;
    case QZVItemKind::Marker: ga->OnRecordingDrawHighlight(); break;
    default: break;
    }
}

// Brings the box in line with the style the controller reports, such as that of a newly selected
// item. The colour and width setters send no change signal, and the combo is blocked for the same
// reason: otherwise showing a style would push an undo command.
void QScreenToolBox::InitToolBoxWgt(ScreenDrawPro pro)
{
    m_picker->OnSelectItemChange(pro.shapeType);
    m_colorRow->setColor(pro.drawColor);
    m_widthRow->setLineWidth(pro.drawSizeType);
    {
        // Showing a state is no change of it.
        const QSignalBlocker block(m_fontCombo);
        m_fontCombo->setCurrentText(QString::number(pro.fontSize));
    }
    m_colorRow->setVisible(pro.showDrawColor);
    m_widthRow->setVisible(pro.showDrawSize);
    m_fontCombo->setVisible(pro.showFontSize);
    // Must follow the visibility calls, since the colour row is placed behind whichever of the
    // width row and the font combo is shown.
    resetControlLocation();
}

void QScreenToolBox::OnShowDrawWgt(bool bShow)
{
    m_stylePanel->setVisible(bShow);
    // The painted background is half or full height depending on the style row, so the whole box
    // needs repainting.
    update();
}

void QScreenToolBox::OnHaveSelectItem(bool bHave)
{
    m_btnDelete->setEnabled(bHave);
    // OnActDelete relies on this flag, as it can be called whatever the state of the button.
    if (m_type != RecordingDrawTool)
        m_haveSelect = bHave;
}

void QScreenToolBox::OnDrawCountChange(int count) { m_btnClear->setEnabled(count != 0); }

void QScreenToolBox::canUndo(bool bCan)
{
    m_btnUndo->setEnabled(bCan);
    // The recording layout is left out, or the first stroke would switch on the shortcut that the
    // constructor turned off.
    if (m_type != RecordingDrawTool)
        m_undoShortcut->setEnabled(bCan);
}

void QScreenToolBox::OnUndo()
{
    if (m_undoStack)
        m_undoStack->undo();
}

void QScreenToolBox::OnActDelete()
{
    if (m_haveSelect)
        emit emitDeleteSelected();
}

void QScreenToolBox::cleanShapeSelected()
{
    m_picker->cleanSelected();
    m_stylePanel->hide();
    update();
}

void QScreenToolBox::setBtnExportEnable(bool bEnable) { m_btnExport->setEnabled(bEnable); }

void QScreenToolBox::setBtnCancelEnable(bool bEnable) { m_btnCancel->setEnabled(bEnable); }

// Returns the box to its starting state for a new drawing. The controller and the undo stack stay
// connected, and the stack is not cleared here.
void QScreenToolBox::InitToolBox()
{
    m_picker->cleanSelected();
    m_colorRow->cleanSelected();
    m_widthRow->cleanSelected();
    if (m_ctrl)
        m_ctrl->InitDrawEditorCtrl();
    // Not blocked, unlike in InitToolBoxWgt: if the index changes, OnFontSizeChanged passes the
    // first size, 14, on to the controller.
    m_fontCombo->setCurrentIndex(0);
    m_btnDelete->setEnabled(false);
    m_btnClear->setEnabled(false);
    m_btnUndo->setEnabled(false);
    m_btnExport->setEnabled(false);
    applyLayoutVisibility();
    m_stylePanel->hide();
    update();
}

void QScreenToolBox::resetControlLocation()
{
    // The export button is the last child the constructor creates, so this one test covers the
    // others too.
    if (!m_btnExport)
        return;
    const int W = width();
    const int H = height();
    const int half = H / 2;
    // Image editing has the styles above and the tools below; the other layouts have it the other
    // way round. At 462 x 80, the recording box gets a tool panel from y = 4 and a style panel
    // from y = 41, both 454 x 32.
    if (m_type == ImageEditTool) {
        m_toolPanel->setGeometry(0, half, W - 200, half);
        m_stylePanel->setGeometry(174, 0, 400, half);
        m_picker->setGeometry(0, 0, 340, m_toolPanel->height());
    } else {
        m_toolPanel->setGeometry(4, 4, W - 8, half - 8);
        m_stylePanel->setGeometry(4, half + 1, W - 8, half - 8);
        if (m_type == ScreenShotTool)
            m_picker->setGeometry(18, 0, 304, m_toolPanel->height());
        else
            m_picker->setGeometry(18, 0, 340, m_toolPanel->height());
        if (m_type == ScreenShotTool)
            m_picker->move(18, centredY(m_toolPanel, m_picker));
    }
    m_picker->resetControlLocation();

    QList<QZVBaseButton*> row;
    if (m_type == ScreenShotTool)
        row = {m_btnUndo, m_btnDelete, m_btnClear, m_btnCopy, m_btnSave, m_btnClose};
    else if (m_type == RecordingDrawTool)
        row = {m_btnUndo, m_btnClear};
    else
        row = {m_btnUndo, m_btnDelete, m_btnClear};
    const int step = 22 + (m_type == ImageEditTool ? m_picker->getHorizontalSpace() : 0);
    QWidget* prev = m_picker;
    // Each button is placed from the one before it, so the list order is the order on screen. With
    // the picker at 18 and 340 px wide, its last pixel is 357 and the undo button starts at 379.
    for (QZVBaseButton* btn : row) {
        btn->move(rightOf(prev) + step, centredY(m_toolPanel, btn));
        prev = btn;
    }

    const int rowX = m_type == ImageEditTool ? 0 : 18;
    m_fontCombo->move(rowX, centredY(m_stylePanel, m_fontCombo));
    if (m_type == ScreenShotTool) {
        m_widthRow->setGeometry(rowX, 0, 110, m_stylePanel->height());
        m_widthRow->move(rowX, centredY(m_stylePanel, m_widthRow));
    } else {
        m_widthRow->setGeometry(rowX, 0, 110, m_stylePanel->height());
    }
    // The font combo and the width row share the same x, so the colour row starts behind the one
    // that shows. isVisibleTo gives the right answer even while the style panel itself is hidden.
    // In the recording layout the width row ends at 127 and the colours start at 167.
    const int R = m_widthRow->isVisibleTo(m_stylePanel) ? rightOf(m_widthRow) : rightOf(m_fontCombo);
    const int colorX = R + (m_type == ImageEditTool ? 20 : 40);
    m_colorRow->setGeometry(colorX, 0, 240, m_stylePanel->height());
    if (m_type == ScreenShotTool)
        m_colorRow->move(colorX, centredY(m_stylePanel, m_colorRow));
    m_widthRow->resetControlLocation();
    m_colorRow->resetControlLocation();

    // Centres the buttons in the lower half: H = 80 and a height of 25 give 60 - 12.5, cut to 47.
    // Cancel moves first because export is placed from its x.
    const int btnY = int(0.75 * H - m_btnCancel->height() / 2.0);
    m_btnCancel->move(W - m_btnCancel->width(), btnY);
    m_btnExport->move(m_btnCancel->x() - m_btnExport->width() - 10, btnY);
}

// Image editing leaves the background to the base class. The other layouts paint a rounded panel
// instead, over the upper half alone while the style row is hidden; QScreenToolBoxDlg::shownArea
// repeats this rule and must change with it.
void QScreenToolBox::paintEvent(QPaintEvent* event)
{
    const bool styleShown = m_stylePanel->isVisibleTo(this);
    if (m_type == ImageEditTool) {
        QZVWidget::paintEvent(event);
    }
    QPainter painter(this);
    if (m_type != ImageEditTool) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(24, 24, 24, 225));
        painter.drawRoundedRect(QRectF(0, 0, width(), styleShown ? height() : height() / 2), 4, 4);
    }
    const bool comboShown = m_fontCombo->isVisibleTo(m_stylePanel);
    const bool widthShown = m_widthRow->isVisibleTo(m_stylePanel);
    if (!styleShown || !m_colorRow->isVisibleTo(m_stylePanel) || !(comboShown || widthShown))
        return;
    const QWidget* preceding = comboShown ? static_cast<QWidget*>(m_fontCombo) : m_widthRow;
    const int sum = m_colorRow->x() + rightOf(preceding);
    if (sum < 2)
        return;
    // The separator stands midway between the two rows, moved by the panel's offset because it is
    // painted on the box and shows through the transparent panel. In the recording layout that is
    // 4 + (167 + 127) / 2 = 151, from y = 47 to 67.
    const int x = m_stylePanel->x() + sum / 2;
    const int y0 = m_stylePanel->y() + (m_stylePanel->height() - 20) / 2;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(x, y0, x, y0 + 20);
}

// Drags the screenshot box by its background. Left, right and plain moves are all consumed, so
// they do not travel on to the parent widget.
bool QScreenToolBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this || m_type != ScreenShotTool)
        return QZVWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            // Keeps the pointer at the same spot of the box: a press at (500, 300) with the box at
            // (400, 250) stores (100, 50), and a move to (520, 300) puts the box at (420, 250).
            m_dragOffset = e->globalPos() - pos();
            m_dragging = true;
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_dragging)
            move(e->globalPos() - m_dragOffset);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_dragging = false;
        return true;
    }
    default: return QZVWidget::eventFilter(watched, event);
    }
}

// ---------------------------------------------------------------- recording window

QScreenToolBoxDlg::QScreenToolBoxDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    resize(462, 80);
    // Docked under the recording toolbar by its owner.
    ZvWindowHints::floatAtOwnGeometry(this, ZvWindowHints::Type::Utility);
    m_toolBox = new QScreenToolBox(QScreenToolBox::RecordingDrawTool, this);
    m_backdrop = new QImage(462, 80, QImage::Format_ARGB32);
    // Alpha 1 keeps the translucent window receiving the mouse.
    m_backdrop->fill(QColor(0, 0, 0, 1));
    // The style row comes and goes with the tool; what the window shows
    // follows it.
    if (QWidget* row = m_toolBox->stylePanel())
        row->installEventFilter(this);
    connect(ZvCompositor::instance(), &ZvCompositor::activeChanged, this, [this](bool) { updateShape(); });
}

QScreenToolBoxDlg::~QScreenToolBoxDlg()
{
    // The style row hides while the tool box is torn down: no call back into it then.
    if (QWidget* row = m_toolBox ? m_toolBox->stylePanel() : nullptr)
        row->removeEventFilter(this);
    // Deleted here, while the dialog is still whole; a deleted child leaves its parent's list, so
    // the base class does not delete it again.
    delete m_toolBox;
    m_toolBox = nullptr;
    delete m_backdrop;
}

void QScreenToolBoxDlg::InitToolBox()
{
    m_toolBox->InitToolBox();
    update();
}

void QScreenToolBoxDlg::keyPressEvent(QKeyEvent* event)
{
    // A dialog would close itself on Escape; drawing ends instead.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit emitLeaveDrawing();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QScreenToolBoxDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_toolBox->setGeometry(rect());
    // The native window exists by now, so this is where the shape is first set; earlier calls may
    // have returned without doing anything.
    updateShape();
}

bool QScreenToolBoxDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Both events come after the row's hidden flag has changed, so shownArea already reads the new
    // state.
    if (watched == m_toolBox->stylePanel() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateShape();
    return QDialog::eventFilter(watched, event);
}

QRect QScreenToolBoxDlg::shownArea() const
{
    // The tool box paints its upper half, and the lower one only while the
    // style row shows.
    const QWidget* row = m_toolBox->stylePanel();
    const bool styleShown = row && row->isVisibleTo(m_toolBox);
    // At 462 x 80 this is 462 x 40 without the style row.
    return QRect(0, 0, width(), styleShown ? height() : height() / 2);
}

void QScreenToolBoxDlg::updateShape()
{
    // winId() would create the native window; a compositor change before the first show must not
    // force that.
    if (!testAttribute(Qt::WA_WState_Created))
        return;
    // Without a compositor the X server shows the see-through part as black:
    // the window then shows only where the tool box paints.
    if (ZvCompositor::isActive())
        ZvWindowShape::setBoundingRegion(winId(), {}, true);
    else
        ZvWindowShape::setBoundingRegion(winId(), {shownArea()}, false);
}

void QScreenToolBoxDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Covers the whole dialog, the half without a style row included; the tool box paints over it
    // as a child.
    painter.drawImage(rect(), *m_backdrop);
}

#include "moc_QScreenToolBox.cpp"
