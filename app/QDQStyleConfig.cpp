/*
 * Gives the editing module its look: fonts, colours and buttons for single widgets, the options of
 * message boxes, and two ready-made dialogs. The static helpers change a widget once, at the call,
 * while the message box settings are filled in by a callback. The failure list paints a frame
 * behind a transparent text field, and the progress dialog keeps two labels aligned with its bar.
 * Both dialogs compute positions inside the project's transparent margins, so those have to be
 * added to every size and offset.
 */
#include "QDQStyleConfig.h"

#include "QBaseImageDraw.h"
#include "QDQPlayerCtrlWgt.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVBaseProgress.h"
#include "QZVInitStyleManager.h"
#include "QZVMessageBox.h"
#include "QZVScrollBar.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTextEdit>

namespace {
const char* const kModuleFamily = "helvetica neue";
const QColor kModuleText(46, 46, 46);
const QColor kModuleDisabledText(153, 153, 153);
} // namespace

void QDQStyleConfig::InitFont(void* widget, int pixelSize, bool bold)
{
    // The cast is unchecked: the pointer must be the address of the object's QWidget part. Null is
    // the only wrong value that is caught.
    auto* w = static_cast<QWidget*>(widget);
    if (!w)
        return;
    QFont font = w->font();
    font.setFamily(kModuleFamily);
    font.setPixelSize(pixelSize);
    // Passing false leaves a style name set earlier in place, so it does not turn a bold font back
    // to normal.
    if (bold)
        font.setStyleName("Bold");
    w->setFont(font);
}

void QDQStyleConfig::InitPalette(void* widget, QPalette::ColorRole role, QColor color)
{
    auto* w = static_cast<QWidget*>(widget);
    if (!w)
        return;
    QPalette palette = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(g, role, color);
    // Comes after the loop on purpose, as it overrides what the loop wrote. For the WindowText
    // role the active and inactive groups get the given colour but the disabled one stays grey;
    // for another role the disabled text turns grey as well.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kModuleDisabledText);
    w->setPalette(palette);
}

void QDQStyleConfig::InitLabel(QLabel* label, int pixelSize, bool bold)
{
    if (!label)
        return;
    InitFont(label, pixelSize, bold);
    InitPalette(label, QPalette::WindowText, kModuleText);
    // Shows the label as a side effect, so a label that should stay hidden must be hidden after
    // this call.
    label->show();
}

void QDQStyleConfig::InitZVButton(void* button, int width, int height)
{
    // Only a QZVBaseButton may be passed here, since the cast cannot tell another widget from one.
    auto* b = static_cast<QZVBaseButton*>(button);
    if (!b)
        return;
    b->setButtonImage(QDQUtil::DQResourcePath() + "/image/common/btn_common.png", true);
    b->setTextColor(kModuleText, kModuleText, kModuleText, kModuleDisabledText);
    b->resize(width, height);
    InitFont(b, 13, false);
}

void QDQStyleConfig::InitAudioDataAttribute(ZV_MEDIA_COM::AudioDataAttribute& attr)
{
    attr.columnWidth = 5;
    attr.columnSpacing = 12;
    attr.cornerRadius = -1.0;
    attr.drawType = 3;
    attr.waveHeight = 120;
    attr.waveEdgeColor = QColor(0, 0, 255);
    attr.waveCenterColor = QColor(177, 251, 255);
}

void QDQStyleConfig::InitMessageBox()
{
    // Only the function is handed over now. The texts are translated when it runs, so they follow
    // the translator installed at that time.
    QZVMessageBox::setOptionCallback(&QDQStyleConfig::messageBoxOption);
}

