/*
 * Opens an audio file or a caller's stream, finds its container by probing, and edits its tags
 * through one flat item index. Opening fills m_blocks by slot; the editing methods turn an index
 * or a field id into a slot and a place in that block's list, change the list and flag the slot in
 * m_dirty. The edits reach the stream in Save, which writes the flagged blocks, reloads blocks
 * whose offsets moved, and commits or discards the stream's copy. While m_container is -1 nothing
 * is open and edits are refused.
 */
#include "AudioTagFile.h"

#include "AudioTagApe.h"
#include "AudioTagAsf.h"
#include "AudioTagFlac.h"
#include "AudioTagId3v1.h"
#include "AudioTagId3v2.h"
#include "AudioTagMp4.h"
#include "AudioTagOgg.h"
#include "AudioTagProbe.h"
#include "AudioTagRiff.h"

#include <cstring>
#include <cwctype>
#include <strings.h>
#include <string>

// The caller owns the object and gives it back to DestroyAudioTagFile, which also drops edits that
// were not saved.
extern "C" AudioTagFile* CreateAudioTagFile()
{
    return new AudioTagFile();
}

extern "C" void DestroyAudioTagFile(AudioTagFile* file)
{
    delete file;
}

// MP3, AAC and APE share the APE slot because OpenStream builds an APE block for these three; AIFF
// uses the ID3v2 slot. An unknown container gives -1, which must not be used as an index.
int AudioTagContainerSlot(int container)
{
    switch (container) {
    case AudioTagContainer_Wav: return AudioTagSlot_Riff;
    case AudioTagContainer_Wma: return AudioTagSlot_Asf;
    case AudioTagContainer_Mp3:
    case AudioTagContainer_Aac:
    case AudioTagContainer_Ape: return AudioTagSlot_Ape;
    case AudioTagContainer_M4a: return AudioTagSlot_Mp4;
    case AudioTagContainer_Ogg: return AudioTagSlot_Ogg;
    case AudioTagContainer_Flac: return AudioTagSlot_Flac;
    case AudioTagContainer_Aiff: return AudioTagSlot_Id3v2;
    }
    return -1;
}

AudioTagFile::AudioTagFile() = default;

AudioTagFile::~AudioTagFile()
{
    Close();
}

AudioTagBlock* AudioTagFile::Block(int slot) const
{
    return slot >= 0 && slot < AudioTagSlot_Count ? m_blocks[slot] : nullptr;
}

int AudioTagFile::Open(const wchar_t* path)
{
    Close();
    m_error = AudioTagError_Missing;
    if (!path || !*path)
        return -1;
    int r = -1;
    // Read-only: writes go to a copy beside the file, which Save renames over it.
    auto* stream = new AudioTagFileStream(path, 1, &r);
    if (r != 0) {
        m_error = stream->Error() ? stream->Error() : AudioTagError_Io;
        delete stream;
        return -1;
    }
    std::wstring p(path);
    // The last dot of the whole path counts, so "a.b/song" gives ".b/song", which matches nothing
    // and leaves the hint at -1. Characters beyond ASCII become '?' and cannot match either.
    size_t dot = p.rfind(L'.');
    m_hint = -1;
    if (dot != std::wstring::npos) {
        std::string ext;
        for (size_t i = dot; i < p.size(); ++i)
            ext += char(p[i] < 0x80 ? std::towlower(wint_t(p[i])) : L'?');
        static const char* const exts[] = {".wav", ".wma", ".mp3", ".aac", ".m4a", ".ogg", ".ape", ".flac", ".aiff"};
        // The position in exts is used as the container value, so the list has to stay in the
        // order of the container enumeration.
        for (int i = 0; i < AudioTagContainer_Count; ++i)
            if (ext == exts[i])
                m_hint = i;
        if (ext == ".aif" || ext == ".aifc")
            m_hint = AudioTagContainer_Aiff;
    }
    r = OpenStream(stream);
    // The hint belongs to this path; left set, it would steer a later direct call of OpenStream.
    m_hint = -1;
    if (r != 0) {
        m_error = AudioTagError_NotRecognised;
        delete stream;
        return -1;
    }
    // Taken over only now: OpenStream begins with Close, which would delete the stream if
    // m_ownStream already pointed to it.
    m_ownStream = stream;
    m_error = 0;
    return 0;
}

