/*
 * Lets the user pick a video encoder and then a size, frame rate, bit rate and quality from what
 * that encoder offers. Box changes go through OnCmbChange(), which identifies the box by sender()
 * and stores the choice in m_curInfo. An encoder change refills the size, frame rate and bit-rate
 * boxes, and a size change refills the bit-rate box, with the earlier values steering the new
 * selection. m_useAuto holds the settings left on automatic. setVideoCodecInfo() must supply the
 * encoders before setDefaultInfo() can resolve a stored encoder title to its lists;
 * getDefaultInfo() hands the edited values back.
 */
#include "QVideoSetWidget.h"

#include "QZVInitStyleManager.h"
#include "QZVSDComboBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

using namespace MEDIA_FORMAT;

namespace {

// Typed sizes outside this range never reach an encoder.
const int kVideoSetMinSide = 16;
// Both limits are inclusive. An accepted size covers at most 8192 * 8192 = 67108864 pixels, so its
// area fits a 32-bit unsigned value in the comparisons below.
const int kVideoSetMaxSide = 8192;
// Applied to typed bit rates only, in OnBitRateEidtFinish(); values from an encoder's list are not
// clamped.
const int kVideoSetMaxBitRate = 1000000; // kbps

// Reads "W*H", "WxH" or "WXH" as signed numbers; false without a separator.
bool videoSetReadSize(const QString& text, int& width, int& height)
{
    QChar separator;
    // The characters are tried in this order, not by their position in the text. Once one is
    // found, the text is split at its first occurrence.
    for (QChar c : { QLatin1Char('*'), QLatin1Char('x'), QLatin1Char('X') }) {
        if (text.contains(c)) {
            separator = c;
            break;
        }
    }
    if (separator.isNull())
        return false;
    const int at = text.indexOf(separator);
    // Text that starts with the separator, such as "x1080", has no width and is refused. On false,
    // width and height keep the caller's values.
    if (at <= 0)
        return false;
    // A part that is not a number becomes 0, so "1920xabc" returns true with 1920 and 0. Callers
    // therefore have to pass the result through videoSetSizeInRange().
    width = text.left(at).trimmed().toInt(nullptr, 10);
    height = text.mid(at + 1).trimmed().toInt(nullptr, 10);
    return true;
}

bool videoSetSizeInRange(int width, int height)
{
    return width >= kVideoSetMinSide && width <= kVideoSetMaxSide && height >= kVideoSetMinSide &&
           height <= kVideoSetMaxSide;
}

QString videoSetSizeText(int width, int height)
{
    return resolutionToText(unsigned(width), unsigned(height), QStringLiteral("x"));
}

} // namespace

// Compares the rate value only; fps and scale play no part, so under stable_sort equal rates stay
// in the encoder's order.
bool cmpFrameRate(FrameRate a, FrameRate b)
{
    return a.value < b.value;
}

// Orders by width and then by height, not by area: 1280x720 comes before 1920x800, and that before
// 1920x1080.
bool cmpResolution(QResolutionsParam* a, QResolutionsParam* b)
{
    if (!a || !b)
        return false;
    if (a->width != b->width)
        return a->width < b->width;
    return a->height < b->height;
}

QVideoSetWidget::QVideoSetWidget(QWidget* parent) : QZVWidget(parent)
{
    // Until an encoder has been looked up, the panel counts as driven by bit rate, not by quality.
    m_curCodec.useBitRate = true;
    m_curCodec.useQuality = false;
    InitBtn();
    setBackgrounColor(Qt::transparent);
}

QVideoSetWidget::~QVideoSetWidget() = default;

