// The settings side of the preview player manager: edit records pushed into
// the player, the current watermark with its read-back, and dragging it.
#include "ZVPlayerManager.h"

#include "ZVInfoClass.h"
#include "ZVPlayerClass.h"
#include "ZVPreviewGeometry.h"
#include "ZVPreviewSurface.h"

#include <QMouseEvent>

using namespace zvpreview;

// Pushes edit records into the player and keeps one watermark as the current one, which the mouse
// can move and resize. setEditConfig runs through the other setters to load a whole record.
// Watermark values go to a numbered slot: the slot is selected, the values are sent by
// fullWatermarkPush or styleWatermarkPush, and m_selectedSlot remembers the choice. For the
// current watermark the player's measured size is then read back and signalled. Dragging goes
// press, move, release; a move changes the current record and sends it through the same style
// push.
void ZVPlayerManager::setEqualizeSettings(const VEEqualizeSettings& settings)
{
    // A negative count becomes 0 before the conversion; turned straight into a uint, -1 would be
    // 4294967295.
    if (hasPlayer())
        m_player->SetAudioEqualize_Player(settings.frequencies, settings.gains, uint(std::max(0, settings.count)));
}

void ZVPlayerManager::setAudioEffectSettings(const VEAudioEffectSetting& settings)
{
    if (!hasPlayer())
        return;
    m_player->SetAudioVolume_Player(settings.uVolume);
    m_player->ChangeSpeed_Player(int(settings.uSpeed));
    m_player->SetAudioRate_Player(settings.uRated);
}

void ZVPlayerManager::setVideoEffectSettings(const VEVideoEffectSettings& settings)
{
    if (!hasPlayer())
        return;
    m_player->SetVideoYOffset_Player(uint(settings.brightness));
    m_player->SetVideoSaturation_Player(uint(settings.saturation));
    m_player->SetVideoHue_Player(uint(settings.hue));
    m_player->SetVideoContrast_Player(uint(settings.contrast));
}

namespace {

// Sends one background track between BeginSettings_Player and EndSettings_Player, naming the slot
// before the values that belong to it. With withFile false the file call is skipped, so volume,
// loop and times can change without the source being set again.
void pushBackgroundAudio(ZVPlayerClass* p, const VEAudioBackgroundSettings& s, int slot, bool withFile)
{
    p->BeginSettings_Player();
    p->SetAudioBackgroundIndex_Player(uint(slot));
    if (withFile)
        p->SetAudioBackgroundFile_Player(orNull(s.music));
    p->SetAudioBackgroundLoop_Player(s.loop);
    p->SetAudioBackgroundMixMode_Player(s.mode);
    p->SetAudioBackgroundWeight_Player(s.weight);
    p->SetAudioBackgroundVolume_Player(s.volume);
    p->SetAudioBackgroundShowTime_Player(s.start_time, s.duration);
    p->SetAudioBackgroundSplitTime_Player(s.split_time, s.split_duration);
    p->EndSettings_Player();
}

}  // namespace

void ZVPlayerManager::setAudioBackgroundSettingsSource(const VEAudioBackgroundSettings& settings, int slot)
{
    if (hasPlayer())
        pushBackgroundAudio(m_player, settings, slot, true);
}

void ZVPlayerManager::setAudioBackgroundSettingsNotSource(const VEAudioBackgroundSettings& settings, int slot)
{
    if (hasPlayer())
        pushBackgroundAudio(m_player, settings, slot, false);
}

