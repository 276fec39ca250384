/*
 * Drives a floating format panel whose two tab buttons switch between a video pane and an audio
 * pane, each laying its label-and-box pairs out in one row. The base container holds the panes and
 * the quality row; the constructor here swaps in the compact panes, connects them anew and hides
 * the quality row, which still stores the chosen preset. Filling an encoder records its edit model
 * in m_editModel, and layout, reset and preset calls branch on it, so it has to be set before they
 * run. An edit in either pane turns the preset to SetModel1 and is then announced through
 * sigFormatSetChanged.
 */
#include "QFormatSetWgt.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QTips.h"
#include "QZVBaseButton.h"
#include "QZVSDComboBox.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace MEDIA_FORMAT;

namespace {

// The label at (x, y) and its box under it, 5 px below the label's bottom edge.
void placeFormatColumn(QLabel* label, QWidget* box, int x, int y, int width)
{
    label->move(x, y);
    // The label has to be moved first, because the box takes its top from it. QRect::bottom() is y
    // + height - 1: a label at y 10 with height 20 has its bottom at 29, so the box starts at 34.
    box->setGeometry(x, label->geometry().bottom() + 5, width, 22);
}

} // namespace

void zvPaintFormatSheet(QWidget* w)
{
    QPainter painter(w);
    const QRectF r(w->rect());
    QPainterPath all;
    all.addRect(r);
    QPainterPath sheet;
    sheet.addRoundedRect(r, 4, 4);
    // The corners get alpha 1 out of 255, so they look clear without being fully transparent.
    // Antialiasing is switched on after this fill and smooths just the edge of the sheet.
    painter.fillPath(all.subtracted(sheet), QColor(0, 0, 0, 1));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(sheet, QColor(36, 36, 36));
}

// ---------------------------------------------------------------------------

QVideoSetWgtEx::QVideoSetWgtEx(QWidget* parent)
    : QVideoSetWidget(parent)
{
    InitCtrls();
    showQuality(true);
    setAutoShowBitRate(false);
    setAutoShowQuality(false);
}

QVideoSetWgtEx::~QVideoSetWgtEx()
{
    // setTips() made the panel a child of this widget. Deleting it here also takes it off the
    // child list, so the QWidget destructor does not delete it a second time.
    delete m_tips;
}

void QVideoSetWgtEx::InitCtrls()
{
    m_labVideo->hide();
    // The casts give the braced list one element type, without which it could not be deduced.
    // ClickFocus keeps the Tab key from stopping at these two boxes.
    for (QComboBox* box : {static_cast<QComboBox*>(m_cmbResolution), static_cast<QComboBox*>(m_cmbVBitRate)}) {
        box->setEditable(false);
        box->setFocusPolicy(Qt::ClickFocus);
    }
}

void QVideoSetWgtEx::setTips(QTips* tips)
{
    // Without this test, passing the current panel again would delete it and then keep the dead
    // pointer. A null argument removes the panel.
    if (tips == m_tips)
        return;
    delete m_tips;
    m_tips = tips;
    if (m_tips)
        m_tips->setParent(this);
    resetControlLocation();
}

