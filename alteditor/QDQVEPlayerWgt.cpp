/*
 * Opens a media setting's source on a worker thread and keeps a crop frame over the source picture
 * and an overlay editor over the preview. setOpenMediaSetting gives the setting to the thread
 * before starting the open, because the thread's hooks read it to choose between disc and ordinary
 * opening. OpenFinishSet then signals the end and seeks if a section was set. Later layout changes
 * let the base class place its widgets first and then fit the overlays to them. The setting is
 * shared by pointer, so it must outlive its use here.
 */
#include "QDQVEPlayerWgt.h"

#include "QBaseVEMediaSetting.h"
#include "QGestureEditWindow.h"
#include "QZVBaseCropBorderFrame.h"

// ---------------------------------------------------------------------------
// QDQVEPlayerOpenThread

QDQVEPlayerOpenThread::QDQVEPlayerOpenThread(QObject* parent) : QPlayerOpenThread(parent) {}

void QDQVEPlayerOpenThread::setMediaInfoSetting(QBaseVEMediaSetting* setting)
{
    if (isRunning())
        wait();
    m_setting = setting;
}

// A disc source is opened here with a and b, and key plays no part. Any other source, or a missing
// or unreadable setting, falls through to the base class. A failed disc open releases the player
// before returning null, so the caller has nothing to clean up.
KXCodecPlayerHandle QDQVEPlayerOpenThread::creatOpenPlayer(QString path, uint key, uint a, uint b)
{
    QDQSrcVideoInfo source;
    if (m_setting && m_setting->getSourceVideoFormat(source) && source.bDisc) {
        const QByteArray utf8 = path.toUtf8();
        KXCodecPlayerHandle player = KXCodec_PlayerCreate(-1);
        if (!player)
            return nullptr;
        if (KXCodec_PlayerOpenDVDEx(player, utf8.constData(), a, b, 0, 0) == 0) {
            KXCodec_PlayerRelease(player);
            return nullptr;
        }
        return player;
    }
    return QPlayerOpenThread::creatOpenPlayer(path, key, a, b);
}

KXCodecPlayerHandle QDQVEPlayerOpenThread::creatInitPlayer()
{
    KXCodecPlayerHandle player = QPlayerOpenThread::creatInitPlayer();
    if (player)
        KXCodec_PlayerSetStreamSelect(player, 2, -1, 0, 0);
    return player;
}

void QDQVEPlayerOpenThread::initPlayerParam()
{
    if (KXCodecPlayerHandle player = getPlayer())
        if (m_setting)
            m_setting->openMediaInit(player);
}

QSize QDQVEPlayerOpenThread::getVideoSize()
{
    KXCodecPlayerHandle player = getPlayer();
    if (!player || KXCodec_PlayerHasVideo(player) == 0)
        return QSize(0, 0);
    return QSize(KXCodec_PlayerGetVideoWidth(player), KXCodec_PlayerGetVideoHeight(player));
}

// The QSize carries the two terms of a ratio, not pixels. As in getVideoSize, (0, 0) means there
// is no player or no video.
QSize QDQVEPlayerOpenThread::getAspectRatio()
{
    KXCodecPlayerHandle player = getPlayer();
    if (!player || KXCodec_PlayerHasVideo(player) == 0)
        return QSize(0, 0);
    return QSize(KXCodec_PlayerGetVideoAspectRatioX(player), KXCodec_PlayerGetVideoAspectRatioY(player));
}

// ---------------------------------------------------------------------------
// QDQVEPlayerWgt

QDQVEPlayerWgt::QDQVEPlayerWgt(QWidget* parent) : QBasePlayWidget(parent, true)
{
    // The source picture is created before the overlays, as Qt stacks a newer child above its
    // older siblings.
    createVideoOriginalWgt();
    setAsyncOpen(true);
    auto* thread = new QDQVEPlayerOpenThread(this);
    thread->setPlayWgt(this);
    setPlayerOpenThread(thread, true);
    m_cropFrame = new QZVBaseCropBorderFrame(this);
    m_cropFrame->show();
    m_gestureWindow = new QGestureEditWindow(this);
    m_gestureWindow->show();
    setResizeShowFrame(true);
}

QDQVEPlayerWgt::~QDQVEPlayerWgt()
{
    delete m_gestureWindow;
    m_gestureWindow = nullptr;
}

