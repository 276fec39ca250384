/*
 * Builds the page, loads its controls once from the installed project settings and writes them
 * back only in SaveSetting, so edits and ResetDefault stay in the controls until then. The project
 * mode, handled for 0 to 5 and read afresh by each method that needs it, decides what is hidden,
 * loaded and saved. The mode tests in InitCtrl, InitCtrlVal and SaveSetting have to agree, or a
 * hidden control's state would overwrite a stored value. Construction runs from creating the
 * controls through styling and values to the texts, which end in the layout.
 */
#include "QGeneralSettingWgt.h"

#include "QGASender.h"
#include "QInitCtrlStyle.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVSDComboBox.h"

#include <QAbstractItemView>
#include <QLabel>

namespace {

QProjectSetting* generalPageSettings()
{
    // Can be null, so callers test it before reading a setting.
    return QProjectSetting::installed();
}

} // namespace

QGeneralSettingWgt::QGeneralSettingWgt(QWidget* parent) : QBaseSettingWgt(parent)
{
    m_labBasic = new QLabel(this);
    m_labLanguage = new QLabel(this);
    m_cmbLanguage = new QZVSDComboBox(this);
    m_labClose = new QLabel(this);
    m_cmbClose = new QZVSDComboBox(this);
    m_labReset = new QLabel(this);
    m_btnResetWarning = new QZVBaseButton(this);
    m_chkAutoUpdate = new QZVCheckBox(this);
    m_chkLog = new QZVCheckBox(this);
    m_chkLaunch = new QZVCheckBox(this);
    m_chkAdmin = new QZVCheckBox(this);
    m_labRecording = new QLabel(this);
    m_chkCountdown = new QZVCheckBox(this);
    m_chkBoundary = new QZVCheckBox(this);
    m_chkHideWebcam = new QZVCheckBox(this);
    m_chkHideToolbar = new QZVCheckBox(this);
    m_chkExcludeToolbar = new QZVCheckBox(this);
    m_chkHistory = new QZVCheckBox(this);
    m_labSnapshotFormat = new QLabel(this);
    m_cmbSnapshotFormat = new QZVSDComboBox(this);
    setBackgrounColor(QColor(24, 24, 24));
    // InitCtrl comes first because it creates m_chkAutoStart and adds the combo entries that
    // InitCtrlVal selects by index. RetranslateUi comes last, since it sizes the labels and places
    // whatever InitCtrl left unhidden.
    InitCtrl();
    InitCtrlVal();
    RetranslateUi();
}

QGeneralSettingWgt::~QGeneralSettingWgt() = default;

int QGeneralSettingWgt::projectMode() const
{
    const QProjectSetting* s = generalPageSettings();
    // Without installed settings the page behaves as in mode 0, which hides the fewest controls.
    return s ? int(s->n_project_mode) : 0;
}

QString QGeneralSettingWgt::GetTagName()
{
    return tr("General");
}

