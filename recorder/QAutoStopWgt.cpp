/*
 * Edits an auto-stop rule: whether to stop, after a length or at a set time, what to do afterwards
 * and whether to repeat. A panel works on either the saved rule or the one-off rule in
 * zvRecorderSettings(), chosen at construction. Building follows a fixed order: controls, then
 * texts and combo entries, then signal connections, then the stored values. Values are loaded by
 * combo index but read back from the entries' data, so the two must stay in step. Save() checks
 * the input and writes it only if it passes.
 */
#include "QAutoStopWgt.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVCheckBox.h"
#include "QZVMessageBox.h"
#include "QZVSDComboBox.h"
#include "QZVTimeEdit.h"
#include "ZvRecorderSettings.h"

#include <QDateTime>
#include <QLabel>
#include <QSignalBlocker>
#include <QTime>

namespace {

// One sender shared by all panels and created on first use. It is empty until setUsageSender()
// fills it, which is why OnConditionChanged() tests it before calling.
std::function<void(int)>& autoStopUsageSender()
{
    static std::function<void(int)> sender;
    return sender;
}

QLabel* autoStopLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QInitCtrlStyle::InitLabel(label, 0, 0, 12, QString(), false);
    return label;
}

QZVSDComboBox* autoStopCombo(QWidget* parent, const char* name)
{
    auto* box = new QZVSDComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    QInitCtrlStyle::InitZVSDCombox(box, 180, 22);
    return box;
}

// Places a label at x 60, vertically centred on its control.
void centreAutoStopLabel(QLabel* label, QWidget* control)
{
    label->adjustSize();
    label->move(60, control->y() + (control->height() - label->height()) / 2);
}

} // namespace

void Ui::QAutoStopWgt::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("QAutoStopWgt"));
    widget->resize(400, 300);
    m_chkAutoStop = new QZVCheckBox(widget);
    m_chkAutoStop->setObjectName(QStringLiteral("m_chkAutoStop"));
    QInitCtrlStyle::InitCheckBox(m_chkAutoStop);
    m_labCondition = autoStopLabel(widget, "m_labCondition");
    m_cmbCondition = autoStopCombo(widget, "m_cmbCondition");
    m_labLength = autoStopLabel(widget, "m_labLength");
    m_deLength = new QZVTimeEdit(widget);
    m_deLength->setObjectName(QStringLiteral("m_deLength"));
    QInitCtrlStyle::InitTimeEdit(m_deLength, 180, 22);
    m_deLength->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    // The editor holds a time of day, so a length stays under 24 hours; InitCtrlVal() cuts longer
    // stored lengths to fit.
    m_deLength->setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
    m_deLength->setDurationEntry(true);
    m_labStopTime = autoStopLabel(widget, "m_labStopTime");
    m_deStopTime = new QZVDateTimeEdit(widget);
    m_deStopTime->setObjectName(QStringLiteral("m_deStopTime"));
    QInitCtrlStyle::InitDateTimeEdit(m_deStopTime, 180, 22);
    m_deStopTime->setDisplayFormat(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    m_labComplete = autoStopLabel(widget, "m_labComplete");
    m_cmbComplete = autoStopCombo(widget, "m_cmbComplete");
    m_labRepeat = autoStopLabel(widget, "m_labRepeat");
    // Has to stay the last control created: resetControlLocation() takes a non-null m_cmbRepeat as
    // the sign that all the others exist.
    m_cmbRepeat = autoStopCombo(widget, "m_cmbRepeat");
}

void Ui::QAutoStopWgt::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QStringLiteral("Form"));
}

QAutoStopWgt::QAutoStopWgt(bool bOneOff, QWidget* parent) : QZVWidget(parent), m_bOneOff(bOneOff)
{
    // Needed before InitCtrl(), which builds the title into the "Exit" entry.
    m_strProductTitle = zvRecorderSettings().s_app_title;
    setupUi(this);
    setStretchPolicy(NoStretch);
    InitCtrl();
}

QAutoStopWgt::~QAutoStopWgt() {}

void QAutoStopWgt::setUsageSender(std::function<void(int condition)> sender)
{
    autoStopUsageSender() = std::move(sender);
}

void QAutoStopWgt::InitCtrl()
{
    retranslateUi();
    connect(m_chkAutoStop, &QAbstractButton::toggled, this, &QAutoStopWgt::OnSetCtrlsEnabled);
    connect(m_cmbCondition, QOverload<int>::of(&QComboBox::activated), this, &QAutoStopWgt::OnConditionChanged);
    InitCtrlVal();
}

