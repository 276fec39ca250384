#include "QImageWatermarkWgt.h"

#include "QIAnyUtil.h"
#include "QInitCtrlStyle.h"
#include "QNineGridsAlignmentWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "ZvBoxTextFit.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVSpinBox.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>

namespace {

QImageWatermarkWgt::FileChooser& imagePageChooser()
{
    static QImageWatermarkWgt::FileChooser chooser;
    return chooser;
}

QString imagePageRes(const char* path)
{
    return QZVProjectPath::getResourcePath(QString::fromLatin1(path));
}

} // namespace

void QImageWatermarkWgt::setFileChooser(FileChooser chooser)
{
    imagePageChooser() = std::move(chooser);
}

QImageWatermarkWgt::QImageWatermarkWgt(QWidget* parent) : QZVWidget(parent)
{
    resize(268, 513);
    setBackgrounColor(QColor(24, 24, 24));
    InitCtrl();
}

QImageWatermarkWgt::~QImageWatermarkWgt()
{
    delete m_setting;
}

void QImageWatermarkWgt::InitCtrl()
{
    auto named = [this](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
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

    retranslateUi();
    for (QZVBaseSlider* s : { m_sliderSize, m_sliderOpacity, m_sliderRotate, m_sliderSpace, m_sliderStaggered })
        QInitCtrlStyle::InitZVSlider(s);
    const std::pair<QZVSpinBox*, QString> boxes[] = {
        { m_sbSize, "%" }, { m_sbOpacity, "%" }, { m_sbRotate, QStringLiteral("\u00B0") },
        { m_sbSpace, "px" }, { m_sbStaggered, "px" },
    };
    for (const auto& b : boxes)
        QInitCtrlStyle::InitZVSpinBox(b.first, 55, 22, b.second);
    QInitCtrlStyle::InitCheckBox(m_chkTiled);
    m_chkTiled->adjustSize();
    zvFitBoxText(m_chkTiled);

    m_sliderSize->setRange(1, 400);
    m_sbSize->setRange(1, 399);
    m_sliderOpacity->setRange(0, 255);
    m_sbOpacity->setRange(0, 100);
    m_sliderRotate->setRange(0, 360);
    m_sbRotate->setRange(0, 360);
    m_sliderSpace->setRange(0, 40);
    m_sbSpace->setRange(0, 40);
    m_sliderStaggered->setRange(0, 20);
    m_sbStaggered->setRange(0, 40);

    m_btnMirrorH->setButtonImage(imagePageRes("/image/WatermarkDlg/btn_mirror_h.png"), true);
    m_btnMirrorV->setButtonImage(imagePageRes("/image/WatermarkDlg/btn_mirror_v.png"), true);
    m_wgtAlign->resize(110, 110);
    m_wgtAlign->setBackgrounColor(QColor(24, 24, 24));
    m_wgtAlign->SetButtonGroupPos(5, 5);
    m_wgtAlign->SetButtonGap(5, 5);
    m_wgtAlign->SetButtonImage(imagePageRes("/image/WatermarkDlg/btn_image_align.png"));
    connect(m_wgtAlign, &QNineGridsAlignmentWgt::emitAlignment, this, &QImageWatermarkWgt::OnAlingmentChanged);

    m_btnImage->setButtonImage(imagePageRes("/image/WatermarkDlg/btn_add_image.png"), true);
    QInitCtrlStyle::InitFont(m_btnImage, 12);
    m_btnImage->setTextColor(QColor(255, 255, 255), QColor(255, 255, 255), QColor(255, 255, 255),
                             QColor(119, 115, 115));
    m_btnImage->setTextRect(QRect(QPoint(54, 0), QPoint(189, 41)));
    m_btnImage->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_btnDel->setButtonImage(imagePageRes("/image/WatermarkDlg/btn_delete.png"), true);
    m_btnDel->hide();

    QMetaObject::connectSlotsByName(this);

    const QProjectSetting* central = QProjectSetting::installed();
    m_setting = central ? new WatermarkImageSetting(central->imageWatermark()) : new WatermarkImageSetting();
    InitCtrlValue();
}

void QImageWatermarkWgt::retranslateUi()
{
    const std::pair<QLabel*, const char*> labels[] = {
        { m_labSize, "Size:" },         { m_labOpacity, "Opacity:" }, { m_labRotate, "Rotate:" },
        { m_labMirror, "Mirror:" },     { m_labPosition, "Position:" }, { m_labSpace, "Space:" },
        { m_labStaggered, "Staggered:" },
    };
    for (const auto& l : labels)
        QInitCtrlStyle::InitLabel(l.first, 0, 0, 12, QObject::tr(l.second), true);
    m_chkTiled->setText(QObject::tr("Tiled"));
    m_btnMirrorH->setToolTip(QObject::tr("Flip Horizontal"));
    m_btnMirrorV->setToolTip(QObject::tr("Flip Vertical"));
    m_btnDel->setToolTip(QObject::tr("Delete"));
}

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
    m_sliderSize->setValue(s.dScale);
    m_sliderOpacity->setValue(double(s.setting.alpha));
    m_sliderRotate->setValue(double(s.setting.angle));
    m_sliderSpace->setValue(double(s.nTileSpace));
    m_sliderStaggered->setValue(double(s.nTileStaggered));
    m_sbSize->setValue(int(m_setting->dScale));
    m_sbOpacity->setValue(m_setting->setting.alpha * 100 / 255);
    m_sbRotate->setValue(m_setting->setting.angle);
    m_sbSpace->setValue(m_setting->nTileSpace);
    m_sbStaggered->setValue(m_setting->nTileStaggered);
    m_wgtAlign->SetCurrentAlignment(NineGridsAlignment(m_setting->nAlign));
    m_chkTiled->setChecked(m_setting->bTiled);
    on_m_chkTiled_toggled(m_setting->bTiled);
}