AudioTagBlock* AudioTagFile::buildContainerBlock(int container, AudioTagStream* stream)
{
    int r = -1;
    AudioTagBlock* b = nullptr;
    switch (container) {
    case AudioTagContainer_Wav: b = new AudioTagRiffBlock(stream, &r); break;
    case AudioTagContainer_Wma: b = new AudioTagAsfBlock(stream, &r); break;
    case AudioTagContainer_M4a: b = new AudioTagMp4Block(stream, &r); break;
    case AudioTagContainer_Ogg: b = new AudioTagOggBlock(stream, &r); break;
    case AudioTagContainer_Flac: b = new AudioTagFlacBlock(stream, &r); break;
    case AudioTagContainer_Aiff: {
        unsigned char h[12];
        // The same block class also reads the ID3 chunk of WAV files, so the header has to prove
        // this is an AIFF form before the block is built.
        if (!StreamReadAt(stream, 0, h, 12) || std::memcmp(h, "FORM", 4) != 0 ||
            (std::memcmp(h + 8, "AIFF", 4) != 0 && std::memcmp(h + 8, "AIFC", 4) != 0))
            return nullptr;
        b = new AudioTagRiffId3Block(stream, &r);
        break;
    }
    case AudioTagContainer_Mp3:
    case AudioTagContainer_Aac:
    case AudioTagContainer_Ape: {
        // The audio probe tells these three apart, since the block built for them is the same.
        int found = container == AudioTagContainer_Mp3 ? FindMpegAudio(stream)
            : container == AudioTagContainer_Aac      ? FindAdtsAudio(stream)
                                                      : FindMacAudio(stream);
        if (found < 0)
            return nullptr;
        b = new AudioTagApeBlock(stream, &r);
        break;
    }
    default: return nullptr;
    }
    if (r < 0) {
        delete b;
        return nullptr;
    }
    return b;
}

// The stream stays the caller's: m_ownStream is not set here, so Close does not delete it, and it
// has to outlive the blocks that point to it.
int AudioTagFile::OpenStream(AudioTagStream* stream)
{
    Close();
    if (!stream)
        return -1;
    int container = -1;
    AudioTagBlock* block = nullptr;
    if (m_hint >= 0) {
        block = buildContainerBlock(m_hint, stream);
        if (block)
            container = m_hint;
    }
    // Container values in probing order, with MP3 and AAC (2 and 3) last, because an MPEG frame
    // sync is a short pattern that other data can hold by chance. A FLAC file named .mp3 fails as
    // 2 first, then goes through 0, 1, 4, 5 and 6 to match as 7.
    static const int order[] = {0, 1, 4, 5, 6, 7, 8, 2, 3};
    for (int i = 0; i < AudioTagContainer_Count && !block; ++i) {
        if (order[i] == m_hint)
            continue;
        block = buildContainerBlock(order[i], stream);
        if (block)
            container = order[i];
    }
    if (!block)
        return -1;
    m_container = container;
    m_blocks[AudioTagContainerSlot(container)] = block;
    if (container == AudioTagContainer_Wav) {
        // The ID3v2 chunk some writers add beside LIST INFO.
        int r = -1;
        auto* id3 = new AudioTagRiffId3Block(stream, &r);
        if (r < 0)
            delete id3;
        else
            m_blocks[AudioTagSlot_Id3v2] = id3;
    }
    if (container == AudioTagContainer_Mp3 || container == AudioTagContainer_Aac || container == AudioTagContainer_Ape
        || container == AudioTagContainer_Flac) {
        int r;
        // The results are not checked, so both blocks stay when the file has no such tag; the
        // ID3v1 block then has an empty list that can be filled and saved as a new tag.
        m_blocks[AudioTagSlot_Id3v1] = new AudioTagId3v1Block(stream, &r);
        m_blocks[AudioTagSlot_Id3v2] = new AudioTagId3v2Block(stream, &r);
    }
    return 0;
}

int AudioTagFile::Close()
{
    for (int i = 0; i < AudioTagSlot_Count; ++i) {
        delete m_blocks[i];
        m_blocks[i] = nullptr;
        m_dirty[i] = 0;
    }
    delete m_ownStream;
    m_ownStream = nullptr;
    m_container = -1;
    return 0;
}

