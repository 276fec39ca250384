#pragma once

#include "QSubMainMiddleWare.h"
#include "QZVInitMainWindow.h"

// The main window base joined with the sub-program mixin. The log starts only
// when the saved show-logs flag is on.
class QSubrOutlineMainWindow : public QZVInitMainWindow, public QSubMainMiddleWare
{
    Q_OBJECT
public:
    explicit QSubrOutlineMainWindow(QWidget* parent = nullptr);
    ~QSubrOutlineMainWindow() override;

    virtual void mainInfoInit();
    virtual void Init();

public slots:
    virtual void handleMessage(const QString& msg) = 0;
    void setSubProjectTitle(QString title) override;

protected:
    void retranslateUi() override { QZVInitMainWindow::retranslateUi(); }
    void InitMenu() override;
    void InitLogInfo() override;
};

// The editing-module layer: a hook before the initialisation, and a project
// re-initialisation runs Init again.
class QDQSubMainWindow : public QSubrOutlineMainWindow
{
    Q_OBJECT
public:
    explicit QDQSubMainWindow(QWidget* parent = nullptr);
    ~QDQSubMainWindow() override;

    void mainInfoInitSubProject() override;
    virtual void InitGlobalFunction() {}
    void Init() override;

public slots:
    void handleMessage(const QString& msg) override;

protected slots:
    void OnClose() override;

protected:
    void retranslateUi() override;
    void InitMessageBox() override {}
};
