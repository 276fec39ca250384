/*
 * Shared part of the watermark pages: paired sliders and spin boxes, the tiling switch and the
 * alignment grid, all editing values reached through the pointers of pageFields(). A handler first
 * brings its partner control in line with signals blocked, then writes the value and emits the
 * page notices. The load methods go the other way, from the values to the controls. The controls
 * must exist before initSharedCtrls() runs, and layoutTileRows() builds on the position of the
 * tiled check box.
 */
#include "QBaseWatermarkPageWgt.h"

#include "QInitCtrlStyle.h"
#include "QNineGridsAlignmentWgt.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVSpinBox.h"
#include "ZvBoxTextFit.h"

#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>

QBaseWatermarkPageWgt::QBaseWatermarkPageWgt(QWidget* parent, double opacityBoxToSlider)
    : QZVWidget(parent), m_opacityBoxToSlider(opacityBoxToSlider)
{
    resize(268, 513);
    setBackgrounColor(QColor(24, 24, 24));
}

QString QBaseWatermarkPageWgt::pageResource(const char* path)
{
    return QZVProjectPath::getResourcePath(QString::fromLatin1(path));
}

// Call once, after the controls are created: they are used here without null checks, and a second
// call would connect the alignment signal twice.
void QBaseWatermarkPageWgt::initSharedCtrls(const char* alignImage)
{
    for (QZVBaseSlider* s : { m_sliderOpacity, m_sliderRotate, m_sliderSpace, m_sliderStaggered })
        QInitCtrlStyle::InitZVSlider(s);
    const std::pair<QZVSpinBox*, QString> boxes[] = {
        { m_sbOpacity, "%" }, { m_sbRotate, QStringLiteral("\u00B0") }, { m_sbSpace, "px" }, { m_sbStaggered, "px" },
    };
    for (const auto& b : boxes)
        QInitCtrlStyle::InitZVSpinBox(b.first, 55, 22, b.second);
    QInitCtrlStyle::InitCheckBox(m_chkTiled);
    m_chkTiled->adjustSize();
    zvFitBoxText(m_chkTiled);

    // The slider works in alpha steps and the box in percent, so the opacity handlers convert
    // between them; the other pairs share one unit.
    m_sliderOpacity->setRange(0, 255);
    m_sbOpacity->setRange(0, 100);
    m_sliderRotate->setRange(0, 360);
    m_sbRotate->setRange(0, 360);
    m_sliderSpace->setRange(0, 40);
    m_sbSpace->setRange(0, 40);
    m_sliderStaggered->setRange(0, 20);
    m_sbStaggered->setRange(0, 40);

    m_wgtAlign->resize(110, 110);
    m_wgtAlign->setBackgrounColor(QColor(24, 24, 24));
    m_wgtAlign->SetButtonGroupPos(5, 5);
    m_wgtAlign->SetButtonGap(5, 5);
    m_wgtAlign->SetButtonImage(pageResource(alignImage));
    connect(m_wgtAlign, &QNineGridsAlignmentWgt::emitAlignment, this, &QBaseWatermarkPageWgt::OnAlingmentChanged);

    m_btnDel->setButtonImage(pageResource("/image/WatermarkDlg/btn_delete.png"), true);
    m_btnDel->hide();
}

void QBaseWatermarkPageWgt::retranslateSharedCtrls()
{
    // QObject::tr looks these texts up in the QObject translation context, not in one named after
    // this class.
    const std::pair<QLabel*, const char*> labels[] = {
        { m_labOpacity, "Opacity:" }, { m_labRotate, "Rotate:" },       { m_labPosition, "Position:" },
        { m_labSpace, "Space:" },     { m_labStaggered, "Staggered:" },
    };
    for (const auto& l : labels)
        QInitCtrlStyle::InitLabel(l.first, 0, 0, 12, QObject::tr(l.second), true);
    m_chkTiled->setText(QObject::tr("Tiled"));
    m_btnDel->setToolTip(QObject::tr("Delete"));
}

