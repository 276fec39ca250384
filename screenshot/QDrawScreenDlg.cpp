#include "QDrawScreenDlg.h"

#include "QScreenToolBox.h"
#include "QScreenToolBoxCtr.h"
#include "QZVScreenDrawManager.h"
#include "QZVScreenDrawWidget.h"

#include "ZvCompositor.h"
#include "ZvNativeWindow.h"
#include "ZvWindowHints.h"
#include "ZvWindowShape.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

namespace {
QRect drawScreenDesktopRect()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect virt = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    return QRect(0, 0, virt.width(), virt.height());
}
} // namespace

QDrawScreenWgt::QDrawScreenWgt(QWidget* parent)
    : QZVWidget(parent)
{
    setGeometry(drawScreenDesktopRect());
    setBackgrounColor(Qt::transparent);
    Init();
}

QDrawScreenWgt::~QDrawScreenWgt()
{
    delete m_undoStack;
    m_undoStack = nullptr;
    delete m_drawWidget;
    m_drawWidget = nullptr;
    delete m_ctrl;
}

void QDrawScreenWgt::Init()
{
    m_drawWidget = new QZVScreenDrawWidget(this);
    m_ctrl = new QScreenToolBoxCtr();
    m_drawWidget->setScreenShotCtrl(m_ctrl);
    m_ctrl->setDrawWidget(m_drawWidget);
    QZVScreenDrawManager* manager = m_drawWidget->drawManager();
    manager->getDrawCursors()->setCursor(QZVScreenDrawCursors::DrawCursor, QCursor(Qt::ArrowCursor));
    m_undoStack = new QUndoStack(this);
    m_drawWidget->drawScene()->setUndoStack(m_undoStack);
    m_drawWidget->resize(size());
    // Strokes on the live screen are final: never selected, moved or reshaped.
    manager->setEidtDrawItem(false);
}

void QDrawScreenWgt::setToolBox(QScreenToolBox* toolBox)
{
    if (!toolBox)
        return;
    toolBox->setScreenShotCtrl(m_ctrl);
    toolBox->setUndoStack(m_undoStack);
    connect(toolBox, &QScreenToolBox::emitDrawShapeChanged, m_drawWidget->drawScene(),
            &QZVScreenDrawScene::createItemTypeChange);
}

void QDrawScreenWgt::InitDrawDlg()
{
    m_drawWidget->InitDrawWgt();
}

void QDrawScreenWgt::setDrawRect(const QRect& rect)
{
    if (m_drawWidget && m_drawWidget->drawScene())
        m_drawWidget->drawScene()->setDrawRect(QRectF(rect));
}

void QDrawScreenWgt::cleanAllSelected()
{
    m_drawWidget->drawScene()->cleanAllSelected();
}

void QDrawScreenWgt::showEvent(QShowEvent* event)
{
    QZVWidget::showEvent(event);
    m_drawWidget->setGeometry(0, 0, width(), height());
}

QDrawScreenDlg::QDrawScreenDlg(bool passThrough, QWidget* parent)
    : QDialog(parent)
{
    setGeometry(drawScreenDesktopRect());
    setAttribute(Qt::WA_TransparentForMouseEvents, passThrough);
    setAttribute(Qt::WA_TranslucentBackground);
    Qt::WindowFlags flags = windowFlags();
    flags &= ~(Qt::Window | Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    flags |= Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (passThrough) {
        // On X11 only an empty input shape lets clicks reach other clients, and
        // only an unmanaged window keeps no frame that would catch them.
        flags |= Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                 Qt::X11BypassWindowManagerHint;
    }
    // Drawing: asked as full screen, so the manager lays it over everything.
    // A tiling manager shows nothing of the workspace's other windows beside
    // a full-screen one: there the window bypasses the manager instead, kept
    // right below the tool box and the toolbar.
    m_unmanaged = !passThrough && ZvWindowHints::managerTiles();
    if (m_unmanaged)
        flags |= Qt::X11BypassWindowManagerHint;
    setWindowFlags(flags);
    m_passThrough = passThrough;
    if (!passThrough && !m_unmanaged)
        setWindowState(windowState() | Qt::WindowFullScreen);
    if (m_unmanaged) {
        // The manager restacks its own windows whenever the focus moves.
        m_restackTimer.setInterval(200);
        connect(&m_restackTimer, &QTimer::timeout, this, &QDrawScreenDlg::restack);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &QDrawScreenDlg::restack);
    }
    // A compositor that starts or stops changes what can show through.
    connect(ZvCompositor::instance(), &ZvCompositor::activeChanged, this, [this](bool composited) {
        if (composited)
            m_backdrop.clear();
        queueShape();
        update();
    });
}

void QDrawScreenDlg::setDrawScreenWgt(QDrawScreenWgt* surface)
{
    if (m_surface && m_surface != surface && m_surface->drawWidget())
        disconnect(m_surface->drawWidget()->drawScene(), nullptr, this, nullptr);
    m_surface = surface;
    if (surface) {
        surface->setParent(this);
        surface->setGeometry(0, 0, width(), height());
        surface->show();
        connect(surface->drawWidget()->drawScene(), &QGraphicsScene::changed, this, &QDrawScreenDlg::queueShape,
                Qt::UniqueConnection);
    }
    queueShape();
    update();
}

void QDrawScreenDlg::setKeepAbove(const QList<QWidget*>& windows)
{
    m_above.clear();
    for (QWidget* w : windows) {
        if (w)
            m_above << QPointer<QWidget>(w->window());
    }
}

