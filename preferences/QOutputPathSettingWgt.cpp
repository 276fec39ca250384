/*
 * Lets the user view, change, open and reset the folders for video, audio and screenshot output.
 * The constructor builds three rows of the same shape, loads the paths from the installed
 * QProjectSetting and hides the rows that the project mode does not use. From then on the buttons
 * work on the page's own three path members, showPath() refreshes the field after a change, and
 * SaveSetting() copies the members back to the settings. The layout skips hidden rows, so hiding
 * has to happen before resetControlLocation() runs.
 */
#include "QOutputPathSettingWgt.h"

#include "KXLogFile.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QUiCommonInterface.h"
#include "QZVBaseButton.h"
#include "QZVLineEdit.h"
#include "QZVMessageBox.h"
#include "ZvPrefsModal.h"
#include "ZvSafeFiles.h"

#include <QDir>
#include <QLabel>

namespace {

// Below this a folder fills within seconds of a recording.
const qint64 kMinFreeBytes = 64ll * 1024 * 1024;

// Creates a missing folder with its parents; a failure is logged, never fatal.
void ensureOutputFolder(const QString& path)
{
    // A plain file at this path does not count as a folder: QDir::exists() is false for it, so
    // mkpath() runs and its failure is logged.
    if (path.isEmpty() || QDir(path).exists())
        return;
    if (!QDir().mkpath(path)) {
        const QByteArray line = "Error: [UI] cannot create the output folder " + path.toUtf8();
        KXLog("%s", line.constData());
    }
}

} // namespace

QOutputPathSettingWgt::QOutputPathSettingWgt(QWidget* parent) : QBaseSettingWgt(parent)
{
    // The object names are part of the wiring: the prefix "Video" gives "m_btnVideoSelectPath",
    // which matches the slot on_m_btnVideoSelectPath_clicked(). Renaming one side alone leaves the
    // button without a handler. The pointers come in by reference so that the lambda fills the
    // members.
    auto makeRow = [this](QLabel*& label, QZVLineEdit*& field, QZVBaseButton*& select, QZVBaseButton*& open,
                          const char* prefix) {
        label = new QLabel(this);
        label->setObjectName(QString("m_lab%1").arg(prefix));
        field = new QZVLineEdit(this);
        field->setObjectName(QString("m_le%1").arg(prefix));
        select = new QZVBaseButton(this);
        select->setObjectName(QString("m_btn%1SelectPath").arg(prefix));
        open = new QZVBaseButton(this);
        open->setObjectName(QString("m_btn%1OpenPath").arg(prefix));
    };
    makeRow(m_labVideo, m_leVideo, m_btnVideoSelectPath, m_btnVideoOpenPath, "Video");
    makeRow(m_labAudio, m_leAudio, m_btnAudioSelectPath, m_btnAudioOpenPath, "Audio");
    makeRow(m_labSnapshot, m_leSnapshot, m_btnSnapshotSelectPath, m_btnSnapshotOpenPath, "Snapshot");
    // The form connects the row buttons by name.
    QMetaObject::connectSlotsByName(this);
    setBackgrounColor(QColor(24, 24, 24));
    // InitCtrl() needs the widgets made above and decides which rows are hidden. RetranslateUi()
    // ends with the layout, which depends on that choice, so it comes last.
    InitCtrl();
    RetranslateUi();
}

QOutputPathSettingWgt::~QOutputPathSettingWgt() = default;

// Falls back to 0, the mode that shows all three rows, when no settings are installed.
int QOutputPathSettingWgt::projectMode() const
{
    const QProjectSetting* s = QProjectSetting::installed();
    return s ? int(s->n_project_mode) : 0;
}

QString QOutputPathSettingWgt::GetTagName()
{
    return tr("Files");
}

