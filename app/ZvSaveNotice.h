#pragma once

#include <QString>

class QWidget;

// Tells the user when a file of the program's own (its settings, the History list, the
// hotkeys, the tasks) could not be saved: the write road (ZvSafeWrite.h) keeps the old
// file whole and reports the failure; this shows it in a message box above every window
// of the program, full-screen ones included, and writes it to standard error and the log.
namespace zvapp {

// Installs the handler; `mainWindow` is the box's parent when no other window is in front.
void installSaveFailureNotice(QWidget* mainWindow);

// The failures not yet shown (a save during the quit, after the event loop ended), in one
// box that is waited for (for a few seconds only when a signal ended the program). Called
// once the windows are gone, before the program ends.
void tellUnshownSaveFailures();

// The text the user reads for a file that could not be saved.
QString saveFailureText(const QString& path, const QString& reason);

// The window a message goes above: a full-screen window the window manager does not
// stack (the screenshot), else `fallback` (the main window, which outlives every dialog).
QWidget* frontWindow(QWidget* fallback);

} // namespace zvapp
