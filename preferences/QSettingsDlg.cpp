/*
 * Runs the Preferences dialog: a tab view of settings pages with OK, Cancel and a reset for all
 * pages. The caller adds pages with AddPreferWgt() and then calls AddFinishWgt(), which lays them
 * out and selects the first. OK has each page save itself and then stores the settings once, while
 * Cancel and the close button let the pages undo their work. The order of m_pages must match the
 * order of the tabs, because one index is used for both.
 */
#include "QSettingsDlg.h"

#include "QZVProjectSetting.h"

#include "QAskTipDlg.h"
#include "QBaseSettingWgt.h"
#include "QHotkeySettingWgt.h"
#include "QIAnyUtil.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVScrollBar.h"
#include "QZVTabScrollView.h"
#include "ZvPrefsModal.h"

#include <QCoreApplication>

namespace {

// May return null, so callers check the result before using it.
QProjectSetting* prefsDlgSettings()
{
    return QProjectSetting::installed();
}

} // namespace

QSettingsDlg::QSettingsDlg(QWidget* parent) : QZVDialog(parent)
{
    m_btnReset = new QZVBaseButton(this);
    m_btnReset->setObjectName("m_btnReset");
    m_btnOK = new QZVBaseButton(this);
    m_btnOK->setObjectName("m_btnOK");
    m_btnCancel = new QZVBaseButton(this);
    m_btnCancel->setObjectName("m_btnCancel");
    m_btnClose = new QZVBaseButton(this);
    m_btnClose->setObjectName("m_btnClose");
    m_tabScrollView = new QZVTabScrollView(this);
    m_tabScrollView->setObjectName("m_tabScrollView");
    m_btnMin = new QZVBaseButton(this);
    m_btnMin->setObjectName("m_btnMin");
    m_btnRestore = new QZVBaseButton(this);
    m_btnRestore->setObjectName("m_btnRestore");
    m_btnMax = new QZVBaseButton(this);
    m_btnMax->setObjectName("m_btnMax");

    QInitCtrlStyle::InitBg1(this);
    setWindowTitle(tr("Preferences"));
    setDlgTitle(tr("Preferences"));
    setFixedSize(796, 620);
    // Qt::Dialog contains the Qt::Window bit, so clearing it removes that bit too and Qt::Window
    // has to be added again. The result is a frameless ordinary window instead of a dialog-type
    // one.
    Qt::WindowFlags flags = windowFlags();
    flags &= ~(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowFlags(flags | Qt::Window | Qt::FramelessWindowHint);
    InitCtrl();
    InitView();
}

QSettingsDlg::~QSettingsDlg()
{
    // The dialog owns its pages. A QObject that is deleted leaves its parent's child list, so the
    // normal cleanup of child widgets does not delete a page twice.
    ReleaseSettingWgts();
}

void QSettingsDlg::InitCtrl()
{
    m_btnMin->setButtonImage(QZVProjectPath::getResourcePath("/image/btn_min.png"), false);
    m_btnMax->setButtonImage(QZVProjectPath::getResourcePath("/image/btn_max.png"), false);
    m_btnRestore->setButtonImage(QZVProjectPath::getResourcePath("/image/btn_max.png"), false);
    // These three buttons stay disabled, and m_btnRestore is hidden as well, which is why
    // resetControlLocation() gives it no position.
    m_btnMin->setEnabled(false);
    m_btnMax->setEnabled(false);
    m_btnRestore->setEnabled(false);
    m_btnRestore->hide();

    QInitCtrlStyle::InitOKBtn(m_btnOK);
    m_btnOK->setText(tr("OK"));
    connect(m_btnOK, &QPushButton::clicked, this, &QSettingsDlg::OnBtnOK);
    QInitCtrlStyle::InitZVButton(m_btnCancel);
    m_btnCancel->setText(tr("Cancel"));
    connect(m_btnCancel, &QPushButton::clicked, this, &QSettingsDlg::OnBtnCancel);
    QInitCtrlStyle::InitPalette(m_btnClose, QPalette::WindowText, QColor(255, 255, 255));
    QInitCtrlStyle::InitFont(m_btnClose, 12);
    m_btnClose->setButtonImage(QZVProjectPath::getResourcePath("/image/btn_close.png"), false);
    m_btnClose->setToolTip(tr("Close"));
    // Closing by this button takes the same path as Cancel, so the pages get their Cancel() call
    // here too.
    connect(m_btnClose, &QPushButton::clicked, this, &QSettingsDlg::OnBtnCancel);
    QInitCtrlStyle::InitResetAllBtn(m_btnReset, 120, 25);
    m_btnReset->setText(tr("Reset to Default"));
    connect(m_btnReset, &QPushButton::clicked, this, &QSettingsDlg::OnBtnResetAll);
}

void QSettingsDlg::InitView()
{
    QZVTabScrollViewStyle style;
    style.tabAreaSize = 164;
    style.tabAreaColor = QColor(24, 24, 24);
    style.contentAreaColor = QColor(24, 24, 24);
    style.separatorWidth = 1;
    style.separatorColor = QColor(64, 64, 64);
    m_tabScrollView->setViewUiStyle(style);
    m_tabScrollView->setItemPreviewHeight(0);
    m_tabScrollView->setBackgrounColor(QColor(24, 24, 24));
    m_tabScrollView->show();

    auto* contentBar = new QZVScrollBar(Qt::Vertical, m_tabScrollView);
    QInitCtrlStyle::InitZvScrollBar(contentBar);
    m_tabScrollView->setContentAreaScrollBar(contentBar, true);
    auto* tabBar = new QZVScrollBar(Qt::Vertical, m_tabScrollView);
    QInitCtrlStyle::InitZvScrollBar(tabBar);
    m_tabScrollView->tabAreaWgt()->setScrollBar(tabBar, true);
    // Installed during construction, so the tab styling is in place before a page can be added.
    m_tabScrollView->tabAreaWgt()->setInitItemWgtFun([](QWidget* tab) { QInitCtrlStyle::InitScrollTabBtn(tab); });
}

// Ignores a null page and takes ownership of the others. The tag name becomes the tab's title, and
// the second argument has no effect.
void QSettingsDlg::AddPreferWgt(QBaseSettingWgt* page, bool)
{
    if (!page)
        return;
    m_tabScrollView->addItem(page->GetTagName(), QString(), page);
    m_pages.append(page);
}

// Call this after the last page has been added. With no pages, the range check in SetCurrentWgt()
// makes the selection do nothing.
void QSettingsDlg::AddFinishWgt()
{
    m_tabScrollView->refreshPresetWgt();
    SetCurrentWgt(0);
}

void QSettingsDlg::SetCurrentWgt(int index)
{
    if (index >= 0 && index < m_pages.size()) {
        // Remembered so that showEvent() can select the page again once the sizes are known.
        m_selected = index;
        m_tabScrollView->setCurrentIndex(index);
    }
}

// Compares with the translated tag names, so the caller must pass the text in the current
// language. The first match wins, and an unknown tag leaves the selection as it is.
void QSettingsDlg::SetCurrentWgt(QString tag)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i)->GetTagName() == tag) {
            SetCurrentWgt(i);
            return;
        }
    }
}