void QBaseWatermarkPageWgt::loadSharedSliders()
{
    const PageFields f = pageFields();
    // A null alpha stands for having nothing to edit. The other pointers are not checked, so
    // pageFields() must fill in all of them whenever it sets alpha.
    if (!f.alpha)
        return;
    m_sliderOpacity->setValue(double(*f.alpha));
    m_sliderRotate->setValue(double(*f.angle));
    m_sliderSpace->setValue(double(*f.tileSpace));
    m_sliderStaggered->setValue(double(*f.tileStaggered));
}

void QBaseWatermarkPageWgt::loadSharedBoxes()
{
    const PageFields f = pageFields();
    if (!f.alpha)
        return;
    // Integer division drops the fraction: an alpha of 128 gives 12800 / 255 = 50 percent.
    m_sbOpacity->setValue(*f.alpha * 100 / 255);
    m_sbRotate->setValue(*f.angle);
    m_sbSpace->setValue(*f.tileSpace);
    m_sbStaggered->setValue(*f.tileStaggered);
}

void QBaseWatermarkPageWgt::loadPlacement()
{
    const PageFields f = pageFields();
    if (!f.alpha)
        return;
    m_wgtAlign->SetCurrentAlignment(NineGridsAlignment(*f.align));
    m_chkTiled->setChecked(*f.tiled);
    // Called directly because setChecked() emits toggled only when the state changes; the enabled
    // states must be right even if the box already stood at this value. With values present, this
    // also emits the geometry and change notices during loading.
    on_m_chkTiled_toggled(*f.tiled);
}

void QBaseWatermarkPageWgt::ChangeSliderTopImage(bool enabled)
{
    const QString image = pageResource(enabled ? "/image/common/slider_top.png" : "/image/common/slider_top_dis.png");
    m_sliderSpace->setTopImage(image);
    m_sliderStaggered->setTopImage(image);
}

// The blocked signal keeps the box's handler from writing a rounded value back. Slider 100 shows
// as 39 percent, and 39 percent converts to an alpha of 99, so an unblocked box would alter the
// value just chosen.
void QBaseWatermarkPageWgt::syncBox(QZVSpinBox* box, int value)
{
    const QSignalBlocker block(box);
    box->setValue(value);
}

void QBaseWatermarkPageWgt::syncSlider(QZVBaseSlider* slider, double value)
{
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

void QBaseWatermarkPageWgt::on_m_sliderOpacity_valueChanged(double x)
{
    syncBox(m_sbOpacity, int(100 * x / 255 + 0.5));
    // Alpha comes from the slider itself, not from the rounded percentage, so all 256 steps can be
    // reached.
    if (int* alpha = pageFields().alpha) {
        *alpha = int(x + 0.5);
        emitPageChanged();
    }
}

void QBaseWatermarkPageWgt::on_m_sbOpacity_valueChanged(int a)
{
    // The page's offset shifts only where the slider stands. The stored alpha is rounded on its
    // own: 50 percent is 127.5 and is stored as 128.
    syncSlider(m_sliderOpacity, a * 255.0 / 100.0 + m_opacityBoxToSlider);
    if (int* alpha = pageFields().alpha) {
        *alpha = int(a * 255.0 / 100.0 + 0.5);
        emitPageChanged();
    }
}

void QBaseWatermarkPageWgt::on_m_sliderRotate_valueChanged(double x)
{
    // Adding 0.5 before the cut rounds to the nearest degree, 89.6 to 90; this holds because the
    // range has no negative values.
    const int r = int(x + 0.5);
    syncBox(m_sbRotate, r);
    if (int* angle = pageFields().angle) {
        *angle = r;
        // The rotation notice goes out before the general one, and after the new angle is stored,
        // so receivers of either can read it.
        emitPageRotate();
        emitPageChanged();
    }
}

void QBaseWatermarkPageWgt::on_m_sbRotate_valueChanged(int a)
{
    syncSlider(m_sliderRotate, double(a));
    if (int* angle = pageFields().angle) {
        *angle = a;
        emitPageRotate();
        emitPageChanged();
    }
}

void QBaseWatermarkPageWgt::on_m_sliderSpace_valueChanged(double x)
{
    // Box and stored value use the same rounding, so the number shown is the number kept.
    syncBox(m_sbSpace, int(x + 0.5));
    if (int* space = pageFields().tileSpace) {
        *space = int(x + 0.5);
        emitPageChanged();
    }
}

void QBaseWatermarkPageWgt::on_m_sbSpace_valueChanged(int a)
{
    syncSlider(m_sliderSpace, double(a));
    if (int* space = pageFields().tileSpace) {
        *space = a;
        emitPageChanged();
    }
}

void QBaseWatermarkPageWgt::on_m_sliderStaggered_valueChanged(double x)
{
    syncBox(m_sbStaggered, int(x + 0.5));
    if (int* staggered = pageFields().tileStaggered) {
        *staggered = int(x + 0.5);
        emitPageChanged();
    }
}

void QBaseWatermarkPageWgt::on_m_sbStaggered_valueChanged(int a)
{
    syncSlider(m_sliderStaggered, double(a));
    if (int* staggered = pageFields().tileStaggered) {
        *staggered = a;
        emitPageChanged();
    }
}

// Tiling and alignment exclude each other: switching tiling on enables the spacing and stagger
// controls and disables the alignment grid, and switching it off does the reverse. The controls
// follow even when there is no value to write.
void QBaseWatermarkPageWgt::on_m_chkTiled_toggled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ m_labSpace, m_labStaggered, m_sliderSpace, m_sliderStaggered,
                                                       m_sbSpace, m_sbStaggered })
        w->setEnabled(on);
    m_wgtAlign->setEnabled(!on);
    ChangeSliderTopImage(on);
    if (bool* tiled = pageFields().tiled) {
        *tiled = on;
        emitPageGeometry();
        emitPageChanged();
    }
}

