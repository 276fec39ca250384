#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Every modal box the preference pages open (questions, messages, the folder
// chooser) runs through here, so that a test can answer them. The default
// runs the dialog's own event loop.
namespace ZvPrefsModal {
using Runner = std::function<int(QDialog& dialog)>;
// An empty runner restores exec().
void setRunner(Runner runner);
int run(QDialog& dialog);
// A folder chooser over parent starting in start; empty when cancelled.
QString chooseFolder(QWidget* parent, const QString& title, const QString& start);
// A file chooser over parent; empty when cancelled.
QString chooseFile(QWidget* parent, const QString& title, const QString& start, const QString& filter);
// A colour chooser starting at `start`; an invalid colour when cancelled.
QColor chooseColor(QWidget* parent, const QColor& start);
// The kit message box (title, message, icon, button style), run modally.
int showMessage(QWidget* parent, const QString& message, const QString& title, int icon, int buttonStyle);
}
