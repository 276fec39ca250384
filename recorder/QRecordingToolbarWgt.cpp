/*
 * Draws the recording toolbar and turns its clicks and drags into signals, leaving the recording
 * itself to the owner. The owner pushes state back in: elapsed time, mode, paused or running, and
 * audio blocks. Both audio entry points reduce a block to a smoothed level for the two bars, and a
 * timer lowers the bars once sound stops arriving. The mode decides which buttons show and how the
 * right-hand group is packed, so it is stored before the layout runs.
 */
#include "QRecordingToolbarWgt.h"

#include "QLumpProgress.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "ZvRecorderSettings.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

QString toolbarRes(const char* path)
{
    return QZVProjectPath::getResourcePath(QString::fromLatin1(path));
}

QZVBaseButton* toolbarButton(QWidget* parent, const char* name)
{
    auto* btn = new QZVBaseButton(parent);
    btn->setObjectName(QString::fromLatin1(name));
    btn->setText(QString());
    // Clicking a toolbar button must not take the keyboard focus from another widget.
    btn->setFocusPolicy(Qt::NoFocus);
    return btn;
}

void setupToolbarMeter(QLumpProgress* bar, int height)
{
    bar->setOrientation(Qt::Vertical);
    bar->setBottomImage(toolbarRes("/image/lunp_bottom.png"));
    bar->setTopImage(toolbarRes("/image/lunp_top.png"));
    bar->setLumpSpace(1);
    bar->setValue(0);
    // The vertical meter fixes its width from the lump image.
    bar->resize(bar->width(), height);
}

// Taken off each bar per timer tick. With the 50 ms interval a full bar reaches zero in five
// ticks, about a quarter of a second.
const int kToolbarDecayStep = 20;

} // namespace

void Ui::QRecordingToolbarWgt::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("QRecordingToolbarWgt"));
    widget->resize(600, 44);
    m_btnPlay = toolbarButton(widget, "m_btnPlay");
    m_btnPause = toolbarButton(widget, "m_btnPause");
    m_btnStop = toolbarButton(widget, "m_btnStop");
    m_btnCut = toolbarButton(widget, "m_btnCut");
    m_btnSnapshot = toolbarButton(widget, "m_btnSnapshot");
    m_btnMin = toolbarButton(widget, "m_btnMin");
    m_btnAutoStop = toolbarButton(widget, "m_btnAutoStop");
    m_btnContinue = toolbarButton(widget, "m_btnContinue");
    m_labTime = new QLabel(widget);
    m_labTime->setObjectName(QStringLiteral("m_labTime"));
    m_proVolume = new QLumpProgress(widget);
    m_proVolume->setObjectName(QStringLiteral("m_proVolume"));
    m_wgtView = new QWidget(widget);
    m_wgtView->setObjectName(QStringLiteral("m_wgtView"));
    retranslateUi(widget);
}

void Ui::QRecordingToolbarWgt::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QStringLiteral("Form"));
}

