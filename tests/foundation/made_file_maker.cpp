// Records files as made and ends without dropping the records, as a killed run
// would: `zv_made_file_maker KIND PATH [KIND PATH]...` (KIND t, r, c or d; cN a recording
// whose first N bytes are its header).
#include "KXMadeFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: zv_made_file_maker KIND PATH [KIND PATH]...\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const bool header = argv[i][0] == 'c' && argv[i][1];
        if ((std::strlen(argv[i]) != 1 && !header) || !std::strchr("trcd", argv[i][0]))
            return 2;
        const std::string key = kxmade::note(argv[i + 1], kxmade::Kind(argv[i][0]));
        if (key.empty() || (header && !kxmade::noteHeader(key, std::atoll(argv[i] + 1)))) {
            std::fprintf(stderr, "Error: %s was not recorded\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