void QBaseWatermarkPageWgt::OnAlingmentChanged(NineGridsAlignment a)
{
    if (int* align = pageFields().align) {
        *align = a;
        emitPageGeometry();
        emitPageChanged();
    }
}

// The last pixel row inside the widget, not the first one below: y 10 and height 20 give 29. A
// widget placed at bottomOf() + 8 therefore leaves 7 free rows.
int QBaseWatermarkPageWgt::bottomOf(QWidget* w)
{
    return w->y() + w->height() - 1;
}

int QBaseWatermarkPageWgt::rightOf(QWidget* w)
{
    return w->x() + w->width() - 1;
}

// Centres w vertically on row: a label 14 high beside a box 22 high at y 100 lands at y 104.
void QBaseWatermarkPageWgt::centreOnRow(QWidget* w, QWidget* row, int x)
{
    w->move(x, row->y() + (row->height() - w->height()) / 2);
}

void QBaseWatermarkPageWgt::placeSliderBeside(QZVBaseSlider* slider, QWidget* box, int from)
{
    // The slider starts `from` pixels left of the box and ends 10 short of it: for a box at x 200
    // and a `from` of 100 it spans x 100 to 189.
    slider->setGeometry(box->x() - from, box->y() + (box->height() - 8) / 2, from - 10, 8);
}

// The order matters, as each step reads positions set before it: the space box hangs below the
// check box, the stagger box below that, the sliders beside their boxes, and the labels left of
// the sliders. Sizes must be final by then, label widths included.
void QBaseWatermarkPageWgt::layoutTileRows()
{
    m_sbSpace->move(width() - 20 - m_sbSpace->width(), bottomOf(m_chkTiled) + 8);
    m_sbStaggered->move(m_sbSpace->x(), bottomOf(m_sbSpace) + 8);
    placeSliderBeside(m_sliderSpace, m_sbSpace, 100);
    placeSliderBeside(m_sliderStaggered, m_sbStaggered, 100);
    centreOnRow(m_labStaggered, m_sbStaggered, m_sliderStaggered->x() - m_labStaggered->width() - 10);
    // Shares the left edge of the stagger label, which must already be in place.
    centreOnRow(m_labSpace, m_sbSpace, m_labStaggered->x());
}

void QBaseWatermarkPageWgt::paintEvent(QPaintEvent* e)
{
    // The base class paints first, so its background cannot cover the line.
    QZVWidget::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor(40, 40, 40));
    const int y = m_chkTiled->y() + m_chkTiled->height() / 2;
    // The line runs at the check box's mid-height, from the slider's left edge to the last pixel
    // of the space box, so it follows whatever layoutTileRows() sets.
    p.drawLine(m_sliderSpace->x(), y, m_sbSpace->x() + m_sbSpace->width() - 1, y);
}

#include "moc_QBaseWatermarkPageWgt.cpp"
