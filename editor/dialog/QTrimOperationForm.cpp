/*
 * Provides the strip of controls under a preview: play and trim buttons, time labels, a slider
 * with two handles and a list of chapters. It plays and trims nothing itself but emits signals,
 * and keeps its buttons, labels and the chapter list in step. Handle positions are fractions of
 * the current play length counted from the current trim start, so after a trim the handles return
 * to the two ends. Entry 0 of the chapter list holds the current range; trimming, resetting and
 * choosing a chapter all rewrite it. loadingSetting fills the chapter box and makes its
 * connection, so it has to run before chapter choices have an effect.
 */
#include "QTrimOperationForm.h"

#include "QCheckboxCombobox.h"
#include "QVEDualSlider.h"
#include "QVEInitCtrlStyle.h"
#include "QVideoEditingSettings.h"
#include "QZVBaseButton.h"
#include "VECommonClass.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

QString trimFormImage(const char* name)
{
    return VECommonClass::getCustomResPath() + QLatin1String(name);
}

// |a - b| < 1000 without leaving unsigned arithmetic.
bool trimFormNear(uint64_t a, uint64_t b)
{
    // Subtracting would wrap around when b is the larger one. 5000 and 5999 are near, as 6000 >
    // 5999 and 6999 > 5000; 5000 and 6000 are not. In microseconds the tolerance is just under one
    // millisecond.
    return a + 1000 > b && b + 1000 > a;
}

}  // namespace

void Ui::QTrimOperationForm::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QTrimOperationForm"));
    form->resize(903, 193);
    // Takes the member pointer by reference, so the call itself fills in the member.
    auto button = [&](QZVBaseButton*& b, const char* name) {
        b = new QZVBaseButton(form);
        b->setObjectName(QLatin1String(name));
    };
    button(m_btnPlay, "m_btnPlay");
    button(m_btnPause, "m_btnPause");
    m_TrimDSlider = new QVEDualSlider(form);
    m_TrimDSlider->setObjectName(QStringLiteral("m_TrimDSlider"));
    m_TrimDSlider->resize(600, 18);
    button(m_btnPrevious, "m_btnPrevious");
    button(m_btnNext, "m_btnNext");
    button(m_btnTrimPlay, "m_btnTrimPlay");
    button(m_btnTrimPause, "m_btnTrimPause");
    button(m_btnTrimStop, "m_btnTrimStop");
    button(m_btnSnapshot, "m_btnSnapshot");
    button(m_btnSnapshotMenu, "m_btnSnapshotMenu");
    button(m_btnTrim, "m_btnTrim");
    button(m_btnReset, "m_btnReset");
    auto label = [&](QLabel*& l, const char* name) {
        l = new QLabel(form);
        l->setObjectName(QLatin1String(name));
        l->resize(100, 16);
    };
    label(m_lblTime, "m_lblTime");
    m_lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(m_lblStartTime, "m_lblStartTime");
    label(m_lblEndTime, "m_lblEndTime");
    m_cbbChater = new QCheckboxCombobox(form);
    m_cbbChater->setObjectName(QStringLiteral("m_cbbChater"));
    retranslateUi(form);
}

void Ui::QTrimOperationForm::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QTrimOperationForm", "Form"));
}

QTrimOperationForm::QTrimOperationForm(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    initControls();
}

QTrimOperationForm::~QTrimOperationForm() = default;

