#pragma once

#include "QSRBaseMainWindow.h"

// The program's main window: the frame with the recorder's main widget.
class MainWindow : public QSRBaseMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void Init() override;

protected:
    void InitSize() override;
};
