/*
 * Builds a fixed-size dialog around a form for audio tags and places the controls by hand in
 * pixels. SetSettings hands the settings to the form and loads them; after that OK accepts, while
 * Cancel and the close button first reset the form and then reject. The constructor creates the
 * children through setupUi, styles them and then calls resetControlLocation. That call sizes the
 * form, and the form's own resizeEvent places the fields inside it.
 */
#include "QAudioID3TagDlg.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVButtonExtend.h"
#include "QZVLineEdit.h"
#include "QZVSDComboBox.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

QID3InfoWidget::QID3InfoWidget(QWidget* parent) : QAudioTagForm(parent)
{
    QInitCtrlStyle::InitEditSDCombox(m_editGenre, 110, 21);
    m_editGenre->setItemTextMargins(2, 0, 4, 1);
    // The styling is skipped when the combo box offers no line edit.
    if (QLineEdit* editor = m_editGenre->lineEdit()) {
        QInitCtrlStyle::InitFont(editor, 12);
        QInitCtrlStyle::InitPalette(editor, QPalette::WindowText, QColor(255, 255, 255));
    }
}

// Focus changes reach the inner text edit, so the surrounding comments box is told to repaint
// itself. The event is not consumed here; the base form still decides its fate.
bool QID3InfoWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editComments->textEdit()
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_editComments->update();
    return QAudioTagForm::eventFilter(watched, event);
}

void QID3InfoWidget::resizeEvent(QResizeEvent*)
{
    // Fixed places, whatever the form's size.
    auto labelFor = [](QLabel* label, QWidget* edit, int rightEdge) {
        // Right-aligns the label at rightEdge and centres it on the 21 pixel field: a label 15
        // high beside a field at y = 30 sits at y = 33. The label's size is read as it is, so it
        // must be final by now.
        label->move(rightEdge - label->width(), edit->y() + (21 - label->height()) / 2);
    };
    QZVLineEdit* left[] = {m_editTitle, m_editAlbum, m_editArtist,
                           m_editComposer, m_editGrouping, m_editCopyright};
    QLabel* leftLabels[] = {m_labTitle, m_labAlbum, m_labArtist,
                            m_labComposer, m_labGrouping, m_labCopyright};
    // Both arrays must keep the same order and length, since index i pairs a field with its label.
    // The rows start at y = 30, 62 and so on to 190.
    for (int i = 0; i < 6; ++i) {
        left[i]->setGeometry(94, 30 + 32 * i, 110, 21);
        labelFor(leftLabels[i], left[i], 86);
    }
    // 222 is 30 + 32 * 6, the row after the six above. The box is taller than a row, so its label
    // is aligned to the top and not centred.
    m_editComments->setGeometry(94, 222, 155, 48);
    m_labComments->move(86 - m_labComments->width(), 222);

    // The second field follows the width of the "of" label, so adjustSize has to come before the
    // width is read. With a label 12 wide, the count field starts at 355 + 12 + 8 = 375.
    auto numberRow = [&](int y, QZVLineEdit* number, QLabel* label, QLabel* of, QZVLineEdit* count) {
        number->setGeometry(306, y, 42, 21);
        labelFor(label, number, 298);
        of->adjustSize();
        of->move(355, y + (21 - of->height()) / 2);
        count->setGeometry(of->x() + of->width() + 8, y, 42, 21);
    };
    numberRow(30, m_editDisc1, m_labDisc, m_labDiscOf, m_editDisc2);
    numberRow(62, m_editTrack1, m_labTrack, m_labTrackOf, m_editTrack2);

    m_editYear->setGeometry(306, 94, 110, 21);
    labelFor(m_labYear, m_editYear, 298);
    m_editGenre->setGeometry(306, 126, 110, 21);
    labelFor(m_labGenre, m_editGenre, 298);
    m_btnTagImg->move(306, 158);
    m_labCover->move(298 - m_labCover->width(), 158);
    // Lines up the right edges of the two buttons, so it has to follow the move of m_btnTagImg.
    m_btnDelete->move(m_btnTagImg->x() + m_btnTagImg->width() - m_btnDelete->width(), 158);
}

