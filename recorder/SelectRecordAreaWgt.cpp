/*
 * Lets the user set the size of the recorded region through a size menu, two number boxes with an
 * optional ratio lock, and a monitor picker. Menu choices and typed sizes end up in the shared
 * record settings, and emitAreaChange is emitted after the settings are written, so receivers can
 * read them. The picked monitor is kept in QGlobalCurrentMonitorInfo, whose geometry gives the
 * full screen size and the limits for typed sizes. Picking an area by hand is left to whoever
 * receives the dialog signals; PickCancelled then restores the earlier label.
 */
#include "SelectRecordAreaWgt.h"

#include "QCheckboxCombobox.h"
#include "QInitCtrlStyle.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVComboBox.h"
#include "QZVLineEdit.h"
#include "QZVMenu.h"
#include "ZvRecorderSettings.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

namespace {

// The two fixed entries of the size menu carry this property, so they are
// recognised whatever language their text is in.
const char* const kAreaEntryKind = "zvAreaEntry";
// Region is 0 on purpose of the lookup: an action without the property yields an invalid QVariant,
// whose toInt() is 0, so it is handled as a plain region.
enum AreaEntryKind { AreaEntryRegion = 0, AreaEntryFullScreen = 1, AreaEntrySelect = 2 };

// Smallest side in pixels for typed sizes: a smaller number is raised to it, and a ratio-derived
// side below it makes ApplyEdit refuse the edit.
const int kAreaMinSide = 60;

QFont areaPanelFont(int pixels)
{
    QFont f("Tahoma");
    f.setPixelSize(pixels);
    return f;
}

QString areaRes(const char* path)
{
    return QZVProjectPath::getResourcePath() + path;
}

} // namespace

SelectRecordAreaWgt::SelectRecordAreaWgt(QWidget* parent) : QZVWidget(parent)
{
    setWindowTitle("Form");
    setStretchPolicy(NoStretch);
    m_btnAddArea = new QZVBaseButton(this);
    m_btnRecordArea = new QZVBaseButton(this);
    m_btnRecordArea->setCheckable(true);
    m_editW = new QZVLineEdit(this);
    m_editH = new QZVLineEdit(this);
    m_btnKeepRatio = new QZVBaseButton(this);
    m_widgetW = new QZVWidget(this);
    m_widgetH = new QZVWidget(this);
    m_labW = new QLabel("W:", this);
    m_labH = new QLabel("H:", this);
    m_labArea = new QLabel(tr("Capture Area"), this);
    m_cmbAraeCustom = new QZVComboBox(this);
    m_btnAddArea->setObjectName("m_btnAddArea");
    m_btnRecordArea->setObjectName("m_btnRecordArea");
    m_editW->setObjectName("m_editW");
    m_editH->setObjectName("m_editH");
    m_btnKeepRatio->setObjectName("m_btnKeepRatio");

    InitMenu();
    InitBtn();
    InitMonitorPicker();
    InitEdit();
    retranslateUi();
    // The widget filters its own events, which is how eventFilter sees the blocked and unblocked
    // notices sent to it.
    installEventFilter(this);
    resize(160, 132);
}

SelectRecordAreaWgt::~SelectRecordAreaWgt()
{
    // The enumerator and the size menu are created without a parent, so they are deleted by hand;
    // the child controls go with the widget.
    delete m_pEnumerator;
    delete m_menuSize; // owns the recent submenu
    m_menuSize = nullptr;
    m_menuRecent = nullptr;
}

