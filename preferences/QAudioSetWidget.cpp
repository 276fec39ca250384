/*
 * Edits the audio part of a format in five linked boxes: encoder, channel count, sample rate, bit
 * rate and bit depth. The current values live in m_curInfo and the fields left to the source in
 * m_useAuto, while setAudioCodecInfo() supplies the codecs on offer. Changes cascade: an encoder
 * refills the other boxes, a channel count refills the bit rates, and the refills try to stay near
 * the value held before. OnCmbChange() is the slot behind the boxes and ends by emitting
 * emitFormatChange. Filling a box can itself raise signals, so some methods save values first and
 * restore them afterwards.
 */
#include "QAudioSetWidget.h"

#include "QZVInitStyleManager.h"
#include "QZVSDComboBox.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

using namespace MEDIA_FORMAT;

bool cmpChannel(ChannelsParam* a, ChannelsParam* b)
{
    if (!a || !b)
        return false;
    return a->value < b->value;
}

QAudioSetWidget::QAudioSetWidget(QWidget* parent) : QZVWidget(parent)
{
    setBackgrounColor(Qt::transparent);
    InitBtn();
}

QAudioSetWidget::~QAudioSetWidget() = default;

void QAudioSetWidget::InitBtn()
{
    m_labAudio = new QLabel(this);
    m_labAEncoder = new QLabel(this);
    m_labSample = new QLabel(this);
    m_labChannel = new QLabel(this);
    m_labABitRate = new QLabel(this);
    m_labABitDepth = new QLabel(this);
    m_cmbAEncoder = new QZVSDComboBox(this);
    m_cmbSample = new QZVSDComboBox(this);
    m_cmbChannel = new QZVSDComboBox(this);
    m_cmbABitRate = new QZVSDComboBox(this);
    m_cmbABitDepth = new QZVSDComboBox(this);

    const std::pair<QLabel*, const char*> labels[] = {
        { m_labAudio, "QAudioSetWidget::m_labAudio" },       { m_labAEncoder, "QAudioSetWidget::m_labAEncoder" },
        { m_labSample, "QAudioSetWidget::m_labSample" },     { m_labChannel, "QAudioSetWidget::m_labChannel" },
        { m_labABitRate, "QAudioSetWidget::m_labABitRate" }, { m_labABitDepth, "QAudioSetWidget::m_labABitDepth" },
    };
    for (const auto& l : labels)
        QZVInitStyleManager::InitStyle(l.first, ZV_UI::ControlLabel, QString(), QString::fromLatin1(l.second));
    const std::pair<QZVSDComboBox*, const char*> boxes[] = {
        { m_cmbAEncoder, "QAudioSetWidget::m_cmbAEncoder" }, { m_cmbSample, "QAudioSetWidget::m_cmbSample" },
        { m_cmbChannel, "QAudioSetWidget::m_cmbChannel" },   { m_cmbABitRate, "QAudioSetWidget::m_cmbABitRate" },
        { m_cmbABitDepth, "QAudioSetWidget::m_cmbABitDepth" },
    };
    for (const auto& b : boxes) {
        QZVInitStyleManager::InitStyle(b.first, ZV_UI::ControlComboBox, QString(), QString::fromLatin1(b.second));
        b.first->setFocusPolicy(Qt::ClickFocus);
    }
    retranslateUi();
    // Bit depth and bit rate share one place in the layout, so the widget starts with the rate
    // shown and the depth hidden.
    if (m_autoShowBitDepth)
        setShowDitDepth(false);
    if (m_autoShowBitRate)
        setShowBitRate(true);

    // The encoder and channel boxes react to text changes made by code as well, because other
    // boxes are refilled from them. The other three react to user choices only, so filling them or
    // moving their index does not come back here.
    connect(m_cmbAEncoder, &QComboBox::currentTextChanged, this, &QAudioSetWidget::OnCmbChange);
    connect(m_cmbChannel, &QComboBox::currentTextChanged, this, &QAudioSetWidget::OnCmbChange);
    connect(m_cmbSample, QOverload<const QString&>::of(&QComboBox::activated), this, &QAudioSetWidget::OnCmbChange);
    connect(m_cmbABitRate, QOverload<const QString&>::of(&QComboBox::activated), this,
            &QAudioSetWidget::OnCmbChange);
    connect(m_cmbABitDepth, QOverload<const QString&>::of(&QComboBox::activated), this,
            &QAudioSetWidget::OnCmbChange);
}

