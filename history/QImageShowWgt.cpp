/*
 * Shows one picture in a drawing widget and keeps a single scale, m_dScale, in step between that
 * widget's view and the control bar. The constructor ties drawing widget, controller and undo
 * stack together; SetControlWidget later connects the bar and its tool box to them. SetImage and
 * refreshShowImage compute a fitting scale through fitDrawWidget, while the wheel and the bar set
 * one directly. Changes made here reach the bar without notification, so they do not come back
 * through OnSetScale. Export hands out the scene's edited picture, and cancel loads the file
 * again.
 */
#include "QImageShowWgt.h"

#include "QAskTipDlg.h"
#include "QGASender.h"
#include "QHistoryDlgEx.h"
#include "QIAnyUtil.h"
#include "QImageControlWgt.h"
#include "QScreenToolBox.h"
#include "QScreenToolBoxCtr.h"
#include "QZVGraphicsPictureItem.h"
#include "QZVScreenDrawManager.h"
#include "QZVScreenDrawWidget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>

QImageShowWgt::QImageShowWgt(QWidget* parent) : QZVWidget(parent)
{
    setStretchPolicy(NoStretch);
    setMoveTopHeight(0);
    m_drawWidget = new QZVScreenDrawWidget(this);
    // The controller gets no parent, so only the destructor frees it. It and the drawing widget
    // refer to each other, which is why both are created before either is set.
    m_ctrl = new QScreenToolBoxCtr();
    m_drawWidget->setScreenShotCtrl(m_ctrl);
    m_ctrl->setDrawWidget(m_drawWidget);
    m_undoStack = new QUndoStack(this);
    m_drawWidget->drawScene()->setUndoStack(m_undoStack);

    installEventFilter(this);
    m_drawWidget->installEventFilter(this);
    m_drawWidget->drawView()->installEventFilter(this);
    // A graphics view receives its mouse events on the viewport, so a filter on the view alone
    // would miss double-clicks on the picture area.
    m_drawWidget->drawView()->viewport()->installEventFilter(this);
    m_drawWidget->drawScene()->installEventFilter(this);

    // The crop frame: accent outline and handles.
    QZVSSItemStyleInfo crop;
    crop.styleInfo.penWidth = 2;
    crop.styleInfo.fontSize = 13;
    crop.styleInfo.selectWidth = 2;
    crop.styleInfo.penColor = QColor(35, 237, 211);
    crop.styleInfo.selectColor = QColor(255, 0, 0);
    crop.styleInfo.styleFlag = 1;
    crop.styleInfo.textColor = QColor();
    crop.pointStyleInfo.outerColor = QColor(35, 237, 211);
    crop.pointStyleInfo.innerColor = QColor(255, 255, 255);
    crop.pointStyleInfo.pointSize = QSize(14, 14);
    crop.pointStyleInfo.borderWidth = 2;
    QZVScreenDrawManager* manager = m_drawWidget->drawManager();
    manager->setCropPictureRectInfo(crop);
    manager->getDrawCursors()->setCursor(QZVScreenDrawCursors::DrawCursor, QCursor(Qt::ArrowCursor));
}

QImageShowWgt::~QImageShowWgt()
{
    // The scene refers to the controller and the undo stack: it goes first.
    delete m_drawWidget;
    // Deleting a child takes it out of this object's child list, so the base destructor does not
    // delete the drawing widget or the undo stack a second time.
    m_drawWidget = nullptr;
    delete m_ctrl;
    m_ctrl = nullptr;
    delete m_undoStack;
    m_undoStack = nullptr;
}