void QDQStyleConfig::messageBoxOption(QZVMessageBoxOption* option)
{
    if (!option)
        return;
    option->okText = QCoreApplication::translate("QDQStyleConfig", "OK");
    option->cancelText = QCoreApplication::translate("QDQStyleConfig", "Cancel");
    option->yesText = QCoreApplication::translate("QDQStyleConfig", "Yes");
    option->noText = QCoreApplication::translate("QDQStyleConfig", "No");
    const QColor white(255, 255, 255);
    // Index 3 is the disabled state, so it alone gets grey in the normal set. The accent set is
    // white in all four.
    for (int i = 0; i < 4; ++i) {
        option->normalTextColors[i] = i == 3 ? kModuleDisabledText : kModuleText;
        option->accentTextColors[i] = white;
    }
    option->accentButtonImage = QDQUtil::DQResourcePath() + "/image/common/btn_common1.png";
    option->dlgTop = 22;
    option->dlgBottom = 50;
    QFont font(kModuleFamily);
    font.setPixelSize(13);
    option->titleFont = font;
    option->messageFont = font;
    // Starts from the palette already in the option, so that roles other than the two text ones
    // keep their colours.
    QPalette palette = option->palette;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(g, QPalette::WindowText, kModuleText);
        palette.setColor(g, QPalette::Text, kModuleText);
    }
    option->palette = palette;
    option->iconRaise = 0;
    // The box joins the folder and the picture names as they stand.
    option->iconFolder = QDQUtil::DQResourcePath() + "/pic/";
}

// ---- failure list ----

QFailureListDlg::QFailureListDlg(const QString& framePicture, QWidget* parent) : QZVStandardDialog(parent)
{
    // A picture that fails to load leaves a null image, and paintEvent then leaves out the frame.
    m_listFrame.load(framePicture);
    QZVInitStyleManager::InitStyle(this, ZV_UI::ControlBackground, "FAILURELISTDLG");

    m_textEdit = new QTextEdit(this);
    m_textEdit->setReadOnly(true);
    m_textEdit->setAcceptRichText(true);
    // The field has no background or border of its own, so that the frame painted by the dialog
    // shows through.
    m_textEdit->setStyleSheet("background:transparent;border-width:0;border-style:outset");
    m_scrollbar = new QZVScrollBar(Qt::Vertical, m_textEdit);
    QZVInitStyleManager::InitStyle(m_scrollbar, ZV_UI::ControlScrollBar, "TEXTEDIT_SCROLL");
    m_textEdit->setVerticalScrollBar(m_scrollbar);

    setButtonPolicy(Ok);
    m_btnOk = getPolicyBtn(Ok);
    // The button may be missing, in which case it is neither styled nor connected.
    if (m_btnOk) {
        QZVInitStyleManager::InitStyle(m_btnOk, ZV_UI::ControlPushButton, "INIT_BTN_OK");
        m_btnOk->resize(75, 25);
        m_btnOk->setText(tr("OK"));
        connect(m_btnOk, &QAbstractButton::clicked, this, &QWidget::close);
    }
    addCloseBtn(QZVProjectPath::getResourcePath("/image/btn_close.png"), true);
    if (m_btnClose)
        connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);

    m_lblMessage = new QLabel(this);
    QZVInitStyleManager::InitStyle(m_lblMessage, ZV_UI::ControlLabel);
    m_lblMessage->setText(tr("Failed to import the following files:"));
    m_lblMessage->adjustSize();

    m_warning.load(QZVProjectPath::getResourcePath("/pic/warning.png"));

    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    // The visible part is 450 by 348, and the margins come on top. This size is also the minimum,
    // so the dialog can only grow.
    resize(450 + m.left() + m.right(), 348 + m.top() + m.bottom());
    setMinimumSize(size());
    setStretchPolicy(AllStretch);
    setTransparentW(m.left());
    setDlgTitle(tr("Failed"));
    setWindowTitle(tr("Failed"));
}

QFailureListDlg::~QFailureListDlg() {}

void QFailureListDlg::appendFailPath(const QString& path)
{
    // A path is text, never markup: "a<b>&c.mp4" shows as it is.
    m_textEdit->append(path.toHtmlEscaped());
}