QRecordingToolbarWgt::QRecordingToolbarWgt(QWidget* parent) : QZVWidget(parent)
{
    setupUi(this);
    setStretchPolicy(NoStretch);
    setBackgrounColor(QColor(24, 24, 24));
    // With tracking on, move events arrive even when no button is held, which is why
    // mouseMoveEvent() tests m_bPressed.
    setMouseTracking(true);
    m_wgtView->hide();

    m_btnPlay->setButtonImage(toolbarRes("/image/record_tool_dlg/btn_record_continue.png"), true);
    m_btnPause->setButtonImage(toolbarRes("/image/record_tool_dlg/btn_record_pause.png"), true);
    m_btnStop->setButtonImage(toolbarRes("/image/record_tool_dlg/btn_record_stop.png"), true);
    m_btnCut->setButtonImage(toolbarRes("/image/record_tool_dlg/btn_cut.png"), true);
    m_btnSnapshot->setButtonImage(toolbarRes("/image/record_tool_dlg/btn_snapshot.png"), true);
    m_btnMin->setButtonImage(toolbarRes("/image/record_tool_dlg/btn_min.png"), true);
    m_btnPause->hide();
    // A form button without a picture or a job: kept out of sight.
    m_btnContinue->hide();
    retranslateUi();

    connect(m_btnPlay, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::OnBtnContinue);
    connect(m_btnPause, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::OnBtnPause);
    connect(m_btnStop, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitStopRecord);
    connect(m_btnCut, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitCutRecord);
    connect(m_btnSnapshot, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitSnapshotRecord);
    connect(m_btnMin, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitMinRecord);

    // Gives the button its starting picture from the settings; later changes have to come through
    // OnSetAutoStopBtnImage().
    OnSetAutoStopBtnImage(zvRecorderSettings().q_autostop.bAutoStop);
    connect(m_btnAutoStop, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitAutoStopRecord);
    m_btnAutoStop->setToolTip(tr("Autostop"));

    QFont font = m_labTime->font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(14);
    m_labTime->setFont(font);
    QPalette pal = m_labTime->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_labTime->setPalette(pal);
    m_labTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labTime->setText(QStringLiteral("00:00:00"));
    m_labTime->adjustSize();

    setupToolbarMeter(m_proVolume, 36);
    // Never fed and given no place in the strip.
    m_proVolume->hide();
    m_proLeft = new QLumpProgress(this);
    m_proLeft->setObjectName(QStringLiteral("m_proLeft"));
    setupToolbarMeter(m_proLeft, 25);
    m_proRight = new QLumpProgress(this);
    m_proRight->setObjectName(QStringLiteral("m_proRight"));
    setupToolbarMeter(m_proRight, 25);

    m_timerDecay = new QTimer(this);
    m_timerDecay->setInterval(50);
    connect(m_timerDecay, &QTimer::timeout, this, &QRecordingToolbarWgt::OnVolTurnToZero);

    m_btnDraw = toolbarButton(this, "m_btnDraw");
    m_btnDraw->setToolTip(tr("Draw"));
    m_btnDraw->setCheckable(true);
    m_btnDraw->setButtonImage(toolbarRes("/image/ScreenShot/btn_draw.png"), true);
    // Listens to clicked, not toggled, so setBtnDrawChecked() and setRecordState() can change the
    // tick without asking the owner to start or stop drawing.
    connect(m_btnDraw, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitDrawScreen);
    // Some managers (xfwm4) leave the keyboard with the toolbar while the
    // drawing window is in use: Escape ends drawing here too, as the pen does.
    auto* leaveDrawing = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    // Enabled only while the draw button is checked, so at other times the shortcut leaves Escape
    // alone.
    leaveDrawing->setEnabled(false);
    connect(m_btnDraw, &QAbstractButton::toggled, leaveDrawing, &QShortcut::setEnabled);
    connect(leaveDrawing, &QShortcut::activated, m_btnDraw, [this] {
        // click() unticks the button and also emits emitDrawScreen(); setChecked(false) would
        // untick it without telling the owner.
        if (m_btnDraw->isChecked() && m_btnDraw->isVisible())
            m_btnDraw->click();
    });
}

QRecordingToolbarWgt::~QRecordingToolbarWgt()
{
    // The timer goes before the bars, since its slot uses both of them. Deleting a child detaches
    // it from its parent, so QWidget does not delete it again.
    m_timerDecay->stop();
    delete m_timerDecay;
    delete m_proLeft;
    delete m_proRight;
}

void QRecordingToolbarWgt::retranslateUi()
{
    m_btnPlay->setToolTip(tr("Resume"));
    m_btnPause->setToolTip(tr("Pause"));
    m_btnStop->setToolTip(tr("Stop"));
    m_btnCut->setToolTip(tr("Cut"));
    m_btnSnapshot->setToolTip(tr("Snapshot"));
    m_btnMin->setToolTip(tr("Minimize"));
    m_btnAutoStop->setToolTip(tr("Autostop"));
}

void QRecordingToolbarWgt::setRecordState(bool recording)
{
    // Pause and resume share one place in the strip, so exactly one of them may be shown.
    m_btnPlay->setVisible(!recording);
    m_btnPause->setVisible(recording);
    m_btnSnapshot->setChecked(false);
    // Drawing mode ends visually on every state change. This emits no emitDrawScreen(), but the
    // toggled signal still switches the Escape shortcut off.
    m_btnDraw->setChecked(false);
}

void QRecordingToolbarWgt::SetRecordMode(Record_Mode mode)
{
    // Stored before the layout call, which reads it to decide which hidden buttons to skip.
    m_eRecordMode = mode;
    m_btnDraw->setVisible(mode == RecordMode_Screen);
    m_btnSnapshot->setVisible(mode != RecordMode_AudioOnly);
    m_labTime->show();
    resetControlLocation();
}

void QRecordingToolbarWgt::setRecordMode(bool record)
{
    // Differs from SetRecordMode() by the case of one letter: this one keeps a flag for
    // recordFlag() and changes nothing on screen.
    m_bRecord = record;
}

void QRecordingToolbarWgt::setBtnAutoChecked(bool checked)
{
    m_btnAutoStop->setChecked(checked);
}

void QRecordingToolbarWgt::setBtnDrawChecked(bool checked)
{
    m_btnDraw->setChecked(checked);
}

QWidget* QRecordingToolbarWgt::GetViewWidget()
{
    return m_wgtView;
}