// Needs m_player to be set and the slot to be selected already, which its callers see to. An empty
// image clears the picture and its mask with null and skips the other image values; an empty text
// clears the text.
void ZVPlayerManager::fullWatermarkPush(const VEWatermarkSettings& settings)
{
    ZVPlayerClass* p = m_player;
    const VEWatermarkImageInfo& i = settings.imageInfo;
    if (i.image.isEmpty()) {
        p->SetWatermarkImageFile_Player(nullptr);
        p->SetWatermarkImageMaskFile_Player(nullptr);
    } else {
        p->SetWatermarkImageFile_Player(i.image.constData());
        p->SetWatermarkImageMaskFile_Player(i.mask_image.constData());
        p->SetWatermarkImageMirror_Player(uint(i.mirror));
        p->SetWatermarkImagePosition_Player(i.pos_x, i.pos_y);
        p->SetWatermarkImageScale_Player(i.scale_x, i.scale_y);
        p->SetWatermarkImageAngle_Player(i.angle);
        p->SetWatermarkImageAlpha_Player(i.alpha);
        p->SetWatermarkImageMixMode_Player(i.mixmodel);
        p->EnableWatermarkImageBorder_Player(i.border);
        p->SetWatermarkImageSize_Player(i.width, i.height);
        p->SetWatermarkImageLoop_Player(i.loop);
        p->SetWatermarkImageCrop_Player(i.crop_left, i.crop_top, i.crop_width, i.crop_height);
        p->SetWatermarkImageShowTime_Player(i.start_time, i.duration);
        p->SetWatermarkImageSplitTime_Player(i.split_time, i.split_duration);
    }
    const VEWatermarkTextInfo& t = settings.textInfo;
    if (t.text.isEmpty()) {
        p->SetWatermarkText_Player(nullptr);
    } else {
        p->SetWatermarkText_Player(t.text.constData());
        // Passing a default image record, whose image is empty, makes styleWatermarkPush skip its
        // image half, so the image values above are not sent twice.
        styleWatermarkPush(VEWatermarkSettings{t, VEWatermarkImageInfo()});
    }
    p->SetWatermarkBorderAlpha_Player(0);
}

// Sends position, scale, styling and times, but neither the image files nor the text itself.
// Unlike fullWatermarkPush it clears nothing: an empty image or text leaves that half of the slot
// as it was.
void ZVPlayerManager::styleWatermarkPush(const VEWatermarkSettings& settings)
{
    ZVPlayerClass* p = m_player;
    const VEWatermarkImageInfo& i = settings.imageInfo;
    if (!i.image.isEmpty()) {
        p->SetWatermarkImageMirror_Player(uint(i.mirror));
        p->EnableWatermarkImageBorder_Player(i.border);
        p->SetWatermarkImagePosition_Player(i.pos_x, i.pos_y);
        p->SetWatermarkImageScale_Player(i.scale_x, i.scale_y);
        p->SetWatermarkImageAngle_Player(i.angle);
        p->SetWatermarkImageAlpha_Player(i.alpha);
        p->SetWatermarkImageMixMode_Player(i.mixmodel);
        p->EnableWatermarkImageBorder_Player(i.border);
        p->SetWatermarkImageSize_Player(i.width, i.height);
        p->SetWatermarkImageLoop_Player(i.loop);
        p->SetWatermarkImageCrop_Player(i.crop_left, i.crop_top, i.crop_width, i.crop_height);
        p->SetWatermarkImageShowTime_Player(i.start_time, i.duration);
        p->SetWatermarkImageSplitTime_Player(i.split_time, i.split_duration);
    }
    const VEWatermarkTextInfo& t = settings.textInfo;
    if (t.text.isEmpty())
        return;
    p->SetWatermarkTextAlpha_Player(t.alpha);
    p->SetWatermarkTextPosition_Player(t.pos_x, t.pos_y);
    p->SetWatermarkTextAngle_Player(t.angle);
    p->SetWatermarkTextBold_Player(uint(t.bold));
    p->SetWatermarkTextSize_Player(t.font_size);
    // The local keeps the bytes alive while the pointer from constData is in use.
    const QByteArray font = fontWithoutAt(t.font_name);
    p->SetWatermarkTextFont_Player(font.constData());
    p->SetWatermarkTextColor_Player(t.text_color);
    p->SetWatermarkTextOutlineColor_Player(t.outline_color);
    p->SetWatermarkTextOutlineSize_Player(t.outline_size);
    p->SetWatermarkTextShadowColor_Player(t.shadow_color);
    p->SetWatermarkTextShadowOffset_Player(t.shadow_offset);
    p->SetWatermarkTextItalic_Player(uint(t.italic));
    p->SetWatermarkTextUnderline_Player(uint(t.underline));
    p->SetWatermarkTextStrikeout_Player(uint(t.strikeout));
    p->SetWatermarkTextScale_Player(t.scale_x, t.scale_y);
    p->EnableWatermarkTextBorder_Player(uint(t.border));
    p->SetWatermarkTextLayerTopmost_Player(uint(t.topmost));
    p->SetWatermarkTextSpacingH_Player(t.spacing_h);
    p->SetWatermarkTextSpacingV_Player(t.spacing_v);
    p->SetWatermarkTextShowTime_Player(t.start_time, t.duration);
}

