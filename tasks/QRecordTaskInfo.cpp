/*
 * Gives a scheduled recording its default values, its copying and its link to the stored settings.
 * BindValues hands the address of each field to m_setting under a fixed key, so the bindings
 * belong to one object and each constructor has to make its own. copyOwnFields, InitValues and
 * BindValues go through the same set of fields and have to be kept in step.
 */
#include "QRecordTaskInfo.h"

#include <QCoreApplication>
#include <QStringList>

QRecordTaskInfo::QRecordTaskInfo()
{
    // The defaults are set before the fields are bound. Called from a constructor, both run this
    // class's version, not an override in a derived class.
    InitValues();
    BindValues();
}

QRecordTaskInfo::QRecordTaskInfo(const QRecordTaskInfo& other) : QZVTaskBaseInfo(other)
{
    copyOwnFields(other);
    BindValues(); // this record's own fields, never the other's
}

QRecordTaskInfo& QRecordTaskInfo::operator=(const QRecordTaskInfo& other)
{
    if (this != &other) {
        QZVTaskBaseInfo::operator=(other);
        // The fields are overwritten in place, so the addresses bound at construction still belong
        // to this record.
        copyOwnFields(other);
    }
    return *this;
}

QRecordTaskInfo::~QRecordTaskInfo() = default;

// A field added to the class needs a line here too; otherwise a copy starts with its default value
// and an assignment keeps the old one.
void QRecordTaskInfo::copyOwnFields(const QRecordTaskInfo& o)
{
    sc_task_title = o.sc_task_title;
    nc_stop_type = o.nc_stop_type;
    nc_completion_type = o.nc_completion_type;
    llc_duration = o.llc_duration;
    llc_stopTime = o.llc_stopTime;
    bc_use_loop = o.bc_use_loop;
    nc_duration_loop = o.nc_duration_loop;
    nc_record_type = o.nc_record_type;
    bc_screen_full = o.bc_screen_full;
    rtc_screen_rect = o.rtc_screen_rect;
    sc_screen_dispaly = o.sc_screen_dispaly;
    nc_record_audio = o.nc_record_audio;
    sc_recotd_webcam_id = o.sc_recotd_webcam_id;
    sc_recotd_webcam_name = o.sc_recotd_webcam_name;
}

void QRecordTaskInfo::InitValues()
{
    sc_task_title.clear();
    nc_stop_type = StopAtTime;
    nc_completion_type = 0;
    llc_duration = 0;
    llc_stopTime = 0;
    bc_use_loop = false;
    nc_duration_loop = 0;
    nc_record_type = 0;
    bc_screen_full = true;
    rtc_screen_rect = QRect();
    sc_screen_dispaly.clear();
    nc_record_audio = AudioSystem;
    sc_recotd_webcam_id.clear();
    sc_recotd_webcam_name.clear();
}

void QRecordTaskInfo::BindValues()
{
    // The keys are the names under which values are stored, odd spellings included: with a changed
    // key, values stored under the old one are no longer found. Each type tag has to fit its
    // field, such as SETTING_VAL_INT64 for the two qint64 times.
    const QString g = QStringLiteral("COMMON");
    m_setting.Bind(g, "sc_task_title", SETTING_VAL_STRING, &sc_task_title);
    m_setting.Bind(g, "nc_stop_type", SETTING_VAL_INT, &nc_stop_type);
    m_setting.Bind(g, "nc_completion_type", SETTING_VAL_INT, &nc_completion_type);
    m_setting.Bind(g, "llc_duration", SETTING_VAL_INT64, &llc_duration);
    m_setting.Bind(g, "llc_stopTime", SETTING_VAL_INT64, &llc_stopTime);
    m_setting.Bind(g, "nc_duration_loop", SETTING_VAL_INT, &nc_duration_loop);
    m_setting.Bind(g, "bc_use_loop", SETTING_VAL_BOOL, &bc_use_loop);
    m_setting.Bind(g, "nc_record_type", SETTING_VAL_INT, &nc_record_type);
    m_setting.Bind(g, "bc_screen_full", SETTING_VAL_BOOL, &bc_screen_full);
    m_setting.Bind(g, "rtc_screen_rect", SETTING_VAL_RECT, &rtc_screen_rect);
    m_setting.Bind(g, "sc_screen_dispaly", SETTING_VAL_STRING, &sc_screen_dispaly);
    m_setting.Bind(g, "nc_record_audio", SETTING_VAL_INT, &nc_record_audio);
    m_setting.Bind(g, "sc_recotd_webcam_id", SETTING_VAL_STRING, &sc_recotd_webcam_id);
    m_setting.Bind(g, "sc_recotd_webcam_name", SETTING_VAL_STRING, &sc_recotd_webcam_name);
}

QString QRecordTaskInfo::repeatToString(QZVTaskTriggerTypes repeat)
{
    const int mask = int(repeat);
    if (mask == TaskTriggerEveryDay)
        return QCoreApplication::translate("QObject", "Every Day");
    if (mask == 0)
        return QCoreApplication::translate("QObject", "Never");
    // Only marked for translation here and translated on each call, so the result follows the
    // current language. The order follows the bits, from Sunday at bit 0 to Saturday at bit 6.
    static const char* const names[] = {QT_TRANSLATE_NOOP("QObject", "Sun"),  QT_TRANSLATE_NOOP("QObject", "Mon"),
                                        QT_TRANSLATE_NOOP("QObject", "Tues"), QT_TRANSLATE_NOOP("QObject", "Wed"),
                                        QT_TRANSLATE_NOOP("QObject", "Thur"), QT_TRANSLATE_NOOP("QObject", "Fri"),
                                        QT_TRANSLATE_NOOP("QObject", "Sat")};
    QStringList days;
    // Mask 42 is 2 + 8 + 32, bits 1, 3 and 5, and gives "Mon Wed Fri".
    for (int bit = 0; bit < 7; ++bit) {
        if (mask & (1 << bit))
            days << QCoreApplication::translate("QObject", names[bit]);
    }
    return days.join(' ');
}