void SelectRecordAreaWgt::InitMenu()
{
    m_menuSize = new QZVMenu(nullptr);
    m_menuRecent = new QZVMenu(tr("Recently used region"), m_menuSize);
    QInitCtrlStyle::InitZvMenu(m_menuSize);
    QInitCtrlStyle::InitZvMenu(m_menuRecent);

    QAction* full = m_menuSize->addAction(tr("Full Screen"));
    full->setProperty(kAreaEntryKind, AreaEntryFullScreen);
    QAction* select = m_menuSize->addAction(tr("Select area to record"));
    select->setProperty(kAreaEntryKind, AreaEntrySelect);
    m_menuSize->addSeparator();
    for (const RecordRegionInfo& preset : RecordSetting::presetRegions()) {
        QAction* a = m_menuSize->addAction(preset.text);
        a->setData(preset.rect);
        a->setProperty(kAreaEntryKind, AreaEntryRegion);
    }
    m_menuSize->addSeparator();
    m_menuSize->addMenu(m_menuRecent);
    RefreshRecentSizeMenu();
    // Connects the top-level entries only. The recent entries were connected when
    // RefreshRecentSizeMenu made them, and the action that opens the submenu is no choice in
    // itself.
    for (QAction* a : m_menuSize->actions()) {
        if (!a->isSeparator() && !a->menu())
            connect(a, &QAction::triggered, this, &SelectRecordAreaWgt::OnSizeItemChanged);
    }
    connect(m_menuSize, &QMenu::aboutToHide, this, &SelectRecordAreaWgt::OnMenuHide);
}

void SelectRecordAreaWgt::InitBtn()
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    m_btnAddArea->setButtonImage(areaRes("/image/btn_addArae.png"), true);
    m_btnKeepRatio->setButtonImage(areaRes(rec.bKeepScale ? "/image/btn_ratio_lock.png" : "/image/btn_ratio_unlock.png"),
                                   true);
    m_cmbAraeCustom->hide();
    QInitCtrlStyle::InitZVButtonLikeComboBox(m_btnRecordArea, 128, 22);
    // The text gets 102 of the button's 128 pixels. BtnAreaSetText shortens to the same 102, so
    // the two numbers have to change together.
    m_btnRecordArea->setTextRect(QRect(8, 0, 102, 22));
    m_btnRecordArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QString text = tr("Select area to record");
    bool found = false;
    // The settings hold a size but no entry name, so the label is found again by comparing sizes;
    // positions are ignored. The first matching preset wins over a recent region of the same size,
    // and with no match the general text stays.
    for (const RecordRegionInfo& preset : rec.lstPreset) {
        if (preset.rect.size() == rec.szRec) {
            text = preset.text;
            found = true;
            break;
        }
    }
    if (!found) {
        for (const RecordRegionInfo& recent : rec.lstRecent) {
            if (recent.rect.size() == rec.szRec) {
                text = recent.text;
                break;
            }
        }
    }
    BtnAreaSetText(text);

    connect(m_btnKeepRatio, &QAbstractButton::clicked, this, &SelectRecordAreaWgt::OnBtnRatio);
    connect(m_btnAddArea, &QAbstractButton::clicked, this, &SelectRecordAreaWgt::OnBtnAddArea);
    connect(m_btnRecordArea, &QAbstractButton::clicked, this, &SelectRecordAreaWgt::OnPopUpMenu);
}

void SelectRecordAreaWgt::InitMonitorPicker()
{
    m_cmbScreen = new QCheckboxCombobox(this);
    m_cmbScreen->setObjectName("m_cmbScreen");
    QInitCtrlStyle::InitCheckboxCombox(m_cmbScreen);
    m_cmbScreen->setCheckImage(areaRes("/image/check_monitor.png"), QString());
    m_cmbScreen->setCheckMode(false);
    m_cmbScreen->setBackgroundImage(areaRes("/image/cmb_screen.png"));
    m_cmbScreen->setButtonImage(areaRes("/image/btn_bottomright.png"), false);
    m_cmbScreen->setBtnMode(true);
    m_cmbScreen->resize(9, 9);
    m_cmbScreen->setBtnMargins(0, 20, 0, 0);
    m_cmbScreen->setItemTextMargins(9, 0, 26, 0);
    m_pEnumerator = new QMultiMonitorEnumerator(nullptr);
    FillMonitors(false);
    // The first fill chooses the current index but sets no check mark, so the mark is added here.
    // A refresh sets its own.
    if (m_cmbScreen->currentIndex() >= 0)
        m_cmbScreen->setCheckState(m_cmbScreen->currentIndex(), true);
    connect(m_cmbScreen, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectRecordAreaWgt::OnCurScreenChanged);
    connect(m_pEnumerator, &QMultiMonitorEnumerator::emitMonitorChanged, this,
            &SelectRecordAreaWgt::OnRefreshScreensInfo);
}