// m_selectedSlot follows the slot the player was last told to use, which may differ from
// m_currentIndex; mouseWatermarkMoveEvent compares the two. The current watermark record is not
// changed here.
void ZVPlayerManager::setWatermarkSettingsSource(const VEWatermarkSettings& settings, int slot)
{
    if (!m_player)
        return;
    m_selectedSlot = slot;
    m_player->BeginSettings_Player();
    m_player->SetWatermarkIndex_Player(uint(slot));
    fullWatermarkPush(settings);
    m_player->EndSettings_Player();
}

void ZVPlayerManager::setWatermarkSettingsNotSource(const VEWatermarkSettings& settings, int slot)
{
    if (!m_player)
        return;
    m_selectedSlot = slot;
    m_player->BeginSettings_Player();
    m_player->SetWatermarkIndex_Player(uint(slot));
    styleWatermarkPush(settings);
    m_player->EndSettings_Player();
}

// An empty list returns at once, so it does not clear earlier watermarks. The maximum count is
// sent before the slots are filled. Afterwards the last slot stays selected, slot 2 for three
// records, while m_currentIndex is unchanged.
void ZVPlayerManager::setWatermarkSettingsList(const QList<VEWatermarkSettings>& list)
{
    if (list.isEmpty() || !hasPlayer())
        return;
    m_player->SetVideoWatermarkMaxCount_Player(uint(list.size()));
    m_player->BeginSettings_Player();
    for (int i = 0; i < list.size(); ++i) {
        m_selectedSlot = i;
        m_player->SetWatermarkIndex_Player(uint(i));
        fullWatermarkPush(list[i]);
    }
    m_player->EndSettings_Player();
    m_player->ShowVideoFrame_Player();
}

void ZVPlayerManager::setCurrentWatermarkSettings(const VEWatermarkSettings& settings, int index, bool readBack)
{
    // Passing m_currentWatermark itself returns here without a push or a signal, as does a
    // negative index. A caller that has edited that member directly needs to pass a copy, as
    // watermarkMove does.
    if (&settings == &m_currentWatermark || index < 0)
        return;
    m_currentWatermark = settings;
    m_currentIndex = m_selectedSlot = index;
    setWatermarkSettingsSource(m_currentWatermark, index);
    if (readBack && m_player) {
        // The frame is refreshed after the push and before the getters, so the figures are asked
        // for with the new settings in place. They replace the size and position that came in with
        // the record.
        m_player->RefreshVideoFrame_Player();
        VEWatermarkTextInfo& t = m_currentWatermark.textInfo;
        if (!t.text.isEmpty()) {
            t.rect_width = m_player->GetWatermarkTextWidth_Player();
            t.rect_height = m_player->GetWatermarkTextHeight_Player();
            t.pos_x = m_player->GetWatermarkTextPosX_Player();
            t.pos_y = m_player->GetWatermarkTextPosY_Player();
        } else {
            // A missing text gets a zero size, so listeners do not receive a stale rectangle for
            // it; the image below is treated the same way.
            t.rect_width = t.rect_height = 0;
        }
        VEWatermarkImageInfo& i = m_currentWatermark.imageInfo;
        if (!i.image.isEmpty()) {
            i.rect_width = m_player->GetWatermarkImageWidth_Player();
            i.rect_height = m_player->GetWatermarkImageHeight_Player();
            i.pos_x = m_player->GetWatermarkImagePosX_Player();
            i.pos_y = m_player->GetWatermarkImagePosY_Player();
        } else {
            i.rect_width = i.rect_height = 0;
        }
    }
    // Goes out even without a player or a read-back, and then carries the record as it was given.
    emit emitWatermarkRectChange(m_currentWatermark, index);
}