void QDQVEPlayerWgt::setOpenMediaSetting(QBaseVEMediaSetting* setting)
{
    if (!setting)
        return;
    if (auto* thread = qobject_cast<QDQVEPlayerOpenThread*>(getPlayerOpenThread()))
        thread->setMediaInfoSetting(setting);
    QBaseVEMediaInfo record;
    if (!setting->getVideoMediaInfo(record, false))
        return;
    m_hasSection = false;
    // The width is capped and the height follows in proportion: 1920x1080 opens as 1024x576.
    // Height alone is not limited, so 720x1280 passes unchanged.
    QSize open = setting->getPlayerOpenSize();
    if (open.width() > 1024)
        open = QSize(1024, int(open.height() * 1024.0 / open.width()));
    // A section of the previous source must not cut the new one.
    setPlaySection(0, 0);
    setPlayFile(record.strFilePath, uint(open.width()), uint(open.height()), nullptr);
    QDQSrcVideoInfo source;
    if (setting->getSourceVideoFormat(source) && source.bPlaySection) {
        setPlaySection(source.nStartTime, source.nDuration);
        m_hasSection = true;
    }
}

// The signal goes out whatever the base class returned, and before the seek, so directly connected
// slots run ahead of it.
bool QDQVEPlayerWgt::OpenFinishSet()
{
    const bool opened = QBasePlayWidget::OpenFinishSet();
    emit emitOpenFinishSet();
    if (m_hasSection)
        seekPlayerTime(0);
    return opened;
}

void QDQVEPlayerWgt::setOriginalResolutionRatio(QSize ratio)
{
    if (ratio == m_displayRatio)
        return;
    m_displayRatio = ratio;
    ResizeVideoWindow();
}

// The base class sizes the picture first, then a ratio with two positive terms overrides that
// size. The crop frame reads the view rectangle last because setVideoSize may have changed it.
void QDQVEPlayerWgt::ResizeVideoWindow()
{
    QBasePlayWidget::ResizeVideoWindow();
    QBaseVideoWindow* original = getVideoOriginalWgt();
    if (m_displayRatio.width() > 0 && m_displayRatio.height() > 0 && original)
        original->setVideoSize(m_displayRatio.width(), m_displayRatio.height());
    if (m_cropFrame && original)
        m_cropFrame->setVideoFrame(original->getVideoViewRect());
}

void QDQVEPlayerWgt::resetControlLocation()
{
    QBasePlayWidget::resetControlLocation();
    QBaseVideoWindow* original = getVideoOriginalWgt();
    if (m_cropFrame && original)
        m_cropFrame->resize(original->size());
    resetBorderFrameLocation();
    updateGestureOperatingPos();
}

void QDQVEPlayerWgt::resetBorderFrameLocation()
{
    if (!m_cropFrame)
        return;
    QBaseVideoWindow* original = getVideoOriginalWgt();
    if (!original) {
        m_cropFrame->hide();
        return;
    }
    // The frame is a direct child of this widget while the picture may be nested deeper, so its
    // origin is mapped into this widget's coordinates. A picture at (5, 5) in a container at (10,
    // 20) puts the frame at (15, 25).
    m_cropFrame->move(original->mapTo(this, QPoint(0, 0)));
}

void QDQVEPlayerWgt::updateGestureOperatingPos()
{
    if (!m_gestureWindow)
        return;
    QBaseVideoWindow* preview = VideoPreviewWgt();
    if (!preview) {
        m_gestureWindow->hide();
        return;
    }
    m_gestureWindow->setGeometry(preview->geometry());
}

void QDQVEPlayerWgt::setCropBorderFrameHide(bool hide)
{
    if (!m_cropFrame)
        return;
    m_cropFrame->setVisible(!hide);
    // Layout may have changed while the frame was hidden, so it is placed again; without a source
    // picture this call hides it once more.
    if (!hide)
        resetBorderFrameLocation();
}

void QDQVEPlayerWgt::setWKGestureEditWindowHide(bool hide)
{
    if (!m_gestureWindow)
        return;
    m_gestureWindow->setVisible(!hide);
    if (!hide)
        updateGestureOperatingPos();
}

// Takes ownership of the frame and deletes the previous one; null just removes it. Passing the
// current frame must return early, or it would be deleted and then used. Qt hides a widget when
// setParent is called, so a new frame needs setCropBorderFrameHide(false) to appear.
void QDQVEPlayerWgt::setCropBorderFrame(QZVBaseCropBorderFrame* frame)
{
    if (frame == m_cropFrame)
        return;
    delete m_cropFrame;
    m_cropFrame = frame;
    if (frame)
        frame->setParent(this);
}

#include "moc_QDQVEPlayerWgt.cpp"
