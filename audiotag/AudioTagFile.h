#pragma once

#include "AudioTagBlock.h"
#include "AudioTagItem.h"
#include "AudioTagStream.h"

#include <string>

// The operations of a tag file, in the order callers rely on. Results are 0
// for success and -1 for failure unless said otherwise.
class AudioTagFileBase
{
public:
    virtual int Open(const wchar_t* path) = 0;
    virtual int OpenStream(AudioTagStream* stream) = 0;
    virtual int Close() = 0;
    virtual int ContainerType() = 0;
    virtual int Save() = 0;
    virtual int ItemCount() = 0;
    virtual AudioTagItem GetItem(int index) = 0;
    virtual int SetItem(int index, AudioTagItem item) = 0;
    virtual int SetItemsById(int id, AudioTagItem item) = 0;
    virtual int AddItem(AudioTagItem item) = 0;
    virtual int RemoveItem(int index) = 0;
    virtual int ClearBlock(int slot) = 0;
    virtual int RemoveItemsById(int id) = 0;
    virtual int ClearItems() = 0;
    virtual ~AudioTagFileBase() = default;
};

// Recognises the container of a file, holds one block per tag format it can
// carry, and writes the changed blocks back in a fixed order.
class AudioTagFile : public AudioTagFileBase
{
public:
    AudioTagFile();
    ~AudioTagFile() override;
    AudioTagFile(const AudioTagFile&) = delete;
    AudioTagFile& operator=(const AudioTagFile&) = delete;

    int Open(const wchar_t* path) override;
    int OpenStream(AudioTagStream* stream) override;
    int Close() override;
    int ContainerType() override;
    // Unlike a silent save, reports -1 when any block failed to write.
    int Save() override;
    int ItemCount() override;
    AudioTagItem GetItem(int index) override;
    int SetItem(int index, AudioTagItem item) override;
    int SetItemsById(int id, AudioTagItem item) override;
    int AddItem(AudioTagItem item) override;
    int RemoveItem(int index) override;
    int ClearBlock(int slot) override;
    int RemoveItemsById(int id) override;
    int ClearItems() override;

    // The block in a slot, null when empty (for tools and tests).
    AudioTagBlock* Block(int slot) const;
    // Why the last Open or Save failed (AudioTagFileError), 0 after a success.
    int LastError() const { return m_error; }
    // Gives one field the same value in every tag of the file that carries
    // it, or would carry it: the primary block, and any other block that
    // already holds values and can store this one. An empty text removes the
    // field from every block. 0, or -1 when no block can hold it.
    int SetValue(AudioTagItem item);
    // Empties every block, including the frames, comments and atoms the
    // library carries over without knowing them, so the tags are removed.
    int ClearAll();
    // Takes, for a file made from `source` (a trim, a conversion), the tags of every kind
    // both files' containers keep, entry for entry as the source has them, in place of
    // this file's (the entries that describe a file as written stay its own); Save writes
    // them. The number of tags taken, -1 when either file is not open. With
    // keepOwnId3Fields, this file's ID3v2 fields that the source's ID3v2 tag lacks stay.
    int AdoptTags(AudioTagFile& source, bool keepOwnId3Fields = false);
    // Adds a text field the item ids have no name for to an MP4 file's tags, as a freeform
    // atom of that name; Save writes it. 0, or -1 for another container or an empty name.
    int AddFreeformText(const std::string& name, const std::string& utf8Value);

private:
    AudioTagBlock* buildContainerBlock(int container, AudioTagStream* stream);
    int orderOf(int (&slots)[AudioTagSlot_Count]) const;
    bool locate(int index, int& slot, int& local) const;

    AudioTagFileStream* m_ownStream = nullptr;
    AudioTagBlock* m_blocks[AudioTagSlot_Count] = {};
    int m_dirty[AudioTagSlot_Count] = {};
    int m_container = -1;
    int m_hint = -1;
    int m_error = 0;
};

extern "C" {
AudioTagFile* CreateAudioTagFile();
void DestroyAudioTagFile(AudioTagFile* file);
}

// The slot a container keeps its own block in.
int AudioTagContainerSlot(int container);