void ZVPlayerManager::setCurrentWatermarkSettingsNotSource(const VEWatermarkSettings& settings, int index, bool readBack)
{
    if (&settings == &m_currentWatermark || index < 0)
        return;
    m_currentWatermark = settings;
    m_currentIndex = m_selectedSlot = index;
    setWatermarkSettingsNotSource(m_currentWatermark, index);
    if (readBack && m_player) {
        m_player->RefreshVideoFrame_Player();
        // Only the size of the text is read back, so its pos_x and pos_y stay as the record gave
        // them. The image has its position replaced by the player's as well. Neither part is
        // tested for being empty, unlike in setCurrentWatermarkSettings.
        VEWatermarkTextInfo& t = m_currentWatermark.textInfo;
        t.rect_width = m_player->GetWatermarkTextWidth_Player();
        t.rect_height = m_player->GetWatermarkTextHeight_Player();
        VEWatermarkImageInfo& i = m_currentWatermark.imageInfo;
        i.rect_width = m_player->GetWatermarkImageWidth_Player();
        i.rect_height = m_player->GetWatermarkImageHeight_Player();
        i.pos_x = m_player->GetWatermarkImagePosX_Player();
        i.pos_y = m_player->GetWatermarkImagePosY_Player();
    }
    emit emitWatermarkRectChange(m_currentWatermark, index);
}

void ZVPlayerManager::getCurrentWatermarkSettings(VEWatermarkSettings& settings, int& index) const
{
    settings = m_currentWatermark;
    index = m_currentIndex;
}

void ZVPlayerManager::setProgramValueInfo(const VEProgramValueInfo& v)
{
    if (!hasPlayer() || !m_info)
        return;
    // m_info is asked first and the player is told only if it accepts. If m_info refuses uint(-1)
    // for audioType -1, the stream index is tried instead.
    if (v.audioType == -1 && m_info->SetAudioIndex_Info(uint(-1)))
        m_player->SetAudioIndex_Player(uint(-1));
    else if (m_info->SetAudioIndex_Info(uint(v.audioStreamIndex)))
        m_player->SetAudioIndex_Player(uint(v.audioStreamIndex));
    const QByteArray& file = v.subtlFile;
    // Type -1 sets the index to uint(-1), -2 turns on closed captions and -3 loads a subtitle
    // file, each only once m_info agrees. Other types use the stream index, which goes to the
    // player without asking m_info.
    if (v.subtlType == -1 && m_info->SetSubtlIndex_Info(uint(-1)))
        m_player->SetSubtlIndex_Player(uint(-1));
    else if (v.subtlType == -2 && m_info->EnableClosedCaption_Info(1))
        m_player->EnableClosedCaption_Player(1);
    else if (v.subtlType == -3 && m_info->SetSubtlIndex_Info(uint(-1)))
        m_player->SetSubtlFile_Player(file.constData());
    else
        m_player->SetSubtlIndex_Player(uint(v.subtlStreamIndex));
}

void ZVPlayerManager::setSubtitleValueInfo(const VESubtitleValue_Info& v)
{
    if (!hasPlayer() || !m_info)
        return;
    // A refused audio index ends the call, so the subtitle selection is left untouched too.
    if (!m_info->SetAudioIndex_Info(uint(v.audioStreamIndex)))
        return;
    m_player->SetAudioIndex_Player(uint(v.audioStreamIndex));
    // The choice counts from 1. With three subtitle streams, 1 to 3 select index 0 to 2, 4 turns
    // on closed captions and 5 or more loads the file. 0 wraps to uint(-1) through n - 1, the
    // index used elsewhere in place of a stream.
    const uint32_t n = uint32_t(v.subtlChoice);
    const uint32_t count = uint32_t(m_info->GetSubtlCount_Info());
    if (n <= count) {
        if (m_info->SetSubtlIndex_Info(n - 1))
            m_player->SetSubtlIndex_Player(n - 1);
    } else if (n == count + 1) {
        if (m_info->EnableClosedCaption_Info(1))
            m_player->EnableClosedCaption_Player(1);
    } else if (m_info->SetSubtlIndex_Info(uint(-1))) {
        m_player->SetSubtlFile_Player(v.subtlFile.constData());
    }
}

