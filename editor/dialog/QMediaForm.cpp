/*
 * Shows either the player's video or a waveform of its sound, using two child widgets that both
 * exist from construction on. The player manager reports through signals whether there is video
 * and delivers the audio blocks, and it is given the video child to draw into. The video flag is
 * merely stored when it arrives; setOperationType(0) reads it to choose the visible child, so it
 * has to be called after the flag has changed.
 */
#include "QMediaForm.h"

#include "QBaseAudioDataWidget.h"
#include "QMediaElementWindow.h"
#include "QProjectConfig.h"
#include "ZVPlayerManager.h"

#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>

void Ui::QMediaForm::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QMediaForm"));
    form->resize(703, 272);
    retranslateUi(form);
}

void Ui::QMediaForm::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QMediaForm", "Form"));
}

QMediaForm::QMediaForm(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    initControls();
}

// The manager comes last because setPlayerManager hands it m_pVideo, which initControls creates.
QMediaForm::QMediaForm(ZVPlayerManager* manager, QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    initControls();
    setPlayerManager(manager);
}

// Deleting a child takes it out of the parent's list, so the QWidget destructor does not delete it
// again. The manager is not owned and is left alone.
QMediaForm::~QMediaForm()
{
    delete m_pVideo;
    m_pVideo = nullptr;
    delete m_pAudioData;
    m_pAudioData = nullptr;
}

void QMediaForm::initControls()
{
    AudioDataAttribute attr;
    attr.columnWidth = 11;
    attr.blockHeight = 3;
    attr.columnSpacing = 2;
    attr.blockSpacing = 2;
    attr.showPeaks = true;
    attr.peakGravity = 1;
    attr.cornerRadius = 1.3;
    attr.barColor = QColor(253, 94, 105);
    attr.peakColor = QColor(253, 94, 105);
    attr.drawType = 0;
    m_pAudioData = new QAudioDataWidget(this, &attr);
    m_pAudioData->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pAudioData->setGeometry(6, 6, 390, 230);
    m_pAudioData->setAudioLogo(QZVProjectPath::getResourcePath(QString()) + QStringLiteral("/image/PlayDlg/bg_audio.png"));
    // Hidden at first to agree with m_bHaveVideo, which starts as true.
    m_pAudioData->hide();

    m_pVideo = new QMediaElementWindow(this);
    m_pVideo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pVideo->setWindowFlags(m_pVideo->windowFlags() | Qt::FramelessWindowHint);
}

// Accepts null, which leaves the form without a player; the other methods check for that. Each
// call adds connections, so a second call with the same manager would run the slots twice per
// signal.
void QMediaForm::setPlayerManager(ZVPlayerManager* manager)
{
    m_pPlayerManager = manager;
    if (!manager)
        return;
    connect(manager, &ZVPlayerManager::emitIsHaveVideo, this, &QMediaForm::isHaveVideo);
    // The block is freed when the emit returns: take it on the spot.
    connect(manager, &ZVPlayerManager::emitAudioData, this, &QMediaForm::audioData, Qt::DirectConnection);
    connect(manager, &ZVPlayerManager::emitPlayerChange, this, &QMediaForm::playerChange);
    manager->setMediaPreviewWindow(m_pVideo);
}

// Type 1 hides both children and type 0 shows the one that fits m_bHaveVideo. Other values change
// no visibility, but are stored and stop resizeEvent from sizing the video.
void QMediaForm::setOperationType(int type)
{
    m_nOperationType = type;
    if (type == 1) {
        m_pAudioData->hide();
        m_pVideo->hide();
    } else if (type == 0) {
        if (m_bHaveVideo) {
            m_pVideo->show();
            if (m_pPlayerManager)
                m_pPlayerManager->setMediaOriginalWindow(nullptr);
            m_pAudioData->hide();
        } else {
            m_pVideo->hide();
            m_pAudioData->show();
        }
    }
}

void QMediaForm::isHaveVideo(bool flag)
{
    m_bHaveVideo = flag;
}

// Runs in the emitting thread because of the direct connection, and data is valid only until it
// returns.
void QMediaForm::audioData(unsigned char* data, int sps)
{
    m_pAudioData->setAudioData(data, sps);
}

void QMediaForm::playerChange()
{
    if (m_pPlayerManager)
        m_pPlayerManager->resizeVideoWindow();
}

void QMediaForm::paintEvent(QPaintEvent*)
{
    if (m_bHaveVideo)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(6, 6, width() - 12, height() - 12), QColor(0, 0, 0));
}

// The waveform keeps its size and is centred: 390 by 230 in a form of 703 by 272 goes to 156, 21.
// The manager is told last, when the video child already has its new geometry.
void QMediaForm::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    if (m_nOperationType == 0)
        m_pVideo->setGeometry(6, 6, w - 12, h - 12);
    m_pAudioData->move((w - m_pAudioData->width()) / 2, (h - m_pAudioData->height()) / 2);
    if (m_pPlayerManager)
        m_pPlayerManager->resizeVideoWindow();
}

#include "moc_QMediaForm.cpp"
