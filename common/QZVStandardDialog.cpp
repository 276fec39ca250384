/*
 * Builds two dialog frames and places their buttons. Title buttons come from makeTitleButton,
 * which replaces the one a slot held before. QZVStandardDialog also keeps a bottom row in
 * m_bottomBtns, ordered from left to right, where each button carries its policy value as user
 * variant so that getPolicyBtn can find it. Its two reset methods move the buttons into place,
 * while QZVDialogEx places a title button once, when it is added.
 */
#include "QZVStandardDialog.h"

#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVInitStyleManager.h"

#include <QVariant>

namespace zvdialog {

// The old button is destroyed, and its signal connections with it, so callers have to connect
// again after a replacement. slot is a reference, which puts the new button straight into the
// caller's member.
QZVBaseButton* makeTitleButton(QWidget* parent, QZVBaseButton*& slot, const QString& image, bool visible,
                               bool enabled, bool closeTip)
{
    delete slot;
    slot = new QZVBaseButton(parent);
    slot->setButtonImage(image, true);
    slot->setVisible(visible);
    slot->setEnabled(enabled);
    if (closeTip)
        slot->setToolTip(QObject::tr("Close"));
    return slot;
}

} // namespace zvdialog

QZVStandardDialog::QZVStandardDialog(QWidget* parent) : QZVDialog(parent)
{
    setStretchPolicy(NoStretch);
    // Gets past the early return because m_okBeforeCancel starts as true; the row is still empty,
    // so no button moves.
    setCancelOkLocat(false);
}

QZVStandardDialog::~QZVStandardDialog()
{
    // Deleting a child takes it off its parent's list, so QWidget does not delete it a second
    // time.
    delete m_btnClose;
    delete m_btnMin;
    delete m_btnMax;
    delete m_btnRestore;
}

// policy combines the Cancel and Ok bits. The whole row is rebuilt, which also destroys buttons
// made by addButton. With policy 3 and m_okBeforeCancel false the row becomes Cancel, OK.
void QZVStandardDialog::setButtonPolicy(int policy)
{
    qDeleteAll(m_bottomBtns);
    m_bottomBtns.clear();
    const int first = m_okBeforeCancel ? Ok : Cancel;
    const int second = m_okBeforeCancel ? Cancel : Ok;
    if (policy & first)
        createPolicyBtn(first);
    if (policy & second)
        createPolicyBtn(second);
    resetBottomBtnLocation();
}

// Appends the button at the right end of the row but does not place it; that waits for the next
// resetBottomBtnLocation.
QZVBaseButton* QZVStandardDialog::createPolicyBtn(int value)
{
    auto* btn = new QZVBaseButton(this);
    QZVInitStyleManager::InitStyle(btn, ZV_UI::ControlPushButton, QString(),
                                   QString("QZVStandardDialog::btn:%1").arg(value));
    btn->setUserVariant(QVariant(value));
    btn->show();
    m_bottomBtns.append(btn);
    return btn;
}

QZVBaseButton* QZVStandardDialog::addButton()
{
    return createPolicyBtn(Other);
}

// Returns the first match, so of several Other buttons only the leftmost is found.
QZVBaseButton* QZVStandardDialog::getPolicyBtn(int value) const
{
    for (QWidget* w : m_bottomBtns) {
        auto* btn = qobject_cast<QZVBaseButton*>(w);
        if (btn && btn->getUserVariant().toInt() == value)
            return btn;
    }
    return nullptr;
}

void QZVStandardDialog::setCancelOkLocat(bool okBeforeCancel)
{
    if (okBeforeCancel == m_okBeforeCancel)
        return;
    m_okBeforeCancel = okBeforeCancel;
    QZVBaseButton* ok = getPolicyBtn(Ok);
    QZVBaseButton* cancel = getPolicyBtn(Cancel);
    // Both go to the end of the row: Cancel, OK, Other turns into Other, OK, Cancel. With only one
    // of them present the row stays as it is, and the new order counts from the next
    // setButtonPolicy.
    if (ok && cancel) {
        m_bottomBtns.removeOne(ok);
        m_bottomBtns.removeOne(cancel);
        if (okBeforeCancel)
            m_bottomBtns << ok << cancel;
        else
            m_bottomBtns << cancel << ok;
    }
    resetBottomBtnLocation();
}

