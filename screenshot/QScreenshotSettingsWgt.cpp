/*
 * Shows and edits the screenshot hotkey, image format and output folder, and supplies the small
 * dialog that frames such a page. InitCtrlVal copies the stored settings into the widgets and into
 * m_strPath, m_key and m_modifiers, and the slots then work on those copies. SaveSetting writes
 * them back, swaps the registered hotkey if it differs and puts the result on disk. The shortcut
 * item is looked up afresh through snapshotItem at each use, and steps that depend on it are
 * skipped when it is absent. In the dialog, the reset button is wired to the page's ResetDefault.
 */
#include "QScreenshotSettingsWgt.h"

#include "QZVProjectSetting.h"

#include "KXLogFile.h"
#include "QInitCtrlStyle.h"
#include "QKeyListenerLineEdit.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QUiCommonInterface.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QZVLineEdit.h"
#include "QZVMessageBox.h"
#include "QZVSDComboBox.h"
#include "QZVShortCutItem.h"
#include "QZVShortcutXmlConfig.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>

namespace {
// Key for findIdItem: the screenshot entry is found in the shared shortcut set by this id, so it
// must match the id under which that entry is registered.
const int kScreenshotHotkeyId = 3;
}

QScreenshotSettingsWgt::QScreenshotSettingsWgt(QWidget* parent) : QBaseSettingWgt(parent)
{
    setObjectName("QScreenshotSettingsWgt");
    m_cmbSnapshotFormat = new QZVSDComboBox(this);
    m_cmbSnapshotFormat->setObjectName("m_cmbSnapshotFormat");
    m_labSnapshotFormat = new QLabel(this);
    m_labSnapshotFormat->setObjectName("m_labSnapshotFormat");
    m_labSnapshot = new QLabel(this);
    m_labSnapshot->setObjectName("m_labSnapshot");
    m_leSnapshot = new QKeyListenerLineEdit(this);
    m_leSnapshot->setObjectName("m_leSnapshot");
    m_labSnapshotPath = new QLabel(this);
    m_labSnapshotPath->setObjectName("m_labSnapshotPath");
    m_btnSnapshotOpenPath = new QZVBaseButton(this);
    m_btnSnapshotOpenPath->setObjectName("m_btnSnapshotOpenPath");
    m_leSnapshotPath = new QZVLineEdit(this);
    m_leSnapshotPath->setObjectName("m_leSnapshotPath");
    m_btnSnapshotSelectPath = new QZVBaseButton(this);
    m_btnSnapshotSelectPath->setObjectName("m_btnSnapshotSelectPath");
    connect(m_btnSnapshotSelectPath, &QPushButton::clicked, this,
            &QScreenshotSettingsWgt::on_m_btnSnapshotSelectPath_clicked);
    connect(m_btnSnapshotOpenPath, &QPushButton::clicked, this,
            &QScreenshotSettingsWgt::on_m_btnSnapshotOpenPath_clicked);

    // The order matters: InitCtrl fills the format box, and InitCtrlVal then selects an entry by
    // index, which would find nothing to select in an empty box. RetranslateUi is virtual, but
    // inside the constructor the call resolves to this class's version.
    InitCtrl();
    InitCtrlVal();
    RetranslateUi();
    setBackgrounColor(Qt::transparent);
}

// Returns null both when the shortcut set is absent and when it has no entry with the id, so
// callers must test the result before use.
QZVShortCutItem* QScreenshotSettingsWgt::snapshotItem()
{
    QZVShortcutCombined* all = QSRGlobalShortCut::GetSTObject()->appShortcutCombined();
    return all ? all->findIdItem(kScreenshotHotkeyId) : nullptr;
}