void QOutputPathSettingWgt::InitCtrl()
{
    for (QLabel* l : { m_labVideo, m_labAudio, m_labSnapshot })
        QInitCtrlStyle::InitLabel(l, 0, 0, 12, QString(), false);
    for (QZVBaseButton* b : { m_btnVideoSelectPath, m_btnAudioSelectPath, m_btnSnapshotSelectPath }) {
        b->setButtonImage(QZVProjectPath::getResourcePath("/image/settingdlg/btn_select_path.png"), false);
        b->setToolTip(tr("Change"));
    }
    for (QZVBaseButton* b : { m_btnVideoOpenPath, m_btnAudioOpenPath, m_btnSnapshotOpenPath }) {
        b->setButtonImage(QZVProjectPath::getResourcePath("/image/settingdlg/btn_open.png"), false);
        b->setToolTip(tr("Open"));
    }
    for (QZVLineEdit* e : { m_leVideo, m_leAudio, m_leSnapshot }) {
        QInitCtrlStyle::InitOutputPathTextEdit(e);
        e->resize(276, 17);
    }
    // Without installed settings the three paths stay empty and the fields blank.
    if (const QProjectSetting* s = QProjectSetting::installed()) {
        m_videoPath = s->q_outputpath.strVideoOPath;
        m_audioPath = s->q_outputpath.strAudioOPath;
        m_snapshotPath = s->q_outputpath.strSnapshotOPath;
    }
    showPath(m_leVideo, m_videoPath);
    showPath(m_leAudio, m_audioPath);
    showPath(m_leSnapshot, m_snapshotPath);
    connect(m_btnReset, &QPushButton::clicked, this, &QOutputPathSettingWgt::ResetDefault);

    const int mode = projectMode();
    auto hideRow = [](std::initializer_list<QWidget*> row) {
        for (QWidget* w : row)
            w->hide();
    };
    // Mode 2 leaves just the audio row, mode 0 keeps all three, and other modes leave video and
    // screenshots. A hidden row still holds its loaded path, so SaveSetting() writes it back
    // unchanged unless ResetDefault() replaced it.
    if (mode == 2) {
        hideRow({ m_labVideo, m_leVideo, m_btnVideoSelectPath, m_btnVideoOpenPath });
        hideRow({ m_labSnapshot, m_leSnapshot, m_btnSnapshotSelectPath, m_btnSnapshotOpenPath });
    } else if (mode != 0) {
        hideRow({ m_labAudio, m_leAudio, m_btnAudioSelectPath, m_btnAudioOpenPath });
    }
}

// Native separators are for display; the path member keeps its own form. home() moves the cursor
// to the start, because setText() leaves it at the end and a long path would show its tail.
void QOutputPathSettingWgt::showPath(QZVLineEdit* field, const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    field->setText(native);
    field->setToolTip(native);
    field->home(false);
}

// The path argument is one of the three members, so accepting a folder updates the page's copy
// directly. A cancelled or refused choice returns early and leaves both the path and the field
// alone.
void QOutputPathSettingWgt::choose(QString& path, QZVLineEdit* field)
{
    // Created first so that the chooser is given a starting folder that exists, if it can be made.
    ensureOutputFolder(path);
    const QString chosen = ZvPrefsModal::chooseFolder(this, tr("Save to"), path);
    if (chosen.isEmpty())
        return;
    // Recordings must be able to go there: refused with the reason, the old folder stays.
    const QString problem = ZvSafeFiles::outputFolderProblem(chosen, kMinFreeBytes);
    if (!problem.isEmpty()) {
        KXLog("Error: [UI] output folder %s refused: %s", chosen.toUtf8().constData(), problem.toUtf8().constData());
        ZvPrefsModal::showMessage(this,
                                  tr("This folder cannot be used for output:\n%1\n%2")
                                      .arg(QDir::toNativeSeparators(chosen), problem),
                                  tr("Save to"), QZVMessageBox::WarningIcon, QZVMessageBox::OkButton);
        return;
    }
    path = chosen;
    showPath(field, path);
}

void QOutputPathSettingWgt::open(const QString& path)
{
    ensureOutputFolder(path);
    QUiCommonInterface::showFileInFolder(path.toUtf8().toStdString());
}