void QZVStandardDialog::retranslateUi() {}

void QZVStandardDialog::addCloseBtn(QString image, bool visible)
{
    zvdialog::makeTitleButton(this, m_btnClose, image, visible, true, true);
}

void QZVStandardDialog::addMinBtn(QString image, bool visible)
{
    zvdialog::makeTitleButton(this, m_btnMin, image, visible, false, false);
}

void QZVStandardDialog::addMaxBtn(QString image, bool visible)
{
    zvdialog::makeTitleButton(this, m_btnMax, image, visible, false, false);
}

void QZVStandardDialog::addRestoreBtn(QString, bool) {}

void QZVStandardDialog::setTransDlg(bool on)
{
    m_transDlg = on;
}

void QZVStandardDialog::resetControlLocation()
{
    QBaseDrawWidget::resetControlLocation();
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    const int x0 = m_transDlg ? m.left() + 8 : 9;
    const int y0 = m_transDlg ? m.top() + 5 : 6;
    QZVBaseButton* buttons[] = {m_btnClose, m_btnMin, m_btnMax};
    // A missing button leaves its column free; without m_transDlg the columns are at 9, 29 and 49.
    for (int i = 0; i < 3; ++i)
        if (buttons[i])
            buttons[i]->move(x0 + 20 * i, y0);
    resetBottomBtnLocation();
}

void QZVStandardDialog::resetBottomBtnLocation()
{
    if (m_bottomBtns.isEmpty())
        return;
    const QRect valid = getValidRect();
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    const int R = m_transDlg ? m.right() : 0;
    const int B = m_transDlg ? m.bottom() : 0;
    const int D = QProjectConfig::getProjectConfig()->dlgBottom();
    // e is the right edge for the next button, worked out from right to left. With a valid width
    // of 400, R = 0 and two buttons 80 wide, the last goes to x = 300 and the one before it to
    // 204. Vertically each is centred in the bottom strip of height D.
    int e = valid.width() - R - 20;
    for (int i = m_bottomBtns.size() - 1; i >= 0; --i) {
        QWidget* btn = m_bottomBtns[i];
        const int x = e - btn->width();
        const int y = (valid.height() - B - D) + (D - btn->height()) / 2;
        btn->move(x, y);
        e = x - 16;
    }
}

// ---------------------------------------------------------------------------

QZVDialogEx::QZVDialogEx(QWidget* parent) : QZVDialog(parent)
{
    setStretchPolicy(NoStretch);
}

QZVDialogEx::~QZVDialogEx()
{
    delete m_btnClose;
    delete m_btnMin;
    delete m_btnMax;
    delete m_btnRestore;
}

void QZVDialogEx::addCloseBtn(QString image, bool visible)
{
    // The title buttons stand 20 apart at fixed points, and the resizeEvent below does not place
    // them again.
    zvdialog::makeTitleButton(this, m_btnClose, image, visible, true, true)->move(16, 13);
}

void QZVDialogEx::addMinBtn(QString image, bool visible)
{
    zvdialog::makeTitleButton(this, m_btnMin, image, visible, false, false)->move(36, 13);
}

void QZVDialogEx::addMaxBtn(QString image, bool visible)
{
    zvdialog::makeTitleButton(this, m_btnMax, image, visible, false, false)->move(56, 13);
}

void QZVDialogEx::addRestoreBtn(QString, bool) {}

void QZVDialogEx::paintEvent(QPaintEvent* e)
{
    QZVDialog::paintEvent(e);
}

void QZVDialogEx::resizeEvent(QResizeEvent* e)
{
    QZVDialog::resizeEvent(e);
}

void QZVDialogEx::showEvent(QShowEvent* e)
{
    QZVDialog::showEvent(e);
}

#include "moc_QZVStandardDialog.cpp"