void QGeneralSettingWgt::InitCtrl()
{
    // Must exist before the styling loop and HideCtrlsForDQ below, which both use the pointer.
    m_chkAutoStart = new QZVCheckBox(this);

    QInitCtrlStyle::InitLabel(m_labBasic, 0, 0, 13, QString(), false);
    QInitCtrlStyle::InitLabel(m_labRecording, 0, 0, 13, QString(), false);
    for (QLabel* l : { m_labLanguage, m_labClose, m_labReset, m_labSnapshotFormat })
        QInitCtrlStyle::InitLabel(l, 0, 0, 12, QString(), false);
    for (QZVCheckBox* c : { m_chkAutoUpdate, m_chkAutoStart, m_chkLog, m_chkLaunch, m_chkAdmin, m_chkCountdown,
                            m_chkBoundary, m_chkHideWebcam, m_chkHideToolbar, m_chkExcludeToolbar, m_chkHistory })
        QInitCtrlStyle::InitCheckBox(c);
    for (QZVSDComboBox* c : { m_cmbLanguage, m_cmbClose, m_cmbSnapshotFormat })
        QInitCtrlStyle::InitZVSDCombox(c, 120, 24);
    QInitCtrlStyle::InitZVButton(m_btnResetWarning, 60, 24);
    m_btnResetWarning->setText(tr("Reset"));
    // Gives the popup list more room than the 120 passed for the box, so the longer entries fit.
    m_cmbClose->view()->setMinimumWidth(150);

    m_cmbLanguage->addItem("English");
    // InitCtrlVal, SaveSetting, ResetDefault and RetranslateUi address these entries by index, so
    // their order must not change alone.
    m_cmbClose->addItem(tr("Exit program"), "exit");
    m_cmbClose->addItem(tr("Minimize to tray"), "minisize");
    m_cmbSnapshotFormat->addItem("JPG", "JPG");
    m_cmbSnapshotFormat->addItem("PNG", "PNG");
    // These two are hidden in each mode, yet mode 0 still loads and saves them, so their stored
    // values pass through the page unchanged unless ResetDefault is used.
    m_chkLaunch->hide();
    m_chkAdmin->hide();

    connect(m_btnResetWarning, &QPushButton::clicked, this, &QGeneralSettingWgt::OnResetWarnings);
    connect(m_btnReset, &QPushButton::clicked, this, &QGeneralSettingWgt::ResetDefault);
    // Connected after the entries are added, so the selection that the first addItem makes does
    // not reach the slot.
    connect(m_cmbClose, QOverload<const QString&>::of(&QComboBox::currentIndexChanged), this,
            &QGeneralSettingWgt::on_m_cmbClose_currentIndexChanged);
    QGASender* ga = QGASender::GASenderObject();
    // clicked fires for the user's clicks and not for setChecked, so loading values or resetting
    // the page sends no reports.
    connect(m_chkCountdown, &QCheckBox::clicked, ga, &QGASender::OnPreferencesGenralCountdownClick);
    connect(m_chkBoundary, &QCheckBox::clicked, ga, &QGASender::OnPreferencesGenralBoundaryClick);
    connect(m_chkHideWebcam, &QCheckBox::clicked, ga, &QGASender::OnPreferencesGenralHidewebcamClick);
    connect(m_chkHideToolbar, &QCheckBox::clicked, ga, &QGASender::OnPreferencesGenralHidetoolbarClick);
    connect(m_chkHistory, &QCheckBox::clicked, ga, &QGASender::OnPreferencesGenralOpenhistoryClick);
    connect(m_chkExcludeToolbar, &QCheckBox::clicked, ga, &QGASender::OnPreferencesGenralExcludetoolbarClick);

    const int mode = projectMode();
    // Modes other than 0 lose the application options and the recording heading. The branches
    // below take away further recording options; mode 1 loses none.
    if (mode != 0)
        HideCtrlsForDQ();
    if (mode == 2) {
        for (QWidget* w : std::initializer_list<QWidget*>{ m_chkBoundary, m_chkHideWebcam, m_chkExcludeToolbar,
                                                           m_labSnapshotFormat, m_cmbSnapshotFormat })
            w->hide();
    } else if (mode == 3) {
        for (QWidget* w : std::initializer_list<QWidget*>{ m_chkBoundary, m_chkExcludeToolbar, m_chkHideWebcam })
            w->hide();
    } else if (mode == 4) {
        m_chkHideWebcam->hide();
        m_chkExcludeToolbar->hide();
    } else if (mode == 5) {
        m_chkExcludeToolbar->hide();
    }
}

void QGeneralSettingWgt::HideCtrlsForDQ()
{
    // Both halves of a row are hidden together, because the layout looks only at the label and
    // then skips the pair.
    for (QWidget* w : std::initializer_list<QWidget*>{ m_labBasic, m_labLanguage, m_cmbLanguage, m_chkAutoUpdate,
                                                       m_chkAutoStart, m_chkLog, m_labClose, m_cmbClose, m_labReset,
                                                       m_btnResetWarning, m_labRecording })
        w->hide();
}

void QGeneralSettingWgt::InitCtrlVal()
{
    const QProjectSetting* s = generalPageSettings();
    if (!s)
        return;
    const GeneralSetting& g = s->q_general;
    const int mode = projectMode();
    // A mode outside 0 to 5 leaves the controls as they were built; SaveSetting has the same
    // bounds and writes none of them back.
    if (mode < 0 || mode > 5)
        return;
    if (mode == 0) {
        m_chkAutoUpdate->setChecked(s->m_bAutoUpdate);
        m_chkAutoStart->setChecked(g.bAutoStart);
        m_chkLog->setChecked(s->m_bShowLogs);
        m_chkLaunch->setChecked(g.bSelfStart);
        m_chkAdmin->setChecked(g.bAdministrator);
        m_cmbClose->setCurrentIndex(s->m_bAutoCloseMin ? 0 : 1);
    }
    m_chkCountdown->setChecked(g.bShowCount);
    m_chkHideToolbar->setChecked(g.bHideToolBar);
    m_chkHistory->setChecked(g.bOpenHistory);
    // From here on each test matches what InitCtrl hides: the boundary is absent in modes 2 and 3,
    // the screenshot format in 2, the toolbar exclusion in 2 to 5 and the webcam option in 2 to 4.
    if (mode != 2 && mode != 3)
        m_chkBoundary->setChecked(g.bShowBoundary);
    // Anything but "JPG", an empty text included, selects PNG, and the next save then stores
    // "PNG".
    if (mode != 2)
        m_cmbSnapshotFormat->setCurrentIndex(g.strSnapshotFormat == "JPG" ? 0 : 1);
    if (mode == 0 || mode == 1)
        m_chkExcludeToolbar->setChecked(g.bExcludeToolbar);
    if (mode == 0 || mode == 1 || mode == 5)
        m_chkHideWebcam->setChecked(g.bHideWebcam);
}

