/*
 * Lets the user pick the image format and the folder for snapshots in a frameless window of fixed
 * size. The constructor builds the controls, then loads the stored suffix and folder into them, in
 * that order. Until OK the choices live in the combo box and in m_strPath; onOk writes both to the
 * settings and ends with accept(). Cancel and the title bar's close button go through close()
 * instead, so they reach closeEvent, which emits emitDlgClose. Positions are set in resizeEvent
 * alone, from the sizes the controls have by then.
 */
#include "QCaptureSettingDlg.h"

#include "QVEInitCtrlStyle.h"
#include "QVedioEditSettingXml.h"
#include "QZVBaseButton.h"
#include "QZVComboBox.h"
#include "QZVLineEdit.h"
#include "VECommonClass.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>

namespace {

// Adds no separator, so callers pass the name with its leading slash, as in "/bg_3.png".
QString captureSettingImage(const char* name)
{
    return VECommonClass::getCustomResPath() + QLatin1String(name);
}

// The form's grey label text, lighter when enabled.
void captureSettingFormPalette(QWidget* w, QPalette::ColorRole role)
{
    // Works on a copy of the palette, so the changes take effect only through setPalette. Active
    // and Inactive get the same colour, which keeps the text from changing when the window loses
    // focus.
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Active, role, QBrush(QColor(172, 170, 171)));
    pal.setBrush(QPalette::Inactive, role, QBrush(QColor(172, 170, 171)));
    pal.setBrush(QPalette::Disabled, role, QBrush(QColor(120, 120, 120)));
    w->setPalette(pal);
}

}  // namespace

// Creates the controls as children of the form, which therefore owns and deletes them. They get a
// size here but no position. The member pointers must be set before anything else in the class
// runs, since the other methods use them unchecked.
void Ui::QCaptureSettingDlg::setupUi(QDialog* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QCaptureSettingDlg"));
    form->resize(360, 230);
    QFont small(QStringLiteral("Tahoma"));
    small.setPointSize(8);
    auto label = [&](const char* name) {
        QLabel* l = new QLabel(form);
        l->setObjectName(QLatin1String(name));
        l->resize(61, 22);
        l->setFont(small);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        captureSettingFormPalette(l, QPalette::WindowText);
        return l;
    };
    auto button = [&](const char* name) {
        QZVBaseButton* b = new QZVBaseButton(form);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_labFormat = label("m_labFormat");
    m_cmbFormat = new QZVComboBox(form);
    m_cmbFormat->setObjectName(QStringLiteral("m_cmbFormat"));
    m_cmbFormat->resize(100, 22);
    captureSettingFormPalette(m_cmbFormat, QPalette::ButtonText);
    m_labPath = label("m_labPath");
    m_editPath = new QZVLineEdit(form);
    m_editPath->setObjectName(QStringLiteral("m_editPath"));
    m_editPath->resize(200, 23);
    m_btnOpen = button("m_btnOpen");
    m_btnOk = button("m_btnOk");
    m_btnCancel = button("m_btnCancel");
    m_btnClose = button("m_btnClose");
    m_btnMin = button("m_btnMin");
    m_btnMax = button("m_btnMax");
    retranslateUi(form);
}

void Ui::QCaptureSettingDlg::retranslateUi(QDialog* form)
{
    form->setWindowTitle(QCoreApplication::translate("QCaptureSettingDlg", "Dialog"));
}

QCaptureSettingDlg::QCaptureSettingDlg(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    const QString title = QObject::tr("Snapshot Setting");
    setDlgTitle(title);
    setWindowTitle(title);
    setTitleRect(QRect(0, 8, 0, 0));
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QVEInitCtrlStyle::SetPalette(this, QPalette::WindowText, QColor(255, 255, 255));
    setMoveTopHeight(30);
    setStretchWidth(6);
    setBackgroundImage(captureSettingImage("/bg_3.png"), false);
    setAttribute(Qt::WA_TranslucentBackground);
    QVEInitCtrlStyle::SetFont(this, 12);
    initControls();
    // Needs the items that initControls has added; on an empty combo box the stored suffix would
    // find no match.
    initCbbSuffix();
    setSavePath();
    setFixedSize(360, 230);
    setGridViewInfo(rectSize(50, 50), rectSize(50, 50), rectSize(50, 50), rectSize(50, 50));
}

QCaptureSettingDlg::~QCaptureSettingDlg() = default;

void QCaptureSettingDlg::initControls()
{
    m_btnClose->setButtonImage(captureSettingImage("/btn_close.png"), true);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);
    m_btnMin->setButtonImage(captureSettingImage("/btn_min.png"), true);
    m_btnMin->setEnabled(false);
    m_btnMax->setButtonImage(captureSettingImage("/btn_max.png"), true);
    m_btnMax->setEnabled(false);

    QVEInitCtrlStyle::SetLabel2(m_labFormat, QObject::tr("Format:"), 12);
    QVEInitCtrlStyle::SetQZVComboBox(m_cmbFormat);
    m_cmbFormat->setBtnMargins(83, 8, 0, 0);
    m_cmbFormat->addItem(QStringLiteral("JPG"));
    m_cmbFormat->addItem(QStringLiteral("PNG"));
    m_cmbFormat->setCurrentIndex(0);

    QVEInitCtrlStyle::SetLabel2(m_labPath, QObject::tr("Save to:"), 12);
    QVEInitCtrlStyle::SetQZVLineEdit(m_editPath);
    m_editPath->setAlignment(Qt::Alignment(5));
    // Read-only, so the text changes only through setSavePath and onOpenPath, which set m_strPath
    // along with it.
    m_editPath->setReadOnly(true);
    m_editPath->resize(m_editPath->width(), 23);

    m_btnOpen->setButtonImage(captureSettingImage("/btn_family.png"), true);
    m_btnOpen->setToolTip(QObject::tr("Please choose destination folder"));
    connect(m_btnOpen, &QAbstractButton::clicked, this, &QCaptureSettingDlg::onOpenPath);

    m_btnOk->setText(QObject::tr("OK"));
    QVEInitCtrlStyle::SetZVButton(m_btnOk, 64, 28);
    connect(m_btnOk, &QAbstractButton::clicked, this, &QCaptureSettingDlg::onOk);
    m_btnCancel->setText(QObject::tr("Cancel"));
    QVEInitCtrlStyle::SetZVButton(m_btnCancel, 64, 28);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QWidget::close);
}