void QVideoSetWidget::InitBtn()
{
    m_cmbResolution = new QZVSDComboBox(this);
    m_cmbFrame = new QZVSDComboBox(this);
    m_cmbVEncoder = new QZVSDComboBox(this);
    m_cmbVBitRate = new QZVSDComboBox(this);
    m_cmbQuality = new QZVSDComboBox(this);
    m_labVEncoder = new QLabel(this);
    m_labFrame = new QLabel(this);
    m_labVBitRate = new QLabel(this);
    m_labVideo = new QLabel(this);
    m_labResolution = new QLabel(this);
    m_labQuality = new QLabel(this);
    // Has to come before the lineEdit() connections below, because a combo box that is not
    // editable has no line edit and returns null.
    m_cmbResolution->setEditable(true);
    m_cmbVBitRate->setEditable(true);

    const std::pair<QLabel*, const char*> labels[] = {
        { m_labVEncoder, "QAudioSetWidget::m_labVEncoder" }, { m_labFrame, "QAudioSetWidget::m_labFrame" },
        { m_labVBitRate, "QAudioSetWidget::m_labVBitRate" }, { m_labVideo, "QAudioSetWidget::m_labVideo" },
        { m_labResolution, "QAudioSetWidget::m_labResolution" }, { m_labQuality, "QAudioSetWidget::m_labQuality" },
    };
    for (const auto& l : labels)
        QZVInitStyleManager::InitStyle(l.first, ZV_UI::ControlLabel, QString(), QString::fromLatin1(l.second));
    const std::pair<QZVSDComboBox*, const char*> boxes[] = {
        { m_cmbResolution, "QAudioSetWidget::m_cmbResolution" }, { m_cmbFrame, "QAudioSetWidget::m_cmbFrame" },
        { m_cmbVEncoder, "QAudioSetWidget::m_cmbVEncoder" }, { m_cmbVBitRate, "QAudioSetWidget::m_cmbVBitRate" },
        { m_cmbQuality, "QAudioSetWidget::m_cmbQuality" },
    };
    for (const auto& b : boxes)
        QZVInitStyleManager::InitStyle(b.first, ZV_UI::ControlComboBox, QString(), QString::fromLatin1(b.second));

    // With click focus these boxes are left out of the Tab order; the two editable boxes keep
    // their own policy.
    m_cmbFrame->setFocusPolicy(Qt::ClickFocus);
    m_cmbQuality->setFocusPolicy(Qt::ClickFocus);
    m_cmbVEncoder->setFocusPolicy(Qt::ClickFocus);
    retranslateUi();

    m_cmbQuality->addItem(autoText());
    // Adds 10% to 100% in steps of ten. OnCmbChange() reads the digits before the percent sign
    // back, so the sign must stay part of the text.
    for (int q = 10; q <= 100; q += 10)
        m_cmbQuality->addItem(QString::number(q) + QStringLiteral("%"));

    // The encoder and resolution boxes report program changes too; the
    // others react to user activation only.
    connect(m_cmbVEncoder, &QComboBox::currentTextChanged, this, &QVideoSetWidget::OnCmbChange);
    connect(m_cmbResolution, &QComboBox::currentTextChanged, this, &QVideoSetWidget::OnCmbChange);
    connect(m_cmbVBitRate, QOverload<const QString&>::of(&QComboBox::activated), this,
            &QVideoSetWidget::OnCmbChange);
    connect(m_cmbFrame, QOverload<const QString&>::of(&QComboBox::activated), this, &QVideoSetWidget::OnCmbChange);
    connect(m_cmbQuality, QOverload<const QString&>::of(&QComboBox::activated), this,
            &QVideoSetWidget::OnCmbChange);
    // editingFinished comes on Return or when the field loses focus, so a typed size is corrected
    // only once it is complete, not on each keystroke.
    connect(m_cmbResolution->lineEdit(), &QLineEdit::editingFinished, this,
            &QVideoSetWidget::OnResolutionEditFinish);
    connect(m_cmbVBitRate->lineEdit(), &QLineEdit::editingFinished, this, &QVideoSetWidget::OnBitRateEidtFinish);

    // Quality stays hidden until OnCmdCodecChange() finds an encoder that uses it.
    m_labQuality->hide();
    m_cmbQuality->hide();
}

void QVideoSetWidget::retranslateUi()
{
    m_labVideo->setText(QObject::tr("Video:"));
    m_labVEncoder->setText(QObject::tr("Encoder:"));
    m_labFrame->setText(QObject::tr("Frame Rate:"));
    m_labVBitRate->setText(QObject::tr("Bitrate:"));
    m_labResolution->setText(QObject::tr("Resolution:"));
    m_labQuality->setText(QObject::tr("Quality:"));
    for (QLabel* l : { m_labVideo, m_labVEncoder, m_labFrame, m_labVBitRate, m_labResolution, m_labQuality })
        l->adjustSize();
}