void QFailureListDlg::setFailPathsList(const QStringList& paths)
{
    // Adds one line per path below those already there and does not clear the field; an empty list
    // changes nothing.
    for (const QString& p : paths)
        appendFailPath(p);
}

void QFailureListDlg::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    // The base class's layout is done by now; without a text field there is nothing more to place.
    if (!m_textEdit)
        return;
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    const int W = width() - m.left() - m.right();
    const int H = height() - m.top() - m.bottom();
    m_lblMessage->move(m.left() + 70, m.top() + 57 - m_lblMessage->height() / 2);
    // At the starting size the field is 450 - 70 = 380 wide and 348 - 157 = 191 high. It ends 65
    // px above the bottom of the visible part, which leaves that strip for the button.
    m_textEdit->setGeometry(m.left() + 35, m.top() + 92, W - 70, H - 157);
}

void QFailureListDlg::paintEvent(QPaintEvent* e)
{
    // The base class paints first, or its background would cover the picture and the frame.
    QZVStandardDialog::paintEvent(e);
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    const int W = width() - m.left() - m.right();
    const int H = height() - m.top() - m.bottom();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_warning.isNull()) {
        // Drawn at half its pixel size; the smooth transform set above keeps the scaled picture
        // from looking jagged.
        const QRect target(m.left() + 30, m.top() + 42, m_warning.width() / 2, m_warning.height() / 2);
        painter.drawImage(target, m_warning);
    }
    if (!m_listFrame.isNull()) {
        // The frame's top depends on the warning picture: one 60 px high gives 30 + 57 = 87, and a
        // missing one, with height 0, gives 57. The text field has a fixed top of 92, so a picture
        // of another height shifts the frame against the text.
        const int top = m_warning.height() / 2 + 57;
        const QRect frame(m.left() + 30, m.top() + top, (W - 31) - 30, (H - 66) - top);
        QBaseImageDraw::drawBtnImageBg(painter, frame, m_listFrame, true);
    }
}

// ---- progress dialog ----

QDQProgressDlg::QDQProgressDlg(QWidget* parent) : QZVStandardDialog(parent)
{
    QZVInitStyleManager::InitStyle(this, ZV_UI::ControlBackground, "QDQPROGRESSDLG");
    // The children are made before the resize below, so that a layout it causes finds them.
    Init();
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    setTransDlg(true);
    resize(495 + m.left() + m.right(), 150 + m.top() + m.bottom());
}

QDQProgressDlg::~QDQProgressDlg() {}

void QDQProgressDlg::Init()
{
    // Deleting null does nothing, so the first call passes straight through, and a later one
    // replaces the bar and labels instead of stacking new ones on top.
    delete m_progressBar;
    delete m_labLoadName;
    delete m_labprogress;
    m_progressBar = new QZVBaseProgress(this);
    QZVInitStyleManager::InitStyle(m_progressBar, ZV_UI::ControlProgressBar);
    m_progressBar->resize(500, 5);
    m_labLoadName = new QLabel(this);
    m_labprogress = new QLabel(this);
    for (QLabel* l : {m_labLoadName, m_labprogress})
        QZVInitStyleManager::InitStyle(l, ZV_UI::ControlLabel);

    addCloseBtn(QZVProjectPath::getResourcePath("/image/btn_close.png"), true);
    setButtonPolicy(Cancel);
    cancelBtn = getPolicyBtn(Cancel);
    if (cancelBtn) {
        QZVInitStyleManager::InitStyle(cancelBtn, ZV_UI::ControlPushButton, "QDQPROGRESSDLG_CANCELBTN");
        cancelBtn->setText(tr("Cancel"));
        connect(cancelBtn, &QAbstractButton::clicked, this, &QDQProgressDlg::OnBtnCancel);
    }
    if (m_btnClose)
        connect(m_btnClose, &QAbstractButton::clicked, this, &QDQProgressDlg::OnBtnClose);
}

