/*
 * Builds the watermark dialog and carries edits between its two parameter pages, the preview and
 * the gesture subject. The pages hand out pointers to their records, so the preview and the
 * subject work on the very data the controls edit. A change on a page travels by signal to the
 * subject and to the preview, which schedules a redraw; an operation on the preview comes back
 * through the subject and makes the page refresh its controls. Where a bool argument picks a
 * watermark, true means text and false means image.
 */
#include "QWatermarkDlgEx.h"

#include "QZVProjectSetting.h"

#include "QGestureEditWindow.h"
#include "QGestureSubject.h"
#include "QIAnyUtil.h"
#include "QImageWatermarkWgt.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QTextWatermarkWgt.h"
#include "QWatermarkViewWgt.h"
#include "QZVBaseButton.h"
#include "ZvBoxTextFit.h"
#include "ZvWindowHints.h"
#include "QZVGOGestureManager.h"
#include "QZVRadioButton.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

// Function-local static, so it is constructed on first use and a sender may be installed at any
// point of start-up. Returned by reference because setUsageSender() assigns through it.
std::function<void(int)>& watermarkUsageSender()
{
    static std::function<void(int)> sender;
    return sender;
}

// Without an installed sender the event is dropped; calling an empty std::function would throw.
void watermarkUsage(int event)
{
    if (watermarkUsageSender())
        watermarkUsageSender()(event);
}

QString watermarkRes(const char* path)
{
    return QZVProjectPath::getResourcePath(QString::fromLatin1(path));
}

// Has to equal the preview's windowed canvas size and the view geometry in resetControlLocation(),
// or gesture rectangles would no longer line up with the drawn watermark.
const QSize kWatermarkSpace(530, 309);

} // namespace

void QWatermarkDlgEx::setUsageSender(std::function<void(int)> sender)
{
    watermarkUsageSender() = std::move(sender);
}

QWatermarkDlgEx::QWatermarkDlgEx(QWidget* parent) : QZVDialog(parent)
{
    setupUi();
    QInitCtrlStyle::InitBg5(this);
    setDlgTitle(QObject::tr("Watermark"));
    setFixedSize(850, 620);
    // The order matters: InitCtrl() needs the widgets from setupUi(), and resetControlLocation()
    // chains positions from the sizes that retranslateUi() gives the label and the radio buttons.
    InitCtrl();
    retranslateUi();
    resetControlLocation();
    m_wgtView->setFocus(Qt::OtherFocusReason);
}

QWatermarkDlgEx::~QWatermarkDlgEx()
{
    // The edit window goes first because it was given the subject. It is also a child of the
    // preview, but deleting it here takes it off the parent's list, so Qt does not delete it
    // again. The subject has no parent and is freed only here.
    delete m_editWindow;
    m_editWindow = nullptr;
    delete m_subject;
    m_subject = nullptr;
}

