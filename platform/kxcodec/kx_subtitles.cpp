/*
 * Turns the edit model's subtitle settings into a libass style string and draws subtitles into
 * BGRA pictures. build makes a small FFmpeg graph of buffer, subtitles filter and buffersink for
 * one picture size, and apply then sends each picture through it and copies the result back over
 * the original. apply works only after a successful build and with pictures of that same size.
 * Times inside the graph are microseconds and must rise from picture to picture, which apply sees
 * to.
 */
#include "kx_subtitles.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace kx {

namespace {

// libass sizes are of a 288-line script; ours are of a 720-line frame.
constexpr double kScriptScale = 288.0 / 720.0;

// Writes a colour as ASS has it: alpha inverted (0 is opaque), then blue, green, red.
// Half-transparent red 0x80FF0000 becomes &H7F0000FF. An override of 1 to 254 replaces the
// colour's own alpha; 0 and 255 leave it.
std::string assColour(uint32_t argb, int64_t alphaOverride) {
    uint32_t a = argb >> 24;
    if (alphaOverride > 0 && alphaOverride < 255) a = uint32_t(alphaOverride);
    char buf[16];
    std::snprintf(buf, sizeof buf, "&H%02X%02X%02X%02X", 255 - a, argb & 0xFF, (argb >> 8) & 0xFF, (argb >> 16) & 0xFF);
    return buf;
}

// Characters that would end a style field are left out of texts the caller gave.
std::string styleText(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ',' && c != '=' && c != ':' && c != '\'' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) out += c;
    return out;
}

}  // namespace

// Fields are joined with commas, and one the model does not set is left out, so the subtitle
// file's own style holds there.
std::string subtitleStyle(const EditModel& m) {
    std::string style;
    auto add = [&](const std::string& field) { style += (style.empty() ? "" : ",") + field; };
    std::string font = m.get(field::SubtlFont);
    // A leading @ is the Windows mark for a font's vertical variant and no part of the family
    // name.
    if (!font.empty() && font[0] == '@') font.erase(0, 1);
    font = styleText(font);
    if (!font.empty()) add("FontName=" + font);
    // A size of 36 gives 14.4, written as 14; very small sizes are kept at 1 or more.
    if (const int64_t size = m.get(field::SubtlSize); size > 0)
        add("FontSize=" + std::to_string(std::max<int64_t>(1, std::llround(size * kScriptScale))));
    const int64_t alpha = m.get(field::SubtlAlpha);
    // Asks whether the colour was set at all rather than testing its value, so a colour of 0 still
    // counts.
    if (m.find(Key::ConfigSetSubtlTextColor)) add("PrimaryColour=" + assColour(uint32_t(m.get(field::SubtlColor)), alpha));
    if (m.find(Key::ConfigSetSubtlTextOutlineColor))
        add("OutlineColour=" + assColour(uint32_t(m.get(field::SubtlOutlineColor)), alpha));
    if (m.find(Key::ConfigSetSubtlTextShadowColor))
        add("BackColour=" + assColour(uint32_t(m.get(field::SubtlShadowColor)), alpha));
    // ASS writes true as -1.
    if (m.get(field::SubtlBold)) add("Bold=-1");
    if (m.get(field::SubtlItalic)) add("Italic=-1");
    if (m.get(field::SubtlUnderline)) add("Underline=-1");
    if (m.get(field::SubtlStrikeout)) add("StrikeOut=-1");
    if (m.find(Key::ConfigSetSubtlTextOutlineSize)) {
        // A size without the switch counts as on; switched off, a width of 0 is written so that
        // the file's own outline goes too.
        const bool on = !m.find(Key::ConfigEnableSubtlTextOutline) || m.get(field::SubtlOutlineOn) != 0;
        char buf[32];
        std::snprintf(buf, sizeof buf, "Outline=%.2f", on ? std::max(0.0, m.get(field::SubtlOutlineSize)) * kScriptScale : 0.0);
        add(buf);
    }
    if (m.find(Key::ConfigSetSubtlTextShadowOffset)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Shadow=%.2f", std::max(0.0, m.get(field::SubtlShadowOffset)) * kScriptScale);
        add(buf);
    }
    if (const int64_t align = m.get(field::SubtlAlign); align >= 1 && align <= 9)
        add("Alignment=" + std::to_string(align));
    // The margin is a fraction of the height: 0.05 becomes 14 of the script's 288 lines.
    if (m.find(Key::ConfigSetSubtlTextMarginV))
        add("MarginV=" + std::to_string(std::llround(std::clamp(m.get(field::SubtlMarginV), 0.0, 1.0) * 288)));
    // Likewise a fraction of a script width of 384, used on both sides: 0.05 becomes 19.
    if (m.find(Key::ConfigSetSubtlTextMarginH)) {
        const std::string h = std::to_string(std::llround(std::clamp(m.get(field::SubtlMarginH), 0.0, 1.0) * 384));
        add("MarginL=" + h);
        add("MarginR=" + h);
    }
    return style;
}