void QGeneralSettingWgt::SaveSetting()
{
    QProjectSetting* s = generalPageSettings();
    if (!s)
        return;
    GeneralSetting& g = s->q_general;
    const int mode = projectMode();
    if (mode >= 0 && mode <= 5) {
        if (mode == 0) {
            // The comparison must come before the assignment, or the two values would be equal and
            // the signal would not be sent. The same holds for the next two options.
            if (m_chkAutoUpdate->isChecked() != s->m_bAutoUpdate)
                emit emitAutoUpdateChanged(m_chkAutoUpdate->isChecked());
            s->m_bAutoUpdate = m_chkAutoUpdate->isChecked();
            if (m_chkAutoStart->isChecked() != g.bAutoStart)
                emit emitAutoStartChanged(m_chkAutoStart->isChecked());
            g.bAutoStart = m_chkAutoStart->isChecked();
            if (m_chkLog->isChecked() != s->m_bShowLogs)
                emit sigShowLogChanged(m_chkLog->isChecked());
            s->m_bShowLogs = m_chkLog->isChecked();
            g.bSelfStart = m_chkLaunch->isChecked();
            g.bAdministrator = m_chkAdmin->isChecked();
            s->m_bAutoCloseMin = m_cmbClose->currentIndex() == 0;
        }
        g.bShowCount = m_chkCountdown->isChecked();
        g.bHideToolBar = m_chkHideToolbar->isChecked();
        g.bOpenHistory = m_chkHistory->isChecked();
        if (mode != 2 && mode != 3)
            g.bShowBoundary = m_chkBoundary->isChecked();
        // Stores the entry's data and not its visible text.
        if (mode != 2)
            g.strSnapshotFormat = m_cmbSnapshotFormat->currentData().toString();
        if (mode == 0 || mode == 1)
            g.bExcludeToolbar = m_chkExcludeToolbar->isChecked();
        if (mode == 0 || mode == 1 || mode == 5)
            g.bHideWebcam = m_chkHideWebcam->isChecked();
    }
    // Stands outside the mode check, so a requested reset of the warnings is carried out in any
    // mode.
    if (m_resetWarnings)
        g.ResetRemind();
}

// Changes the controls only; the settings and the change signals follow in SaveSetting. Controls
// hidden by the mode may be set here too, because SaveSetting skips them.
void QGeneralSettingWgt::ResetDefault()
{
    if (projectMode() == 0) {
        m_chkAutoUpdate->setChecked(true);
        m_chkAutoStart->setChecked(false);
        m_chkLog->setChecked(true);
        m_chkLaunch->setChecked(true);
        m_chkAdmin->setChecked(false);
        m_cmbClose->setCurrentIndex(0);
    }
    m_chkCountdown->setChecked(true);
    m_chkHideToolbar->setChecked(false);
    m_chkHistory->setChecked(true);
    m_chkBoundary->setChecked(true);
    m_cmbSnapshotFormat->setCurrentIndex(0);
    m_chkExcludeToolbar->setChecked(true);
    m_chkHideWebcam->setChecked(false);
}

void QGeneralSettingWgt::OnResetWarnings()
{
    // Only notes the request. ResetRemind runs in SaveSetting, so leaving the page without saving
    // keeps the warnings as they are.
    m_resetWarnings = true;
}

void QGeneralSettingWgt::on_m_cmbClose_currentIndexChanged(QString text)
{
    // Keeps the whole entry readable when the box is too narrow for it.
    m_cmbClose->setToolTip(text);
}