void QScreenshotSettingsWgt::InitCtrl()
{
    QInitCtrlStyle::InitLabel(m_labSnapshotFormat, 0, 0, 12, QObject::tr("Screenshot format:"), true);
    QInitCtrlStyle::InitZVSDCombox(m_cmbSnapshotFormat, 120, 22);
    // The position counts: InitCtrlVal and ResetDefault select JPG as index 0 and PNG as index 1.
    // The second argument is the item data, which SaveSetting stores.
    m_cmbSnapshotFormat->addItem("JPG", "JPG");
    m_cmbSnapshotFormat->addItem("PNG", "PNG");
    QInitCtrlStyle::InitLabel(m_labSnapshotPath, 0, 0, 12, QObject::tr("Screenshot output folder:"), true);
    m_btnSnapshotSelectPath->setButtonImage(QZVProjectPath::getResourcePath("/image/settingdlg/btn_select_path.png"),
                                            false);
    m_btnSnapshotOpenPath->setButtonImage(QZVProjectPath::getResourcePath("/image/settingdlg/btn_open.png"), false);
    QInitCtrlStyle::InitOutputPathTextEdit(m_leSnapshotPath);
    m_leSnapshotPath->resize(280, 22);

    // The list type is written out because the pointers have different classes, which a plain
    // braced list could not deduce. Hiding keeps the widgets working: SaveSetting still reads the
    // format from the hidden box.
    for (QWidget* w : std::initializer_list<QWidget*>{ m_btnSnapshotOpenPath, m_btnReset, m_labTitle,
                                                       m_labSnapshotFormat, m_cmbSnapshotFormat, m_leSnapshotPath,
                                                       m_labSnapshotPath, m_btnSnapshotSelectPath })
        w->hide();

    QInitCtrlStyle::InitLabel(m_labSnapshot, 0, 0, 12, QObject::tr("Screenshot shortcut:"), true);
    QInitCtrlStyle::InitHotkeyLineEdit(m_leSnapshot, 120, 22);
    // Signal joined to signal: the field's focus state leaves the page unchanged as
    // emitHotkeyEnabled, so whoever owns the page can react while a combination is being typed.
    connect(m_leSnapshot, &QKeyListenerLineEdit::emitFocusState, this, &QScreenshotSettingsWgt::emitHotkeyEnabled);
    connect(m_leSnapshot, &QKeyListenerLineEdit::eimtShortcutChange, this, &QScreenshotSettingsWgt::OnHotkeyChanged);
}

// Native separators are for display. m_strPath itself is left as it is, because saving and the
// folder buttons use it directly.
void QScreenshotSettingsWgt::showFolder()
{
    const QString native = QDir::toNativeSeparators(m_strPath);
    m_leSnapshotPath->setText(native);
    m_leSnapshotPath->setToolTip(native);
    // Puts the cursor at the start without selecting, so a path longer than the field shows its
    // beginning rather than its end.
    m_leSnapshotPath->home(false);
}

// Without a settings object the page keeps its initial state: empty folder, key 0 and no
// modifiers.
void QScreenshotSettingsWgt::InitCtrlVal()
{
    QProjectSetting* s = QProjectSetting::installed();
    if (!s)
        return;
    // Anything other than exactly "JPG", an empty string included, selects PNG.
    m_cmbSnapshotFormat->setCurrentIndex(s->q_general.strSnapshotFormat == "JPG" ? 0 : 1);
    m_strPath = s->q_outputpath.strSnapshotOPath;
    showFolder();
    Qt::Key key = Qt::Key(0);
    Qt::KeyboardModifiers mods;
    // Parsed into temporaries, so a stored string that cannot be read leaves m_key and m_modifiers
    // as they were. The text below is built from the members in either case.
    if (QZVShortCutItem::analysisKeyAndmodifier(s->q_hotkey.strSnapshot, key, mods)) {
        m_key = key;
        m_modifiers = mods;
    }
    m_leSnapshot->setText(QZVShortCutItem::getShortCutString(m_key, m_modifiers));
}

// The shortcut label gets its new text but not its new size here; resetControlLocation adjusts it
// before placing it.
void QScreenshotSettingsWgt::RetranslateUi()
{
    QBaseSettingWgt::RetranslateUi();
    m_labSnapshotFormat->setText(QObject::tr("Screenshot format:"));
    m_labSnapshotFormat->adjustSize();
    m_labSnapshotPath->setText(QObject::tr("Screenshot output folder:"));
    m_labSnapshotPath->adjustSize();
    m_labSnapshot->setText(QObject::tr("Screenshot shortcut:"));
    m_btnSnapshotOpenPath->setToolTip(QObject::tr("Open"));
    m_btnSnapshotSelectPath->setToolTip(QObject::tr("Change"));
}

QString QScreenshotSettingsWgt::GetTagName()
{
    return QObject::tr("Screenshot");
}