void QVideoSetWidget::setVideoCodecInfo(const std::vector<VideoCodecInfo>& list)
{
    // Dropped first because clearing the boxes can run the change handlers; with no codec,
    // getBitRate() returns null and they cannot use entries of the old list.
    m_curCodec.codec = nullptr;
    // When handed its own list, the method only rebuilds the boxes.
    if (&list != &m_codecs)
        m_codecs = list;
    m_cmbVEncoder->clear();
    m_cmbResolution->clear();
    m_cmbFrame->clear();
    m_cmbVBitRate->clear();
    addAutoEntry(m_cmbVEncoder, AutoVCode);
    for (const VideoCodecInfo& info : m_codecs) {
        // An item added to an empty box becomes the current one, and that change already runs
        // OnCmbChange() and fills the dependent boxes.
        if (info.codec)
            m_cmbVEncoder->addItem(info.codec->title);
    }
}

void QVideoSetWidget::setDefaultInfo(MediaDefInfo defInfo, bool bUseAuto)
{
    m_curInfo = defInfo;
    if (bUseAuto) {
        // Bits 4 to 8 are masked out, so flags of 0x1F3 leave 0x003. This is done before any box
        // is set, because setting the encoder can start a refill that branches on inAutoUse().
        m_useAuto = QFlags<formatAutoPolicy>(defInfo.UseAutoFlags & ~0x1F0);
        takeSetModelFrom(defInfo, true);
    }
    // The encoder comes first: when its text changes, the other boxes are refilled and m_curInfo
    // may be adjusted to the encoder's lists. The lines below then show the adjusted values.
    showValue(m_cmbVEncoder, AutoVCode, !m_curInfo.VCode.title.isEmpty(), m_curInfo.VCode.title);
    showValue(m_cmbResolution, AutoResolution, m_curInfo.width != 0 && m_curInfo.height != 0,
              videoSetSizeText(m_curInfo.width, m_curInfo.height));
    showValue(m_cmbFrame, AutoFrameRate, m_curInfo.FrameRate > 0, frameRateText(m_curInfo.FrameRate));
    // A zero bit rate is shown as a number, not as the first entry.
    showValue(m_cmbVBitRate, AutoVBitRate, true, QString::number(m_curInfo.VBitRate) + QStringLiteral(" kbps"));
    // Quality has no automatic flag, hence the policy of 0; a Quality of 0 itself selects the
    // first entry.
    showValue(m_cmbQuality, formatAutoPolicy(0), m_curInfo.Quality > 0,
              QString::number(m_curInfo.Quality) + QStringLiteral("%"));
}

void QVideoSetWidget::getDefaultInfo(MediaDefInfo& defInfo)
{
    defInfo.VCode.setName(m_curInfo.VCode.Name());
    defInfo.VCode.title = m_curInfo.VCode.title;
    defInfo.width = m_curInfo.width;
    defInfo.height = m_curInfo.height;
    defInfo.FrameRate = m_curInfo.FrameRate;
    defInfo.fps = m_curInfo.fps;
    defInfo.scale = m_curInfo.scale;
    defInfo.VBitRate = m_curInfo.VBitRate;
    defInfo.Quality = m_curInfo.Quality;
    // The flags are merged with OR, so bits already set in defInfo survive, and bits 4 to 8 are
    // never added from here.
    defInfo.UseAutoFlags |= int(m_useAuto) & ~0x1F0;
}

// Stores the bit rate in use; only under SetModel1 does it also become the remembered one.
void QVideoSetWidget::takeBitRate(int bitRate)
{
    m_curInfo.VBitRate = bitRate;
    if (m_curSetModel == SetModel1)
        m_rememberBitRate = bitRate;
}

