/*
 * Lets the user name a custom format and set its encoder values. The opener fills the dialog with
 * setEncoderInfo() or setCostomEncoder(), and the embedded format set widget holds the values
 * until a getter copies them out. Confirming checks the title, marks the dialog as applied, emits
 * a signal and then accepts. When the format set widget reports a changed view, the dialog resizes
 * to fit the sections that are shown.
 */
#include "QFormatSetDialog.h"

#include "QAudioSetWidget.h"
#include "QFormatSetWidget.h"
#include "QProjectConfig.h"
#include "QVideoSetWidget.h"
#include "QZVBaseButton.h"
#include "QZVInitStyleManager.h"
#include "QZVLineEdit.h"
#include "QZVMessageBox.h"

#include <QKeyEvent>
#include <QLabel>

using namespace MEDIA_FORMAT;

QFormatSetDialog::QFormatSetDialog(QWidget* parent) : QZVStandardDialog(parent)
{
    QZVInitStyleManager::InitStyle(this, ZV_UI::ControlBackground, "DIALOG_BOTTOM_LINE",
                                   "QFormatSetWidget::QFormatSetWidget");
    setStretchPolicy(NoStretch);
    setStretchWidth(0);
    Init();
    resize(560, 410);
    setDlgTitle(QObject::tr("Format"));
    // Swaps the window type bits for a plain top-level window and keeps the other flags, without
    // the system frame.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask & ~Qt::FramelessWindowHint) | Qt::Window |
                   Qt::FramelessWindowHint);
    setFocusPolicy(Qt::ClickFocus);
}

QFormatSetDialog::~QFormatSetDialog()
{
    // Deleting the child here takes it off the dialog's child list, so the base destructor won't
    // delete it again.
    delete m_formatSet;
    m_formatSet = nullptr;
}

void QFormatSetDialog::Init()
{
    m_formatSet = new QFormatSetWidget(this);
    m_editTitle = new QZVLineEdit(this);
    m_labTitle = new QLabel(this);
    setButtonPolicy(Ok | Cancel);
    m_btnOk = getPolicyBtn(Ok);
    m_btnCancel = getPolicyBtn(Cancel);
    QZVInitStyleManager::InitStyle(m_btnOk, ZV_UI::ControlPushButton, "BUTTON_STRESS", "QFormatSetDialog::m_btnOk");
    QZVInitStyleManager::InitStyle(m_btnCancel, ZV_UI::ControlPushButton, QString(),
                                   "QFormatSetDialog::m_btnCancel");
    m_btnOk->resize(80, 25);
    m_btnCancel->resize(80, 25);
    // Needs the title label and both buttons to exist, as it uses them unchecked.
    retranslateUi();
    QZVInitStyleManager::InitStyle(m_labTitle, ZV_UI::ControlLabel, QString(), "QFormatSetDialog::m_labTitle");
    QZVInitStyleManager::InitStyle(m_editTitle, ZV_UI::ControlLineEdit, QString(), "QFormatSetDialog::m_editTitle");

    connect(m_btnCancel, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_btnOk, &QAbstractButton::clicked, this, &QFormatSetDialog::onBtnCreateAndApply);
    connect(m_formatSet, &QFormatSetWidget::emitrefreshFormatView, this, &QFormatSetDialog::OnFormatViewChange);

    addCloseBtn(QZVProjectPath::getResourcePath("/image/btn_close.png"), true);
    if (m_btnClose)
        connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);
}

void QFormatSetDialog::retranslateUi()
{
    if (m_formatSet)
        m_formatSet->retranslateUi();
    m_labTitle->setText(QObject::tr("Title:"));
    m_btnOk->setText(QObject::tr("OK"));
    m_btnCancel->setText(QObject::tr("Cancel"));
}

void QFormatSetDialog::setEncoderInfo(const MediaEncoderChunk& chunk, bool bCustom)
{
    // A format made from an encoder gets the longer label, so the button grows from 80 to 122 and
    // the bottom row is laid out again.
    if (!bCustom) {
        m_btnOk->setText(QObject::tr("Create and apply"));
        m_btnOk->resize(122, 25);
        resetBottomBtnLocation();
    }
    m_editTitle->setText(chunk.Name());
    m_formatSet->setEncoderInfo(chunk, bCustom);
}

void QFormatSetDialog::setCostomEncoder(const QFECostomEncoder& chunk)
{
    // Without a source encoder the dialog keeps its present contents.
    if (!chunk.sourceEncoder())
        return;
    m_editTitle->setText(chunk.Name());
    m_formatSet->setCostomEncoder(chunk);
}

