#pragma once

#include "AudioTagItemList.h"
#include "AudioTagStream.h"

#include <string>
#include <vector>

// One tag format inside a file. The constructor parses at once and reports
// through its out-result: 0 or more the stream carries it, negative it does not.
class AudioTagBlock
{
public:
    virtual ~AudioTagBlock() = default;
    // Forgets the parsed state and parses again from the same stream.
    virtual int Reload() = 0;
    // 0 written, 1 nothing to write, -1 failure.
    virtual int Write() = 0;
    virtual AudioTagItemList* Items() = 0;
    // Whether Write can store a value of this id and item type.
    virtual bool Holds(int /*id*/, int /*type*/) const { return true; }
    // Forgets the entries carried over verbatim (fields the library does not
    // know or did not load), so the next Write leaves only the items.
    virtual void DropCarried() {}
    // Takes the tag of a block of the same kind in another file (the file this one was
    // made from) in place of its own, entry for entry as that file has it; the entries
    // that describe the file as written (its length, its encoder, its chapters) stay
    // this file's own. false, and nothing changes, for a block of another kind.
    virtual bool Adopt(AudioTagBlock* /*source*/) { return false; }
    // As Adopt, and this block's fields that the source's tag lacks stay beside its
    // entries. Blocks that do not tell fields apart take the source's tag whole.
    virtual bool AdoptBeside(AudioTagBlock* source) { return Adopt(source); }
    // The block that holds the tag: this one, or the one a chunk wraps.
    virtual AudioTagBlock* Unwrapped() { return this; }
};

// Replaces the items of `to` with copies of those of `from`, given to `slot`.
void AudioTagCopyItems(const AudioTagItemList* from, AudioTagItemList* to, int slot);

// The item values of a block as parsed, per id, to tell on write which ids
// the caller changed: an unchanged id keeps its original entries verbatim.
struct AudioTagSnapshot
{
    std::vector<std::string> values[AudioTagItem_IdCount];
    void Take(const AudioTagItemList* list);
    // Whether the list holds other values for the id than were parsed.
    bool Changed(const AudioTagItemList* list, int id) const;
    // Per id, whether a write takes it from the list's values: all of them when
    // nothing is carried, else the changed ones.
    void FromValue(const AudioTagItemList* list, bool carry, bool* out) const;
};

// The largest value a block loads as an item (default 48 MiB); a larger one
// stays in the file and is carried over verbatim on writes.
int AudioTagLoadLimit();
void AudioTagSetLoadLimit(int bytes);

// Keeps the first item of each id up to maxId that is not empty, and for
// pictures only known image kinds; the writers all prune this way.
struct AudioTagKeptItems
{
    AudioTagItem byId[AudioTagItem_IdCount];
    bool present[AudioTagItem_IdCount] = {};
    int order[AudioTagItem_IdCount];
    int count = 0;
};
AudioTagKeptItems AudioTagPruneItems(const AudioTagItemList* list, int maxId, bool checkImages);
