/*
 * Keeps a quality row, a video panel and an audio panel in step while one encoder's parameters are
 * edited. A preset picked in the row travels by signal to both panels, and an edit in a panel
 * travels back and silently sets the row to SetModel1, which stops the two directions from feeding
 * each other. Encoder and custom records are loaded in a fixed order: encoder data, codec lists,
 * default values, then the quality row and the layout. The values last loaded are remembered in
 * m_defInfo for a later restore, and the getters collect the current state from the panels and the
 * row.
 */
#include "QFormatSetWidget.h"

#include "QAudioSetWidget.h"
#include "QVideoSetWidget.h"
#include "QZVFormatManager.h"
#include "QZVInitStyleManager.h"
#include "QZVRadioButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>

using namespace MEDIA_FORMAT;

QSingleQualityWgt::QSingleQualityWgt(QWidget* parent) : QZVWidget(parent)
{
    setBackgrounColor(Qt::transparent);
    Init();
}

QSingleQualityWgt::~QSingleQualityWgt() = default;

void QSingleQualityWgt::Init()
{
    m_group = new QButtonGroup(this);
    m_radioHigh = new QZVRadioButton(this);
    m_radioCustom = new QZVRadioButton(this);
    m_radioSamll = new QZVRadioButton(this);
    m_labQuality = new QLabel(this);
    m_group->setExclusive(true);
    // The button ids are the FormatSetModel values themselves. OnRadioChange() casts the id back
    // and setCurModel() looks the button up by it, so the two must stay equal.
    m_group->addButton(m_radioHigh, SetModel0);
    m_group->addButton(m_radioCustom, SetModel1);
    m_group->addButton(m_radioSamll, SetModel2);
    QZVInitStyleManager::InitStyle(m_labQuality, ZV_UI::ControlLabel, QString(), "QSingleQualityWgt::m_labQuality");
    QZVInitStyleManager::InitStyle(m_radioHigh, ZV_UI::ControlRadioButton, QString(),
                                   "QSingleQualityWgt::m_radioHigh");
    QZVInitStyleManager::InitStyle(m_radioSamll, ZV_UI::ControlRadioButton, QString(),
                                   "QSingleQualityWgt::m_radioSamll");
    QZVInitStyleManager::InitStyle(m_radioCustom, ZV_UI::ControlRadioButton, QString(),
                                   "QSingleQualityWgt::m_radioCustom");
    // buttonClicked comes from clicks and not from setChecked(), so checking a radio in code does
    // not announce a model. QOverload picks the variant that carries the id.
    connect(m_group, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &QSingleQualityWgt::OnRadioChange);
    retranslateUi();
}

void QSingleQualityWgt::retranslateUi()
{
    m_labQuality->setText(QObject::tr("Quality:"));
    m_radioHigh->setText(QObject::tr("High Quality"));
    m_radioSamll->setText(QObject::tr("Small Size"));
    m_radioCustom->setText(QObject::tr("Custom"));
}

void QSingleQualityWgt::OnRadioChange(int index)
{
    m_model = FormatSetModel(index);
    emit emitSetModelChange(m_model);
}

void QSingleQualityWgt::setCurModel(FormatSetModel model, bool silent)
{
    // Stored before the lookup: a model without a radio button is still returned by
    // getSelectModel(), but it is not announced and the radio checked before stays checked.
    m_model = model;
    QAbstractButton* button = m_group->button(model);
    if (!button)
        return;
    button->setChecked(true);
    if (!silent)
        emit emitSetModelChange(model);
}

void QSingleQualityWgt::resetControlLocation()
{
    // Sizes first, because the positions below are worked out from the widths and heights of the
    // fitted texts.
    m_labQuality->adjustSize();
    for (QZVRadioButton* r : { m_radioHigh, m_radioCustom, m_radioSamll })
        r->adjustSize();
    const int H = height();
    // The first radio is the anchor at x = 77, and the others follow in steps of 110, at 187 and
    // 297. The label is placed backwards from it, so a label 50 px wide starts at 17.
    m_radioHigh->move(77, H / 2 - m_radioHigh->height() / 2);
    m_radioCustom->move(m_radioHigh->x() + 110, m_radioHigh->y());
    m_radioSamll->move(m_radioCustom->x() + 110, m_radioHigh->y());
    m_labQuality->move(m_radioHigh->x() - 10 - m_labQuality->width(),
                       m_radioHigh->y() + m_radioHigh->height() / 2 - m_labQuality->height() / 2);
}

QFormatSetWidget::QFormatSetWidget(QWidget* parent) : QZVWidget(parent)
{
    setBackgrounColor(Qt::transparent);
    Init();
    InitCtrl();
}

