/*
 * Builds a small fixed-size dialog with two radio buttons, a check box and OK, and reports the
 * choice through isCloseDlg and isNoShowThisDlg. The constructor creates the widgets with setupUi,
 * then styles and labels them, preselects an option from the saved configuration and connects the
 * signals. A radio click goes to OnClickRadio, which sets both buttons and passes the clicked one
 * to ChangeRadioBtnTextColor. The check box and OK get their places in resetControlLocation, not
 * in the constructor.
 */
#include "QShowCloseDlg.h"

#include "QBaseAppConfigure.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVProjectSetting.h"
#include "QZVRadioButton.h"

#include <QCoreApplication>

void Ui_QShowCloseDlg::setupUi(QDialog* dialog)
{
    // A name the caller set beforehand is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName("QShowCloseDlg");
    dialog->resize(315, 170);
    m_radioMin = new QZVRadioButton(dialog);
    m_radioMin->setObjectName("m_radioMin");
    m_radioClose = new QZVRadioButton(dialog);
    m_radioClose->setObjectName("m_radioClose");
    m_chkNote = new QZVCheckBox(dialog);
    m_chkNote->setObjectName("m_chkNote");
    m_btnOk = new QZVBaseButton(dialog);
    m_btnOk->setObjectName("m_btnOk");
    m_btnCancel = new QZVBaseButton(dialog);
    m_btnCancel->setObjectName("m_btnCancel");

    // The check box text colours; the radio buttons are recoloured by the dialog.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(205, 196, 180));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(205, 196, 180));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    m_radioMin->setPalette(palette);
    m_radioClose->setPalette(palette);
    m_chkNote->setPalette(palette);
    retranslateUi(dialog);
    // Matches slots named on_object_signal; OnClickRadio doesn't follow that pattern and is
    // connected by hand in the constructor.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_QShowCloseDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("QShowCloseDlg", "Dialog"));
}

QShowCloseDlg::QShowCloseDlg(QWidget* parent) : QZVDialogEx(parent)
{
    ui.setupUi(this);
    InitSelf();

    addCloseBtn(QZVProjectPath::getResourcePath("/image/btn_close.png"), true);
    addMinBtn(QZVProjectPath::getResourcePath("/image/btn_min.png"), true);
    addMaxBtn(QZVProjectPath::getResourcePath("/image/btn_max.png"), true);

    QInitCtrlStyle::InitZVButton(ui.m_btnCancel);
    QInitCtrlStyle::InitOKBtn(ui.m_btnOk);
    QInitCtrlStyle::InitRadio(ui.m_radioMin);
    QInitCtrlStyle::InitRadio(ui.m_radioClose);
    QInitCtrlStyle::InitCheckBox(ui.m_chkNote);
    QInitCtrlStyle::InitFont(ui.m_radioMin, 11);
    QInitCtrlStyle::InitFont(ui.m_radioClose, 11);
    QInitCtrlStyle::InitFont(ui.m_chkNote, 11);

    ui.m_chkNote->setText(tr("Don't remind me"));
    ui.m_chkNote->adjustSize();
    // The size hint can exceed the current width, and the larger one wins so the text has room: 90
    // against a hint of 104 gives 104.
    ui.m_chkNote->resize(qMax(ui.m_chkNote->width(), ui.m_chkNote->sizeHint().width()), ui.m_chkNote->height());
    ui.m_radioMin->setText(tr("Minimize to Tray"));
    ui.m_radioMin->adjustSize();
    ui.m_radioClose->setText(tr("Exit"));
    ui.m_radioClose->adjustSize();
    ui.m_btnOk->setText(tr("OK"));
    ui.m_btnCancel->setText(tr("Cancel"));

    ui.m_radioMin->move(50, 55);
    ui.m_radioClose->move(50, 80);
    ui.m_btnCancel->move(215, 125);
    ui.m_btnCancel->hide();

    // Exit is the default when the configuration is null or of another type; otherwise a true
    // m_bAutoCloseMin selects Exit and false selects Minimize to Tray.
    bool exitChosen = true;
    if (auto* cfg = dynamic_cast<QBaseCommonAppConfigure*>(QZVProjectSetting::projectInstance()->getProDataConfig()))
        exitChosen = cfg->m_bAutoCloseMin;
    QZVRadioButton* chosen = exitChosen ? ui.m_radioClose : ui.m_radioMin;
    chosen->setChecked(true);
    (exitChosen ? ui.m_radioMin : ui.m_radioClose)->setChecked(false);
    ChangeRadioBtnTextColor(chosen);

    if (m_btnClose)
        connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);
    // Cancel and the title bar's button close the dialog while OK accepts it, so the dialog's
    // result separates an answer from a dismissal.
    connect(ui.m_btnCancel, &QAbstractButton::clicked, this, &QWidget::close);
    connect(ui.m_btnOk, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(ui.m_radioMin, &QAbstractButton::clicked, this, &QShowCloseDlg::OnClickRadio);
    connect(ui.m_radioClose, &QAbstractButton::clicked, this, &QShowCloseDlg::OnClickRadio);
}