void QAudioSetWidget::retranslateUi()
{
    m_labAudio->setText(QObject::tr("Audio:"));
    m_labAEncoder->setText(QObject::tr("Encoder:"));
    m_labSample->setText(QObject::tr("Sample Rate:"));
    m_labChannel->setText(QObject::tr("Channel:"));
    m_labABitRate->setText(QObject::tr("Bitrate:"));
    m_labABitDepth->setText(QObject::tr("Bit Depth:"));
}

void QAudioSetWidget::setAudioCodecInfo(std::vector<AudioCodecInfo> list)
{
    m_curCodec.codec = nullptr;
    m_codecs = std::move(list);
    // The first title inserted applies its codec at once; the current codec
    // is looked for, and kept, as it was before the list changed.
    const MediaDefInfo start = m_curInfo;
    m_cmbSample->clear();
    m_cmbChannel->clear();
    m_cmbABitRate->clear();
    m_cmbAEncoder->clear();
    addAutoEntry(m_cmbAEncoder, AutoACode);
    bool matched = false;
    const AudioCodecInfo* firstWithCodec = nullptr;
    for (const AudioCodecInfo& info : m_codecs) {
        if (!info.codec)
            continue;
        if (!firstWithCodec)
            firstWithCodec = &info;
        m_cmbAEncoder->addItem(info.codec->title);
        if (info.codec->title == start.ACode.title)
            matched = true;
    }
    // Undoes what the slots did to m_curInfo while the box was filled. With MP3 current and a list
    // of AAC and MP3, inserting AAC can select it and make it current; the saved copy brings MP3
    // back before the refill below.
    m_curInfo = start;
    if (m_codecs.empty()) {
        OnCmdCodecChange(autoText());
    } else {
        // When the current codec is not offered, the first entry that has a codec replaces it. If
        // no entry has one, the old title stays and the refill stops at the lookup.
        if (!matched && m_codecs.front().codec) {
            m_curInfo.ACode.setName(m_codecs.front().codec->Name());
            m_curInfo.ACode.title = m_codecs.front().codec->title;
        } else if (!matched && firstWithCodec) {
            m_curInfo.ACode.setName(firstWithCodec->codec->Name());
            m_curInfo.ACode.title = firstWithCodec->codec->title;
        }
        // Called directly, because the box may already show this title and then sends no signal.
        OnCmdCodecChange(m_curInfo.ACode.title);
    }
    setDefaultInfo(MediaDefInfo(m_curInfo), false);
}

void QAudioSetWidget::setDefaultInfo(MediaDefInfo defInfo, bool bUseAuto)
{
    m_curInfo = defInfo;
    if (bUseAuto) {
        // The low four bits are left out here and in getDefaultInfo(): 0x35 becomes 0x30.
        m_useAuto = QFlags<formatAutoPolicy>(defInfo.UseAutoFlags & ~0x00F);
        takeSetModelFrom(defInfo, false);
    }
    // The order follows the cascade: a new encoder refills all the other boxes and a new channel
    // count the bit rates, so a dependent box set earlier would be refilled. The texts have the
    // same form as the inserted entries, such as 48000 Hz.
    showValue(m_cmbAEncoder, AutoACode, !m_curInfo.ACode.title.isEmpty(), m_curInfo.ACode.title);
    showValue(m_cmbChannel, AutoChannels, m_curInfo.Channels > 0, QString::number(m_curInfo.Channels));
    showValue(m_cmbSample, AutoSampleRate, m_curInfo.SampleRate > 0,
              QString::number(m_curInfo.SampleRate) + QStringLiteral(" Hz"));
    showValue(m_cmbABitRate, AutoABitRate, m_curInfo.ABitRate > 0,
              QString::number(m_curInfo.ABitRate) + QStringLiteral(" kbps"));
    showValue(m_cmbABitDepth, AutoBitDepth, m_curInfo.BitDepth > 0,
              QString::number(m_curInfo.BitDepth) + QStringLiteral(" bit"));
}