void QVideoSetWgtEx::OnSetModelChange(FormatSetModel model)
{
    // The base class applies the preset first, because the test below looks at the quality entry
    // that results from it. If that entry is the auto one, nothing more is changed.
    QVideoSetWidget::OnSetModelChange(model);
    const QString autoEntry = autoText();
    if (m_cmbQuality->currentText() == autoEntry)
        return;
    const int autoRow = m_cmbVBitRate->findText(autoEntry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (autoRow >= 0) {
        m_cmbVBitRate->setCurrentIndex(autoRow);
        m_useAuto |= AutoVBitRate;
    }
    int percent = 0;
    // SetModel2 asks for 50 percent, SetModel1 for 70 and SetModel0 for 80. Another value ends
    // here and leaves the quality as it is.
    switch (model) {
    case SetModel2:
        percent = 50;
        break;
    case SetModel1:
        percent = 70;
        break;
    case SetModel0:
        percent = 80;
        break;
    default:
        return;
    }
    // arg() replaces "%1" and leaves the last percent sign, so 50 gives "50%". The box and
    // m_curInfo.Quality change together; when the list has no such entry, neither does.
    const int row = m_cmbQuality->findText(QStringLiteral("%1%").arg(percent), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0) {
        m_cmbQuality->setCurrentIndex(row);
        m_curInfo.Quality = percent;
    }
}

void QVideoSetWgtEx::SetInitQuality(int percent)
{
    const int row = m_cmbQuality->findText(QStringLiteral("%1%").arg(percent), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0)
        return;
    m_cmbQuality->setCurrentIndex(row);
    m_curInfo.Quality = percent;
}

void QVideoSetWgtEx::resetControlLocation()
{
    if (!m_labVEncoder || !m_cmbVEncoder)
        return;
    const int W = width();
    const int H = height();
    // Five columns of 80 px leave W - 400 for six equal gaps. With W = 520 the gap is 20, the
    // columns start at 20, 120, 220, 320 and 420, and the last one ends 20 px before the right
    // edge.
    const int g = (W - 400) / 6;
    const int y = (H - m_labVEncoder->height() - m_cmbVEncoder->height() - 5) / 2;
    const struct
    {
        QLabel* label;
        QWidget* box;
    } columns[] = {
        {m_labVEncoder, m_cmbVEncoder}, {m_labResolution, m_cmbResolution}, {m_labFrame, m_cmbFrame},
        {m_labVBitRate, m_cmbVBitRate}, {m_labQuality, m_cmbQuality},
    };
    for (int i = 0; i < 5; ++i)
        placeFormatColumn(columns[i].label, columns[i].box, (i + 1) * g + i * 80, y, 80);
    if (m_tips) {
        // Read after the loop, since the tips panel hangs on the quality label's new place: 4 px
        // to its right and centred on its height.
        const QRect q = m_labQuality->geometry();
        m_tips->move(q.right() + 4, q.y() + (q.height() - m_tips->height()) / 2);
        m_tips->setPanelPosition(0, m_tips->height() + 10);
    }
}

// ---------------------------------------------------------------------------

QAudioSetWgtEx::QAudioSetWgtEx(QWidget* parent)
    : QAudioSetWidget(parent)
{
    InitCtrls();
}

void QAudioSetWgtEx::InitCtrls()
{
    m_labAudio->hide();
}

void QAudioSetWgtEx::resetControlLocation()
{
    if (!m_labAEncoder || !m_cmbAEncoder)
        return;
    const int W = width();
    const int H = height();
    // Four columns of 90 px and five gaps: W = 520 gives a gap of 32 and columns at 32, 154, 276
    // and 398.
    const int g = (W - 360) / 5;
    const int y = (H - m_labAEncoder->height() - m_cmbAEncoder->height() - 5) / 2;
    const struct
    {
        QLabel* label;
        QWidget* box;
    } columns[] = {
        {m_labAEncoder, m_cmbAEncoder}, {m_labChannel, m_cmbChannel}, {m_labSample, m_cmbSample},
        {m_labABitRate, m_cmbABitRate},
    };
    for (int i = 0; i < 4; ++i)
        placeFormatColumn(columns[i].label, columns[i].box, (i + 1) * g + i * 90, y, 90);
    // Bit depth shares the fourth column with bit rate, so its label and box copy the place those
    // two have just been given.
    m_labABitDepth->move(m_labABitRate->pos());
    m_cmbABitDepth->setGeometry(m_cmbABitRate->geometry());
}

// ---------------------------------------------------------------------------

QFormatSetWgt::QFormatSetWgt(QWidget* parent)
    : QFormatSetWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    // The tabs decide which pane is visible, so the inherited filling code must not show or hide
    // panes by itself.
    setAutoShowVideoWgt(false);
    setAutoShowAudioWgt(false);

    const QString res = QZVProjectPath::getResourcePath();
    m_btnClose = new QZVBaseButton(this);
    m_btnClose->setButtonImage(res + QStringLiteral("/image/btn_close.png"), true);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::hide);

    m_btnVideo = new QZVBaseButton(this);
    m_btnAudio = new QZVBaseButton(this);
    const struct
    {
        QZVBaseButton* button;
        const char* face;
    } tabs[] = {{m_btnVideo, "/image/Format_Dlg/btn_video.png"}, {m_btnAudio, "/image/Format_Dlg/btn_audio.png"}};
    for (const auto& t : tabs) {
        t.button->setCheckable(true);
        QInitCtrlStyle::InitFont(static_cast<QWidget*>(t.button), 12);
        t.button->setButtonImage(res + QLatin1String(t.face), true);
        t.button->setTextColor(QColor(255, 255, 255), QColor(255, 255, 255), QColor(36, 36, 36),
                               QColor(255, 255, 255));
    }
    m_btnVideo->setText(QObject::tr("Video"));
    m_btnAudio->setText(QObject::tr("Audio"));
    connect(m_btnVideo, &QAbstractButton::clicked, this, &QFormatSetWgt::OnBtnVideo);
    connect(m_btnAudio, &QAbstractButton::clicked, this, &QFormatSetWgt::OnBtnAudio);

    // The setters delete the plain panes that the base constructor made, and Qt drops the
    // connections of a deleted object. The links between the panes and to this panel therefore
    // have to be made again below.
    setAudioWgt(new QAudioSetWgtEx(this));
    setVideoWgt(new QVideoSetWgtEx(this));
    connect(getVideoWgt(), &QVideoSetWidget::emitAudioCodeChange, getAudioWgt(), &QAudioSetWidget::setAudioCodecInfo);
    // The base class slot is not virtual, so the connection names this class's OnFormatChange() to
    // get the extra signal sent.
    connect(getVideoWgt(), &QVideoSetWidget::emitFormatChange, this, &QFormatSetWgt::OnFormatChange);
    connect(getAudioWgt(), &QAudioSetWidget::emitFormatChange, this, &QFormatSetWgt::OnFormatChange);
    // Hidden but still in use: it stores the preset and passes a non-silent change on to both
    // panes.
    getQualityWgt()->hide();
}