// True when the hotkey page is the current tab, reports an occupied hotkey, and the warning has
// not been turned off. The index is set to the hotkey page's position, or -1 if there is none, and
// can be valid even when the result is false.
bool QSettingsDlg::IsShowHotkeyTipsDlg(int& index)
{
    index = -1;
    // Translated in the hotkey page's own context so that the text can equal that page's tag name.
    const QString hotkeys = QHotkeySettingWgt::tr("Hotkeys");
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i)->GetTagName() == hotkeys) {
            index = i;
            break;
        }
    }
    if (index < 0 || m_tabScrollView->tabAreaWgt()->getCurrentIndex() != index)
        return false;
    auto* page = dynamic_cast<QHotkeySettingWgt*>(m_pages.at(index));
    QProjectSetting* s = prefsDlgSettings();
    return page && page->IsOccupied() && s && s->q_general.bWarningHotkeyOccupied;
}

void QSettingsDlg::ReleaseSettingWgts()
{
    qDeleteAll(m_pages);
    m_pages.clear();
}

void QSettingsDlg::resetControlLocation()
{
    QZVDialog::resetControlLocation();
    const int W = width();
    const int H = height();
    // QRect takes inclusive corners here: at 796 by 620 the view runs from (8, 30) to (787, 561),
    // which is 780 by 532.
    m_tabScrollView->setGeometry(QRect(QPoint(8, 30), QPoint(W - 9, H - 59)));
    m_btnClose->move(16, 13);
    m_btnMin->move(36, 13);
    m_btnMax->move(56, 13);
    // Centres the buttons in a 50 pixel strip under the view. With a height of 620, a button 25
    // high lands at 562 + 12 = 574.
    const int y = H - 58 + (50 - m_btnReset->height()) / 2;
    m_btnReset->move(20, y);
    m_btnOK->move(W - m_btnOK->width() - 28, y);
    m_btnCancel->move(m_btnOK->x() - m_btnCancel->width() - 16, y);
}