SubtitleBurner::~SubtitleBurner() { avfilter_graph_free(&graph_); }

// Any earlier graph is dropped first, so after a failure active() is false and nothing of the old
// one remains.
bool SubtitleBurner::build(int w, int h, const std::string& file, int streamIndex, const EditModel& m) {
    avfilter_graph_free(&graph_);
    struct stat st;
    if (w <= 0 || h <= 0 || file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    graph_ = avfilter_graph_alloc();
    if (!graph_) return false;
    // Keeps the graph from starting filter threads of its own.
    graph_->nb_threads = 1;
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=1/1", w, h,
                  int(AV_PIX_FMT_BGRA));
    AVFilterContext* sub = nullptr;
    const enum AVPixelFormat fmts[] = {AV_PIX_FMT_BGRA, AV_PIX_FMT_NONE};
    // The name goes in as an option value, never through a filter description, and
    // always through the file protocol.
    const std::string name = "file:" + file;
    bool ok = avfilter_graph_create_filter(&src_, avfilter_get_by_name("buffer"), "in", args, nullptr, graph_) >= 0 &&
              (sub = avfilter_graph_alloc_filter(graph_, avfilter_get_by_name("subtitles"), "sub")) != nullptr &&
              av_opt_set(sub, "filename", name.c_str(), AV_OPT_SEARCH_CHILDREN) >= 0;
    // Options must be set before avfilter_init_str below, which is where the filter opens the
    // file.
    if (ok && streamIndex >= 0) ok = av_opt_set_int(sub, "stream_index", streamIndex, AV_OPT_SEARCH_CHILDREN) >= 0;
    const std::string style = subtitleStyle(m);
    if (ok && !style.empty()) ok = av_opt_set(sub, "force_style", style.c_str(), AV_OPT_SEARCH_CHILDREN) >= 0;
    ok = ok && avfilter_init_str(sub, nullptr) >= 0 &&
         avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_) >= 0 &&
         av_opt_set_int_list(sink_, "pix_fmts", fmts, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) >= 0 &&
         avfilter_link(src_, 0, sub, 0) >= 0 && avfilter_link(sub, 0, sink_, 0) >= 0 &&
         avfilter_graph_config(graph_, nullptr) >= 0;
    if (!ok) {
        logError("cannot render the subtitles of %s", file.c_str());
        // Frees the filters with the graph and sets graph_ to null, which makes apply refuse.
        avfilter_graph_free(&graph_);
        return false;
    }
    width_ = w;
    height_ = h;
    // The model's delay is in milliseconds, the graph's times in microseconds.
    delayUs_ = m.get(field::SubtlDelay) * 1000;
    lastPts_ = INT64_MIN;
    return true;
}

// Returns false without touching the picture when there is no graph, the size differs or the
// filter yields no fitting frame.
bool SubtitleBurner::apply(Picture& p, int64_t timeUs) {
    if (!graph_ || p.width != width_ || p.height != height_) return false;
    // Subtitles delayed by d show at t + d.
    int64_t pts = timeUs - delayUs_;
    // Timestamps must rise strictly: a picture with the same time as the last goes in one
    // microsecond later.
    if (pts <= lastPts_) pts = lastPts_ + 1;
    lastPts_ = pts;
    AVFrame* in = av_frame_alloc();
    in->format = AV_PIX_FMT_BGRA;
    in->width = p.width;
    in->height = p.height;
    in->pts = pts;
    in->sample_aspect_ratio = {1, 1};
    bool ok = av_frame_get_buffer(in, 0) >= 0;
    if (ok) {
        // Copied row by row because FFmpeg may pad its rows, while the picture's are packed at
        // width * 4 bytes.
        for (int y = 0; y < p.height; ++y)
            std::memcpy(in->data[0] + int64_t(y) * in->linesize[0], p.bgra.data() + size_t(y) * p.width * 4, size_t(p.width) * 4);
        ok = av_buffersrc_add_frame(src_, in) >= 0;
    }
    // Right whether or not the graph took the frame: on success only the empty shell is left to
    // free.
    av_frame_free(&in);
    AVFrame* out = av_frame_alloc();
    if (ok && av_buffersink_get_frame(sink_, out) >= 0 && out->width == p.width && out->height == p.height) {
        for (int y = 0; y < p.height; ++y)
            std::memcpy(p.bgra.data() + size_t(y) * p.width * 4, out->data[0] + int64_t(y) * out->linesize[0], size_t(p.width) * 4);
    } else {
        ok = false;
    }
    av_frame_free(&out);
    return ok;
}

}  // namespace kx
