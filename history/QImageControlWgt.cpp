/*
 * Lets the user choose a zoom from 1 to 400 percent and switch between viewing and editing an
 * image. The slider, the two step buttons and SetScale all update m_dScale, the percent label and
 * a hidden spin box, whose value the buttons step from. emitScale carries a factor, with 1.0 for
 * 100 percent. Setting one control can run another's handler, so the spin box is blocked where the
 * change has already been handled. Editing swaps the edit button for the tool box and moves the
 * zoom row up.
 */
#include "QImageControlWgt.h"

#include "QGASender.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QScreenToolBox.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVSpinBox.h"

#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

QString imageBarResource(const char* path)
{
    return QZVProjectPath::getResourcePath(QString::fromLatin1(path));
}

QString imageBarPercentText(int percent)
{
    return QString::number(percent) + QStringLiteral("%");
}

}  // namespace

void Ui::QImageControlWgt::setupUi(QWidget* form)
{
    form->setObjectName("QImageControlWgt");
    form->resize(540, 64);
    form->setWindowTitle("Form");
    m_sbScale = new QZVSpinBox(form);
    m_sbScale->setObjectName("m_sbScale");
    m_sliderScale = new QZVBaseSlider(form);
    m_sliderScale->setObjectName("m_sliderScale");
    auto button = [form](const char* name) {
        auto* b = new QZVBaseButton(form);
        b->setObjectName(name);
        b->resize(24, 24);
        return b;
    };
    m_btnSub = button("m_btnSub");
    m_btnAdd = button("m_btnAdd");
    m_btnFullScreen = button("m_btnFullScreen");
    m_labScale = new QLabel(form);
    m_labScale->setObjectName("m_labScale");
    m_labScale->setText("TextLabel");
}

QImageControlWgt::QImageControlWgt(QWidget* parent) : QZVWidget(parent)
{
    setupUi(this);
    setStretchPolicy(NoStretch);
    setMoveTopHeight(0);
    InitCtrl();
}

void QImageControlWgt::InitCtrl()
{
    m_sliderScale->setProgressPolicy(QZVBaseProgress::Horizontal);
    m_sliderScale->setBottomImage(imageBarResource("/image/PlayerImage/slider_bottom_image.png"));
    m_sliderScale->setTopImage(imageBarResource("/image/PlayerImage/slider_top_image.png"));
    m_sliderScale->setBtnImage(imageBarResource("/image/PlayerImage/slider_btn_image.png"));
    m_sliderScale->setOffset(4, -4);
    m_sliderScale->setFormat(QString());
    // OnSliderValChanged multiplies the reported fraction by the same 400, so the two numbers must
    // change together.
    m_sliderScale->setRange(1.0, 400.0);
    m_sliderScale->resize(60, 20);
    connect(m_sliderScale, &QZVBaseSlider::sendProgressValue, this, &QImageControlWgt::OnSliderValChanged);

    QInitCtrlStyle::InitZVSpinBox(m_sbScale, m_sbScale->width(), 24, QStringLiteral("%"));
    m_sbScale->setRange(1, 400);
    m_sbScale->setSuffix(QStringLiteral("%"));
    // The spin box is never seen but stays in use: it holds the whole percent that the step
    // buttons start from, and its signal spreads the change.
    m_sbScale->hide();
    connect(m_sbScale, QOverload<int>::of(&QSpinBox::valueChanged), this, &QImageControlWgt::OnSpinboxValChanged);

    const struct
    {
        QZVBaseButton* button;
        const char* image;
        const char* tip;
    } faces[] = {
        {m_btnAdd, "/image/PlayerImage/btn_add.png", QT_TR_NOOP("Zoom in")},
        {m_btnSub, "/image/PlayerImage/btn_sub.png", QT_TR_NOOP("Zoom out")},
        {m_btnFullScreen, "/image/PlayerImage/btn_Full_Screen.png", QT_TR_NOOP("Full screen")},
    };
    for (const auto& f : faces) {
        f.button->setButtonImage(imageBarResource(f.image), false);
        f.button->setToolTip(tr(f.tip));
    }
    // setupUi does not call connectSlotsByName, so the on_ names connect nothing by themselves.
    connect(m_btnSub, &QAbstractButton::clicked, this, &QImageControlWgt::on_m_btnSub_clicked);
    connect(m_btnAdd, &QAbstractButton::clicked, this, &QImageControlWgt::on_m_btnAdd_clicked);
    connect(m_btnFullScreen, &QAbstractButton::clicked, this, &QImageControlWgt::on_m_btnFullScreen_clicked);

    // The percent sits in the 40 px right of the zoom-in button.
    QInitCtrlStyle::InitLabel(m_labScale, 40, 24, 12, QString(), false);
    m_labScale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The bar starts at its own scale, 100 %.
    {
        // The spin box is already connected, so without the block this would run
        // OnSpinboxValChanged in the middle of construction.
        const QSignalBlocker block(m_sbScale);
        m_sbScale->setValue(100);
    }
    m_sliderScale->setValue(100.0);
    m_labScale->setText(imageBarPercentText(100));

    m_toolBox = new QScreenToolBox(QScreenToolBox::ImageEditTool, this);
    // The tool box spans the full height of the bar, so it has to lie behind the zoom controls to
    // leave them usable.
    m_toolBox->lower();
    m_toolBox->hide();

    m_btnEdit = new QZVBaseButton(this);
    m_btnEdit->setObjectName("m_btnEdit");
    m_btnEdit->resize(24, 24);
    m_btnEdit->setToolTip(tr("Edit"));
    m_btnEdit->setButtonImage(imageBarResource("/image/ScreenShot/btn_Edit.png"), false);
    connect(m_btnEdit, &QAbstractButton::clicked, this, &QImageControlWgt::onClickBtnEidt);
    connect(m_btnEdit, &QAbstractButton::clicked, QGASender::GASenderObject(), &QGASender::OnHistoryImageEdit);
}

