/*
 * Sets up the application object and passes each event it is asked to deliver through the list of
 * shown dialogs. The constructor makes that list and the hotkey registry, notify feeds the list,
 * and showDlgList hands it out until the destructor deletes it. The small accept dialog at the end
 * only gets a name, a size and a title.
 */
#include "KeyApplication.h"

#include "QZVAppShortcutManager.h"

bool KeyNativeEventFilter::nativeEventFilter(const QByteArray&, void*, long*)
{
    return false;
}

KeyApplication::KeyApplication(int& argc, char** argv) : QtSingleApplication(argc, argv, true)
{
    m_dialogs = new ZvShownDialogs();
    // Making the registry installs its dispatcher as the X11 layer's hotkey handler.
    QSRGlobalShortCut::GetSTObject();
}

KeyApplication::~KeyApplication()
{
    delete m_filter;
    m_filter = nullptr;
    delete m_dialogs;
    m_dialogs = nullptr;
}

KeyApplication* KeyApplication::instance()
{
    return qobject_cast<KeyApplication*>(QCoreApplication::instance());
}

bool KeyApplication::notify(QObject* receiver, QEvent* event)
{
    // The list sees the event before delivery, while the receiver surely still exists, because
    // handling an event may delete it.
    if (m_dialogs)
        m_dialogs->observe(receiver, event);
    return QtSingleApplication::notify(receiver, event);
}

const QList<QDialog*>* KeyApplication::showDlgList() const
{
    return m_dialogs->list();
}

void Ui_QAcceptDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName("QAcceptDialog");
    dialog->resize(400, 300);
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_QAcceptDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("QAcceptDialog", "Dialog"));
}

QAcceptDialog::QAcceptDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
}

QAcceptDialog::~QAcceptDialog() {}

#include "moc_KeyApplication.cpp"