QFormatSetWgt::~QFormatSetWgt()
{
    delete m_btnVideo;
    m_btnVideo = nullptr;
    delete m_btnAudio;
    m_btnAudio = nullptr;
}

QVideoSetWgtEx* QFormatSetWgt::videoPane() const
{
    // The cast holds as long as the installed pane is the QVideoSetWgtEx from the constructor; a
    // pane of another type must not be put in its place while this is called. The same goes for
    // audioPane().
    return static_cast<QVideoSetWgtEx*>(getVideoWgt());
}

QAudioSetWgtEx* QFormatSetWgt::audioPane() const
{
    return static_cast<QAudioSetWgtEx*>(getAudioWgt());
}

bool QFormatSetWgt::hasVideoPane() const
{
    return m_editModel == EditVideo || m_editModel == EditOther;
}

void QFormatSetWgt::retranslateUi()
{
    if (m_btnVideo)
        m_btnVideo->setText(QObject::tr("Video"));
    if (m_btnAudio)
        m_btnAudio->setText(QObject::tr("Audio"));
    getVideoWgt()->retranslateUi();
    getAudioWgt()->retranslateUi();
}

void QFormatSetWgt::SelectWidget(bool video)
{
    // click() does nothing on a disabled button, and the tab being shown is disabled, so asking
    // for the current pane again has no effect.
    if (video)
        m_btnVideo->click();
    else
        m_btnAudio->click();
}

void QFormatSetWgt::OnBtnVideo()
{
    // The click has already checked this button; the other one is unchecked by hand because the
    // two are not in an exclusive group.
    m_btnVideo->setEnabled(false);
    m_btnAudio->setEnabled(true);
    m_btnAudio->setChecked(false);
    getVideoWgt()->show();
    getAudioWgt()->hide();
}

void QFormatSetWgt::OnBtnAudio()
{
    m_btnVideo->setChecked(false);
    m_btnVideo->setEnabled(true);
    m_btnAudio->setEnabled(false);
    getVideoWgt()->hide();
    getAudioWgt()->show();
}

void QFormatSetWgt::SetIsOnlyAudio(bool onlyAudio)
{
    m_btnVideo->setVisible(!onlyAudio);
    getVideoWgt()->setVisible(!onlyAudio);
    const QString face = onlyAudio ? QStringLiteral("/image/Format_Dlg/btn_audio_only.png")
                                   : QStringLiteral("/image/Format_Dlg/btn_audio.png");
    m_btnAudio->setButtonImage(QZVProjectPath::getResourcePath() + face, true);
    const QColor white(255, 255, 255);
    m_btnAudio->setTextColor(white, white, white, white);
}

void QFormatSetWgt::setCostomEncoder(const QFECostomEncoder& chunk)
{
    // Set before the base call, which ends in resetControlLocation() and so already lays out by
    // m_editModel. Without a source encoder the previous edit model stays.
    if (MediaEncoderChunk* source = chunk.sourceEncoder())
        m_editModel = source->editModel;
    QFormatSetWidget::setCostomEncoder(chunk);
}

