/*
 * Answers questions about output formats from one plist: which categories exist, which formats
 * each holds, and which encoders, sizes and rates a format offers. getPlistRead parses the file
 * once into a shared object; if that fails the root stays null and lookups find nothing.
 * GetFormatInfoForPlist settles the video encoder first, then resolution, audio encoder and
 * channels, because the encoders select the parameter entries and a filter can tie audio encoders
 * to the video one. Pointers returned by the queries belong to the reader and die at the latest
 * with releasePlistRead.
 */
#include "QPlistRead.h"

#include "KXLogFile.h"

QPlistRead* QPlistRead::m_self = nullptr;

// Strips blanks only, not tabs or line breaks, and returns its argument so that a call can sit
// inside a comparison. " H264 " has its first non-blank at 1 and its last at 4, so substr(1, 4)
// remains.
std::string& trim(std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return text;
    }
    const auto last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
    return text;
}

// Gives an empty string for a null node, a non-dictionary, a missing key or a nested value, so
// callers can pass the result of value() straight in. An empty key reads "supports".
std::string getDictValue(const ZVPlistNode* dictionary, std::string key)
{
    if (!dictionary || !dictionary->isDict() || dictionary->entries.empty())
        return std::string();
    const ZVPlistNode* value = dictionary->value(key.empty() ? std::string("supports") : key);
    if (!value || value->isDict() || value->isArray())
        return std::string();
    return value->text;
}

QPlistRead* QPlistRead::getPlistRead(std::string path)
{
    // The path counts only for the call that creates the object; later calls get the existing one
    // whatever path they pass, until releasePlistRead deletes it.
    if (!m_self)
        m_self = new QPlistRead(path);
    return m_self;
}

void QPlistRead::releasePlistRead()
{
    delete m_self;
    m_self = nullptr;
}

QPlistRead::QPlistRead(const std::string& path) : m_path(path)
{
    std::string error;
    m_root = ZVPlistNode::parseFile(path, &error);
    if (m_root && !m_root->isDict()) {
        error = "the top value is not a dictionary";
        m_root.reset();
    }
    if (!m_root)
        KXLog("Error: [UI] format profile %s not read: %s", path.c_str(), error.c_str());
}

std::vector<std::string> QPlistRead::getCategories()
{
    m_categories.clear();
    const ZVPlistNode* list = m_root ? m_root->value("Categories") : nullptr;
    if (list && list->isArray())
        for (const ZVPlistNode& item : list->items)
            if (!item.isArray() && !item.isDict())
                m_categories.push_back(item.text);
    return m_categories;
}

std::vector<FormatBaseInfo>* QPlistRead::getCategoriesInfoList(std::string category)
{
    if (category.empty())
        return nullptr;
    // Frees the previous list, so a pointer from an earlier call is dead even when this call
    // returns null. An empty category returns before this and leaves the old list alone.
    m_infoList.reset();
    const ZVPlistNode* formats = m_root ? m_root->value(category) : nullptr;
    if (!formats || !formats->isArray() || formats->items.empty())
        return nullptr;
    m_infoList = std::make_unique<std::vector<FormatBaseInfo>>();
    for (const ZVPlistNode& entry : formats->items) {
        // A format without baseinfo still gets a row with only its category filled, so the rows
        // match the plist items one to one.
        const ZVPlistNode* base = entry.value("baseinfo");
        FormatBaseInfo info;
        info.title = getDictValue(base, "title");
        info.id = getDictValue(base, "id");
        info.ext = getDictValue(base, "ext");
        info.icon = getDictValue(base, "icon");
        info.category = category;
        m_infoList->push_back(info);
    }
    return m_infoList.get();
}

const ZVPlistNode* QPlistRead::findFormat(const std::string& category, const std::string& id) const
{
    const ZVPlistNode* formats = m_root ? m_root->value(category) : nullptr;
    if (!formats || !formats->isArray())
        return nullptr;
    for (const ZVPlistNode& entry : formats->items)
        if (getDictValue(entry.value("baseinfo"), "id") == id)
            return &entry;
    return nullptr;
}

std::string QPlistRead::getFormatInfoForKey(std::string category, std::string id, std::string key)
{
    if (category.empty() || id.empty())
        return std::string();
    const ZVPlistNode* entry = findFormat(category, id);
    return entry ? getDictValue(entry->value("baseinfo"), key) : std::string();
}

