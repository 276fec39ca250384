#pragma once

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
