/*
 * Edits six global hotkeys whose ids 1 to 6 link each field, label, stored text and shortcut item.
 * A key typed into a field passes through OnHotkeyChanged and shortcutChange to saveShortcut,
 * which registers it at once, while the settings texts and shortcut.xml wait for SaveSetting.
 * Cancel therefore has to register the stored texts again. A failed registration brings up a
 * message and a conflict picture beside the field.
 */
#include "QHotkeySettingWgt.h"

#include "QInitCtrlStyle.h"
#include "QKeyListenerLineEdit.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QZVShortCutItem.h"
#include "QZVShortcutXmlConfig.h"
#include "ZvPrefsModal.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>

QHotkeySettingWgt::QHotkeySettingWgt(QWidget* parent) : QBaseSettingWgt(parent)
{
    // Takes the pointers by reference so that the members themselves are assigned. All six rows
    // must exist before InitCtrl, which uses field and label results without a null test.
    auto makeRow = [this](QLabel*& l, QKeyListenerLineEdit*& e, const char* name) {
        l = new QLabel(this);
        l->setObjectName(QString("m_lab%1").arg(name));
        e = new QKeyListenerLineEdit(this);
        e->setObjectName(QString("m_le%1").arg(name));
    };
    makeRow(m_labStart, m_leStart, "Start");
    makeRow(m_labPause, m_lePause, "Pause");
    makeRow(m_labSnapshot, m_leSnapshot, "Snapshot");
    makeRow(m_labCut, m_leCut, "Cut");
    makeRow(m_labWebcam, m_leWebcam, "Webcam");
    makeRow(m_labToolbar, m_leToolbar, "Toolbar");
    setBackgrounColor(QColor(24, 24, 24));
    InitCtrl();
    InitCtrlVal();
    RetranslateUi();
}

QHotkeySettingWgt::~QHotkeySettingWgt()
{
    // A QImage is no QObject and has no parent to delete it.
    delete m_conflict;
}

QString QHotkeySettingWgt::GetTagName()
{
    return tr("Hotkeys");
}

int QHotkeySettingWgt::projectMode() const
{
    const QProjectSetting* s = QProjectSetting::installed();
    return s ? int(s->n_project_mode) : 0;
}

// Null for an id outside 1 to 6; the loops in this class stay within that range.
QKeyListenerLineEdit* QHotkeySettingWgt::field(int id) const
{
    switch (id) {
    case 1: return m_leStart;
    case 2: return m_lePause;
    case 3: return m_leSnapshot;
    case 4: return m_leCut;
    case 5: return m_leWebcam;
    case 6: return m_leToolbar;
    default: return nullptr;
    }
}

QLabel* QHotkeySettingWgt::label(int id) const
{
    switch (id) {
    case 1: return m_labStart;
    case 2: return m_labPause;
    case 3: return m_labSnapshot;
    case 4: return m_labCut;
    case 5: return m_labWebcam;
    case 6: return m_labToolbar;
    default: return nullptr;
    }
}

// Points into the live settings, so SaveSetting can write through it. Null without installed
// settings or for an unknown id.
QString* QHotkeySettingWgt::storedText(int id) const
{
    QProjectSetting* s = QProjectSetting::installed();
    if (!s)
        return nullptr;
    HotKeySetting& h = s->q_hotkey;
    switch (id) {
    case 1: return &h.strStartStop;
    case 2: return &h.strPauseResume;
    case 3: return &h.strSnapshot;
    case 4: return &h.strCut;
    case 5: return &h.strHideWebcam;
    case 6: return &h.strHideToolbar;
    default: return nullptr;
    }
}

QZVShortCutItem* QHotkeySettingWgt::item(int id) const
{
    QZVShortcutCombined* all = QSRGlobalShortCut::GetSTObject()->appShortcutCombined();
    return all ? all->findIdItem(id) : nullptr;
}

// The ids that ResetDefault and Cancel may touch. Mode 0 gives 1, 2, 4, 6, 3, 5 and mode 2 only 1,
// 2, 4, 6; each id is handled on its own, so the order has no effect.
QList<int> QHotkeySettingWgt::editableIds() const
{
    const int mode = projectMode();
    QList<int> ids{ 1, 2, 4, 6 };
    if (mode != 2)
        ids << 3;
    if (mode != 2 && mode != 4)
        ids << 5;
    return ids;
}