// Covers appearance and timing only; which subtitle is shown is decided by setProgramValueInfo or
// setSubtitleValueInfo. There is no slot to select here, unlike with watermarks.
void ZVPlayerManager::setSubtitleSettings(const VESubtitleSettings& s)
{
    if (!hasPlayer())
        return;
    ZVPlayerClass* p = m_player;
    p->SetSubtlAlpha_Player(s.alpha);
    p->SetSubtlDelay_Player(s.delay);
    p->SetSubtlTextBold_Player(uint(s.bold));
    p->SetSubtlTextFont_Player(s.font_name.constData());
    p->SetSubtlTextSize_Player(s.font_size);
    p->SetSubtlTextItalic_Player(uint(s.italic));
    p->SetSubtlTextOutlineColor_Player(s.outline_color);
    p->SetSubtlTextOutlineSize_Player(s.outline_size);
    p->SetSubtlScale_Player(s.scale_x, s.scale_y);
    p->SetSubtlTextShadowColor_Player(s.shadow_color);
    p->SetSubtlTextShadowOffset_Player(s.shadow_offset);
    p->SetSubtlTextColor_Player(s.text_color);
    p->SetSubtlTextStrikeout_Player(uint(s.strikeout));
    p->SetSubtlTextUnderline_Player(uint(s.underline));
    p->SetSubtlTextMarginH_Player(s.margin_h);
    p->SetSubtlTextMarginV_Player(s.margin_v);
    p->SetSubtlTextAlign_Player(s.align);
    p->SetSubtlTextSpacingH_Player(s.spacing_h);
    p->SetSubtlTextSpacingV_Player(s.spacing_v);
}

// Loads a whole record in one go. setCropSettings and setCurrentWatermarkSettings emit signals on
// the way, so directly connected listeners run before the later parts have reached the player.
void ZVPlayerManager::setEditConfig(const VEEditConfig& c)
{
    if (!hasPlayer())
        return;
    // One non-zero time is enough to count as trimming. The limits are stored before seekTo runs,
    // so they are already in force when it moves to the start.
    m_isTrim = c.trimStartTime != 0 || c.trimEndTime != 0;
    m_trimStart = m_trimPlayStart = c.trimStartTime;
    m_trimEnd = m_trimPlayEnd = c.trimEndTime;
    seekTo(m_trimStart);
    setCropSettings(c.cropSettings);
    // The engine copies the bands; the copy here keeps the record untouched.
    const VEEqualizeSettings equalize = c.audioSettings.equalize;
    m_player->SetAudioEqualize_Player(equalize.frequencies, equalize.gains, uint(std::max(0, equalize.count)));
    m_player->SetAudioVolume_Player(c.audioSettings.uVolume);
    m_player->ChangeSpeed_Player(int(c.audioSettings.uSpeed));
    m_player->SetAudioRate_Player(c.audioSettings.uRated);
    setVideoEffectSettings(c.videoEffectSettings);
    setAudioBackgroundSettingsSource(c.audioBackgroundSettings, 0);
    // Slots 2 and 1 are filled before slot 0, which becomes the current watermark and is read
    // back. With this order slot 0 is also the one left selected, matching m_currentIndex.
    setWatermarkSettingsSource(c.frameWkSettings, 2);
    setWatermarkSettingsSource(c.videoEffectWkSettings, 1);
    setCurrentWatermarkSettings(c.watermarkSettings, 0, true);
    setProgramValueInfo(c.m_programValueInfo);
    setSubtitleSettings(c.subtitleSettings);
}

// Watermark dragging.

bool ZVPlayerManager::mouseWatermarkPressEvent(QMouseEvent* event)
{
    // The part on top is offered the press first, and || stops as soon as one accepts, so a press
    // on overlapping parts grabs just one of them.
    if (m_currentWatermark.textInfo.topmost)
        return WatermarkTextDown(event) || WatermarkImageDown(event);
    return WatermarkImageDown(event) || WatermarkTextDown(event);
}

