/*
 * Opens modal dialogs for folders, files, colours and messages and hands each one to run(), which
 * either executes it or passes it to an installed runner. The choosers build their dialog on the
 * stack, wait for run() to return, and read the selection only when the result is
 * QDialog::Accepted. The runner is one process-wide value, so replacing it affects every later
 * call.
 */
#include "ZvPrefsModal.h"

#include "QZVMessageBox.h"

#include <QColorDialog>
#include <QFileDialog>

namespace {
ZvPrefsModal::Runner g_prefsRunner;
}

void ZvPrefsModal::setRunner(Runner runner)
{
    g_prefsRunner = std::move(runner);
}

int ZvPrefsModal::run(QDialog& dialog)
{
    // The runner's return value takes the place of exec()'s, so it must be a QDialog result code
    // for the choosers to recognise acceptance.
    return g_prefsRunner ? g_prefsRunner(dialog) : dialog.exec();
}

QString ZvPrefsModal::chooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    QFileDialog dlg(parent, title, start);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    // Our own dialog rather than the desktop's, so it can be answered in tests too.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (run(dlg) != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string instead of an out-of-range access if the list is empty.
    return dlg.selectedFiles().value(0);
}

QString ZvPrefsModal::chooseFile(QWidget* parent, const QString& title, const QString& start, const QString& filter)
{
    QFileDialog dlg(parent, title, start, filter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (run(dlg) != QDialog::Accepted)
        return QString();
    return dlg.selectedFiles().value(0);
}

QColor ZvPrefsModal::chooseColor(QWidget* parent, const QColor& start)
{
    QColorDialog dlg(start, parent);
    dlg.setWindowTitle(QString());
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    if (run(dlg) != QDialog::Accepted)
        return QColor();
    return dlg.selectedColor();
}

int ZvPrefsModal::showMessage(QWidget* parent, const QString& message, const QString& title, int icon,
                              int buttonStyle)
{
    QZVMessageBox box(parent);
    box.setTitle(title);
    box.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>(buttonStyle));
    box.setMessageIcon(QZVMessageBox::Icon(icon));
    box.setMessage(message);
    return run(box);
}