void QSettingsDlg::showEvent(QShowEvent* e)
{
    QZVDialog::showEvent(e);
    // A page chosen before the first show could not be scrolled to while the
    // content area had no size yet: lay it out now and choose it again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_tabScrollView->recalcPresetWgt();
    // Delivers the layout requests that recalcPresetWgt() may have posted, so that the selection
    // below works with final sizes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (m_selected >= 0 && m_selected < m_pages.size())
        m_tabScrollView->setCurrentIndex(m_selected);
}

void QSettingsDlg::OnBtnOK()
{
    int index = -1;
    if (IsShowHotkeyTipsDlg(index)) {
        // Declared before the box, which holds its address through SetAskVar(), so it outlives the
        // box.
        bool dontRemind = false;
        QAskTipDlg box(this);
        QIAnyUtil::SetDlgTopLevelForMac(&box);
        CenterDlg(box);
        box.setMessageIcon(QZVMessageBox::WarningIcon);
        box.setMessage(tr("Your hotkey(s) is occupied by other program. It is\nrecommended to chang it. Otherwise "
                          "multiple tasks will be\nexecuted simultaneously."));
        box.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>());
        box.addButton(tr("Ignore"), 2, false);
        box.addButton(tr("Change hotkey"), 1, true);
        box.SetAskText(tr("Don't remind me"));
        box.SetAskVar(&dontRemind);
        const int result = ZvPrefsModal::run(box);
        // Stored whichever button was pressed, unlike in OnBtnResetAll().
        if (QProjectSetting* s = prefsDlgSettings())
            s->q_general.bWarningHotkeyOccupied = !dontRemind;
        // Only "Ignore" (2) goes on to save; any other result keeps the dialog open with nothing
        // saved by the pages.
        if (result != 2)
            return;
    }
    for (QBaseSettingWgt* page : m_pages)
        page->SaveSetting();
    // Comes after the loop so that one write covers the changes of all pages.
    QZVProjectSetting::saveNow();
    done(1);
}

void QSettingsDlg::OnBtnCancel()
{
    for (QBaseSettingWgt* page : m_pages)
        page->Cancel();
    done(0);
}

// Asks first unless the reminder is off; without installed settings it resets straight away. The
// dialog stays open afterwards.
void QSettingsDlg::OnBtnResetAll()
{
    QProjectSetting* s = prefsDlgSettings();
    if (s && s->q_general.bWarningResetAllSetting) {
        bool dontRemind = false;
        QAskTipDlg box(this);
        QIAnyUtil::SetDlgTopLevelForMac(&box);
        CenterDlg(box);
        box.setMessageIcon(QZVMessageBox::HelpIcon);
        box.setMessage(tr("Are you sure to reset all the settings to default?"));
        box.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>());
        box.addButton(tr("Cancel"), 0, false);
        box.addButton(tr("OK"), 1, true);
        box.SetAskText(tr("Don't remind me"));
        box.SetAskVar(&dontRemind);
        if (ZvPrefsModal::run(box) != 1)
            return;
        // Reached only after OK, so cancelling the question also discards the "Don't remind me"
        // tick.
        s->q_general.bWarningResetAllSetting = !dontRemind;
    }
    for (QBaseSettingWgt* page : m_pages)
        page->ResetDefault();
}

#include "moc_QSettingsDlg.cpp"