int AudioTagFile::ContainerType()
{
    return m_container;
}

// Lists the slots that have an item list, in order of preference, and returns how many. This is
// the order of the flat index, and its first entry is the primary block that AddItem and SetValue
// turn to. MP3 and AAC put ID3v2 before APE; elsewhere slots 2 to 7 come ahead of the ID3 tags.
int AudioTagFile::orderOf(int (&slots)[AudioTagSlot_Count]) const
{
    int n = 0;
    auto add = [&](int s) {
        if (m_blocks[s] && m_blocks[s]->Items())
            slots[n++] = s;
    };
    if (m_container == AudioTagContainer_Mp3 || m_container == AudioTagContainer_Aac) {
        add(AudioTagSlot_Id3v2);
        add(AudioTagSlot_Ape);
        add(AudioTagSlot_Id3v1);
    } else {
        for (int s = 2; s <= 7; ++s)
            add(s);
        add(AudioTagSlot_Id3v2);
        add(AudioTagSlot_Id3v1);
    }
    return n;
}

// Subtracts the count of one list after another until the index falls inside one. In an MP3 with 5
// ID3v2 items, none in APE and 3 in ID3v1, index 6 becomes 1 after ID3v2, stays 1 after APE and
// ends as item 1 of ID3v1. On failure slot and local are left unset.
bool AudioTagFile::locate(int index, int& slot, int& local) const
{
    if (m_container < 0 || index < 0)
        return false;
    int slots[AudioTagSlot_Count];
    int n = orderOf(slots);
    for (int i = 0; i < n; ++i) {
        int c = m_blocks[slots[i]]->Items()->Count();
        if (index < c) {
            slot = slots[i];
            local = index;
            return true;
        }
        index -= c;
    }
    return false;
}

int AudioTagFile::Save()
{
    if (m_container < 0)
        return -1;
    bool failed = false;
    // A negative result is a failure; the FLAC and ID3v1 blocks also return 1 when there was
    // nothing to write. One failure does not stop the other blocks, but it prevents the commit.
    auto write = [&](int s) {
        if (m_blocks[s] && m_dirty[s] && m_blocks[s]->Write() < 0)
            failed = true;
    };
    write(AudioTagSlot_Id3v1);
    write(AudioTagSlot_Ape);
    for (int s : {2, 3, 4, 5, 7})
        write(s);
    // ID3v2 comes last because its new size can shift the data behind it. The other blocks have by
    // then used the offsets they hold, such as m_flacOffset, which are stale afterwards.
    if (m_blocks[AudioTagSlot_Id3v2] && m_dirty[AudioTagSlot_Id3v2]) {
        int r = m_blocks[AudioTagSlot_Id3v2]->Write();
        if (r < 0)
            failed = true;
        if (r == 0) {
            // The rewrite moved the rest of the file.
            for (int s = 0; s < AudioTagSlot_Count; ++s) {
                if (s == AudioTagSlot_Id3v2 || !m_blocks[s])
                    continue;
                if (m_blocks[s]->Reload() < 0) {
                    delete m_blocks[s];
                    m_blocks[s] = nullptr;
                }
            }
        }
    }
    // Every change went to a copy beside the file: it takes the file's place now,
    // or is dropped whole, so the file is the old one or the new one.
    if (!failed && m_ownStream && m_ownStream->Commit() != 0)
        failed = true;
    m_error = 0;
    if (failed && m_ownStream) {
        m_error = m_ownStream->Error() ? m_ownStream->Error() : AudioTagError_Io;
        m_ownStream->Discard();
        // The blocks describe the dropped copy: read the file as it is again.
        for (int s = 0; s < AudioTagSlot_Count; ++s) {
            if (m_blocks[s] && m_blocks[s]->Reload() < 0) {
                delete m_blocks[s];
                m_blocks[s] = nullptr;
            }
        }
    } else if (failed) {
        m_error = AudioTagError_Io;
    }
    // Cleared after a failure too: for a file from Open, the reload has replaced the edits with
    // the file's content, so they must be made again before another Save.
    for (int& d : m_dirty)
        d = 0;
    return failed ? -1 : 0;
}