void SelectRecordAreaWgt::InitEdit()
{
    QInitCtrlStyle::InitLineEditMain(m_editW, 50, 22);
    QInitCtrlStyle::InitLineEditMain(m_editH, 50, 22);
    m_editW->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    m_editH->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    for (QLabel* l : {m_labW, m_labH}) {
        l->setFont(areaPanelFont(11));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The labels lie on top of the edit boxes, so clicks have to pass through them to reach
        // the box below.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->resize(QFontMetrics(l->font()).horizontalAdvance("W:") + 2, 22);
    }
    m_labArea->setFont(areaPanelFont(12));
    QPalette p = m_labArea->palette();
    p.setColor(QPalette::WindowText, QColor(153, 153, 153));
    m_labArea->setPalette(p);
    m_labArea->hide();
    m_widgetW->hide();
    m_widgetH->hide();
    setRecordSize(zvRecorderSettings().q_record.szRec);
    connect(m_editW, &QLineEdit::editingFinished, this, &SelectRecordAreaWgt::EditReturnPressed);
    connect(m_editH, &QLineEdit::editingFinished, this, &SelectRecordAreaWgt::EditReturnPressed);
}

// Rebuilds the monitor list in one of two ways. The first fill selects the monitor under the
// cursor, then the main one, then the first, and emits nothing. A refresh keeps the monitor
// selected before, found by name, then falls back to the main one and the first, and reports the
// result through OnCurScreenChanged.
void SelectRecordAreaWgt::FillMonitors(bool refresh)
{
    if (!m_pEnumerator)
        m_pEnumerator = new QMultiMonitorEnumerator(nullptr);
    const int oldIndex = m_cmbScreen->currentIndex();
    const QString oldText = oldIndex >= 0 ? m_cmbScreen->itemText(oldIndex) : QString();
    // Clearing the combo and adding its first item both change the current index. Unblocked, a
    // refresh would run OnCurScreenChanged on a half-filled list and overwrite the current
    // monitor. The old name is read above because clear() discards it.
    const bool blocked = m_cmbScreen->blockSignals(true);
    m_cmbScreen->clear();
    m_pEnumerator->EnumAllMonitors();

    const QPoint cursor = QCursor::pos();
    int cursorIndex = -1;
    int mainIndex = -1;
    int sameName = -1;
    int widest = 0;
    const QFontMetrics fm(areaPanelFont(12));
    for (MonitorEntry* m : m_pEnumerator->GetMonitorsInfo()) {
        if (!m)
            continue;
        // The position in the combo, not in the enumerator's list, as null entries are skipped:
        // for A, null, B the monitor B gets index 1.
        const int index = m_cmbScreen->count();
        m_cmbScreen->addItem(m->name, m->geometry);
        widest = qMax(widest, fm.horizontalAdvance(m->name));
        if (!refresh && cursorIndex < 0 && m->geometry.contains(cursor)) {
            QGlobalCurrentMonitorInfo::SetGeometry(m->geometry);
            QGlobalCurrentMonitorInfo::SetName(m->name);
            cursorIndex = index;
        }
        if (m->main) {
            if (refresh)
                QGlobalCurrentMonitorInfo::SetMainScreenRect(m->geometry);
            if (mainIndex < 0)
                mainIndex = index;
        }
        if (refresh && sameName < 0 && m->name == oldText)
            sameName = index;
    }
    m_cmbScreen->blockSignals(blocked);

    if (!refresh) {
        // Leaves 48 pixels beside the longest name, with the check mark 18 pixels from the right
        // edge: a name 100 wide gives a popup of 148 and a mark at 130.
        const int popupWidth = widest + 48;
        m_cmbScreen->setItemWidth(popupWidth);
        m_cmbScreen->setCheckboxPos(QPoint(popupWidth - 18, -1));
        const int pick = cursorIndex >= 0 ? cursorIndex : (mainIndex >= 0 ? mainIndex : 0);
        // With no monitors pick is 0 and the count is 0, so nothing is selected.
        if (pick < m_cmbScreen->count()) {
            const bool b = m_cmbScreen->blockSignals(true);
            m_cmbScreen->setCurrentIndex(pick);
            m_cmbScreen->blockSignals(b);
        }
        return;
    }
    // The previously selected monitor by name; when it is gone, the main one
    // (a stale position could name a different monitor).
    int index = sameName;
    if (index < 0)
        index = mainIndex;
    if (index < 0)
        index = m_cmbScreen->count() > 0 ? 0 : -1;
    if (index < 0)
        return;
    const bool b = m_cmbScreen->blockSignals(true);
    m_cmbScreen->setCurrentIndex(index);
    m_cmbScreen->setCheckState(index, true);
    m_cmbScreen->blockSignals(b);
    // Called directly because the selection above was made with signals blocked. It compares
    // geometry as well as name, so a monitor that kept its name but changed resolution is still
    // reported.
    OnCurScreenChanged(index);
}

