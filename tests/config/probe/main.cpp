// Drives the configuration store from a separate process:
//   config_probe save key=value...   load ProjectDatas.xml, change keys, save, print
//   config_probe serve key=value...  load, change keys, print "ready", run the
//                                    event loop until a signal ends it
//   config_probe saveloop            save over and over with changing values
//   config_probe language            print the language settings
#include "KXLogFile.h"
#include "QBaseAppConfigure.h"
#include "QProjectConfig.h"
#include "QZVProjectSetting.h"
#include "ZVSignalQuit.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

void setKey(QBaseCommonAppConfigure* c, const QString& key, const QString& value)
{
    const bool flag = value == "1";
    if (key == "sc_display_language")
        c->m_strDisplayLanguage = value;
    else if (key == "sc_default_open_path")
        c->m_strDefaultOpenPath = value;
    else if (key == "bc_pop_close_message")
        c->m_bPopCloseMessage = flag;
    else if (key == "bc_auto_update")
        c->m_bAutoUpdate = flag;
    else if (key == "bc_auto_close_min")
        c->m_bAutoCloseMin = flag;
    else if (key == "bc_show_logs")
        c->m_bShowLogs = flag;
}

void print(QBaseCommonAppConfigure* c)
{
    QTextStream out(stdout);
    out << "sc_display_language=" << c->m_strDisplayLanguage.toUtf8().toPercentEncoding() << "\n"
        << "sc_default_open_path=" << c->m_strDefaultOpenPath.toUtf8().toPercentEncoding() << "\n"
        << "bc_pop_close_message=" << int(c->m_bPopCloseMessage) << "\n"
        << "bc_auto_update=" << int(c->m_bAutoUpdate) << "\n"
        << "bc_auto_close_min=" << int(c->m_bAutoCloseMin) << "\n"
        << "bc_show_logs=" << int(c->m_bShowLogs) << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("ZenvoraProbe");
    QCoreApplication::setApplicationName("probe");
    QProjectConfig::getProjectConfig()->setProjectName("Probe");
    KXLogEnable(true);
    KXLogInit(QZVProjectPath::getLogFilePath().toUtf8().constData(), "log.txt");

    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == "language") {
        QTextStream(stdout) << "default=" << QZVProjectSetting::getDefaultLangAddrName() << "\n"
                            << "names=" << QZVProjectSetting::projectInstance()->getProLangSetting()->GetLangNameList().join("|")
                            << "\n";
        return 0;
    }

    auto* config = new QBaseCommonAppConfigure();
    config->loadAppPath();
    QZVProjectSetting::projectInstance()->setProDataConfig(config);
    for (const QString& kv : args.mid(1)) {
        const int eq = kv.indexOf('=');
        if (eq > 0)
            setKey(config, kv.left(eq), QString::fromUtf8(QByteArray::fromPercentEncoding(kv.mid(eq + 1).toUtf8())));
    }

    if (mode == "save") {
        const bool ok = config->saveValues();
        print(config);
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        return ok ? 0 : 1;
    }
    if (mode == "serve") {
        ZVSignalQuit::install();
        QTextStream(stdout) << "ready" << Qt::endl;
        return app.exec();
    }
    if (mode == "saveloop") {
        QTextStream(stdout) << "ready" << Qt::endl;
        for (int i = 0;; ++i) {
            config->m_strDefaultOpenPath = QString("/folder/%1/").arg(i).repeated(1 + i % 200);
            config->m_bShowLogs = i % 2;
            config->saveValues();
        }
    }
    return 2;
}