void QDrawScreenDlg::restack()
{
    if (!isVisible() || !internalWinId())
        return;
    if (m_unmanaged) {
        QList<quintptr> above;
        for (const QPointer<QWidget>& w : qAsConst(m_above)) {
            if (w && w->isVisible() && w->internalWinId())
                above << w->internalWinId();
        }
        ZvNativeWindow::stackBelow(internalWinId(), above);
        return;
    }
    for (const QPointer<QWidget>& w : qAsConst(m_above)) {
        if (!w || !w->isVisible() || !w->internalWinId())
            continue;
        const quintptr wid = w->internalWinId();
        bool known = false;
        for (const Saved& s : qAsConst(m_saved))
            known = known || s.window == w;
        if (!known)
            m_saved << Saved{w, ZvNativeWindow::transientFor(wid), ZvNativeWindow::isKeptAbove(wid)};
        ZvNativeWindow::setTransientFor(wid, internalWinId());
        ZvNativeWindow::setKeepAbove(wid, true);
        w->raise();
    }
}

void QDrawScreenDlg::releaseCompanions()
{
    for (const Saved& s : qAsConst(m_saved)) {
        if (!s.window || !s.window->internalWinId())
            continue;
        const quintptr wid = s.window->internalWinId();
        ZvNativeWindow::setTransientFor(wid, s.transientFor);
        ZvNativeWindow::setKeepAbove(wid, s.keptAbove);
    }
    m_saved.clear();
}

QRect QDrawScreenDlg::drawRect() const
{
    QRect r;
    if (m_surface && m_surface->drawWidget() && m_surface->drawWidget()->drawScene())
        r = m_surface->drawWidget()->drawScene()->getDrawRect().toAlignedRect();
    return r.isEmpty() ? rect() : (r & rect());
}

void QDrawScreenDlg::queueShape()
{
    if (m_shapeQueued)
        return;
    m_shapeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_shapeQueued = false;
        updateShape();
    });
}

void QDrawScreenDlg::updateShape()
{
    if (!isVisible() || !internalWinId())
        return;
    // Scene changes come with every stroke segment: the shapes go to the X
    // server only when they differ from the ones it has.
    const quintptr wid = internalWinId();
    if (!m_passThrough) {
        // Drawing: only the drawing area shows and takes the pointer, so the
        // windows around it (the toolbar, the tool box) stay reachable.
        const QRect area = drawRect();
        if (m_shapeKnown && m_shown == area && m_input == area)
            return;
        m_shown = QRegion(area);
        m_input = QRegion(area);
        ZvWindowShape::setBoundingRegion(wid, {area}, false);
        ZvWindowShape::setInputRegion(wid, {area});
        m_shapeKnown = true;
        return;
    }
    if (ZvCompositor::instance()->active() || !m_surface) {
        if (!m_shapeKnown || !m_shownWhole)
            ZvWindowShape::setBoundingRegion(wid, {}, true);
        m_shown = QRegion(rect());
        m_shownWhole = true;
        m_shapeKnown = true;
        return;
    }
    // Without a compositor the see-through parts would be black: only the
    // strokes themselves show.
    const QRect area = drawRect();
    QImage strokes(area.size(), QImage::Format_ARGB32_Premultiplied);
    strokes.fill(Qt::transparent);
    {
        QPainter p(&strokes);
        m_surface->drawWidget()->drawScene()->render(&p, QRectF(strokes.rect()), QRectF(area));
    }
    const QRegion shown = QRegion(QBitmap::fromImage(strokes.createAlphaMask())).translated(area.topLeft());
    if (m_shapeKnown && !m_shownWhole && shown == m_shown)
        return;
    m_shown = shown;
    m_shownWhole = false;
    m_shapeKnown = true;
    ZvWindowShape::setBoundingRegion(wid, QVector<QRect>(m_shown.begin(), m_shown.end()), false);
}

void QDrawScreenDlg::showEvent(QShowEvent* event)
{
    if (!m_passThrough)
        m_backdrop.grabIfNeeded(drawRect().translated(pos()), m_leftOut);
    QDialog::showEvent(event);
    queueShape();
    QTimer::singleShot(0, this, &QDrawScreenDlg::restack);
    if (m_unmanaged) {
        m_restackTimer.start();
        if (QWindow* handle = windowHandle())
            handle->installEventFilter(this);
    }
}

bool QDrawScreenDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Without the manager no click gives the window the keyboard: a press
    // on the drawing area takes it, so Escape reaches it.
    if (m_unmanaged && event->type() == QEvent::MouseButtonPress && watched == windowHandle() && !isActiveWindow())
        activateWindow();
    return QDialog::eventFilter(watched, event);
}

void QDrawScreenDlg::hideEvent(QHideEvent* event)
{
    m_restackTimer.stop();
    releaseCompanions();
    m_backdrop.clear();
    // A window shown again gets its shapes anew.
    m_shapeKnown = false;
    QDialog::hideEvent(event);
}

void QDrawScreenDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    m_backdrop.paint(painter, drawRect(), pos());
}

bool QDrawScreenDlg::event(QEvent* event)
{
    // Raised or activated: the companions go back on top.
    if (event->type() == QEvent::WindowActivate && !m_passThrough)
        QTimer::singleShot(0, this, &QDrawScreenDlg::restack);
    return QDialog::event(event);
}

void QDrawScreenDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        if (!m_passThrough)
            emit emitLeaveDrawing();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

#include "moc_QDrawScreenDlg.cpp"
