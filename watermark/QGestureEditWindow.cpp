/*
 * Relays editing between the gesture manager and the subject, converting between GestureItem and
 * the manager's setting type on the way. Changes announced by the subject go into the manager's
 * lists, and edits reported by the manager go back to the subject as items. The connections are
 * direct, so a relay finishes inside the emit that started it. The gesture widget is refitted to
 * the video's ratio when the resolution or the window size changes. Relays that need the subject
 * do nothing until one is set.
 */
#include "QGestureEditWindow.h"

#include "QBaseGestureSubject.h"
#include "QZVGOGestureManager.h"
#include "QZVGOGestureWidget.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

QGestureEditWindow::QGestureEditWindow(QWidget* parent) : QWidget(parent)
{
    // Registration by name is what queued connections need to copy these argument types; the
    // direct connections below work without it.
    qRegisterMetaType<GestureItem>("GestureItem");
    qRegisterMetaType<QList<GestureItem>>("QList<GestureItem>");
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_MouseTracking);
    // Pixels left unpainted stay transparent, so the preview below shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);

    // Both helpers are children of this window, yet the destructor deletes them itself to fix the
    // order.
    m_pGestureWidget = new QZVGOGestureWidget(this);
    m_pGestureManager = new QZVGOGestureManager(this);
    m_pGestureManager->setMagnetEable(true);

    QZVGOGestureWidget* w = m_pGestureWidget;
    QZVGOGestureManager* m = m_pGestureManager;
    // All direct: a press relies on the list refills running inside the emit.
    connect(w, &QZVGOGestureWidget::emitGestureMouseMovePoint, m, &QZVGOGestureManager::GestureMouseMovePoint, Qt::DirectConnection);
    connect(w, &QZVGOGestureWidget::emitGestureMousePressPoint, m, &QZVGOGestureManager::GestureMousePressPoint, Qt::DirectConnection);
    connect(w, &QZVGOGestureWidget::emitGestureMouseRelease, m, &QZVGOGestureManager::GestureMouseRelease, Qt::DirectConnection);
    connect(w, &QZVGOGestureWidget::emitGesturePaintEvent, m, &QZVGOGestureManager::GesturePaintEvent, Qt::DirectConnection);
    connect(w, &QZVGOGestureWidget::emitKeyPressEvent, m, &QZVGOGestureManager::GestureKeyPressEvent, Qt::DirectConnection);
    connect(w, &QZVGOGestureWidget::emitKeyReleaseEvent, m, &QZVGOGestureManager::GestureKeyReleaseEvent, Qt::DirectConnection);
    connect(w, &QZVGOGestureWidget::emitFocusOutEvent, m, &QZVGOGestureManager::GestureFocusOutEvent, Qt::DirectConnection);
    connect(w, &QZVGOGestureWidget::emitGestureLeaveEvent, m, &QZVGOGestureManager::GestureEnterEvent, Qt::DirectConnection);
    // Delete requests come from the widget and go through this window to the subject, bypassing
    // the manager.
    connect(w, &QZVGOGestureWidget::emitDeleteSeletedGestureData, this, &QGestureEditWindow::deleteSeleteGestureData, Qt::DirectConnection);
    // QOverload<> picks the update() without arguments. It only schedules a repaint, so several
    // emits in a row can end in one paint event.
    connect(m, &QZVGOGestureManager::emitUpdatePaint, w, QOverload<>::of(&QWidget::update), Qt::DirectConnection);
    connect(m, &QZVGOGestureManager::emitMousePressGetGestureDatas, this, &QGestureEditWindow::mousePressGetGestureDatas, Qt::DirectConnection);
    connect(m, &QZVGOGestureManager::emitCurrentGestureDataChange, this, &QGestureEditWindow::gestureGestureDataChange, Qt::DirectConnection);
    connect(m, &QZVGOGestureManager::emitUpdateGestureData, this, &QGestureEditWindow::updateGestureData, Qt::DirectConnection);
    connect(m, &QZVGOGestureManager::emitPressSaveAllGestureDatas, this, &QGestureEditWindow::mousePressGetAllGestureDatas, Qt::DirectConnection);
    connect(m, &QZVGOGestureManager::emitGestureOperateStart, this, &QGestureEditWindow::gestureOperateStart, Qt::DirectConnection);
    connect(m, &QZVGOGestureManager::emitGestureOperateEnd, this, &QGestureEditWindow::gestureOperateEnd, Qt::DirectConnection);
}