void QGeneralSettingWgt::RetranslateUi()
{
    QBaseSettingWgt::RetranslateUi();
    m_btnReset->setText(tr("Reset"));
    m_btnResetWarning->setText(tr("Reset"));
    // Labels and check boxes share one table through QWidget, which has no setText, so the loop
    // below casts each entry to the class that has it.
    const struct {
        QWidget* w;
        QString text;
    } texts[] = {
        { m_labBasic, tr("Basic Settings") },
        { m_labLanguage, tr("Language:") },
        { m_labClose, tr("When close main panel:") },
        { m_labReset, tr("Reset all program warnings:") },
        { m_chkAutoUpdate, tr("Automatically check for updates") },
        { m_chkAutoStart, tr("Run the program automatically after the computer starts") },
        { m_chkLog, tr("Enable logging") },
        { m_chkLaunch, tr("Launch application at startup") },
        { m_chkAdmin, tr("Always run as administrator") },
        { m_labRecording, tr("Recording Settings") },
        { m_chkCountdown, tr("Show countdown before recording") },
        { m_chkBoundary, tr("Show recording boundary") },
        { m_chkHideWebcam, tr("Hide webcam when recording") },
        { m_chkHideToolbar, tr("Hide floating toolbar when recording") },
        { m_chkExcludeToolbar, tr("Exclude floating toolbar when recording") },
        { m_chkHistory, tr("Auto open recording history when end recording") },
        { m_labSnapshotFormat, tr("Screenshot format:") },
    };
    for (const auto& t : texts) {
        if (auto* l = qobject_cast<QLabel*>(t.w))
            l->setText(t.text);
        else if (auto* c = qobject_cast<QCheckBox*>(t.w))
            c->setText(t.text);
        // The layout places controls by the label's right edge, so each widget must take its new
        // text's size before resetControlLocation runs.
        t.w->adjustSize();
    }
    // Replaces the texts in place, which keeps the selection and the entry data that clearing and
    // refilling would lose.
    m_cmbClose->setItemText(0, tr("Exit program"));
    m_cmbClose->setItemText(1, tr("Minimize to tray"));
    resetControlLocation();
}

// Stacks the rows from top to bottom. Both lambdas share y by reference and advance it only for
// rows that are shown, so hidden rows leave no gap.
void QGeneralSettingWgt::resetControlLocation()
{
    QBaseSettingWgt::resetControlLocation();
    // Gives the last pixel row inside the widget: y 10 and height 24 give 33. A gap of 12 then
    // puts the next row at 45, with 11 free pixels between.
    auto bottom = [](const QWidget* w) { return w->y() + w->height() - 1; };
    auto right = [](const QWidget* w) { return w->x() + w->width() - 1; };
    int y = firstRowY();
    // Label then control, the smaller one centred on the taller.
    auto labelRow = [&](QLabel* label, QWidget* control, bool labelLeads) {
        // isHidden is true only after an explicit hide, so the layout also works while the page
        // itself is not yet on screen; isVisible would be false then.
        if (label->isHidden())
            return;
        // Decides which of the two sits exactly on y. With y 100, a label 20 high and a control 24
        // high, a leading label stays at 100 and the control goes to 98; otherwise the control
        // stays at 100 and the label goes to 102.
        if (labelLeads) {
            label->move(60, y);
            control->move(right(label) + 10, label->y() + (label->height() - control->height()) / 2);
        } else {
            label->move(60, y + (control->height() - label->height()) / 2);
            control->move(right(label) + 10, y);
        }
        // The taller of the two sets where the next row starts.
        y = std::max(bottom(label), bottom(control)) + 12;
    };
    auto single = [&](QWidget* w, int x, int gap) {
        if (w->isHidden())
            return;
        w->move(x, y);
        y = bottom(w) + gap;
    };
    // Headings sit at 40 and options at 60; the gap of 30 sets off headings and sections, 12
    // separates plain rows.
    single(m_labBasic, 40, 30);
    labelRow(m_labLanguage, m_cmbLanguage, true);
    labelRow(m_labClose, m_cmbClose, false);
    labelRow(m_labReset, m_btnResetWarning, false);
    single(m_chkAutoUpdate, 60, 12);
    single(m_chkAutoStart, 60, 12);
    single(m_chkLog, 60, 30);
    single(m_labRecording, 40, 30);
    for (QWidget* w : std::initializer_list<QWidget*>{ m_chkCountdown, m_chkBoundary, m_chkHideWebcam,
                                                       m_chkHideToolbar, m_chkExcludeToolbar, m_chkHistory })
        single(w, 60, 12);
    labelRow(m_labSnapshotFormat, m_cmbSnapshotFormat, false);
}

#include "moc_QGeneralSettingWgt.cpp"