QFormatSetWidget::~QFormatSetWidget() = default;

void QFormatSetWidget::Init()
{
    m_audio = new QAudioSetWidget(this);
    m_video = new QVideoSetWidget(this);
    m_quality = new QSingleQualityWgt(this);
    // Has to come after the three children exist, as it calls each of them. During construction
    // the call reaches this class's version, not an override.
    retranslateUi();
}

void QFormatSetWidget::InitCtrl()
{
    // The audio codecs can depend on the video side, so the video panel hands them to the audio
    // panel directly.
    connect(m_video, &QVideoSetWidget::emitAudioCodeChange, m_audio, &QAudioSetWidget::setAudioCodecInfo);
    connect(m_quality, &QSingleQualityWgt::emitSetModelChange, this, &QFormatSetWidget::onModelChange);
    connect(m_video, &QVideoSetWidget::emitFormatChange, this, &QFormatSetWidget::OnFormatChange);
    connect(m_audio, &QAudioSetWidget::emitFormatChange, this, &QFormatSetWidget::OnFormatChange);
}

void QFormatSetWidget::retranslateUi()
{
    m_quality->retranslateUi();
    m_video->retranslateUi();
    m_audio->retranslateUi();
}

void QFormatSetWidget::setShowQualityWgt(bool show)
{
    m_quality->setVisible(show);
}

void QFormatSetWidget::setQualityWgt(QSingleQualityWgt* w)
{
    if (!w)
        return;
    // Deleting the old widget also removes its signal connections, and the setter makes no new
    // ones. The caller connects the replacement, gives it a parent, and must not pass the widget
    // that is already installed. The two setters below work the same way.
    delete m_quality;
    m_quality = w;
}

void QFormatSetWidget::setVideoWgt(QVideoSetWidget* w)
{
    if (!w)
        return;
    delete m_video;
    m_video = w;
}

void QFormatSetWidget::setAudioWgt(QAudioSetWidget* w)
{
    if (!w)
        return;
    delete m_audio;
    m_audio = w;
}

void QFormatSetWidget::onModelChange(FormatSetModel model)
{
    m_video->OnSetModelChange(model);
    m_audio->OnSetModelChange(model);
}

void QFormatSetWidget::OnFormatChange()
{
    // It must be silent: an announced change would come back through onModelChange() and apply
    // SetModel1 over the value just edited.
    m_quality->setCurModel(SetModel1, true);
}

void QFormatSetWidget::applyInitSetModel()
{
    // 1 stands for "apply nothing".
    if (m_initSetModel != SetModel1)
        m_quality->setCurModel(m_initSetModel, false);
}

void QFormatSetWidget::setEncoderInfo(const MediaEncoderChunk& chunk, bool)
{
    // What is remembered is the encoder's own default, even if a custom record supplies the values
    // shown. onRestoreDefaultInfo() thus discards the customisation.
    m_defInfo = chunk.Default;
    MediaDefInfo effective = chunk.Default;
    QFECustomDefInfo* custom = chunk.customDefInfoIfAny();
    if (custom)
        effective = static_cast<const MediaDefInfo&>(*custom);
    m_video->setMediaEncoderInfo(chunk);
    m_audio->setMediaEncoderInfo(chunk);
    switch (chunk.editModel) {
    case EditOther:
        if (m_autoShowAudio)
            m_audio->hide();
        m_video->setVideoCodecInfo(chunk.VCode);
        m_video->setDefaultInfo(effective, true);
        break;
    case EditAudio:
        if (m_autoShowVideo)
            m_video->hide();
        m_audio->setAudioCodecInfo(chunk.ACode);
        m_audio->setDefaultInfo(effective, true);
        break;
    // Here the audio panel gets values but no codec list; that list reaches it through the video
    // panel's emitAudioCodeChange.
    case EditVideo:
        m_video->setVideoCodecInfo(chunk.VCode);
        m_video->setDefaultInfo(effective, true);
        m_audio->setDefaultInfo(effective, true);
        if (m_autoShowAudio)
            m_audio->show();
        break;
    default:
        break;
    }
    // Comes after the panels are filled, since a change signalled by a panel would set the row to
    // SetModel1.
    m_quality->setCurModel(FormatSetModel(effective.SetModel), true);
    // With a custom record the initial preset is left out, as it would replace the saved values
    // with its own.
    if (!custom)
        applyInitSetModel();
    resetControlLocation();
    emit emitrefreshFormatView();
}

