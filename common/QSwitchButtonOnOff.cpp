/*
 * Runs a two-state switch whose logical state changes at once while the knob catches up through an
 * animation. m_look picks the frame of both strips, and look 3, the off look, is left alone by
 * hover and press until the knob starts moving towards on. Both strips must be loaded before the
 * end positions and the animation range exist. The slider class at the end swaps its images to
 * match its enabled state.
 */
#include "QSwitchButtonOnOff.h"

#include "QProjectConfig.h"
#include "QZVBaseButton.h"

#include <QCursor>
#include <QPainter>
#include <QPropertyAnimation>
#include <QtGlobal>

QSwitchButtonOnOff::QSwitchButtonOnOff(QWidget* parent) : QWidget(parent)
{
    // A value animation: it drives the knob through its valueChanged signal only.
    m_animation = new QPropertyAnimation();
    m_animation->setTargetObject(this);
    connect(m_animation, SIGNAL(valueChanged(QVariant)), this, SLOT(OnSliderAnimation(QVariant)));
}

// The animation was created without a parent, so it has to be deleted here.
QSwitchButtonOnOff::~QSwitchButtonOnOff()
{
    ReleaseBackgroundImage();
    ReleaseTopButtonImage();
    delete m_animation;
}

// The caller owns the four frames and must release the old ones first, because the pointers are
// overwritten. On failure the array is left untouched.
QSize QSwitchButtonOnOff::loadFrames(const QString& path, QImage* frames[4])
{
    const QImage strip(path);
    if (strip.isNull()) {
        qWarning("%s does not exit.", qUtf8Printable(path));
        return QSize();
    }
    const int w = strip.width() / 4;
    for (int i = 0; i < 4; ++i)
        frames[i] = new QImage(strip.copy(i * w, 0, w, strip.height()));
    return strip.size();
}

void QSwitchButtonOnOff::SetBottomImage(QString path)
{
    ReleaseBackgroundImage();
    const QSize strip = loadFrames(path, m_track);
    if (strip.isEmpty())
        return;
    // The size returned is that of the whole strip: four frames side by side at double resolution,
    // hence 8 and 2. A 320 by 40 strip gives a 40 by 20 widget.
    resize(strip.width() / 8, strip.height() / 2);
    InitAnimationProperty();
}

void QSwitchButtonOnOff::SetTopImage(QString path)
{
    ReleaseTopButtonImage();
    if (loadFrames(path, m_knob).isEmpty())
        return;
    InitAnimationProperty();
}

void QSwitchButtonOnOff::ReleaseBackgroundImage()
{
    for (QImage*& f : m_track) {
        delete f;
        f = nullptr;
    }
}

void QSwitchButtonOnOff::ReleaseTopButtonImage()
{
    for (QImage*& f : m_knob) {
        delete f;
        f = nullptr;
    }
}

void QSwitchButtonOnOff::InitAnimationProperty()
{
    // Both image setters call this, so the strips may be loaded in either order; the second one
    // completes the setup.
    if (!m_track[0] || !m_knob[0] || !m_animation)
        return;
    const QSize t = m_track[0]->size(), k = m_knob[0]->size();
    // Frame sizes are halved for the screen, and the height difference is halved again to centre
    // the knob. An 80 by 40 track frame with a 36 by 36 knob gives off (1, 1), on (21, 1) and a
    // travel of 20.
    m_offPos = QPoint(1, (t.height() - k.height()) / 4);
    m_onPos = QPoint(t.width() / 2 - k.width() / 2 - 1, m_offPos.y());
    m_animation->setStartValue(0);
    m_animation->setEndValue(m_onPos.x() - m_offPos.x());
    m_animation->setDuration(125);
    m_knobPos = m_state ? m_onPos : m_offPos;
}

void QSwitchButtonOnOff::SetCurrentState(bool on)
{
    // Setting the state it already has places the knob without animation; this also gives a new
    // switch, which starts off with look 0, its off look. No path here emits emitClicked.
    if (on == m_state) {
        if (!m_state)
            m_look = 3;
        m_knobPos = m_state ? m_onPos : m_offPos;
        update();
        return;
    }
    m_state = on;
    m_animation->start();
}

void QSwitchButtonOnOff::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (!isEnabled())
        return;
    m_pressed = true;
    if (m_look != 3)
        m_look = 2;
    update();
}

void QSwitchButtonOnOff::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    if (!isEnabled())
        return;
    const QPoint p = mapFromGlobal(QCursor::pos());
    // Releasing outside the switch cancels the click and leaves the state as it was.
    if (!rect().contains(p)) {
        if (m_look != 3)
            m_look = 0;
    } else if (m_pressed) {
        m_look = 1;
        m_state = !m_state;
        // Listeners run before the slide starts, but GetCurrentState() already returns the new
        // state.
        emit emitClicked(m_state);
        m_animation->start();
    }
    m_pressed = false;
    update();
}

void QSwitchButtonOnOff::enterEvent(QEvent* e)
{
    QWidget::enterEvent(e);
    if (m_look != 3)
        m_look = 1;
    update();
}

void QSwitchButtonOnOff::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    if (m_look != 3)
        m_look = 0;
    update();
}

void QSwitchButtonOnOff::OnSliderAnimation(QVariant value)
{
    // The value is the distance travelled, counted from the end the knob is leaving. With a travel
    // of 20, a value of 5 puts the knob 5 right of off when turning on, or 5 left of on when
    // turning off.
    const int n = value.toInt();
    if (m_state) {
        m_knobPos.setX(m_offPos.x() + n);
        if (n > m_animation->startValue().toInt())
            m_look = rect().contains(mapFromGlobal(QCursor::pos())) ? 1 : 0;
    } else {
        m_knobPos.setX(m_onPos.x() - n);
        // The off look appears within the last two pixels of the slide, from 18 on for a travel of
        // 20.
        if (n >= m_animation->endValue().toInt() - 2)
            m_look = 3;
    }
    repaint();
}

void QSwitchButtonOnOff::paintEvent(QPaintEvent*)
{
    if (m_look < 0 || m_look > 3)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto half = [](const QImage* img) {
        return img->scaled(img->size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };
    if (m_track[m_look])
        painter.drawImage(QPoint(0, 0), half(m_track[m_look]));
    if (m_knob[m_look])
        painter.drawImage(m_knobPos, half(m_knob[m_look]));
}

QSliderDisabled::QSliderDisabled(QWidget* parent) : QZVBaseSlider(parent) {}

// QWidget::setEnabled is not virtual, so a direct call through a base class pointer skips the
// image changes made here.
void QSliderDisabled::setEnabled(bool enabled)
{
    // The comparison needs the old state, so the base class call has to stay last.
    if (enabled != isEnabled())
        setTopImage(QZVProjectPath::getResourcePath(QString()) +
                    (enabled ? QStringLiteral("/image/slider_top.png") : QStringLiteral("/image/slider_top_dis.png")));
    if (QZVBaseButton* btn = getButton()) {
        const bool disabledLook = btn->getBtnState() == 3;
        // Equal values mean the thumb's look disagrees with the requested state, so only then is
        // it changed.
        if (enabled == disabledLook) {
            btn->setEnabled(enabled);
            btn->setBtnState(enabled ? 0 : 3);
            btn->update();
        }
    }
    QWidget::setEnabled(enabled);
}

#include "moc_QSwitchButtonOnOff.cpp"
