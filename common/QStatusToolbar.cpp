/*
 * Builds a small frameless panel that acts as its own event filter. The constructor applies the
 * form first and then its own flags, colour and size, so the 100 by 30 size replaces the form's.
 * After that the panel only reacts to events: losing activation hides it.
 */
#include "QStatusToolbar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

void Ui::QStatusToolbar::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QStatusToolbar"));
    form->resize(373, 125);
    form->setFocusPolicy(Qt::StrongFocus);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui::QStatusToolbar::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QStatusToolbar", "Form"));
}

QStatusToolbar::QStatusToolbar(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setBackgrounColor(QColor(24, 24, 24));
    resize(100, 30);
    installEventFilter(this);
    setStretchPolicy(NoStretch);
    setMoveTopHeight(0);
}

QStatusToolbar::~QStatusToolbar() = default;

bool QStatusToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        hide();
        // Returning true stops the deactivation event here, so the panel's own event() does not
        // get it.
        return true;
    }
    return false;
}

void QStatusToolbar::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
}

// Focus loss is passed to two base handlers in turn, while focus gain goes to QWidget alone.
void QStatusToolbar::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    QBaseDrawWidget::focusOutEvent(e);
}

#include "moc_QStatusToolbar.cpp"
