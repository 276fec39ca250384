/*
 * Shows nine buttons in a 3 x 3 grid and keeps at most one of them chosen. The position of a
 * button in m_btnList is its alignment value, and clicks, programmatic selection and layout all
 * rely on that order. A click reaches OnBtnAlign(), which emits emitAlignment(), while
 * SetCurrentAlignment() changes the display silently, so an owner can load a value without hearing
 * it back. Both first release the whole grid and then check and disable the chosen button.
 */
#include "QNineGridsAlignmentWgt.h"

#include "QProjectConfig.h"
#include "QZVBaseButton.h"

#include <QCoreApplication>

void Ui::QNineGridsAlignmentWgt::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QNineGridsAlignmentWgt"));
    form->resize(110, 110);
    // Buttons and names run in parallel, row by row, and must keep the same order. Index 5 lands
    // in column 2, row 1, at (70, 35).
    QZVBaseButton** btns[] = { &m_btnLT, &m_btnT, &m_btnRT, &m_btnL, &m_btnC, &m_btnR, &m_btnLB, &m_btnB, &m_btnRB };
    const char* names[] = { "m_btnLT", "m_btnT", "m_btnRT", "m_btnL", "m_btnC", "m_btnR", "m_btnLB", "m_btnB", "m_btnRB" };
    for (int i = 0; i < 9; ++i) {
        *btns[i] = new QZVBaseButton(form);
        (*btns[i])->setObjectName(QString::fromLatin1(names[i]));
        (*btns[i])->setGeometry((i % 3) * 35, (i / 3) * 35, 30, 30);
    }
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui::QNineGridsAlignmentWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QNineGridsAlignmentWgt", "Form"));
    for (QZVBaseButton* b : { m_btnLT, m_btnT, m_btnRT, m_btnL, m_btnC, m_btnR, m_btnLB, m_btnB, m_btnRB })
        b->setText(QString());
}

// setupUi() must come first, because InitCtrls() copies the button pointers it creates.
QNineGridsAlignmentWgt::QNineGridsAlignmentWgt(QWidget* parent) : QZVWidget(parent)
{
    setupUi(this);
    InitCtrls();
}

QNineGridsAlignmentWgt::~QNineGridsAlignmentWgt() = default;

void QNineGridsAlignmentWgt::InitCtrls()
{
    // This order defines the numbers cast to NineGridsAlignment: m_btnLT is 0, m_btnC is 4 and
    // m_btnRB is 8.
    m_btnList = { m_btnLT, m_btnT, m_btnRT, m_btnL, m_btnC, m_btnR, m_btnLB, m_btnB, m_btnRB };
    for (QZVBaseButton* b : m_btnList)
        InitBtn(b);
}

void QNineGridsAlignmentWgt::InitBtn(QZVBaseButton* button)
{
    if (!button)
        return;
    button->setButtonImage(QZVProjectPath::getResourcePath() + "/image/CameraPreviewWgt/btn_camera_align.png", true);
    button->setCheckable(true);
    // clicked is not raised by setChecked(), which is why selecting from code emits no alignment.
    connect(button, &QZVBaseButton::clicked, this, &QNineGridsAlignmentWgt::OnBtnAlign);
}

void QNineGridsAlignmentWgt::SetButtonImage(QString path)
{
    m_strButtonImage = path;
    for (QZVBaseButton* b : m_btnList)
        b->setButtonImage(path, true);
}

// Only stores the origin, as SetButtonGap() does the spacing; the buttons move at the next
// resetControlLocation().
void QNineGridsAlignmentWgt::SetButtonGroupPos(int x, int y)
{
    m_nGroupX = x;
    m_nGroupY = y;
}

void QNineGridsAlignmentWgt::SetButtonGap(int x, int y)
{
    m_nGapX = x;
    m_nGapY = y;
}

// Enabling matters as much as unchecking, since the chosen button was disabled to stop a second
// click from unchecking it.
void QNineGridsAlignmentWgt::releaseAll()
{
    for (QZVBaseButton* b : m_btnList) {
        b->setChecked(false);
        b->setEnabled(true);
    }
}

// Works only as a slot, because the button is identified through sender(). The choice is set to
// none before the lookup, so a sender outside the list leaves the grid empty.
void QNineGridsAlignmentWgt::OnBtnAlign()
{
    QObject* from = sender();
    if (!from)
        return;
    releaseAll();
    m_nCurrentAlignment = -1;
    const int i = m_btnList.indexOf(static_cast<QZVBaseButton*>(from));
    if (i < 0)
        return;
    m_btnList.at(i)->setChecked(true);
    m_btnList.at(i)->setEnabled(false);
    m_nCurrentAlignment = i;
    emit emitAlignment(NineGridsAlignment(i));
}

// A value outside 0 to 8, such as -1, clears the grid and is still remembered as the current
// value.
void QNineGridsAlignmentWgt::SetCurrentAlignment(NineGridsAlignment alignment)
{
    if (m_btnList.isEmpty() || int(alignment) == m_nCurrentAlignment)
        return;
    releaseAll();
    m_nCurrentAlignment = int(alignment);
    if (alignment >= 0 && alignment <= 8) {
        m_btnList.at(alignment)->setChecked(true);
        m_btnList.at(alignment)->setEnabled(false);
    }
}

void QNineGridsAlignmentWgt::CancelAlign()
{
    if (m_nCurrentAlignment == -1)
        return;
    releaseAll();
    m_nCurrentAlignment = -1;
}

// Unlike CancelAlign(), this releases the buttons even if none is recorded as chosen.
void QNineGridsAlignmentWgt::ResetAlignment()
{
    releaseAll();
    m_nCurrentAlignment = -1;
}

void QNineGridsAlignmentWgt::resetControlLocation()
{
    QBaseDrawWidget::resetControlLocation();
    if (m_btnList.size() != 9 || !m_btnLT)
        return;
    // The first button's size sets the pitch for the whole grid. With 30 pixel buttons and a gap
    // of 1, column 2 starts 2 * 31 = 62 pixels from the group origin.
    const int w = m_btnLT->width(), h = m_btnLT->height();
    for (int i = 0; i < 9; ++i) {
        const int c = i % 3, r = i / 3;
        m_btnList.at(i)->move(m_nGroupX + c * (w + m_nGapX), m_nGroupY + r * (h + m_nGapY));
    }
}

#include "moc_QNineGridsAlignmentWgt.cpp"
