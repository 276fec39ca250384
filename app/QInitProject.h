#pragma once

class QWidget;
class QZVMessageBoxOption;

// Tells the UI kit once who the program is and how it looks: names, margins,
// dialog bands, font, palette, default control styles and the message-box look.
class QInitProject
{
public:
    QInitProject() {}

    static void InitProject(QWidget* window);
    static void InitMessageBox();
    static void releseProject();
};

// Called by the kit for every new message box; a null record is ignored.
void MessageBoxOptionCallback(QZVMessageBoxOption* option);