bool ZVPlayerManager::mouseWatermarkMoveEvent(QMouseEvent* event)
{
    // Calls such as setWatermarkSettingsList can leave another slot selected, and the size getters
    // used below name no slot. Going back to m_currentIndex first makes them measure the current
    // watermark.
    if (m_currentIndex != m_selectedSlot) {
        m_selectedSlot = m_currentIndex;
        if (m_player)
            m_player->SetWatermarkIndex_Player(uint(m_currentIndex));
    }
    if (m_currentWatermark.textInfo.topmost)
        return WatermarkTextMove(event) || WatermarkImageMove(event);
    return WatermarkImageMove(event) || WatermarkTextMove(event);
}

bool ZVPlayerManager::mouseWatermarkReleaseEvent(QMouseEvent* event)
{
    setCurrentWatermarkSettingsNotSource(m_currentWatermark, m_currentIndex, true);
    // Two separate calls rather than one joined with ||, because watermarkUp returns true and the
    // second zone would then never be cleared.
    WatermarkTextUp(event);
    WatermarkImageUp(event);
    return true;
}

bool ZVPlayerManager::WatermarkTextDown(QMouseEvent* event) { return watermarkDown(true, event); }
bool ZVPlayerManager::WatermarkTextMove(QMouseEvent* event) { return watermarkMove(true, event); }
bool ZVPlayerManager::WatermarkTextUp(QMouseEvent*) { return watermarkUp(true); }
bool ZVPlayerManager::WatermarkImageDown(QMouseEvent* event) { return watermarkDown(false, event); }
bool ZVPlayerManager::WatermarkImageMove(QMouseEvent* event) { return watermarkMove(false, event); }
bool ZVPlayerManager::WatermarkImageUp(QMouseEvent*) { return watermarkUp(false); }

// Builds the grab rectangle in preview pixels from two sources: the size measured by the player
// and the position held in the record. A part whose border is off cannot be grabbed. On success
// m_w0 and m_h0 are overwritten, so a caller that is not starting a drag must put them back.
bool ZVPlayerManager::watermarkGrabRect(bool text, QRect& edges, QRect& element)
{
    if (!m_preview || !m_player)
        return false;
    const int border = text ? m_currentWatermark.textInfo.border : m_currentWatermark.imageInfo.border;
    if (!border)
        return false;
    const double w = text ? m_player->GetWatermarkTextWidth_Player() : m_player->GetWatermarkImageWidth_Player();
    const double h = text ? m_player->GetWatermarkTextHeight_Player() : m_player->GetWatermarkImageHeight_Player();
    if (!(w > kPreviewMinGrab && h > kPreviewMinGrab))
        return false;
    element = m_preview->getVideoElementRect();
    if (element.width() <= 0 || element.height() <= 0)
        return false;
    const double x = text ? m_currentWatermark.textInfo.pos_x : m_currentWatermark.imageInfo.pos_x;
    const double y = text ? m_currentWatermark.textInfo.pos_y : m_currentWatermark.imageInfo.pos_y;
    const int left = int(x * element.width() + element.left());
    const int top = int(y * element.height() + element.top());
    // setCoords takes the edges themselves, so right() and bottom() later return exactly these
    // values, without the one pixel offset that building from a width would bring.
    edges.setCoords(left, top, int(w * element.width() + left), int(h * element.height() + top));
    m_w0 = w;
    m_h0 = h;
    return true;
}