void QWatermarkDlgEx::setupUi()
{
    auto named = [this](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    m_btnClose = named(new QZVBaseButton(this), "m_btnClose");
    m_btnMin = named(new QZVBaseButton(this), "m_btnMin");
    m_btnMax = named(new QZVBaseButton(this), "m_btnMax");
    m_btnRestore = named(new QZVBaseButton(this), "m_btnRestore");
    m_btnText = named(new QZVBaseButton(this), "m_btnText");
    m_btnImage = named(new QZVBaseButton(this), "m_btnImage");
    m_wgtTextWMParams = named(new QTextWatermarkWgt(this), "m_wgtTextWMParams");
    m_wgtImgWMParams = named(new QImageWatermarkWgt(this), "m_wgtImgWMParams");
    m_labPreview = named(new QLabel(this), "m_labPreview");
    m_rbTransparent = named(new QZVRadioButton(this), "m_rbTransparent");
    m_rbLight = named(new QZVRadioButton(this), "m_rbLight");
    m_rbDark = named(new QZVRadioButton(this), "m_rbDark");
    m_wgtView = named(new QWatermarkViewWgt(this), "m_wgtView");
    m_btnFullScreen = named(new QZVBaseButton(this), "m_btnFullScreen");
    m_btnRemove = named(new QZVBaseButton(this), "m_btnRemove");
    m_btnOK = named(new QZVBaseButton(this), "m_btnOK");
    m_btnCancel = named(new QZVBaseButton(this), "m_btnCancel");
    // Binds the on_m_rb..._clicked slots by object name. It must come after the children exist and
    // are named; renaming a radio button without its slot still compiles but leaves the slot
    // unconnected.
    QMetaObject::connectSlotsByName(this);
}

void QWatermarkDlgEx::InitCtrl()
{
    m_btnClose->setButtonImage(watermarkRes("/image/btn_close.png"), true);
    m_btnMin->setButtonImage(watermarkRes("/image/btn_min.png"), true);
    m_btnMax->setButtonImage(watermarkRes("/image/btn_max.png"), true);
    m_btnRestore->setButtonImage(watermarkRes("/image/btn_max.png"), true);
    m_btnMin->setEnabled(false);
    m_btnMax->setEnabled(false);
    m_btnRestore->setEnabled(false);
    m_btnRestore->hide();

    QInitCtrlStyle::InitResetAllBtn(m_btnRemove, 92, 25);
    QInitCtrlStyle::InitOKBtn(m_btnOK);
    QInitCtrlStyle::InitZVButton(m_btnCancel);

    const std::pair<QZVBaseButton*, const char*> tabs[] = {
        { m_btnText, "/image/SettingDlg/btn_tab_left.png" },
        { m_btnImage, "/image/SettingDlg/btn_tab_right.png" },
    };
    for (const auto& t : tabs) {
        QInitCtrlStyle::InitFont(t.first, 12);
        t.first->setTextColor(QColor(255, 255, 255), QColor(255, 255, 255), QColor(24, 24, 24),
                              QColor(119, 115, 115));
        t.first->setButtonImage(watermarkRes(t.second), true);
        t.first->resize(112, 22);
        t.first->setCheckable(true);
    }
    // The same state showTab(true) produces: the text tab is checked and disabled, the image tab
    // can be clicked, and the image page is hidden.
    m_btnText->setChecked(true);
    m_btnText->setEnabled(false);
    m_btnImage->setChecked(false);
    m_btnImage->setEnabled(true);
    m_wgtImgWMParams->hide();

    QInitCtrlStyle::InitFont(m_btnFullScreen, 12);
    m_btnFullScreen->setButtonImage(watermarkRes("/image/WatermarkDlg/btn_fullscreen.png"), true);

    // The size is (-1, -1) when the preview could not load its checker picture and so has no
    // canvas.
    m_wgtImgWMParams->SetCanvasSize(m_wgtView->GetCanvasSize());

    for (QZVRadioButton* r : { m_rbTransparent, m_rbLight, m_rbDark })
        QInitCtrlStyle::InitRadio(r);
    const QProjectSetting* settings = QProjectSetting::installed();
    const int background = settings ? settings->n_watermark_background : 0;
    // 1 is light and 2 is dark; any other stored number, or no installed settings, falls back to
    // transparent.
    QZVRadioButton* chosen = background == 1 ? m_rbLight : background == 2 ? m_rbDark : m_rbTransparent;
    chosen->setChecked(true);
    // setChecked() does not emit clicked(), so the radio slots do not run here and the preview
    // mode and text colours are set by hand.
    m_wgtView->SetBackgourndMode(
        QWatermarkViewWgt::BackgroundMode(background == 1 || background == 2 ? background : 0));
    ChangeRadioBtnTextColor(chosen);

    m_wgtView->SetWatermarkImageSetting(m_wgtImgWMParams->GetWatermarkImageSetting());
    m_wgtView->SetWatermarkTextSetting(m_wgtTextWMParams->GetWatermarkTextSetting());
    m_wgtView->OnNeedUpdate();

    // Fits the record area into the preview space the same way the preview fits its canvas, so
    // both use one coordinate size. With no valid fit the full 530 x 309 is used.
    const QSize record = settings ? settings->GetRecordRect().size() : QSize();
    const QRect fitted = QIAnyUtil::CalcDrawRect(QRect(QPoint(0, 0), kWatermarkSpace), record);
    const QSize space = fitted.isValid() ? fitted.size() : kWatermarkSpace;

    m_subject = new QGestureSubject(nullptr);
    m_subject->SetVideoSize(space);
    m_subject->SetWatermarkTextSetting(m_wgtTextWMParams->GetWatermarkTextSetting());
    m_subject->SetWatermarkImageSetting(m_wgtImgWMParams->GetWatermarkImageSetting());

    m_editWindow = new QGestureEditWindow(m_wgtView);
    m_editWindow->installEventFilter(this);
    if (QZVGOGestureManager* manager = m_editWindow->getGestureManager()) {
        manager->setMagnetEable(false);
        manager->setRotatePtType(QZVGOGestureData::RotatePtTop);
        manager->setPointColor(QColor(255, 70, 112), Qt::black);
    }
    // The subject already holds its size and both records when the window receives it.
    m_editWindow->setGestureSubject(m_subject);
    m_wgtView->SetGestureWidget(m_editWindow);
    m_editWindow->show();

    connect(m_btnOK, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnOK);
    connect(m_btnText, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnTabs);
    connect(m_btnImage, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnTabs);
    connect(m_btnRemove, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnRemoveAll);
    connect(m_btnFullScreen, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnFullScreen);
    connect(m_wgtView, &QWatermarkViewWgt::emitShowFullScreen, this, &QWatermarkDlgEx::OnBtnFullScreen);
    // Page to subject: both pages share one slot per kind of change, and the slot tells them apart
    // by sender().
    connect(m_wgtTextWMParams, &QTextWatermarkWgt::emitUpdateTextGeometry, this,
            &QWatermarkDlgEx::OnUpdateGestureGeometry);
    connect(m_wgtImgWMParams, &QImageWatermarkWgt::emitUpdateImageGeometry, this,
            &QWatermarkDlgEx::OnUpdateGestureGeometry);
    connect(m_wgtTextWMParams, &QTextWatermarkWgt::emitUpdateTextRotate, this,
            &QWatermarkDlgEx::OnUpdateGestureRotate);
    connect(m_wgtImgWMParams, &QImageWatermarkWgt::emitUpdateImageRotate, this,
            &QWatermarkDlgEx::OnUpdateGestureRotate);
    connect(m_wgtTextWMParams, &QTextWatermarkWgt::emitShowTextGestureRect, this,
            &QWatermarkDlgEx::OnShowTextGestureRect);
    connect(m_wgtImgWMParams, &QImageWatermarkWgt::emitNewAddImage, this, &QWatermarkDlgEx::OnNewAddImageWatermark);
    // Subject to page. These are connected after the subject was filled, so signals it might emit
    // during that setup reach no slot here.
    connect(m_subject, &QGestureSubject::emitSelectItem, this, &QWatermarkDlgEx::OnSelectWatermarkGestureRect);
    connect(m_subject, &QGestureSubject::emitOperateItem, this, &QWatermarkDlgEx::OnWatermarkGestureOperated);
    connect(m_subject, &QGestureSubject::emitOperateEnd, this, &QWatermarkDlgEx::OnWatermarkGestureOperatedEnd);
    // Closing and cancelling both reject, which skips OnBtnOK() and with it both Save() calls.
    connect(m_btnClose, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_wgtTextWMParams, &QTextWatermarkWgt::emitUpdateWatermarkText, m_wgtView,
            &QWatermarkViewWgt::OnNeedUpdate);
    connect(m_wgtImgWMParams, &QImageWatermarkWgt::emitUpdateWatermarkImage, m_wgtView,
            &QWatermarkViewWgt::OnNeedUpdate);
}

void QWatermarkDlgEx::retranslateUi()
{
    m_btnClose->setToolTip(QObject::tr("Close"));
    m_btnText->setText(QObject::tr("Text"));
    m_btnImage->setText(QObject::tr("Image"));
    m_labPreview->setText(QObject::tr("Preview:"));
    m_labPreview->adjustSize();
    m_rbTransparent->setText(QObject::tr("Transparent Mode"));
    m_rbLight->setText(QObject::tr("Light Mode"));
    m_rbDark->setText(QObject::tr("Dark Mode"));
    // The final widths are needed before layout, because each radio button is placed from the
    // right edge of the one before it.
    for (QZVRadioButton* r : { m_rbTransparent, m_rbLight, m_rbDark }) {
        r->adjustSize();
        zvFitBoxText(r);
    }
    m_btnFullScreen->setToolTip(QObject::tr("Full screen"));
    m_btnRemove->setText(QObject::tr("Remove all"));
    m_btnOK->setText(QObject::tr("OK"));
    m_btnCancel->setText(QObject::tr("Cancel"));
}

// The background and both pages are stored first and saveNow() comes after them, so the write
// includes everything just confirmed. Without installed settings the background choice is skipped,
// but the pages are still saved.
void QWatermarkDlgEx::OnBtnOK()
{
    const int background = m_rbLight->isChecked() ? 1 : m_rbDark->isChecked() ? 2 : 0;
    if (QProjectSetting* settings = QProjectSetting::installed())
        settings->n_watermark_background = background;
    m_wgtTextWMParams->Save();
    m_wgtImgWMParams->Save();
    QZVProjectSetting::saveNow(); // confirmed: on disk now, not only at quit
    accept();
}

// The active tab is disabled as well as checked, since a second click on a checkable button would
// uncheck it.
void QWatermarkDlgEx::showTab(bool text)
{
    m_btnText->setChecked(text);
    m_btnText->setEnabled(!text);
    m_btnImage->setChecked(!text);
    m_btnImage->setEnabled(text);
    m_wgtTextWMParams->setVisible(text);
    m_wgtImgWMParams->setVisible(!text);
}

// Reached only through the tabs' clicked signals, as it depends on sender(). Besides switching
// pages it counts the click and moves the gesture selection to the same watermark.
void QWatermarkDlgEx::OnBtnTabs()
{
    QObject* from = sender();
    if (from == m_btnText) {
        watermarkUsage(11);
        showTab(true);
        if (m_subject)
            m_subject->OnBlockSelectChange(true);
    } else if (from == m_btnImage) {
        watermarkUsage(12);
        showTab(false);
        if (m_subject)
            m_subject->OnBlockSelectChange(false);
    }
}

// The selection began in the subject, so only the page switches: no usage event is sent and
// nothing is passed back to the subject.
void QWatermarkDlgEx::OnSelectWatermarkGestureRect(bool bText)
{
    showTab(bText);
}

// Changes only the pages' own copies, so Cancel still brings back the stored watermarks.
void QWatermarkDlgEx::OnBtnRemoveAll()
{
    m_wgtImgWMParams->Reset();
    m_wgtTextWMParams->Reset();
}

// Does nothing when called directly instead of by a page's signal, because sender() then matches
// neither page.
void QWatermarkDlgEx::OnUpdateGestureGeometry()
{
    if (!m_subject)
        return;
    QObject* from = sender();
    if (from == m_wgtTextWMParams)
        m_subject->OnUpdateItemGeometry(true);
    else if (from == m_wgtImgWMParams)
        m_subject->OnUpdateItemGeometry(false);
}

void QWatermarkDlgEx::OnUpdateGestureRotate()
{
    if (!m_subject)
        return;
    QObject* from = sender();
    if (from == m_wgtTextWMParams)
        m_subject->OnUpdateItemRotate(true);
    else if (from == m_wgtImgWMParams)
        m_subject->OnUpdateItemRotate(false);
}

void QWatermarkDlgEx::OnShowTextGestureRect()
{
    if (m_subject)
        m_subject->OnBlockSelectChange(true);
}

void QWatermarkDlgEx::OnNewAddImageWatermark()
{
    if (m_subject)
        m_subject->OnBlockSelectChange(false);
}

// The subject has already changed the shared record, so the page only refreshes its controls from
// it. The redraw is scheduled, not immediate, which keeps a long drag from drawing at every step.
void QWatermarkDlgEx::OnWatermarkGestureOperated(bool bText)
{
    if (bText)
        m_wgtTextWMParams->OnUpdateCtrlsVal();
    else
        m_wgtImgWMParams->OnUpdateCtrlsVal();
    m_wgtView->OnNeedUpdate();
}

// The font size is refreshed once the operation ends, not at each step; images have no such value.
void QWatermarkDlgEx::OnWatermarkGestureOperatedEnd(bool bText)
{
    if (bText)
        m_wgtTextWMParams->OnUpdateFontSizeVal();
}

void QWatermarkDlgEx::OnWatermarkTextEdited()
{
    if (m_subject)
        m_subject->OnBlockSelectChange(true);
    m_wgtView->OnNeedUpdate();
}

void QWatermarkDlgEx::OnWatermarkImageEdited()
{
    if (m_subject)
        m_subject->OnBlockSelectChange(false);
    m_wgtView->OnNeedUpdate();
}

void QWatermarkDlgEx::on_m_rbTransparent_clicked()
{
    m_wgtView->SetBackgourndMode(QWatermarkViewWgt::Transparent);
    ChangeRadioBtnTextColor(m_rbTransparent);
}

void QWatermarkDlgEx::on_m_rbLight_clicked()
{
    m_wgtView->SetBackgourndMode(QWatermarkViewWgt::Light);
    ChangeRadioBtnTextColor(m_rbLight);
}

void QWatermarkDlgEx::on_m_rbDark_clicked()
{
    m_wgtView->SetBackgourndMode(QWatermarkViewWgt::Dark);
    ChangeRadioBtnTextColor(m_rbDark);
}

// Resets all three buttons to the normal colours, then repaints the chosen one, so the previous
// choice needs no tracking.
void QWatermarkDlgEx::ChangeRadioBtnTextColor(QZVRadioButton* button)
{
    if (!button)
        return;
    QPalette palette = button->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, QColor(255, 255, 255));
    // Must follow the line for QPalette::All, which would overwrite the grey of the disabled
    // group.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(102, 102, 102));
    for (QZVRadioButton* r : { m_rbTransparent, m_rbLight, m_rbDark })
        r->setPalette(palette);
    for (QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(g, QPalette::WindowText, QColor(33, 242, 215));
    button->setPalette(palette);
}

// Toggles full screen. The state is read before the window changes, so "full" means the mode being
// left, and hiding and preview mode both take its opposite.
void QWatermarkDlgEx::OnBtnFullScreen()
{
    const bool full = isFullScreen();
    if (full)
        ZvWindowHints::showNormal(this);
    else
        ZvWindowHints::showFullScreen(this);
    SetCtrlsHidden(!full);
    m_wgtView->SetFullScreen(!full);
    // Runs after the switch because the layout asks isFullScreen() whether the preview fills the
    // window or returns to its fixed place.
    resetControlLocation();
    m_wgtView->update();
}

void QWatermarkDlgEx::SetCtrlsHidden(bool hidden)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ m_btnOK, m_btnCancel, m_btnClose, m_btnMax, m_btnMin, m_btnText,
                                                       m_btnImage, m_labPreview, m_rbTransparent, m_rbLight, m_rbDark,
                                                       m_btnRemove, m_btnFullScreen })
        w->setHidden(hidden);
    // When controls come back, only the page of the checked tab is shown; unhiding both would
    // stack them, as they share one rectangle.
    m_wgtTextWMParams->setHidden(hidden || !m_btnText->isChecked());
    m_wgtImgWMParams->setHidden(hidden || !m_btnImage->isChecked());
    m_btnRestore->hide();
}