void QFormatSetDialog::getCostomEncoder(QFECostomEncoder& chunk)
{
    const QString title = m_editTitle->text();
    QFEBaseChunk* parent = chunk.parentNode();
    // An unchanged title is kept as it is, and so is one for a chunk without a parent, where there
    // are no siblings to compare with. Any other title goes through the parent's
    // getUniqueChildName(), so the stored name may differ from the typed one.
    if (chunk.Name() == title || !parent)
        chunk.setName(title);
    else
        chunk.setName(parent->getUniqueChildName(title));
    m_formatSet->getCostomEncoder(chunk);
}

void QFormatSetDialog::getCostomEncoder(MediaEncoderChunk* chunk, QFECostomEncoder& costomChunk)
{
    if (m_formatSet)
        m_formatSet->getCostomEncoder(chunk, costomChunk);
}

void QFormatSetDialog::getCostomDefInfo(MediaDefInfo& defInfo)
{
    if (m_formatSet)
        m_formatSet->getCostomDefInfo(defInfo);
}

QDQFormatInfo QFormatSetDialog::getFormatInfo(QFECostomEncoder chunk)
{
    if (!m_formatSet)
        return QDQFormatInfo();
    return m_formatSet->getFormatInfo(chunk);
}

// Tests for empty text only, without trimming spaces. On failure the dialog stays open after the
// message.
bool QFormatSetDialog::titleGiven()
{
    if (!m_editTitle->text().isEmpty())
        return true;
    QZVMessageBox::ShowMessage(this, QObject::tr("The title cannot be empty!"), QObject::tr("Information"),
                               QZVMessageBox::HelpIcon,
                               QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
    return false;
}

void QFormatSetDialog::onBtnCreateAndApply()
{
    if (!titleGiven())
        return;
    // The flag and the signal come before accept(), so a directly connected slot can read the
    // title and values while the dialog is still open, and already sees isCloseMainFormatDlg() as
    // true.
    m_applied = true;
    emit emitCreateAndApply();
    accept();
}

void QFormatSetDialog::onBtnSaveAndApply()
{
    if (!titleGiven())
        return;
    m_applied = true;
    emit emitSaveAndApply();
    accept();
}

// Accepts without setting m_applied or emitting a signal, so isCloseMainFormatDlg() does not
// change here.
void QFormatSetDialog::onEditFormatFinsh()
{
    if (titleGiven())
        accept();
}

void QFormatSetDialog::OnFormatViewChange()
{
    // Full height is 410, or 300 when audio or video is hidden; a hidden quality section takes off
    // 50 more, giving 360 or 250. isHidden() reports only an explicit hide, so this also works
    // before the dialog is shown.
    int h = (m_formatSet->getAudioWgt()->isHidden() || m_formatSet->getVideoWgt()->isHidden()) ? 300 : 410;
    if (m_formatSet->getQualityWgt()->isHidden())
        h -= 50;
    resize(560, h);
}

void QFormatSetDialog::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    if (!m_formatSet)
        return;
    const int W = width();
    const int H = height();
    m_labTitle->adjustSize();
    m_editTitle->setGeometry(m_margins.left() + 77, m_margins.top() + 46, 280, 22);
    const QRect edit = m_editTitle->geometry();
    // QRect::bottom() is the last row inside the field. With zero margins and a size of 560 x 410
    // the field covers rows 46 to 67, and the format set runs from row 79 to 371, leaving 38 rows
    // for the buttons.
    const int top = edit.bottom() + 12;
    const int bottom = H - 1 - m_margins.bottom() - 38;
    m_formatSet->setGeometry(QRect(QPoint(m_margins.left(), top), QPoint(W - 1 - m_margins.right(), bottom)));
    // The label ends 10 to the left of the field and is centred on it vertically, which is why its
    // size is adjusted first.
    m_labTitle->move(edit.x() - 10 - m_labTitle->width(), edit.y() + edit.height() / 2 - m_labTitle->height() / 2);
}

void QFormatSetDialog::keyPressEvent(QKeyEvent* e)
{
    // QDialog would reject on Escape and press the default button on Return or Enter. Accepting
    // these keys here keeps them from closing the dialog.
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();
        return;
    default:
        QZVStandardDialog::keyPressEvent(e);
    }
}

#include "moc_QFormatSetDialog.cpp"