bool ZVPlayerManager::watermarkDown(bool text, QMouseEvent* event)
{
    if (!event)
        return false;
    QRect edges;
    QRect element;
    // Needed for a press that finds a rectangle but misses it: watermarkGrabRect has by then
    // replaced the start size, which the other part or a crop drag may rely on.
    const double keepW = m_w0, keepH = m_h0;
    if (!watermarkGrabRect(text, edges, element)) {
        m_w0 = keepW;
        m_h0 = keepH;
        return false;
    }
    const QPoint point = roundedPoint(event);
    const int zone = previewZoneAt(point.x(), point.y(), edges.left(), edges.top(), edges.right(), edges.bottom());
    if (zone == 0) {
        m_w0 = keepW;
        m_h0 = keepH;
        return false;
    }
    setCursorOf(event, previewZoneCursor(zone));
    (text ? m_textZone : m_imageZone) = zone;
    // The grabbed part becomes the topmost one, so mouseWatermarkMoveEvent offers the following
    // moves to it first. The player hears of the change with the next style push, provided the
    // text is not empty.
    m_currentWatermark.textInfo.topmost = text ? 1 : 0;
    m_pressX = point.x();
    m_pressY = point.y();
    if (text) {
        const VEWatermarkTextInfo& t = m_currentWatermark.textInfo;
        m_x0 = t.pos_x;
        m_y0 = t.pos_y;
        m_sx0 = t.scale_x;
        m_sy0 = t.scale_y;
    } else {
        const VEWatermarkImageInfo& i = m_currentWatermark.imageInfo;
        m_x0 = i.pos_x;
        m_y0 = i.pos_y;
        m_sx0 = i.scale_x;
        m_sy0 = i.scale_y;
    }
    return true;
}

