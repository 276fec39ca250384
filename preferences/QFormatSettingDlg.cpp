/*
 * Runs a format settings panel that offers the encoders, sizes and rates a profile allows. Each
 * query to the profile reader returns a record that setFormatInfoToCtrl() copies into m_info and
 * spreads over the boxes. A user's choice in a box is stored in m_heldQuality, may load a new
 * profile and is then put back into the refilled lists. That held choice lasts until another
 * format is loaded with a reset, and it takes precedence over the stored default when customized
 * quality is asked for. The boxes answer to the activated signal, so filling them in code does not
 * count as a choice.
 */
#include "QFormatSettingDlg.h"

#include "QFormatSetWgt.h"
#include "QInitCtrlStyle.h"
#include "QPlistRead.h"
#include "QProjectConfig.h"
#include "QVideoSettingXml.h"
#include "QZVBaseButton.h"
#include "QZVComboBox.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

QPlistRead* formatDlgReader()
{
    // The result can be null as far as the callers are concerned; each of them tests it before
    // use.
    return QPlistRead::getPlistRead(
        (QZVProjectPath::getResourcePath(QString()) + QStringLiteral("/profile/profiles_mac.plist")).toStdString());
}

std::string formatDlgBytes(const QString& text)
{
    // The profile reader works with UTF-8 in std::string, the boxes with QString.
    // QString::fromUtf8() is the way back.
    return text.toUtf8().toStdString();
}

// Selects the first item whose text equals text; false when there is none.
bool formatDlgSelectText(QComboBox* box, const QString& text)
{
    // The comparison is exact, including case and spaces. Without a match the selection stays, and
    // setCurrentIndex() does not emit activated, so CmbItemChange() is not run from here.
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text) {
            box->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QString formatDlgKey(const QComboBox* box)
{
    // The key is filled in for the encoder and channel boxes. An empty box has index -1 and so
    // gives an empty string.
    return box->itemData(box->currentIndex(), Qt::UserRole).toString();
}

} // namespace