void QTrimOperationForm::initControls()
{
    // One row per button, so that image, tip, click target and first visibility are set in one
    // loop.
    struct Face
    {
        QZVBaseButton* button;
        const char* image;
        QString tip;
        // May also hold a signal such as emitSnapshot, since signals are member functions; the
        // click is then passed straight on.
        void (QTrimOperationForm::*slot)();
        bool shown;
    };
    // Play and Pause share one place, as do Play Section and Pause Section, so one of each pair
    // starts hidden. The strip starts in the playing state, with Pause and Play Section shown.
    const Face faces[] = {
        {m_btnPlay, "/btn_play.png", QObject::tr("Play"), &QTrimOperationForm::onBtnPlay, false},
        {m_btnPause, "/btn_Pause.png", QObject::tr("Pause"), &QTrimOperationForm::onBtnPause, true},
        {m_btnPrevious, "/btn_trimstartset.png", QObject::tr("Previous Frame"), &QTrimOperationForm::onPrevious, true},
        {m_btnNext, "/btn_trimendset.png", QObject::tr("Next Frame"), &QTrimOperationForm::onNext, true},
        {m_btnTrimPlay, "/btn_trimplay.png", QObject::tr("Play Section"), &QTrimOperationForm::onTrimPlay, true},
        {m_btnTrimPause, "/btn_Pause.png", QObject::tr("Pause Section"), &QTrimOperationForm::onTrimPause, false},
        {m_btnTrimStop, "/btn_stop.png", QObject::tr("Stop"), &QTrimOperationForm::onBtnStop, true},
        {m_btnSnapshot, "/btn_snapshot.png", QObject::tr("Snapshot"), &QTrimOperationForm::emitSnapshot, true},
        {m_btnSnapshotMenu, "/btn_snapshot_menu.png", QObject::tr("Snapshot Menu"),
         &QTrimOperationForm::emitSnapshotMenu, true},
        {m_btnTrim, "/btn_trim.png", QObject::tr("Trim"), &QTrimOperationForm::onTrim, true},
        {m_btnReset, "/btn_reset.png", QObject::tr("Reset"), &QTrimOperationForm::onReset, true},
    };
    for (const Face& f : faces) {
        f.button->setButtonImage(trimFormImage(f.image), false);
        f.button->setToolTip(f.tip);
        connect(f.button, &QAbstractButton::clicked, this, f.slot);
        f.button->setVisible(f.shown);
    }

    const QString zero = QStringLiteral("00:00:00.000");
    QVEInitCtrlStyle::SetLabel(m_lblTime, zero + QStringLiteral(" / ") + zero, 12);
    QVEInitCtrlStyle::SetLabel(m_lblStartTime, zero, 12);
    QVEInitCtrlStyle::SetLabel(m_lblEndTime, zero, 12);
    for (QLabel* l : {m_lblTime, m_lblStartTime, m_lblEndTime})
        l->resize(l->width(), 16);

    QVEInitCtrlStyle::InitZVCheckCombox(m_cbbChater);
    m_cbbChater->setCheckMode(false);
    m_cbbChater->resize(164, 22);
    m_cbbChater->setBtnMargins(148, 8, 0, 0);
    // Stays hidden until loadingSetting finds chapters; updateLocation leaves no room for it while
    // hidden.
    m_cbbChater->hide();

    QVEDualSlider* s = m_TrimDSlider;
    s->setBottomImage(trimFormImage("/slider_bottom.png"));
    s->setTopImage(trimFormImage("/slider_top.png"));
    s->setStartBtnImage(trimFormImage("/btn_silder_start.png"), 2);
    s->setEndBtnImage(trimFormImage("/btn_silder_end.png"));
    s->setProgressBtnImage(trimFormImage("/btn_silder_proess.png"), 6);
    s->setCircle(true);
    s->setCircleLenght(1);
    // The starting values are set before the connections below, so signals they might raise reach
    // no slot of this form.
    s->setPlayValue(0, false);
    s->setStartValue(0);
    s->setEndValue(100);
    connect(s, &QVEDualSlider::sendPlayProValue, this, &QTrimOperationForm::emitSliderSendPlayProToPlay);
    connect(s, &QVEDualSlider::sendProgressValue, this, &QTrimOperationForm::startProgressValue);
    connect(s, &QVEDualSlider::sendEndProgressValue, this, &QTrimOperationForm::endProgressValue);
    connect(s, &QVEDualSlider::emitMousePress, this, &QTrimOperationForm::emitSliderMousePress);
    connect(s, &QVEDualSlider::emitmouseRelease, this, &QTrimOperationForm::emitSliderMouseRelease);
}