void QHotkeySettingWgt::InitCtrl()
{
    // Loaded once here and reused by each paintEvent; if the file cannot be read the image is null
    // and painting skips it.
    m_conflict = new QImage(QZVProjectPath::getResourcePath("/image/conflicting.png"));
    for (int id = 1; id <= 6; ++id) {
        QInitCtrlStyle::InitLabel(label(id), 0, 0, 12, QString(), true);
        QKeyListenerLineEdit* e = field(id);
        QInitCtrlStyle::InitHotkeyLineEdit(e, 280, 24);
        // Signal to signal: the field's focus state is passed straight on to whoever listens to
        // this page.
        connect(e, &QKeyListenerLineEdit::emitFocusState, this, &QHotkeySettingWgt::emitHotkeyEnabled);
        connect(e, &QKeyListenerLineEdit::eimtShortcutChange, this, &QHotkeySettingWgt::OnHotkeyChanged);
    }
    connect(m_btnReset, &QPushButton::clicked, this, &QHotkeySettingWgt::ResetDefault);
    const int mode = projectMode();
    auto hideRow = [this](int id) {
        label(id)->hide();
        field(id)->hide();
    };
    if (mode == 2) {
        hideRow(3);
        hideRow(5);
    } else if (mode == 3 || mode == 4) {
        hideRow(5);
    }
}

void QHotkeySettingWgt::InitCtrlVal()
{
    for (int id = 1; id <= 6; ++id) {
        const QString* text = storedText(id);
        // Without installed settings the field is filled from an empty text.
        const QString stored = text ? *text : QString();
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers mods;
        // A stored text that does not parse is shown as it stands.
        if (QZVShortCutItem::analysisKeyAndmodifier(stored, key, mods))
            field(id)->setText(QZVShortCutItem::getShortCutString(key, mods));
        else
            field(id)->setText(stored);
        // The item may be null and is stored all the same, so readers of m_items test the value.
        m_items.insert(field(id), item(id));
    }
}

// One slot serves all six fields and finds the id by comparing sender() with each. Called other
// than through a field's signal it leaves the id at 0, which shortcutChange ignores.
void QHotkeySettingWgt::OnHotkeyChanged(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    auto* e = qobject_cast<QKeyListenerLineEdit*>(sender());
    int id = 0;
    for (int i = 1; i <= 6; ++i)
        if (e && field(i) == e)
            id = i;
    if (e)
        e->setText(QZVShortCutItem::getShortCutString(key, modifiers));
    shortcutChange(id, key, modifiers);
}

void QHotkeySettingWgt::shortcutChange(int id, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (id == 0 || QZVShortCutItem::getShortCutString(key, modifiers).isEmpty())
        return;
    QZVShortCutItem* it = item(id);
    if (!it)
        return;
    // The new key goes in as a temporary one first, because saveShortcut compares it with the key
    // in force before it changes the registration.
    it->setTempKeyAndModifier(key, modifiers);
    saveShortcut(it);
    if (!it->isRegisterSuccess())
        OnDuplicateHotkey();
    // Repaints the page so that the conflict picture appears or goes away with the new
    // registration state.
    update();
}

void QHotkeySettingWgt::saveShortcut(QZVShortCutItem* it)
{
    if (!it || it->compareKey())
        return;
    // The old combination has to be released before the item takes over the new key, as afterwards
    // the item no longer holds the old one. The result goes only to the log here; shortcutChange
    // asks the item itself whether it succeeded.
    it->unregisterHotKey();
    it->saveTempKeyAndModifier(true);
    const bool ok = it->registerHotKey();
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    it->getKeyAndModifiers(key, mods);
    qDebug() << "register hotkey:" << int(mods) << int(key) << (ok ? "true" : "false");
}

void QHotkeySettingWgt::saveShortcut(int id)
{
    saveShortcut(item(id));
}

void QHotkeySettingWgt::OnDuplicateHotkey()
{
    // The message belongs to the widget two levels up, or to none if either level is missing.
    QWidget* over = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    ZvPrefsModal::showMessage(over, tr("The hotkey is already in use, please change it."), "Zenvora Screen Recorder",
                              4, 9);
}

void QHotkeySettingWgt::ResetHotkey(int id)
{
    QZVShortCutItem* it = item(id);
    if (!it)
        return;
    Qt::Key key, defKey;
    Qt::KeyboardModifiers mods, defMods;
    it->getKeyAndModifiers(key, mods);
    it->getDefaulKeyAndModifier(defKey, defMods);
    // A hotkey already at its default is left alone, which spares it a needless release and
    // registration.
    if (key == defKey && mods == defMods)
        return;
    // Takes effect at once, like typing a key; the stored text keeps its old value until
    // SaveSetting.
    it->unregisterHotKey();
    it->setKeyAndModifiers(defKey, defMods);
    it->registerHotKey();
    field(id)->setText(QZVShortCutItem::getShortCutString(defKey, defMods));
}

void QHotkeySettingWgt::ResetDefault()
{
    for (int id : editableIds())
        ResetHotkey(id);
    update();
}