void QImageShowWgt::SetControlWidget(QImageControlWgt* bar)
{
    // A null bar is accepted: the other methods test m_pControl before using it, and the picture
    // then works without a bar.
    m_pControl = bar;
    if (!bar)
        return;
    bar->SetScale(m_dScale, false);
    // The unique connection keeps a second call with the same bar from delivering each scale
    // twice.
    connect(bar, &QImageControlWgt::emitScale, this, &QImageShowWgt::OnSetScale, Qt::UniqueConnection);
    connect(bar, &QImageControlWgt::emitRefreshShowSize, this, &QImageShowWgt::OnShowSizeChange, Qt::UniqueConnection);
    QScreenToolBox* box = bar->toolBox();
    if (!box)
        return;
    box->setScreenShotCtrl(m_ctrl);
    box->setUndoStack(m_undoStack);
    QZVScreenDrawScene* scene = m_drawWidget->drawScene();
    connect(box, &QScreenToolBox::emitDrawShapeChanged, scene, &QZVScreenDrawScene::createItemTypeChange);
    // The cut signal has two receivers, called in the order of connection: the scene first, then
    // OnBtnImageClip, which only reports the use.
    connect(box, &QScreenToolBox::emitOnBtnChilkedCut, scene, &QZVScreenDrawScene::onClipPicture);
    connect(box, &QScreenToolBox::emitOnBtnChilkedCut, this, &QImageShowWgt::OnBtnImageClip);
    connect(box, &QScreenToolBox::emitOnBtnExport, this, &QImageShowWgt::OnBtnExport);
    connect(box, &QScreenToolBox::emitOnBtnCancel, this, &QImageShowWgt::OnBtnCancel);
    // This connection runs the other way: the scene tells the box about picture changes, which
    // drive its export button.
    connect(scene, &QZVScreenDrawScene::emitPictureHasChange, box, &QScreenToolBox::setBtnExportEnable);
}

// Does two jobs: it lays out the drawing widget and computes a scale. The scale is only returned,
// so a caller that wants it must store it in m_dScale and zoom the view itself.
double QImageShowWgt::fitDrawWidget(QSize picture)
{
    const QRect area(m_margins.left(), m_margins.top(), width() - m_margins.left() - m_margins.right(),
                     height() - m_margins.top() - m_margins.bottom());
    // Margins wider than the widget would give a negative size: 30 pixels with margins of 20 and
    // 20 leave -10, which becomes 0.
    m_drawWidget->setGeometry(area.x(), area.y(), std::max(0, area.width()), std::max(0, area.height()));
    m_drawWidget->refreshSize();
    // An empty size, from an unreadable image or from resizeEvent without a picture, keeps the
    // current scale and avoids a division by zero. The layout above has been done by then.
    if (picture.width() <= 0 || picture.height() <= 0)
        return m_dScale;
    const QRect fit = QIAnyUtil::CalcDrawRect(QRect(0, 0, m_drawWidget->width(), m_drawWidget->height()), picture);
    // A picture 1920 wide fitted into 960 gives 0.5. One 100 wide whose fitted rectangle is 800
    // would give 8.0 and is held at 4.0.
    return std::clamp(double(fit.width()) / double(picture.width()), kMinScale, kMaxScale);
}

void QImageShowWgt::SetImage(QString path)
{
    // The path is kept for OnBtnCancel, even when it is empty. An empty path leaves the picture on
    // display as it is.
    m_strPath = path;
    if (path.isEmpty())
        return;
    const QImage image(path);
    // The bar leaves editing first: its height decides the area to fit into.
    if (m_pControl) {
        m_pControl->setIsEditing(false);
        if (QScreenToolBox* box = m_pControl->toolBox())
            box->InitToolBox();
    }
    m_drawWidget->InitDrawWgt();
    m_dScale = fitDrawWidget(image.size());
    // No notification is needed, because the view is zoomed directly below.
    if (m_pControl)
        m_pControl->SetScale(m_dScale, false);
    if (image.isNull())
        return;  // an unreadable file shows nothing
    m_drawWidget->drawView()->zoom(m_dScale);
    QZVScreenDrawScene* scene = m_drawWidget->drawScene();
    scene->setEditPicture(image);
    // The item is asked for after setEditPicture, so the connection goes to the one that holds the
    // new picture.
    if (QZVGraphicsPictureItem* item = scene->getPictureItem())
        connect(item, &QZVGraphicsPictureItem::emitDoubleClick, this, &QImageShowWgt::emitFullScreen);
}

// Fits the picture again after a size change. It measures the scene's item and does not reload the
// file, so edits stay, but a zoom chosen by the user is replaced by the fit.
void QImageShowWgt::refreshShowImage()
{
    QZVScreenDrawScene* scene = m_drawWidget->drawScene();
    QZVGraphicsPictureItem* item = scene->getPictureItem();
    if (!item)
        return;
    // A rectangle with negative width or height is turned round first. Sides under one pixel are
    // refused because the conversion to int below would make them 0.
    const QRectF shown = item->getPictureRect().normalized();
    if (shown.width() < 1 || shown.height() < 1)
        return;
    m_dScale = fitDrawWidget(QSize(int(shown.width()), int(shown.height())));
    if (m_pControl)
        m_pControl->SetScale(m_dScale, false);
    m_drawWidget->drawView()->zoom(m_dScale);
    scene->centerEditPicture();
}