// An open file without items gives 0; -1 means nothing is open.
int AudioTagFile::ItemCount()
{
    if (m_container < 0)
        return -1;
    int total = 0;
    for (AudioTagBlock* b : m_blocks)
        if (b && b->Items())
            total += b->Items()->Count();
    return total;
}

AudioTagItem AudioTagFile::GetItem(int index)
{
    int slot, local;
    if (!locate(index, slot, local))
        return AudioTagEmptyItem();
    return m_blocks[slot]->Items()->Get(local);
}

int AudioTagFile::SetItem(int index, AudioTagItem item)
{
    int slot, local;
    if (!locate(index, slot, local))
        return -1;
    // An item stays in the block its index falls in, so this call cannot move it to another tag.
    if (item.block != -1 && item.block != slot)
        return -1;
    item.block = slot;
    if (m_blocks[slot]->Items()->Set(local, item) != 0)
        return -1;
    m_dirty[slot] = 1;
    return 0;
}

// Returns 0 even when no item has the id or a list refuses the value; a block is flagged only when
// its Set worked.
int AudioTagFile::SetItemsById(int id, AudioTagItem item)
{
    if (m_container < 0 || id == -1 || item.block != -1)
        return -1;
    for (int s = 0; s < AudioTagSlot_Count; ++s) {
        AudioTagBlock* b = m_blocks[s];
        if (!b || !b->Items())
            continue;
        AudioTagItemList* list = b->Items();
        for (int i = 0; i < list->Count(); ++i) {
            if (list->Get(i).id != id)
                continue;
            AudioTagItem v = item;
            v.block = s;
            v.id = id;
            if (list->Set(i, v) == 0)
                m_dirty[s] = 1;
        }
    }
    return 0;
}

// With block -1 the item goes to the primary block. Holds is asked first, since a format may have
// no place for this id or type.
int AudioTagFile::AddItem(AudioTagItem item)
{
    if (m_container < 0 || item.block < -1 || item.block > 7)
        return -1;
    int slot = item.block;
    if (slot == -1) {
        int slots[AudioTagSlot_Count];
        if (orderOf(slots) == 0)
            return -1;
        slot = slots[0];
    }
    if (!m_blocks[slot] || !m_blocks[slot]->Items() || !m_blocks[slot]->Holds(item.id, item.type))
        return -1;
    item.block = slot;
    if (m_blocks[slot]->Items()->Add(item) != 0)
        return -1;
    m_dirty[slot] = 1;
    return 0;
}

int AudioTagFile::RemoveItem(int index)
{
    int slot, local;
    if (!locate(index, slot, local))
        return -1;
    if (m_blocks[slot]->Items()->Remove(local) != 0)
        return -1;
    m_dirty[slot] = 1;
    return 0;
}

int AudioTagFile::ClearBlock(int slot)
{
    if (m_container < 0 || slot < 0 || slot > 7)
        return -1;
    AudioTagBlock* b = m_blocks[slot];
    if (!b || !b->Items())
        return 0;
    // Flagged only if there were items, so clearing an empty list causes no write at the next
    // Save.
    if (b->Items()->Count() > 0)
        m_dirty[slot] = 1;
    b->Items()->Clear();
    return 0;
}

int AudioTagFile::RemoveItemsById(int id)
{
    if (m_container < 0 || id == -1)
        return -1;
    for (int s = 0; s < AudioTagSlot_Count; ++s) {
        AudioTagBlock* b = m_blocks[s];
        if (!b || !b->Items())
            continue;
        AudioTagItemList* list = b->Items();
        // Backwards, because a removal moves the later items down one place; going forwards would
        // skip the item behind a removed one.
        for (int i = list->Count() - 1; i >= 0; --i) {
            if (list->Get(i).id == id) {
                list->Remove(i);
                m_dirty[s] = 1;
            }
        }
    }
    return 0;
}

int AudioTagFile::ClearItems()
{
    if (m_container < 0)
        return -1;
    for (int s = 0; s < AudioTagSlot_Count; ++s)
        ClearBlock(s);
    return 0;
}