QGestureEditWindow::~QGestureEditWindow()
{
    // The widget goes first, so a signal it raises while being destroyed still finds a live
    // manager. Deleting a child also removes it from its parent, so QWidget's destructor does not
    // delete it again.
    delete m_pGestureWidget;
    m_pGestureWidget = nullptr;
    delete m_pGestureManager;
    m_pGestureManager = nullptr;
}

// Null clears the pointer, after which the relays that test it return early.
void QGestureEditWindow::setGestureSubject(QBaseGestureSubject* subject)
{
    m_pGestureSubject = subject;
    if (!subject)
        return;
    connect(subject, &QBaseGestureSubject::emitItemSelectChanged, this, &QGestureEditWindow::itemSelectChanged, Qt::DirectConnection);
    connect(subject, &QBaseGestureSubject::emitUptateItemGeometry, this, &QGestureEditWindow::uptateItemGeometry, Qt::DirectConnection);
    connect(subject, &QBaseGestureSubject::emitPlayState, this, &QGestureEditWindow::prohibitOperation, Qt::DirectConnection);
    connect(subject, &QBaseGestureSubject::emitResolutionChange, this, &QGestureEditWindow::resolutionChange, Qt::DirectConnection);
    connect(subject, &QBaseGestureSubject::emitUptateItemRotate, this, &QGestureEditWindow::uptateItemRotate, Qt::DirectConnection);
    // Fetches the size now, because a resolution signal raised before the connections above was
    // not received.
    resolutionChange();
    // Drag and drop passes from the widget straight to the subject, with no handler in this
    // window.
    connect(m_pGestureWidget, &QZVGOGestureWidget::emitDragEnterEvent, subject, &QBaseGestureSubject::emitGestureDragEnterEvent, Qt::DirectConnection);
    connect(m_pGestureWidget, &QZVGOGestureWidget::emitDragLeaveEvent, subject, &QBaseGestureSubject::emitGestureDragLeaveEvent, Qt::DirectConnection);
    connect(m_pGestureWidget, &QZVGOGestureWidget::emitDragMoveEvent, subject, &QBaseGestureSubject::emitGestureDragMoveEvent, Qt::DirectConnection);
    connect(m_pGestureWidget, &QZVGOGestureWidget::emitDropEvent, subject, &QBaseGestureSubject::emitGestureDropEvent, Qt::DirectConnection);
}

void QGestureEditWindow::setVideoElementSize(int width, int height)
{
    // Sizes that are zero or negative keep the previous geometry and would otherwise break the
    // divisions below.
    if (!m_pGestureWidget || width <= 0 || height <= 0)
        return;
    const int ww = this->width(), wh = this->height();
    if (ww <= 0 || wh <= 0)
        return;
    // Compared in single precision, so ratios a rounding apart count as equal.
    const float video = float(double(width) / double(height));
    const float window = float(double(ww) / double(wh));
    int w2, h2;
    // A video wider than the window takes the full width and gets bars above and below. For
    // 1920x1080 in an 800x600 window, 1.78 > 1.33, so the height is 1080 * 800 / 1920 = 450 and
    // the top is (600 - 450) / 2 = 75.
    if (video > window) {
        w2 = ww;
        // The product is formed in 64 bits because two int sizes multiplied could overflow; the
        // cast then drops the fraction.
        h2 = int(double(qint64(height) * ww) / width);
    } else {
        // Otherwise the height is filled and the bars stand at the sides: 1080x1920 in 800x600
        // gives 337.5, cut to 337, with the left edge at 231.
        h2 = wh;
        w2 = int(double(qint64(width) * wh) / height);
    }
    m_pGestureWidget->setGeometry((ww - w2) / 2, (wh - h2) / 2, w2, h2);
}

