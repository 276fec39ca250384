/*
 * Serves window requests whose y is counted from the bottom left, converting to and from Qt's
 * top-left coordinates with the primary screen's height as reference. nativeId supplies the ids
 * for native calls and answers 0 until the top-level window has a handle, in which case
 * getWindowPos gives the origin and showMinimize falls back to Qt.
 */
#include "ZvMacosInterface.h"

#include "Utf32Text.h"

#include "ZvNativeWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVector>
#include <QWidget>
#include <QWindow>

namespace {
int primaryHeight()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

// The native id of the widget's top-level window, 0 when it has none yet.
quintptr nativeId(QWidget* w)
{
    if (!w)
        return 0;
    QWidget* top = w->window();
    if (!top->windowHandle())
        return 0;
    // Unlike winId(), internalWinId() does not create a native window, so asking has no side
    // effect.
    return quintptr(top->internalWinId());
}
} // namespace

QPoint ZvMacosInterface::getGlobalPos() { return ZvNativeWindow::cursorPos(); }

QPoint ZvMacosInterface::getWindowPos(QWidget* w)
{
    quintptr id = nativeId(w);
    if (!id)
        return QPoint(0, 0);
    QRect frame = ZvNativeWindow::frameGeometry(id);
    // Qt's own frame rectangle stands in when the native query yields a null one.
    if (frame.isNull())
        frame = w->window()->frameGeometry();
    return QPoint(frame.x(), ZvNativeWindow::toBottomLeftY(frame.y(), frame.height(), primaryHeight()));
}

void ZvMacosInterface::showMinimize(QWidget* w)
{
    if (!w)
        return;
    quintptr id = nativeId(w);
    if (id && ZvNativeWindow::haveX11())
        ZvNativeWindow::iconify(id);
    else
        w->window()->showMinimized();
}

void ZvMacosInterface::setWgtGeometry(QWidget* w, int x, int y, int width, int height)
{
    if (!w)
        return;
    // The conversion needs the height because y refers to the window's lower edge, while
    // setGeometry takes the upper one.
    int top = ZvNativeWindow::fromBottomLeftY(y, height, primaryHeight());
    w->window()->setGeometry(x, top, width, height);
}

void ZvMacosInterface::setWgtTopLevel(QWidget* w)
{
    // Dialogs and tool windows include the Qt::Window bit and pass too; an embedded child is left
    // alone.
    if (!w || !w->parentWidget() || !(w->windowFlags() & Qt::Window))
        return;
    QWidget* parentTop = w->parentWidget()->window();
    // Both windows need handles, so a call made before either is created has no effect.
    if (!parentTop->windowHandle() || !w->windowHandle())
        return;
    // Qt keeps WM_TRANSIENT_FOR in step with the transient parent.
    w->windowHandle()->setTransientParent(parentTop->windowHandle());
    ZvNativeWindow::setTransientFor(quintptr(w->internalWinId()), quintptr(parentTop->internalWinId()));
}

char* ZvMacosInterface::ConvertCharToUtft32(char* utf8)
{
    // Like a pool-owned result: valid until the next call on this thread.
    thread_local zvtext::Utf32Buffer buffer;
    buffer = zvtext::utf8ToUtf32(utf8);
    // The bytes are UTF-32 despite the char type, so functions that stop at the first zero byte
    // must not read them.
    return reinterpret_cast<char*>(buffer.get());
}
