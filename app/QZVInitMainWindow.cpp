/*
 * Builds the application's main window on top of the frameless kit window and wires its buttons,
 * Help menu, log and tray reactions. Init drives the start: it calls the subclass hooks, reads the
 * project configuration for title, margins and font, then creates buttons and menu, opens the log
 * and sets the texts. After that the work is done by slots, which pass page and update requests to
 * QZVProductSetting and maximising to the base class. The menu bar is held in the title band by
 * placeMenuBar and an event filter, against the main window's own layout.
 */
#include "QZVInitMainWindow.h"

#include "KXLogFile.h"
#include "QBaseAppConfigure.h"
#include "QProjectConfig.h"
#include "QUiCommonInterface.h"
#include "QZVAboutDlg.h"
#include "QZVBaseButton.h"
#include "QZVInitStyleManager.h"
#include "QZVProductSetting.h"
#include "QZVProjectSetting.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

namespace {
const char* const kProductTitle = "Zenvora Screen Recorder";
const char* const kFullVersion = "2.6.0.57";

// Null when the project's configuration is not a QBaseCommonAppConfigure, so callers test the
// result before use.
QBaseCommonAppConfigure* commonConfig()
{
    return dynamic_cast<QBaseCommonAppConfigure*>(QZVProjectSetting::projectInstance()->getProDataConfig());
}
} // namespace

void Ui_MainWindow::setupUi(QMainWindow* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName("MainWindow");
    window->resize(562, 172);
    window->setFocusPolicy(Qt::StrongFocus);
    centralWidget = new QWidget(window);
    centralWidget->setObjectName("centralWidget");
    window->setCentralWidget(centralWidget);
    retranslateUi(window);
    // Connects slots named on_<object>_<signal> by object name, so the names must be set before
    // this call.
    QMetaObject::connectSlotsByName(window);
}

void Ui_MainWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "MainWindow"));
}

QZVInitMainWindow::QZVInitMainWindow(QWidget* parent) : QZVMainWindow(parent) {}

// The menus go before the actions they list. Before Init the menu and action pointers are still
// null, which delete accepts.
QZVInitMainWindow::~QZVInitMainWindow()
{
    delete m_popMenu;
    delete m_helpMenu;
    for (QAction* a : {m_actHome, m_actHelp, m_actAbout, m_actPrefer, m_actUpdates, m_actShowLog})
        delete a;
    delete m_translator;
    QProjectConfig::releaseProjectConfig();
}

// Calls pure virtual hooks, so it cannot run from this class's constructor. Call it once: InitBtn
// and InitMenu create new objects on each run.
void QZVInitMainWindow::Init(InitVersion version)
{
    m_initVersion = version;
    InitProjectInfo();
    InitMessageBox();
    // Without the system frame there are no native title buttons; InitBtn supplies the window's
    // own.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // Mouse tracking is set per widget, and the central widget covers the window, so both need it
    // to see moves without a pressed button. The central widget exists only once setupUi has run.
    setMouseTracking(true);
    if (Ui::MainWindow::centralWidget)
        Ui::MainWindow::centralWidget->setMouseTracking(true);
    setBackgroundImage(QZVProjectPath::getResourcePath("/image/background.png"), true);
    InitSize();

    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    setMoveTopHeight(cfg->getTransparentMargins().top() + cfg->dlgTop());
    setWindowTitle(cfg->projectName());
    const QMargins m = mainTransparentMargins();
    setTransparentW(m.left(), m.top(), m.right(), m.bottom());
    setDlgTitle(cfg->projectName());
    setTitleRect(QRect(m.left() + 50, m.top(), 0, 0));
    setAlignment(Qt::AlignCenter);

    QFont font = cfg->font();
    font.setPixelSize(14);
    QPalette palette = this->palette();
    const QColor text = QZVInitStyleManager::getInstance()->projectPalette().textColor;
    // All three groups get the same colour, so the text does not change when the window loses
    // focus or is disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(g, QPalette::WindowText, QBrush(text, Qt::SolidPattern));
    setPalette(palette);
    setFont(font);

    // Buttons come before the menu because placeMenuBar, called at the end of InitMenu, raises
    // them above the menu bar, and does so only once.
    InitBtn();
    InitMenu();
    InitLogInfo();
    InitLanguge();
    // Runs last, when the buttons and actions exist and InitLanguge has had its turn, so the texts
    // come out in the chosen language.
    retranslateUi();
}

// The window owns the translator from here on, since the destructor deletes it. It takes effect
// only when LangugeChangeSet installs it.
void QZVInitMainWindow::setTranslator(QTranslator* translator)
{
    m_translator = translator;
}