void QFormatSetWgt::setEncoderInfo(const MediaEncoderChunk& chunk, bool)
{
    m_editModel = chunk.editModel;
    // The encoder's own defaults are remembered even when a custom record fills the panes below,
    // so Reset() goes back to the former.
    setRememberedDefaults(chunk.Default);
    MediaDefInfo copy = chunk.Default;
    QFECustomDefInfo* custom = chunk.customDefInfoIfAny();
    if (custom)
        copy = static_cast<const MediaDefInfo&>(*custom);
    QVideoSetWidget* video = getVideoWgt();
    QAudioSetWidget* audio = getAudioWgt();
    video->setMediaEncoderInfo(chunk);
    audio->setMediaEncoderInfo(chunk);
    switch (m_editModel) {
    case EditVideo:
        video->setVideoCodecInfo(chunk.VCode);
        video->setDefaultInfo(copy, true);
        audio->setDefaultInfo(copy, true);
        // Both tabs are enabled only until one has been chosen. The test opens the video pane the
        // first time and later keeps the tab the user is on.
        if (m_btnVideo->isEnabled() && m_btnAudio->isEnabled())
            m_btnVideo->click();
        break;
    case EditAudio:
        audio->setAudioCodecInfo(chunk.ACode);
        audio->setDefaultInfo(copy, true);
        if (m_btnAudio->isEnabled())
            m_btnAudio->click();
        break;
    case EditOther:
        if (autoShowAudio())
            audio->hide();
        video->setVideoCodecInfo(chunk.VCode);
        video->setDefaultInfo(copy, true);
        break;
    default:
        break;
    }
    // Silent, and after the panes are filled: the row takes the record's preset without pushing it
    // over the values just set.
    getQualityWgt()->setCurModel(FormatSetModel(copy.SetModel), true);
    // Not silent, so the initial preset does reach both panes. A custom record is spared, as its
    // saved values would be overwritten.
    if (!custom && initSetModel() != SetModel1)
        getQualityWgt()->setCurModel(initSetModel(), false);
    resetControlLocation();
}

void QFormatSetWgt::OnSetFormatSetMode(FormatSetModel mode)
{
    // Silent, because a signal would hand the preset to both panes, whatever the edit model; the
    // calls below pick the panes that are in use.
    getQualityWgt()->setCurModel(mode, true);
    // A video-only encoder takes the model in its video pane, as video with audio does.
    if (hasVideoPane())
        getVideoWgt()->OnSetModelChange(mode);
    if (m_editModel == EditVideo || m_editModel == EditAudio)
        getAudioWgt()->OnSetModelChange(mode);
}

FormatSetModel QFormatSetWgt::GetCurrentPresetModel()
{
    // The answer comes from a pane and not from the hidden quality row. For video with audio the
    // video pane speaks for both.
    if (m_editModel == EditAudio)
        return getAudioWgt()->getCurSetModel();
    if (hasVideoPane())
        return getVideoWgt()->getCurSetModel();
    // No pane was filled: the pages' "Customized".
    return SetModel1;
}

void QFormatSetWgt::SetInitQuality()
{
    videoPane()->SetInitQuality(70);
}

void QFormatSetWgt::OnFormatChange()
{
    QFormatSetWidget::OnFormatChange();
    emit sigFormatSetChanged();
}

void QFormatSetWgt::Reset()
{
    // Refills the panes from the remembered defaults and applies the initial preset, if one is
    // set. The tabs are then treated as in setEncoderInfo().
    onRestoreDefaultInfo();
    switch (m_editModel) {
    case EditOther:
        if (autoShowAudio())
            getAudioWgt()->hide();
        break;
    case EditAudio:
        if (m_btnAudio->isEnabled())
            m_btnAudio->click();
        break;
    case EditVideo:
        if (m_btnVideo->isEnabled() && m_btnAudio->isEnabled())
            m_btnVideo->click();
        break;
    default:
        break;
    }
    resetControlLocation();
}

void QFormatSetWgt::resetControlLocation()
{
    // The container's constructor lays out before the tab buttons exist.
    if (!m_btnVideo || !m_btnAudio || !m_btnClose)
        return;
    const int W = width();
    const int H = height();
    if (m_editModel == EditVideo) {
        m_btnVideo->show();
        m_btnAudio->show();
        // The two tabs meet in the middle: with W = 520 and buttons 100 px wide they start at 160
        // and 260.
        m_btnVideo->move(W / 2 - m_btnVideo->width(), 20);
        m_btnAudio->move(W / 2, 20);
    } else if (m_editModel == EditAudio) {
        m_btnVideo->hide();
        m_btnAudio->show();
        m_btnAudio->move((W - m_btnAudio->width()) / 2, 20);
    }
    // This QRect constructor takes an inclusive bottom right corner, hence the - 1. The video
    // button gives the top edge even while it is hidden.
    const QRect panes(QPoint(0, m_btnVideo->geometry().bottom()), QPoint(W - 1, H - 1));
    getVideoWgt()->setGeometry(panes);
    getAudioWgt()->setGeometry(panes);
    m_btnClose->move(8, 5);
}

void QFormatSetWgt::paintEvent(QPaintEvent*)
{
    // The compact panes paint nothing themselves, so this sheet is also their background.
    zvPaintFormatSheet(this);
}

#include "moc_QFormatSetWgt.cpp"