void SelectRecordAreaWgt::retranslateUi()
{
    m_btnAddArea->setToolTip(tr("Select Area"));
    m_btnKeepRatio->setToolTip(tr("Keep ratio"));
}

// Shows a size in the boxes and the tooltip without storing it in the settings or emitting
// anything; callers do that themselves. setText() does not raise editingFinished, so ApplyEdit is
// not entered from here.
void SelectRecordAreaWgt::setRecordSize(QSize size)
{
    m_editW->setText(QString::number(size.width()));
    m_editH->setText(QString::number(size.height()));
    m_recordSize = size;
    refreshAreaToolTip();
}

void SelectRecordAreaWgt::refreshAreaToolTip()
{
    // The button's width is fixed: a shortened entry shows whole in the tip,
    // above the size.
    QStringList lines;
    if (m_btnRecordArea->text() != m_strAreaText)
        lines << m_strAreaText;
    if (m_recordSize.width() > 0 && m_recordSize.height() > 0)
        lines << QString("%1*%2").arg(m_recordSize.width()).arg(m_recordSize.height());
    m_btnRecordArea->setToolTip(lines.join('\n'));
}

void SelectRecordAreaWgt::SelectCustomArea()
{
    BtnAreaSetText(tr("Select area to record"));
}

// Puts back the label that OnSizeItemChanged saved before the pick. The saved text is cleared
// afterwards, so a second call changes nothing.
void SelectRecordAreaWgt::PickCancelled()
{
    if (!m_strTextBeforePick.isEmpty())
        BtnAreaSetText(m_strTextBeforePick);
    m_strTextBeforePick.clear();
}

void SelectRecordAreaWgt::showAreaFlicker(bool on)
{
    if (on)
        m_btnAddArea->startFlicker(500);
    else
        m_btnAddArea->stopFlicker();
}

// QWidget::setEnabled is not virtual: a call through a QWidget pointer switches the state but
// leaves the button's image as it was.
void SelectRecordAreaWgt::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    m_btnAddArea->setButtonImage(areaRes(enabled ? "/image/btn_addArae.png" : "/image/btn_addArae_dis.png"), true);
    m_btnAddArea->update();
}

void SelectRecordAreaWgt::RefreshRecentSizeMenu()
{
    if (!m_menuRecent)
        return;
    // clear() deletes the actions the menu owns and their connections with them, so the menu can
    // be rebuilt repeatedly without an entry firing twice. At most the first ten recent regions
    // are listed.
    m_menuRecent->clear();
    const QList<RecordRegionInfo>& recent = zvRecorderSettings().q_record.lstRecent;
    for (int i = 0; i < qMin(recent.size(), 10); ++i) {
        QAction* a = m_menuRecent->addAction(recent[i].text);
        a->setData(recent[i].rect);
        a->setProperty(kAreaEntryKind, AreaEntryRegion);
        connect(a, &QAction::triggered, this, &SelectRecordAreaWgt::OnSizeItemChanged);
    }
}

void SelectRecordAreaWgt::UpdateCurrentMonitor()
{
    UpdateCurrentMonitor(false);
}