// Turns the slider's fraction into a scale: 0.5 is 200 percent and gives 2.0, while 0.24 is 96
// percent and snaps to 1.0. At exactly 95 or 105 there is no snap.
void QImageControlWgt::OnSliderValChanged(double dVal)
{
    const double percent = dVal * 400.0;
    // The slider snaps to 100 % around it.
    const double scale = (percent > 95.0 && percent < 105.0) ? 1.0 : percent / 100.0;
    const int shown = std::clamp(int(std::lround(scale * 100.0)), 1, 400);
    m_dScale = scale;
    {
        // Otherwise OnSpinboxValChanged would set the slider during its own drag and emit a second
        // scale, rounded to whole percent.
        const QSignalBlocker block(m_sbScale);
        m_sbScale->setValue(shown);
    }
    m_labScale->setText(imageBarPercentText(shown));
    emit emitScale(scale);
}

// Reached from the step buttons and from SetScale with notify. It brings slider, label and
// m_dScale into line before the scale goes out.
void QImageControlWgt::OnSpinboxValChanged(int nVal)
{
    m_dScale = nVal / 100.0;
    m_sliderScale->setValue(double(nVal));
    m_labScale->setText(imageBarPercentText(nVal));
    emit emitScale(m_dScale);
}

// Clamping before the step keeps the result in range: from 10 percent the value is raised to 21
// and ends at 1. Setting the spin box does the rest through OnSpinboxValChanged.
void QImageControlWgt::on_m_btnSub_clicked()
{
    const int v = std::clamp(m_sbScale->value(), 21, 420);
    m_sbScale->setValue(v - 20);
}

// The same in the other direction: 390 is lowered to 380 and ends at 400.
void QImageControlWgt::on_m_btnAdd_clicked()
{
    const int v = std::clamp(m_sbScale->value(), -19, 380);
    m_sbScale->setValue(v + 20);
}

void QImageControlWgt::on_m_btnFullScreen_clicked()
{
    emit emitFullScreen();
}

void QImageControlWgt::SetScale(double scale, bool notify)
{
    // A scale that is already set ends here, so an owner may send the value from emitScale
    // straight back without starting a loop.
    if (std::fabs(scale - m_dScale) < 0.00001)
        return;
    m_dScale = scale;
    // With the signals blocked OnSpinboxValChanged does not run, so the slider is set here. With
    // notify, that handler sets the slider and emits emitScale.
    if (!notify) {
        m_sbScale->blockSignals(true);
        m_sliderScale->setValue(scale * 100.0);
    }
    // Truncated, but 3.94 must not show 393 for a rounding error.
    const int percent = std::clamp(int(scale * 100.0 + 1e-6), 1, 400);
    m_labScale->setText(imageBarPercentText(percent));
    m_sbScale->setValue(percent);
    if (!notify)
        m_sbScale->blockSignals(false);
}

// Reads m_bEditing, so callers set the flag first. The layout is done before the signal, so a
// listener finds the controls in their new places.
void QImageControlWgt::showEditing()
{
    m_toolBox->setVisible(m_bEditing);
    m_btnEdit->setVisible(!m_bEditing);
    resetControlLocation();
    emit emitRefreshShowSize();
}

void QImageControlWgt::onClickBtnEidt()
{
    if (m_bEditing)
        return;
    m_bEditing = true;
    showEditing();
}

// Setting the mode it already has does nothing, so emitRefreshShowSize goes out only on a real
// change.
void QImageControlWgt::setIsEditing(bool editing)
{
    if (editing == m_bEditing)
        return;
    m_bEditing = editing;
    showEditing();
}

void QImageControlWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    // InitCtrl makes the edit button last, so once it exists the tool box and the other controls
    // do too.
    if (!m_btnEdit)
        return;  // still being built
    const int W = width();
    const int H = height();
    auto centreOn = [](QWidget* w, int y) { return y - w->height() / 2; };
    // In a bar 64 px high the zoom row is centred at y 32, or at 16 while editing.
    const int rowY = m_bEditing ? H / 4 : H / 2;
    m_btnSub->move(20, centreOn(m_btnSub, rowY));
    const int subMid = m_btnSub->y() + m_btnSub->height() / 2;
    m_sliderScale->setGeometry(m_btnSub->x() + m_btnSub->width() + 8, subMid - 10, 60, 20);
    m_btnAdd->move(m_sliderScale->x() + m_sliderScale->width() + 8, m_btnSub->y());
    m_sbScale->move(m_btnAdd->x() + m_btnAdd->width() + 8, centreOn(m_sbScale, subMid));
    // The label's right edge stays 40 px from the zoom-in button whatever its width.
    m_labScale->move(m_btnAdd->x() + m_btnAdd->width() + 40 - m_labScale->width(), centreOn(m_labScale, subMid));
    m_btnFullScreen->move(W - 20 - m_btnFullScreen->width(), centreOn(m_btnFullScreen, H / 4));
    m_btnEdit->move(m_btnFullScreen->x() - 20 - m_btnEdit->width(),
                    m_btnFullScreen->y() + (m_btnFullScreen->height() - m_btnEdit->height()) / 2);
    // Leaves 20 px free on each side: a 540 px bar gives the tool box 500 px. A bar narrower than
    // the margins gives 0 instead of a negative width.
    m_toolBox->setGeometry(20, 0, std::max(0, W - 21 - 20 + 1), H);
    m_toolBox->lower();
    m_toolBox->update();
}

#include "moc_QImageControlWgt.cpp"
