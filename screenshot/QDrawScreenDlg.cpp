#include "QDrawScreenDlg.h"

#include "QScreenToolBox.h"
#include "QScreenToolBoxCtr.h"
#include "QZVScreenDrawManager.h"
#include "QZVScreenDrawWidget.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QUndoStack>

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
    setWindowFlags(flags);
}

void QDrawScreenDlg::setDrawScreenWgt(QDrawScreenWgt* surface)
{
    m_surface = surface;
    if (surface) {
        surface->setParent(this);
        surface->setGeometry(0, 0, width(), height());
        surface->show();
    }
    update();
}

void QDrawScreenDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}