void SelectRecordAreaWgt::UpdateCurrentMonitor(bool notify)
{
    const QString name = QGlobalCurrentMonitorInfo::GetName();
    // With notify the combo's blocking state is only read, so a new index reaches
    // OnCurScreenChanged and the restore at the end changes nothing. Without it signals are
    // blocked for the loop. A name that is not in the list leaves the selection alone.
    const bool blocked = notify ? m_cmbScreen->signalsBlocked() : m_cmbScreen->blockSignals(true);
    for (int i = 0; i < m_cmbScreen->count(); ++i) {
        if (m_cmbScreen->itemText(i) == name) {
            m_cmbScreen->setCurrentIndex(i);
            m_cmbScreen->setCheckState(i, true);
            break;
        }
    }
    m_cmbScreen->blockSignals(blocked);
}

void SelectRecordAreaWgt::ChangeMonitor(int index)
{
    if (index < 0 || index >= m_cmbScreen->count())
        return;
    // Goes through the combo's own signal, so choosing the index that is already current reports
    // nothing.
    m_cmbScreen->setCurrentIndex(index);
}

QList<QRect> SelectRecordAreaWgt::GetMonitorRectList() const
{
    QList<QRect> rects;
    for (int i = 0; i < m_cmbScreen->count(); ++i)
        rects.append(m_cmbScreen->itemData(i).toRect());
    return rects;
}

void SelectRecordAreaWgt::OnCurScreenChanged(int index)
{
    if (index < 0 || index >= m_cmbScreen->count())
        return;
    const QRect geometry = m_cmbScreen->itemData(index).toRect();
    const QString name = m_cmbScreen->itemText(index);
    // Stops repeated reports of the monitor already in force. Past this point the shared monitor
    // info is written before the signal, so receivers that read it get the new monitor.
    if (name == QGlobalCurrentMonitorInfo::GetName() && geometry == QGlobalCurrentMonitorInfo::GetGeometry())
        return;
    QGlobalCurrentMonitorInfo::SetName(name);
    QGlobalCurrentMonitorInfo::SetGeometry(geometry);
    emit emitScreenGeometry(index, geometry);
}

void SelectRecordAreaWgt::OnRefreshScreensInfo()
{
    FillMonitors(true);
}

void SelectRecordAreaWgt::OnBtnRatio()
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    rec.bKeepScale = !rec.bKeepScale;
    m_btnKeepRatio->setButtonImage(areaRes(rec.bKeepScale ? "/image/btn_ratio_lock.png" : "/image/btn_ratio_unlock.png"),
                                   true);
    m_btnKeepRatio->update();
    emit emitKeepScaleChange(rec.bKeepScale);
}

void SelectRecordAreaWgt::OnBtnAddArea()
{
    emit emitOnShowAreaDlg();
}

void SelectRecordAreaWgt::OnSizeItemChanged()
{
    // Works only as a slot of a menu action; called directly there is no sender and nothing
    // happens.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const int kind = action->property(kAreaEntryKind).toInt();
    // Has to come before BtnAreaSetText, which overwrites the label that PickCancelled may need
    // back.
    if (kind == AreaEntrySelect)
        m_strTextBeforePick = m_strAreaText;
    BtnAreaSetText(action->text());
    if (kind == AreaEntrySelect) {
        emit emitShowPointAreaDlg();
        return;
    }
    if (kind == AreaEntryFullScreen) {
        OnBtnFullScreen();
        return;
    }
    // QRect's right and bottom are inclusive, hence the + 1: a 1280 x 720 rectangle at 0,0 has
    // right 1279 and gives 1280. An action without data yields a null rectangle with right -1, so
    // the size is 0 x 0 and ApplyRegionSize turns it down.
    const QRect r = action->data().toRect();
    ApplyRegionSize(QSize(r.right() - r.left() + 1, r.bottom() - r.top() + 1));
}

void SelectRecordAreaWgt::ApplyRegionSize(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return; // an entry without a rectangle never stores an empty size
    RecordSetting& rec = zvRecorderSettings().q_record;
    // Choosing the region already in force still emits emitAreaChange, whereas OnBtnFullScreen
    // returns silently in that case.
    if (size == rec.szRec && rec.posRec == QPoint(0, 0)) {
        emit emitAreaChange();
        return;
    }
    rec.posRec = QPoint(0, 0);
    setRecordSize(size);
    rec.szRec = size;
    emit emitAreaChange();
}