// Writes only the audio fields and leaves the rest of defInfo alone. The flags are ORed in, so
// bits the caller already has set stay set.
void QAudioSetWidget::getDefaultInfo(MediaDefInfo& defInfo)
{
    defInfo.ACode.setName(m_curInfo.ACode.Name());
    defInfo.ACode.title = m_curInfo.ACode.title;
    defInfo.Channels = m_curInfo.Channels;
    defInfo.ABitRate = m_curInfo.ABitRate;
    defInfo.BitDepth = m_curInfo.BitDepth;
    defInfo.SampleRate = m_curInfo.SampleRate;
    defInfo.UseAutoFlags |= int(m_useAuto) & ~0x00F;
}

void QAudioSetWidget::takeBitRate(int bitRate)
{
    m_curInfo.ABitRate = bitRate;
    if (m_curSetModel == SetModel1)
        m_rememberBitRate = bitRate;
}

// Finds the changed box through sender(), so it works only as a slot: a direct call would match no
// branch. It can run nested, since an encoder change that alters the channel text enters it again,
// and emitFormatChange then goes out more than once.
void QAudioSetWidget::OnCmbChange(QString text)
{
    QObject* from = sender();
    // One field of a fixed list: "Auto" takes the source's value on a user
    // choice, a number is taken as it reads.
    auto fixedField = [this](QZVSDComboBox* box, formatAutoPolicy field, int sourceValue, int& value,
                             bool positiveOnly) {
        const QString current = box->currentText();
        const bool user = userChange(box);
        if (isAutoText(current)) {
            if (user) {
                m_useAuto |= field;
                value = sourceValue;
            }
            return;
        }
        if (user)
            m_useAuto &= ~QFlags<formatAutoPolicy>(field);
        const int n = readInt(current);
        if (positiveOnly ? n > 0 : n != 0)
            value = n;
    };
    if (from == m_cmbAEncoder) {
        OnCmdCodecChange(text);
    } else if (from == m_cmbChannel) {
        OnCmdChannelChange(text);
    } else if (from == m_cmbSample) {
        fixedField(m_cmbSample, AutoSampleRate, sourceDefaultInfo().SampleRate, m_curInfo.SampleRate, true);
    } else if (from == m_cmbABitRate) {
        const int before = m_curInfo.ABitRate;
        fixedField(m_cmbABitRate, AutoABitRate, sourceDefaultInfo().ABitRate, m_curInfo.ABitRate, false);
        if (m_curInfo.ABitRate != before && !inAutoUse(AutoABitRate))
            takeBitRate(m_curInfo.ABitRate);
    } else if (from == m_cmbABitDepth) {
        fixedField(m_cmbABitDepth, AutoBitDepth, sourceDefaultInfo().BitDepth, m_curInfo.BitDepth, false);
    }
    m_rememberBitRate = m_curInfo.ABitRate;
    emit emitFormatChange();
}

