// Records files as made and ends without dropping the records, as a killed run
// would: `zv_made_file_maker KIND PATH [KIND PATH]...` (KIND t, r, c or d; cN a recording
// whose first N bytes are its header; p a temporary file of the write road, recorded
// before it exists and then made, as a run killed right after making it leaves it; q
// only its record, for a file that was there before the record). A p or q record names
// as its target the file the road's name ".<name>.XXXXXX" is for: "<name>" beside it.
//
// `zv_made_file_maker --forge KIND PATH [TARGET]` writes a record by hand, as a stale or
// damaged record, or one another program wrote, would stand there: KIND p (pending, from
// 1970, with TARGET when given) or t, r, d, cN with the file's true device, inode and
// birth time; no mark is set and no folder is added to the list of folders written into.
#include "KXMadeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string firstLineOf(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

int forge(const char* kind, const char* path, const char* target)
{
    const std::string folder = kxmade::folder(true);
    if (folder.empty())
        return 1;
    std::string machine = firstLineOf("/etc/machine-id");
    if (machine.empty())
        machine = firstLineOf("/var/lib/dbus/machine-id");
    if (machine.empty()) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        machine = std::string("host:") + host;
    }
    std::string text = "zenvora-made 1\nkind " + std::string(1, kind[0]) + "\n";
    std::string key;
    if (kind[0] == 'p') {
        text += "since 1 0\n";
        if (target)
            text += "target " + std::to_string(std::strlen(target)) + " " + target + "\n";
        key = "p-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand() % 100000) + "-1";
    } else {
        struct statx sx;
        if (::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
            return 1;
        const unsigned long long dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        text += "dev " + std::to_string(dev) + "\nino " + std::to_string(sx.stx_ino) + "\n";
        text += (sx.stx_mask & STATX_BTIME) ? "birth " + std::to_string(sx.stx_btime.tv_sec) + " " +
                                                  std::to_string(sx.stx_btime.tv_nsec) + "\n"
                                            : std::string("birth -\n");
        if (kind[0] == 'c' && kind[1])
            text += "header " + std::string(kind + 1) + "\n";
        key = std::to_string(dev) + "-" + std::to_string(sx.stx_ino);
    }
    text += "machine " + machine + "\nboot x\npid " + std::to_string(::getpid()) + "\nstarted 1\npath " + path + "\n";
    std::ofstream out(folder + "/" + key, std::ios::binary);
    out << text;
    out.close();
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--forge") == 0)
        return forge(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: zv_made_file_maker KIND PATH [KIND PATH]... | --forge KIND PATH [TARGET]\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const bool header = argv[i][0] == 'c' && argv[i][1];
        if ((std::strlen(argv[i]) != 1 && !header) || !std::strchr("trcdpq", argv[i][0]))
            return 2;
        if (argv[i][0] == 'p' || argv[i][0] == 'q') {
            std::string target = argv[i + 1];
            const size_t slash = target.rfind('/') + 1;
            if (target.size() > slash + 8 && target[slash] == '.')
                target = target.substr(0, slash) + target.substr(slash + 1, target.size() - slash - 8);
            if (kxmade::notePending(argv[i + 1], target).empty()) {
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