void SelectRecordAreaWgt::OnBtnFullScreen()
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    const QRect monitor = QGlobalCurrentMonitorInfo::GetGeometry();
    const QSize size(monitor.width(), monitor.height());
    // Without a known monitor geometry there is no full size, and the stored one is kept.
    if (size.isEmpty())
        return;
    if (size == rec.szRec && rec.posRec == QPoint(0, 0))
        return;
    rec.posRec = QPoint(0, 0);
    setRecordSize(size);
    rec.szRec = size;
    emit emitAreaChange();
}

// The last entry opens the area pick and the one before it means full screen, so the order of the
// combo's items matters. Other entries are read from the current text: "1280*720" splits at the
// star into 1280 and 720. A part that is no number becomes 0 and is refused by ApplyRegionSize.
void SelectRecordAreaWgt::SizeItemChange(int index)
{
    const int n = m_cmbAraeCustom->count();
    if (index == n - 1) {
        emit emitShowPointAreaDlg();
        return;
    }
    if (index == n - 2) {
        OnBtnFullScreen();
        return;
    }
    const QString text = m_cmbAraeCustom->currentText();
    const int star = text.indexOf('*');
    if (star < 0)
        return;
    ApplyRegionSize(QSize(text.left(star).trimmed().toInt(), text.mid(star + 1).trimmed().toInt()));
}

void SelectRecordAreaWgt::EditReturnPressed()
{
    if (sender() == m_editW)
        ApplyEdit(true);
    else if (sender() == m_editH)
        ApplyEdit(false);
}

// Applies one typed side, with the other following if the ratio is locked. On a 1920 x 1080
// monitor with 1280 x 720 stored at 0,0, typing width 1600 gives height 720 * 1600 / 1280 = 900,
// which fits and is stored. Were the region at y 300, 300 + 900 would pass 1080 and the stored
// size would stay as it is.
void SelectRecordAreaWgt::ApplyEdit(bool widthEdit)
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    QZVLineEdit* edit = widthEdit ? m_editW : m_editH;
    QZVLineEdit* other = widthEdit ? m_editH : m_editW;
    int value = edit->text().trimmed().toInt(); // not a number: 0
    value = qMax(value, kAreaMinSide);

    const QRect monitor = QGlobalCurrentMonitorInfo::GetGeometry();
    const int full = widthEdit ? monitor.width() : monitor.height();           // this side of the monitor
    const int otherFull = widthEdit ? monitor.height() : monitor.width();      // the other side
    const int pos = widthEdit ? rec.posRec.x() : rec.posRec.y();
    const int otherPos = widthEdit ? rec.posRec.y() : rec.posRec.x();
    const int cur = widthEdit ? rec.szRec.width() : rec.szRec.height();
    const int otherCur = widthEdit ? rec.szRec.height() : rec.szRec.width();

    // The stored position counts from the monitor's corner and is kept, so the side is cut to the
    // room left: at 400 on a 1920 wide monitor, 1600 becomes 1520.
    if (pos + value > full)
        value = full - pos;

    int otherValue = otherCur;
    if (rec.bKeepScale) {
        if (cur <= 0) {
            // No ratio to keep: refuse rather than divide by zero.
            edit->setText(QString::number(cur));
            return;
        }
        // Multiplied in 64 bits before dividing, so the product cannot overflow an int. The result
        // is truncated: 1366 x 768 narrowed to 1000 gives 562.
        otherValue = int(qint64(otherCur) * value / cur);
        other->setText(QString::number(otherValue));
        // Also the room left from the stored position, so a typed size
        // never puts the region past the monitor.
        if (otherValue < kAreaMinSide || otherValue > otherFull || otherPos + otherValue > otherFull) {
            edit->setText(QString::number(cur));
            return;
        }
    }
    edit->setText(QString::number(value));
    const QSize size = widthEdit ? QSize(value, otherValue) : QSize(otherValue, value);
    // editingFinished can also come from a mere loss of focus; an unchanged size then keeps the
    // label of the chosen entry and emits nothing.
    if (size == rec.szRec)
        return;
    // A typed size no longer stands for the chosen menu entry, so the label returns to the general
    // text. Unlike a menu choice, the position is left as it was.
    BtnAreaSetText(tr("Select area to record"));
    rec.szRec = size;
    emit emitAreaChange();
}