// Stores the format and folder first, then the hotkey. The live shortcut item, the settings string
// and shortcut.xml all receive the same combination, so they have to be changed together.
void QScreenshotSettingsWgt::SaveSetting()
{
    QProjectSetting* s = QProjectSetting::installed();
    if (s) {
        s->q_general.strSnapshotFormat = m_cmbSnapshotFormat->currentData().toString();
        s->q_outputpath.strSnapshotOPath = m_strPath;
    }
    QZVShortCutItem* it = snapshotItem();
    // With no shortcut item there is nothing to register, so the hotkey setting stays untouched,
    // but the format and folder still have to reach the disk.
    if (!it) {
        QZVProjectSetting::saveNow();
        return;
    }
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    it->getKeyAndModifiers(key, mods);
    bool occupied = false;
    // An unchanged combination stays registered. Otherwise the old one is released while the item
    // still holds it, before the new keys replace it and are registered in turn.
    if (key != m_key || mods != m_modifiers) {
        it->unregisterHotKey();
        it->setKeyAndModifiers(m_key, m_modifiers);
        // Without an X display nothing can be grabbed, and no other client holds it.
        occupied = !it->registerHotKey() && QGuiApplication::platformName() == QLatin1String("xcb");
    }
    // Modifiers come first, then the key, both as decimal numbers: Ctrl+A becomes "67108864*65".
    // InitCtrlVal reads this same string, so the order and the separator must not change on one
    // side alone.
    if (s)
        s->q_hotkey.strSnapshot = QString("%1*%2").arg(int(m_modifiers)).arg(int(m_key));
    QZVShortcutXmlConfig::saveShortcutItem(QZVProjectPath::getAppDataPath(QString(), QString()) + "/shortcut.xml",
                                           QSRGlobalShortCut::GetSTObject()->appShortcutCombined(), false);
    QZVProjectSetting::saveNow(); // confirmed: on disk now, not only at quit
    // Stored all the same, so the user sees the combination and can change it.
    if (occupied) {
        KXLog("[UI] Warning: screenshot hotkey %s is held by another client",
              qPrintable(QZVShortCutItem::getShortCutString(m_key, m_modifiers)));
        // Shown after everything is stored, so the outcome of the save does not depend on how or
        // when the message is dismissed.
        QZVMessageBox::ShowMessage(this, QObject::tr("Hotkey has been occupied, please change it."),
                                   QStringLiteral("Zenvora Screen Recorder"), QZVMessageBox::WarningIcon,
                                   QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
    }
}

// Changes the page's copies and widgets; nothing is stored or registered until SaveSetting runs.
// Index 0 is JPG. If there is no shortcut item to ask for its default, the hotkey stays as it is.
void QScreenshotSettingsWgt::ResetDefault()
{
    m_cmbSnapshotFormat->setCurrentIndex(0);
    m_strPath = QZVProjectPath::getDocumentPath(QString(), QString()) + "/Converted/Snapshot/";
    showFolder();
    if (QZVShortCutItem* it = snapshotItem()) {
        it->getDefaulKeyAndModifier(m_key, m_modifiers);
        m_leSnapshot->setText(QZVShortCutItem::getShortCutString(m_key, m_modifiers));
    }
}

// Takes the text from the combination held by the shortcut item, not from the one last typed, so
// the field shows the item's keys again.
void QScreenshotSettingsWgt::OnDuplicateHotkey()
{
    QZVShortCutItem* it = snapshotItem();
    if (!it)
        return;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    it->getKeyAndModifiers(key, mods);
    m_leSnapshot->setText(QZVShortCutItem::getShortCutString(key, mods));
}

// The text is set before the checks, so an empty combination blanks the field while m_key and
// m_modifiers keep the last accepted one. An accepted combination goes to the item as a temporary
// value; registration waits for SaveSetting.
void QScreenshotSettingsWgt::OnHotkeyChanged(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const QString text = QZVShortCutItem::getShortCutString(key, modifiers);
    m_leSnapshot->setText(text);
    QZVShortCutItem* it = snapshotItem();
    if (text.isEmpty() || !it)
        return;
    it->setTempKeyAndModifier(key, modifiers);
    m_key = key;
    m_modifiers = modifiers;
    update();
}

void QScreenshotSettingsWgt::on_m_btnSnapshotSelectPath_clicked()
{
    // The folder may not exist yet, as ResetDefault just composes its name. Creating it lets the
    // dialog open there.
    QDir().mkpath(m_strPath);
    const QString chosen = QFileDialog::getExistingDirectory(this, QObject::tr("Save to"), m_strPath,
                                                             QFileDialog::ShowDirsOnly);
    // The dialog returns an empty string on cancel, which must not replace the current folder.
    if (chosen.isEmpty())
        return;
    m_strPath = chosen;
    showFolder();
}

void QScreenshotSettingsWgt::on_m_btnSnapshotOpenPath_clicked()
{
    // Created first so that there is a folder to show even before the first screenshot.
    QDir().mkpath(m_strPath);
    QUiCommonInterface::showFileInFolder(m_strPath.toUtf8().toStdString());
}

// Stacks three rows, with labels at x 30 and controls at x 192, each label centred on its
// control's height. The hidden rows are placed too, so they would appear in order if shown.
void QScreenshotSettingsWgt::resetControlLocation()
{
    QBaseDrawWidget::resetControlLocation();
    const int labelX = 30, ctrlX = 192;
    m_labSnapshot->adjustSize();
    m_leSnapshot->move(ctrlX, 16);
    m_labSnapshot->move(labelX, 16 + (m_leSnapshot->height() - m_labSnapshot->height()) / 2);

    m_labSnapshotFormat->adjustSize();
    // bottom() is the last pixel inside the widget. A field 22 high at y 16 ends at 37, so the
    // next row starts at 53 with 15 free pixels between.
    const int e = m_leSnapshot->geometry().bottom();
    m_cmbSnapshotFormat->move(ctrlX, e + 16);
    m_labSnapshotFormat->move(labelX, e + m_cmbSnapshotFormat->height() / 2 - m_labSnapshotFormat->height() / 2 + 16);

    m_labSnapshotPath->adjustSize();
    const int m = m_cmbSnapshotFormat->geometry().bottom();
    m_leSnapshotPath->move(ctrlX, m + 16);
    m_labSnapshotPath->move(labelX, m + (m_leSnapshotPath->height() - m_labSnapshotPath->height()) / 2 + 16);

    const QRect path = m_leSnapshotPath->geometry();
    // right() is also inclusive, hence the +1 before the gap of 2. A path field 280 wide at x 192
    // ends at 471, which puts this button at 474.
    m_btnSnapshotSelectPath->move(path.right() + 1 + 2,
                                  path.y() + (path.height() - m_btnSnapshotSelectPath->height()) / 2);
    const QRect sel = m_btnSnapshotSelectPath->geometry();
    m_btnSnapshotOpenPath->move(sel.right() + 1 + 14, sel.y() + (sel.height() - m_btnSnapshotOpenPath->height()) / 2);
}

void QScreenshotSettingsWgt::paintEvent(QPaintEvent* e)
{
    // The plain page: no separator line under the (hidden) title.
    QZVWidget::paintEvent(e);
}

QScreenshotSettingDlg::QScreenshotSettingDlg(QWidget* parent) : QZVStandardDialog(parent)
{
    QInitCtrlStyle::InitBg1(this);
    setWindowTitle(QObject::tr("Settings"));
    setDlgTitle(QObject::tr("Settings"));
    Qt::WindowFlags flags = windowFlags();
    // Window type values share bits, so the old type is masked out first. Adding Qt::Window to
    // Qt::Dialog by itself would still leave Qt::Dialog.
    flags &= ~(Qt::WindowType_Mask | Qt::FramelessWindowHint);
    setWindowFlags(flags | Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(530, 156);

    setButtonPolicy(Ok | Cancel);
    QZVBaseButton* ok = getPolicyBtn(Ok);
    QZVBaseButton* cancel = getPolicyBtn(Cancel);
    QInitCtrlStyle::InitOKBtn(ok);
    ok->setText(QObject::tr("OK"));
    QInitCtrlStyle::InitZVButton(cancel);
    cancel->setText(QObject::tr("Cancel"));

    m_btnReset = new QZVBaseButton(this);
    m_btnReset->setObjectName("m_btnReset");
    QInitCtrlStyle::InitResetAllBtn(m_btnReset, 120, 25);
    m_btnReset->setText(QObject::tr("Reset to Default"));

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resetControlLocation();
}

// The dialog owns the page given to setShowWgt, so nobody else may delete it. Deleting it here
// also takes it out of the dialog's child list, so the later child cleanup does not meet it again.
QScreenshotSettingDlg::~QScreenshotSettingDlg()
{
    delete m_page;
}

// Takes ownership of the page; null is ignored. Each call adds another reset connection, so give a
// page to the dialog once.
void QScreenshotSettingDlg::setShowWgt(QBaseSettingWgt* page)
{
    if (!page)
        return;
    m_page = page;
    if (page->parentWidget() != this)
        page->setParent(this);
    connect(m_btnReset, &QPushButton::clicked, page, &QBaseSettingWgt::ResetDefault);
    resetControlLocation();
}

void QScreenshotSettingDlg::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    if (m_page) {
        // The rectangle is built from two inclusive corners, hence the -1. At 530 by 156 it runs
        // from (8, 30) to (521, 97), which is 514 by 68, and leaves 58 pixels below for the
        // buttons.
        m_page->setGeometry(QRect(QPoint(8, 30), QPoint(width() - 8 - 1, height() - 58 - 1)));
        // A hidden page gets no resize event before it shows.
        m_page->resetControlLocation();
    }
    // Centres the button in the first 50 pixels of the bottom strip: a button 25 high in a dialog
    // 156 high lands at y 98 + 12 = 110.
    if (m_btnReset)
        m_btnReset->move(28, height() - 58 + (50 - m_btnReset->height()) / 2);
}

#include "moc_QScreenshotSettingsWgt.cpp"
