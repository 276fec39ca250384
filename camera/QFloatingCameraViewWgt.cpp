/*
 * Hosts a camera view in a frameless window of its own and adds a small strip of buttons. Each
 * incoming frame goes to the view for display and, if a snapshot was requested, is also
 * transformed here and saved to a file. The camera settings are pushed into the view at
 * construction, on each show and whenever OnUpdateCameraView is called. Moving and stretching come
 * from the base class. The button strip changes no settings itself and passes its clicks on as
 * signals.
 */
#include "QFloatingCameraViewWgt.h"

#include "KXLogFile.h"
#include "QCameraViewWgt.h"
#include "QIAnyUtil.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "ZvCameraSettings.h"
#include "ZvSafeWrite.h"

#include <QEvent>
#include <QMatrix>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QFloatingCameraViewWgt::QFloatingCameraViewWgt(QWidget* parent) : QMoveStretchWidget(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // It comes with a recording or a mode the user chose: the keys stay in the
    // window the user types in until the view is clicked.
    setAttribute(Qt::WA_ShowWithoutActivating);
    installEventFilter(this);
    m_pView = new QCameraViewWgt(this);
    // The view covers the whole window, so without this it would take the mouse events that the
    // base class needs for moving and stretching.
    m_pView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // This is the inherited setter, not QCameraViewWgt::SetBackgroundColor, so the colour behind
    // the placeholder is not changed by it.
    m_pView->setBackgrounColor(QColor(0, 0, 0, 0));
    connect(m_pView, &QCameraViewWgt::sigFirstFrameDrawFinished, this, &QFloatingCameraViewWgt::OnUpdateWidget);
    // Queued, so the refresh requested in showEvent runs after the show event has been handled.
    connect(this, &QFloatingCameraViewWgt::emitMacUpdateSelf, this, &QFloatingCameraViewWgt::OnUpdateWidget,
            Qt::QueuedConnection);
    OnUpdateCameraView();
}

QFloatingCameraViewWgt::~QFloatingCameraViewWgt() = default;

// Drops the picture, after which the view paints its placeholder.
void QFloatingCameraViewWgt::Invalidate() { m_pView->SetImage(nullptr); }

void QFloatingCameraViewWgt::resetControlLocation()
{
    QMoveStretchWidget::resetControlLocation();
    // The pointer is null until the constructor has created the view.
    if (m_pView)
        m_pView->setGeometry(0, 0, width(), height());
}

// Copies flip, angle and shape from the settings into the view; without settings the view keeps
// what it has.
void QFloatingCameraViewWgt::OnUpdateCameraView()
{
    const CameraSetting* c = zvCameraSetting();
    if (!c || !m_pView)
        return;
    m_pView->SetMirror(c->bFlipH, c->bFlipV);
    m_pView->SetAngle(c->nAngle);
    m_pView->SetShape(CameraSetting::FrameShape(c->eShape));
}

void QFloatingCameraViewWgt::OnUpdateFrame(QImage* frame)
{
    // The view gets the frame as it came, and the snapshot uses that same frame, not the view's
    // result, which is fitted to the window.
    m_pView->SetImage(frame);
    if (m_bSnapshot)
        takeSnapshot(frame);
}

void QFloatingCameraViewWgt::OnUpdateFrame(QImage frame) { OnUpdateFrame(&frame); }

void QFloatingCameraViewWgt::takeSnapshot(const QImage* frame)
{
    // Cleared before anything can fail, so one request is used up by the next frame, even a null
    // one, and gives at most one file.
    m_bSnapshot = false;
    if (!frame || frame->isNull())
        return;
    const QProjectSetting* s = zvCameraProjectSetting();
    if (!s)
        return;
    const QString format = s->q_general.strSnapshotFormat;
    const QString path = QIAnyUtil::GetSnapshotPath(s->q_outputpath.strSnapshotOPath, "ScreenCapture", format);
    // Mirroring comes before rotation; in the other order a quarter turn with one flip would give
    // a different picture.
    QImage picture = frame->mirrored(s->q_camera.bFlipH, s->q_camera.bFlipV);
    if (s->q_camera.nAngle != 0) {
        QMatrix m;
        m.rotate(s->q_camera.nAngle);
        picture = picture.transformed(m, Qt::FastTransformation);
    }
    if (s->q_camera.eShape == CameraSetting::Shape_Circle) {
        QPixmap pix(picture.size());
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        // Uses the size after rotation. A 1280x720 frame turned by 90 degrees is 720x1280, so the
        // circle is 720 wide and starts at x = 0, y = 280.
        const int side = qMin(picture.width(), picture.height());
        QPainterPath circle;
        circle.addEllipse(QRect((picture.width() - side) / 2, (picture.height() - side) / 2, side, side));
        p.setClipPath(circle);
        p.drawImage(0, 0, picture);
        // The painter must be finished before the pixmap is converted.
        p.end();
        picture = pix.toImage();
    }
    // Written whole or not at all.
    bool ok = false;
    if (!path.isEmpty()) {
        ZvSafeFile file(path);
        // The chain stops at the first failure, so commit is reached only after the picture was
        // fully encoded. The format is named because the picture goes to an open device and not to
        // a file name.
        ok = file.open(QIODevice::WriteOnly) && picture.save(&file, format.toUtf8().constData()) && file.commit();
    }
    if (ok) {
        emit emitSnapshot(path);
        return;
    }
    KXLog("%s", "Error: CameraPreview snapshot save failed.");
    // The path is passed as an argument, so a percent sign in it is not read as a format.
    KXLog("%s", path.toUtf8().constData());
    KXLog("%s", format.toUtf8().constData());
}

