#pragma once

#include "AudioTagBlock.h"

#include <string>
#include <vector>

class AudioTagStreamView;

// ID3v2 tags (2.2, 2.3, 2.4) at the start of a file, unsynchronised or not;
// tags written back to back are read as one, the first tag's value of a field
// winning. Written back as one 2.3 tag with UTF-16 text: frames the caller did
// not change are carried over as they were, 2.2 and 2.4 frames in their 2.3 form
// (PIC as APIC with a MIME type, a full date as TYER, TDAT and TIME), in their order.
class AudioTagId3v2Block : public AudioTagBlock
{
public:
    AudioTagId3v2Block(AudioTagStream* stream, int* result, int slot = 1);
    ~AudioTagId3v2Block() override;
    int Reload() override;
    int Write() override;
    AudioTagItemList* Items() override { return m_items; }
    void DropCarried() override { m_carry = false; }
    bool Adopt(AudioTagBlock* source) override { return adopt(source, false); }
    bool AdoptBeside(AudioTagBlock* source) override { return adopt(source, true); }
    // The names of the frames it carries without reading them into items, in their
    // order, each once (POPM, UFID, TXXX, ...).
    std::vector<std::string> CarriedFrames() const;
    // The bytes of the tags at the start, back-to-back ones included; 0 when there is none.
    int64_t TagLength() const { return m_tagLength; }

private:
    // One frame of the tag in its 2.3 form, ready to be written again.
    struct Frame
    {
        std::string name;                 // four characters
        std::vector<unsigned char> bytes; // as written: 2.3 frame header and body
        int id = -1;                      // the item id it gives, -1 for a frame carried blind
        bool carriable = true;            // false: only its value can be written again
        std::string language;             // COMM, USLT without a description: its language
    };

    int parse();
    bool adopt(AudioTagBlock* source, bool keepOwnFields);
    // What tells a frame's field from others: the item it gives, else its name with the
    // description or owner that frames of that name are told apart by.
    static std::wstring fieldKey(const Frame& f);
    // Reads the tag at offset; its length, 0 when none starts there.
    int64_t parseTag(AudioTagStreamView& view, int64_t offset, bool later);
    // Adds the item a frame gives; its id, or -1 when it is carried blind.
    int readFrame(const char* name, const std::vector<unsigned char>& body);
    // Whether a frame tells of the file as written (its length, encoder, chapters, the
    // encoder delay), which a file made from another keeps as its own.
    static bool describesFile(const Frame& f);
    // 2.3 allows one list of involved people: later ones join the first.
    void mergePeopleLists();
    // Picks the language of the comment and the lyrics field and gives it its item.
    void languageFields();

    AudioTagStream* m_stream;
    AudioTagItemList* m_items = nullptr;
    int m_slot;
    int64_t m_tagLength = 0;
    std::vector<Frame> m_frames;
    AudioTagSnapshot m_parsed;
    bool m_carry = true;
    // The language of the comment and of the lyrics field (COMM, USLT): that of the first
    // frame without a description; frames in another language, or with a description,
    // are fields of their own, carried as they are.
    std::string m_fieldLanguage[2];
    std::vector<std::pair<std::string, std::wstring>> m_languageValues[2]; // as read: language, text
    std::string m_frameLanguage; // of the frame being read
    // The year item of the tag being read, and the day and time frames that complete it.
    int m_yearIndex = -1;
    std::wstring m_dayMonth;
    std::wstring m_time;
};