void QGestureEditWindow::resolutionChange()
{
    if (!m_pGestureSubject)
        return;
    const int w = m_pGestureSubject->getVideoWidth();
    const int h = m_pGestureSubject->getVideoHeight();
    setVideoElementSize(w, h);
    // The manager receives the size even when setVideoElementSize ignored it, so a size of zero
    // arrives here too.
    m_pGestureManager->setResolution(QSize(w, h));
}

// ---- conversions ---------------------------------------------------------------

QZVGOGestureData QGestureEditWindow::gestureDataFromItem(const GestureItem& item)
{
    QZVGOGestureSetting s;
    s.bTextType = item.bTextType;
    s.bUserFlag = item.bUserFlag;
    s.userData = item.userData;
    s.x = item.x;
    s.y = item.y;
    s.width = item.width;
    s.height = item.height;
    s.angle = item.angle;
    s.bTurned = item.bTurned;
    s.bMirrored = item.bMirrored;
    s.contentScale = item.contentScale;
    s.bRotatable = item.bRotatable;
    s.bKeepRatio = item.bKeepRatio;
    // The owner pointer ties the editor's copy to the subject's record; updateGestureData drops a
    // setting that has none.
    s.pOwner = item.pOwner;
    s.type = item.type;
    s.bSelected = item.bSelected;
    // An empty text item can be selected but not moved, resized or rotated.
    s.bFixed = item.bTextType && (std::fabs(item.height) < 0.00001 || std::fabs(item.width) < 0.00001);
    QZVGOGestureData d;
    d.setGestureSetting(s);
    return d;
}

// Reverse of gestureDataFromItem, except that the angle is normalised: 450 comes back as 90 and
// -90 as 270. bFixed is not carried back, since it is derived again from the item's size on the
// next conversion.
GestureItem QGestureEditWindow::itemFromGestureSetting(const QZVGOGestureSetting& s)
{
    GestureItem item;
    item.x = s.x;
    item.y = s.y;
    item.width = s.width;
    item.height = s.height;
    item.contentScale = s.contentScale;
    item.pOwner = s.pOwner;
    item.bSpare = false;
    // Whole turns are dropped; any negative angle comes back within 0..359.
    item.angle = ((s.angle % 360) + 360) % 360;
    item.bMirrored = s.bMirrored;
    item.nSpare = 0;
    item.bTextType = s.bTextType;
    item.bTurned = s.bTurned;
    item.bRotatable = s.bRotatable;
    item.bKeepRatio = s.bKeepRatio;
    item.bUserFlag = s.bUserFlag;
    item.userData = s.userData;
    item.type = s.type;
    item.bSelected = s.bSelected;
    return item;
}

// Stands for "no item" when gestureGestureDataChange receives a setting without an owner.
GestureItem QGestureEditWindow::defaultItem()
{
    GestureItem item;
    item.contentScale = QPointF(100.0, 100.0);
    item.bRotatable = true;
    return item;
}

QList<QZVGOGestureData> QGestureEditWindow::gestureDatasFromItems(const QList<GestureItem>& items)
{
    QList<QZVGOGestureData> out;
    for (const GestureItem& item : items)
        out.append(gestureDataFromItem(item));
    return out;
}

// ---- relays --------------------------------------------------------------------------

void QGestureEditWindow::itemSelectChanged(QList<GestureItem> list)
{
    // An empty list is passed on as well; QGestureSubject sends one when its item can no longer be
    // edited.
    const QList<QZVGOGestureData> datas = gestureDatasFromItems(list);
    m_pGestureManager->setGestureDatas(datas);
    // The paint list is replaced too, whereas a mouse press refills just the gesture list.
    m_pGestureManager->setPaintDatas(datas);
}