// Compares the stored suffix exactly, case included. "PNG" selects row 1; a value that matches no
// row leaves the selection made by initControls, row 0 with JPG.
void QCaptureSettingDlg::initCbbSuffix()
{
    const QString suffix = QVedioEditSettingXml::getCaptureImgSuffix();
    for (int i = 0; i < m_cmbFormat->count(); ++i) {
        if (m_cmbFormat->itemText(i) == suffix) {
            m_cmbFormat->setCurrentIndex(i);
            return;
        }
    }
}

// Creates a missing folder, parents included, as soon as the dialog is built, before any OK. An
// empty stored path stands for the current directory in QDir, which exists, so nothing is created
// and the field stays empty.
void QCaptureSettingDlg::setSavePath()
{
    QString folder = QVedioEditSettingXml::getCaptrueImaSavePath();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    m_strPath = folder;
    m_editPath->setText(folder);
}

void QCaptureSettingDlg::onOpenPath()
{
    // The chooser starts in the folder already chosen, not in the process's
    // working directory.
    const QString folder = QFileDialog::getExistingDirectory(
        this, QObject::tr("Save to"), m_strPath,
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // A cancelled chooser returns an empty string; the earlier folder then stays in force.
    if (folder.isEmpty())
        return;
    m_strPath = folder;
    m_editPath->setText(folder);
}

// Stores the row's text rather than its index, because initCbbSuffix later looks the row up by
// that text.
void QCaptureSettingDlg::onOk()
{
    QVedioEditSettingXml::setCaptureImgSuffix(m_cmbFormat->currentText());
    QVedioEditSettingXml::setCaptrueImaPath(m_strPath);
    accept();
}

void QCaptureSettingDlg::closeEvent(QCloseEvent* e)
{
    // Emitted before the base class handles the event, so directly connected listeners run while
    // the dialog is still open.
    emit emitDlgClose();
    QZVDialog::closeEvent(e);
}

// Each control is placed from its neighbour's new position, so the order of the moves matters.
// right() and bottom() are the last pixel inside: a label at x 28 and 61 wide ends at 88, which
// puts the combo box at 94. With buttons of 64 by 28 in the 360 by 230 window, Cancel lands at
// 268, 174 and OK at 184, 174.
void QCaptureSettingDlg::resizeEvent(QResizeEvent*)
{
    m_btnClose->move(13, 13);
    m_btnMin->move(m_btnClose->geometry().right() + 9, 13);
    m_btnMax->move(m_btnMin->geometry().right() + 9, 13);
    m_labFormat->move(28, 63);
    m_cmbFormat->move(m_labFormat->geometry().right() + 6, m_labFormat->y());
    m_labPath->move(28, m_labFormat->geometry().bottom() + 20);
    m_editPath->move(m_labPath->geometry().right() + 6, m_labPath->y());
    m_btnOpen->move(m_editPath->geometry().right(), m_labPath->y());
    m_btnCancel->move(width() - m_btnCancel->width() - 28, height() - m_btnCancel->height() - 28);
    m_btnOk->move(m_btnCancel->x() - m_btnOk->width() - 20, m_btnCancel->y());
}

#include "moc_QCaptureSettingDlg.cpp"
