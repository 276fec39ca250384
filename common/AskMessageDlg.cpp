/*
 * Asks whether files should be moved or deleted and hands the answer back as the dialog's result
 * code. The form class creates the label and buttons; the constructor then styles them, replaces
 * the form's title and size, and connects the clicks. Move ends through accept(), Delete through
 * its own code, Cancel and the close button through close(). One layout routine places everything:
 * it runs at the end of construction, after a text change and on each paint.
 */
#include "AskMessageDlg.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "ZvLanguageType.h"

#include <QCoreApplication>
#include <QLabel>

void Ui::AskMessageDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("AskMessageDlg"));
    dialog->resize(535, 117);
    m_btnCancel = new QZVBaseButton(dialog);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnDelete = new QZVBaseButton(dialog);
    m_btnDelete->setObjectName(QStringLiteral("m_btnDelete"));
    m_btnMove = new QZVBaseButton(dialog);
    m_btnMove->setObjectName(QStringLiteral("m_btnMove"));
    m_labMsg = new QLabel(dialog);
    m_labMsg->setObjectName(QStringLiteral("m_labMsg"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(10);
    m_labMsg->setFont(f);
    retranslateUi(dialog);
}

void Ui::AskMessageDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("AskMessageDlg", "Form"));
    m_labMsg->setText(QCoreApplication::translate(
        "AskMessageDlg", "Do you want to delete the seleted files or just move \nthe files from the list?"));
}

AskMessageDlg::AskMessageDlg(QWidget* parent) : QZVDialogEx(parent)
{
    // Must come first: the rest of the constructor works on the widgets created here.
    setupUi(this);
    QInitCtrlStyle::InitBg1(this);
    setDlgTitle(QStringLiteral("Zenvora Screen Recorder"));
    setFixedSize(390, 175);

    const QString root = QZVProjectPath::getResourcePath(QString());
    addCloseBtn(root + "/image/btn_close.png");
    addMinBtn(root + "/image/btn_min.png");
    addMaxBtn(root + "/image/btn_max.png");
    if (closeButton())
        connect(closeButton(), SIGNAL(clicked()), this, SLOT(close()));

    m_labMsg->setText(m_msgText);
    m_labMsg->move(40, 60);

    QInitCtrlStyle::InitZVButton1(m_btnCancel, 81, 24);
    QInitCtrlStyle::InitZVButton1(m_btnMove, 80, 24);
    QInitCtrlStyle::InitZVButton1(m_btnDelete, 80, 24);
    m_btnCancel->setText(QCoreApplication::translate("QObject", "Cancel"));
    m_btnMove->setText(QCoreApplication::translate("QObject", "Move files"));
    m_btnDelete->setText(QCoreApplication::translate("QObject", "Delete files"));

    // German, French and Japanese captions need wider buttons and a smaller font.
    const int lang = zvLanguageType();
    const bool wide = lang == 2 || lang == 3 || lang == 4;
    for (QZVBaseButton* b : {m_btnDelete, m_btnMove}) {
        b->resize(wide ? 110 : 80, 24);
        QInitCtrlStyle::InitFont(b, wide ? 10 : 12);
    }

    QPalette pal = m_labMsg->palette();
    pal.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::white));
    m_labMsg->setPalette(pal);
    QInitCtrlStyle::InitFont(m_labMsg, 12);

    connect(m_btnMove, SIGNAL(clicked()), this, SLOT(accept()));
    connect(m_btnDelete, SIGNAL(clicked()), this, SLOT(OnBtnDeleted()));
    connect(m_btnCancel, SIGNAL(clicked()), this, SLOT(close()));
    layoutControls();
}

AskMessageDlg::~AskMessageDlg() = default;

// The label is resized to the new text before the layout runs, because centring uses the label's
// width.
void AskMessageDlg::setMsgText(QString text)
{
    m_msgText = text;
    m_labMsg->setText(text);
    m_labMsg->adjustSize();
    layoutControls();
}

void AskMessageDlg::OnBtnDeleted()
{
    // 2 keeps this answer apart from accept() (1) and from a closed dialog (0), so callers must
    // compare the result code and not just test for non-zero.
    done(2);
}

// Cancel sits at the left edge; Move and Delete are packed from the right. All are centred in a 50
// pixel band that starts 58 above the bottom: with height 175 and buttons 24 high, y is 117 + 13 =
// 130.
void AskMessageDlg::layoutControls()
{
    const int W = width(), H = height();
    m_labMsg->move((W - m_labMsg->width()) / 2, 60);
    for (QZVBaseButton* b : {m_btnCancel, m_btnMove, m_btnDelete})
        b->move(b->x(), H - 58 + (50 - b->height()) / 2);
    m_btnCancel->move(28, m_btnCancel->y());
    m_btnMove->move(W - m_btnMove->width() - 28, m_btnMove->y());
    // Needs Move's final x, so Move is placed first. At width 390 with 80 pixel buttons, Move
    // lands at 282 and Delete at 282 - 16 - 80 = 186.
    m_btnDelete->move(m_btnMove->x() - 16 - m_btnDelete->width(), m_btnDelete->y());
}

void AskMessageDlg::paintEvent(QPaintEvent* e)
{
    QZVDialogEx::paintEvent(e);
    layoutControls();
}

#include "moc_AskMessageDlg.cpp"