void QGestureEditWindow::uptateItemGeometry(GestureItem item)
{
    // Items without an owner, such as those QGestureSubject builds while it has no record, are
    // dropped.
    if (item.pOwner)
        m_pGestureManager->setGestureSettingToPaints(gestureDataFromItem(item).gestureSetting());
}

// Sends the whole setting, as uptateItemGeometry does, so position and size travel along with the
// angle.
void QGestureEditWindow::uptateItemRotate(GestureItem item)
{
    if (item.pOwner)
        m_pGestureManager->setGestureSettingToPaints(gestureDataFromItem(item).gestureSetting());
}

// Driven by the subject's emitPlayState, whose flag becomes the manager's prohibit flag.
void QGestureEditWindow::prohibitOperation(bool bProhibit)
{
    m_pGestureManager->setBProhibitOperation(bProhibit);
}

void QGestureEditWindow::mousePressGetGestureDatas()
{
    if (!m_pGestureSubject)
        return;
    QList<GestureItem> items;
    m_pGestureSubject->getPlayTimeItem(items);
    // Passed on even when empty, so that a press does not work on entries from an earlier one.
    m_pGestureManager->setGestureDatas(gestureDatasFromItems(items));
}

void QGestureEditWindow::mousePressGetAllGestureDatas()
{
    if (!m_pGestureSubject)
        return;
    QList<GestureItem> items;
    m_pGestureSubject->getAllItem(items);
    // An empty answer leaves the manager's list as it was, unlike in mousePressGetGestureDatas.
    if (!items.isEmpty())
        m_pGestureManager->setAllGestureDatas(gestureDatasFromItems(items));
}

void QGestureEditWindow::gestureGestureDataChange(QZVGOGestureSetting setting)
{
    if (!m_pGestureSubject)
        return;
    // A setting without an owner still reaches the subject, as the default item, so the subject
    // can tell that nothing is selected.
    m_pGestureSubject->setSelectItem(setting.pOwner ? itemFromGestureSetting(setting) : defaultItem());
}

// Runs for changes during an operation; gestureOperateEnd then tells the subject that the
// operation is over.
void QGestureEditWindow::updateGestureData(QZVGOGestureSetting setting)
{
    if (m_pGestureSubject && setting.pOwner)
        m_pGestureSubject->updateItem(itemFromGestureSetting(setting));
}

void QGestureEditWindow::gestureOperateStart() {}

void QGestureEditWindow::gestureOperateEnd()
{
    if (m_pGestureSubject)
        m_pGestureSubject->endUpdataItem();
}

void QGestureEditWindow::deleteSeleteGestureData()
{
    if (m_pGestureSubject)
        m_pGestureSubject->deleteSelected();
}

// ---- events --------------------------------------------------------------------------

void QGestureEditWindow::paintEvent(QPaintEvent*)
{
    // Nearly invisible, but enough to receive the mouse over the letterbox bars.
    // Blended over what lies below: replacing the pixels would blank the
    // picture this window edits.
    QPainter painter(this);
    // Alpha 1 of 255 is hardly visible, yet on Windows a fully transparent pixel of a translucent
    // window lets the mouse through to what lies below.
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
}

void QGestureEditWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The size is read from the subject again because only the window changed; the manager's
    // resolution therefore needs no update.
    if (m_pGestureSubject)
        setVideoElementSize(m_pGestureSubject->getVideoWidth(), m_pGestureSubject->getVideoHeight());
}

void QGestureEditWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Consumed so that a dialog below does not close.
        e->accept();
        // Returns before the base class, which would ignore the event and let it travel on to the
        // parent.
        return;
    }
    // An exact match: Ctrl+Shift+Z does not count as undo.
    if (e->modifiers() == Qt::ControlModifier) {
        if (e->key() == Qt::Key_Z)
            emit emitUndo();
        else if (e->key() == Qt::Key_Y)
            emit emitRedo();
    }
    // Undo and redo keys get here too, so the base class may still offer them to the parent after
    // the signal.
    QWidget::keyPressEvent(e);
}

#include "moc_QGestureEditWindow.cpp"
