/*
 * Drives the dialog page for a picture watermark on a private WatermarkImageSetting that
 * InitCtrl() copies from the installed project settings and only Save() writes back. InitCtrl()
 * creates the controls, connects slots by object name, then makes the record and loads it through
 * InitCtrlValue(). From then on a slot changes the record first and emits geometry or repaint
 * signals afterwards, so listeners read the new values through GetWatermarkImageSetting(). The
 * slider and spin box for the size mirror each other under signal blockers. The base class edits
 * the shared rows through the pointers from pageFields().
 */
#include "QImageWatermarkWgt.h"

#include "QIAnyUtil.h"
#include "QInitCtrlStyle.h"
#include "QNineGridsAlignmentWgt.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVSpinBox.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// One chooser serves all pages of this type. It starts as an empty std::function, which tests
// false, and on_m_btnImage_clicked() then falls back to QFileDialog.
QImageWatermarkWgt::FileChooser& imagePageChooser()
{
    static QImageWatermarkWgt::FileChooser chooser;
    return chooser;
}

} // namespace

// The chooser is looked up at each click, so a change also reaches pages that already exist.
// Passing an empty function brings the standard dialog back.
void QImageWatermarkWgt::setFileChooser(FileChooser chooser)
{
    imagePageChooser() = std::move(chooser);
}

// The opacity spin box sets its slider to the exact real value.
QImageWatermarkWgt::QImageWatermarkWgt(QWidget* parent) : QBaseWatermarkPageWgt(parent, 0.0)
{
    InitCtrl();
}

// The page owns the record, so a pointer obtained from GetWatermarkImageSetting() must not be
// deleted by the caller or kept longer than the page.
QImageWatermarkWgt::~QImageWatermarkWgt()
{
    delete m_setting;
    m_setting = nullptr;
}

// The pointers lead straight into m_setting and stay valid because Reset() refills that object in
// place instead of replacing it. While InitCtrl() is still building the controls there is no
// record yet, and the result is empty. The angle comes from the nested setting here, whereas the
// text page keeps its own nAngle.
QBaseWatermarkPageWgt::PageFields QImageWatermarkWgt::pageFields()
{
    if (!m_setting)
        return {};
    return { &m_setting->setting.alpha, &m_setting->setting.angle, &m_setting->nTileSpace,
             &m_setting->nTileStaggered, &m_setting->bTiled, &m_setting->nAlign };
}