void QZVInitMainWindow::LangugeChangeSet(bool bChange)
{
    if (m_translator)
        QCoreApplication::installTranslator(m_translator);
    if (bChange)
        InitLanguge();
}

void QZVInitMainWindow::InitBtn()
{
    // Each entry points at the member to fill, so one loop creates all five buttons.
    struct Spec { QZVBaseButton** slot; const char* image; };
    const Spec specs[] = {{&m_btnMenu, "/image/btn_menu.png"},
                          {&m_btnClose, "/image/btn_close.png"},
                          {&m_btnMin, "/image/btn_min.png"},
                          {&m_btnMax, "/image/btn_max.png"},
                          {&m_btnRestore, "/image/btn_restore.png"}};
    for (const Spec& s : specs) {
        *s.slot = new QZVBaseButton(this);
        (*s.slot)->setButtonImage(QZVProjectPath::getResourcePath(s.image), true);
    }
    connect(m_btnClose, &QAbstractButton::clicked, this, &QZVInitMainWindow::OnClose);
    connect(m_btnMin, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(m_btnMenu, &QAbstractButton::clicked, this, &QZVInitMainWindow::OnMenu);
    connect(m_btnMax, &QAbstractButton::clicked, this, &QZVInitMainWindow::OnMaxSize);
    connect(m_btnRestore, &QAbstractButton::clicked, this, &QZVInitMainWindow::OnRestoreSize);
    resizeShow();
}

void QZVInitMainWindow::resizeShow()
{
    // Can be called before InitBtn, when there is nothing to switch. Afterwards exactly one of the
    // two buttons is shown.
    if (!m_btnMax || !m_btnRestore)
        return;
    m_btnMax->setVisible(!isMaxSize());
    m_btnRestore->setVisible(isMaxSize());
}

// Call it after InitBtn; buttons created later would start enabled.
void QZVInitMainWindow::setWindowsFixed()
{
    setStretchPolicy(NoStretch);
    if (m_btnMax)
        m_btnMax->setEnabled(false);
    if (m_btnRestore)
        m_btnRestore->setEnabled(false);
}

void QZVInitMainWindow::resetControlLocation()
{
    QBaseDrawWidget::resetControlLocation();
    // The base class may lay out before InitBtn has run. One pointer stands for all five buttons,
    // as they are created together.
    if (!m_btnClose)
        return;
    const QMargins m = mainTransparentMargins();
    const int l = m.left(), t = m.top();
    // With left and top margins of 10, Close sits at (15, 15), Minimize at (35, 15) and Maximize
    // at (55, 15).
    m_btnClose->move(l + 5, t + 5);
    m_btnMin->move(l + 25, t + 5);
    m_btnMax->move(l + 45, t + 5);
    // Shares the place of Maximize, because resizeShow shows only one of them.
    m_btnRestore->move(m_btnMax->x(), t + 5);
    m_btnMenu->move(l + 80, t + 5);
    // The menu bar takes up this place in the title band, so the button stays hidden.
    m_btnMenu->hide();
    placeMenuBar();
}

QPoint QZVInitMainWindow::menuBarPos() const
{
    // In the title band, right of the title buttons and left of the centred title.
    const QMargins m = const_cast<QZVInitMainWindow*>(this)->mainTransparentMargins();
    // The cast is needed because mainTransparentMargins is not a const method. With margins of 10
    // the result is (94, 10).
    return QPoint(m.left() + 84, m.top());
}

void QZVInitMainWindow::placeMenuBar()
{
    // A native menu bar lives outside the window and has no place in the title band.
    if (!m_menuBar || m_menuBar->isNativeMenuBar())
        return;
    // Moving only on a difference avoids pointless Move events, which the event filter watches.
    if (m_menuBar->pos() != menuBarPos())
        m_menuBar->move(menuBarPos());
    if (m_menuBarSized)
        return;
    m_menuBarSized = true;
    // Just the size of its one entry; unconstrained first so the hint is its own.
    m_menuBar->setMinimumSize(0, 0);
    m_menuBar->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Applies the style sheet first, so the size hint includes the item padding.
    m_menuBar->ensurePolished();
    const QSize hint = m_menuBar->sizeHint();
    // A hint of 58 by 26 becomes 62 by 22; a hint 200 wide is cut to 160, which keeps the bar from
    // growing over the title.
    m_menuBar->setFixedSize(qMin(hint.width() + 4, 160), qMin(hint.height(), 22));
    // The menu bar was created after the buttons and so lies above them; raising them keeps them
    // clickable where they overlap.
    for (QWidget* w : {static_cast<QWidget*>(m_btnMenu), static_cast<QWidget*>(m_btnClose),
                       static_cast<QWidget*>(m_btnMin), static_cast<QWidget*>(m_btnMax),
                       static_cast<QWidget*>(m_btnRestore)}) {
        if (w)
            w->raise();
    }
}

// The move is put off to the event loop so that it does not interfere with the layout pass in
// progress. It ends by itself: the Move event it causes finds the bar in place and starts no new
// timer. The window as timer context drops a pending call if the window is destroyed.
bool QZVInitMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The main window's layout puts its menu bar at the top-left corner,
    // over the title buttons; keep it in its place in the title band.
    if (watched == m_menuBar && event->type() == QEvent::Move && m_menuBar->pos() != menuBarPos())
        QTimer::singleShot(0, this, [this] { placeMenuBar(); });
    return QZVMainWindow::eventFilter(watched, event);
}

