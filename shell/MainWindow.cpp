/*
 * Runs the base window's set-up during construction, then creates the main widget in full project
 * mode and sets the texts last.
 */
#include "MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QSRBaseMainWindow(parent)
{
    if (Ui::MainWindow::centralWidget)
        Ui::MainWindow::centralWidget->setMouseTracking(true);
    Init();
}

MainWindow::~MainWindow() {}

void MainWindow::InitSize()
{
    QSRBaseMainWindow::InitSize();
}

void MainWindow::Init()
{
    QSRBaseMainWindow::Init();
    CreateMainWidget(ProjectMode_Full, this);
    retranslateUi();
}

#include "moc_MainWindow.cpp"