// Applies a codec title and refills the dependent boxes for it. Their old entries go first, so an
// empty or unknown title leaves no values of the former codec on offer. The auto text stands for
// the codec already in m_curInfo, or for the source's when the user has just chosen it.
void QAudioSetWidget::OnCmdCodecChange(QString codeName)
{
    m_cmbChannel->clear();
    addAutoEntry(m_cmbChannel, AutoChannels);
    m_cmbSample->clear();
    addAutoEntry(m_cmbSample, AutoSampleRate);
    m_cmbABitRate->clear();
    addAutoEntry(m_cmbABitRate, AutoABitRate);
    m_cmbABitDepth->clear();
    addAutoEntry(m_cmbABitDepth, AutoBitDepth);
    if (codeName.isEmpty())
        return;
    if (isAutoText(codeName)) {
        if (userChange(m_cmbAEncoder)) {
            m_useAuto |= AutoACode;
            const MediaDefInfo source = sourceDefaultInfo();
            m_curInfo.ACode.setName(source.ACode.Name());
            m_curInfo.ACode.title = source.ACode.title;
        }
        codeName = m_curInfo.ACode.title;
    } else if (userChange(m_cmbAEncoder)) {
        m_useAuto &= ~QFlags<formatAutoPolicy>(AutoACode);
    }
    // A failed lookup leaves its argument untouched, so the null set here is what tells that
    // nothing was found.
    m_curCodec.codec = nullptr;
    getCodecInfoByName(codeName, m_curCodec);
    if (!m_curCodec.codec)
        return;
    m_curInfo.ACode.setName(m_curCodec.codec->Name());
    m_curInfo.ACode.title = m_curCodec.codec->title;

    std::vector<ChannelsParam*> channels;
    for (QMediaFormatsParam* p : m_curCodec.Channels)
        channels.push_back(dynamic_cast<ChannelsParam*>(p));
    // Ascending order makes the last count not above the old one the largest such count. With 1, 2
    // and 6 on offer, 4 becomes 2 and 6 stays 6; 0 falls to the first entry, 1.
    std::stable_sort(channels.begin(), channels.end(), cmpChannel);
    const int startChannels = m_curInfo.Channels;
    // The first count inserted runs its own bit-rate refill; the chosen count
    // must start again from the bit rate this refill began with.
    const int startBitRate = m_curInfo.ABitRate;
    int tracked = -1;
    int chosen = 0;
    bool first = true;
    for (ChannelsParam* c : channels) {
        if (!c)
            continue;
        m_cmbChannel->addItem(QString::number(c->value));
        if (first || c->value <= startChannels) {
            tracked = m_cmbChannel->count() - 1;
            chosen = c->value;
        }
        first = false;
    }
    if (inAutoUse(AutoChannels)) {
        OnCmdChannelChange(autoText());
    } else if (tracked >= 0) {
        m_curInfo.Channels = chosen;
        m_curInfo.ABitRate = startBitRate;
        // setCurrentIndex() sends a signal only when the index changes, so for an index already
        // current the refill of the bit rates is called directly.
        if (m_cmbChannel->currentIndex() == tracked)
            OnCmdChannelChange(m_cmbChannel->itemText(tracked));
        else
            m_cmbChannel->setCurrentIndex(tracked);
    }

    if (m_curCodec.SampleRate) {
        // The values are sorted in a copy, because SampleRate is a pointer shared with the entry
        // in m_codecs.
        std::vector<int> rates = m_curCodec.SampleRate->values;
        std::sort(rates.begin(), rates.end());
        const int start = m_curInfo.SampleRate;
        int trackedRate = -1;
        int chosenRate = 0;
        for (size_t i = 0; i < rates.size(); ++i) {
            m_cmbSample->addItem(QString::number(rates[i]) + QStringLiteral(" Hz"));
            if (i == 0 || rates[i] <= start) {
                trackedRate = m_cmbSample->count() - 1;
                chosenRate = rates[i];
            }
        }
        if (inAutoUse(AutoSampleRate)) {
            m_cmbSample->setCurrentIndex(0);
        } else if (trackedRate >= 0) {
            m_cmbSample->setCurrentIndex(trackedRate);
            m_curInfo.SampleRate = chosenRate;
        } else {
            m_cmbSample->setCurrentIndex(0);
        }
    }

    autoShowBitDepath(m_curCodec.useBitDepth);

    if (m_curCodec.useBitDepth) {
        const int start = m_curInfo.BitDepth;
        int trackedDepth = -1;
        int chosenDepth = 0;
        // The depths are taken in the codec's order, without sorting: the pick is the last one
        // listed that is not above the old depth, so 16, 24, 32 with an old depth of 24 gives 24.
        for (size_t i = 0; i < m_curCodec.BitDepth.size(); ++i) {
            const int depth = m_curCodec.BitDepth[i];
            m_cmbABitDepth->addItem(QString::number(depth) + QStringLiteral(" bit"));
            if (i == 0 || depth <= start) {
                trackedDepth = m_cmbABitDepth->count() - 1;
                chosenDepth = depth;
            }
        }
        if (inAutoUse(AutoBitDepth)) {
            m_cmbABitDepth->setCurrentIndex(0);
        } else if (trackedDepth >= 0) {
            m_cmbABitDepth->setCurrentIndex(trackedDepth);
            m_curInfo.BitDepth = chosenDepth;
        } else {
            m_cmbABitDepth->setCurrentIndex(0);
        }
    }
}

