/*
 * Builds a fixed-size dialog around QAutoStopWgt, which does the editing and saving. The
 * constructor creates the buttons, then the panel, and only then sets the texts and the layout, as
 * those two steps use both. OK asks the panel to save and accepts the dialog only on success;
 * Cancel and Close just close it.
 */
#include "QAutoStopDlg.h"

#include "QAutoStopWgt.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"

namespace {

QZVBaseButton* autoStopDlgButton(QDialog* dialog, const char* name)
{
    auto* btn = new QZVBaseButton(dialog);
    btn->setObjectName(QString::fromLatin1(name));
    return btn;
}

} // namespace

void Ui::QAutoStopDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("QAutoStopDlg"));
    m_btnClose = autoStopDlgButton(dialog, "m_btnClose");
    m_btnOK = autoStopDlgButton(dialog, "m_btnOK");
    m_btnCancel = autoStopDlgButton(dialog, "m_btnCancel");
    m_btnMin = autoStopDlgButton(dialog, "m_btnMin");
    m_btnRestore = autoStopDlgButton(dialog, "m_btnRestore");
    m_btnMax = autoStopDlgButton(dialog, "m_btnMax");
    // Resolves to the form's own retranslateUi(QDialog*), not to the dialog's version without
    // arguments, which needs the panel.
    retranslateUi(dialog);
}

void Ui::QAutoStopDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Dialog"));
}

QAutoStopDlg::QAutoStopDlg(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    QInitCtrlStyle::InitBg5(this);
    setDlgTitle(tr("Auto stop recording"));
    setFixedSize(440, 302);

    // The false argument makes the panel edit the saved rule and not the one-off rule.
    m_pAutoStopWgt = new QAutoStopWgt(false, this);
    m_pAutoStopWgt->setBackgrounColor(QColor(24, 24, 24));

    QInitCtrlStyle::InitOKBtn(m_btnOK);
    connect(m_btnOK, &QAbstractButton::clicked, this, &QAutoStopDlg::OnBtnOK);
    m_btnOK->setFocus();
    QInitCtrlStyle::InitZVButton(m_btnCancel);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QDialog::close);
    m_btnClose->setButtonImage(QZVProjectPath::getResourcePath(QStringLiteral("/image/btn_close.png")), true);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QDialog::close);
    m_btnMin->setButtonImage(QZVProjectPath::getResourcePath(QStringLiteral("/image/btn_min.png")), true);
    m_btnMax->setButtonImage(QZVProjectPath::getResourcePath(QStringLiteral("/image/btn_max.png")), true);
    m_btnRestore->setButtonImage(QZVProjectPath::getResourcePath(QStringLiteral("/image/btn_max.png")), true);
    m_btnMin->setEnabled(false);
    m_btnMax->setEnabled(false);
    m_btnRestore->setEnabled(false);
    // Placed at the same position as m_btnMax, so only one of the two may be visible.
    m_btnRestore->hide();
    retranslateUi();
    resetControlLocation();
}

QAutoStopDlg::~QAutoStopDlg() {}

void QAutoStopDlg::retranslateUi()
{
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    m_btnClose->setToolTip(tr("Close"));
    m_pAutoStopWgt->retranslateUi();
}

void QAutoStopDlg::OnBtnOK()
{
    // Save() returns false after reporting a bad value, and the dialog then stays open for a
    // correction.
    if (m_pAutoStopWgt->Save())
        accept();
}

void QAutoStopDlg::resetControlLocation()
{
    QZVDialog::resetControlLocation();
    if (!m_pAutoStopWgt)
        return; // still being built
    const int W = width();
    const int H = height();
    m_btnClose->move(16, 13);
    m_btnMin->move(36, 13);
    m_btnMax->move(56, 13);
    m_btnRestore->move(56, 13);
    // At 440x302 the panel is 424x214 from (8, 30) and ends at y 244, where the button band
    // starts; the band is 50 high and leaves 8 free below it.
    m_pAutoStopWgt->setGeometry(8, 30, W - 16, H - 88);
    const int bandTop = H - 58;
    const int band = 50;
    // The row is built from the right edge: OK has to be placed first, since Cancel's x is derived
    // from it.
    m_btnOK->move(W - 28 - m_btnOK->width(), bandTop + (band - m_btnOK->height()) / 2);
    m_btnCancel->move(m_btnOK->x() - 16 - m_btnCancel->width(),
                      bandTop + (band - m_btnCancel->height()) / 2);
}

#include "moc_QAutoStopDlg.cpp"