std::string QPlistRead::getCodecsForKey(std::string key)
{
    if (key == "Auto")
        return key;
    if (key.empty())
        return std::string();
    // trim takes the trailing blank off a key, so a three-character one is padded again: "VP8" is
    // looked up as "VP8 ". If the table has no such key, the padded text is returned.
    if (key.size() == 3)
        key += ' ';
    const ZVPlistNode* codecs = m_root ? m_root->value("Codecs") : nullptr;
    const ZVPlistNode* name = codecs ? codecs->value(key) : nullptr;
    if (name && !name->isDict() && !name->isArray())
        return name->text;
    return key;
}

void QPlistRead::analysisTextInfo(std::string text, std::vector<std::string>& out)
{
    analysisTextInfo(text, std::string(), out);
}

// Appends without clearing, so an "Auto" the caller put first stays first. "0, 128,256" with the
// unit " kbps" adds "Auto", "128 kbps" and "256 kbps": 0 gets no unit, and blank pieces are
// dropped.
void QPlistRead::analysisTextInfo(std::string text, std::string unit, std::vector<std::string>& out)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string piece = text.substr(start, comma - start);
        trim(piece);
        if (piece == "0")
            out.push_back("Auto");
        else if (!piece.empty())
            out.push_back(piece + unit);
        start = comma + 1;
    }
}

void QPlistRead::analysisFilter(std::string filter, std::string videoEncoder, std::vector<std::string>& out)
{
    if (filter.empty() || videoEncoder.empty())
        return;
    // A key counts only at the start of a group, so "H264" never matches
    // inside another group's list.
    size_t at = 0;
    while ((at = filter.find(videoEncoder, at)) != std::string::npos) {
        if (at == 0 || filter[at - 1] == '|')
            break;
        at += 1;
    }
    if (at == std::string::npos)
        return;
    // Skips the key and one separator character, whatever it is. In "H264:AAC,MP3|MPG4:AC3" the
    // key MPG4 is at 13, so its list starts at 13 + 4 + 1 = 18.
    const size_t start = at + videoEncoder.size() + 1;
    // True when the key ends the filter with nothing after it; substr would throw for a start
    // beyond the end.
    if (start > filter.size())
        return;
    const size_t end = filter.find('|', start);
    analysisTextInfo(filter.substr(start, end == std::string::npos ? std::string::npos : end - start), out);
}