void QImageWatermarkWgt::Reset()
{
    if (!m_setting)
        return;
    m_setting->Reset();
    InitCtrlValue();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::Save()
{
    if (!m_setting)
        return;
    if (QProjectSetting* central = QProjectSetting::installed())
        central->setImageWatermark(*m_setting);
}

void QImageWatermarkWgt::BlockCtrlsSignal(bool block)
{
    for (QObject* o : std::initializer_list<QObject*>{ m_wgtAlign, m_sliderRotate, m_sbRotate, m_sliderSize, m_sbSize })
        o->blockSignals(block);
}

void QImageWatermarkWgt::ChangeSliderTopImage(bool enabled)
{
    const QString image = imagePageRes(enabled ? "/image/common/slider_top.png" : "/image/common/slider_top_dis.png");
    m_sliderSpace->setTopImage(image);
    m_sliderStaggered->setTopImage(image);
}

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

void QImageWatermarkWgt::on_m_sliderOpacity_valueChanged(double x)
{
    {
        const QSignalBlocker block(m_sbOpacity);
        m_sbOpacity->setValue(int(100 * x / 255 + 0.5));
    }
    if (!m_setting)
        return;
    m_setting->setting.alpha = int(x + 0.5);
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_sbOpacity_valueChanged(int a)
{
    {
        const QSignalBlocker block(m_sliderOpacity);
        m_sliderOpacity->setValue(a * 255.0 / 100.0);
    }
    if (!m_setting)
        return;
    m_setting->setting.alpha = int(a * 255.0 / 100.0 + 0.5);
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_sliderRotate_valueChanged(double x)
{
    {
        const QSignalBlocker block(m_sbRotate);
        m_sbRotate->setValue(int(x + 0.5));
    }
    if (!m_setting)
        return;
    m_setting->setting.angle = int(x + 0.5);
    emit emitUpdateImageRotate();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_sbRotate_valueChanged(int a)
{
    {
        const QSignalBlocker block(m_sliderRotate);
        m_sliderRotate->setValue(double(a));
    }
    if (!m_setting)
        return;
    m_setting->setting.angle = a;
    emit emitUpdateImageRotate();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_sliderSpace_valueChanged(double x)
{
    {
        const QSignalBlocker block(m_sbSpace);
        m_sbSpace->setValue(int(x + 0.5));
    }
    if (!m_setting)
        return;
    m_setting->nTileSpace = int(x + 0.5);
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_sbSpace_valueChanged(int a)
{
    {
        const QSignalBlocker block(m_sliderSpace);
        m_sliderSpace->setValue(double(a));
    }
    if (!m_setting)
        return;
    m_setting->nTileSpace = a;
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_sliderStaggered_valueChanged(double x)
{
    {
        const QSignalBlocker block(m_sbStaggered);
        m_sbStaggered->setValue(int(x + 0.5));
    }
    if (!m_setting)
        return;
    m_setting->nTileStaggered = int(x + 0.5);
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_sbStaggered_valueChanged(int a)
{
    {
        const QSignalBlocker block(m_sliderStaggered);
        m_sliderStaggered->setValue(double(a));
    }
    if (!m_setting)
        return;
    m_setting->nTileStaggered = a;
    emit emitUpdateWatermarkImage();
}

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

void QImageWatermarkWgt::OnAlingmentChanged(NineGridsAlignment eAlign)
{
    if (!m_setting)
        return;
    m_setting->nAlign = eAlign;
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_chkTiled_toggled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ m_labSpace, m_labStaggered, m_sliderSpace, m_sliderStaggered,
                                                       m_sbSpace, m_sbStaggered })
        w->setEnabled(on);
    m_wgtAlign->setEnabled(!on);
    ChangeSliderTopImage(on);
    if (!m_setting)
        return;
    m_setting->bTiled = on;
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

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
        m_setting->strImagePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
        startDir = m_setting->strImagePath.left(m_setting->strImagePath.lastIndexOf(QLatin1Char('/')));
    }
    const QString filter = tr("Image (*.jpg *.jpeg *.png *.gif *.bmp *.tiff)");
    const QString path = imagePageChooser() ? imagePageChooser()(this, startDir, filter)
                                            : QFileDialog::getOpenFileName(this, QString(), startDir, filter);
    if (path.isEmpty() || !m_setting)
        return;
    const bool first = m_setting->strImagePath.isEmpty() || !QFileInfo::exists(m_setting->strImagePath);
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
        if (m_canvasSize.width() < 0 || m_canvasSize.height() < 0) {
            // No canvas to fit into: the picture starts at its own size.
            m_setting->dScale = 100.0;
        } else if (!m_canvasSize.isEmpty()) {
            const QRect fitted =
                QIAnyUtil::CalcDrawRect(QRect(QPoint(0, 0), m_canvasSize), QSize(image.width(), image.height()));
            const double s = std::clamp(0.5 * fitted.width() / m_setting->nWidth, 0.01, 0.5);
            m_setting->dScale = 100.0 * s;
        }
        BlockCtrlsSignal(true);
        m_sliderSize->setValue(m_setting->dScale);
        m_sbSize->setValue(int(m_setting->dScale + 0.5));
        BlockCtrlsSignal(false);
        emit emitNewAddImage();
    }
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_btnDel_clicked()
{
    if (m_setting)
        m_setting->strImagePath.clear();
    showNoImage();
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::resetControlLocation()
{
    const int W = width();
    auto rightBox = [W](QWidget* box, int y) { box->move(W - 20 - box->width(), y); };
    auto bottom = [](QWidget* w) { return w->y() + w->height() - 1; };
    auto centreOn = [](QWidget* w, QWidget* on, int x) { w->move(x, on->y() + (on->height() - w->height()) / 2); };
    auto slider = [](QZVBaseSlider* s, QWidget* box, int from) {
        s->setGeometry(box->x() - from, box->y() + (box->height() - 8) / 2, from - 10, 8);
    };
    m_btnImage->move(20, 10);
    m_btnDel->move(m_btnImage->x() + m_btnImage->width() - 9 - m_btnDel->width(),
                   m_btnImage->y() + (m_btnImage->height() - m_btnDel->height()) / 2);
    rightBox(m_sbSize, bottom(m_btnImage) + 34);
    rightBox(m_sbOpacity, bottom(m_sbSize) + 8);
    rightBox(m_sbRotate, bottom(m_sbOpacity) + 8);
    centreOn(m_labSize, m_sbSize, 20);
    centreOn(m_labOpacity, m_sbOpacity, 20);
    centreOn(m_labRotate, m_sbRotate, 20);
    slider(m_sliderSize, m_sbSize, 114);
    slider(m_sliderOpacity, m_sbOpacity, 114);
    slider(m_sliderRotate, m_sbRotate, 114);
    m_btnMirrorH->move(m_sliderRotate->x(), bottom(m_sbRotate) + 8);
    m_btnMirrorV->move(m_btnMirrorH->x() + m_btnMirrorH->width() - 1 + 16, m_btnMirrorH->y());
    centreOn(m_labMirror, m_btnMirrorH, 20);
    m_labPosition->move(20, bottom(m_btnMirrorH) + 12);
    m_wgtAlign->move(m_labPosition->x() + m_labPosition->width() - 1 + 12, m_labPosition->y());
    m_chkTiled->move(20, bottom(m_wgtAlign) + 12);
    rightBox(m_sbSpace, bottom(m_chkTiled) + 8);
    m_sbStaggered->move(m_sbSpace->x(), bottom(m_sbSpace) + 8);
    slider(m_sliderSpace, m_sbSpace, 100);
    slider(m_sliderStaggered, m_sbStaggered, 100);
    centreOn(m_labStaggered, m_sbStaggered, m_sliderStaggered->x() - m_labStaggered->width() - 10);
    centreOn(m_labSpace, m_sbSpace, m_labStaggered->x());
}

void QImageWatermarkWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor(40, 40, 40));
    const int y = m_chkTiled->y() + m_chkTiled->height() / 2;
    p.drawLine(m_sliderSpace->x(), y, m_sbSpace->x() + m_sbSpace->width() - 1, y);
}
