/*
 * Builds a frameless sub-program dialog in one Init call and keeps its maximize and restore
 * buttons in step with the window state. Init runs the subclass hooks, sets size, margins, title
 * and colours, then creates the buttons and their texts. A record from the main program enters
 * through setMainProgramInfo and comes back through the overridden title and reset methods. The
 * second dialog class wraps Init with a hook before it and a change of window type after it.
 */
#include "QSubrOutlineDialog.h"

#include "QBaseAppConfigure.h"
#include "QDQStyleConfig.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVInitStyleManager.h"
#include "QZVProductSetting.h"
#include "QZVProjectSetting.h"

#include <QCloseEvent>
#include <QKeyEvent>

// Init is left to the owner to call after construction, because it uses pure virtual hooks that a
// subclass must supply.
QSubrOutlineDialog::QSubrOutlineDialog(QWidget* parent) : QZVStandardDialog(parent) {}

QSubrOutlineDialog::~QSubrOutlineDialog()
{
    if (QBaseAppConfigure* cfg = QZVProjectSetting::projectInstance()->getProDataConfig())
        cfg->saveValues();
}

void QSubrOutlineDialog::Init()
{
    InitProjectInfo();
    InitMessageBox();
    // Replaces the whole flag set. Qt hides a visible window when its flags change, so the dialog
    // has to be shown after Init.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setMouseTracking(true);
    setBackgroundImage(QZVProjectPath::getResourcePath("/image/background.png"), true);
    // The dialog starts at the background's logical size.
    const QImage bg(QZVProjectPath::getResourcePath("/image/background.png"));
    // A 1600x1000 picture gives an 800x500 dialog, which is also its minimum. If the picture does
    // not load, the size is left to InitSize.
    if (!bg.isNull()) {
        resize(bg.width() / 2, bg.height() / 2);
        setMinimumSize(size());
    }
    InitSize();

    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    const QMargins m = mainTransparentMargins();
    // The drag area includes the transparent border: a top margin of 10 and a dlgTop of 30 give
    // 40.
    setMoveTopHeight(m.top() + cfg->dlgTop());
    setWindowTitle(cfg->projectShortName());
    setDlgTitle(cfg->projectShortName());
    setTransparentW(m.left(), m.top(), m.right(), m.bottom());
    setStretchPolicy(AllStretch);
    setTitleRect(QRect(m.left(), m.top(), 0, 0));
    setAlignment(Qt::AlignCenter);
    QFont font = cfg->font();
    font.setPixelSize(14);

    QZVProductSetting::setAutoCheckUpdate(false);

    QPalette palette = this->palette();
    const QColor text = QZVInitStyleManager::getInstance()->projectPalette().textColor;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(g, QPalette::WindowText, QBrush(text, Qt::SolidPattern));
    setPalette(palette);
    setFont(font);

    // The buttons must exist before retranslateUi, which skips the tooltip of a button that is
    // still null.
    InitBtn();
    retranslateUi();
    setFocus(Qt::OtherFocusReason);
}

void QSubrOutlineDialog::InitBtn()
{
    addCloseBtn(QZVProjectPath::getResourcePath("/image/btn_close.png"), true);
    addMinBtn(QZVProjectPath::getResourcePath("/image/btn_min.png"), true);
    addMaxBtn(QZVProjectPath::getResourcePath("/image/btn_max.png"), true);
    addRestoreBtn(QZVProjectPath::getResourcePath("/image/btn_restore.png"), true);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_btnMin, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(m_btnMax, &QAbstractButton::clicked, this, &QSubrOutlineDialog::OnMaxSize);
    connect(m_btnRestore, &QAbstractButton::clicked, this, &QSubrOutlineDialog::OnRestoreSize);
    // addRestoreBtn leaves its button disabled, so it is enabled here once its click is connected.
    for (QZVBaseButton* b : {m_btnMin, m_btnMax, m_btnRestore})
        b->setEnabled(true);
    resizeShow();
}

void QSubrOutlineDialog::resizeShow()
{
    if (m_btnMax)
        m_btnMax->setVisible(!isMaxSize());
    if (m_btnRestore)
        m_btnRestore->setVisible(isMaxSize());
}

// Call this after Init, which sets AllStretch and enables both buttons again. The buttons are only
// disabled; resizeShow still decides which one is visible.
void QSubrOutlineDialog::setWindowsFixed()
{
    setStretchPolicy(NoStretch);
    for (QZVBaseButton* b : {m_btnMax, m_btnRestore}) {
        if (b)
            b->setEnabled(false);
    }
}

// Replaces an earlier button. Its signal connections go with it, so a caller other than InitBtn
// must connect and enable the new one.
void QSubrOutlineDialog::addRestoreBtn(QString image, bool visible)
{
    delete m_btnRestore;
    m_btnRestore = new QZVBaseButton(this);
    m_btnRestore->setButtonImage(image, true);
    m_btnRestore->setVisible(visible);
    m_btnRestore->setEnabled(false);
}

void QSubrOutlineDialog::setMainProgramInfo(QMainProgramInfo info)
{
    mainInfoChange(info);
}

void QSubrOutlineDialog::setSubProjectTitle(QString title)
{
    if (!title.isEmpty())
        setDlgTitle(title);
}

void QSubrOutlineDialog::OnMaxSize()
{
    OnBtnMax();
}

void QSubrOutlineDialog::OnRestoreSize()
{
    OnBtnMax();
}

// Both size buttons end up here. The base call comes first because resizeShow reads isMaxSize() to
// choose the button to show.
void QSubrOutlineDialog::OnBtnMax()
{
    QBaseDrawWidget::OnBtnMax();
    resizeShow();
}

void QSubrOutlineDialog::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    // A layout pass can come before InitBtn has made the button.
    if (!m_btnRestore)
        return;
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    // With left and top margins of 10 the button stands at (58, 15); without a transparent border
    // it stands at (49, 6).
    if (isTransDlg())
        m_btnRestore->move(m.left() + 48, m.top() + 5);
    else
        m_btnRestore->move(49, 6);
}

void QSubrOutlineDialog::retranslateUi()
{
    if (m_btnClose)
        m_btnClose->setToolTip(tr("Close"));
    if (m_btnMax)
        m_btnMax->setToolTip(tr("Maximize"));
    if (m_btnRestore)
        m_btnRestore->setToolTip(tr("Restore"));
    if (m_btnMin)
        m_btnMin->setToolTip(tr("Minimize"));
}

void QSubrOutlineDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // QDialog would reject on Escape and press the default button on Return or Enter.
        // Accepting the event also keeps it from passing to a parent widget.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void QSubrOutlineDialog::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    emit emitSubProjectClose();
}

QDQSubMainDialog::QDQSubMainDialog(QWidget* parent) : QSubrOutlineDialog(parent) {}

QDQSubMainDialog::~QDQSubMainDialog() {}

void QDQSubMainDialog::Init()
{
    InitGlobalFunction();
    QSubrOutlineDialog::Init();
    Qt::WindowFlags f = windowFlags();
    // Qt::Dialog contains the Qt::Window bit, so adding Qt::Window alone would leave a dialog type
    // in place. The type bits are cleared first and the other hints stay. This must follow the
    // base Init, which sets all flags anew.
    f &= ~(Qt::WindowType_Mask);
    setWindowFlags(f | Qt::Window | Qt::FramelessWindowHint);
}

void QDQSubMainDialog::InitMessageBox()
{
    QDQStyleConfig::InitMessageBox();
}

#include "moc_QSubrOutlineDialog.cpp"