void QZVInitMainWindow::InitMenu()
{
    m_actHome = new QAction(tr("Home"), this);
    m_actHelp = new QAction(tr("Help"), this);
    m_actUpdates = new QAction(tr("Check for Updates"), this);
    m_actAbout = new QAction("About", this);
    m_actPrefer = new QAction("Preferences", this);
    // setLogEnable may have run earlier and created this action already.
    if (!m_actShowLog)
        m_actShowLog = new QAction(tr("Show Logs..."), this);

    m_menuBar = menuBar();
    m_menuBar->setStyleSheet("QMenuBar { background: transparent; color: white; }"
                             "QMenuBar::item { background: transparent; padding: 2px 10px; }"
                             "QMenuBar::item:selected { background: rgba(255, 255, 255, 40); }");
    m_helpMenu = m_menuBar->addMenu(tr("Help"));
    m_helpMenu->addAction(m_actPrefer);
    m_helpMenu->addAction(m_actAbout);
    m_helpMenu->addAction(m_actHelp);
    m_helpMenu->addAction(m_actHome);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(m_actUpdates);
    m_helpMenu->addAction(m_actShowLog);
    setMenuBar(m_menuBar);
    m_menuBar->installEventFilter(this);

    // The connection may exist from setLogEnable; a second one would run ActShowLog twice per
    // click.
    connect(m_actShowLog, &QAction::triggered, this, &QZVInitMainWindow::ActShowLog, Qt::UniqueConnection);
    connect(m_actHome, &QAction::triggered, this, &QZVInitMainWindow::ActOnHome);
    connect(m_actHelp, &QAction::triggered, this, &QZVInitMainWindow::ActOnHelp);
    connect(m_actAbout, &QAction::triggered, this, &QZVInitMainWindow::ActOnAbout);
    connect(m_actPrefer, &QAction::triggered, this, &QZVInitMainWindow::ActOnPreferDlg);
    connect(m_actUpdates, &QAction::triggered, this, &QZVInitMainWindow::ActOnUpdates);
    placeMenuBar();
}

void QZVInitMainWindow::retranslateUi()
{
    // About and Preferences are left out because their texts are fixed and not translated.
    auto texts = [this] {
        m_actHome->setText(tr("Home"));
        m_actHelp->setText(tr("Help"));
        m_actShowLog->setText(tr("Show Logs..."));
        m_actUpdates->setText(tr("Check for Updates"));
    };
    if (m_popMenu && m_actHome)
        texts();
    // InitMenu creates the help menu and the actions together, so a non-null menu means the
    // actions can be used.
    if (m_helpMenu) {
        m_helpMenu->setTitle(tr("Help"));
        texts();
    }
    if (m_btnClose) {
        m_btnClose->setToolTip(tr("Close"));
        m_btnMax->setToolTip(tr("Maximize"));
        m_btnRestore->setToolTip(tr("Restore"));
        m_btnMenu->setToolTip(tr("Menu"));
        m_btnMin->setToolTip(tr("Minimize"));
    }
}

void QZVInitMainWindow::OnClose()
{
    QDialogColseAnimation::ColseTransparentAnimation(*this);
}

void QZVInitMainWindow::OnMenu()
{
    // No pop-up menu is created in this class, so the click has an effect only if a subclass sets
    // m_popMenu. It opens 50 pixels left of the pointer.
    if (m_popMenu)
        m_popMenu->popup(QCursor::pos() - QPoint(50, 0));
}

void QZVInitMainWindow::ActOnHome()
{
    QZVProductSetting::openUrl(QUrl(QZVProductSetting::getProductHomeUrl()));
}

void QZVInitMainWindow::ActOnHelp()
{
    QZVProductSetting::openUrl(QUrl(QZVProductSetting::getProductHelpUrl()));
}