// With no zone grabbed this is a hover test: it sets the cursor and returns whether the pointer is
// over the part. With a zone it rebuilds position, size and scale from the values saved at the
// press, then pushes and signals the result.
bool ZVPlayerManager::watermarkMove(bool text, QMouseEvent* event)
{
    if (!m_player || !event)
        return false;
    const int border = text ? m_currentWatermark.textInfo.border : m_currentWatermark.imageInfo.border;
    if (!border)
        return false;
    const int zone = text ? m_textZone : m_imageZone;
    const QPoint point = roundedPoint(event);
    if (zone == 0) {
        setCursorOf(event, Qt::ArrowCursor);
        QRect edges;
        QRect element;
        const double keepW = m_w0, keepH = m_h0;
        const bool grabbable = watermarkGrabRect(text, edges, element);
        // Hovering must leave no trace, so the start size is restored whether or not a rectangle
        // was found.
        m_w0 = keepW;
        m_h0 = keepH;
        if (!grabbable)
            return false;
        const int hover = previewZoneAt(point.x(), point.y(), edges.left(), edges.top(), edges.right(), edges.bottom());
        if (hover == 0)
            return false;
        setCursorOf(event, previewZoneCursor(hover));
        return true;
    }
    if (!m_preview)
        return false;
    const QRect element = m_preview->getVideoElementRect();
    // m_w0 and m_h0 are divisors in the scale formulas below, so a zero, negative or NaN size is
    // turned away here.
    if (element.width() <= 0 || element.height() <= 0 || !(m_w0 > 0) || !(m_h0 > 0))
        return false;
    const double dx = double(point.x() - m_pressX) / element.width();
    const double dy = double(point.y() - m_pressY) / element.height();
    double nx = m_x0 + dx;
    double ny = m_y0 + dy;
    setCursorOf(event, previewZoneCursor(zone));

    // These start from the record's present values, so an axis that the zone does not move is
    // written back unchanged.
    double posX = text ? m_currentWatermark.textInfo.pos_x : m_currentWatermark.imageInfo.pos_x;
    double posY = text ? m_currentWatermark.textInfo.pos_y : m_currentWatermark.imageInfo.pos_y;
    double width = text ? m_currentWatermark.textInfo.rect_width : m_currentWatermark.imageInfo.rect_width;
    double height = text ? m_currentWatermark.textInfo.rect_height : m_currentWatermark.imageInfo.rect_height;
    uint32_t scaleX = text ? m_currentWatermark.textInfo.scale_x : m_currentWatermark.imageInfo.scale_x;
    uint32_t scaleY = text ? m_currentWatermark.textInfo.scale_y : m_currentWatermark.imageInfo.scale_y;

    if (zoneMovesLeft(zone)) {
        // The right edge stays fixed while the left one moves. From x 0.2 and width 0.4, a drag of
        // 0.1 gives nx 0.3 and width 0.3, and a starting scale of 100 becomes 100 * (1 - 0.1 /
        // 0.4) = 75.
        width = m_w0 - dx;
        if (nx < 0) {
            width = m_w0 + m_x0;
            nx = 0;
        } else if (nx > m_x0 + m_w0 - 0.02) {
            width = 0.02;
            nx = m_x0 + m_w0 - 0.02;
        }
        posX = nx;
        scaleX = uint32_t(int(m_sx0 * (1 - (nx - m_x0) / m_w0) + 0.5));
    } else if (zoneMovesRight(zone)) {
        // nx stands for the shift of the right edge; posX is not touched. From x 0.2 and width
        // 0.4, a drag of 0.6 is cut to nx 0.6 and width 0.8, so the scale doubles along with the
        // width. The smallest width is 0.02 of the element.
        width = m_w0 + dx;
        if (nx + m_w0 > 1) {
            width = 1 - m_x0;
            nx = 1 - m_w0;
        } else if (nx < m_x0 - m_w0 + 0.02) {
            width = 0.02;
            nx = m_x0 - m_w0 + 0.02;
        }
        scaleX = uint32_t(int(m_sx0 * ((nx - m_x0) / m_w0 + 1) + 0.5));
    }
    if (zoneMovesTop(zone)) {
        height = m_h0 - dy;
        if (ny < 0) {
            height = m_h0 + m_y0;
            ny = 0;
        } else if (ny > m_y0 + m_h0 - 0.02) {
            height = 0.02;
            ny = m_y0 + m_h0 - 0.02;
        }
        posY = ny;
        // The scale is worked out from the clamped ny, not from dy, so it stops changing once the
        // edge reaches its limit. Adding 0.5 rounds to the nearest whole scale value.
        scaleY = uint32_t(int(m_sy0 * (1 - (ny - m_y0) / m_h0) + 0.5));
    } else if (zoneMovesBottom(zone)) {
        height = m_h0 + dy;
        if (ny + m_h0 > 1) {
            height = 1 - m_y0;
            ny = 1 - m_h0;
        } else if (ny < m_y0 - m_h0 + 0.02) {
            height = 0.02;
            ny = m_y0 - m_h0 + 0.02;
        }
        scaleY = uint32_t(int(m_sy0 * ((ny - m_y0) / m_h0 + 1) + 0.5));
    }
    // Zone 9 moves the part whole: size and scale keep their values, and the position is held so
    // that neither side leaves the frame. A width of 0.4 allows posX up to 0.6.
    if (zone == 9) {
        posX = nx < 0 ? 0 : (nx + m_w0 > 1 ? 1 - m_w0 : nx);
        posY = ny < 0 ? 0 : (ny + m_h0 > 1 ? 1 - m_h0 : ny);
    }
    if (text) {
        VEWatermarkTextInfo& t = m_currentWatermark.textInfo;
        t.pos_x = posX;
        t.pos_y = posY;
        t.rect_width = width;
        t.rect_height = height;
        t.scale_x = scaleX;
        t.scale_y = scaleY;
    } else {
        VEWatermarkImageInfo& i = m_currentWatermark.imageInfo;
        i.pos_x = posX;
        i.pos_y = posY;
        i.rect_width = width;
        i.rect_height = height;
        i.scale_x = scaleX;
        i.scale_y = scaleY;
    }
    // The copy is required because the setter returns at once when it is handed m_currentWatermark
    // itself.
    const VEWatermarkSettings copy = m_currentWatermark;
    setCurrentWatermarkSettingsNotSource(copy, m_currentIndex, true);
    // Sent after the read-back, so listeners get the size the player measured, and for an image
    // its position too, rather than the figures computed above.
    emit emitWatermarkSettingChange(m_currentWatermark, m_currentIndex);
    return true;
}

bool ZVPlayerManager::watermarkUp(bool text)
{
    // Taken by reference so that the assignment clears the member itself; the zone of the other
    // part is left alone.
    int& zone = text ? m_textZone : m_imageZone;
    if (zone != 0) {
        zone = 0;
        setCurrentWatermarkSettingsNotSource(m_currentWatermark, m_currentIndex, true);
    }
    return true;
}
