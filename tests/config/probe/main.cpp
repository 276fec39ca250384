// Drives the configuration store from a separate process:
//   config_probe save key=value...   load ProjectDatas.xml, change keys, save, print
//   config_probe serve key=value...  load, change keys, print "ready", run the
//                                    event loop until a signal ends it
//   config_probe saveloop            save over and over with changing values
//   config_probe language            print the language settings
//   config_probe recorder [addrecent=N] [wmtext=T] [oneoff=1]
//                                    install the recorder's settings, change
//                                    them, print a few values and save at quit
#include "KXLogFile.h"
#include "QBaseAppConfigure.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "ZVSignalQuit.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Unknown keys are ignored without a message. A flag is set by "1" only, so "true" turns it off.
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

// Strings are percent-encoded to keep one key per line: a value with a line break, such as "a" and
// "b" on two lines, is printed as a%0Ab.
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

// Returns 0 on success, 1 when the save failed and 2 for an unknown mode. The names are set before
// any path is asked for, since the tests look for the data under ZenvoraProbe/Probe.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("ZenvoraProbe");
    QCoreApplication::setApplicationName("probe");
    QProjectConfig::getProjectConfig()->setProjectName("Probe");
    KXLogEnable(true);
    KXLogInit(QZVProjectPath::getLogFilePath().toUtf8().constData(), "log.txt");

    const QStringList args = app.arguments().mid(1);
    // value(0) gives an empty string when there are no arguments, which matches no mode and ends
    // in the final return.
    const QString mode = args.value(0);
    if (mode == "language") {
        QTextStream(stdout) << "default=" << QZVProjectSetting::getDefaultLangAddrName() << "\n"
                            << "names=" << QZVProjectSetting::projectInstance()->getProLangSetting()->GetLangNameList().join("|")
                            << "\n";
        return 0;
    }

    if (mode == "recorder") {
        auto* rec = new QProjectSetting();
        rec->loadAppPath();
        QZVProjectSetting::projectInstance()->setProDataConfig(rec);
        for (const QString& kv : args.mid(1)) {
            const QString key = kv.section('=', 0, 0);
            // Takes everything after the first '=', so "wmtext=a=b" yields "a=b". Values in this
            // mode are not percent-decoded.
            const QString value = kv.section('=', 1);
            if (key == "addrecent") {
                // Each round adds a different rectangle. addrecent=3 ends with position 2,2 and
                // size 102x52, and the printed count shows how many entries the list kept.
                for (int i = 0; i < value.toInt(); ++i) {
                    rec->q_record.posRec = QPoint(i, i);
                    rec->q_record.szRec = QSize(100 + i, 50 + i);
                    rec->q_record.addRecentRect();
                }
            } else if (key == "wmtext") {
                // Changes a copy and hands the whole structure back, so the other watermark fields
                // keep their values.
                WatermarkTextSetting text = rec->textWatermark();
                text.strText = value;
                rec->setTextWatermark(text);
            } else if (key == "oneoff") {
                // Only the one-off copy is altered. The "complete" line below prints the regular
                // setting, so a change leaking into it would show.
                rec->q_oneoffautostop = rec->q_autostop;
                rec->q_oneoffautostop.bInUse = true;
                rec->q_oneoffautostop.bFromTask = true;
                rec->q_oneoffautostop.eRecordComplete = 3;
            }
        }
        QTextStream out(stdout);
        out << "bShowCount=" << int(rec->q_general.bShowCount) << "\n"
            << "nInitW=" << rec->q_camera.initSettings.GetResolution().width() << "\n"
            << "posRec=" << rec->q_record.posRec.x() << "," << rec->q_record.posRec.y() << "\n"
            << "szRec=" << rec->q_record.szRec.width() << "," << rec->q_record.szRec.height() << "\n"
            << "recent=" << rec->q_record.lstRecent.size() << "\n"
            << "firstRecent=" << rec->q_record.lstRecent.value(0).text << "\n"
            << "wmtext=" << rec->textWatermark().strText << "\n"
            << "complete=" << rec->q_autostop.eRecordComplete << "\n";
        // Pushes the results out before the save starts, so they don't depend on how it ends.
        out.flush();
        QZVProjectSetting::saveAtQuit();
        return 0;
    }

    auto* config = new QBaseCommonAppConfigure();
    // The file is loaded before the arguments are applied, so the values on the command line win.
    config->loadAppPath();
    QZVProjectSetting::projectInstance()->setProDataConfig(config);
    for (const QString& kv : args.mid(1)) {
        const int eq = kv.indexOf('=');
        // Skips arguments without a key. Decoding happens after the split, so an encoded '=' or
        // line break in the value does no harm.
        if (eq > 0)
            setKey(config, kv.left(eq), QString::fromUtf8(QByteArray::fromPercentEncoding(kv.mid(eq + 1).toUtf8())));
    }

    if (mode == "save") {
        const bool ok = config->saveValues();
        // Printed while the configuration is still installed; it isn't touched again after being
        // detached.
        print(config);
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        return ok ? 0 : 1;
    }
    if (mode == "serve") {
        ZVSignalQuit::install();
        // endl flushes, so a waiting parent sees "ready" only once the signal handling is in
        // place.
        QTextStream(stdout) << "ready" << Qt::endl;
        // No save is called in this branch: SigtermSavesTheChange expects the changed keys to
        // reach the file after the signal.
        return app.exec();
    }
    if (mode == "saveloop") {
        config->saveValues(); // the file exists before anyone may kill us
        QTextStream(stdout) << "ready" << Qt::endl;
        for (int i = 0;; ++i) {
            // The length changes with every save, from one copy at i = 0 to 200 at i = 199 and
            // back to one at i = 200, so a kill can hit short and long writes alike.
            config->m_strDefaultOpenPath = QString("/folder/%1/").arg(i).repeated(1 + i % 200);
            config->m_bShowLogs = i % 2;
            config->saveValues();
        }
    }
    // Only unknown modes get here, as the loop above never ends.
    return 2;
}