// Copies the first entry whose title equals name into info. Without a match info is left as it
// was, so the caller has to clear info.codec beforehand.
void QAudioSetWidget::getCodecInfoByName(QString name, AudioCodecInfo& info)
{
    if (name.isEmpty() || m_codecs.empty())
        return;
    for (const AudioCodecInfo& entry : m_codecs) {
        if (!entry.codec || entry.codec->title != name)
            continue;
        info.setSortId(entry.sortId());
        info.codec = entry.codec;
        info.videoCodec = entry.videoCodec;
        info.SampleRate = entry.SampleRate;
        info.useBitDepth = entry.useBitDepth;
        info.useBitRate = entry.useBitRate;
        info.Channels = entry.Channels;
        info.BitDepth = entry.BitDepth;
        return;
    }
}

// Refills the bit rates for one channel count. The count is stored only when the current codec
// offers it, and a count without a bit-rate list leaves the box with no rates to choose.
void QAudioSetWidget::OnCmdChannelChange(QString strChannel)
{
    m_cmbABitRate->clear();
    addAutoEntry(m_cmbABitRate, AutoABitRate);
    if (strChannel.isEmpty())
        return;
    if (isAutoText(strChannel)) {
        if (userChange(m_cmbChannel)) {
            m_useAuto |= AutoChannels;
            m_curInfo.Channels = sourceDefaultInfo().Channels;
        }
        strChannel = QString::number(m_curInfo.Channels);
    } else if (userChange(m_cmbChannel)) {
        m_useAuto &= ~QFlags<formatAutoPolicy>(AutoChannels);
    }
    const int n = strChannel.trimmed().toInt(nullptr, 10);
    for (QMediaFormatsParam* p : m_curCodec.Channels) {
        auto* c = dynamic_cast<ChannelsParam*>(p);
        if (!c || c->value != n)
            continue;
        m_curInfo.Channels = n;
        if (!c->bitRate)
            continue;
        std::vector<int> values = c->bitRate->values;
        std::sort(values.begin(), values.end());
        const int start = m_curInfo.ABitRate;
        // midData acts as a lower bound when it is positive and in the list. With 96, 128, 192 and
        // 320, an old rate of 160 and a middle of 192, the last match is 192; without a middle it
        // is 128, and an old rate of 320 stays 320.
        const int mid = c->bitRate->midData;
        int tracked = -1;
        int chosen = 0;
        for (int v : values) {
            m_cmbABitRate->addItem(QString::number(v) + QStringLiteral(" kbps"));
            // No first-entry fallback here: nothing qualifying keeps the rate.
            if ((mid > 0 && v == mid) || v <= start) {
                tracked = m_cmbABitRate->count() - 1;
                chosen = v;
            }
        }
        if (inAutoUse(AutoABitRate)) {
            m_cmbABitRate->setCurrentIndex(0);
        } else if (tracked >= 0) {
            takeBitRate(chosen);
            m_cmbABitRate->setCurrentIndex(tracked);
        } else {
            m_cmbABitRate->setCurrentIndex(0);
        }
    }
}