void QVideoSetWidget::OnCmbChange(QString text)
{
    // sender() is valid only while a signal is being delivered. Called directly, this method would
    // match no branch and merely remember the bit rate and emit.
    QObject* from = sender();
    if (from == m_cmbVEncoder) {
        OnCmdCodecChange(text);
    } else if (from == m_cmbResolution) {
        OnCmdResolutionChange(text);
    } else if (from == m_cmbFrame) {
        const QString current = m_cmbFrame->currentText();
        const bool user = userChange(m_cmbFrame);
        if (isAutoText(current)) {
            if (user) {
                m_useAuto |= AutoFrameRate;
                // Value, fps and scale are copied together, since the fraction has to describe the
                // same rate as FrameRate.
                const MediaDefInfo source = sourceDefaultInfo();
                m_curInfo.FrameRate = source.FrameRate;
                m_curInfo.fps = source.fps;
                m_curInfo.scale = source.scale;
            }
        } else {
            if (user)
                m_useAuto &= ~QFlags<formatAutoPolicy>(AutoFrameRate);
            // Text without a readable positive rate leaves the stored rate untouched.
            const float v = readFloat(current);
            if (v > 0) {
                m_curInfo.FrameRate = v;
                // Rates just below 24, 30 and 60 are stored as exact fractions: 23.976 becomes
                // 24000/1001, 29.97 becomes 30000/1001 and 59.94 becomes 60000/1001.
                if (v > 23.5f && double(v) < 23.99) {
                    m_curInfo.fps = 24000;
                    m_curInfo.scale = 1001;
                } else if (v > 29.5f && double(v) < 29.99) {
                    m_curInfo.fps = 30000;
                    m_curInfo.scale = 1001;
                } else if (v > 59.5f && double(v) < 59.99) {
                    m_curInfo.fps = 60000;
                    m_curInfo.scale = 1001;
                } else {
                    // The small addition keeps a rate a hair under a whole number from being cut
                    // down: 29.995 becomes 30, while 12.5 becomes 12.
                    m_curInfo.fps = int(v + 0.01f);
                    m_curInfo.scale = 1;
                }
            }
        }
    } else if (from == m_cmbVBitRate) {
        const QString current = m_cmbVBitRate->currentText();
        const bool user = userChange(m_cmbVBitRate);
        if (isAutoText(current)) {
            if (user) {
                m_useAuto |= AutoVBitRate;
                m_curInfo.VBitRate = sourceDefaultInfo().VBitRate;
            }
        } else {
            if (user)
                m_useAuto &= ~QFlags<formatAutoPolicy>(AutoVBitRate);
            const int n = readInt(current);
            if (n != 0)
                takeBitRate(n);
        }
    } else if (from == m_cmbQuality) {
        const QString current = m_cmbQuality->currentText();
        const int percent = current.indexOf(QLatin1Char('%'));
        // The automatic entry has no percent sign and gives 0, the value setDefaultInfo() shows as
        // that entry; "70%" gives 70.
        m_curInfo.Quality = percent < 0 ? 0 : current.left(percent).trimmed().toInt();
    }
    // Runs for each box and also for nested calls: an encoder change that moves the resolution box
    // comes through here again, so emitFormatChange can fire more than once for one choice.
    m_rememberBitRate = m_curInfo.VBitRate;
    emit emitFormatChange();
}

