#pragma once

#include "QSubMainMiddleWare.h"
#include "QZVStandardDialog.h"

#include <QMargins>

class QCloseEvent;
class QKeyEvent;

// The dialog twin of the window layers: the sub-program mixin over the kit's
// standard dialog, with one initialisation routine whose hooks subclasses fill.
// Escape and Return never close or accept it; destroying it saves the settings.
class QSubrOutlineDialog : public QZVStandardDialog, public QSubMainMiddleWare
{
    Q_OBJECT
public:
    explicit QSubrOutlineDialog(QWidget* parent = nullptr);
    ~QSubrOutlineDialog() override;

    void setMainProgramInfo(QMainProgramInfo info);
    void setSubProjectTitle(QString title) override;
    void addRestoreBtn(QString image, bool visible = true) override;
    virtual bool haveCustomTrayIcon() { return false; }
    void setWindowsFixed();
    void resizeShow();
    QZVBaseButton* restoreButton() const { return m_btnRestore; }

    virtual void Init();
    void retranslateUi() override;

signals:
    void emitSubProjectClose();

protected slots:
    virtual void OnMaxSize();
    virtual void OnRestoreSize();
    virtual void OnBtnMax();

protected:
    virtual void InitProjectInfo() = 0;
    virtual void InitMessageBox() = 0;
    virtual QMargins mainTransparentMargins() = 0;
    virtual void InitSize() {}
    virtual void InitBtn();
    void resetControlLocation() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// The editing module's dialog layer: a hook before the initialisation, the
// module's message-box look, and a normal (not dialog-type) frameless window.
class QDQSubMainDialog : public QSubrOutlineDialog
{
    Q_OBJECT
public:
    explicit QDQSubMainDialog(QWidget* parent = nullptr);
    ~QDQSubMainDialog() override;

    void mainInfoInitSubProject() override {}
    virtual void InitGlobalFunction() {}
    void Init() override;

protected:
    void InitMessageBox() override;
};