// Applies a preset to the bit rate, using the rates that belong to the current channel count;
// entry stays null when the codec has none for it.
void QAudioSetWidget::OnSetModelChange(FormatSetModel model)
{
    QMediaFormatsParam* entry = nullptr;
    for (QMediaFormatsParam* p : m_curCodec.Channels) {
        auto* c = dynamic_cast<ChannelsParam*>(p);
        if (c && c->value == m_curInfo.Channels)
            entry = c->bitRate;
    }
    applyPreset(model, entry, m_curInfo.ABitRate, m_cmbABitRate, AutoABitRate);
}

void QAudioSetWidget::setShowBitRate(bool bShow)
{
    m_labABitRate->setVisible(bShow);
    m_cmbABitRate->setVisible(bShow);
}

void QAudioSetWidget::setShowDitDepth(bool bShow)
{
    m_labABitDepth->setVisible(bShow);
    m_cmbABitDepth->setVisible(bShow);
}

// Shows either the bit depth or the bit rate, depending on the codec; each of the two is switched
// only while its auto-show flag is set.
void QAudioSetWidget::autoShowBitDepath(bool depth)
{
    if (m_autoShowBitDepth)
        setShowDitDepth(depth);
    if (m_autoShowBitRate)
        setShowBitRate(!depth);
}

void QAudioSetWidget::resetControlLocation()
{
    // The labels are sized first because their widths, which change with the language, place them
    // below.
    for (QLabel* l : { m_labAudio, m_labAEncoder, m_labSample, m_labChannel, m_labABitRate, m_labABitDepth })
        l->adjustSize();
    const int W = width();
    // The right edge sits at x = 67, ten pixels before the line that paintEvent() draws from 77,
    // and the centre at that line's height, y = 10.
    m_labAudio->move(67 - m_labAudio->width(), 10 - m_labAudio->height() / 2);
    const int w = m_cmbAEncoder->width();
    // In a widget 400 wide with boxes of 120, the left column starts at 200 - 120 + 30 = 110 and
    // the right one at 400 - 120 - 20 = 260.
    m_cmbAEncoder->setGeometry(W / 2 - w + 30, 30, 120, 22);
    m_cmbSample->setGeometry(m_cmbAEncoder->x(), m_cmbAEncoder->y() + m_cmbAEncoder->height() - 1 + 8, 120, 22);
    const int wc = m_cmbChannel->width();
    m_cmbChannel->setGeometry(W - wc - 20, m_cmbAEncoder->y(), 120, 22);
    m_cmbABitRate->setGeometry(m_cmbChannel->x(), m_cmbSample->y(), 120, 22);
    m_cmbABitDepth->setGeometry(m_cmbABitRate->geometry());
    auto besideBox = [](QLabel* label, QWidget* box) {
        label->move(box->x() - label->width() - 10, box->y() + box->height() / 2 - label->height() / 2);
    };
    besideBox(m_labAEncoder, m_cmbAEncoder);
    besideBox(m_labSample, m_cmbSample);
    besideBox(m_labChannel, m_cmbChannel);
    besideBox(m_labABitRate, m_cmbABitRate);
    besideBox(m_labABitDepth, m_cmbABitDepth);
}

void QAudioSetWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(240, 242, 245));
    // Starts right of m_labAudio and stops 20 pixels short of the edge, where the right column of
    // boxes ends too.
    painter.drawLine(77, 10, width() - 20, 10);
}

#include "moc_QAudioSetWidget.cpp"
