/*
 * Carries edits from the controls of one media item into its setting and tells the other controls
 * about them. The subject holds the setting; a control reads a copy of one aspect, changes it and
 * hands it to its setter. The setter writes the whole record back and, only if the aspect really
 * differed, starts a round for the other observers and a player-data round that includes the
 * sender. Resetting sends the reference record's aspect through the same setter. Without a subject
 * or setting, reads give defaults and writes do nothing.
 */
#include "QVEMediaSettingSubject.h"

#include "QBaseVEMediaSetting.h"
#include "QProjectConfig.h"

#include <cmath>

QVEMediaSettingObserver::QVEMediaSettingObserver(QVEMediaSettingSubject* subject) : QVEBaseObserver(subject) {}

// Refreshes the six aspects only; the player data has its own round, which setMediaSetting starts
// separately.
void QVEMediaSettingObserver::updateToUi()
{
    updatedCropInfoUi();
    updatedEffectInfoUi();
    updatedWatermarkInfoUi();
    updatedSubtitleInfoUi();
    updatedAudioInfoUi();
    updatedSpeedInfoUi();
}

QVEMediaSettingSubject* QVEMediaSettingObserver::settingSubject()
{
    // The static cast holds because the constructor accepts only a QVEMediaSettingSubject. A null
    // subject stays null, so callers have to check.
    return static_cast<QVEMediaSettingSubject*>(subject());
}

QBaseVEMediaSetting* QVEMediaSettingObserver::getMediaSetting()
{
    QVEMediaSettingSubject* s = settingSubject();
    return s ? s->getMediaSetting() : nullptr;
}

void QVEMediaSettingObserver::refreshPlayerData()
{
    // Null as the sender excludes nobody, so this control's own updatedPlayerSettingUi runs too.
    if (QVEMediaSettingSubject* s = settingSubject())
        s->updateSettingPlayerDataSubject(nullptr);
}

void QVEMediaSettingSubject::setMediaSetting(QBaseVEMediaSetting* setting)
{
    // Stored before both rounds, because observers fetch the setting through the subject while
    // they are being told. The previous setting is not deleted here.
    m_setting = setting;
    updateSettingPlayerDataSubject(nullptr);
    notify();
}

// Calls one update method on the attached observers except the sender, which already shows its own
// edit. A null sender means nobody is skipped.
void QVEMediaSettingSubject::tellOthers(QVEBaseObserver* from, void (QVEMediaSettingObserver::*update)())
{
    // A copy: an observer may detach itself while being told.
    const std::vector<QVEBaseObserver*> list = observers();
    for (QVEBaseObserver* o : list) {
        if (o == from)
            continue;
        // The list holds base observers, so those of another kind are passed over.
        if (auto* so = dynamic_cast<QVEMediaSettingObserver*>(o))
            (so->*update)();
    }
}

void QVEMediaSettingSubject::updateCropSubject(QVEBaseObserver* from) { tellOthers(from, &QVEMediaSettingObserver::updatedCropInfoUi); }
void QVEMediaSettingSubject::updateEffectSubject(QVEBaseObserver* from) { tellOthers(from, &QVEMediaSettingObserver::updatedEffectInfoUi); }
void QVEMediaSettingSubject::updateWatermarkSubject(QVEBaseObserver* from) { tellOthers(from, &QVEMediaSettingObserver::updatedWatermarkInfoUi); }
void QVEMediaSettingSubject::updateSubtitleSubject(QVEBaseObserver* from) { tellOthers(from, &QVEMediaSettingObserver::updatedSubtitleInfoUi); }
void QVEMediaSettingSubject::updateAudioSubject(QVEBaseObserver* from) { tellOthers(from, &QVEMediaSettingObserver::updatedAudioInfoUi); }
void QVEMediaSettingSubject::updateSpeedSubject(QVEBaseObserver* from) { tellOthers(from, &QVEMediaSettingObserver::updatedSpeedInfoUi); }
void QVEMediaSettingSubject::updateSettingPlayerDataSubject(QVEBaseObserver* from) { tellOthers(from, &QVEMediaSettingObserver::updatedPlayerSettingUi); }