// The widgets are children of the dialog, which deletes them through Qt's parent ownership.
// m_wgtTag is created last, so once it is set the buttons exist as well; resetControlLocation
// relies on that.
void Ui::QAudioID3TagDlg::setupUi(QDialog* dialog)
{
    dialog->setObjectName("QAudioID3TagDlg");
    // A starting size; the constructor replaces it with a fixed one.
    dialog->resize(400, 300);
    dialog->setWindowTitle("Dialog");
    auto button = [dialog](const char* name) {
        auto* b = new QZVBaseButton(dialog);
        b->setObjectName(name);
        b->resize(75, 23);
        return b;
    };
    m_btnMin = button("m_btnMin");
    m_btnCancel = button("m_btnCancel");
    m_btnRestore = button("m_btnRestore");
    m_btnClose = button("m_btnClose");
    m_btnMax = button("m_btnMax");
    m_btnOK = button("m_btnOK");
    m_wgtTag = new QID3InfoWidget(dialog);
    m_wgtTag->setObjectName("m_wgtTag");
}

QAudioID3TagDlg::QAudioID3TagDlg(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    QInitCtrlStyle::InitBg4(this);
    setFixedSize(474, 383);
    setDlgTitle(tr("Tags"));

    QInitCtrlStyle::InitOKBtn(m_btnOK);
    m_btnOK->setText(tr("OK"));
    connect(m_btnOK, &QAbstractButton::clicked, this, &QAudioID3TagDlg::OnBtnOK);
    QInitCtrlStyle::InitZVButton(m_btnCancel, 0, 24);
    m_btnCancel->setText(tr("Cancel"));
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QAudioID3TagDlg::OnCancel);

    m_btnClose->setToolTip(tr("Close"));
    m_btnClose->setButtonImage(QZVProjectPath::getResourcePath("/image/btn_close.png"), true);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QAudioID3TagDlg::OnCancel);
    m_btnMin->setButtonImage(QZVProjectPath::getResourcePath("/image/btn_min.png"), true);
    m_btnMax->setButtonImage(QZVProjectPath::getResourcePath("/image/btn_max.png"), true);
    m_btnRestore->setButtonImage(QZVProjectPath::getResourcePath("/image/btn_max.png"), true);
    m_btnMin->setEnabled(false);
    m_btnMax->setEnabled(false);
    m_btnRestore->setEnabled(false);
    m_btnRestore->hide();
    // Runs after the styling because the places of OK and Cancel are worked out from the buttons'
    // sizes.
    resetControlLocation();
}

void QAudioID3TagDlg::SetSettings(QVideoEditingSettings* settings)
{
    // The form needs its settings before it can load from them, so the order of these two calls
    // matters.
    m_wgtTag->setEditSettings(settings);
    m_wgtTag->loadingSetting();
}

void QAudioID3TagDlg::OnBtnOK() { accept(); }

// The form is reset before reject(), so the old tags are back by the time the dialog's result is
// reported.
void QAudioID3TagDlg::OnCancel()
{
    m_wgtTag->ResetAudioTagInfo();
    reject();
}

void QAudioID3TagDlg::resetControlLocation()
{
    QZVDialog::resetControlLocation();
    if (!m_wgtTag)
        return;  // still being built
    const int W = width();
    const int H = height();
    m_btnClose->move(16, 13);
    m_btnMin->move(36, 13);
    m_btnMax->move(56, 13);
    // Centres the button in a strip 50 high that starts 58 above the bottom edge. Cancel is placed
    // from OK's position, so OK has to move first.
    m_btnOK->move(W - m_btnOK->width() - 28, H - 58 + (50 - m_btnOK->height()) / 2);
    m_btnCancel->move(m_btnOK->x() - m_btnCancel->width() - 16, m_btnOK->y());
    // The form ends where the button strip starts: with a height of 383 it runs from 30 over 295
    // pixels to 325, which is H - 58.
    m_wgtTag->setGeometry(8, 30, W - 16, H - 88);
}

#include "moc_QAudioID3TagDlg.cpp"