void QWatermarkDlgEx::keyPressEvent(QKeyEvent* e)
{
    // Escape leaves full screen and stops here, since QDialog normally answers Escape by rejecting
    // the dialog.
    if (e->key() == Qt::Key_Escape && isFullScreen()) {
        OnBtnFullScreen();
        e->accept();
        return;
    }
    QZVDialog::keyPressEvent(e);
}

bool QWatermarkDlgEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editWindow && event->type() == QEvent::KeyPress && isFullScreen() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        OnBtnFullScreen();
    return QZVDialog::eventFilter(watched, event);
}

void QWatermarkDlgEx::moveEvent(QMoveEvent* e)
{
    QZVDialog::moveEvent(e);
    if (m_wgtView)
        m_wgtView->OnUpdateGestureOperatorPos();
}

void QWatermarkDlgEx::paintEvent(QPaintEvent* e)
{
    QZVDialog::paintEvent(e);
    QPainter p(this);
    // Built from two corner points, both inclusive: at 850 x 620 it runs from (8, 30) to (576,
    // 561). The pages begin at x = 577, just right of the separator.
    const QRect panel(QPoint(8, 30), QPoint(width() - 274, height() - 59));
    p.fillRect(panel, QColor(24, 24, 24));
    p.setPen(QPen(QColor(34, 34, 34), 2));
    p.drawLine(panel.right(), 30, panel.right(), height() - 59);
}