void SelectRecordAreaWgt::BtnAreaSetText(const QString& text)
{
    // The full text is kept beside the shortened one: the tooltip compares the two, and
    // OnSizeItemChanged saves the full one for PickCancelled. It has to be set before the tooltip
    // is refreshed.
    m_strAreaText = text;
    m_btnRecordArea->setText(QFontMetrics(m_btnRecordArea->font()).elidedText(text, Qt::ElideRight, 102));
    refreshAreaToolTip();
}

void SelectRecordAreaWgt::OnPopUpMenu(bool checked)
{
    // The button is checkable and stays down while the menu is open. popup() returns at once, so
    // OnMenuHide releases the button later, however the menu was closed; a click that unchecks it
    // opens nothing.
    if (!checked || !m_menuSize || !m_menuRecent)
        return;
    const QPoint at = m_btnRecordArea->mapToGlobal(QPoint(0, m_btnRecordArea->height()));
    m_menuSize->popup(at + QPoint(0, 1));
}

void SelectRecordAreaWgt::OnMenuHide()
{
    m_btnRecordArea->setChecked(false);
}

bool SelectRecordAreaWgt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        // Sent when a modal window blocks this one. The notice is recorded and consumed here,
        // while the unblocking one is recorded and passed on.
        if (event->type() == QEvent::WindowBlocked) {
            m_bBlocked = true;
            return true;
        }
        if (event->type() == QEvent::WindowUnblocked)
            m_bBlocked = false;
    }
    return QZVWidget::eventFilter(watched, event);
}

void SelectRecordAreaWgt::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 24, 24));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(49, 49, 49));
    const int w = width(), h = height();
    // The radii are percentages of half of each side, so the longer side gets the smaller one to
    // keep corners nearly circular. At 160 x 132, rx is int(132 * 5 / 160) = 4 and ry is 5, about
    // 3.2 and 3.3 pixels.
    int rx = 5, ry = 5;
    if (w > h)
        rx = w > 0 ? int(h * 5 / double(w)) : 5;
    else
        ry = h > 0 ? int(w * 5 / double(h)) : 5;
    p.drawRoundedRect(rect(), rx, ry, Qt::RelativeSize);
}

void SelectRecordAreaWgt::showEvent(QShowEvent* event)
{
    QZVWidget::showEvent(event);
    resetControlLocation();
}

// Lays out from the bottom up, each position resting on the one before. At 160 x 132 the area
// button starts at 16,97, the edit boxes sit at y 70 from x 16 and x 94, and the ratio button is
// centred in the 28 pixels between them. The add button is centred above the boxes, with the
// monitor picker 8 pixels to its right and level with its lower edge.
void SelectRecordAreaWgt::resetControlLocation()
{
    const int W = width(), H = height();
    const QSize btn(128, 22);
    const QRect area((W - btn.width()) / 2, H - 13 - btn.height(), btn.width(), btn.height());
    m_btnRecordArea->setGeometry(area);
    const int editY = area.top() - 5 - 22;
    m_editW->setGeometry(area.left(), editY, 50, 22);
    m_editH->setGeometry(area.right() - 50 + 1, editY, 50, 22);
    m_widgetW->setGeometry(m_editW->geometry());
    m_widgetH->setGeometry(m_editH->geometry());
    const QSize ratio = m_btnKeepRatio->size();
    const int gapLeft = m_editW->geometry().right() + 1;
    const int gapRight = m_editH->geometry().left();
    m_btnKeepRatio->move(gapLeft + (gapRight - gapLeft - ratio.width()) / 2, editY + (22 - ratio.height()) / 2);
    const QSize add = m_btnAddArea->size();
    m_btnAddArea->move((W - add.width()) / 2, (editY - add.height()) / 2);
    m_cmbScreen->move(m_btnAddArea->geometry().right() + 1 + 8, m_btnAddArea->geometry().bottom() + 1 - m_cmbScreen->height());
    m_labW->move(m_widgetW->x() + 6, m_widgetW->y() + (22 - m_labW->height()) / 2);
    m_labH->move(m_widgetH->x() + 6, m_widgetH->y() + (22 - m_labH->height()) / 2);
}

#include "moc_SelectRecordAreaWgt.cpp"