// Each unit is the total in that unit minus what the larger units already cover. 3723004567
// microseconds are 3723004 ms: 1 hour, 62 - 60 = 2 minutes, 3723 - 3720 = 3 seconds and 4 ms,
// giving "01:02:03.004". Microseconds below a full millisecond are dropped, and hours above 99
// simply take more digits.
QString QTrimOperationForm::timeToString(unsigned long long microseconds)
{
    const unsigned long long ms = microseconds / 1000;
    const unsigned long long hours = ms / 3600000;
    const unsigned long long minutes = ms / 60000 - hours * 60;
    const unsigned long long seconds = ms / 1000 - (ms / 60000) * 60;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// The same split without milliseconds, used for chapter texts. It cuts off and does not round:
// 59999999 microseconds give "00:00:59".
QString QTrimOperationForm::timeToString2(unsigned long long microseconds)
{
    const unsigned long long ms = microseconds / 1000;
    const unsigned long long hours = ms / 3600000;
    const unsigned long long minutes = ms / 60000 - hours * 60;
    const unsigned long long seconds = ms / 1000 - (ms / 60000) * 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

void QTrimOperationForm::setDisableSnapshot(bool disable)
{
    m_btnSnapshot->setDisabled(disable);
    m_btnSnapshotMenu->setDisabled(disable);
}

void QTrimOperationForm::trimDSliderEnable(bool enable)
{
    m_TrimDSlider->setEnabled(enable);
    m_TrimDSlider->showPlayBtn(enable);
}

// Spreads the handles over the whole slider, which then stands for the new range. This loses their
// old positions, so handleTimes has to read them first.
void QTrimOperationForm::resetSlider()
{
    m_TrimDSlider->setStartValue(0);
    m_TrimDSlider->setEndValue(100);
    m_TrimDSlider->SetFocusInStartBtn(true);
}

// Turns the handle positions into file times in microseconds. With a trim start of 10000000, a
// play length of 20000000 and handles at 0.25 and 0.75, the result is 15000000 and 25000000.
// Without settings both times are 0, though endAtRight is still set from the slider.
void QTrimOperationForm::handleTimes(uint64_t& start, uint64_t& end, bool& endAtRight)
{
    const float fs = m_TrimDSlider->getStartValue();
    const float fe = m_TrimDSlider->getEndValue();
    endAtRight = fe == 1.0f;
    start = 0;
    end = 0;
    if (!m_pEditSettings)
        return;
    VEEditConfig config;
    m_pEditSettings->getEditConfig(config);
    const float length = float(m_pEditSettings->getPlaylength());
    const float from = float(config.trimStartTime);
    start = uint64_t(fs * length + from);
    // A handle at the far right takes the stored end unchanged. That keeps an end of 0, meaning
    // the end of the file, and avoids the rounding of float, which cannot hold every microsecond
    // beyond about 16.7 seconds.
    end = endAtRight ? config.trimEndTime : uint64_t(fe * length + from);
}

// Puts a new range into entry 0 and into the first row of the chapter box, keeping the entry's
// title. m_pEditSettings must not be null here; the callers check it. An empty list is left alone.
void QTrimOperationForm::rewriteCurrentEntry(uint64_t start, uint64_t end)
{
    QList<VEChapterInfo>& list = m_pEditSettings->chapterList();
    if (list.isEmpty())
        return;
    VEChapterInfo& entry = list[0];
    // An end of 0 is the end of the file: shown and measured as the duration.
    const uint64_t shownEnd = end ? end : m_pEditSettings->getDuration();
    entry.startTime = start;
    entry.endTime = end;
    // The times are unsigned, so an end before the start would wrap to a huge length; it becomes 0
    // instead. A start of 5 s and an end of 0 in a file of 60 s give 55 s.
    entry.duration = shownEnd > start ? shownEnd - start : 0;
    // The arg call with several strings replaces all markers in one pass, so a title that contains
    // "%2" is not filled in by mistake.
    const QString text = QStringLiteral("%1, %2-%3")
                             .arg(QString::fromUtf8(entry.title), timeToString2(start), timeToString2(shownEnd));
    entry.text = text.toUtf8();
    m_cbbChater->setItemText(0, text);
}

// Reads the handles, puts them back to the ends and announces the new range: through
// emitTrimChapter when there are chapters, otherwise through emitTrim.
void QTrimOperationForm::onTrim()
{
    uint64_t start = 0;
    uint64_t end = 0;
    bool endAtRight = false;
    handleTimes(start, end, endAtRight);
    resetSlider();
    // Handles on the same spot give a range of one microsecond rather than an empty one. A pair of
    // zeros is left as it is, because an end of 0 means the end of the file.
    if (start != 0 && start == end)
        end = start + 1;
    if (m_pEditSettings && !m_pEditSettings->chapterList().isEmpty()) {
        rewriteCurrentEntry(start, end);
        // Moving to row 0 runs chapterSelectedChanged, which emits the signal from the entry just
        // rewritten. If row 0 is already current, the index does not change and no slot runs, so
        // the signal is emitted here directly.
        if (m_cbbChater->currentIndex() != 0)
            m_cbbChater->setCurrentIndex(0);
        else
            emit emitTrimChapter(start, end);
        return;
    }
    emit emitTrim(start, end);
}

// With chapters the whole file becomes the current range, written with its real duration as the
// end, and is announced the same way as in onTrim. Without chapters the listeners of emitReset do
// the work.
void QTrimOperationForm::onReset()
{
    if (!m_pEditSettings)
        return;
    resetSlider();
    if (!m_pEditSettings->chapterList().isEmpty()) {
        const uint64_t duration = m_pEditSettings->getDuration();
        rewriteCurrentEntry(0, duration);
        if (m_cbbChater->currentIndex() != 0)
            m_cbbChater->setCurrentIndex(0);
        else
            emit emitTrimChapter(0, duration);
        return;
    }
    emit emitReset();
}

void QTrimOperationForm::chapterSelectedChanged(int index)
{
    // The index is -1 when the box has no current row, for example after it has been emptied.
    if (!m_pEditSettings || index < 0)
        return;
    const QList<VEChapterInfo>& list = m_pEditSettings->chapterList();
    if (list.isEmpty() || index >= list.size())
        return;
    // A copy, because rewriteCurrentEntry writes into the same list, and the times are still
    // needed for the signal.
    const VEChapterInfo chosen = list.at(index);
    resetSlider();
    // Entry 0 takes over the chosen chapter's times but keeps its own title; the chosen entry
    // itself stays unchanged.
    rewriteCurrentEntry(chosen.startTime, chosen.endTime);
    emit emitTrimChapter(chosen.startTime, chosen.endTime);
}

// Stores the range under the handles straight into the settings and entry 0, without emitting a
// trim signal or moving the handles. The row shown in the chapter box is not updated here;
// loadingSetting fills it again from the list.
void QTrimOperationForm::saveTrimTime()
{
    if (!m_pEditSettings)
        return;
    uint64_t start = 0;
    uint64_t end = 0;
    bool endAtRight = false;
    handleTimes(start, end, endAtRight);
    // Unlike in onTrim, a pair of zeros becomes 0 to 1 here, since a stored end of 0 would mean
    // the end of the file. An end at the far right keeps its stored value, 0 included.
    if (!endAtRight && start == end)
        end = start + 1;
    m_pEditSettings->setTrimTimeNoSeekPlayer(start, end);
    QList<VEChapterInfo>& list = m_pEditSettings->chapterList();
    if (list.isEmpty())
        return;
    VEChapterInfo& entry = list[0];
    const uint64_t shownEnd = end ? end : m_pEditSettings->getDuration();
    entry.startTime = start;
    entry.endTime = end;
    entry.duration = shownEnd > start ? shownEnd - start : 0;
    entry.text = QStringLiteral("%1, %2-%3")
                     .arg(QString::fromUtf8(entry.title), timeToString2(start), timeToString2(shownEnd))
                     .toUtf8();
}

// An end of 0 is shown as the file's duration, or as zero time while there are no settings. The
// label and the handle's tooltip get the same text.
void QTrimOperationForm::showEndTime(uint64_t end)
{
    const uint64_t shown = end ? end : (m_pEditSettings ? m_pEditSettings->getDuration() : 0);
    const QString text = timeToString(shown);
    m_lblEndTime->setText(text);
    m_TrimDSlider->setEndBtnToolTip(text);
}

void QTrimOperationForm::showStartTime(uint64_t start)
{
    const QString text = timeToString(start);
    m_lblStartTime->setText(text);
    m_TrimDSlider->setStartBtnToolTip(text);
}

void QTrimOperationForm::trimTimeChange(uint64_t trimStartTime, uint64_t trimEndTime)
{
    showEndTime(trimEndTime);
    showStartTime(trimStartTime);
}

// Shows the stored trim times, then rebuilds the chapter box and selects the row that matches
// them. With an empty list it stops after the times and leaves the box as it is.
void QTrimOperationForm::loadingSetting()
{
    if (!m_pEditSettings)
        return;
    VEEditConfig config;
    m_pEditSettings->getEditConfig(config);
    showEndTime(config.trimEndTime);
    showStartTime(config.trimStartTime);
    const QList<VEChapterInfo>& list = m_pEditSettings->chapterList();
    if (list.isEmpty())
        return;
    // Clearing, filling and selecting all change the current index. If still connected, they would
    // run chapterSelectedChanged, which rewrites entry 0 and emits a trim nobody asked for.
    disconnect(m_cbbChater, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &QTrimOperationForm::chapterSelectedChanged);
    m_cbbChater->clear();
    m_cbbChater->show();
    for (const VEChapterInfo& entry : list)
        m_cbbChater->addItem(QString::fromUtf8(entry.text), QVariant());
    // Row 0, the current range, is the fallback. The search starts at 1 and does not stop at a
    // match, so the last chapter within the tolerance wins.
    int selected = 0;
    for (int i = 1; i < list.size(); ++i) {
        if (trimFormNear(list[i].startTime, config.trimStartTime) && trimFormNear(list[i].endTime, config.trimEndTime))
            selected = i;
    }
    m_cbbChater->setCheckState(selected, true);
    m_cbbChater->setCurrentIndex(selected);
    // Connected once the selection is in place. As the old connection was removed above, repeated
    // loading does not add a second one.
    connect(m_cbbChater, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QTrimOperationForm::chapterSelectedChanged);
    // The box is visible now, so the row of buttons has to be centred again with its width.
    updateLocation();
}

// Reports the position of the focused handle and whether the play position is away from it. With
// the play position at 0.30 and the start handle at 0.25 it emits true and 0.25. When the end
// handle has the focus and both handles meet, it does nothing, since a step back would pass the
// start.
void QTrimOperationForm::onPrevious()
{
    const bool startFocused = m_TrimDSlider->GetFocusInStartBtn();
    const float p = m_TrimDSlider->getPlayValue();
    const float fs = m_TrimDSlider->getStartValue();
    float r = fs;
    float threshold = 0.00001f;
    if (!startFocused) {
        const float fe = m_TrimDSlider->getEndValue();
        if (std::fabs(fs - fe) < 0.00001f)
            return;
        r = fe;
        threshold = 0.000001f;
    }
    emit emitPreviousStep(std::fabs(p - r) > threshold, r);
}

// The mirror of onPrevious: here it is the start handle that may not step on when it already meets
// the end handle.
void QTrimOperationForm::onNext()
{
    const float p = m_TrimDSlider->getPlayValue();
    const float fs = m_TrimDSlider->getStartValue();
    const float fe = m_TrimDSlider->getEndValue();
    float r = fe;
    if (m_TrimDSlider->GetFocusInStartBtn()) {
        if (std::fabs(fs - fe) < 0.00001f)
            return;
        r = fs;
    }
    emit emitNextStep(std::fabs(p - r) > 0.000001f, r);
}

// Switches both pairs to their pause buttons, as the section is also what the main button pauses.
// The buttons change before the signal, so a directly connected listener that sets them through
// showPlayOrPause has the last word.
void QTrimOperationForm::onTrimPlay()
{
    m_btnPlay->hide();
    m_btnTrimPlay->hide();
    m_btnPause->show();
    m_btnTrimPause->show();
    emit emitTrimPlay(m_TrimDSlider->getStartValue(), m_TrimDSlider->getEndValue());
}

void QTrimOperationForm::onTrimPause()
{
    m_btnPause->hide();
    m_btnPlay->show();
    emit emitTrimPause();
}

void QTrimOperationForm::onBtnPlay()
{
    m_btnPlay->hide();
    m_btnPause->show();
    emit emitPlay();
}

// Puts both pairs back to play, because onTrimPlay may have switched both of them.
void QTrimOperationForm::onBtnPause()
{
    m_btnPause->hide();
    m_btnTrimPause->hide();
    m_btnPlay->show();
    m_btnTrimPlay->show();
    emit emitPause();
}

void QTrimOperationForm::onBtnStop()
{
    m_btnPause->hide();
    m_btnPlay->show();
    emit emitStop();
}

// Updates the tooltip while the start handle moves; the label and the settings stay as they are.
// With a trim start of 10 s and a length of 20 s, a value of 0.5 shows "00:00:20.000".
void QTrimOperationForm::startProgressValue(double startPro)
{
    if (!m_pEditSettings)
        return;
    const double at = double(m_pEditSettings->getTrimStartTime()) + double(m_pEditSettings->getPlaylength()) * startPro;
    m_TrimDSlider->setStartBtnToolTip(timeToString((unsigned long long)at));
}

void QTrimOperationForm::endProgressValue(double endPro)
{
    if (!m_pEditSettings)
        return;
    const double at = double(m_pEditSettings->getTrimStartTime()) + double(m_pEditSettings->getPlaylength()) * endPro;
    m_TrimDSlider->setEndBtnToolTip(timeToString((unsigned long long)at));
}

// True means that playing is under way, so Play is hidden and Pause shown. It emits nothing, which
// lets the owner follow the player's state without triggering a command.
void QTrimOperationForm::showPlayOrPause(bool bPlay)
{
    m_btnPlay->setHidden(bPlay);
    m_btnPause->setHidden(!bPlay);
}

void QTrimOperationForm::showTrimPlayOrPause(bool bTrimPlay)
{
    m_btnTrimPlay->setHidden(bTrimPlay);
    m_btnTrimPause->setHidden(!bTrimPlay);
}

void QTrimOperationForm::setTime(QString time)
{
    m_lblTime->setText(time);
}

// Takes a fraction and scales it to the slider's range of 0 to 100, so 0.25 becomes 25.
void QTrimOperationForm::setPlayProcess(double value)
{
    m_TrimDSlider->setPlayValue(float(value * 100), false);
}

void QTrimOperationForm::playFinish()
{
    m_TrimDSlider->setPlayValue(0, false);
    m_btnPlay->show();
    m_btnTrimPlay->show();
    m_btnPause->hide();
    m_btnTrimPause->hide();
}

// Moves whichever handle has the focus. The value is passed on unscaled, so it has to be on the 0
// to 100 scale already, unlike in setPlayProcess.
void QTrimOperationForm::setStartEndProgressValue(float value)
{
    if (m_TrimDSlider->GetFocusInStartBtn())
        m_TrimDSlider->setStartValue(value);
    else
        m_TrimDSlider->setEndValue(value);
}

// Lays out two rows centred vertically: buttons in a band 26 high, and 20 below its top the slider
// in a band 40 high. At a height of 193 the first band starts at (193 - 66) / 2 = 63 and the
// second at 83.
void QTrimOperationForm::updateLocation()
{
    const int W = width();
    const int H = height();
    const int top = (H - 66) / 2;
    auto row1 = [top](QWidget* w) { return top + (26 - w->height()) / 2; };
    // Adds up the width of the button row so that it can be centred. Play Section is left out
    // because it shares its place with Pause Section.
    int total = 0;
    for (QWidget* w : {m_btnSnapshot, m_btnSnapshotMenu, m_btnPrevious, m_btnNext, m_btnTrimPause, m_btnTrimStop,
                       m_btnTrim, m_btnReset})
        total += w->width();
    // Six gaps of 20 make 120, and the chapter box adds a seventh. isHidden tells whether the box
    // itself was hidden, so the result is right even before the form is on screen.
    total += m_cbbChater->isHidden() ? 120 : m_cbbChater->width() + 140;

    m_btnSnapshot->move((W - total) / 2, row1(m_btnSnapshot));
    m_btnSnapshotMenu->move(m_btnSnapshot->geometry().right(), row1(m_btnSnapshotMenu));
    QWidget* previous = m_btnSnapshotMenu;
    // Places a control after the one before it and remembers it, so the order of the calls is the
    // order on screen.
    auto next = [&](QWidget* w) {
        w->move(previous->geometry().right() + 20, row1(w));
        previous = w;
    };
    next(m_btnPrevious);
    next(m_btnNext);
    next(m_btnTrimPause);
    m_btnTrimPlay->move(m_btnTrimPause->x(), row1(m_btnTrimPlay));
    next(m_btnTrimStop);
    next(m_btnTrim);
    next(m_btnReset);
    if (!m_cbbChater->isHidden())
        next(m_cbbChater);
    m_lblTime->move(W - m_lblTime->width() - 22, row1(m_lblTime));

    for (QWidget* w : {m_btnPlay, m_btnPause})
        w->move(22, top + 20 + (40 - w->height()) / 2);
    QVEDualSlider* s = m_TrimDSlider;
    // 48 covers the margin left of Play, the gap after it and the right margin. At a width of 903
    // with a Play button 40 wide, the slider is 815 wide and runs from 73 to 888.
    s->resize(W - m_btnPlay->width() - 48, s->height());
    s->setEndValue(100);
    s->move(m_btnPlay->geometry().right() + 12, top + 20 + (40 - s->height()) / 2);
    // The time labels hang under the two ends of the slider, so they follow its resize and move.
    m_lblStartTime->move(s->x(), s->geometry().bottom() - 4);
    m_lblEndTime->move(s->geometry().right() - m_lblEndTime->width(), s->geometry().bottom() - 4);
}

void QTrimOperationForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(36, 36, 36));
    painter.setPen(QColor(49, 49, 49));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the - 1 to
    // keep the right and bottom edges visible.
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void QTrimOperationForm::resizeEvent(QResizeEvent*)
{
    updateLocation();
}

#include "moc_QTrimOperationForm.cpp"