void QVideoSetWidget::OnCmdCodecChange(QString codeName)
{
    m_cmbResolution->clear();
    addAutoEntry(m_cmbResolution, AutoResolution);
    m_cmbFrame->clear();
    addAutoEntry(m_cmbFrame, AutoFrameRate);
    m_cmbVBitRate->clear();
    // An empty name comes from clearing the box. The dependent lists are emptied, but the stored
    // encoder and size are kept.
    if (codeName.isEmpty())
        return;
    if (isAutoText(codeName)) {
        if (userChange(m_cmbVEncoder)) {
            m_useAuto |= AutoVCode;
            const MediaDefInfo source = sourceDefaultInfo();
            m_curInfo.VCode.setName(source.VCode.Name());
            m_curInfo.VCode.title = source.VCode.title;
        }
        // The box goes on showing the automatic entry while the lists are filled for the encoder
        // that is actually stored.
        codeName = m_curInfo.VCode.title;
    } else if (userChange(m_cmbVEncoder)) {
        m_useAuto &= ~QFlags<formatAutoPolicy>(AutoVCode);
    }
    // getCodecInfoByName() leaves its output alone when nothing matches, so the pointer is cleared
    // first and null afterwards means not found.
    m_curCodec.codec = nullptr;
    getCodecInfoByName(codeName, m_curCodec);
    if (!m_curCodec.codec)
        return;
    m_curInfo.VCode.setName(m_curCodec.codec->Name());
    m_curInfo.VCode.title = m_curCodec.codec->title;

    // Resolutions: the largest not above the size the refill started from.
    std::vector<QResolutionsParam*> sizes;
    for (QMediaFormatsParam* p : m_curCodec.Resolution)
        sizes.push_back(dynamic_cast<QResolutionsParam*>(p));
    std::stable_sort(sizes.begin(), sizes.end(), cmpResolution);
    // Taken before the loop, because filling the box can change m_curInfo. From 1920x1080 (2073600
    // pixels), a list of 1280x720, 1920x1080 and 3840x2160 settles on 1920x1080; from 640x360 the
    // first entry is taken although it is larger.
    const unsigned startArea = unsigned(m_curInfo.width) * unsigned(m_curInfo.height);
    // The first size inserted runs its own bit-rate refill; the chosen size
    // must start again from the bit rate this refill began with.
    const int startBitRate = m_curInfo.VBitRate;
    int tracked = -1;
    QResolutionsParam* trackedSize = nullptr;
    bool first = true;
    for (QResolutionsParam* r : sizes) {
        if (!r)
            continue;
        m_cmbResolution->addItem(resolutionToText(r->width, r->height, QStringLiteral("x")));
        if (first || r->width * r->height <= startArea) {
            tracked = m_cmbResolution->count() - 1;
            trackedSize = r;
        }
        first = false;
    }
    if (inAutoUse(AutoResolution)) {
        // Called directly because the box already shows its first entry and would send no signal;
        // the stored size is kept and only the bit rates are refilled.
        OnCmdResolutionChange(autoText());
    } else if (trackedSize) {
        m_curInfo.width = int(trackedSize->width);
        m_curInfo.height = int(trackedSize->height);
        m_curInfo.VBitRate = startBitRate;
        // setCurrentIndex() sends nothing when the index stays the same, so the refill is then run
        // by hand; otherwise the box's signal runs it through OnCmbChange().
        if (m_cmbResolution->currentIndex() == tracked)
            OnCmdResolutionChange(m_cmbResolution->itemText(tracked));
        else
            m_cmbResolution->setCurrentIndex(tracked);
    } else {
        m_cmbResolution->setCurrentIndex(0);
    }

    // If the encoder carries no FrameRateParam, the frame rate box keeps just what addAutoEntry()
    // put there and the stored rate is unchanged.
    if (auto* rates = dynamic_cast<FrameRateParam*>(m_curCodec.FrameRate)) {
        std::vector<FrameRate> list = rates->frameRates;
        std::stable_sort(list.begin(), list.end(), cmpFrameRate);
        const float startRate = m_curInfo.FrameRate;
        int trackedRate = -1;
        FrameRate chosen;
        for (size_t i = 0; i < list.size(); ++i) {
            m_cmbFrame->addItem(frameRateText(list[i].value));
            // The highest rate not above the old one wins, or else the lowest: from 30, the list
            // 24, 25, 29.97, 60 gives 29.97; from 15 it gives 24.
            if (i == 0 || list[i].value <= startRate) {
                trackedRate = m_cmbFrame->count() - 1;
                chosen = list[i];
            }
        }
        if (inAutoUse(AutoFrameRate)) {
            m_cmbFrame->setCurrentIndex(0);
        } else if (trackedRate >= 0) {
            m_cmbFrame->setCurrentIndex(trackedRate);
            // This box reports user activation only, so selecting the index does not store the
            // rate and it has to be written here.
            m_curInfo.FrameRate = chosen.value;
            m_curInfo.fps = chosen.fps;
            m_curInfo.scale = chosen.scale;
        } else {
            m_cmbFrame->setCurrentIndex(0);
        }
    }

    if (m_autoShowQuality)
        showQuality(m_curCodec.useQuality);
    if (m_autoShowBitRate)
        showBitRate(m_curCodec.useBitRate);
    // The audio codecs go out last, after the video values have settled.
    emit emitAudioCodeChange(m_curCodec.ACode);
}

// Copies the first entry whose title equals the name. Entries without a codec are skipped, and
// info stays unchanged if none matches.
void QVideoSetWidget::getCodecInfoByName(QString name, VideoCodecInfo& info)
{
    if (name.isEmpty() || m_codecs.empty())
        return;
    for (const VideoCodecInfo& entry : m_codecs) {
        if (!entry.codec || entry.codec->title != name)
            continue;
        info.setSortId(entry.sortId());
        info.codec = entry.codec;
        info.FrameRate = entry.FrameRate;
        info.useQuality = entry.useQuality;
        info.useBitRate = entry.useBitRate;
        info.Resolution = entry.Resolution;
        info.ACode = entry.ACode;
        return;
    }
}

