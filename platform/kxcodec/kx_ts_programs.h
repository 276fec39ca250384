// Where a transport stream's programme changes the codec of one of its streams.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// The first change of what the programme map says `pid` carries: the byte offset of the map
// that changes it (-1: none found), and the types before and after (tsTypeName).
struct TsTypeChange {
    int64_t offset = -1;
    int from = 0, to = 0;
};
TsTypeChange tsStreamTypeChange(int fd, int pid);
std::string tsTypeName(int type);

}  // namespace kx