// A one-off panel starts from the one-off rule only while that is in use, and otherwise from the
// saved one. The reference is to the live settings, so InitCtrlVal() can change the record through
// it.
AutoStopSetting& QAutoStopWgt::recordInForce() const
{
    QProjectSetting& s = zvRecorderSettings();
    if (m_bOneOff && s.q_oneoffautostop.bInUse)
        return s.q_oneoffautostop;
    return s.q_autostop;
}

void QAutoStopWgt::InitCtrlVal()
{
    QProjectSetting& s = zvRecorderSettings();
    AutoStopSetting& rule = recordInForce();

    m_chkAutoStop->setChecked(rule.bAutoStop);
    m_cmbCondition->setCurrentIndex(rule.eStopMode);
    m_cmbComplete->setCurrentIndex(rule.eRecordComplete);
    m_cmbRepeat->setCurrentIndex(rule.bRepeat ? 1 : 0);

    const qint64 secs = qMax<qint64>(0, rule.nLength / 1000);
    // The edit holds less than a day; a longer stored rule shows its end.
    const qint64 shownSecs = qMin<qint64>(secs, 23 * 3600 + 59 * 60 + 59);
    // A length of 5,445,000 ms is 5445 s and shows as 01:30:45; 90,000,000 ms is 90000 s, capped
    // to 86399 and shown as 23:59:59. Negative lengths show as zero.
    m_deLength->setTime(QTime(int(shownSecs / 3600), int((shownSecs / 60) % 60), int(shownSecs % 60)));

    const QDateTime now = QDateTime::currentDateTime();
    if (rule.dtStopTime.isValid() && rule.dtStopTime > now) {
        m_deStopTime->setDateTime(rule.dtStopTime);
    } else {
        // A missing or past stop time is replaced by one hour from now. The record gets it at
        // once, without waiting for Save(), and its two time fields change together.
        const QDateTime later = now.addSecs(3600);
        m_deStopTime->setDateTime(later);
        rule.dtStopTime = later;
        rule.nStopTime = later.toSecsSinceEpoch();
    }

    // Called directly because toggled is not emitted when the box already had this state, and
    // activated only follows a choice made by the user.
    OnSetCtrlsEnabled(rule.bAutoStop);
    OnConditionChanged(m_cmbCondition->currentIndex());

    // Done last so that the copy includes a stop time moved forward above.
    if (!s.q_oneoffautostop.bInUse)
        s.q_oneoffautostop = s.q_autostop;
}