namespace {

// Reads one aspect of the working (or reference) record; the default record when unreadable.
template <typename Info>
Info settingAspectOf(QBaseVEMediaSetting* setting, Info QBaseVEMediaInfo::*aspect, bool reference)
{
    // The setting hands out whole records, so a full copy is read and the member pointer picks one
    // aspect from it.
    QBaseVEMediaInfo record;
    if (setting && setting->getVideoMediaInfo(record, reference))
        return record.*aspect;
    return Info();
}

// Writes one aspect; true when the working record changed.
template <typename Info>
bool settingWriteAspect(QBaseVEMediaSetting* setting, Info QBaseVEMediaInfo::*aspect, const Info& value)
{
    QBaseVEMediaInfo copy;
    if (!setting || !setting->getVideoMediaInfo(copy, false))
        return false;
    // An equal value ends here, so a control that writes back what it was just told starts no new
    // round. Fields that a record's comparison ignores do not count as a change on their own.
    if (!(copy.*aspect != value))
        return false;
    // Only this aspect is replaced in the fresh copy, so the other aspects keep their current
    // values when the record goes back.
    copy.*aspect = value;
    return setting->setVideoMediaInfo(copy, false);
}

} // namespace

// Generates setter, getter and reset for one aspect. The setter uses settingSubject() unchecked
// because a successful write already proves that a subject with a setting exists. Reset goes
// through the setter, so it does nothing when the aspect already equals the reference.
#define ZV_ASPECT_CONTROL(Control, Info, field, setter, getter, notifyOp)                          \
    void Control::setter(Info& info)                                                                \
    {                                                                                               \
        if (!settingWriteAspect(getMediaSetting(), &QBaseVEMediaInfo::field, info))                 \
            return;                                                                                 \
        settingSubject()->notifyOp(this);                                                           \
        refreshPlayerData();                                                                        \
    }                                                                                               \
    Info Control::getter() { return settingAspectOf(getMediaSetting(), &QBaseVEMediaInfo::field, false); } \
    void Control::resetDefault()                                                                    \
    {                                                                                               \
        QBaseVEMediaInfo ref;                                                                       \
        if (getMediaSetting() && getMediaSetting()->getVideoMediaInfo(ref, true))                   \
            setter(ref.field);                                                                      \
    }

ZV_ASPECT_CONTROL(QVECropControl, QVECropInfo, crop, setCropInfo, getCropInfo, updateCropSubject)
ZV_ASPECT_CONTROL(QVEEffectControl, QVEEffectInfo, effect, setEffectInfo, getEffectInfo, updateEffectSubject)
ZV_ASPECT_CONTROL(QVESubtitleControl, QVESubtitleInfo, subtitle, setSubtitleInfo, getSubtitleInfo, updateSubtitleSubject)
ZV_ASPECT_CONTROL(QVESpeedControl, QVESpeedInfo, speed, setSpeedInfo, getSpeedInfo, updateSpeedSubject)
ZV_ASPECT_CONTROL(QVEAudioControl, QVEAudioInfo, audio, setAudioInfo, getAudioInfo, updateAudioSubject)
#undef ZV_ASPECT_CONTROL

QSize QVECropControl::getAspectResolution()
{
    QBaseVEMediaSetting* s = getMediaSetting();
    return s ? s->getAspectResolution() : QSize(0, 0);
}

QSize QVECropControl::getVideoCropSize()
{
    QBaseVEMediaSetting* s = getMediaSetting();
    return s ? s->getVideoCropSize() : QSize(0, 0);
}

QSize QVECropControl::getSrcVideoSize()
{
    QSize size(0, 0);
    if (QBaseVEMediaSetting* s = getMediaSetting())
        s->getSrcVideoSize(size);
    return size;
}

// Converts a size measured in the frame stored in the subject to source pixels. Answers 1x1 while
// the setting, the source size or the frame size is unavailable, which also avoids dividing by
// zero.
QSize QVECropControl::getSrcVideoMinSize(int w, int h)
{
    QVEMediaSettingSubject* subj = settingSubject();
    if (!subj || !subj->getMediaSetting())
        return QSize(1, 1);
    const QSize src = getSrcVideoSize();
    const QSize frame = subj->getFrameVideoFrame();
    if (src.width() <= 0 || src.height() <= 0 || frame.width() <= 0 || frame.height() <= 0)
        return QSize(1, 1);
    // Rounds to the nearest pixel: with a 1920x1080 source in a 640x360 frame, 64x36 becomes
    // 192x108.
    return QSize(int(std::floor(src.width() * (double(w) / frame.width()) + 0.5)),
                 int(std::floor(src.height() * (double(h) / frame.height()) + 0.5)));
}

// Takes source pixels, while the record keeps fractions, so the crop is converted to pixels,
// adjusted and divided by the source width again. With a source width of 1920 and a crop from 960
// to 1440, a width of 600 moves the left edge to 840 and keeps 1440; 1500 would start at -60, so
// the crop becomes 0 to 1920. A width no larger than the current one keeps the left edge and moves
// the right one.
void QVECropControl::setVideoCropSizeW(int width)
{
    QVECropInfo info = getCropInfo();
    const int W = getSrcVideoSize().width();
    if (W <= 0)
        return;
    const int px = int(std::floor(info.dCropX * W + 0.5));
    const int pw = int(std::floor(info.dCropW * W + 0.5));
    int left = px, w = width;
    if (pw < width) {
        // Grows to the left, keeping the right edge; past the left side it takes the whole width.
        const int nx = px + pw - width;
        if (nx < 0) {
            left = 0;
            w = W;
        } else {
            left = nx;
        }
    }
    info.dCropX = double(left) / W;
    info.dCropW = double(w) / W;
    setCropInfo(info);
}