void QVideoSetWidget::OnCmdResolutionChange(QString strResolution)
{
    m_cmbVBitRate->clear();
    addAutoEntry(m_cmbVBitRate, AutoVBitRate);
    if (strResolution.isEmpty())
        return;
    if (isAutoText(strResolution)) {
        if (userChange(m_cmbResolution)) {
            m_useAuto |= AutoResolution;
            const MediaDefInfo source = sourceDefaultInfo();
            m_curInfo.width = source.width;
            m_curInfo.height = source.height;
        }
        // The automatic entry is turned into the stored size, so the lookup below works the same
        // way for both cases.
        strResolution = videoSetSizeText(m_curInfo.width, m_curInfo.height);
    } else if (userChange(m_cmbResolution)) {
        m_useAuto &= ~QFlags<formatAutoPolicy>(AutoResolution);
    }
    QMediaFormatsParam* entry = getBitRate(strResolution, true);
    // With no bit rates to offer, the method stops before the new size is taken over.
    if (!entry || entry->values.empty())
        return;
    // A size outside the accepted range (a half-typed or absurd entry) is
    // never taken over; the bit rates of the nearest entry are still offered.
    int w = m_curInfo.width;
    int h = m_curInfo.height;
    if (videoSetReadSize(strResolution, w, h) && videoSetSizeInRange(w, h)) {
        m_curInfo.width = w;
        m_curInfo.height = h;
    }
    // Sorted as a copy, which leaves the order inside the encoder's own entry alone.
    std::vector<int> values = entry->values;
    std::sort(values.begin(), values.end());
    const int start = m_curInfo.VBitRate;
    int tracked = -1;
    int chosen = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        m_cmbVBitRate->addItem(QString::number(values[i]) + QStringLiteral(" kbps"));
        // The last match in ascending order wins, so midData acts as a lower bound. With 1000,
        // 2000, 4000, 8000 and midData 4000, a start of 1500 gives 4000 and a start of 9000 gives
        // 8000; with midData 0, a start of 1500 gives 1000.
        if (i == 0 || values[i] <= start || (entry->midData > 0 && values[i] == entry->midData)) {
            tracked = m_cmbVBitRate->count() - 1;
            chosen = values[i];
        }
    }
    if (inAutoUse(AutoVBitRate)) {
        m_cmbVBitRate->setCurrentIndex(0);
    } else {
        m_cmbVBitRate->setCurrentIndex(tracked);
        // The box does not report program changes, so the selected value is stored explicitly.
        takeBitRate(chosen);
    }
}

QMediaFormatsParam* QVideoSetWidget::getBitRate(QString strResolution, bool nearest)
{
    if (!m_curCodec.codec || strResolution.isEmpty())
        return nullptr;
    unsigned width = 0;
    unsigned height = 0;
    resolutionFromText(width, height, strResolution);
    QResolutionsParam* candidate = nullptr;
    for (QMediaFormatsParam* p : m_curCodec.Resolution) {
        auto* r = dynamic_cast<QResolutionsParam*>(p);
        if (!r)
            continue;
        if (nearest) {
            // Compares areas and keeps the last fitting entry in list order: 1600x900 (1440000
            // pixels) against 1280x720 and 1920x1080 gives 1280x720. If each entry is larger, the
            // result is null.
            if (r->width * r->height <= width * height)
                candidate = r;
        } else if (r->width == width && r->height == height) {
            return r->bitRate;
        }
    }
    return candidate ? candidate->bitRate : nullptr;
}

void QVideoSetWidget::OnSetModelChange(FormatSetModel model)
{
    // The entry is null when no encoder is set or when its listed sizes are all larger than the
    // current one.
    QMediaFormatsParam* entry =
        getBitRate(videoSetSizeText(m_curInfo.width, m_curInfo.height), true);
    applyPreset(model, entry, m_curInfo.VBitRate, m_cmbVBitRate, AutoVBitRate);
}