QShowCloseDlg::~QShowCloseDlg() {}

void QShowCloseDlg::InitSelf()
{
    QInitCtrlStyle::InitBg4(this);
    // The same size as in setupUi. The constructor's positions are plain pixels chosen within it,
    // so change them together.
    setFixedSize(315, 170);
}

bool QShowCloseDlg::isNoShowThisDlg() const
{
    return ui.m_chkNote->isChecked();
}

bool QShowCloseDlg::isCloseDlg() const
{
    // Reading one button is enough, because the constructor and OnClickRadio keep the other its
    // opposite.
    return ui.m_radioClose->isChecked();
}

void QShowCloseDlg::OnClickRadio()
{
    auto* from = qobject_cast<QZVRadioButton*>(sender());
    // The two buttons are not grouped: both are set on every click.
    ui.m_radioClose->setChecked(from == ui.m_radioClose);
    // Anything other than m_radioClose selects Minimize, so one button ends up checked. A click on
    // the button already chosen leaves it chosen.
    ui.m_radioMin->setChecked(from != ui.m_radioClose);
    ChangeRadioBtnTextColor(from);
}

void QShowCloseDlg::ChangeRadioBtnTextColor(QZVRadioButton* button)
{
    if (!button)
        return;
    auto paletteWith = [](const QColor& text) {
        // Starts from a fresh palette, so the colours setupUi gave the radio buttons are dropped.
        QPalette p;
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            p.setColor(g, QPalette::WindowText, text);
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(102, 102, 102));
        return p;
    };
    ui.m_radioMin->setPalette(paletteWith(QColor(255, 255, 255)));
    ui.m_radioClose->setPalette(paletteWith(QColor(255, 255, 255)));
    // Must follow the two white resets, or the highlight would be overwritten.
    button->setPalette(paletteWith(QColor(33, 242, 215)));
}

void QShowCloseDlg::paintEvent(QPaintEvent* e)
{
    QZVDialogEx::paintEvent(e);
}

void QShowCloseDlg::resetControlLocation()
{
    QZVDialogEx::resetControlLocation();
    // Both pointers are null until setupUi has made the widgets; an earlier call ends here.
    if (!ui.m_chkNote || !ui.m_btnOk)
        return;
    ui.m_chkNote->move(35, 115);
    // Centres OK on the check box: heights of 20 and 30 give 115 + (20 - 30) / 2 = 110. An OK
    // button 72 wide then starts at 315 - 72 - 28 = 215.
    const int y = ui.m_chkNote->y() + (ui.m_chkNote->height() - ui.m_btnOk->height()) / 2;
    ui.m_btnOk->move(width() - ui.m_btnOk->width() - 28, y);
}

#include "moc_QShowCloseDlg.cpp"
