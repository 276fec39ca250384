// Runs the program's start-up pass over what killed runs left, once and to its end, as the
// program does when it starts: `zv_recovery_run [--free-descriptors N] HISTORY`. Prints each
// path removed ("removed PATH") and each recording listed in HISTORY ("listed PATH").
// --free-descriptors N: all but N of the file descriptors the process may still open are
// taken first, as a process near its open-files limit finds them.
#include "ZvRecordingRecovery.h"
#include "ZvSafeFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int freeDescriptors = -1;
    if (args.size() == 3 && args[0] == "--free-descriptors") {
        freeDescriptors = args[1].toInt();
        args = args.mid(2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zv_recovery_run [--free-descriptors N] HISTORY\n");
        return 2;
    }
    const QDateTime started = QDateTime::currentDateTime();
    const QSet<QString> known = zvListedPaths(args[0]);
    // Taken after the History file is read: the pass itself finds none.
    std::vector<int> taken;
    if (freeDescriptors >= 0) {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);
        for (int i = 0; i < freeDescriptors && !taken.empty(); ++i) {
            ::close(taken.back());
            taken.pop_back();
        }
    }
    const QStringList removed = ZvSafeFiles::removeLeftovers(started);
    const QList<ZvCutOffRecording> found = zvRecoverCutOffRecordings(known, started);
    for (int fd : taken)
        ::close(fd);
    zvListRecovered(found, args[0]);
    for (const QString& path : removed)
        std::printf("removed %s\n", QFile::encodeName(path).constData());
    for (const ZvCutOffRecording& r : found)
        std::printf("listed %s\n", QFile::encodeName(r.path).constData());
    return 0;
}