// Places everything by hand from the current size. The guard covers a call made before setupUi()
// has created the widgets.
void QWatermarkDlgEx::resetControlLocation()
{
    QZVDialog::resetControlLocation();
    if (!m_btnOK)
        return;
    const int w = width();
    const int h = height();
    m_btnClose->move(16, 13);
    m_btnMin->move(36, 13);
    m_btnMax->move(56, 13);
    m_btnText->move(w - 253, 50);
    m_btnImage->move(m_btnText->x() + m_btnText->width(), 50);
    // The -1 gives the last pixel row of the tabs: 50 + 22 - 1 = 71, so the pages start at y = 91.
    const int tabsBottom = m_btnText->y() + m_btnText->height() - 1;
    const QRect pages(QPoint(w - 273, tabsBottom + 20), QPoint(w - 9, h - 59));
    m_wgtTextWMParams->setGeometry(pages);
    m_wgtImgWMParams->setGeometry(pages);
    m_labPreview->move(28, tabsBottom + 20);
    m_rbTransparent->move(28, m_labPreview->y() + m_labPreview->height() - 1 + 15);
    m_rbLight->move(m_rbTransparent->x() + m_rbTransparent->width() - 1 + 30, m_rbTransparent->y());
    m_rbDark->move(m_rbLight->x() + m_rbLight->width() - 1 + 30, m_rbTransparent->y());
    if (isFullScreen()) {
        m_wgtView->setGeometry(0, 0, w, h);
    } else {
        m_wgtView->setGeometry(28, 153, 530, 309);
        const int canvasBottom = m_wgtView->y() + m_wgtView->height() - 1;
        // Centres the button between the canvas and the bottom strip. At height 620 the canvas
        // ends at 461 and the strip starts at 561; a button 20 high lands at 461 + (100 - 20) / 2
        // = 501.
        m_btnFullScreen->move(557 - m_btnFullScreen->width(),
                              canvasBottom + (h - 59 - canvasBottom - m_btnFullScreen->height()) / 2);
    }
    // Centred in the 50 pixels below the panel by the OK button's height; a height of 30 gives 561
    // + 10 = 571. The other two buttons share this y.
    const int buttonY = (h - 59) + (50 - m_btnOK->height()) / 2;
    m_btnRemove->move(28, buttonY);
    m_btnOK->move(w - 28 - m_btnOK->width(), buttonY);
    m_btnCancel->move(m_btnOK->x() - 16 - m_btnCancel->width(), buttonY);
}

#include "moc_QWatermarkDlgEx.cpp"
