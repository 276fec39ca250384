// Records files as made and ends without dropping the records, as a killed run
// would: `zv_made_file_maker KIND PATH [KIND PATH]...` (KIND t, r, c or d; cN a recording
// whose first N bytes are its header; p a temporary file of the write road, recorded
// before it exists and then made, as a run killed right after making it leaves it; q
// only its record, for a file that was there before the record).
#include "KXMadeFiles.h"

#include <fcntl.h>
#include <unistd.h>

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
        if ((std::strlen(argv[i]) != 1 && !header) || !std::strchr("trcdpq", argv[i][0]))
            return 2;
        if (argv[i][0] == 'p' || argv[i][0] == 'q') {
            if (kxmade::notePending(argv[i + 1]).empty()) {
                std::fprintf(stderr, "Error: %s was not recorded\n", argv[i + 1]);
                return 1;
            }
            if (argv[i][0] == 'p') {
                const int fd = ::open(argv[i + 1], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd < 0 || ::write(fd, "half", 4) != 4)
                    return 1;
                ::close(fd);
            }
            continue;
        }
        const std::string key = kxmade::note(argv[i + 1], kxmade::Kind(argv[i][0]));
        if (key.empty() || (header && !kxmade::noteHeader(key, std::atoll(argv[i] + 1)))) {
            std::fprintf(stderr, "Error: %s was not recorded\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