bool QRecordingToolbarWgt::isDecaying() const
{
    return m_timerDecay->isActive();
}

void QRecordingToolbarWgt::VolumeDecreaseToZero(bool start)
{
    if (start)
        m_timerDecay->start();
    else
        m_timerDecay->stop();
}

void QRecordingToolbarWgt::RecordTime(uint64_t us)
{
    // 64-bit milliseconds: long recordings never turn negative.
    const qint64 ms = static_cast<qint64>(us / 1000.0);
    // Hours are not wrapped, and the width of 2 is a minimum: 3,725,000,000 us gives "01:02:05",
    // and one hundred hours gives "100:00:00". The label is therefore resized after each update.
    const qint64 hours = ms / 3600000;
    const qint64 minutes = (ms / 60000) % 60;
    const qint64 seconds = (ms / 1000) % 60;
    m_labTime->setText(QStringLiteral("%1:%2:%3")
                           .arg(hours, 2, 10, QLatin1Char('0'))
                           .arg(minutes, 2, 10, QLatin1Char('0'))
                           .arg(seconds, 2, 10, QLatin1Char('0')));
    m_labTime->adjustSize();
}

void QRecordingToolbarWgt::OnSetAutoStopBtnImage(bool bOn)
{
    m_btnAutoStop->setButtonImage(toolbarRes(bOn ? "/image/btn_autostop_on.png" : "/image/btn_autostop_off.png"),
                                  true);
    m_btnAutoStop->update();
}

// Blends one part new level with seven parts remembered level, so the bar moves gently. The count
// must not be zero, which both callers check. The memory stays within 0..100 because both inputs
// do.
unsigned QRecordingToolbarWgt::smoothedLevel(const uint16_t* values, uint32_t count, unsigned& memory)
{
    // A wide total: no block size can wrap it.
    quint64 total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += values[i];
    const quint64 average = total / count;
    // One step is 96 units of average, and the cap starts where the division would reach 101: 4800
    // gives 50, 9695 gives 100, and 9696 is capped at 100.
    const unsigned level = average > 9695 ? 100u : unsigned(average / 96);
    // From a memory of 0, a level of 50 shows as 6, then (42 + 50) / 8 = 11, and so on upwards.
    unsigned shown = (7 * memory + level) / 8;
    // Integer division would turn a faint sound into nothing: level 5 with memory 0 gives 0.
    // Raising it to 1 keeps the bar visibly alive, and real silence still falls to 0.
    if (level > 0 && shown == 0)
        shown = 1;
    memory = shown;
    return shown;
}

void QRecordingToolbarWgt::OnSetAudioWaveData(uint16_t* data, uint32_t samples, uint32_t channels, bool freq)
{
    // A block with freq false is ignored, and the bars keep their values.
    if (!data || !freq || channels == 0 || !m_proLeft || !m_proRight)
        return;
    // A block without samples carries no level.
    if (samples == 0)
        return;
    // Channels after the second are not shown. A mono block moves the left bar and leaves the
    // right one as it was.
    const uint32_t bars = channels == 1 ? 1 : 2;
    for (uint32_t i = 0; i < bars; ++i) {
        // The second channel starts `samples` values after the first, so the buffer must hold that
        // many values for each channel read. Each bar has its own memory slot; slot 2 belongs to
        // setAudioData().
        const unsigned shown = smoothedLevel(data + std::size_t(i) * samples, samples, m_nMemory[i]);
        (i == 0 ? m_proLeft : m_proRight)->setValue(int(shown));
    }
}

void QRecordingToolbarWgt::setAudioData(unsigned char* data, int bytes)
{
    const int kHeader = 44;
    // The length test comes before the size field is read at bytes 40 to 43, and it keeps the
    // subtraction below from going negative.
    if (!data || !m_proLeft || !m_proRight || bytes < kHeader)
        return;
    // The size field is little-endian and is put together byte by byte, so neither alignment nor
    // the machine's byte order matters. Bytes 00 10 00 00 give 4096.
    const quint32 claimed = quint32(data[40]) | (quint32(data[41]) << 8) | (quint32(data[42]) << 16) |
                            (quint32(data[43]) << 24);
    const quint32 present = quint32(bytes - kHeader);
    // The smaller of claimed and present size wins, and halving drops an odd last byte. A
    // 1068-byte buffer claiming 4096 has 1024 present, so 512 values are read.
    const uint32_t count = std::min(claimed, present) / 2;
    if (count == 0)
        return;
    // The samples need not be aligned in the buffer: copy them out.
    std::vector<uint16_t> values(count);
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = data + kHeader + 2 * std::size_t(i);
        values[i] = uint16_t(p[0] | (p[1] << 8));
    }
    // All values go into one average, whatever channel they belong to, so this path yields a
    // single level for both bars.
    const unsigned shown = smoothedLevel(values.data(), count, m_nMemory[2]);
    m_proLeft->setValue(int(shown));
    // Gives an offset of -10 to 9 percent, so the right bar differs a little from the left: a
    // level of 50 shows roughly 45 to 54. The result is capped at 100.
    const int r = std::rand() % 20 - 10;
    m_proRight->setValue(std::min(100, int(shown * (1 + r / 100.0))));
}