void QOutputPathSettingWgt::on_m_btnVideoSelectPath_clicked() { choose(m_videoPath, m_leVideo); }
void QOutputPathSettingWgt::on_m_btnAudioSelectPath_clicked() { choose(m_audioPath, m_leAudio); }
void QOutputPathSettingWgt::on_m_btnSnapshotSelectPath_clicked() { choose(m_snapshotPath, m_leSnapshot); }
void QOutputPathSettingWgt::on_m_btnVideoOpenPath_clicked() { open(m_videoPath); }
void QOutputPathSettingWgt::on_m_btnAudioOpenPath_clicked() { open(m_audioPath); }
void QOutputPathSettingWgt::on_m_btnSnapshotOpenPath_clicked() { open(m_snapshotPath); }

// Updates the settings object in memory; QSettingsDlg::OnBtnOK() calls saveNow() once the pages
// have done this.
void QOutputPathSettingWgt::SaveSetting()
{
    QProjectSetting* s = QProjectSetting::installed();
    if (!s)
        return;
    s->q_outputpath.strVideoOPath = m_videoPath;
    s->q_outputpath.strAudioOPath = m_audioPath;
    s->q_outputpath.strSnapshotOPath = m_snapshotPath;
}

// Replaces all three copies, hidden rows included. The settings themselves follow on
// SaveSetting().
void QOutputPathSettingWgt::ResetDefault()
{
    const QString docs = QZVProjectPath::getDocumentPath(QString(), QString());
    m_videoPath = docs + "/Converted/Video/";
    m_audioPath = docs + "/Converted/Audio/";
    m_snapshotPath = docs + "/Converted/Snapshot/";
    showPath(m_leVideo, m_videoPath);
    showPath(m_leAudio, m_audioPath);
    showPath(m_leSnapshot, m_snapshotPath);
}

void QOutputPathSettingWgt::RetranslateUi()
{
    QBaseSettingWgt::RetranslateUi();
    m_btnReset->setText(tr("Reset"));
    m_labVideo->setText(tr("Video output folder:"));
    m_labAudio->setText(tr("Audio output folder:"));
    m_labSnapshot->setText(tr("Screenshot output folder:"));
    for (QLabel* l : { m_labVideo, m_labAudio, m_labSnapshot })
        l->adjustSize();
    resetControlLocation();
}

void QOutputPathSettingWgt::resetControlLocation()
{
    QBaseSettingWgt::resetControlLocation();
    const bool audioOnly = projectMode() == 2;
    int y = firstRowY();
    // Places one row at y, then moves y down by the field height plus 29: a field 17 high at y =
    // 100 puts the next one at 146. A hidden row returns before that step, so the rows below close
    // the gap.
    auto row = [&](QLabel* label, QZVLineEdit* field, QZVBaseButton* select, QZVBaseButton* open, bool wide) {
        // isHidden() reports the explicit hide() and works before the page is first shown, when
        // isVisible() would be false for every row.
        if (field->isHidden())
            return;
        // Both variants end at the same x, since 183 + 306 and 213 + 276 are both 489, so the
        // select button starts at 490 either way.
        if (wide)
            field->setGeometry(183, y, 306, 17);
        else
            field->move(213, y);
        label->move(60, field->y() + (field->height() - label->height()) / 2);
        select->move(field->x() + field->width() - 1 + 2, field->y() + (field->height() - select->height()) / 2);
        open->move(select->x() + select->width() - 1 + 17, select->y() + (select->height() - open->height()) / 2);
        y = field->y() + field->height() - 1 + 30;
    };
    row(m_labVideo, m_leVideo, m_btnVideoSelectPath, m_btnVideoOpenPath, false);
    row(m_labAudio, m_leAudio, m_btnAudioSelectPath, m_btnAudioOpenPath, audioOnly);
    row(m_labSnapshot, m_leSnapshot, m_btnSnapshotSelectPath, m_btnSnapshotOpenPath, false);
}

#include "moc_QOutputPathSettingWgt.cpp"