// Works like the width, with the bottom edge held while growing. For a source height of 1080 and a
// crop from 540 to 810, a height of 300 gives a top of 510, and 900 selects the full height.
void QVECropControl::setVideoCropSizeH(int height)
{
    QVECropInfo info = getCropInfo();
    const int H = getSrcVideoSize().height();
    if (H <= 0)
        return;
    const int py = int(std::floor(info.dCropY * H));
    const int ph = int(std::floor(info.dCropH * H));
    int top = py, h = height;
    if (ph < height) {
        const int ny = py + ph - height;
        if (ny < 0) {
            top = 0;
            h = H;
        } else {
            top = ny;
        }
    }
    info.dCropY = double(top) / H;
    info.dCropH = double(h) / H;
    setCropInfo(info);
}

// The frame size lives in the subject, so it is shared by its controls; getSrcVideoMinSize scales
// by it.
void QVECropControl::setSubjectFrameVideoFrame(QSize size)
{
    if (QVEMediaSettingSubject* s = settingSubject())
        s->setFrameVideoFrame(size);
}

QVEWatermarkInfo QVEWatermarkControl::getWatermarkInfo()
{
    return settingAspectOf(getMediaSetting(), &QBaseVEMediaInfo::watermark, false);
}

void QVEWatermarkControl::resetDefault()
{
    QBaseVEMediaInfo ref;
    if (getMediaSetting() && getMediaSetting()->getVideoMediaInfo(ref, true))
        setWatermarkInfo(ref.watermark);
}

// Written out instead of generated because the stored text must also carry the request to measure
// its box. A font size going from 18 to 24 sets that request; a change of position alone leaves it
// as the caller passed it.
void QVEWatermarkControl::setWatermarkInfo(QVEWatermarkInfo& info)
{
    QBaseVEMediaSetting* setting = getMediaSetting();
    QBaseVEMediaInfo copy;
    if (!setting || !setting->getVideoMediaInfo(copy, false) || !(copy.watermark != info))
        return;
    const QVETextWatermarkInfo& was = copy.watermark.text;
    const QVETextWatermarkInfo& now = info.text;
    // The text box is measured again when anything that sizes it changed.
    const bool remeasure = info.text.bRemeasure || was.strText != now.strText || was.strFont != now.strFont
                           || was.nFontSize != now.nFontSize || was.bBold != now.bBold
                           || was.bItalic != now.bItalic || was.bUnderline != now.bUnderline
                           || was.nOutlineSize != now.nOutlineSize
                           || !QBaseVEMediaSetting::equalDouble(was.dScaleX, now.dScaleX)
                           || !QBaseVEMediaSetting::equalDouble(was.dScaleY, now.dScaleY);
    // The comparison has to be finished before this assignment: was refers into copy, so
    // afterwards it would show the new values and no difference would be found.
    copy.watermark = info;
    copy.watermark.text.bRemeasure = remeasure;
    if (!setting->setVideoMediaInfo(copy, false))
        return;
    // Here the player round comes before the watermark round, the reverse of the generated
    // setters.
    refreshPlayerData();
    settingSubject()->updateWatermarkSubject(this);
}

void QVEWatermarkControl::setWKImageFile(QString path)
{
    QZVProjectPath::formatPath(path);
    QVEWatermarkInfo info = getWatermarkInfo();
    if (info.image.strPath == path)
        return;
    info.image.strPath = path;
    // The measured size belonged to the former picture. The flag is not compared, so it is the new
    // path that gets this write through.
    info.image.bMeasured = false;
    setWatermarkInfo(info);
}

void QVEWatermarkControl::setWKDataImageFile(QString path)
{
    QZVProjectPath::formatPath(path);
    QVEWatermarkInfo info = getWatermarkInfo();
    if (info.imageData.image.strPath != path) {
        info.imageData.image.strPath = path;
        info.imageData.image.bMeasured = false;
        // A new picture also switches the part offered for editing from the text image to the
        // image data.
        info.bTextImageSelected = false;
        setWatermarkInfo(info);
    }
    // Runs even when the path was unchanged, and with no sender, so this control is told as well;
    // the setter's own round leaves it out.
    if (getMediaSetting())
        settingSubject()->updateWatermarkSubject(nullptr);
}