FormatAllInfo* QPlistRead::GetFormatInfoForPlist(std::string category, std::string id, std::string videoEncoder,
                                                 std::string resolution, std::string audioEncoder,
                                                 std::string channels)
{
    // Replaces the previous result first, so an earlier pointer dies even if this call returns
    // null.
    m_allInfo = std::make_unique<FormatAllInfo>();
    FormatAllInfo& info = *m_allInfo;
    if (category.empty() || id.empty())
        return nullptr;
    // "Auto" from the caller counts as no choice; emptying it lets the format's defaults apply
    // below.
    auto noAuto = [](std::string& choice) {
        if (choice == "Auto")
            choice.clear();
    };
    noAuto(videoEncoder);
    noAuto(resolution);
    noAuto(audioEncoder);
    noAuto(channels);

    const ZVPlistNode* entry = findFormat(category, id);
    // An unknown format does not give null: the caller gets an object with just the category and
    // id filled in.
    if (!entry) {
        info.category = category;
        info.formatId = id;
        return &info;
    }
    const ZVPlistNode* base = entry->value("baseinfo");
    info.ext = getDictValue(base, "ext");
    info.bAuto = getDictValue(base, "auto") == "1";
    auto startList = [&info](std::vector<std::string>& list) {
        if (info.bAuto)
            list.push_back("Auto");
    };

    std::string filter;
    const ZVPlistNode* video = entry->value("videoencoders");
    if (video && video->isDict() && !video->entries.empty()) {
        startList(info.videoEncoders);
        analysisTextInfo(getDictValue(video, ""), info.videoEncoders);
        if (videoEncoder.empty()) {
            videoEncoder = getDictValue(video, "default");
            trim(videoEncoder);
        }
        info.videoEncoder = videoEncoder;
        filter = getDictValue(video, "filter");
        if (resolution.empty())
            resolution = getDictValue(entry->value("resolution"), "default");
        info.resolution = resolution;

        startList(info.resolutions);
        const ZVPlistNode* chosen = nullptr;
        const ZVPlistNode* params = entry->value("videoparams");
        if (params && params->isArray()) {
            for (const ZVPlistNode& p : params->items) {
                std::string fourcc = getDictValue(&p, "fourcc");
                // The stored fourcc is trimmed but a caller's encoder is not, so that has to
                // arrive without padding blanks to match.
                if (trim(fourcc) != videoEncoder)
                    continue;
                const std::string res = getDictValue(&p, "resolution");
                info.resolutions.push_back(res);
                // The encoder's first entry is the fallback, and one with the wanted resolution
                // replaces it. With 640*480 and 1280*720 listed, asking for 1280*720 ends on the
                // second; asking for 800*600 stays on the first, and info.resolution reports
                // 640*480.
                if (!chosen || res == resolution) {
                    chosen = &p;
                    info.resolution = res;
                }
            }
        }
        if (chosen) {
            const ZVPlistNode* rates = chosen->value("videobitrate");
            info.videoBitrateDefault = getDictValue(rates, "default") + " kbps";
            info.videoBitrateLow = getDictValue(rates, "low") + " kbps";
            info.videoBitrateHigh = getDictValue(rates, "high") + " kbps";
            startList(info.videoBitrates);
            analysisTextInfo(getDictValue(rates, ""), " kbps", info.videoBitrates);
            const ZVPlistNode* frames = chosen->value("framerate");
            info.frameRate = getDictValue(frames, "default") + " fps";
            startList(info.frameRates);
            analysisTextInfo(getDictValue(frames, ""), " fps", info.frameRates);
        }
    } else {
        // Without a filled videoencoders dictionary the filter stays empty too, so the audio
        // encoders come from audioencoders below.
        info.bOnlyAudio = true;
    }

    if (!filter.empty()) {
        // The group for the settled video encoder supplies the audio list, and its first item
        // becomes the default; audioencoders is not consulted on this path.
        analysisFilter(filter, info.videoEncoder, info.audioEncoders);
        if (audioEncoder.empty() && !info.audioEncoders.empty()) {
            audioEncoder = info.audioEncoders.front();
            trim(audioEncoder);
        }
    } else {
        const ZVPlistNode* audio = entry->value("audioencoders");
        startList(info.audioEncoders);
        analysisTextInfo(getDictValue(audio, ""), info.audioEncoders);
        if (audioEncoder.empty()) {
            audioEncoder = getDictValue(audio, "default");
            trim(audioEncoder);
        }
    }
    info.audioEncoder = audioEncoder;

    if (channels.empty())
        channels = getDictValue(entry->value("channels"), "default");
    startList(info.channelsList);
    const ZVPlistNode* chosenAudio = nullptr;
    const ZVPlistNode* audioParams = entry->value("audioparams");
    if (audioParams && audioParams->isArray()) {
        for (const ZVPlistNode& p : audioParams->items) {
            std::string fourcc = getDictValue(&p, "fourcc");
            if (trim(fourcc) != audioEncoder)
                continue;
            const std::string channel = getDictValue(&p, "channel");
            info.channelsList.push_back(channel);
            // Same rule as for resolutions: the first entry for the encoder, unless a later one
            // has the wanted channel text.
            if (!chosenAudio || channel == channels) {
                chosenAudio = &p;
                info.channels = channel;
            }
        }
    }
    if (chosenAudio) {
        const ZVPlistNode* rates = chosenAudio->value("audiobitrate");
        const std::string def = getDictValue(rates, "default");
        std::string low = getDictValue(rates, "low");
        std::string high = getDictValue(rates, "high");
        // A missing bound falls back to the default: with only a default of 128, low and high both
        // become "128 kbps".
        if (low.empty())
            low = def;
        if (high.empty())
            high = def;
        info.audioBitrateLow = low + " kbps";
        info.audioBitrateHigh = high + " kbps";
        info.audioBitrateDefault = def + " kbps";
        startList(info.audioBitrates);
        analysisTextInfo(getDictValue(rates, ""), " kbps", info.audioBitrates);
        const ZVPlistNode* samples = chosenAudio->value("samplerate");
        info.sampleRate = getDictValue(samples, "default") + " HZ";
        startList(info.sampleRates);
        analysisTextInfo(getDictValue(samples, ""), " HZ", info.sampleRates);
    }
    info.category = category;
    info.formatId = id;
    return &info;
}