void QImageWatermarkWgt::InitCtrl()
{
    // connectSlotsByName() pairs a control with its on_<name>_<signal> slot by object name.
    // Renaming a control without renaming its slot silently cuts the connection.
    m_btnImage = named(new QZVBaseButton(this), "m_btnImage");
    m_btnDel = named(new QZVBaseButton(this), "m_btnDel");
    m_labSize = named(new QLabel(this), "m_labSize");
    m_labOpacity = named(new QLabel(this), "m_labOpacity");
    m_labRotate = named(new QLabel(this), "m_labRotate");
    m_labMirror = named(new QLabel(this), "m_labMirror");
    m_labPosition = named(new QLabel(this), "m_labPosition");
    m_labSpace = named(new QLabel(this), "m_labSpace");
    m_labStaggered = named(new QLabel(this), "m_labStaggered");
    m_sliderSize = named(new QZVBaseSlider(this), "m_sliderSize");
    m_sliderOpacity = named(new QZVBaseSlider(this), "m_sliderOpacity");
    m_sliderRotate = named(new QZVBaseSlider(this), "m_sliderRotate");
    m_sliderSpace = named(new QZVBaseSlider(this), "m_sliderSpace");
    m_sliderStaggered = named(new QZVBaseSlider(this), "m_sliderStaggered");
    m_sbSize = named(new QZVSpinBox(this), "m_sbSize");
    m_sbOpacity = named(new QZVSpinBox(this), "m_sbOpacity");
    m_sbRotate = named(new QZVSpinBox(this), "m_sbRotate");
    m_sbSpace = named(new QZVSpinBox(this), "m_sbSpace");
    m_sbStaggered = named(new QZVSpinBox(this), "m_sbStaggered");
    m_chkTiled = named(new QZVCheckBox(this), "m_chkTiled");
    m_btnMirrorH = named(new QZVBaseButton(this), "m_btnMirrorH");
    m_btnMirrorV = named(new QZVBaseButton(this), "m_btnMirrorV");
    m_wgtAlign = named(new QNineGridsAlignmentWgt(this), "m_wgtAlign");

    // Needs the labels and mirror buttons created above, because it dereferences them.
    retranslateUi();
    initSharedCtrls("/image/WatermarkDlg/btn_image_align.png");
    QInitCtrlStyle::InitZVSlider(m_sliderSize);
    QInitCtrlStyle::InitZVSpinBox(m_sbSize, 55, 22, "%");
    // The lower bound of 1 percent equals the smallest scale that on_m_btnImage_clicked() computes
    // for a new picture, 100 * 0.01.
    m_sliderSize->setRange(1, 400);
    m_sbSize->setRange(1, 399);

    m_btnMirrorH->setButtonImage(pageResource("/image/WatermarkDlg/btn_mirror_h.png"), true);
    m_btnMirrorV->setButtonImage(pageResource("/image/WatermarkDlg/btn_mirror_v.png"), true);

    m_btnImage->setButtonImage(pageResource("/image/WatermarkDlg/btn_add_image.png"), true);
    QInitCtrlStyle::InitFont(m_btnImage, 12);
    m_btnImage->setTextColor(QColor(255, 255, 255), QColor(255, 255, 255), QColor(255, 255, 255),
                             QColor(119, 115, 115));
    // QRect built from two corners includes both, so the text area is 189 - 54 + 1 = 136 pixels
    // wide. That is the width to which on_m_btnImage_clicked() shortens the path; change the two
    // together.
    m_btnImage->setTextRect(QRect(QPoint(54, 0), QPoint(189, 41)));
    m_btnImage->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    // Must follow the creation and naming of the controls, since it searches the existing
    // children. The record is still null at this point, and slots set off before it exists return
    // without writing.
    QMetaObject::connectSlotsByName(this);

    // A copy is taken, so edits leave the central record alone until Save(). With no project
    // settings installed the page works on a default record.
    const QProjectSetting* central = QProjectSetting::installed();
    m_setting = central ? new WatermarkImageSetting(central->imageWatermark()) : new WatermarkImageSetting();
    InitCtrlValue();
}

void QImageWatermarkWgt::retranslateUi()
{
    retranslateSharedCtrls();
    QInitCtrlStyle::InitLabel(m_labSize, 0, 0, 12, QObject::tr("Size:"), true);
    QInitCtrlStyle::InitLabel(m_labMirror, 0, 0, 12, QObject::tr("Mirror:"), true);
    m_btnMirrorH->setToolTip(QObject::tr("Flip Horizontal"));
    m_btnMirrorV->setToolTip(QObject::tr("Flip Vertical"));
}

// Changes only the display. InitCtrlValue() also comes here when the file has vanished, and the
// stored path then stays in the record.
void QImageWatermarkWgt::showNoImage()
{
    m_btnImage->setText(QObject::tr("Add image watermark"));
    m_btnImage->setToolTip(QString());
    m_btnDel->hide();
}

void QImageWatermarkWgt::InitCtrlValue()
{
    if (!m_setting)
        return;
    const WatermarkImageSetting s = *m_setting;
    if (!s.strImagePath.isEmpty() && QFileInfo::exists(s.strImagePath)) {
        m_btnImage->setText(m_btnImage->fontMetrics().elidedText(s.strImagePath, Qt::ElideMiddle, 160));
        m_btnDel->show();
    } else {
        showNoImage();
    }
    m_sliderSize->setValue(m_setting->dScale);
    loadSharedSliders();
    m_sbSize->setValue(int(m_setting->dScale));
    loadSharedBoxes();
    loadPlacement();
}

// The record is reset in place and the controls are reloaded from it. The central settings keep
// their old values until Save() is called.
void QImageWatermarkWgt::Reset()
{
    if (!m_setting)
        return;
    m_setting->Reset();
    InitCtrlValue();
    emit emitUpdateWatermarkImage();
}