void QZVInitMainWindow::ActOnAbout()
{
    QZVAboutDlg dlg(this);
    CenterDlg(dlg);
    dlg.exec();
}

// A hook: the Preferences entry does nothing until a subclass overrides it.
void QZVInitMainWindow::ActOnPreferDlg() {}

void QZVInitMainWindow::ActOnUpdates()
{
    QZVProductSetting::checkForUpdate();
}

void QZVInitMainWindow::setAutoUpdate(bool bUpdate)
{
    QZVProductSetting::setAutoCheckUpdate(bUpdate);
}

void QZVInitMainWindow::ActShowLog()
{
    const QString path = QZVProjectSetting::getLogFilePath();
    // The path goes through "%s" so that a percent sign in it is not read as a format.
    qDebug("%s", path.toUtf8().constData());
    QUiCommonInterface::showFileInFolder(path.toUtf8().toStdString());
}

void QZVInitMainWindow::OnMaxSize()
{
    OnBtnMax();
}

void QZVInitMainWindow::OnRestoreSize()
{
    OnBtnMax();
}

void QZVInitMainWindow::OnBtnMax()
{
    QBaseDrawWidget::OnBtnMax();
    // Must follow the base call, because it reads the window state which that call leaves behind.
    resizeShow();
}

void QZVInitMainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // m_bActivation switches off all tray clicks. Reasons other than a single or double click,
    // such as the context menu, are ignored.
    if (!m_bActivation)
        return;
    if (reason == QSystemTrayIcon::DoubleClick)
        trayIconActivatedDoubleClick();
    else if (reason == QSystemTrayIcon::Trigger)
        trayIconActivatedTrigger();
}

void QZVInitMainWindow::trayIconActivatedTrigger()
{
    showNormal();
}

void QZVInitMainWindow::trayIconActivatedDoubleClick()
{
    showNormal();
}

void QZVInitMainWindow::trayActHideWindows()
{
    hide();
}

void QZVInitMainWindow::trayActShowWindows()
{
    show();
}

// Ends the event loop directly, without passing through OnClose.
void QZVInitMainWindow::trayActQuitWindows()
{
    QCoreApplication::quit();
}

void QZVInitMainWindow::InitLogInfo()
{
    // With InitLogBySubclass the subclass opens the log itself.
    if (m_initVersion != InitWithLog)
        return;
    KXLogEnable(true);
    InitLogPath();
}

void QZVInitMainWindow::writeLogHeader()
{
    KXLog("[UI] --------------- %s (version %s) ---------------", kProductTitle, kFullVersion);
    // The date and time are those of compiling this source file, not of linking the program.
    KXLog("[UI] Build Time: %s, %s", __DATE__, __TIME__);
    KXLog("[UI] System Version :%s", QUiCommonInterface::SystemVersionInfo().toUtf8().constData());
}

void QZVInitMainWindow::InitLogPath()
{
    const QString folder = QZVProjectPath::getLogFilePath();
    // The file name must match the one given to KXLogInit, since ActShowLog shows the path stored
    // here.
    QZVProjectSetting::setLogFilePath(folder + "/" + "log.txt");
    KXLogInit(folder.toUtf8().constData(), "log.txt");
    writeLogHeader();
}

// Each call with true opens the log again and writes a new header. The choice is also put into the
// common configuration, where InitLogMenuConfig finds it.
void QZVInitMainWindow::setLogEnable(bool bEnable)
{
    KXLogEnable(bEnable);
    if (bEnable)
        InitLogPath();
    // Covers a call before InitMenu, which then reuses this action.
    if (!m_actShowLog) {
        m_actShowLog = new QAction(tr("Show Logs..."), this);
        connect(m_actShowLog, &QAction::triggered, this, &QZVInitMainWindow::ActShowLog, Qt::UniqueConnection);
    }
    if (QBaseCommonAppConfigure* cfg = commonConfig())
        cfg->m_bShowLogs = bEnable;
    if (m_helpMenu) {
        // Removing does not delete the action, which belongs to the window, so it can be added
        // again later. When logging is on, it ends up last in the menu.
        m_helpMenu->removeAction(m_actShowLog);
        if (bEnable)
            m_helpMenu->addAction(m_actShowLog);
    }
}

// Run it after InitMenu: that adds the log entry regardless of the setting, and this takes it out
// again when logging is off.
void QZVInitMainWindow::InitLogMenuConfig()
{
    if (QBaseCommonAppConfigure* cfg = commonConfig())
        setLogEnable(cfg->m_bShowLogs);
}

#include "moc_QZVInitMainWindow.cpp"
