#pragma once

#include "AudioTagBlock.h"

#include <cstdint>
#include <vector>

// Rewrites a tag's entries in their order. An entry whose id is written from
// its value gives way, at its first place only, to putFresh(id); every other
// entry goes to carry(entry). Then each id of order[0..orderCount) the tag
// had no entry for is appended through putFresh. Entries need an int id, -1
// for one the library does not know. Stops at the first callback returning false.
template <class Entry, class PutFresh, class Carry>
bool AudioTagCarryInOrder(const std::vector<Entry>& entries, const bool* fromValue, int idCount,
                          const int* order, int orderCount, PutFresh putFresh, Carry carry)
{
    std::vector<bool> placed(size_t(idCount), false);
    for (const Entry& e : entries) {
        if (e.id >= 0 && e.id < idCount && fromValue[e.id]) {
            if (!placed[size_t(e.id)] && !putFresh(e.id))
                return false;
            placed[size_t(e.id)] = true;
        } else if (!carry(e)) {
            return false;
        }
    }
    for (int k = 0; k < orderCount; ++k) {
        const int id = order[k];
        if (fromValue[id] && !placed[size_t(id)] && !putFresh(id))
            return false;
        placed[size_t(id)] = true;
    }
    return true;
}

// The entries of `theirs` in place of `own`'s, less those that tell of the file as
// written (fileOwn(entry)), which stay `own`'s; `adopted` gets how many of `theirs` came.
template <class Entry, class FileOwn>
std::vector<Entry> AudioTagAdoptEntries(const std::vector<Entry>& theirs, const std::vector<Entry>& own, FileOwn fileOwn,
                                        size_t* adopted)
{
    std::vector<Entry> out;
    for (const Entry& e : theirs)
        if (!fileOwn(e))
            out.push_back(e);
    *adopted = out.size();
    for (const Entry& e : own)
        if (fileOwn(e))
            out.push_back(e);
    return out;
}

// The same for entries kept whole as bytes (header included): appends to out
// fresh[id] for an id written from its value and the bytes of every other
// entry, leaving out unknown entries unless carry. Returns how many it appended.
template <class Entry>
uint32_t AudioTagCarryBytes(const std::vector<Entry>& entries, const std::vector<std::vector<unsigned char>>& fresh,
                            const bool* fromValue, const AudioTagKeptItems& kept, bool carry,
                            std::vector<unsigned char>& out)
{
    uint32_t count = 0;
    auto put = [&](const std::vector<unsigned char>& b) {
        if (b.empty())
            return;
        out.insert(out.end(), b.begin(), b.end());
        ++count;
    };
    AudioTagCarryInOrder(
        entries, fromValue, AudioTagItem_IdCount, kept.order, kept.count,
        [&](int id) {
            put(fresh[size_t(id)]);
            return true;
        },
        [&](const Entry& e) {
            if (e.id >= 0 || carry)
                put(e.bytes);
            return true;
        });
    return count;
}