// The old values leave every block before the new one is added, so a tag ends up with the field at
// most once. A result of -1 after that point does not bring them back.
int AudioTagFile::SetValue(AudioTagItem item)
{
    if (m_container < 0 || item.id < 0 || item.id >= AudioTagItem_IdCount || item.block != -1)
        return -1;
    // The tags the file has, before this field leaves them.
    bool had[AudioTagSlot_Count] = {};
    // Recorded first because the removal can empty a tag: an ID3v1 tag with just a title has 0
    // items afterwards, yet it still counts as present and receives the new title.
    for (int s = 0; s < AudioTagSlot_Count; ++s)
        had[s] = m_blocks[s] && m_blocks[s]->Items() && m_blocks[s]->Items()->Count() > 0;
    RemoveItemsById(item.id);
    const bool empty = !item.data || item.size <= 0 ||
        (item.type == AudioTagItemType_Text && static_cast<const wchar_t*>(item.data)[0] == 0);
    if (empty)
        return 0;
    int slots[AudioTagSlot_Count];
    const int n = orderOf(slots);
    if (n == 0)
        return -1;
    bool stored = false;
    for (int i = 0; i < n; ++i) {
        AudioTagBlock* b = m_blocks[slots[i]];
        // Besides the primary block, only tags the file already has get the value.
        if (i > 0 && !had[slots[i]])
            continue;
        if (!b->Holds(item.id, item.type))
            continue;
        AudioTagItem v = item;
        v.block = slots[i];
        if (b->Items()->Add(v) != 0) {
            // A primary block that accepts this kind of field but fails to add it ends the call;
            // the other tags may miss the value.
            if (i == 0)
                return -1;
            continue;
        }
        m_dirty[slots[i]] = 1;
        stored = true;
    }
    return stored ? 0 : -1;
}

int AudioTagFile::ClearAll()
{
    if (m_container < 0)
        return -1;
    for (int s = 0; s < AudioTagSlot_Count; ++s) {
        if (!m_blocks[s])
            continue;
        m_blocks[s]->DropCarried();
        // Flagged here because ClearBlock would pass over a block whose list is empty but which
        // still carries unknown entries. Save does the actual removal.
        m_dirty[s] = 1;
        ClearBlock(s);
    }
    return 0;
}

int AudioTagFile::AddFreeformText(const std::string& name, const std::string& utf8Value)
{
    auto* mp4 = m_container == AudioTagContainer_M4a ? dynamic_cast<AudioTagMp4Block*>(m_blocks[AudioTagSlot_Mp4]) : nullptr;
    if (!mp4 || !mp4->AddFreeform(name, utf8Value))
        return -1;
    m_dirty[AudioTagSlot_Mp4] = 1;
    return 0;
}

int AudioTagFile::AdoptTags(AudioTagFile& source, bool keepOwnId3Fields)
{
    if (m_container < 0 || source.m_container < 0 || &source == this)
        return -1;
    // The kinds of tag this file's container keeps; an ID3v2 tag, say, goes into an MP3,
    // an AAC stream, a WAV or an AIFF file, never in front of a FLAC stream.
    bool takes[AudioTagSlot_Count] = {};
    // A tag can be taken if its slot is marked here and both files have a block there. From an MP3
    // into a FLAC file the marks are FLAC and ID3v1; the MP3 has no FLAC block, so at most the
    // ID3v1 tag is taken.
    takes[AudioTagContainerSlot(m_container)] = true;
    switch (m_container) {
    case AudioTagContainer_Mp3:
    case AudioTagContainer_Aac:
        takes[AudioTagSlot_Id3v1] = takes[AudioTagSlot_Id3v2] = true;
        break;
    case AudioTagContainer_Wav: takes[AudioTagSlot_Id3v2] = true; break;
    case AudioTagContainer_Ape:
    case AudioTagContainer_Flac: takes[AudioTagSlot_Id3v1] = true; break;
    }
    int adopted = 0;
    for (int s = 0; s < AudioTagSlot_Count; ++s) {
        AudioTagBlock* from = source.m_blocks[s];
        AudioTagBlock* to = m_blocks[s];
        if (!from || !to || !takes[s])
            continue;
        // A refusal is neither flagged nor counted, so a result of 0 means that no tag was taken,
        // not an error.
        if (!(s == AudioTagSlot_Id3v2 && keepOwnId3Fields ? to->AdoptBeside(from) : to->Adopt(from)))
            continue;
        m_dirty[s] = 1;
        ++adopted;
    }
    return adopted;
}