void QRecordingToolbarWgt::OnVolTurnToZero()
{
    // A bar at 50 goes 30, 10, 0. Only the bars fall; m_nMemory keeps its last levels, and the
    // next audio block is smoothed from those.
    const int left = std::max(0, m_proLeft->value() - kToolbarDecayStep);
    const int right = std::max(0, m_proRight->value() - kToolbarDecayStep);
    m_proLeft->setValue(left);
    m_proRight->setValue(right);
    // The timer ends itself once both bars are empty, so a pause needs no matching stop call.
    if (left == 0 && right == 0)
        m_timerDecay->stop();
}

void QRecordingToolbarWgt::OnBtnPause()
{
    // Swapping the pause and resume buttons is left to the owner, through setRecordState().
    emit emitPauseRecord();
    m_timerDecay->start();
}

void QRecordingToolbarWgt::OnBtnContinue()
{
    // Stopped before the signal, so levels arriving after the resume are not pulled down by a
    // leftover tick.
    m_timerDecay->stop();
    emit emitContinueRecord();
}

void QRecordingToolbarWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    QPainter painter(this);
    painter.setPen(QColor(40, 40, 40));
    // The separators stand at fixed positions that match the layout: the time label and the level
    // bars lie between 162 and 341.
    painter.drawLine(162, 7, 162, 35);
    painter.drawLine(341, 7, 341, 35);
}

void QRecordingToolbarWgt::mousePressEvent(QMouseEvent* e)
{
    QZVWidget::mousePressEvent(e);
    m_bPressed = true;
    // Global coordinates, because the strip moves along with the window being dragged and local
    // ones would shift under the pointer.
    m_ptPress = e->globalPos();
    emit emitPress();
}

void QRecordingToolbarWgt::mouseMoveEvent(QMouseEvent* e)
{
    QZVWidget::mouseMoveEvent(e);
    // The offset is the total distance from the press point, not the step since the last move. The
    // owner should add it to the position it had at emitPress().
    if (m_bPressed)
        emit emitMoveOffset(e->globalPos() - m_ptPress);
}

void QRecordingToolbarWgt::mouseReleaseEvent(QMouseEvent* e)
{
    QZVWidget::mouseReleaseEvent(e);
    m_bPressed = false;
}

void QRecordingToolbarWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    // The draw button is created after the other children placed below, so once it exists they all
    // do.
    if (!m_btnDraw)
        return; // still being built
    const int h = height();
    auto place = [h](QWidget* w, int x) { w->move(x, (h - w->height()) / 2); };

    place(m_btnPlay, 33);
    place(m_btnPause, 33);
    // Each position is computed from a neighbour placed earlier, so the order of these calls
    // matters.
    place(m_btnStop, m_btnPlay->x() + m_btnPlay->width() + 19);
    place(m_labTime, 191);
    // The bars are anchored by their right edge at 310, with the left bar 3 pixels before the
    // right one.
    place(m_proRight, 310 - m_proRight->width());
    place(m_proLeft, m_proRight->x() - 3 - m_proLeft->width());

    place(m_btnMin, width() - 27 - m_btnMin->width());
    place(m_btnAutoStop, m_btnMin->x() - 20 - m_btnAutoStop->width());
    place(m_btnDraw, m_btnAutoStop->x() - 20 - m_btnDraw->width());
    // A hidden button keeps its geometry, so the mode decides which neighbour counts. In a 600
    // pixel strip with 24 pixel buttons, minimize is at 549, auto-stop at 505 and draw at 461; the
    // snapshot button goes to 417 in screen mode and to 461 in the others.
    const int snapshotRight = m_eRecordMode == RecordMode_Screen ? m_btnDraw->x() : m_btnAutoStop->x();
    place(m_btnSnapshot, snapshotRight - 20 - m_btnSnapshot->width());
    // Without a snapshot button, cut moves up against auto-stop and leaves no gap.
    const int cutRight = m_eRecordMode == RecordMode_AudioOnly ? m_btnAutoStop->x() : m_btnSnapshot->x();
    place(m_btnCut, cutRight - 20 - m_btnCut->width());
}

#include "moc_QRecordingToolbarWgt.cpp"