// Without installed project settings nothing is written, and the edits live on only in this page.
void QImageWatermarkWgt::Save()
{
    if (!m_setting)
        return;
    if (QProjectSetting* central = QProjectSetting::installed())
        central->setImageWatermark(*m_setting);
}

// Covers just the controls that are set from the record while the page is in use. blockSignals()
// is a plain flag and does not count, so a single call with false unblocks them however many calls
// with true came before.
void QImageWatermarkWgt::BlockCtrlsSignal(bool block)
{
    for (QObject* o : std::initializer_list<QObject*>{ m_wgtAlign, m_sliderRotate, m_sbRotate, m_sliderSize, m_sbSize })
        o->blockSignals(block);
}

// The record keeps the exact value while the spin box shows the nearest whole percent: 49.6 is
// stored as 49.6 and shown as 50. Without the blocker the spin box slot would answer with 50 and
// overwrite the fraction.
void QImageWatermarkWgt::on_m_sliderSize_valueChanged(double x)
{
    {
        const QSignalBlocker block(m_sbSize);
        m_sbSize->setValue(int(x + 0.5));
    }
    if (!m_setting)
        return;
    m_setting->dScale = x;
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

// Typing a whole percent replaces any fraction left by the slider. The slider is blocked so that
// its slot does not handle the same change again.
void QImageWatermarkWgt::on_m_sbSize_valueChanged(int a)
{
    {
        const QSignalBlocker block(m_sliderSize);
        m_sliderSize->setValue(double(a));
    }
    if (!m_setting)
        return;
    m_setting->dScale = a;
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

// The flip state is held only in the record, so each click inverts it. A flip leaves the size
// alone, hence no geometry signal.
void QImageWatermarkWgt::on_m_btnMirrorH_clicked()
{
    if (!m_setting)
        return;
    m_setting->bMirrorH = !m_setting->bMirrorH;
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_btnMirrorV_clicked()
{
    if (!m_setting)
        return;
    m_setting->bMirrorV = !m_setting->bMirrorV;
    emit emitUpdateWatermarkImage();
}

// Carries values from the record to the controls after the record was changed elsewhere. The
// signals are blocked because the spin box holds whole numbers, and its slot would otherwise write
// one back and drop the fraction of dScale.
void QImageWatermarkWgt::OnUpdateCtrlsVal()
{
    if (!m_setting)
        return;
    BlockCtrlsSignal(true);
    m_sliderRotate->setValue(double(m_setting->setting.angle));
    m_sbRotate->setValue(m_setting->setting.angle);
    m_sliderSize->setValue(m_setting->dScale);
    m_sbSize->setValue(int(m_setting->dScale));
    m_wgtAlign->SetCurrentAlignment(NineGridsAlignment(m_setting->nAlign));
    BlockCtrlsSignal(false);
}

void QImageWatermarkWgt::on_m_btnImage_clicked()
{
    QString startDir = QStringLiteral("/");
    if (m_setting && !m_setting->strImagePath.isEmpty()) {
        // The separators are unified in the record itself so that the folder can be cut off at the
        // last slash: D:\pics\a.png gives the start folder D:/pics.
        m_setting->strImagePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
        startDir = m_setting->strImagePath.left(m_setting->strImagePath.lastIndexOf(QLatin1Char('/')));
    }
    const QString filter = tr("Image (*.jpg *.jpeg *.png *.gif *.bmp *.tiff)");
    const QString path = imagePageChooser() ? imagePageChooser()(this, startDir, filter)
                                            : QFileDialog::getOpenFileName(this, QString(), startDir, filter);
    if (path.isEmpty() || !m_setting)
        return;
    // Has to be decided before the path is overwritten below. A stored path whose file no longer
    // exists counts as no picture, while replacing an existing picture keeps the user's scale.
    const bool first = m_setting->strImagePath.isEmpty() || !QFileInfo::exists(m_setting->strImagePath);
    // If loading by file name fails, the raw bytes are decoded instead, with the format detected
    // from the content. If both fail, the method returns before touching the record or the button.
    QImage image(path);
    if (image.isNull()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            image = QImage::fromData(f.readAll());
    }
    if (image.isNull())
        return;
    m_btnImage->setText(m_btnImage->fontMetrics().elidedText(path, Qt::ElideMiddle, 136));
    m_btnImage->setToolTip(path);
    m_setting->strImagePath = path;
    m_setting->nWidth = image.width();
    m_setting->nHeight = image.height();
    m_btnDel->show();
    if (first) {
        // A negative side is the initial "not set" state of m_canvasSize. A canvas with a zero
        // side matches neither branch and leaves dScale as it was.
        if (m_canvasSize.width() < 0 || m_canvasSize.height() < 0) {
            // No canvas to fit into: the picture starts at its own size.
            m_setting->dScale = 100.0;
        } else if (!m_canvasSize.isEmpty()) {
            const QRect fitted =
                QIAnyUtil::CalcDrawRect(QRect(QPoint(0, 0), m_canvasSize), QSize(image.width(), image.height()));
            // Aims at half the fitted width and never enlarges beyond 50 percent. A 3840 pixel
            // wide picture fitted to 1920 gives 0.5 * 1920 / 3840 = 0.25, so dScale becomes 25; a
            // 100 pixel wide one fitted to 1920 gives 9.6 and is cut to 0.5.
            const double s = std::clamp(0.5 * fitted.width() / m_setting->nWidth, 0.01, 0.5);
            m_setting->dScale = 100.0 * s;
        }
        // Blocked so that the rounded spin box number does not replace the computed scale: 33.3
        // shows as 33 but stays 33.3 in the record.
        BlockCtrlsSignal(true);
        m_sliderSize->setValue(m_setting->dScale);
        m_sbSize->setValue(int(m_setting->dScale + 0.5));
        BlockCtrlsSignal(false);
        emit emitNewAddImage();
    }
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

// Only the path is cleared; scale, opacity, angle and flips remain. The next picture counts as a
// first one, so its scale is fitted to the canvas again when the canvas has a size.
void QImageWatermarkWgt::on_m_btnDel_clicked()
{
    if (m_setting)
        m_setting->strImagePath.clear();
    showNoImage();
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

// Each row is placed from the bottom of the row above, so the statements must run from top to
// bottom. Labels and sliders follow their spin box, which therefore has to be moved first.
void QImageWatermarkWgt::resetControlLocation()
{
    const int W = width();
    auto rightBox = [W](QWidget* box, int y) { box->move(W - 20 - box->width(), y); };
    m_btnImage->move(20, 10);
    // The delete button lies inside the image button, 9 pixels from its right edge and centred
    // vertically.
    m_btnDel->move(m_btnImage->x() + m_btnImage->width() - 9 - m_btnDel->width(),
                   m_btnImage->y() + (m_btnImage->height() - m_btnDel->height()) / 2);
    rightBox(m_sbSize, bottomOf(m_btnImage) + 34);
    rightBox(m_sbOpacity, bottomOf(m_sbSize) + 8);
    rightBox(m_sbRotate, bottomOf(m_sbOpacity) + 8);
    centreOnRow(m_labSize, m_sbSize, 20);
    centreOnRow(m_labOpacity, m_sbOpacity, 20);
    centreOnRow(m_labRotate, m_sbRotate, 20);
    placeSliderBeside(m_sliderSize, m_sbSize, 114);
    placeSliderBeside(m_sliderOpacity, m_sbOpacity, 114);
    placeSliderBeside(m_sliderRotate, m_sbRotate, 114);
    m_btnMirrorH->move(m_sliderRotate->x(), bottomOf(m_sbRotate) + 8);
    m_btnMirrorV->move(m_btnMirrorH->x() + m_btnMirrorH->width() - 1 + 16, m_btnMirrorH->y());
    centreOnRow(m_labMirror, m_btnMirrorH, 20);
    m_labPosition->move(20, bottomOf(m_btnMirrorH) + 12);
    m_wgtAlign->move(m_labPosition->x() + m_labPosition->width() - 1 + 12, m_labPosition->y());
    m_chkTiled->move(20, bottomOf(m_wgtAlign) + 12);
    layoutTileRows();
}

#include "moc_QImageWatermarkWgt.cpp"