bool QAutoStopWgt::Save()
{
    const bool on = m_chkAutoStop->isChecked();
    const int condition = m_cmbCondition->currentData().toInt();
    const QTime t = m_deLength->time();
    // Stored in milliseconds: 01:30:00 is 5400 s and becomes 5,400,000.
    const qint64 length = (qint64(t.hour()) * 3600 + t.minute() * 60 + t.second()) * 1000 + t.msec();
    const QDateTime stopTime = m_deStopTime->dateTime();

    // A rule that is switched off skips these checks, so a zero length or an outdated stop time
    // does not keep the user from turning it off.
    if (on) {
        QString error;
        if (condition == 0 && length == 0)
            error = tr("Recording length error!");
        else if (condition == 1 && stopTime < QDateTime::currentDateTime())
            error = tr("Stop time error!");
        if (!error.isEmpty()) {
            QZVMessageBox::ShowMessage(this, error, m_strProductTitle, QZVMessageBox::ErrorIcon,
                                       QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
            return false;
        }
    }

    QProjectSetting& s = zvRecorderSettings();
    // Nothing has been written before this point, so rejected input leaves the settings as they
    // were.
    AutoStopSetting& target = m_bOneOff ? static_cast<AutoStopSetting&>(s.q_oneoffautostop) : s.q_autostop;
    target.bAutoStop = on;
    target.eStopMode = condition;
    target.nLength = length;
    target.dtStopTime = stopTime;
    target.nStopTime = stopTime.toSecsSinceEpoch();
    target.eRecordComplete = m_cmbComplete->currentData().toInt();
    target.bRepeat = m_cmbRepeat->currentData().toBool();

    // Saving a one-off rule puts it in force for later one-off panels; saving the normal rule
    // overwrites the one-off copy and ends its use.
    if (m_bOneOff) {
        s.q_oneoffautostop.bInUse = true;
    } else {
        s.q_oneoffautostop = s.q_autostop;
        s.q_oneoffautostop.bInUse = false;
    }
    return true;
}

void QAutoStopWgt::SetIsRecording(bool recording)
{
    m_labRepeat->setVisible(!recording);
    m_cmbRepeat->setVisible(!recording);
}

void QAutoStopWgt::fillCombos()
{
    {
        // Entry order and data must agree in these combos, because InitCtrlVal() selects by index
        // and Save() stores the data. Clearing also drops the selection, so stored values have to
        // be loaded after this.
        const QSignalBlocker block(m_cmbCondition);
        m_cmbCondition->clear();
        m_cmbCondition->addItem(tr("Recording length"), 0);
        m_cmbCondition->addItem(tr("Stop time"), 1);
    }
    {
        const QSignalBlocker block(m_cmbComplete);
        m_cmbComplete->clear();
        m_cmbComplete->addItem(tr("Do nothing"), 0);
        m_cmbComplete->addItem(tr("Exit ") + m_strProductTitle, 1);
        m_cmbComplete->addItem(tr("Sleep"), 2);
        m_cmbComplete->addItem(tr("Shut down"), 3);
    }
    {
        const QSignalBlocker block(m_cmbRepeat);
        m_cmbRepeat->clear();
        m_cmbRepeat->addItem(tr("Only this time"), false);
        m_cmbRepeat->addItem(tr("For each time"), true);
    }
    // The face text follows index changes, which the blockers kept quiet.
    for (QZVSDComboBox* box : {m_cmbCondition, m_cmbComplete, m_cmbRepeat})
        box->setShowText(box->currentText());
}

void QAutoStopWgt::retranslateUi()
{
    m_chkAutoStop->setText(tr("Stop recording automatically"));
    m_chkAutoStop->adjustSize();
    m_labCondition->setText(tr("Condition:"));
    m_labLength->setText(tr("Recording length:"));
    m_labStopTime->setText(tr("Stop time:"));
    m_labComplete->setText(tr("Recording completed:"));
    m_labRepeat->setText(tr("Autostop recording:"));
    fillCombos();
    // Layout follows the texts, because the labels are sized to their text before being centred.
    resetControlLocation();
}

void QAutoStopWgt::OnSetCtrlsEnabled(bool bIsAuto)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_labCondition, m_labLength, m_labStopTime, m_labComplete,
                                                      m_labRepeat, m_cmbCondition, m_cmbComplete, m_deLength,
                                                      m_deStopTime})
        w->setEnabled(bIsAuto);
    const QString bg = QZVProjectPath::getResourcePath(bIsAuto ? QStringLiteral("/image/common/edit.png")
                                                               : QStringLiteral("/image/common/edit_dis.png"));
    m_deLength->setBackgroundImage(bg);
    m_deStopTime->setBackgroundImage(bg);
    // The repeat combo is kept out of the loop above because it also needs the length condition
    // (data 0); with a stop time it stays disabled.
    m_cmbRepeat->setEnabled(bIsAuto && m_cmbCondition->currentData().toInt() == 0);
}

void QAutoStopWgt::OnConditionChanged(int)
{
    // The combo's data decides, not the index the signal carries.
    const int condition = m_cmbCondition->currentData().toInt();
    // InitCtrlVal() calls this too, so a sender that is set hears the condition when a panel loads
    // as well as at each choice.
    if (autoStopUsageSender())
        autoStopUsageSender()(condition == 0 ? 0 : 1);
    const bool byLength = condition == 0;
    // The two editors share one position, so only one label and editor pair is visible at a time.
    m_labLength->setVisible(byLength);
    m_deLength->setVisible(byLength);
    m_labStopTime->setVisible(!byLength);
    m_deStopTime->setVisible(!byLength);
    const bool repeat = byLength && m_chkAutoStop->isChecked();
    m_labRepeat->setEnabled(repeat);
    m_cmbRepeat->setEnabled(repeat);
}

void QAutoStopWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    if (!m_cmbRepeat)
        return; // still being built
    const int x = 183;
    m_chkAutoStop->move(30, 20);
    // Gives the next row's y, counted from the last pixel row of the control above: a combo at y
    // 55 with height 22 and a gap of 12 gives 55 + 22 - 1 + 12 = 88. Rows are therefore placed
    // from top to bottom.
    auto below = [](QWidget* upper, int gap) { return upper->y() + upper->height() - 1 + gap; };
    m_cmbCondition->move(x, below(m_chkAutoStop, 20));
    m_deLength->move(x, below(m_cmbCondition, 12));
    m_deStopTime->move(x, m_deLength->y());
    m_cmbComplete->move(x, below(m_deLength, 12));
    m_cmbRepeat->move(x, below(m_cmbComplete, 12));
    centreAutoStopLabel(m_labCondition, m_cmbCondition);
    centreAutoStopLabel(m_labLength, m_deLength);
    centreAutoStopLabel(m_labStopTime, m_deStopTime);
    centreAutoStopLabel(m_labComplete, m_cmbComplete);
    centreAutoStopLabel(m_labRepeat, m_cmbRepeat);
}

#include "moc_QAutoStopWgt.cpp"