void QFloatingCameraViewWgt::OnUpdateWidget()
{
    // The refresh is a one-pixel resize and back. The window is not unmapped
    // for it: a window manager that sees the map again before it has handled
    // the unmap may drop the map (openbox does), and the window would stay
    // unmapped while it counts as shown.
    const QRect g = geometry();
    setGeometry(QRect(g.topLeft(), QSize(g.width() + 1, g.height() + 1)));
    setGeometry(g);
    update();
}

void QFloatingCameraViewWgt::OnTest()
{
    const QColor c = getBackgrounColor();
    setBackgrounColor(c == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black));
    update();
}

void QFloatingCameraViewWgt::paintEvent(QPaintEvent* e) { QMoveStretchWidget::paintEvent(e); }

void QFloatingCameraViewWgt::showEvent(QShowEvent* e)
{
    QMoveStretchWidget::showEvent(e);
    // The settings may have changed while the window was hidden.
    OnUpdateCameraView();
    emit emitMacUpdateSelf();
}

bool QFloatingCameraViewWgt::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == this && e->type() == QEvent::WindowActivate)
        emit emitCameraLargeViewActivated();
    // The event is only observed here; the base class decides whether it is filtered.
    return QMoveStretchWidget::eventFilter(watched, e);
}

// ---- button strip ----

QFloatingCameraBtnWgt::QFloatingCameraBtnWgt(QWidget* parent) : QZVWidget(parent) { InitCtrl(); }

QFloatingCameraBtnWgt::~QFloatingCameraBtnWgt() = default;

void QFloatingCameraBtnWgt::InitCtrl()
{
    const QString res = QZVProjectPath::getResourcePath();
    // Creates a button as a child of the strip, so Qt deletes it with the strip.
    auto make = [this, &res](QZVBaseButton*& b, const char* name, const QString& image) {
        b = new QZVBaseButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setButtonImage(res + image, true);
    };
    make(m_btnFlipH, "m_btnFlipH", "/image/record_tool_dlg/btn_mirror_h.png");
    make(m_btnFlipV, "m_btnFlipV", "/image/record_tool_dlg/btn_mirror_v.png");
    make(m_btnRotate, "m_btnRotate", "/image/record_tool_dlg/btn_rotate.png");
    make(m_btnHide, "m_btnHide", "/image/CameraPreviewWgt/btn_hideCamera.png");
    // The vertical flip button exists and is connected but stays hidden here, and
    // resetControlLocation reserves no room for it.
    m_btnFlipV->hide();
    connect(m_btnFlipH, &QZVBaseButton::clicked, this, &QFloatingCameraBtnWgt::emitFlipH);
    connect(m_btnFlipV, &QZVBaseButton::clicked, this, &QFloatingCameraBtnWgt::emitFilpV);
    connect(m_btnRotate, &QZVBaseButton::clicked, this, &QFloatingCameraBtnWgt::emitRotate);
    connect(m_btnHide, &QZVBaseButton::clicked, this, &QFloatingCameraBtnWgt::emitHide);
    // Comes last, because the tool tips need the buttons to exist.
    retranslateUi();
}

void QFloatingCameraBtnWgt::retranslateUi()
{
    m_btnFlipH->setToolTip(tr("Flip Horizontal"));
    m_btnFlipV->setToolTip(tr("Flip Vertical"));
    m_btnRotate->setToolTip(tr("Rotate"));
    m_btnHide->setToolTip(tr("Hide"));
}

void QFloatingCameraBtnWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    const int W = width(), H = height();
    const int wF = m_btnFlipH->width(), wR = m_btnRotate->width(), wH = m_btnHide->width();
    // Spreads three buttons with four equal gaps. With W = 200 and buttons 24 wide, the gap is
    // (200 - 72) / 4 = 32 and the buttons start at 32, 88 and 144. A remainder of the division is
    // left at the right.
    const int g = (W - wF - wR - wH) / 4;
    m_btnFlipH->move(g, (H - m_btnFlipH->height()) / 2);
    m_btnRotate->move(wF + 2 * g, (H - m_btnRotate->height()) / 2);
    m_btnHide->move(wF + wR + 3 * g, (H - m_btnHide->height()) / 2);
}

#include "moc_QFloatingCameraViewWgt.cpp"