void Ui_QFormatSettingDlg::setupUi(QWidget* QFormatSettingDlg)
{
    if (QFormatSettingDlg->objectName().isEmpty())
        QFormatSettingDlg->setObjectName(QStringLiteral("QFormatSettingDlg"));
    QFormatSettingDlg->resize(659, 310);
    auto button = [QFormatSettingDlg](const char* name) {
        auto* b = new QZVBaseButton(QFormatSettingDlg);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto label = [QFormatSettingDlg](const char* name) {
        auto* l = new QLabel(QFormatSettingDlg);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // Gives the drop-down boxes their common palette. Active and Inactive are set alike, so the
    // text does not change colour when the window loses focus.
    auto combo = [QFormatSettingDlg](const char* name) {
        auto* c = new QZVComboBox(QFormatSettingDlg);
        c->setObjectName(QLatin1String(name));
        QPalette pal = c->palette();
        pal.setBrush(QPalette::Active, QPalette::Text, QColor(172, 170, 171));
        pal.setBrush(QPalette::Inactive, QPalette::Text, QColor(172, 170, 171));
        pal.setBrush(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
        pal.setBrush(QPalette::Active, QPalette::Highlight, Qt::transparent);
        pal.setBrush(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
        pal.setBrush(QPalette::Disabled, QPalette::Highlight, QColor(51, 153, 255));
        c->setPalette(pal);
        return c;
    };
    m_btnVideo = button("m_btnVideo");
    m_btnAudio = button("m_btnAudio");
    m_labCodec = label("m_labCodec");
    m_cmbVEncoder = combo("m_cmbVEncoder");
    m_labReslution = label("m_labReslution");
    m_cmbVResolution = combo("m_cmbVResolution");
    m_labFrame = label("m_labFrame");
    m_cmbVFrame = combo("m_cmbVFrame");
    m_labBitRate = label("m_labBitRate");
    m_cmbVBitRate = combo("m_cmbVBitRate");
    m_labQuality = label("m_labQuality");
    m_cmbVQuality = combo("m_cmbVQuality");
    m_labACodec = label("m_labACodec");
    m_cmbAEncoder = combo("m_cmbAEncoder");
    m_labChannel = label("m_labChannel");
    m_cmbAChannel = combo("m_cmbAChannel");
    m_labSampleRate = label("m_labSampleRate");
    m_cmbASample = combo("m_cmbASample");
    m_labABitRate = label("m_labABitRate");
    m_cmbABitRate = combo("m_cmbABitRate");
    m_lblAFormat = label("m_lblAFormat");
    m_cmbAFormat = combo("m_cmbAFormat");
    m_btnReset = button("m_btnReset");
    m_btnClose = button("m_btnClose");
    // The texts go in after the widgets exist, since the function writes to them without a null
    // test.
    retranslateUi(QFormatSettingDlg);
    // Connects slots by the pattern on_<object name>_<signal>, so it has to run after the object
    // names are set. This is what ties on_m_btnClose_clicked() to the close button.
    QMetaObject::connectSlotsByName(QFormatSettingDlg);
}

void Ui_QFormatSettingDlg::retranslateUi(QWidget* QFormatSettingDlg)
{
    // These texts use the translation context "QFormatSettingDlg", while the dialog's own
    // retranslateUi() uses QObject::tr(). The constructor runs the latter second, so its texts
    // stand on the tabs and on the nine field labels.
    auto tr = [](const char* text) { return QCoreApplication::translate("QFormatSettingDlg", text); };
    QFormatSettingDlg->setWindowTitle(tr("Form"));
    m_btnVideo->setText(tr("Video"));
    m_btnAudio->setText(tr("Audio"));
    m_labCodec->setText(tr("Codec:"));
    m_labReslution->setText(tr("Resolution:"));
    m_labFrame->setText(tr("Frame Rate:"));
    m_labBitRate->setText(tr("Bit Rate:"));
    m_labQuality->setText(tr("Quality:"));
    m_labACodec->setText(tr("Codec:"));
    m_labChannel->setText(tr("Channel:"));
    m_labSampleRate->setText(tr("Sample Rate:"));
    m_labABitRate->setText(tr("Bit Rate:"));
    m_lblAFormat->setText(tr("Format:"));
    m_btnReset->setText(tr("Reset"));
}

// ---------------------------------------------------------------------------

QFormatSettingDlg::QFormatSettingDlg(QWidget* parent)
    : QZVWidget(parent)
{
    setupUi(this);
    setMinimumSize(0, 0);
    // Needs the widgets from setupUi(). The texts are set once more afterwards, which also fits
    // the labels to them.
    Init();
    retranslateUi();
    m_formatIndex = m_cmbAFormat->currentIndex();
}

QFormatSettingDlg::~QFormatSettingDlg()
{
    // The held choice is a plain object without a Qt parent, so the dialog has to free it.
    delete m_heldQuality;
}

void QFormatSettingDlg::InitLabel(QLabel* label)
{
    if (!label)
        return;
    QInitCtrlStyle::InitFont(static_cast<QWidget*>(label), 12);
    QInitCtrlStyle::InitPalette(static_cast<QWidget*>(label), QPalette::WindowText, QColor(255, 255, 255));
    // A first size only; for the labels that retranslateUi() covers, adjustSize() later replaces
    // it.
    label->resize(150, 20);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void QFormatSettingDlg::resetVideoQuality()
{
    m_cmbVQuality->clear();
    // "Auto" must stay at index 0, because CmbItemChange() and ResetValue() select it by that
    // position.
    m_cmbVQuality->addItem(QObject::tr("Auto"));
    // Adds ten steps, so 70 sits at index 7. The text has a space, "70 %", and a stored quality is
    // matched against exactly this form.
    for (int q = 10; q <= 100; q += 10)
        m_cmbVQuality->addItem(QStringLiteral("%1 %").arg(q));
}

void QFormatSettingDlg::Init()
{
    for (QLabel* l : {m_labCodec, m_labReslution, m_labFrame, m_labBitRate, m_labQuality, m_labACodec, m_labChannel,
                      m_labSampleRate, m_labABitRate})
        InitLabel(l);
    // The format choice and the reset button exist but are not shown; they are still read and set
    // by the code below.
    m_lblAFormat->hide();
    m_cmbAFormat->hide();
    m_btnReset->hide();
    // The widths 80 and 90 are the column widths that resetControlLocation() reckons with, so they
    // have to change together.
    for (QZVComboBox* c : {m_cmbVEncoder, m_cmbVResolution, m_cmbVFrame, m_cmbVBitRate, m_cmbVQuality})
        QInitCtrlStyle::InitZVCombox1(static_cast<QWidget*>(c), 80, 22);
    resetVideoQuality();
    for (QZVComboBox* c : {m_cmbAEncoder, m_cmbAChannel, m_cmbASample, m_cmbABitRate})
        QInitCtrlStyle::InitZVCombox1(static_cast<QWidget*>(c), 90, 22);
    for (QZVComboBox* c : {m_cmbVEncoder, m_cmbVResolution, m_cmbVFrame, m_cmbVBitRate, m_cmbVQuality, m_cmbAEncoder,
                           m_cmbAChannel, m_cmbASample, m_cmbABitRate}) {
        c->setMaxVisibleItems(20);
        // activated is emitted when the user picks an entry, not on setCurrentIndex(). With
        // currentIndexChanged, refilling the lists would call the slot again in the middle of its
        // own work.
        connect(c, QOverload<int>::of(&QComboBox::activated), this, &QFormatSettingDlg::CmbItemChange);
    }
    const QString res = QZVProjectPath::getResourcePath(QString());
    const QColor white(255, 255, 255);
    m_btnVideo->setButtonImage(res + QStringLiteral("/image/Format_Dlg/btn_video.png"), true);
    m_btnAudio->setButtonImage(res + QStringLiteral("/image/Format_Dlg/btn_audio.png"), true);
    m_btnVideo->setText(QObject::tr("Video"));
    m_btnAudio->setText(QObject::tr("Audio"));
    for (QZVBaseButton* b : {m_btnVideo, m_btnAudio}) {
        b->setCheckable(true);
        b->setTextColor(white, white, QColor(36, 36, 36), white);
        QInitCtrlStyle::InitFont(static_cast<QWidget*>(b), 12);
    }
    connect(m_btnVideo, &QAbstractButton::clicked, this, &QFormatSettingDlg::OnClickVideo);
    connect(m_btnAudio, &QAbstractButton::clicked, this, &QFormatSettingDlg::OnClickAudio);
    // Starts on the video tab, which also hides the audio fields.
    ShowVideoSet(true);
    m_btnClose->setButtonImage(res + QStringLiteral("/image/btn_close.png"), true);
}

void QFormatSettingDlg::retranslateUi()
{
    m_btnAudio->setText(QObject::tr("Audio"));
    m_btnVideo->setText(QObject::tr("Video"));
    const struct
    {
        QLabel* label;
        const char* text;
    } labels[] = {
        {m_labCodec, "Codec:"},        {m_labReslution, "Resolution:"}, {m_labFrame, "Frame Rate:"},
        {m_labBitRate, "Bit Rate:"},   {m_labQuality, "Quality:"},      {m_labACodec, "Codec:"},
        {m_labChannel, "Channel:"},    {m_labSampleRate, "Sample Rate:"}, {m_labABitRate, "Bit Rate:"},
    };
    for (const auto& l : labels) {
        l.label->setText(QObject::tr(l.text));
        // The layout places the boxes under the label's bottom edge, so the labels need their
        // final size before resetControlLocation() runs.
        l.label->adjustSize();
    }
}

void QFormatSettingDlg::ShowVideoSet(bool bVideo)
{
    // The shown tab is checked and disabled, the other is unchecked and enabled. Both states are
    // set outright, so the result does not depend on what the click did to the button before.
    m_btnVideo->setChecked(bVideo);
    m_btnVideo->setEnabled(!bVideo);
    m_btnAudio->setChecked(!bVideo);
    m_btnAudio->setEnabled(bVideo);
    // Labels and boxes are different types, so the list has to name QWidget* for them to share a
    // loop.
    for (QWidget* w : std::initializer_list<QWidget*>{m_labCodec, m_cmbVEncoder, m_labReslution, m_cmbVResolution,
                                                      m_labFrame, m_cmbVFrame, m_labBitRate, m_cmbVBitRate,
                                                      m_labQuality, m_cmbVQuality})
        w->setVisible(bVideo);
    for (QWidget* w : std::initializer_list<QWidget*>{m_labACodec, m_cmbAEncoder, m_labChannel, m_cmbAChannel,
                                                      m_labSampleRate, m_cmbASample, m_labABitRate, m_cmbABitRate})
        w->setVisible(!bVideo);
}

void QFormatSettingDlg::OnClickVideo()
{
    ShowVideoSet(true);
}

void QFormatSettingDlg::OnClickAudio()
{
    ShowVideoSet(false);
}

void QFormatSettingDlg::setAudioDlgCtrl(bool bOnlyAudio)
{
    m_btnVideo->setVisible(!bOnlyAudio);
    // Allowing video again brings back just the tab button; the audio fields stay until that tab
    // is clicked.
    if (bOnlyAudio)
        ShowVideoSet(false);
}

QString QFormatSettingDlg::getChannelName(QString key)
{
    // Turns a channel count into its display name, so "2" reads "Stereo" and "6" reads "5.1
    // Surround". A key not known here is shown as it is.
    if (key == QLatin1String("Auto") || key == QLatin1String("0"))
        return QStringLiteral("Auto");
    if (key == QLatin1String("1"))
        return QStringLiteral("Mono");
    if (key == QLatin1String("2"))
        return QStringLiteral("Stereo");
    if (key == QLatin1String("6"))
        return QStringLiteral("5.1 Surround");
    return key;
}

void QFormatSettingDlg::resetSetting()
{
    m_category.clear();
    m_formatId.clear();
    // The held choice belongs to the format being left. If it stayed, SetDefaultValue() would
    // prefer it to the new format's stored record.
    delete m_heldQuality;
    m_heldQuality = nullptr;
    m_selectWord = 0;
}

void QFormatSettingDlg::setFormatInfoToCtrl(FormatAllInfo* info, bool reset)
{
    // A missing record changes nothing, not even when reset is asked for.
    if (!info)
        return;
    // Has to come before the category and format id are taken over below, since it clears both.
    if (reset)
        resetSetting();
    // The record may belong to the reader and change under us: copy it first.
    m_info = *info;
    m_btnVideo->setVisible(!m_info.bOnlyAudio);
    if (m_info.bOnlyAudio)
        ShowVideoSet(false);
    // The quality box is usable only for a profile marked bAuto; its entries are not refilled
    // here.
    m_cmbVQuality->setEnabled(m_info.bAuto);
    m_category = QString::fromUtf8(m_info.category.c_str());
    m_formatId = QString::fromUtf8(m_info.formatId.c_str());

    QPlistRead* reader = formatDlgReader();
    auto codecName = [reader](const std::string& key) {
        std::string name = reader ? reader->getCodecsForKey(key) : std::string();
        // A codec without a display name is listed under its key, so no entry ends up blank.
        return QString::fromUtf8((name.empty() ? key : name).c_str());
    };
    enum Shown { Plain, Codec, Channel };
    // One row per box: the source list, how an entry is shown, whether its key is kept, and the
    // value to select. The pointers lead into m_info, which therefore must not be assigned again
    // while the loop runs.
    const struct
    {
        QZVComboBox* box;
        const std::vector<std::string>* entries;
        Shown shown;
        bool keyed;
        const std::string* current;
    } lists[] = {
        {m_cmbVEncoder, &m_info.videoEncoders, Codec, true, &m_info.videoEncoder},
        {m_cmbVResolution, &m_info.resolutions, Plain, false, &m_info.resolution},
        {m_cmbVFrame, &m_info.frameRates, Plain, false, &m_info.frameRate},
        {m_cmbVBitRate, &m_info.videoBitrates, Plain, false, &m_info.videoBitrateHigh},
        {m_cmbAEncoder, &m_info.audioEncoders, Codec, true, &m_info.audioEncoder},
        {m_cmbAChannel, &m_info.channelsList, Channel, true, &m_info.channels},
        {m_cmbASample, &m_info.sampleRates, Plain, false, &m_info.sampleRate},
        {m_cmbABitRate, &m_info.audioBitrates, Plain, false, &m_info.audioBitrateHigh},
    };
    for (const auto& l : lists) {
        // An emptied box selects its first new item by itself, so entry 0 stays selected when the
        // current value is not in the list.
        l.box->clear();
        for (const std::string& entry : *l.entries) {
            const QString key = QString::fromUtf8(entry.c_str());
            QString text = key;
            if (l.shown == Codec)
                text = codecName(entry);
            else if (l.shown == Channel)
                text = getChannelName(key);
            // For a keyed box the text and the key differ: channel "2" is added as "Stereo" with
            // "2" kept under UserRole, where formatDlgKey() finds it. For the plain lists the text
            // is already the value.
            l.box->addItem(text, QVariant());
            const int at = l.box->count() - 1;
            if (l.keyed)
                l.box->setItemData(at, key, Qt::UserRole);
            // Compares the raw entry, not the display text, because the record names its current
            // values by key.
            if (entry == *l.current)
                l.box->setCurrentIndex(at);
        }
    }
}

void QFormatSettingDlg::setVideoQuality(VideoQuality quality)
{
    m_quality = quality;
    if (quality == Customized) {
        // A held or stored choice ends the work here. Without one the profile is loaded as for
        // high quality, while m_quality still says Customized.
        if (SetDefaultValue(m_formatId))
            return;
        quality = HighQuality;
    }
    QPlistRead* reader = formatDlgReader();
    // Asks for the profile that belongs to the present choice: encoders and channel go in as keys,
    // the resolution as its text. The strings are built before the boxes are cleared by the
    // refill.
    FormatAllInfo* result = reader ? reader->GetFormatInfoForPlist(
                                         formatDlgBytes(m_category), formatDlgBytes(m_formatId),
                                         formatDlgBytes(formatDlgKey(m_cmbVEncoder)),
                                         formatDlgBytes(m_cmbVResolution->currentText()),
                                         formatDlgBytes(formatDlgKey(m_cmbAEncoder)),
                                         formatDlgBytes(formatDlgKey(m_cmbAChannel)))
                                   : nullptr;
    if (!result)
        return;
    setFormatInfoToCtrl(result, false);
    // An automatic profile takes the first entry of each list. Otherwise the preset differs in the
    // video bit rate alone, low for SmallSize and high for HighQuality.
    if (m_info.bAuto)
        ResetValue();
    else if (quality == SmallSize)
        formatDlgSelectText(m_cmbVBitRate, QString::fromUtf8(m_info.videoBitrateLow.c_str()));
    else if (quality == HighQuality)
        formatDlgSelectText(m_cmbVBitRate, QString::fromUtf8(m_info.videoBitrateHigh.c_str()));
    SaveCurrValue(m_selectWord);
}

bool QFormatSettingDlg::SetDefaultValue(QString formatId)
{
    // The choice held in this dialog comes before the stored one, so an edit that has not been
    // saved yet is not lost.
    QualitySet* record = m_heldQuality;
    if (!record)
        record = QVideoSettingXml::GetDefaultFormat(formatId);
    if (!record)
        return false;
    // The store's record is replaced by its next read: work on a copy.
    const QualitySet saved = *record;
    QPlistRead* reader = formatDlgReader();
    // The saved encoders, size and channel select the profile, so that the lists offered fit the
    // record being restored.
    FormatAllInfo* result =
        reader ? reader->GetFormatInfoForPlist(formatDlgBytes(m_category), formatDlgBytes(m_formatId),
                                               formatDlgBytes(saved.V_Encoder), formatDlgBytes(saved.V_Resolution),
                                               formatDlgBytes(saved.A_Encoder), formatDlgBytes(saved.A_Channel))
               : nullptr;
    // reset is false here; true would delete the held choice and clear the format id.
    setFormatInfoToCtrl(result, false);
    QualitySet check = saved;
    // Runs after the refill, which has selected the profile's own values. Where a list has no
    // matching text, that selection remains.
    setCheckValue(&check);
    // Reads the boxes back, so the held choice records what is really selected and not what was
    // asked for.
    getDefaultChagen();
    // Reports that a record was found, also when the reader gave no profile for it, so the caller
    // does not fall back to high quality.
    return true;
}

void QFormatSettingDlg::ResetValue()
{
    for (QZVComboBox* c : {m_cmbVEncoder, m_cmbVResolution, m_cmbVFrame, m_cmbVBitRate, m_cmbVQuality, m_cmbAEncoder,
                           m_cmbAChannel, m_cmbASample, m_cmbABitRate}) {
        // An empty box is skipped and stays at index -1. For the quality box, index 0 is "Auto".
        if (c->count() > 0)
            c->setCurrentIndex(0);
    }
}

void QFormatSettingDlg::SaveCurrValue(int& word)
{
    // Unsigned: a position shifted by 28 must not overflow.
    unsigned bits = unsigned(word);
    // Each box has four bits, from the video encoder at the top to the audio bit rate at the
    // bottom; the quality box is not included. A position has to lie in 0 to 15 to stay clear of
    // its neighbour. Starting from 0, video encoder 1 and audio bit rate 3 with the rest at 0 give
    // 0x10000003.
    bits |= unsigned(m_cmbVEncoder->currentIndex()) << 28;
    bits |= unsigned(m_cmbVResolution->currentIndex()) << 24;
    bits |= unsigned(m_cmbVFrame->currentIndex()) << 20;
    bits |= unsigned(m_cmbVBitRate->currentIndex()) << 16;
    bits |= unsigned(m_cmbAEncoder->currentIndex()) << 12;
    bits |= unsigned(m_cmbAChannel->currentIndex()) << 8;
    bits |= unsigned(m_cmbASample->currentIndex()) << 4;
    bits |= unsigned(m_cmbABitRate->currentIndex());
    word = int(bits);
}

void QFormatSettingDlg::setCheckValue(QualitySet* set)
{
    if (!set)
        return;
    // For a record with audio alone the video boxes keep what they have.
    if (!set->bOnlyAudio) {
        formatDlgSelectText(m_cmbVEncoder, set->V_Encoder);
        formatDlgSelectText(m_cmbVResolution, set->V_Resolution);
        formatDlgSelectText(m_cmbVFrame, set->V_FrameRate);
        formatDlgSelectText(m_cmbVBitRate, set->V_BitRate);
        formatDlgSelectText(m_cmbVQuality, set->V_Quality);
    }
    formatDlgSelectText(m_cmbAEncoder, set->A_Encoder);
    formatDlgSelectText(m_cmbAChannel, set->A_Channel);
    formatDlgSelectText(m_cmbASample, set->A_SampleRate);
    formatDlgSelectText(m_cmbABitRate, set->A_BitRate);
}

void QFormatSettingDlg::captureChoice(QualitySet& set) const
{
    // Encoders and channel are stored by key and the rest by text, the same forms in which the
    // profile reader is asked. The record can so be used for a query later on.
    set.bOnlyAudio = m_info.bOnlyAudio;
    set.V_Encoder = formatDlgKey(m_cmbVEncoder);
    set.A_Encoder = formatDlgKey(m_cmbAEncoder);
    set.A_Channel = formatDlgKey(m_cmbAChannel);
    set.V_Resolution = m_cmbVResolution->currentText();
    set.V_FrameRate = m_cmbVFrame->currentText();
    set.V_BitRate = m_cmbVBitRate->currentText();
    set.V_Quality = m_cmbVQuality->currentText();
    set.A_SampleRate = m_cmbASample->currentText();
    set.A_BitRate = m_cmbABitRate->currentText();
}

void QFormatSettingDlg::getDefaultChagen()
{
    // Made at the first choice and then overwritten in place, so there is one held record until
    // resetSetting() deletes it.
    if (!m_heldQuality)
        m_heldQuality = new QualitySet();
    captureChoice(*m_heldQuality);
}

void QFormatSettingDlg::OnOkSet()
{
    QualitySet fresh;
    // Takes the values from the boxes at this moment instead of from m_heldQuality, which may
    // still be null if nothing was chosen.
    captureChoice(fresh);
    QVideoSettingXml::SetDefaultFormat(m_formatId, &fresh);
}

void QFormatSettingDlg::CmbItemChange(int)
{
    QObject* from = sender();
    // The reload keeps the other three choices as they stand, so the lists of
    // the new profile belong to the encoder and size the user sees.
    std::string vEncoder = formatDlgBytes(formatDlgKey(m_cmbVEncoder));
    std::string resolution = formatDlgBytes(m_cmbVResolution->currentText());
    std::string aEncoder = formatDlgBytes(formatDlgKey(m_cmbAEncoder));
    std::string channel = formatDlgBytes(formatDlgKey(m_cmbAChannel));
    bool reload = false;
    auto changed = [](QZVComboBox* box, const std::string& current) {
        return box->currentText() != QString::fromUtf8(current.c_str());
    };
    // Encoder, channel and resolution can change what the profile offers, so they may call for a
    // reload. Frame rate, sample rate and audio bit rate do not.
    if (from == m_cmbVEncoder) {
        reload = changed(m_cmbVEncoder, m_info.videoEncoder);
    } else if (from == m_cmbAEncoder) {
        reload = changed(m_cmbAEncoder, m_info.audioEncoder);
    } else if (from == m_cmbAChannel) {
        reload = changed(m_cmbAChannel, m_info.channels);
    } else if (from == m_cmbVResolution) {
        reload = changed(m_cmbVResolution, m_info.resolution);
    } else if (from == m_cmbVBitRate) {
        // Bit rate and quality give way to each other: choosing one puts the other back on its
        // first entry.
        if (m_cmbVQuality->count() > 0)
            m_cmbVQuality->setCurrentIndex(0);
    } else if (from == m_cmbVQuality) {
        if (m_cmbVBitRate->count() > 0)
            m_cmbVBitRate->setCurrentIndex(0);
    }
    // Must come before the reload, which clears the boxes. A frame rate of "25", for example, is
    // held here, lost in the refill and selected again by setCheckValue() if the new list still
    // has it.
    getDefaultChagen();
    if (reload) {
        QPlistRead* reader = formatDlgReader();
        FormatAllInfo* result =
            reader ? reader->GetFormatInfoForPlist(formatDlgBytes(m_category), formatDlgBytes(m_formatId), vEncoder,
                                                   resolution, aEncoder, channel)
                   : nullptr;
        setFormatInfoToCtrl(result, false);
    }
    setCheckValue(m_heldQuality);
    // Sent for each choice the user makes, whether or not a new profile was loaded.
    emit emitCustomized();
}

void QFormatSettingDlg::InitFormatMap()
{
    QPlistRead* reader = formatDlgReader();
    std::vector<FormatBaseInfo>* list = reader ? reader->getCategoriesInfoList("General Audio") : nullptr;
    if (!list)
        return;
    // Maps the shown title to the format id. If two entries have the same title, the later one
    // replaces the earlier.
    for (const FormatBaseInfo& entry : *list)
        m_formatMap[entry.title] = entry.id;
}

void QFormatSettingDlg::OnChangeFormat(QString indexText)
{
    // find() is used because operator[] would add an unknown title to the map and so shift the
    // positions SetInitialFormat() counts.
    const auto it = m_formatMap.find(formatDlgBytes(indexText));
    const std::string id = it == m_formatMap.end() ? std::string() : it->second;
    QPlistRead* reader = formatDlgReader();
    // reset is true because a new format must not inherit the held choice of the old one. The
    // boxes are filled before listeners hear of the change.
    setFormatInfoToCtrl(reader ? reader->GetFormatInfoForPlist("General Audio", id, "", "", "", "") : nullptr, true);
    emit emitChangeFormat(id);
}

void QFormatSettingDlg::SetInitialFormat(QString formatId)
{
    const std::string id = formatDlgBytes(formatId);
    // The position in the map is used as the index in the box, so m_cmbAFormat has to list the
    // formats in the map's own order. The third entry of the map, for instance, selects index 2.
    int position = 0;
    for (const auto& entry : m_formatMap) {
        if (entry.second == id) {
            // A box with fewer entries than the map is left alone, and m_formatIndex with it.
            if (position < m_cmbAFormat->count()) {
                m_cmbAFormat->setCurrentIndex(position);
                m_formatIndex = position;
            }
            return;
        }
        ++position;
    }
}

void QFormatSettingDlg::OnBtnReset()
{
    // Sent first, so directly connected listeners run before the boxes are set back.
    emit emitReset();
    std::string title;
    // The map is keyed by title, so finding the title for an id takes a walk through its entries.
    for (const auto& entry : m_formatMap) {
        if (entry.second == "5000") {
            title = entry.first;
            break;
        }
    }
    formatDlgSelectText(m_cmbAFormat, QString::fromUtf8(title.c_str()));
    ResetValue();
}

void QFormatSettingDlg::on_m_btnClose_clicked()
{
    // Connected by its name through connectSlotsByName(); renaming the slot or the button's object
    // name would cut the link. The panel is just hidden and keeps its values.
    hide();
}

void QFormatSettingDlg::SetIsOnlyAudio(bool onlyAudio)
{
    m_btnVideo->setVisible(!onlyAudio);
    const QString face = onlyAudio ? QStringLiteral("/image/Format_Dlg/btn_audio_only.png")
                                   : QStringLiteral("/image/Format_Dlg/btn_audio.png");
    m_btnAudio->setButtonImage(QZVProjectPath::getResourcePath(QString()) + face, true);
    const QColor white(255, 255, 255);
    // White is used for the four text colours in either mode, replacing the dark grey that Init()
    // gave as the third.
    m_btnAudio->setTextColor(white, white, white, white);
}

void QFormatSettingDlg::resetControlLocation()
{
    if (!m_btnVideo)
        return;
    const int W = width();
    m_btnVideo->move(W / 2 - m_btnVideo->width(), 20);
    // A single tab is centred. Otherwise the video tab ends and the audio tab begins at W / 2.
    if (m_info.bOnlyAudio)
        m_btnAudio->move((W - m_btnAudio->width()) / 2, 20);
    else
        m_btnAudio->move(W / 2, 20);
    // The video button's bottom edge sets the row even when the button is hidden, so it is moved
    // in either case.
    const int top = m_btnVideo->geometry().bottom() + 20;
    // Five video columns of 80 px share six gaps, four audio columns of 90 px share five. At W =
    // 659 the gaps are 43 and 59, so the video boxes start at 43, 166, 289, 412 and 535 and the
    // audio boxes at 59, 208, 357 and 506. Below a width of 400 the video gap turns negative and
    // those columns overlap.
    const int d = (W - 400) / 6;
    const int e = (W - 360) / 5;
    const struct
    {
        QLabel* label;
        QZVComboBox* box;
        int x;
    } columns[] = {
        {m_labCodec, m_cmbVEncoder, d},
        {m_labReslution, m_cmbVResolution, 2 * d + 80},
        {m_labFrame, m_cmbVFrame, 3 * d + 160},
        {m_labBitRate, m_cmbVBitRate, 4 * d + 240},
        {m_labQuality, m_cmbVQuality, 5 * d + 320},
        {m_labACodec, m_cmbAEncoder, e},
        {m_labChannel, m_cmbAChannel, 2 * e + 90},
        {m_labSampleRate, m_cmbASample, 3 * e + 180},
        {m_labABitRate, m_cmbABitRate, 4 * e + 270},
    };
    // Both groups are placed whichever tab is open, so switching tabs needs no new layout.
    for (const auto& c : columns) {
        c.label->move(c.x, top);
        c.box->move(c.x, c.label->geometry().bottom() + 5);
    }
    m_btnClose->move(8, 5);
}

void QFormatSettingDlg::paintEvent(QPaintEvent*)
{
    // Shares its background with QFormatSetWgt, so a change to that function alters both panels.
    zvPaintFormatSheet(this);
}

#include "moc_QFormatSettingDlg.cpp"