void QImageShowWgt::OnSetScale(double dScale)
{
    // Only the lower limit is applied here, so 0 or a negative value becomes 0.01. The bar is not
    // updated, since it is the sender of this value.
    m_dScale = std::max(dScale, kMinScale);
    m_drawWidget->drawView()->zoom(m_dScale);
}

void QImageShowWgt::wheelEvent(QWheelEvent* e)
{
    const int d = e->angleDelta().y();
    // At a limit, a turn that would go further is left to the base class; a turn the other way
    // still zooms.
    if ((d > 0 && m_dScale >= kMaxScale) || (d < 0 && m_dScale <= kMinScale)) {
        QZVWidget::wheelEvent(e);
        return;
    }
    // The step is a fixed 0.06, not a factor, and is cut at the limits: 3.97 goes to 4.0 and 0.05
    // to 0.01.
    if (d >= 1)
        m_dScale = std::min(m_dScale + 0.06, kMaxScale);
    else
        m_dScale = std::max(m_dScale - 0.06, kMinScale);
    if (m_pControl)
        m_pControl->SetScale(m_dScale, false);
    m_drawWidget->drawView()->zoom(m_dScale);
}

void QImageShowWgt::resizeEvent(QResizeEvent* e)
{
    QZVWidget::resizeEvent(e);
    // Without a picture only the layout matters, so the returned scale is dropped.
    if (m_drawWidget->drawScene()->getPictureItem())
        refreshShowImage();
    else
        fitDrawWidget(QSize());
}

void QImageShowWgt::mouseDoubleClickEvent(QMouseEvent*)
{
    emit emitFullScreen();
}

void QImageShowWgt::mouseMoveEvent(QMouseEvent* e)
{
    // An ignored mouse event is passed on by Qt to the parent widget.
    e->ignore();
}

bool QImageShowWgt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == m_drawWidget || watched == m_drawWidget->drawView()
            || watched == m_drawWidget->drawView()->viewport() || watched == m_drawWidget->drawScene())) {
        // Returning true ends the event here, so the watched object does not act on the same
        // double-click. The handler does not read the event it is given.
        mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
        return true;
    }
    return QZVWidget::eventFilter(watched, event);
}

void QImageShowWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    QPainter painter(this);
    // Covers whatever the base class painted. The drawing widget is a child and is painted
    // afterwards, so this grey remains visible around it, in the margins.
    painter.fillRect(rect(), QColor(40, 40, 40));
}

void QImageShowWgt::OnShowSizeChange()
{
    // Only a direct parent of this type is asked to lay out its controls again; under another
    // parent the signal has no effect.
    if (auto* window = qobject_cast<QHistoryDlgEx*>(parentWidget()))
        window->resetControlLocation();
}

void QImageShowWgt::OnBtnImageClip(bool b)
{
    // Only switching the crop on is counted, not switching it off.
    if (b)
        QGASender::GASenderObject()->OnHistoryImageCrop();
}

void QImageShowWgt::OnBtnExport()
{
    // Declared before the dialog, which is given its address, so it outlives the dialog.
    bool deleteSource = false;
    QAskTipDlg dlg(parentWidget());
    QIAnyUtil::SetDlgTopLevelForMac(&dlg);
    dlg.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>());
    dlg.addButton(tr("Cancel"), 0, false);
    dlg.addButton(tr("OK"), 1, true);
    dlg.setTitle(tr("Export"));
    dlg.setMessage(tr("The new file will be saved to the local output folder and displayed in\nthe list on the right."));
    dlg.SetAskText(tr("Delete the original file"));
    dlg.SetAskVar(&deleteSource);
    // 1 is the value registered for the OK button above; any other result, such as 0 for Cancel,
    // exports nothing.
    if (dlg.exec() != 1)
        return;
    // Nothing is saved or deleted here: the receiver of the signal gets the picture and the user's
    // choice about the original.
    emit emitExport(deleteSource, m_drawWidget->drawScene()->getEditPictrue());
}

void QImageShowWgt::OnBtnCancel()
{
    // Loading the same file again replaces the edited picture, takes the bar out of editing and
    // fits the scale anew.
    SetImage(m_strPath);
}

#include "moc_QImageShowWgt.cpp"
