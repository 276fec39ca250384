/*
 * Builds the window shown during an export and keeps its bar and percentage current. The
 * constructor creates the widgets from the form, styles and texts them, then fixes the window
 * size. The form's coordinates are a starting point: resetControlLocation() places the controls
 * from the current width and height, and setProgressValue() calls it after each new value. Cancel
 * and the title close button both end in onClose(), which stops no export itself but leaves that
 * to whoever is connected to emitCancel().
 */
#include "QConvertProgressDlg.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVBaseProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>

void Ui::QConvertProgressDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("QConvertProgressDlg"));
    dialog->resize(478, 154);
    m_btnCancel = new QZVBaseButton(dialog);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnCancel->setGeometry(QRect(370, 120, 75, 23));
    m_lblConvert = new QLabel(dialog);
    m_lblConvert->setObjectName(QStringLiteral("m_lblConvert"));
    m_lblConvert->setGeometry(QRect(20, 50, 71, 20));
    m_bpConvert = new QZVBaseProgress(dialog);
    m_bpConvert->setObjectName(QStringLiteral("m_bpConvert"));
    m_bpConvert->setGeometry(QRect(40, 80, 371, 16));
    m_labPro = new QLabel(dialog);
    m_labPro->setObjectName(QStringLiteral("m_labPro"));
    m_labPro->setGeometry(QRect(350, 50, 54, 12));
    retranslateUi(dialog);
    // Works by object name, so it has to follow the setObjectName() calls. The slot declared in
    // this class does not have the on_object_signal form, which is why initControls() connects it
    // explicitly.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui::QConvertProgressDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("QConvertProgressDlg", "Dialog"));
    m_btnCancel->setText(QCoreApplication::translate("QConvertProgressDlg", "Cancel"));
    m_lblConvert->setText(QCoreApplication::translate("QConvertProgressDlg", "Converting"));
    m_labPro->setText(QCoreApplication::translate("QConvertProgressDlg", "TextLabel"));
}

QConvertProgressDlg::QConvertProgressDlg(QWidget* parent) : QZVDialogEx(parent)
{
    setupUi(this);
    initControls();
    // Replaces the 478 x 154 set by the form, so the layout is computed from 438 x 146.
    setFixedSize(438, 146);
}

QConvertProgressDlg::~QConvertProgressDlg() = default;

void QConvertProgressDlg::initControls()
{
    QInitCtrlStyle::InitBg4(this);
    // The skin takes the face's own size; the form's size stays.
    const QSize cancelSize = m_btnCancel->size();
    QInitCtrlStyle::InitZVButton(m_btnCancel);
    m_btnCancel->resize(cancelSize);

    const QString title = QCoreApplication::translate("QObject", "Export");
    setDlgTitle(title);
    setWindowTitle(title);

    const QString root = QZVProjectPath::getResourcePath(QString());
    addCloseBtn(root + "/image/btn_close.png", true);
    if (closeButton())
        connect(closeButton(), SIGNAL(clicked()), this, SLOT(onClose()));
    addMinBtn(root + "/image/btn_min.png", true);
    addMaxBtn(root + "/image/btn_max.png", true);

    connect(m_btnCancel, SIGNAL(clicked()), this, SLOT(onClose()));

    QInitCtrlStyle::InitFont(m_lblConvert, 12);
    QPalette pal = m_lblConvert->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    m_lblConvert->setPalette(pal);

    m_bpConvert->setBottomImage(root + "/image/PlayerImage/slider_bottom.png");
    m_bpConvert->setTopImage(root + "/image/PlayerImage/slider_top.png");

    m_labPro->setText(QStringLiteral("0%"));
    m_labPro->adjustSize();
    // Replaces the text set by retranslateUi(); calling that function again later would bring back
    // the form's texts and title.
    m_lblConvert->setText(QCoreApplication::translate("QObject", "Exporting file, please wait..."));
    m_lblConvert->adjustSize();

    m_bpConvert->setCircle(true);
    m_bpConvert->setCircleLenght(4);
    m_bpConvert->setFormat(QString());
    m_bpConvert->setValue(0.0);
}

void QConvertProgressDlg::setProgressValue(float value)
{
    m_bpConvert->setValue(double(value));
    // The cast drops the fraction, so 99.9 shows as "99%" while the bar receives the unrounded
    // value. The label is resized before the layout runs because its position is computed from its
    // width.
    m_labPro->setText(QString::number(int(value)) + "%");
    m_labPro->adjustSize();
    resetControlLocation();
}

void QConvertProgressDlg::resetControlLocation()
{
    const int W = width(), H = height();
    m_lblConvert->move(28, 50);
    const int h = m_bpConvert->height();
    // With H = 146 and a bar 16 high, y is (146 - 16 - 38) / 2 + 30 = 76; with W = 438 the bar is
    // 382 wide, leaving 28 on either side.
    m_bpConvert->setGeometry(28, (H - h - 38) / 2 + 30, W - 56, h);
    // Aligns the label's right end with the bar's, so the text grows to the left from "9%" to
    // "100%".
    m_labPro->move(m_bpConvert->x() + m_bpConvert->width() - 1 - m_labPro->width(), m_lblConvert->y());
    m_btnCancel->move(W - m_btnCancel->width() - 28, H - m_btnCancel->height() - 20);
}

void QConvertProgressDlg::onClose()
{
    // Closing comes first, so a slot connected directly to emitCancel() runs after close() has
    // returned.
    close();
    emit emitCancel();
}

#include "moc_QConvertProgressDlg.cpp"