bool QHotkeySettingWgt::Register(int id, QString text)
{
    QZVShortCutItem* it = item(id);
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods;
    // A text that does not parse returns before anything is released, so the present hotkey stays
    // in force.
    if (!it || !QZVShortCutItem::analysisKeyAndmodifier(text, key, mods))
        return false;
    it->setTempKeyAndModifier(key, mods);
    if (it->compareKey())
        return true;
    it->unregisterHotKey();
    it->saveTempKeyAndModifier(true);
    return it->registerHotKey();
}

// Puts the stored hotkeys back into force, since edits on this page were registered as they were
// made.
void QHotkeySettingWgt::Cancel()
{
    for (int id : editableIds()) {
        const QString* text = storedText(id);
        Register(id, text ? *text : QString());
        if (QZVShortCutItem* it = item(id)) {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            it->getKeyAndModifiers(key, mods);
            // The field is filled from the item and not from the stored text, so it shows the key
            // in force even when Register turned the text down.
            field(id)->setText(QZVShortCutItem::getShortCutString(key, mods));
        }
    }
}

QString QHotkeySettingWgt::GetXMLString(int id)
{
    QZVShortCutItem* it = item(id);
    if (!it)
        return QString();
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    it->getKeyAndModifiers(key, mods);
    // Writes both enums as decimal numbers, modifiers first: Ctrl+F1 becomes "67108864*16777264".
    return QString("%1*%2").arg(int(mods)).arg(int(key));
}

void QHotkeySettingWgt::SaveSetting()
{
    // Covers all six ids, rows hidden by the mode included. An id without an item stores an empty
    // text.
    for (int id = 1; id <= 6; ++id)
        if (QString* text = storedText(id))
            *text = GetXMLString(id);
    QZVShortcutXmlConfig::saveShortcutItem(QZVProjectPath::getAppDataPath(QString(), QString()) + "/shortcut.xml",
                                           QSRGlobalShortCut::GetSTObject()->appShortcutCombined(), false);
}

bool QHotkeySettingWgt::IsOccupied()
{
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        // Hidden fields and ids without an item do not count, so a conflict the user could not see
        // or change is not reported.
        if (!it.key()->isHidden() && it.value() && !it.value()->isRegisterSuccess())
            return true;
    }
    return false;
}

void QHotkeySettingWgt::DrawConflictImage(QPainter* painter, QZVLineEdit* f, int w, int h)
{
    if (!painter || !f || !m_conflict || m_conflict->isNull())
        return;
    // Starts 10 past the field's last pixel and is centred on its height: a field at x 224 and 280
    // wide ends at 503, so the picture starts at 513.
    const QRect target(f->x() + f->width() - 1 + 10, f->y() + (f->height() - h) / 2, w, h);
    painter->drawImage(target, *m_conflict);
}

void QHotkeySettingWgt::paintEvent(QPaintEvent* e)
{
    QBaseSettingWgt::paintEvent(e);
    if (!m_conflict || m_conflict->isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int id = 1; id <= 6; ++id) {
        QKeyListenerLineEdit* f = field(id);
        QZVShortCutItem* it = m_items.value(f);
        if (f->isHidden() || !it || it->isRegisterSuccess())
            continue;
        // Drawn at half its pixel size, for which the smooth transform is switched on above.
        DrawConflictImage(&p, f, m_conflict->width() / 2, m_conflict->height() / 2);
    }
}

void QHotkeySettingWgt::RetranslateUi()
{
    QBaseSettingWgt::RetranslateUi();
    // Listed in id order, so id 1 takes entry 0; a new entry must keep to that order.
    const QString texts[] = { tr("Start/Stop Recording:"), tr("Pause/Resume Recording:"), tr("Take a Screenshot:"),
                              tr("Start a New File:"),     tr("Show/Hide Webcam:"),      tr("Show/Hide Floating Toolbar:") };
    for (int id = 1; id <= 6; ++id) {
        label(id)->setText(texts[id - 1]);
        // The label's height must fit its text before the layout below centres it on the field.
        label(id)->adjustSize();
    }
    m_btnReset->setText(tr("Reset"));
    resetControlLocation();
}

void QHotkeySettingWgt::resetControlLocation()
{
    QBaseSettingWgt::resetControlLocation();
    int y = firstRowY();
    for (int id = 1; id <= 6; ++id) {
        QKeyListenerLineEdit* f = field(id);
        if (f->isHidden())
            continue;
        // The field is placed first, because the label is centred on the field's position. A field
        // at y 100 and 24 high puts the next at 100 + 24 - 1 + 11 = 134; hidden rows are skipped
        // and leave no gap.
        f->move(224, y);
        label(id)->move(60, f->y() + (f->height() - label(id)->height()) / 2);
        y = f->y() + f->height() - 1 + 11;
    }
}

#include "moc_QHotkeySettingWgt.cpp"
