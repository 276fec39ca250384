/*
 * Keeps one child widget filling the container, fitting it when it is set and again on each
 * resize.
 */
#include "QMacCocoaViewContainer.h"

QMacCocoaViewContainer::QMacCocoaViewContainer(QWidget* view, QWidget* parent)
    : QWidget(parent)
{
    setCocoaView(view);
}

QMacCocoaViewContainer::~QMacCocoaViewContainer() = default;

void QMacCocoaViewContainer::setCocoaView(QWidget* view)
{
    // Without this exit, setting the same view again would delete the very view being installed.
    if (view == m_view)
        return;
    delete m_view.data();
    m_view = view;
    if (!view)
        return;
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
}

void QMacCocoaViewContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

#include "moc_QMacCocoaViewContainer.cpp"