void QVideoSetWidget::OnResolutionEditFinish()
{
    const QString text = m_cmbResolution->currentText();
    if (isAutoText(text) && m_sameSource)
        return;
    // Starting from zero makes text without a separator fail the range check.
    int w = 0;
    int h = 0;
    videoSetReadSize(text, w, h);
    if (videoSetSizeInRange(w, h)) {
        m_useAuto &= ~QFlags<formatAutoPolicy>(AutoResolution);
        m_curInfo.width = w;
        m_curInfo.height = h;
        // Rewrites the entry in the list's form, so "1920*1080" becomes "1920x1080"; the changed
        // text also triggers the bit-rate refill.
        m_cmbResolution->setCurrentText(videoSetSizeText(w, h));
        return;
    }
    // Removing the typed entry makes another entry current, which would be
    // taken as a new size: the previous one is put back.
    const int keptWidth = m_curInfo.width;
    const int keptHeight = m_curInfo.height;
    const int typed = m_cmbResolution->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (typed >= 0)
        m_cmbResolution->removeItem(typed);
    m_curInfo.width = keptWidth;
    m_curInfo.height = keptHeight;
    m_cmbResolution->setCurrentText(videoSetSizeText(keptWidth, keptHeight));
}

void QVideoSetWidget::OnBitRateEidtFinish()
{
    const QString text = m_cmbVBitRate->currentText();
    if (isAutoText(text) && m_sameSource)
        return;
    const int n = readInt(text);
    if (n > 0) {
        m_useAuto &= ~QFlags<formatAutoPolicy>(AutoVBitRate);
        // A typed 2500000 is stored as 1000000, and the box is then rewritten from the stored
        // value.
        takeBitRate(std::min(n, kVideoSetMaxBitRate));
        m_cmbVBitRate->setCurrentText(QString::number(m_curInfo.VBitRate) + QStringLiteral(" kbps"));
        return;
    }
    // Zero or unreadable input is removed from the list. Unlike the resolution box, this one sends
    // no handler call on removal, so the stored bit rate needs no saving first.
    const int typed = m_cmbVBitRate->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (typed >= 0)
        m_cmbVBitRate->removeItem(typed);
    m_cmbVBitRate->setCurrentText(QString::number(m_curInfo.VBitRate) + QStringLiteral(" kbps"));
}

void QVideoSetWidget::showQuality(bool show)
{
    m_labQuality->setVisible(show);
    m_cmbQuality->setVisible(show);
}

void QVideoSetWidget::showBitRate(bool show)
{
    m_labVBitRate->setVisible(show);
    m_cmbVBitRate->setVisible(show);
}

void QVideoSetWidget::resetControlLocation()
{
    const int W = width();
    // Right-aligns the heading at x = 67 and centres it on y = 10; paintEvent() continues at that
    // height from x = 77 with the separator line.
    m_labVideo->move(67 - m_labVideo->width(), 10 - m_labVideo->height() / 2);
    const int w = m_cmbVEncoder->width();
    m_cmbVEncoder->setGeometry(W / 2 - w + 30, 30, 120, 22);
    // Placed from the encoder box, which must be set first: 30 + 22 - 1 + 8 puts the second row at
    // y = 59.
    m_cmbFrame->setGeometry(m_cmbVEncoder->x(), m_cmbVEncoder->y() + m_cmbVEncoder->height() - 1 + 8, 120, 22);
    const int wr = m_cmbResolution->width();
    m_cmbResolution->setGeometry(W - wr - 20, m_cmbVEncoder->y(), 120, 22);
    m_cmbVBitRate->setGeometry(m_cmbResolution->x(), m_cmbFrame->y(), 120, 22);
    // Quality shares the bit-rate box's place, so the encoder's two flags decide what is seen
    // there.
    m_cmbQuality->setGeometry(m_cmbVBitRate->geometry());
    auto besideBox = [](QLabel* label, QWidget* box) {
        // Uses the label's current size, so retranslateUi() has to adjust the labels before this
        // layout runs.
        label->move(box->x() - label->width() - 10, box->y() + box->height() / 2 - label->height() / 2);
    };
    besideBox(m_labVEncoder, m_cmbVEncoder);
    besideBox(m_labFrame, m_cmbFrame);
    besideBox(m_labResolution, m_cmbResolution);
    besideBox(m_labVBitRate, m_cmbVBitRate);
    // Has to follow the placing of the bit-rate label, whose position it copies.
    m_labQuality->move(m_labVBitRate->pos());
}

void QVideoSetWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(240, 242, 245));
    painter.drawLine(77, 10, width() - 20, 10);
}

#include "moc_QVideoSetWidget.cpp"