void QFormatSetWidget::setCostomEncoder(const QFECostomEncoder& chunk)
{
    MediaEncoderChunk* source = chunk.sourceEncoder();
    if (source) {
        m_audio->setMediaEncoderInfo(*source);
        m_video->setMediaEncoderInfo(*source);
    }
    m_video->setCurFormatInfo(chunk.Default);
    m_audio->setCurFormatInfo(chunk.Default);
    // Unlike in setEncoderInfo(), the custom values themselves become the remembered defaults, so
    // a restore returns to them.
    m_defInfo = chunk.Default;
    // The codec lists of the source decide here, not its edit model. Video wins when both lists
    // are filled; a source with audio codecs alone takes the second branch. The last branch serves
    // a record that matched neither but is marked EditOther, and gives the video panel an empty
    // codec list.
    if (source && !source->VCode.empty()) {
        m_video->setVideoCodecInfo(source->VCode);
        m_video->setDefaultInfo(chunk.Default, true);
        m_audio->setDefaultInfo(chunk.Default, true);
        if (m_autoShowAudio)
            m_audio->show();
    } else if (source && !source->ACode.empty()) {
        if (m_autoShowVideo)
            m_video->hide();
        m_audio->setAudioCodecInfo(source->ACode);
        m_audio->setDefaultInfo(chunk.Default, true);
    } else if (chunk.editModel == EditOther) {
        if (m_autoShowAudio)
            m_audio->hide();
        m_video->setVideoCodecInfo(std::vector<VideoCodecInfo>());
        m_video->setDefaultInfo(chunk.Default, true);
    }
    m_quality->setCurModel(FormatSetModel(chunk.Default.SetModel), true);
    resetControlLocation();
    emit emitrefreshFormatView();
}

void QFormatSetWidget::getCostomDefInfo(MediaDefInfo& defInfo)
{
    // Cleared before the panels write to the record, so flags from an earlier use are not carried
    // over.
    defInfo.UseAutoFlags = 0;
    m_video->getDefaultInfo(defInfo);
    m_audio->getDefaultInfo(defInfo);
    // Written last, so the quality row has the final say on the preset.
    defInfo.SetModel = m_quality->getSelectModel();
}

void QFormatSetWidget::getCostomEncoder(QFECostomEncoder& chunk)
{
    getCostomDefInfo(chunk.Default);
}

void QFormatSetWidget::getCostomEncoder(MediaEncoderChunk* chunk, QFECostomEncoder& costomChunk)
{
    getCostomEncoder(costomChunk);
    // A null chunk is still passed on, but then the icon stays as it was.
    costomChunk.setEncoderChunk(chunk, true);
    if (chunk)
        costomChunk.setIcon(chunk->Icon());
}

QDQFormatInfo QFormatSetWidget::getFormatInfo(QFECostomEncoder chunk)
{
    // The node is pointed at the by-value parameter. Both live until the conversion returns, so
    // nothing refers to the caller's object.
    QFEFormatChunk node;
    setCostomEncoderChunk(node, &chunk);
    return formatChunkToFormatInfo(node);
}

void QFormatSetWidget::onRestoreDefaultInfo()
{
    m_video->setDefaultInfo(MediaDefInfo(m_defInfo), true);
    m_audio->setDefaultInfo(MediaDefInfo(m_defInfo), true);
    // Runs on top of the restored values, so a preset other than SetModel1 again changes both
    // panels.
    applyInitSetModel();
}

void QFormatSetWidget::resetControlLocation()
{
    const int W = width();
    const int H = height();
    m_quality->setGeometry(0, 0, W, 50);
    // isHidden() reports an explicit hide; isVisible() would also be false as long as the parent
    // is not shown. With the row present the panel starts at 49 and overlaps its last pixel line,
    // otherwise it moves up to 0.
    m_video->setGeometry(0, m_quality->isHidden() ? 0 : 49, W, 110);
    // Measured from the bottom edge: H = 270 puts the panel at 160, just below a video panel that
    // covers 49 to 158.
    m_audio->setGeometry(0, H - 110, W, 110);
}

void setCostomEncoderChunk(QFEFormatChunk& node, QFECostomEncoder* custom)
{
    if (!custom)
        return;
    // Copies just the shared base part. The setters follow it because the assignment would
    // otherwise overwrite what they set.
    static_cast<QFEBaseChunk&>(node) = static_cast<const QFEBaseChunk&>(*custom);
    node.setParentNode(nullptr);
    node.setSourceChunk(custom);
    node.categorie = QStringLiteral("Custom");
    node.mediaType = custom->mediaType;
    node.encoder = custom->Name();
    node.setSupportPlatform(custom->getSupportPlatform(), false);
    node.setName(custom->Name());
}

#include "moc_QFormatSetWidget.cpp"
