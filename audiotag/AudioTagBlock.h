#pragma once

#include "AudioTagItemList.h"
#include "AudioTagStream.h"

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
};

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
