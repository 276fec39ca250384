// Loads ProjectDatas.xml in a process of its own and prints the values the
// preference pages store: prefs_probe
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("ZenvoraTest");
    QCoreApplication::setApplicationName("zvtest");
    auto* s = new QProjectSetting();
    s->loadAppPath();
    QZVProjectSetting::projectInstance()->setProDataConfig(s);
    QTextStream out(stdout);
    out << "strSnapshotFormat=" << s->q_general.strSnapshotFormat << "\n"
        << "strVideoOPath=" << s->q_outputpath.strVideoOPath << "\n"
        << "strStartStop=" << s->q_hotkey.strStartStop << "\n";
    return 0;
}