void QDQProgressDlg::setProgressRange(int minimum, int maximum)
{
    if (m_progressBar)
        m_progressBar->setRange(minimum, maximum);
}

void QDQProgressDlg::setProgress(int value)
{
    if (m_progressBar)
        m_progressBar->setValue(double(value));
}

void QDQProgressDlg::setCustomClose(bool custom)
{
    // When true, the two buttons only emit their signals and the owner has to close the dialog.
    m_customClose = custom;
}

void QDQProgressDlg::setLoadTitie(const QString& title)
{
    const QFontMetrics fm(m_labLoadName->font());
    // The title may take a third of the dialog's width, margins included: a width of 495 allows
    // 165 px, and longer text ends in an ellipsis.
    m_labLoadName->setText(fm.elidedText(title, Qt::ElideRight, width() / 3));
    m_labLoadName->show();
    m_labLoadName->adjustSize();
}

void QDQProgressDlg::setProgressText(const QString& text)
{
    const QFontMetrics fm(m_labprogress->font());
    m_labprogress->setText(fm.elidedText(text, Qt::ElideRight, 150));
    m_labprogress->show();
    m_labprogress->adjustSize();
    // This label is aligned to the bar's right end, so a change in its width moves its left edge.
    // The title starts at a fixed x and needs no such step.
    placeAboveBar(m_labprogress, false);
}

void QDQProgressDlg::setLoadTitleAndProgressText(const QString& title, const QString& text)
{
    setLoadTitie(title);
    setProgressText(text);
}

void QDQProgressDlg::OnBtnCancel()
{
    // The signal goes out first, so a directly connected slot can still call setCustomClose to
    // keep the dialog open. Such a slot must not delete the dialog, because a member is read right
    // after it.
    emit btnCancelClicked();
    // The result 2 differs from QDialog's Accepted (1) and Rejected (0), so a caller of exec can
    // tell this way out from both.
    if (!m_customClose)
        done(2);
}

void QDQProgressDlg::OnBtnClose()
{
    emit btnCloseClicked();
    if (!m_customClose)
        done(2);
}

void QDQProgressDlg::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    if (!m_progressBar)
        return;
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    const int W = width() - m.left() - m.right();
    // The whole division 5 / 2 gives 2, so in a dialog 150 high the bar takes rows 73 to 77,
    // around row 75.
    m_progressBar->setGeometry(m.left() + 30, height() / 2 - 5 / 2, W - 60, 5);
    placeAboveBar(m_labLoadName, true);
    // The width has to be current before the next call, which counts back from the bar's right
    // end.
    m_labprogress->adjustSize();
    placeAboveBar(m_labprogress, false);
}

void QDQProgressDlg::placeAboveBar(QLabel* label, bool atStart)
{
    // The label's bottom row 11 px above the bar's top row; the title starts one
    // column into the bar, the progress text ends one column before its end.
    const QRect bar = m_progressBar->geometry();
    const int x = atStart ? bar.x() + 1 : bar.right() - label->width();
    // The + 1 is there because the bottom row of a label is y + height - 1. For a bar at row 73
    // and a label 15 high, y is 48 and the last row 62, which is 11 above the bar.
    label->move(x, bar.top() - 11 - label->height() + 1);
}

// ---- fonts ----

QString QDQCommonFont::getCommonFontPath()
{
    return QDQUtil::DQResourcePath() + "/font/TDefault.dat";
}

QString QDQCommonFont::getDataDefaultFont()
{
    return "Arial Unicode MS";
}

int QDQCommonFont::loadCommonFontData()
{
    QFontDatabase::addApplicationFont(QDQUtil::DQResourcePath() + "/font/TDefault.dat");
    // Only the second font's id is returned, or -1 if it could not be loaded; the result says
    // nothing about the first. Qt's font database needs a running GUI application, so call this
    // after that object is made.
    return QFontDatabase::addApplicationFont(QDQUtil::DQResourcePath() + "/font/TBDefault.dat");
}

#include "moc_QDQStyleConfig.cpp"
