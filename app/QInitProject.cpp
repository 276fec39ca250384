/*
 * Fills the shared project settings and hands the UI kit the callbacks that style controls and
 * message boxes. InitProject writes the settings, edits the palette and registers the control
 * style functions. InitMessageBox registers MessageBoxOptionCallback, which fills in the record it
 * is given. Neither calls the other, so a program that wants both looks must call both.
 */
#include "QInitProject.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVInitStyleManager.h"
#include "QZVMessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QWidget>

void QInitProject::InitProject(QWidget* window)
{
    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    cfg->setCompanyName("Zenvora");
    cfg->setProjectName("Zenvora Screen Recorder");
    cfg->setProjectShortName("Screen Recorder");
    cfg->setProjectVersionName("");
    cfg->setTransparentMargins(8);
    // The margin of 8 and the bands of 22 and 50 appear again in MessageBoxOptionCallback; change
    // both places to keep dialogs and message boxes alike.
    cfg->setDlgTopAndBottom(22, 50);
    if (window)
        cfg->setFont(window->font());

    QZVInitStyleManager* styles = QZVInitStyleManager::getInstance();
    // Working on a copy of the current palette keeps the colours not named here.
    QZVProjectPalette palette = styles->projectPalette();
    palette.textColor = QColor(255, 255, 255);
    palette.textColor2 = QColor(102, 102, 102);
    palette.textColor3 = QColor(255, 255, 255);
    palette.linkColor = QColor(33, 242, 215);
    styles->setProjectPalette(palette);

    styles->setControlStyleFun(ZV_UI::ControlBackground, &QInitCtrlStyle::InitBg4, "ZVABOUT_DLG");
    // The cast picks the overload that takes a single void pointer, the form registered here.
    styles->setControlStyleFun(ZV_UI::ControlPushButton, static_cast<void (*)(void*)>(&QInitCtrlStyle::InitZVButton), QString());
    styles->setControlStyleFun(ZV_UI::ControlLineEdit, static_cast<void (*)(void*)>(&QInitCtrlStyle::InitLineEdit), QString());
}

void QInitProject::InitMessageBox()
{
    QZVMessageBox::setOptionCallback(&MessageBoxOptionCallback);
}

void QInitProject::releseProject()
{
    // Releases the settings; the styles and the message-box callback registered above are not
    // withdrawn here.
    QProjectConfig::releaseProjectConfig();
}

void MessageBoxOptionCallback(QZVMessageBoxOption* option)
{
    if (!option)
        return;
    // The texts are looked up on each call, so a translator installed later affects the next box.
    option->okText = QCoreApplication::translate("QObject", "OK");
    option->cancelText = QCoreApplication::translate("QObject", "Cancel");
    option->yesText = QCoreApplication::translate("QObject", "YES");
    option->noText = QCoreApplication::translate("QObject", "NO");
    const QColor white(255, 255, 255);
    const QColor dark(24, 24, 24);
    const QColor off(119, 115, 115);
    // Entries 0 to 2 share one colour and entry 3 takes the grey, in both arrays.
    const QColor normal[4] = {white, white, white, off};
    const QColor accent[4] = {dark, dark, dark, off};
    for (int i = 0; i < 4; ++i) {
        option->normalTextColors[i] = normal[i];
        option->accentTextColors[i] = accent[i];
    }
    option->dlgTop = 22;
    option->dlgBottom = 50;
    QFont font("Tahoma");
    font.setPixelSize(12);
    option->titleFont = font;
    option->messageFont = font;
    QPalette palette = option->palette;
    // The disabled group gets white as well, so text in a disabled widget keeps the same colour.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(g, QPalette::WindowText, white);
        palette.setColor(g, QPalette::Text, white);
    }
    option->palette = palette;
    option->iconRaise = -7;
    option->accentButtonImage = QZVProjectPath::getResourcePath() + "/image/common/btn_common_color.png";
    option->transparentMargins = QMargins(8, 8, 8, 8);
    // The application's dark message-box skin, on which the white texts read.
    const QString skin = QZVProjectPath::getResourcePath("/pic/");
    // Without the background picture, the icon folder already in the option stays.
    if (QFile::exists(skin + "bg_msg.png"))
        option->iconFolder = skin;
}
